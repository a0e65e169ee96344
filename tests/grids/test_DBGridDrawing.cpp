// How the data-aware grid looks, on real windows: rows scrolled by moving the window's pixels
// look as a full repaint does, the colours of the current row and cell, cell texts through a
// display format, rows painted to the right edge, the message of a grid without data, and
// hints that show only for texts the cell cuts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/IniTestSupport.h"
#include "grids/IDBGrids.h"
#include "platform/db/AdsTable.h"
#include "platform/db/MemTable.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace IDBGrids {
namespace {

using vcltest::Pump;

constexpr int kRecords = 60;

void DefineArticleFields(TDataSet& t) {
  t.FieldDefs().Add("ARTN", ftString, 20);
  t.FieldDefs().Add("BZK", ftString, 60);
  t.FieldDefs().Add("PREIS", ftFloat);
}

void FillArticles(TDataSet& t) {
  for (int i = 0; i < kRecords; ++i) {
    t.Append();
    t.FieldByName("ARTN")->SetAsString("A-" + std::to_string(i));
    // Every fifth name is far too long for its column.
    t.FieldByName("BZK")->SetAsString(i % 5 == 0
                                          ? "Floatglas klar mit sehr langer Beschreibung " + std::to_string(i)
                                          : "Glas " + std::to_string(i));
    t.FieldByName("PREIS")->SetAsFloat(i + 0.5);
    t.Post();
  }
  t.First();
}

// The grid's client area as the screen shows it.
std::unique_ptr<TBitmap> ShootClient(TWinControl* c) {
  for (int i = 0; i < 3; ++i) {
    Pump();
    Sleep(10);
  }
  auto b = std::make_unique<TBitmap>(c->ClientWidth(), c->ClientHeight());
  HDC dc = GetDC(c->Handle());
  BitBlt(b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), dc, 0, 0, SRCCOPY);
  ReleaseDC(c->Handle(), dc);
  GdiFlush();
  return b;
}

// The first pixel where two shots differ, as text; empty when they are the same.
std::string FirstDifference(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y))
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.Pixel(x, y)) +
               " against " + std::to_string(b.Pixel(x, y));
  return std::string();
}

class DBGridDrawing : public testing::Test {
 protected:
  void SetUp() override {
    Application->OnException = [](TObject*, const std::exception& e) { ADD_FAILURE() << e.what(); };
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(30, 30, 560, 340);
    grid_ = new TI_DBGrid(form_);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 420, 220);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(430, 10, 100, 24);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    Application->OnException = nullptr;
    delete form_;
    Pump();
    source_.reset();
    table_.reset();
    if (conn_) conn_->Disconnect();
    conn_.reset();
  }
  // The articles in the in-memory table, or in a SQLite table in a folder of the test.
  TDataSet* OpenArticles(bool sqlite) {
    if (sqlite) {
      folder_ = std::make_unique<initest::TempFolder>();
      conn_ = std::make_unique<TAdsConnection>(nullptr);
      conn_->SetConnectPath(folder_->Root().string());
      conn_->CreateDatabase();
      conn_->Connect();
      auto t = std::make_unique<TAdsTable>(nullptr);
      t->SetAdsConnection(conn_.get());
      t->SetTableName("Artikel.ADT");
      DefineArticleFields(*t);
      t->CreateTable();
      table_ = std::move(t);
    } else {
      table_ = std::make_unique<TkbmMemTable>(nullptr);
      DefineArticleFields(*table_);
    }
    table_->Open();
    FillArticles(*table_);
    source_ = std::make_unique<TDataSource>(nullptr);
    source_->SetDataSet(table_.get());
    grid_->SetDataSource(source_.get());
    grid_->SetFocus();
    Pump();
    return table_.get();
  }
  // A point inside the cell away from its text (texts are short and left-aligned).
  TPoint Blank(int col, int row) {
    const TRect r = grid_->CellRect(col, row);
    return Point(r.right - 3, r.bottom - 3);
  }
  TColor At(TBitmap& shot, TPoint p) { return shot.Pixel(p.x, p.y); }

  std::unique_ptr<initest::TempFolder> folder_;
  std::unique_ptr<TAdsConnection> conn_;
  std::unique_ptr<TDataSet> table_;
  std::unique_ptr<TDataSource> source_;
  TForm* form_ = nullptr;
  TI_DBGrid* grid_ = nullptr;
  TEdit* other_ = nullptr;
};

