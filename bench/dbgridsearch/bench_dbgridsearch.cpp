// The data-aware grid's typed search and scrolling on the demo database's 100,000 articles.
//
// First: typing "Flo" into the name column of a shown grid, each key from its message to the
// shown balloon (the table located case-insensitively by the typed prefix), against the floor
// of the same partial look-ups through SQLite's C API: per key the first article in stored
// order whose name lies in the prefix's range of the case-insensitive collation (the name
// index), and that article read. Second: scrolling three rows (the table moved by three
// records at the window's last row, the grid painted) against a full repaint of the same
// window. Both measured in turns in the same run, best of seven. Beside the search, what the
// system itself charges: a bare pop-up of the balloon's kind shown, and one request to it.
//
//   bench_dbgridsearch [folder]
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

#include "bench/DemoBench.h"
#include "editctrls/UPopupWindows.h"
#include "grids/IDBGrids.h"
#include "platform/db/AdsCollation.h"
#include "platform/db/AdsTable.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {

constexpr int kArticles = 100000;
constexpr int kRounds = 7;
constexpr int kScrolls = 10;
const char* const kTyped = "Flo";
using demobench::Clock;
using demobench::Pump;
using demobench::Since;

// The floor of one key: the first article (stored order) whose name starts with the prefix,
// found through the name index's collation range, and read whole, in one statement (one read
// lock of the file a key, as the table's Locate takes).
struct Floor {
  sqlite3* db = nullptr;
  sqlite3_stmt* find = nullptr;
  explicit Floor(const std::string& file) {
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    RegisterAdsSqlFunctions(db);
    sqlite3_prepare_v2(db,
                       "SELECT rowid, * FROM \"Artikelmain\" WHERE rowid = (SELECT min(rowid) FROM "
                       "\"Artikelmain\" WHERE \"BZK\" COLLATE ANSI_NOCASE >= ?1 AND \"BZK\" COLLATE "
                       "ANSI_NOCASE < ?2)",
                       -1, &find, nullptr);
  }
  ~Floor() {
    sqlite3_finalize(find);
    sqlite3_close_v2(db);
  }
  int64_t Key(const AnsiString& prefix) {
    const std::string low = AnsiToUtf8(adscollation::PrimaryText(prefix));
    const std::string high = low + adscollation::TopUtf8;
    sqlite3_bind_text(find, 1, low.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(find, 2, high.c_str(), -1, SQLITE_TRANSIENT);
    int64_t row = 0;
    if (sqlite3_step(find) == SQLITE_ROW) {
      row = sqlite3_column_int64(find, 0);
      for (int c = 1; c < sqlite3_column_count(find); ++c) sqlite3_column_text(find, c);
    }
    sqlite3_reset(find);
    return row;
  }
};

// A window of the system's own behaviour alone (the default procedure, no background).
const wchar_t* BareWindowClass() {
  static const wchar_t* const name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GlasBenchBareWindow";
    RegisterClassW(&wc);
    return wc.lpszClassName;
  }();
  return name;
}

// What the system itself charges for the balloon's first show, which no search can leave
// out: a bare pop-up of the balloon's size, extended styles and outline, shown the way the
// balloon is (in front, not activated, erased by its paint), best of the rounds. Its paint
// is not counted, as the balloon's is not.
double BarePopupShow(HWND balloon) {
  RECT r{};
  GetWindowRect(balloon, &r);
  const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(balloon, GWL_EXSTYLE));
  HWND bare = CreateWindowExW(ex, BareWindowClass(), L"", WS_POPUP, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (ex & WS_EX_LAYERED) SetLayeredWindowAttributes(bare, 0, 255, LWA_ALPHA);
  HRGN outline = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(balloon, outline) != ERROR)
    SetWindowRgn(bare, outline, FALSE);  // the window owns it now
  else
    DeleteObject(outline);
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    SetWindowPos(bare, HWND_TOP, r.left, r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_DEFERERASE);
    best = std::min(best, Since(start));
    Pump();
    ShowWindow(bare, SW_HIDE);
    Pump();
  }
  DestroyWindow(bare);
  return best;
}

