// Main dialog benchmark: the demo database with a calculation file of 100 pages of 100 rows
// (the largest document the module lets grow) handed over in a shared order map. Start-up is
// the host data message up to the priced pages (connection, settings, the file loaded into
// the pages, every page priced); the take-over writes the rows into the order-position grid,
// the calculation file and the map. The floor is what any reader and writer of the same file
// must do: load its bytes into the in-memory table and save them again (as bench/tablestream
// does), measured in the same run. Best of several rounds each.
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
#include "core/UParts.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/ULocalSetup.h"
#include "glasscalc/UModuleMain.h"
#include "platform/win/Files.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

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
};

int Run(int rounds) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder =
      std::filesystem::path(temp) / ("glas-bench-dialog-" + std::to_string(GetCurrentProcessId()));
  MakeDemoData(folder, 0);
  const AnsiString path = folder.string() + "\\";

  // The document's file: 100 pages of 100 rows, priced as the demo database prices them.
  const AnsiString bytes = WriteLargeDemoCalcFile(folder);
  std::printf("calculation file: %zu bytes\n", bytes.size());

  // Floor: the same bytes into the table and out again.
  const TTableStreamFloor floor = MeasureTableStreamFloor(bytes, rounds);
  const double loadFloor = floor.Load, saveFloor = floor.Save;

  const THostDocument document = DemoDocument(path);
  double startUp = 1e300, takeOver = 1e300;
  int pages = 0, rows = 0;
  for (int r = 0; r < rounds; ++r) {
    THostArea area(document);
    std::unique_ptr<BenchDialog> dialog(NewForm<BenchDialog>(nullptr));
    dialog->HostDataList->SetText(area.Name());
    auto start = Clock::now();
    dialog->ProcessHostData(2);
    startUp = std::min(startUp, Ms(start));
    pages = dialog->PageCount();
    start = Clock::now();
    const bool written = dialog->WriteResult();
    takeOver = std::min(takeOver, Ms(start));
    if (!written) return 1;
    rows = dialog->OrderRows()->RowCount() - 1;
  }
  std::printf("%d pages, %d rows taken over\n", pages, rows);
  ReportAgainstFloor("start-up: 100 pages loaded and priced", startUp, loadFloor);
  ReportAgainstFloor("take-over: rows, file and map", takeOver, saveFloor);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return RunModuleProcess([] {
    const AnsiString arg = ParamStr(1);
    return Run(std::max(1, static_cast<int>(StrToIntDef(arg, 3))));
  });
}