// Moving a few records past the window's edge scrolls the rows' pixels: the rows that only
// moved are not drawn again, and the result is what a full repaint draws.
TEST_F(DBGridDrawing, ScrollingRowsLooksAsAFullRepaint) {
  for (bool sqlite : {false, true}) {
    TDataSet* t = OpenArticles(sqlite);
    const int rows = grid_->DataLink()->RecordCount();
    ASSERT_GT(rows, 5);
    t->MoveBy(rows - 1);
    Pump();
    ASSERT_EQ(grid_->DataLink()->ActiveRecord(), rows - 1);
    for (int distance : {1, 3}) {
      std::set<int> drawnRows;
      grid_->OnDrawColumnCell = [&](TObject*, const TRect& r, int, TColumn*, TGridDrawState) {
        drawnRows.insert(r.top);
      };
      const AnsiString topBefore = grid_->Columns()->Items(0)->GetField()->AsString();
      t->MoveBy(distance);
      auto scrolled = ShootClient(grid_);
      grid_->OnDrawColumnCell = nullptr;
      // The top data row shows another record now, yet its pixels were moved, not drawn.
      const int topRow = grid_->TitleOffset();
      EXPECT_EQ(drawnRows.count(grid_->CellRect(1, topRow).top), 0u) << "distance " << distance;
      EXPECT_EQ(drawnRows.count(grid_->CellRect(1, grid_->Row()).top), 1u) << "distance " << distance;
      EXPECT_NE(grid_->Columns()->Items(0)->GetField()->AsString(), topBefore);
      grid_->Invalidate();
      auto repainted = ShootClient(grid_);
      EXPECT_EQ(FirstDifference(*scrolled, *repainted), "")
          << (sqlite ? "SQLite" : "memory") << ", distance " << distance;
    }
    grid_->SetDataSource(nullptr);
    source_.reset();
    table_.reset();
  }
}

// The current row's and cell's colours by options and focus.
TEST_F(DBGridDrawing, SelectionColours) {
  OpenArticles(false);
  struct Case {
    const char* name;
    TDBGridOptions add;
    bool altHighlight, focused;
    TColor row, cell;  // another cell of the current row, the current cell
  };
  const TColor highlight = ColorToRGB(clHighlight), window = ColorToRGB(clWindow);
  const std::vector<Case> cases{
      {"plain, focused", {}, false, true, window, highlight},
      {"plain, shown while not focused", {dgAlwaysShowSelection}, false, false, window, TColor(0x79E1FF)},
      {"plain, not shown while not focused", {}, false, false, window, window},
      {"whole row, focused", {dgHighlightRow}, false, true, highlight, TColor(0x7BFFFF)},
      {"whole row, other highlight", {dgHighlightRow}, true, true, TColor(0xCBA392), TColor(0x7BFFFF)},
      {"whole row, not focused",
       {dgHighlightRow, dgAlwaysShowSelection},
       false,
       false,
       TColor(0x79E1FF),
       TColor(0x7BFFFF)},
  };
  const TDBGridOptions base = grid_->Options();
  for (const Case& c : cases) {
    grid_->SetOptions(base + c.add);
    grid_->SetAltHighlight(c.altHighlight);
    if (c.focused)
      grid_->SetFocus();
    else
      other_->SetFocus();
    grid_->SetCol(grid_->IndicatorOffset() + 1);
    grid_->Invalidate();
    auto shot = ShootClient(grid_);
    const int row = grid_->Row();
    EXPECT_EQ(ColorToRGB(At(*shot, Blank(grid_->IndicatorOffset() + 2, row))), ColorToRGB(c.row)) << c.name;
    EXPECT_EQ(ColorToRGB(At(*shot, Blank(grid_->Col(), row))), ColorToRGB(c.cell)) << c.name;
    // Other rows keep the grid's colour.
    EXPECT_EQ(ColorToRGB(At(*shot, Blank(grid_->Col(), row + 1))), window) << c.name;
  }
}

