// Database table benchmark on a 100,000-article table: opening it, a "GRUP=n" filter and a
// "BZK" prefix locate through TAdsTable, each against the same SQL run directly through
// SQLite's C API in the same run (the floor: what any layer on SQLite must at least do).
//
//   bench_ads [folder]
//
// With a folder made by "demodata <folder> --articles 100000" that table is used; without
// one, an article table of the same form is made in a temporary folder.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/db/AdsTable.h"

namespace {

constexpr int kArticles = 100000;
constexpr int kPage = 20;  // records a grid shows at once

// Best times of the layer and of its floor, measured in turns so that both meet the same
// load of the machine. Each reset runs before its measurement, untimed; the layer's resets
// reopen the table, so that no record comes from its cache of records read.
std::pair<double, double> Paired(int rounds, const std::function<void()>& layer,
                                 const std::function<void()>& layerReset, const std::function<void()>& floor,
                                 const std::function<void()>& floorReset) {
  double best[2] = {1e300, 1e300};
  for (int r = 0; r < rounds; ++r)
    for (int turn = 0; turn < 2; ++turn) {
      // Each goes first in every other round: the one after a reset of the other pays for
      // nothing the other left behind.
      const int k = (r + turn) % 2;
      const std::function<void()>& reset = k == 0 ? layerReset : floorReset;
      if (reset) reset();
      auto start = std::chrono::steady_clock::now();
      (k == 0 ? layer : floor)();
      best[k] = std::min(
          best[k],
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  return {best[0], best[1]};
}

void Report(const char* what, double ms, double floorMs) {
  std::printf("%-40s %9.3f ms   floor %9.3f ms   ratio %6.2f\n", what, ms, floorMs, ms / floorMs);
}

void MakeTable(const std::string& folder) {
  TAdsConnection conn(nullptr);
  conn.SetConnectPath(folder);
  conn.CreateDatabase();
  conn.Connect();
  TAdsTable t(nullptr);
  t.SetAdsConnection(&conn);
  t.SetTableName("Artikelmain.ADT");
  t.FieldDefs().Add("ID", ftAutoInc);
  t.FieldDefs().Add("ARTN", ftString, 20);
  t.FieldDefs().Add("BZK", ftString, 40);
  t.FieldDefs().Add("MEM", ftMemo);
  t.FieldDefs().Add("EINH", ftString, 10);
  t.FieldDefs().Add("VKEU", ftCurrency);
  t.FieldDefs().Add("GRUP", ftInteger);
  t.FieldDefs().Add("MATCH0", ftString, 40);
  TIndexOptions noCase{false, false, false, true, false};
  t.IndexDefs().Add("ID", "ID", TIndexOptions{false, true, false, false, false});
  t.IndexDefs().Add("ARTN", "ARTN", noCase);
  t.IndexDefs().Add("BZK", "BZK", noCase);
  t.IndexDefs().Add("GRUP", "GRUP;BZK", noCase);
  t.IndexDefs().Add("MATCH0", "MATCH0", noCase);
  t.CreateTable();
  t.Open();
  const char* const kinds[] = {"Floatglas klar", "ESG klar",     "VSG",           "Spiegel Silber",
                               "Spiegel Bronze", "Ornamentglas", "Kante poliert", "Kante geschliffen",
                               "Glashalter",     "Montage"};
  std::mt19937 random(20261217);
  conn.BeginTransaction();
  for (int i = 0; i < kArticles; ++i) {
    int kind = static_cast<int>(random() % 10);
    t.Append();
    t.FieldByName("ID")->SetAsInteger(i + 1);
    t.FieldByName("ARTN")->SetAsString("A" + std::to_string(100000 + i));
    t.FieldByName("BZK")->SetAsString(std::string(kinds[kind]) + " " + std::to_string(3 + random() % 17) +
                                      " mm Typ " + std::to_string(random() % 1000));
    t.FieldByName("MEM")->SetAsString(std::string(kinds[kind]) + "\r\nLangtext des Artikels " +
                                      std::to_string(i));
    t.FieldByName("EINH")->SetAsString(kind < 6 ? "m²" : kind < 8 ? "m" : "Stk");
    t.FieldByName("VKEU")->SetAsFloat(static_cast<long double>(random() % 100000) / 100);
    t.FieldByName("GRUP")->SetAsInteger(kind);
    t.FieldByName("MATCH0")->SetAsString(kinds[kind]);
    t.Post();
  }
  conn.Commit();
}

// The floor's connection and statements: the same SQL the table runs.
struct Floor {
  sqlite3* db = nullptr;
  explicit Floor(const std::string& file) {
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    RegisterAdsSqlFunctions(db);
  }
  ~Floor() { sqlite3_close_v2(db); }
  // Row ids in order, and the first page of records read one by one.
  size_t Keys(const char* sql, const std::function<void(sqlite3_stmt*)>& bind, const char* readSql) {
    std::vector<int64_t> keys;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (bind) bind(st);
    while (sqlite3_step(st) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    ReadPage(keys, readSql);
    return keys.size();
  }
  void ReadPage(const std::vector<int64_t>& keys, const char* readSql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, readSql, -1, &st, nullptr);
    for (size_t i = 0; i < keys.size() && i < static_cast<size_t>(kPage); ++i) {
      sqlite3_bind_int64(st, 1, keys[i]);
      if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }
};

void ReadTablePage(TAdsTable& t) {
  t.First();
  for (int i = 0; i < kPage && !t.Eof(); ++i, t.Next())
    for (int c = 0; c < t.FieldCount(); ++c) t.Fields(c)->AsString();
}

}  // namespace

int main(int argc, char** argv) {
  rtl::Initialize();
  std::string folder;
  std::filesystem::path made;
  if (argc > 1) {
    folder = argv[1];
  } else {
    made = std::filesystem::temp_directory_path() / ("bench-ads-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(made);
    folder = made.string();
    auto start = std::chrono::steady_clock::now();
    MakeTable(folder);
    std::printf("made %d articles in %.1f s\n", kArticles,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

  TAdsConnection conn(nullptr);
  conn.SetConnectPath(folder);
  const std::string file = AnsiToUtf8(conn.DatabaseFile());
  TAdsTable t(nullptr);
  t.SetAdsConnection(&conn);
  t.SetTableName("Artikelmain.ADT");

  // The read statement as the table prepares it: every column by row id.
  std::string readSql = "SELECT ";
  {
    conn.Connect();
    t.Open();
    for (int c = 0; c < t.FieldCount(); ++c) readSql += (c ? ", \"" : "\"") + t.Fields(c)->FieldName() + "\"";
    readSql += " FROM \"Artikelmain\" WHERE rowid = ?";
    std::printf("%d articles\n", t.RecordCount());
    conn.Disconnect();
  }

  constexpr int kRounds = 7;
  std::unique_ptr<Floor> floorConn;
  auto [open, openFloor] = Paired(
      kRounds,
      [&] {
        conn.Connect();
        t.Open();
        ReadTablePage(t);
      },
      [&] { conn.Disconnect(); },
      [&] {
        // The stored order as the table reads it: the range of row ids, then one page.
        floorConn = std::make_unique<Floor>(file);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            floorConn->db,
            "SELECT count(*), IFNULL(min(rowid), 1), IFNULL(max(rowid), 0) FROM \"Artikelmain\"", -1, &st,
            nullptr);
        sqlite3_step(st);
        int64_t first = sqlite3_column_int64(st, 1), count = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        std::vector<int64_t> page;
        for (int64_t i = 0; i < count && i < kPage; ++i) page.push_back(first + i);
        floorConn->ReadPage(page, readSql.c_str());
      },
      [&] { floorConn.reset(); });
  Report("open, first page", open, openFloor);
  if (!conn.IsConnected()) conn.Connect();
  if (!t.Active()) t.Open();

  Floor f(file);
  const int group = 4;
  size_t floorCount = 0;
  auto [filter, filterFloor] = Paired(
      kRounds,
      [&] {
        t.SetFilter("GRUP=" + std::to_string(group));
        t.SetFiltered(true);
        ReadTablePage(t);
      },
      [&] {
        t.SetFiltered(false);
        t.Close();
        t.Open();
      },
      [&] {
        floorCount = f.Keys(
            "SELECT rowid FROM \"Artikelmain\" WHERE (\"GRUP\" = ?) ORDER BY rowid",
            [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, group); }, readSql.c_str());
      },
      {});
  std::printf("GRUP=%d leaves %d records (floor %zu)\n", group, t.RecordCount(), floorCount);
  Report("filter GRUP=n, first page", filter, filterFloor);
  t.SetFiltered(false);

  t.SetIndexName("BZK");
  const AnsiString key = "spiegel b";
  bool found = false;
  auto [locate, locateFloor] = Paired(
      kRounds, [&] { found = t.Locate("BZK", key, loCaseInsensitivePartial); },
      [&] {
        t.Close();
        t.Open();
      },
      [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            f.db,
            "SELECT rowid FROM \"Artikelmain\" WHERE glas_match(\"BZK\", ?, 3) AND \"BZK\" COLLATE "
            "ANSI_NOCASE >= ? AND \"BZK\" COLLATE ANSI_NOCASE < ? ORDER BY \"BZK\" COLLATE ANSI_NOCASE, "
            "rowid",
            -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "spiegel b", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "SPIEGEL B", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "SPIEGEL B\xF4\x8F\xBF\xBF", -1, SQLITE_STATIC);
        int64_t row = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        f.ReadPage({row}, readSql.c_str());
      },
      {});
  std::string foundText = found ? t.FieldByName("BZK")->AsString() : std::string("-");
  std::printf("BZK prefix \"%s\" found \"%s\" at %d\n", key.c_str(), foundText.c_str(), t.RecNo());
  Report("locate BZK prefix (index BZK)", locate, locateFloor);

  t.Close();
  conn.Disconnect();
  if (!made.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  }
  return 0;
}