// One request to the system that does nothing but the round trip (a timer killed that does
// not run), on average: every call of the search that reaches the system costs at least this.
double SystemRoundTrip(HWND window) {
  constexpr int kCalls = 1000;
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) KillTimer(window, 0x7FFF);
    best = std::min(best, Since(start) / kCalls);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // The balloon is placed on the screen's monitors: the whole class library starts.
  rtl::Initialize();
  graphics::Initialize();
  controls::Initialize();
  forms::Initialize();
  const demobench::TDemoFolder folder(argc, argv, "dbgridsearch", kArticles);

  TAdsConnection conn(nullptr);
  conn.SetConnectPath(folder.Path().string());
  conn.Connect();
  const std::string file = AnsiToUtf8(conn.DatabaseFile());
  TAdsTable table(nullptr);
  table.SetAdsConnection(&conn);
  table.SetTableName("Artikelmain.ADT");
  table.Open();
  TDataSource source(nullptr);
  source.SetDataSet(&table);

  auto* form = NewForm<TForm>(nullptr);
  form->SetBounds(20, 20, 800, 600);
  auto* grid = new IDBGrids::TI_DBGrid(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  grid->SetOptions(grid->Options() - IDBGrids::TDBGridOptions{IDBGrids::dgEditing});
  grid->SetAutoSearch(true);
  form->Show();
  grid->SetDataSource(&source);
  grid->SetFocus();
  Pump();
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Columns()->Items(i)->FieldName() == "BZK") grid->SetSelectedIndex(i);
  Pump();

  // ---- Typed search
  double best[2] = {1e300, 1e300}, locate = 1e300;
  AnsiString found;
  int64_t floorRow = 0;
  // The floor's connection is opened once and warmed by one look-up, as the table's own has
  // read the index before: both are timed on a filled page cache.
  Floor floor(file);
  floor.Key(kTyped);
  for (int round = 0; round < kRounds; ++round)
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        table.First();
        grid->Perform(WM_CHAR, VK_ESCAPE, 0);
        Pump();
        double keys = 0;
        for (const char* k = kTyped; *k; ++k) {
          const auto start = Clock::now();
          grid->Perform(WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*k)), 0);
          keys += Since(start);
          if (!grid->SearchHint() || !IsWindowVisible(grid->SearchHint()->Handle()))
            std::printf("no balloon after '%c'\n", *k);
          Pump();
        }
        best[0] = std::min(best[0], keys);
        found = table.FieldByName("BZK")->AsString();
        // The data set's own share: the same three partial look-ups by Locate alone.
        table.First();
        Pump();
        const auto start = Clock::now();
        AnsiString prefix;
        for (const char* k = kTyped; *k; ++k) {
          prefix += *k;
          table.Locate("BZK", prefix, loCaseInsensitivePartial);
        }
        locate = std::min(locate, Since(start));
        Pump();
      } else {
        const auto start = Clock::now();
        AnsiString prefix;
        for (const char* k = kTyped; *k; ++k) {
          prefix += *k;
          floorRow = floor.Key(prefix);
        }
        best[1] = std::min(best[1], Since(start));
      }
    }
  std::printf("%d articles; found \"%s\" (the floor's row %lld)\n", table.RecordCount(), found.c_str(),
              static_cast<long long>(floorRow));
  std::printf("%-44s %9.3f ms   floor %9.3f ms   ratio %6.2f (goal 1.5)\n", "typing \"Flo\", key to balloon",
              best[0], best[1], best[0] / best[1]);
  std::printf("  of it: the table's Locate alone %.3f ms\n", locate);
  // The first key shows the balloon: with a bare pop-up's show, the floor bounds from below
  // the ratio that any search could reach on this system.
  const double show = BarePopupShow(grid->SearchHint()->Handle());
  std::printf("  a bare pop-up of the balloon's kind shown: %.3f ms; the floor and that alone: ratio %.2f\n",
              show, (best[1] + show) / best[1]);
  std::printf("  one request to the system: %.1f us\n", SystemRoundTrip(grid->Handle()) * 1000);
  grid->Perform(WM_CHAR, VK_ESCAPE, 0);
  Pump();

  // ---- Scrolling three rows against a full repaint
  const int rows = grid->DataLink()->BufferCount();
  double scroll = 1e300, repaint = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    table.First();
    table.MoveBy(rows - 1);
    grid->Update();
    Pump();
    auto start = Clock::now();
    for (int k = 0; k < kScrolls; ++k) {
      table.MoveBy(3);
      grid->Update();
    }
    scroll = std::min(scroll, Since(start) / kScrolls);
    start = Clock::now();
    for (int k = 0; k < kScrolls; ++k) {
      grid->Invalidate();
      grid->Update();
    }
    repaint = std::min(repaint, Since(start) / kScrolls);
    Pump();
  }
  std::printf("%d rows a window\n", rows);
  std::printf("%-44s %9.3f ms   full repaint %9.3f ms   ratio %6.2f (goal 0.5)\n", "scrolling three rows",
              scroll, repaint, scroll / repaint);

  delete form;
  table.Close();
  conn.Disconnect();
  forms::Finalize();
  controls::Finalize();
  graphics::Finalize();
  return 0;
}
