// Order-position grid benchmark: a position-row text of 1,000,000 bytes in the host's
// exchange layout (16 columns and a second line per row) loaded into a grid that is never
// shown, and saved again, each against the floor of the same bytes split into lines in the
// same run (best of several rounds, taken in turns). Building the text is not timed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "grids/DataGrid.h"
#include "platform/rtl/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* const kNames[] = {"TColumn-1",     "Pos.",         "Stueck",        "Einheit",
                              "Bezeichnung1",  "Bezeichnung2", "BestellNummer", "Seriennummer",
                              "Artikelnummer", "Einzelbetrag", "Steuer",        "SummeBetrag",
                              "intern",        "ID_Artikel",   "benutzer",      "Rabatt"};

void Layout(DataGrid::TDataGrid& g) {
  g.SetColCount(16);
  g.SetUseSecondLine(true);
  for (int i = 0; i < 16; ++i) g.Columns()->Items(i)->SetFieldName(kNames[i]);
}

// The text: the marker block, the header and rows until the text has 1,000,000 bytes.
AnsiString MakeText() {
  AnsiString t = "\"@@DATADEF START@@\"\r\n";
  for (const char* n : kNames) t += AnsiString("\"") + n + "\"\r\n";
  t += "\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n";
  for (const char* n : kNames) t += AnsiString("\"") + n + "\",";
  t += "\"SecondField\",\r\n";
  for (int row = 1; t.size() < 1000000; ++row) {
    AnsiString line = "\" \",\"" + IntToStr(row) + "\",\"2,5\",\"m2\",\"Floatglas 4 mm\",\"klar\",\"B-" +
                      IntToStr(row) + "\",\"\",\"A" + IntToStr(row * 7) +
                      "\",\"12,50\",\"19\",\"31,25\",\"\",\"" + IntToStr(row) +
                      "\",\"bench\",\"0\",\"Zweite Zeile%c%nmit Umbruch\",\r\n";
    t += line;
  }
  t.resize(1000000 - 2);
  t.resize(t.rfind("\r\n") + 2);
  return t;
}

// The floor: the bytes cut into lines at their line ends, as any reader must at least do.
size_t Lines(const AnsiString& text) {
  size_t lines = 0;
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    if (e == AnsiString::npos) e = text.size();
    lines += e > p + 1 ? 1 : 0;
    p = e + 1;
  }
  return lines;
}

}  // namespace

int main() {
  const AnsiString text = MakeText();
  std::unique_ptr<DataGrid::TDataGrid> grid(DataGrid::TDataGrid::CreateOffscreen());
  Layout(*grid);
  TMemoryStream in;
  in.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  double floorMs = 1e9, loadMs = 1e9, saveMs = 1e9, clearMs = 1e9;
  size_t lines = 0;
  bool same = true;
  for (int round = 0; round < 5; ++round) {
    Clock::time_point t0 = Clock::now();
    lines += Lines(text);
    floorMs = std::min(floorMs, Since(t0));
    t0 = Clock::now();
    grid->Clear();
    if (round > 0) clearMs = std::min(clearMs, Since(t0));
    in.SetPosition(0);
    t0 = Clock::now();
    if (!grid->LoadFromStream(&in, "", "")) std::printf("load failed\n");
    loadMs = std::min(loadMs, Since(t0));
    TMemoryStream out;
    t0 = Clock::now();
    grid->SaveToStream(&out, 0, 0);
    saveMs = std::min(saveMs, Since(t0));
    same = same && out.Size() == static_cast<Int64>(text.size());
  }
  std::printf("%zu bytes, %d rows, %zu lines per round, saved text of equal size: %s\n", text.size(),
              grid->RowCount() - 1, lines / 5, same ? "yes" : "no");
  std::printf("%-36s %9.3f ms   floor %8.3f ms   ratio %6.1f\n", "load 1,000,000-byte position rows", loadMs,
              floorMs, loadMs / floorMs);
  std::printf("%-36s %9.3f ms   floor %8.3f ms   ratio %6.1f\n", "save the same rows", saveMs, floorMs,
              saveMs / floorMs);
  std::printf("%-36s %9.3f ms\n", "clear the loaded grid", clearMs);
  return 0;
}