// A column's display format: numbers formatted as numbers, other fields through their text;
// a format that does not fit the value shows the plain text.
TEST_F(DBGridDrawing, CellTextThroughTheDisplayFormat) {
  TDataSet* t = OpenArticles(false);
  t->MoveBy(12);
  const AnsiString decimal(1, DecimalSeparator);
  struct Case {
    const char* column;
    const char* format;
    AnsiString expected;
  };
  const std::vector<Case> cases{
      {"PREIS", "%.2f", "12" + decimal + "50"},
      {"BZK", "[%s]", "[Glas 12]"},
      {"BZK", "%.2f", "Glas 12"},
      {"PREIS", "%d", t->FieldByName("PREIS")->DisplayText()},
      {"PREIS", "", t->FieldByName("PREIS")->DisplayText()},
  };
  for (const Case& c : cases) {
    TColumn* column = nullptr;
    for (int i = 0; i < grid_->Columns()->Count(); ++i)
      if (grid_->Columns()->Items(i)->FieldName() == c.column) column = grid_->Columns()->Items(i);
    ASSERT_NE(column, nullptr);
    column->SetDisplayFormat(c.format);
    EXPECT_EQ(grid_->GetCellText(column), c.expected) << c.column << " " << c.format;
    column->SetDisplayFormat("");
  }
  EXPECT_EQ(grid_->GetCellText(nullptr), "");
}

// Rows to the right edge: the current row in the highlight, the others in the grid's colour,
// and a handler that takes the strip over.
TEST_F(DBGridDrawing, CompleteLinesReachTheRightEdge) {
  OpenArticles(false);
  grid_->Columns()->Items(1)->SetWidth(60);
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgHighlightRow});
  auto stripPixel = [&](int row) {
    const TRect last = grid_->CellRect(grid_->ColCount() - 1, row);
    return Point((last.right + grid_->ClientWidth()) / 2, (last.top + last.bottom) / 2);
  };
  {
    auto shot = ShootClient(grid_);
    ASSERT_LT(grid_->CellRect(grid_->ColCount() - 1, 1).right + 20, grid_->ClientWidth());
    // Without the option the base grid leaves the grid's colour there.
    EXPECT_EQ(ColorToRGB(At(*shot, stripPixel(grid_->Row()))), ColorToRGB(clWindow));
  }
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgCompleteLines});
  auto shot = ShootClient(grid_);
  EXPECT_EQ(ColorToRGB(At(*shot, stripPixel(grid_->Row()))), ColorToRGB(clHighlight));
  EXPECT_EQ(ColorToRGB(At(*shot, stripPixel(grid_->Row() + 1))), ColorToRGB(clWindow));
  std::vector<int> askedRows;
  grid_->OnDrawCompleteLine = [&](TObject*, TCanvas* canvas, TRect r, bool selected, int row, bool& dflt) {
    EXPECT_TRUE(selected);
    askedRows.push_back(row);
    if (row != 2) return;
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(r);
    dflt = false;
  };
  grid_->Invalidate();
  shot = ShootClient(grid_);
  EXPECT_EQ(ColorToRGB(At(*shot, stripPixel(grid_->TitleOffset() + 2))), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(At(*shot, stripPixel(grid_->TitleOffset() + 3))), ColorToRGB(clWindow));
  ASSERT_FALSE(askedRows.empty());
  EXPECT_EQ(askedRows.front(), 0);
  grid_->OnDrawCompleteLine = nullptr;
  // With fitted columns there is no strip to paint.
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgAutoSize});
  Pump();
  EXPECT_GE(grid_->CellRect(grid_->ColCount() - 1, 1).right + 2, grid_->ClientWidth());
}

