// The data-aware grid on the demo database's 100,000 articles: the table opened under a shown
// grid, Last, and ten pages back, each step painted; against the floor of reading the same
// windows of records through SQLite's C API (the row-id range, then each window's records in
// one statement, as the table reads a window it moves to), measured in turns in the same run. Second: a full
// repaint of a 40-row window into a bitmap against the same cell texts drawn with DrawText into that bitmap.
//
//   bench_dbgrid [folder]
//
// Without a folder the demo database is made with 100,000 articles in a temporary folder.
#include <sqlite3.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/DemoBench.h"
#include "grids/IDBGrids.h"
#include "platform/db/AdsTable.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kArticles = 100000;
constexpr int kPagesBack = 10;
using demobench::Clock;
using demobench::Pump;
using demobench::Since;

// The floor: the same windows read through SQLite, one statement a window (the table reads the
// records a move brings into view with one statement), every column of each record as text.
struct Floor {
  sqlite3* db = nullptr;
  sqlite3_stmt* read = nullptr;
  Floor(const std::string& file, const std::string& readSql) {
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    RegisterAdsSqlFunctions(db);
    sqlite3_prepare_v2(db, readSql.c_str(), -1, &read, nullptr);
  }
  ~Floor() {
    sqlite3_finalize(read);
    sqlite3_close_v2(db);
  }
  void Window(int64_t from, int rows) {
    sqlite3_bind_int64(read, 1, from);
    sqlite3_bind_int64(read, 2, from + rows);
    while (sqlite3_step(read) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(read); ++c) sqlite3_column_text(read, c);
    sqlite3_reset(read);
  }
  void Run(int rows) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT count(*) FROM \"Artikelmain\"), (SELECT IFNULL(min(rowid), 1) FROM "
                       "\"Artikelmain\"), (SELECT IFNULL(max(rowid), 0) FROM \"Artikelmain\")",
                       -1, &st, nullptr);
    sqlite3_step(st);
    const int64_t first = sqlite3_column_int64(st, 1), last = sqlite3_column_int64(st, 2);
    sqlite3_finalize(st);
    Window(first, rows);
    int64_t top = last - rows + 1;
    Window(top, rows);
    for (int p = 0; p < kPagesBack; ++p) {
      top -= rows;
      Window(top, rows);
    }
  }
};

// The second case: a full repaint of a 40-row window, into a bitmap of the grid's client size,
// against the floor of the same cell texts drawn with DrawText into the same bitmap at the
// same places in the grid's font.
void RepaintCase(TForm* form, IDBGrids::TI_DBGrid* grid, TAdsConnection& conn, TAdsTable& table) {
  constexpr int kRows = 40, kRepaints = 10;
  conn.Connect();
  table.Open();
  Pump();
  // As tall as 40 rows need.
  grid->SetAlign(alNone);
  form->SetHeight(1000);
  grid->SetBounds(0, 0, form->ClientWidth(), 100);
  Pump();
  for (int h = 100; h < 1000 && grid->DataLink()->BufferCount() < kRows; ++h) grid->SetHeight(h);
  Pump();
  table.MoveBy(1000);
  Pump();
  const int rows = grid->DataLink()->RecordCount();
  struct Cell {
    TRect rect;
    AnsiString text;
  };
  std::vector<Cell> cells;
  for (int r = 0; r < rows; ++r) {
    grid->DataLink()->SetActiveRecord(r);
    for (int c = 0; c < grid->Columns()->Count(); ++c) {
      const TRect rect = grid->CellRect(c + grid->IndicatorOffset(), r + grid->TitleOffset());
      if (!IsRectEmpty(&rect)) cells.push_back({rect, grid->GetCellText(grid->Columns()->Items(c))});
    }
  }
  grid->DataLink()->SetActiveRecord(-1);
  TBitmap bitmap(grid->ClientWidth(), grid->ClientHeight());
  HDC dc = bitmap.Canvas()->Handle();
  double best[2] = {1e300, 1e300};
  for (int round = 0; round < 7; ++round) {
    auto start = Clock::now();
    for (int k = 0; k < kRepaints; ++k) grid->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    best[0] = std::min(best[0], Since(start) / kRepaints);
    start = Clock::now();
    for (int k = 0; k < kRepaints; ++k) {
      TCanvas* canvas = bitmap.Canvas();
      canvas->SetFont(*grid->Font());
      canvas->Brush()->SetStyle(bsClear);
      for (Cell& cell : cells) canvas->DrawText(cell.text, cell.rect, DT_SINGLELINE | DT_NOPREFIX);
      canvas->Brush()->SetStyle(bsSolid);
    }
    best[1] = std::min(best[1], Since(start) / kRepaints);
  }
  std::printf("%d rows, %d cells with text\n", rows, static_cast<int>(cells.size()));
  std::printf("%-40s %9.3f ms   floor %9.3f ms   ratio %6.2f (goal 2)\n", "full repaint of a 40-row window",
              best[0], best[1], best[0] / best[1]);
  table.Close();
  conn.Disconnect();
}

}  // namespace

