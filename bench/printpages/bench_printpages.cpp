// Printing benchmark: F9 in the main dialog on the demo document with a calculation file of
// 100 pages of 100 rows, every sheet recorded by the metafile device. The floor draws what
// that print put on paper, the same text runs (ExtTextOut, each in its font) and the same
// cell lines (LineTo), straight into as many metafile pages, measured in the same run. Best
// of several rounds each.
//
//   bench_printpages.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/calcfile/LargeDocument.h"
#include "bench/maindialog/LargeDemoFile.h"
#include "core/UParts.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/ULocalSetup.h"
#include "glasscalc/UModuleMain.h"
#include "platform/win/Files.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

class BenchDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void ShowFailure(const AnsiString& Text) override { std::fprintf(stderr, "failure: %s\n", Text.c_str()); }
  void PostClose() override {}
  void CloseDialog() override {}
};

// What one sheet of paper holds: texts with their place and font, and line segments.
struct SheetContent {
  struct Text {
    std::wstring chars;
    POINT at;
    LOGFONTW font;
  };
  std::vector<Text> texts;
  std::vector<POINT> lines;  // pairs: from, to
  LOGFONTW current{};        // the font the records made last, while reading
};

int CALLBACK ReadSheet(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM data) {
  auto* sheet = reinterpret_cast<SheetContent*>(data);
  if (rec->iType == EMR_EXTCREATEFONTINDIRECTW) {
    sheet->current = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(rec)->elfw.elfLogFont;
  } else if (rec->iType == EMR_EXTTEXTOUTW) {
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
    const auto* chars =
        reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) + t->emrtext.offString);
    sheet->texts.push_back({std::wstring(chars, t->emrtext.nChars),
                            {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y},
                            sheet->current});
  } else if (rec->iType == EMR_RECTANGLE) {
    const RECTL& r = reinterpret_cast<const EMRRECTANGLE*>(rec)->rclBox;
    const POINT corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (int i = 0; i < 4; ++i) {
      sheet->lines.push_back(corners[i]);
      sheet->lines.push_back(corners[(i + 1) % 4]);
    }
  }
  return 1;
}

// The floor: every sheet's texts and lines drawn into a new metafile page of the same frame.
void DrawFloor(const std::vector<SheetContent>& sheets, const RECT& frame) {
  HDC screen = GetDC(nullptr);
  for (const SheetContent& sheet : sheets) {
    HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    SetBkMode(dc, TRANSPARENT);
    HFONT font = nullptr;
    LOGFONTW selected{};
    for (const SheetContent::Text& t : sheet.texts) {
      if (!font || std::memcmp(&selected, &t.font, sizeof selected) != 0) {
        HFONT next = CreateFontIndirectW(&t.font);
        SelectObject(dc, next);
        if (font) DeleteObject(font);
        font = next;
        selected = t.font;
      }
      ExtTextOutW(dc, t.at.x, t.at.y, 0, nullptr, t.chars.c_str(), static_cast<UINT>(t.chars.size()),
                  nullptr);
    }
    for (size_t i = 0; i + 1 < sheet.lines.size(); i += 2) {
      MoveToEx(dc, sheet.lines[i].x, sheet.lines[i].y, nullptr);
      LineTo(dc, sheet.lines[i + 1].x, sheet.lines[i + 1].y);
    }
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    if (font) DeleteObject(font);
  }
  ReleaseDC(nullptr, screen);
}

int Run(int rounds) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder =
      std::filesystem::path(temp) / ("glas-bench-print-" + std::to_string(GetCurrentProcessId()));
  MakeDemoData(folder, 0);
  const AnsiString path = folder.string() + "\\";
  WriteLargeDemoCalcFile(folder);

  THostArea area(DemoDocument(path));
  std::unique_ptr<BenchDialog> dialog(NewForm<BenchDialog>(nullptr));
  dialog->HostDataList->SetText(area.Name());
  dialog->ProcessHostData(2);
  dialog->sc_nosummeprint->SetChecked(false);
  SetPrintDialogRunner([](TPrintDialog*) { return true; });

  // The module's print, each round into a fresh device; the last round's sheets kept.
  std::vector<SheetContent> sheets;
  RECT frame{};
  int jobs = 0;
  const double print = BestOf(rounds, [&] {
    auto target = std::make_unique<TMetafilePrintTarget>();
    TMetafilePrintTarget* device = target.get();
    Printer()->SetTarget(std::move(target));
    Word key = VK_F9;
    dialog->FormKeyDown(dialog.get(), key, TShiftState());
    if (!sheets.empty()) return;
    jobs = static_cast<int>(device->Documents().size());
    frame = RECT{0, 0, 21000, 29700};
    for (const TPrintedDocument& doc : device->Documents())
      for (HENHMETAFILE page : doc.Pages) {
        sheets.emplace_back();
        EnumEnhMetaFile(nullptr, page, ReadSheet, &sheets.back(), nullptr);
      }
  });
  Printer()->SetTarget(nullptr);
  size_t texts = 0, lines = 0;
  for (const SheetContent& s : sheets) {
    texts += s.texts.size();
    lines += s.lines.size() / 2;
  }
  std::printf("%d jobs, %zu sheets, %zu text runs, %zu cell lines\n", jobs, sheets.size(), texts, lines);
  const double floor = BestOf(rounds, [&] { DrawFloor(sheets, frame); });
  ReportAgainstFloor("F9: 100 pages of 100 rows printed", print, floor);
  dialog.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return jobs == 100 ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return RunModuleProcess([] {
    const AnsiString arg = ParamStr(1);
    return Run(std::max(1, static_cast<int>(StrToIntDef(arg, 3))));
  });
}
