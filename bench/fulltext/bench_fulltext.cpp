// Full-text search benchmark: the article finder shown on the demo database's 100,000
// articles searches for a text that no article holds, so every record is scanned (its four
// text fields through the matcher, the window kept answering every 50 records). The floor is
// what any search of those fields must do: one statement through SQLite's C API reading the
// same four fields of every record, each through the same matcher, in the same run. Best of
// several rounds, the two taking turns.
//
//   bench_fulltext.exe [folder] [rounds]
//
// With a folder made by "demodata <folder> --articles 100000" that database is used; without
// one, it is made in a temporary folder.
#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "glasscalc/UArtFinder.h"
#include "glasscalc/UModuleMain.h"
#include "platform/db/AdsTable.h"
#include "tools/demodata/DemoData.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kArticles = 100000;
const char* const kText = "Kein Artikel#";

double MillisecondsOf(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The floor: the four fields of every record in stored order, each through the matcher.
int FloorScan(sqlite3* db, const AnsiString& text) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(
      db, "SELECT \"ID\", \"ARTN\", \"BSTN\", \"BZL\", \"BZK\" FROM \"Artikelmain\" ORDER BY rowid", -1, &st,
      nullptr);
  int found = 0;
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 1; c <= 4; ++c) {
      const char* field = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      if (field && UArtFinder::FindTextNoCase(text.data(), field, static_cast<int>(text.size()), 0,
                                              sqlite3_column_bytes(st, c)) >= 0) {
        sqlite3_column_int64(st, 0);
        ++found;
        break;
      }
    }
  sqlite3_finalize(st);
  return found;
}

int Run(const std::filesystem::path& folder, int rounds) {
  TAdsConnection connection(nullptr);
  connection.SetConnectPath(folder.string());
  connection.Connect();
  TAdsTable table(nullptr);
  table.SetAdsConnection(&connection);
  table.SetTableName("Artikelmain.ADT");
  table.Open();
  std::printf("%d articles\n", table.RecordCount());
  std::fflush(stdout);
  std::fflush(stdout);
  std::unique_ptr<TFArtFinder> finder(NewForm<TFArtFinder>(nullptr));
  finder->DataSource_ARTMAIN_finder->SetDataSet(&table);
  finder->SetBounds(20, 20, finder->Width(), finder->Height());
  finder->Show();
  Pump();
  finder->DCCfullS->SetText(kText);

  sqlite3* db = nullptr;
  sqlite3_open_v2(AnsiToUtf8(connection.DatabaseFile()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  RegisterAdsSqlFunctions(db);

  double best = 1e300, bestFloor = 1e300;
  int floorFound = -1;
  for (int r = 0; r < rounds; ++r)
    for (int turn = 0; turn < 2; ++turn) {
      if ((r + turn) % 2 == 0)
        best = std::min(best, MillisecondsOf([&] { finder->FullTextSearch(); }));
      else
        bestFloor = std::min(bestFloor, MillisecondsOf([&] { floorFound = FloorScan(db, kText); }));
      Pump();
    }
  std::printf("finder: \"%s\", floor: %d found\n", finder->lbinfo->Caption().c_str(), floorFound);
  std::printf("%-40s %9.3f ms   floor %9.3f ms   ratio %6.2f\n", "full-text search, no hit", best, bestFloor,
              best / bestFloor);
  sqlite3_close_v2(db);
  finder.reset();
  table.Close();
  connection.Disconnect();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return RunModuleProcess([&] {
    std::filesystem::path folder, made;
    int rounds = 5;
    if (argc > 1) folder = argv[1];
    if (argc > 2) rounds = std::max(1, _wtoi(argv[2]));
    if (folder.empty()) {
      made = std::filesystem::temp_directory_path() /
             ("bench-fulltext-" + std::to_string(std::random_device()()));
      std::filesystem::create_directories(made);
      const double ms = MillisecondsOf([&] { MakeDemoData(made, kArticles); });
      std::printf("made %d articles in %.1f s\n", kArticles, ms / 1000);
      folder = made;
    }
    const int code = Run(folder, rounds);
    if (!made.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    }
    return code;
  });
}
