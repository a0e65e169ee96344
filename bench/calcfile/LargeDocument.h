// The largest document the module lets grow, for the benchmarks: its pages on bare sheets.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "core/UParts.h"
#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcSheetPages.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/rtl/SysUtils.h"

// The best of Rounds runs of F, in milliseconds.
inline double BestOf(int Rounds, const std::function<void()>& F) {
  double best = 1e300;
  for (int r = 0; r < Rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    F();
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

inline void ReportAgainstFloor(const char* What, double Ms, double FloorMs) {
  std::printf("%-44s %9.1f ms   floor %8.1f ms   ratio %6.1f\n", What, Ms, FloorMs, Ms / FloorMs);
  std::fflush(stdout);
}

// The floor of a calculation file: its bytes loaded into the in-memory table and saved again.
struct TTableStreamFloor {
  double Load = 0, Save = 0;
};
inline TTableStreamFloor MeasureTableStreamFloor(const AnsiString& Bytes, int Rounds) {
  TTableStreamFloor floor;
  TCalcFileTable table;
  floor.Load = BestOf(Rounds, [&] {
    TStringStream in(Bytes);
    table.ResetCalcTable();
    table.KM->LoadFromStream(in);
  });
  floor.Save = BestOf(Rounds, [&] {
    TStringStream out;
    table.KM->SaveToStream(out);
  });
  return floor;
}

// Pages (100 unless said otherwise), each grown to 100 rows over its three ranges with every
// input set and a long text on every line.
inline void MakeLargeDocumentPages(TSheetPages& pages, int PageCount = CalcMaxPages) {
  for (int p = 0; p < PageCount; ++p) {
    TCalcPageContent& c = *pages.AddPage();
    TAdvGridModel& g = pages.Sheet(p);
    for (int turn = 0; g.RowCount() < CalcMaxRowCount; ++turn)
      c.InsertRangeRow(turn % 3 == 0 ? c.fla_begin : turn % 3 == 1 ? c.sons_begin : c.halt_begin);
    g.SetCells(1, 0, "VSG 8 mm klar");
    g.SetCells(1, 1, IntToStr(1 + p % 5));
    g.SetCells(3, 1, IntToStr(800 + p));
    g.SetCells(5, 1, IntToStr(600 + 2 * p));
    for (int r = 1; r <= g.RowCount() - 5; ++r) {
      g.SetCells(7, r, FormatFloat("0.00", 1.25L + r + p));
      g.SetCells(9, r, IntToStr(1 + r % 7));
      g.SetCells(12, r, "Langtext der Zeile " + IntToStr(r) + "\r\nmit einer zweiten Zeile");
    }
    g.SetCells(9, g.RowCount() - 3, "3");
    c.Recalculate();
  }
}

// The large document's pages (PageCount of them) made under the module settings of the
// database folder Folder (with its trailing backslash), handed to Use while those settings
// are the module's.
inline void WithLargeDocumentPages(const AnsiString& Folder, int PageCount,
                                   const std::function<void(TSheetPages&)>& Use) {
  TLocalSetup setup;
  TPartsGroup groups;
  setup.PartsGroup = &groups;
  setup.SettingsFolder = Folder + "Glass.Setup";
  LoadLocalSetup(setup);
  TLocalSetup* former = LocalSetup;
  LocalSetup = &setup;
  try {
    TPlainPageOwner owner;
    TSheetPages pages(&owner);
    MakeLargeDocumentPages(pages, PageCount);
    Use(pages);
  } catch (...) {
    LocalSetup = former;
    throw;
  }
  LocalSetup = former;
}