// Without data the message is painted, or what the handler paints instead.
TEST_F(DBGridDrawing, EmptyMessageHandlerReplacesTheDefault) {
  std::vector<std::string> messages;
  grid_->OnPaintEmptyMessage = [&](TObject*, TCanvas* canvas, TRect r, const AnsiString& message) {
    messages.push_back(message);
    canvas->Brush()->SetColor(clLime);
    canvas->FillRect(r);
  };
  grid_->Invalidate();
  auto shot = ShootClient(grid_);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "Keine Daten");
  bool grey = false;
  for (int y = 0; y < shot->Height(); y += 2)
    for (int x = 0; x < shot->Width(); x += 2) {
      EXPECT_EQ(ColorToRGB(shot->Pixel(x, y)), ColorToRGB(clLime));
      grey = grey || shot->Pixel(x, y) == clGray;
      if (HasFailure()) return;
    }
  EXPECT_FALSE(grey);
}

// Hints follow the mouse from cell to cell and show only a text the cell cuts, at the cell's
// corner, with what OnBeforeHint made of it.
TEST_F(DBGridDrawing, HintsOnlyForCutTexts) {
  OpenArticles(false);
  grid_->Columns()->Items(1)->SetWidth(80);
  Pump();
  TTimer heartbeat(nullptr);
  heartbeat.SetInterval(20);
  Application->SetHintPause(60);
  Application->SetHintShortPause(30);
  std::vector<std::string> before;
  grid_->OnBeforeHint = [&](TField* f, AnsiString& text) {
    before.push_back(f->FieldName());
    text += " (Hinweis)";
  };
  auto hintUp = [] {
    THintWindow* w = Application->HintWindow();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle());
  };
  auto runFor = [](DWORD ms, const std::function<bool()>& until) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms && !until()) Application->HandleMessage();
  };
  const int col = grid_->IndicatorOffset() + 1;
  struct Case {
    const char* name;
    int dataRow;
    bool shown;
  };
  // Record 0 has a long name, records 1 and 2 short ones.
  const std::vector<Case> cases{{"cut text", 0, true},
                                {"fitting text", 1, false},
                                {"cut text again", 0, true},
                                {"another fitting text", 2, false}};
  for (const Case& c : cases) {
    const int row = grid_->TitleOffset() + c.dataRow;
    const TRect cell = grid_->CellRect(col, row);
    vcltest::MouseMoveTo(grid_->ClientToScreen(Point(cell.left + 10, cell.top + 5)));
    runFor(800, [&] { return hintUp() == c.shown && (c.shown || !before.empty()); });
    runFor(150, [] { return false; });
    EXPECT_EQ(hintUp(), c.shown) << c.name;
    if (c.shown) {
      grid_->DataLink()->SetActiveRecord(c.dataRow);
      const AnsiString full = grid_->Columns()->Items(1)->GetField()->AsString();
      grid_->DataLink()->SetActiveRecord(-1);
      EXPECT_EQ(Application->HintWindow()->Caption(), full + " (Hinweis)") << c.name;
      TRect wr{};
      GetWindowRect(Application->HintWindow()->Handle(), &wr);
      const TPoint corner = grid_->ClientToScreen(Point(cell.left, cell.top));
      EXPECT_EQ(wr.left, corner.x) << c.name;
      EXPECT_EQ(wr.top, corner.y) << c.name;
    }
    before.clear();
  }
  grid_->OnBeforeHint = nullptr;
  vcltest::MouseMoveTo(Point(0, 0));
  Application->CancelHint();
  Application->SetHintPause(500);
  Application->SetHintShortPause(50);
}

}  // namespace
}  // namespace IDBGrids
