// Page pricing benchmark: the whole page is recomputed on every edit, so one page of the
// largest size must price far below what a user notices. The floor reads every input cell
// and writes every output cell of the same page once, without arithmetic or formatting.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "glasscalc/UCalcPricing.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/gridpack/AdvGridModel.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Fixed answers for what a page asks of its surroundings. It keeps no state, so main shares one
// instance among all pages; it has to outlive them, as each keeps its address in Calc.
struct Owner : ICalcPageOwner {
  bool SfullModChecked() const override { return true; }
  bool DM() const override { return false; }
  Extended CPSTEUERHIGH() const override { return 19; }
  Extended CPSTEUERLOW() const override { return 7; }
  TAdsTable* ArticleTable() override { return nullptr; }
};

// Best time of repeats runs of f, which drops runs slowed by other load. It covers the whole of f,
// so a caller looping inside f divides the result itself.
double Milliseconds(const std::function<void()>& f, int repeats) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// content holds the address of sheet, so sheet is declared first and a Page must stay where it was
// built; MakePage therefore hands it out by unique_ptr.
struct Page {
  TAdvGridModel sheet;
  TCalcPageContent content{&sheet};
};

// A page of 100 rows: the three ranges filled up evenly, every input set.
std::unique_ptr<Page> MakePage(Owner& owner, int seed) {
  auto p = std::make_unique<Page>();
  p->content.BuildLayout();
  p->content.Calc = &owner;
  int turn = 0;
  // Turns 0, 1 and 2 insert into the fla, sons and halt ranges, turn 3 into fla again. The begins
  // are read afresh each turn, and the loop ends only because each insertion adds a row.
  while (p->sheet.RowCount() < CalcMaxRowCount) {
    const int row = turn % 3 == 0   ? p->content.fla_begin
                    : turn % 3 == 1 ? p->content.sons_begin
                                    : p->content.halt_begin;
    p->content.InsertRangeRow(row);
    ++turn;
  }
  TAdvGridModel& g = p->sheet;
  g.SetCells(1, 0, "VSG 8 mm klar");
  g.SetCells(1, 1, IntToStr(1 + seed % 5));
  g.SetCells(3, 1, IntToStr(800 + seed));
  g.SetCells(5, 1, IntToStr(600 + 2 * seed));
  // With 100 rows this fills rows 1 to 95; seed 0 puts 2.25 and 2 into row 1. Rows 97 and 98 get
  // their column 9 below.
  for (int r = 1; r <= g.RowCount() - 5; ++r) {
    g.SetCells(7, r, FormatFloat("0.00", 1.25L + r + seed));
    g.SetCells(9, r, IntToStr(1 + r % 7));
  }
  g.SetCells(9, g.RowCount() - 3, "3");
  g.SetCells(9, g.RowCount() - 2, "19");
  return p;
}

// The floor: every input read, every output written once, texts prepared beforehand.
void ReadAndWriteCells(TAdvGridModel& g, const AnsiString& text, size_t& sink) {
  // The summed sizes give the reads a result that main prints, so they can't be optimised away.
  const int rc = g.RowCount();
  sink += g.Cells(1, 0).size() + g.Cells(1, 1).size() + g.Cells(3, 1).size() + g.Cells(5, 1).size();
  for (int r = 1; r < rc; ++r) {
    sink += g.Cells(7, r).size() + g.Cells(9, r).size();
    g.SetCells(10, r, text);
  }
  for (int r = rc - 3; r < rc; ++r) g.SetCells(0, r, text);
  g.SetCells(1, rc - 1, text);
}

void Report(const char* what, double ms, double floorMs) {
  std::printf("%-36s %9.3f ms   floor %8.3f ms   ratio %6.1f\n", what, ms, floorMs, ms / floorMs);
}

}  // namespace

int main() {
  rtl::Initialize();
  SwissMode = true;  // the 0.05 rounding of every line: the costlier mode
  // Set before MakePage runs, because FormatFloat puts the separator into the input texts.
  DecimalSeparator = '.';
  ThousandSeparator = '\'';
  TPartsGroup groups;
  TLocalSetup setup;
  setup.PartsGroup = &groups;
  setup.PH2 = DefaultPH2Template();
  LocalSetup = &setup;
  Owner owner;

  std::vector<std::unique_ptr<Page>> pages;
  for (int i = 0; i < 100; ++i) pages.push_back(MakePage(owner, i));
  const AnsiString text = "12345.60";
  size_t sink = 0;

  const int kCalls = 200;
  // A single call is short for the clock, so 200 are timed together: a best run of 30 ms would
  // give 0.15 ms per call.
  const double one = Milliseconds(
                         [&] {
                           for (int i = 0; i < kCalls; ++i) pages[0]->content.Recalculate();
                         },
                         5) /
                     kCalls;
  const double oneFloor = Milliseconds(
                              [&] {
                                for (int i = 0; i < kCalls; ++i)
                                  ReadAndWriteCells(pages[0]->sheet, text, sink);
                              },
                              5) /
                          kCalls;
  Report("one page of 100 rows", one, oneFloor);

  const double all = Milliseconds(
      [&] {
        for (auto& p : pages) p->content.Recalculate();
      },
      10);
  const double allFloor = Milliseconds(
      [&] {
        for (auto& p : pages) ReadAndWriteCells(p->sheet, text, sink);
      },
      10);
  Report("100 pages of 100 rows", all, allFloor);

  // The floor runs left their fixed text in the output cells, so the page is priced again before
  // its total is read from the last row, 99.
  pages[0]->content.Recalculate();
  std::printf("(total of the first page: %s; %zu)\n", pages[0]->sheet.Cells(10, 99).c_str(), sink % 10);
  // setup is local to main, so the global pointer is cleared before it goes.
  LocalSetup = nullptr;
  rtl::Finalize();
  return 0;
}
