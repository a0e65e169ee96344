// Main dialog benchmark: the demo database with a calculation file of 100 pages of 100 rows
// (the largest document the module lets grow) handed over in a shared order map. Start-up is
// the host data message up to the priced pages (connection, settings, the file loaded into
// the pages, every page priced); the take-over writes the rows into the order-position grid,
// the calculation file and the map. The floor is what any reader and writer of the same file
// must do: load its bytes into the in-memory table and save them again (as bench/tablestream
// does), measured in the same run. Ending (the close after the take-over, up to the dialog
// freed) is measured against ending after the take-over of a one-page document, whose pages
// cost next to nothing to free. Shown is the dialog on the display first, then the host data
// up to the document drawn, for 1, 10 and 100 pages. The look-and-feel pass runs whenever a
// form is made: the dialog made and started up on 100 pages with the pass as the module has
// it, against the same with the form hook cleared, in the same run. Best of several rounds
// each.
//
//   bench_maindialog.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "bench/calcfile/LargeDocument.h"
#include "bench/maindialog/LargeDemoFile.h"
#include "core/UFormHooks.h"
#include "core/UParts.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/ULocalSetup.h"
#include "glasscalc/UModuleMain.h"
#include "look/ULookAndFeel.h"
#include "platform/win/Files.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Handles every waiting message, as the loop does between the user's acts.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Lets the display settle as it has long before a user ends the dialog: a window hidden
// while the X server is still mapping it waits for the map first.
void Settle() {
  const ULONGLONG until = GetTickCount64() + 500;
  while (GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
}

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The dialog with failures printed instead of shown and its close left to the benchmark.
class BenchDialog : public TFGlassCalc {
 public:
  using TFGlassCalc::TFGlassCalc;
  void ShowFailure(const AnsiString& Text) override { std::fprintf(stderr, "failure: %s\n", Text.c_str()); }
  void PostClose() override {}
  void CloseDialog() override {}
  // The close the buttons and keys start.
  void End() { TFGlassCalc::CloseDialog(); }
};

struct TDialogTimes {
  double StartUp = 1e300, TakeOver = 1e300, Ending = 1e300;
  int Pages = 0, Rows = 0;
  bool Written = true;
};

// Start-up, take-over and ending of the dialog on the document, best of Rounds.
TDialogTimes MeasureDialog(const THostDocument& document, int rounds) {
  TDialogTimes t;
  for (int r = 0; r < rounds; ++r) {
    THostArea area(document);
    std::unique_ptr<BenchDialog> dialog(NewForm<BenchDialog>(nullptr));
    dialog->HostDataList->SetText(area.Name());
    auto start = Clock::now();
    dialog->ProcessHostData(2);
    t.StartUp = std::min(t.StartUp, Ms(start));
    t.Pages = dialog->PageCount();
    start = Clock::now();
    t.Written = dialog->WriteResult() && t.Written;
    t.TakeOver = std::min(t.TakeOver, Ms(start));
    t.Rows = dialog->OrderRows()->RowCount() - 1;
    // The user ends a dialog on the display, the module's main form, so that the close ends
    // the loop as in the module.
    Application->SetMainForm(dialog.get());
    dialog->Show();
    dialog->Update();
    Settle();
    start = Clock::now();
    dialog->End();
    dialog.reset();
    Pump();
    t.Ending = std::min(t.Ending, Ms(start));
  }
  return t;
}

// The dialog made (the form hook runs) and started up on the document, best of Rounds.
double MeasureMadeAndStarted(const THostDocument& document, int rounds) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    THostArea area(document);
    const auto start = Clock::now();
    std::unique_ptr<BenchDialog> dialog(NewForm<BenchDialog>(nullptr));
    dialog->HostDataList->SetText(area.Name());
    dialog->ProcessHostData(2);
    best = std::min(best, Ms(start));
    dialog.reset();
    Pump();
  }
  return best;
}

// From the host data to the document drawn, with the dialog on the display first as the
// module shows it: drawn is when every paint the start-up left is done. Best of Rounds.
double MeasureShown(const THostDocument& document, int rounds) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    THostArea area(document);
    std::unique_ptr<BenchDialog> dialog(NewForm<BenchDialog>(nullptr));
    dialog->SetBounds(0, 0, dialog->Width(), dialog->Height());
    dialog->Show();
    Settle();
    dialog->HostDataList->SetText(area.Name());
    const auto start = Clock::now();
    dialog->ProcessHostData(2);
    Pump();
    RedrawWindow(dialog->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    best = std::min(best, Ms(start));
    dialog->Hide();
    dialog.reset();
    Pump();
  }
  return best;
}

int Run(int rounds) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder =
      std::filesystem::path(temp) / ("glas-bench-dialog-" + std::to_string(GetCurrentProcessId()));
  MakeDemoData(folder, 0);
  const AnsiString path = folder.string() + "\\";

  const THostDocument document = DemoDocument(path);
  // Shown: 10 and 100 pages against 1 page.
  double shown[3] = {};
  const int shownPages[3] = {1, 10, CalcMaxPages};
  for (int i = 0; i < 3; ++i) {
    WriteLargeDemoCalcFile(folder, shownPages[i]);
    shown[i] = MeasureShown(document, rounds);
  }
  ReportAgainstFloor("shown: 10 pages drawn against 1 page", shown[1], shown[0]);
  ReportAgainstFloor("shown: 100 pages drawn against 1 page", shown[2], shown[0]);

  // The floor of ending: the same dialog after the take-over of one page.
  WriteLargeDemoCalcFile(folder, 1);
  const TDialogTimes one = MeasureDialog(document, rounds);

  const AnsiString bytes = WriteLargeDemoCalcFile(folder, CalcMaxPages);
  std::printf("calculation file: %zu bytes\n", bytes.size());
  // Floor: the same bytes into the table and out again.
  const TTableStreamFloor floor = MeasureTableStreamFloor(bytes, rounds);
  const TDialogTimes full = MeasureDialog(document, rounds);
  if (!one.Written || !full.Written) return 1;
  std::printf("%d pages, %d rows taken over\n", full.Pages, full.Rows);
  ReportAgainstFloor("start-up: 100 pages loaded and priced", full.StartUp, floor.Load);
  ReportAgainstFloor("take-over: rows, file and map", full.TakeOver, floor.Save);
  ReportAgainstFloor("ending: 100 pages against 1 page", full.Ending, one.Ending);
  // The look against no form hook at all, alternating so that both see the same machine.
  double withLook = 1e300, withoutLook = 1e300;
  for (int r = 0; r < rounds; ++r) {
    withLook = std::min(withLook, MeasureMadeAndStarted(document, 1));
    ClearFormHook();
    withoutLook = std::min(withoutLook, MeasureMadeAndStarted(document, 1));
    SetFormHookLocked(ScaleFormToDpi);
  }
  ReportAgainstFloor("start-up with the look against no form hook (goal 1.15)", withLook, withoutLook);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Without a window manager on the display Wine waits two seconds for a managed window to
  // be unmapped, which would hide what the dialog itself costs; the tests do the same.
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", REG_SZ, L"N", 4);
  return RunModuleProcess([] {
    const AnsiString arg = ParamStr(1);
    return Run(std::max(1, static_cast<int>(StrToIntDef(arg, 3))));
  });
}