int main(int argc, char** argv) {
  rtl::Initialize();
  const demobench::TDemoFolder folder(argc, argv, "dbgrid", kArticles);

  TAdsConnection conn(nullptr);
  conn.SetConnectPath(folder.Path().string());
  conn.Connect();
  const std::string file = AnsiToUtf8(conn.DatabaseFile());
  TAdsTable table(nullptr);
  table.SetAdsConnection(&conn);
  table.SetTableName("Artikelmain.ADT");
  TDataSource source(nullptr);
  source.SetDataSet(&table);

  auto* form = NewForm<TForm>(nullptr);
  form->SetBounds(20, 20, 800, 600);
  auto* grid = new IDBGrids::TI_DBGrid(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  form->Show();
  Pump();

  // The read statement: every column of a row-id range; the window as the grid shows it.
  table.Open();
  std::string readSql = "SELECT ";
  for (int c = 0; c < table.FieldCount(); ++c)
    readSql += (c ? ", \"" : "\"") + std::string(table.Fields(c)->FieldName()) + "\"";
  readSql += " FROM \"Artikelmain\" WHERE rowid >= ?1 AND rowid < ?2";
  const int records = table.RecordCount();
  grid->SetDataSource(&source);
  Pump();
  const int rows = grid->DataLink()->BufferCount();
  table.Close();
  conn.Disconnect();

  double best[2] = {1e300, 1e300};
  // Where the grid's time goes, in the best turn: opening (connection, table, layout), the
  // moves of the data set with the grid's answers to them, and the paints.
  double parts[3] = {0, 0, 0};
  AnsiString lastTop;
  for (int round = 0; round < 7; ++round)
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        double open = 0, moves = 0, paints = 0;
        auto step = [](double& into, auto&& what) {
          const auto from = Clock::now();
          what();
          into += Since(from);
        };
        const auto start = Clock::now();
        step(open, [&] {
          conn.Connect();
          table.Open();
        });
        step(paints, [&] { grid->Update(); });
        step(moves, [&] { table.Last(); });
        step(paints, [&] { grid->Update(); });
        for (int p = 0; p < kPagesBack; ++p) {
          step(moves, [&] { table.MoveBy(-rows); });
          step(paints, [&] { grid->Update(); });
        }
        step(paints, [&] { Pump(); });
        const double total = Since(start);
        if (total < best[0]) {
          parts[0] = open;
          parts[1] = moves;
          parts[2] = paints;
        }
        best[0] = std::min(best[0], total);
        lastTop = table.Fields(0)->AsString();
        table.Close();
        conn.Disconnect();
      } else {
        const auto start = Clock::now();
        Floor floor(file, readSql);
        floor.Run(rows);
        best[1] = std::min(best[1], Since(start));
      }
    }
  std::printf("%d articles, %d rows a window, current record after the walk: %s\n", records, rows,
              lastTop.c_str());
  std::printf("%-40s %9.3f ms   floor %9.3f ms   ratio %6.2f (goal 1.5)\n", "open, Last, ten pages back",
              best[0], best[1], best[0] / best[1]);
  std::printf("  of it: open %.3f ms, moves %.3f ms, paints %.3f ms\n", parts[0], parts[1], parts[2]);
  RepaintCase(form, grid, conn, table);
  delete form;
  return 0;
}
