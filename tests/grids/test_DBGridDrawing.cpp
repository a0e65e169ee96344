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

// Rows scrolled by moving the kept buffer's pixels show what a full repaint shows also when
// the buffer could lag behind the window: a paint still due, a grown grid, a paint that went
// straight to the screen, a window lying over the grid, drawing switched off.
TEST_F(DBGridDrawing, ScrolledRowsMatchAFullRepaintWhateverCameBefore) {
  TDataSet* t = OpenArticles(false);
  const int rows = grid_->DataLink()->RecordCount();
  TColor tint = clWhite;
  AnsiString marked;
  // A strip at each cell's left edge in the colour of the moment, red on the marked record.
  grid_->OnDrawColumnCell = [&](TObject*, const TRect& r, int, TColumn*, TGridDrawState) {
    const bool mark = grid_->Columns()->Items(0)->GetField()->AsString() == marked;
    grid_->Canvas()->Brush()->SetColor(mark ? TColor(clRed) : tint);
    grid_->Canvas()->FillRect(Rect(r.left, r.top, r.left + 4, r.bottom));
  };
  HWND cover = nullptr;
  struct Case {
    const char* name;
    std::function<void()> before, after;
  } cases[] = {
      {"a paint still due",
       [&] {
         // The record in the middle row is marked, only its row invalidated.
         const int middle = grid_->TitleOffset() + rows / 2;
         grid_->DataLink()->SetActiveRecord(middle - grid_->TitleOffset());
         marked = grid_->Columns()->Items(0)->GetField()->AsString();
         grid_->DataLink()->SetActiveRecord(-1);
         grid_->InvalidateDataRow(middle);
       },
       [] {}},
      {"a grown grid",
       [&] {
         grid_->SetBounds(0, 0, 440, 260);
         Pump();
       },
       [] {}},

      {"a paint straight to the screen",
       [&] {
         grid_->SetDoubleBuffered(false);
         tint = clBlue;
         grid_->Invalidate();
         Pump();
         grid_->SetDoubleBuffered(true);
       },
       [] {}},
      {"a window over the grid",
       [&] {
         const TPoint at = grid_->ClientToScreen(Point(60, 40));
         cover = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, at.x, at.y, 150, 90,
                                 nullptr, nullptr, nullptr, nullptr);
         Pump();
       },
       [&] {
         DestroyWindow(cover);
         Pump();
       }},
      {"drawing switched off", [&] { SendMessageW(grid_->Handle(), WM_SETREDRAW, FALSE, 0); },
       [&] {
         SendMessageW(grid_->Handle(), WM_SETREDRAW, TRUE, 0);
         RedrawWindow(grid_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
       }},
  };
  for (const Case& c : cases) {
    t->First();
    t->MoveBy(rows - 1);
    Pump();
    c.before();
    t->MoveBy(3);
    c.after();
    auto scrolled = ShootClient(grid_);
    grid_->Invalidate();
    auto repainted = ShootClient(grid_);
    EXPECT_EQ(FirstDifference(*scrolled, *repainted), "") << c.name;
  }
  grid_->OnDrawColumnCell = nullptr;
}

// The indicator's image is drawn on the fixed colour of the moment and shows the grid's
// images as they are now, however often it was drawn before.
TEST_F(DBGridDrawing, IndicatorImageFollowsTheFixedColourAndTheImages) {
  OpenArticles(false);
  const TRect cell = grid_->CellRect(0, grid_->Row());
  auto colours = [&](TBitmap& shot) {
    std::set<TColor> found;
    for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
      for (int x = cell.left + 1; x < cell.right - 1; ++x) found.insert(shot.Pixel(x, y));
    return found;
  };
  const TColor face = ColorToRGB(grid_->FixedColor());
  auto before = vcltest::PaintToBitmap(grid_);
  ASSERT_TRUE(colours(*before).count(face));
  ASSERT_GT(colours(*before).size(), 1u) << "an image on the ground";
  grid_->SetFixedColor(TColor(0x00C000));
  auto green = vcltest::PaintToBitmap(grid_);
  EXPECT_EQ(colours(*green).count(face), 0u) << "no trace of the former ground";
  EXPECT_TRUE(colours(*green).count(TColor(0x00C000)));
  grid_->SetFixedColor(face);
  auto again = vcltest::PaintToBitmap(grid_);
  EXPECT_EQ(colours(*again), colours(*before));
  // Images replaced: solid red ones.
  TImageList* images = grid_->GridImages();
  const int count = images->Count();
  TBitmap red(images->Width(), images->Height());
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, red.Width(), red.Height()));
  images->Clear();
  for (int i = 0; i < count; ++i) images->AddMasked(&red, clNone);
  auto replaced = vcltest::PaintToBitmap(grid_);
  EXPECT_TRUE(colours(*replaced).count(ColorToRGB(clRed)));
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

// A cell whose handler raises ends there; the rows after it are painted and the current
// record is the current one again, so an edit reaches the right record.
TEST_F(DBGridDrawing, ARaisingCellLeavesTheCurrentRecordInPlace) {
  TDataSet* t = OpenArticles(false);
  t->MoveBy(2);
  Pump();
  std::set<int> painted;
  grid_->OnDrawColumnCell = [&](TObject*, const TRect& r, int col, TColumn*, TGridDrawState) {
    painted.insert(r.top);
    if (col == 0 && r.top == grid_->CellRect(1, grid_->TitleOffset() + 5).top) throw Exception("Zellfehler");
  };
  Application->OnException = nullptr;
  grid_->Invalidate();
  Pump();
  grid_->OnDrawColumnCell = nullptr;
  EXPECT_EQ(painted.count(grid_->CellRect(1, grid_->TitleOffset() + 6).top), 1u);
  EXPECT_EQ(t->FieldByName("ARTN")->AsString(), "A-2");
  t->Edit();
  t->FieldByName("BZK")->SetAsString("Geändert");
  t->Post();
  t->First();
  t->MoveBy(2);
  EXPECT_EQ(t->FieldByName("BZK")->AsString(), "Geändert");
  t->MoveBy(3);
  EXPECT_EQ(t->FieldByName("BZK")->AsString(), "Floatglas klar mit sehr langer Beschreibung 5");
}

// The flat border: one pixel of the button shadow around the client area instead of the
// three-dimensional edge.
TEST_F(DBGridDrawing, FlatBorderIsOnePixel) {
  OpenArticles(false);
  struct Case {
    const char* name;
    bool flat;
    int edge;
  };
  const std::vector<Case> cases{{"flat buttons", true, 1}, {"three-dimensional", false, 2}};
  for (const Case& c : cases) {
    TDBGridOptions o = grid_->Options();
    if (c.flat)
      o.Include(dgFlatButtons);
    else
      o.Exclude(dgFlatButtons);
    grid_->SetOptions(o);
    Pump();
    const LONG ex = GetWindowLongW(grid_->Handle(), GWL_EXSTYLE);
    EXPECT_EQ((ex & WS_EX_CLIENTEDGE) != 0, !c.flat) << c.name;
    TRect wr{}, cr{};
    GetWindowRect(grid_->Handle(), &wr);
    GetClientRect(grid_->Handle(), &cr);
    POINT origin{0, 0};
    ClientToScreen(grid_->Handle(), &origin);
    EXPECT_EQ(origin.x - wr.left, c.edge) << c.name;
    EXPECT_EQ(origin.y - wr.top, c.edge) << c.name;
    if (!c.flat) continue;
    RedrawWindow(grid_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    HDC dc = GetWindowDC(grid_->Handle());
    EXPECT_EQ(GetPixel(dc, 5, 0), ColorToRGB(clBtnShadow)) << c.name;
    EXPECT_EQ(GetPixel(dc, 0, 5), ColorToRGB(clBtnShadow)) << c.name;
    EXPECT_EQ(GetPixel(dc, RectWidth(wr) - 1, 5), ColorToRGB(clBtnShadow)) << c.name;
    ReleaseDC(grid_->Handle(), dc);
  }
}

// The drag picture shows its text as written (markup is data here), as wide as the text needs
// plus 27 pixels, never wider than 200.
TEST_F(DBGridDrawing, DragPictureWidthFollowsTheText) {
  OpenArticles(false);
  TFont font;
  font.Assign(*grid_->Font());
  font.SetSize(10);
  font.SetStyle(TFontStyles{});
  auto textWidth = [&](const AnsiString& text) {
    TBitmap b(1, 1);
    b.Canvas()->SetFont(font);
    return b.Canvas()->TextWidth(text);
  };
  struct Case {
    const char* text;
    int width;
  };
  const std::vector<Case> cases{{"<b>x</b>", textWidth("<b>x</b>") + 27},
                                {"Floatglas", textWidth("Floatglas") + 27},
                                {"Floatglas klar mit sehr langer Beschreibung und noch mehr Text", 200}};
  for (const Case& c : cases) {
    AnsiString text = c.text;
    grid_->OnGetDragText = [&](AnsiString& t) { t = text; };
    std::unique_ptr<TDragImageList> list;
    grid_->BuildDragImage(1, grid_->TitleOffset(), list);
    ASSERT_NE(list, nullptr) << c.text;
    EXPECT_NEAR(list->Width(), c.width, 1) << c.text;
    EXPECT_GE(list->Height(), 22) << c.text;
  }
  grid_->OnGetDragText = nullptr;
  // No picture for titles.
  std::unique_ptr<TDragImageList> none;
  grid_->BuildDragImage(1, 0, none);
  EXPECT_EQ(none, nullptr);
}

// Record numbers in the indicator column (the last digit), and slide text: the cell's text
// below, then the band above it, each through the handler.
TEST_F(DBGridDrawing, RecordNumbersAndSlideText) {
  TDataSet* t = OpenArticles(false);
  (void)t;
  auto inkIn = [&](TBitmap& shot, const TRect& r) {
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x)
        if (ColorToRGB(shot.Pixel(x, y)) == 0) return true;
    return false;
  };
  const int row = grid_->TitleOffset() + 3;
  auto plain = ShootClient(grid_);
  EXPECT_FALSE(inkIn(*plain, grid_->CellRect(0, row)));
  grid_->SetShowRecordNumbers(true);
  grid_->Invalidate();
  auto numbered = ShootClient(grid_);
  EXPECT_TRUE(inkIn(*numbered, grid_->CellRect(0, row)));
  grid_->SetShowRecordNumbers(false);

  struct Call {
    bool top;
    std::string text;
    TRect rect, cell;
  };
  std::vector<Call> calls;
  grid_->OnDrawSlideText = [&](TObject*, TCanvas*, TField* f, const TRect& r, const AnsiString& text,
                               TGridDrawState, bool top, const TRect& cell) {
    if (f && f->FieldName() == "ARTN" && cell.top == grid_->CellRect(1, row).top)
      calls.push_back({top, text, r, cell});
  };
  grid_->SetSlideTextMargin(2);
  grid_->SetSlideTextBaseHeight(1);
  grid_->SetSlideTextSizeDelta(2);
  // With slide text on, the height asked for is the lower part; the band comes on top.
  const int lower = grid_->DefaultRowHeight();
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgUserRowHeight});
  grid_->SetDefaultRowHeight(lower);
  EXPECT_EQ(grid_->SlideTextBaseHeight(), lower);
  EXPECT_GT(grid_->DefaultRowHeight(), lower + 4);
  grid_->Invalidate();
  Pump();
  grid_->OnDrawSlideText = nullptr;
  ASSERT_EQ(calls.size() >= 2, true);
  EXPECT_FALSE(calls[0].top);
  EXPECT_EQ(calls[0].text, "A-3");
  EXPECT_TRUE(calls[1].top);
  EXPECT_EQ(calls[1].text, "");
  // The band lies above the cell's text, both inside the row.
  EXPECT_LE(calls[1].rect.bottom, calls[0].rect.top);
  EXPECT_GE(calls[1].rect.top, calls[1].cell.top);
  EXPECT_LE(calls[0].rect.bottom, calls[0].cell.bottom);
}

// The grid as the eye sees it (references looked at by eye): titles with sort markers, a
// right-aligned two-line title and a pressed one, the indicator of the current record, two
// marked records, the highlighted row with the marked current cell and rows painted to the
// right edge; then a title dragged over the next one, its picture and the drop arrows shown.
TEST_F(DBGridDrawing, ScreenshotsOfTheGridAndATitleDrag) {
  vcltest::MouseMoveTo(Point(0, 0));
  Pump();
  TDataSet* t = OpenArticles(false);
  grid_->SetOptions(grid_->Options() +
                    TDBGridOptions{dgTitleClicked, dgMultiSelect, dgHighlightRow, dgCompleteLines});
  for (int i = 0; i < grid_->Columns()->Count(); ++i) grid_->Columns()->Items(i)->SetWidth(90);
  TColumn* number = grid_->Columns()->Items(0);
  number->SetIndexed(true);
  number->SetIndexStyle(idxAscending);
  TColumn* name = grid_->Columns()->Items(1);
  name->SetIndexed(true);
  name->SetIndexStyle(idxDescending);
  TColumn* price = grid_->Columns()->Items(2);
  price->Title()->SetCaption("Preis#/EUR");
  price->Title()->SetAlignment(taRightJustify);
  price->SetAlignment(taRightJustify);
  t->MoveBy(1);
  grid_->SelectedRows()->SetCurrentRowSelected(true);
  t->MoveBy(2);
  grid_->SelectedRows()->SetCurrentRowSelected(true);
  t->MoveBy(-1);
  grid_->SetPressedTitle(grid_->IndicatorOffset() + 2);
  grid_->SetFocus();
  grid_->Invalidate();
  EXPECT_TRUE(vcltest::MatchesReference(*ShootClient(grid_), "grids/dbgrid_look.bmp"));
  grid_->SetPressedTitle(-1);
  grid_->Invalidate();
  Pump();

  // A title pressed and moved over the next one.
  const TRect from = grid_->CellRect(grid_->IndicatorOffset(), 0),
              to = grid_->CellRect(grid_->IndicatorOffset() + 1, 0);
  const TPoint start =
      grid_->ClientToScreen(Point((from.left + from.right) / 2, (from.top + from.bottom) / 2));
  const TPoint end = grid_->ClientToScreen(Point((to.left + to.right) / 2, (to.top + to.bottom) / 2));
  vcltest::MouseMoveTo(start);
  Pump();
  vcltest::MouseButton(true);
  Pump();
  for (int i = 1; i <= 4; ++i) {
    vcltest::MouseMoveTo(Point(start.x + (end.x - start.x) * i / 4, start.y));
    Pump();
  }
  ASSERT_EQ(grid_->DragState(), TI_CustomGrid::dsTitle);
  EXPECT_TRUE(grid_->DropArrowsShown());
  const TPoint topLeft = grid_->ClientToScreen(Point(0, 0));
  const TRect area = Rect(topLeft.x, topLeft.y - 20, topLeft.x + 320, topLeft.y + 60);
  auto shot = std::make_unique<TBitmap>(RectWidth(area), RectHeight(area));
  for (int i = 0; i < 3; ++i) {
    Pump();
    Sleep(10);
  }
  HDC screen = GetDC(nullptr);
  BitBlt(shot->Canvas()->Handle(), 0, 0, shot->Width(), shot->Height(), screen, area.left, area.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  // The cursor is not part of the shot; picture and arrows are.
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "grids/dbgrid_title_drag.bmp"));
  vcltest::PressKey(grid_->Handle(), VK_ESCAPE);
  vcltest::MouseButton(false);
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
}

// More of the look: flat buttons and the flat border, a title with an image, the indicator of
// an inserted record; the message of a grid without data; a drag picture.
TEST_F(DBGridDrawing, ScreenshotsOfFlatButtonsTheEmptyGridAndADragPicture) {
  vcltest::MouseMoveTo(Point(0, 0));
  grid_->Invalidate();
  EXPECT_TRUE(vcltest::MatchesReference(*ShootClient(grid_), "grids/dbgrid_empty.bmp"));

  TDataSet* t = OpenArticles(false);
  grid_->SetOptions(grid_->Options() + TDBGridOptions{dgFlatButtons});
  grid_->SetImages(grid_->GridImages());
  grid_->Columns()->Items(1)->SetItemIndex(5);
  for (int i = 0; i < grid_->Columns()->Count(); ++i) grid_->Columns()->Items(i)->SetWidth(110);
  // The focus leaves first: leaving the grid gives up an untouched inserted record.
  other_->SetFocus();
  Pump();
  t->MoveBy(2);
  t->Insert();
  grid_->Invalidate();
  Pump();
  TRect wr{};
  GetWindowRect(grid_->Handle(), &wr);
  auto shot = std::make_unique<TBitmap>(RectWidth(wr), RectHeight(wr));
  HDC dc = GetWindowDC(grid_->Handle());
  BitBlt(shot->Canvas()->Handle(), 0, 0, shot->Width(), shot->Height(), dc, 0, 0, SRCCOPY);
  ReleaseDC(grid_->Handle(), dc);
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "grids/dbgrid_flat.bmp"));
  t->Cancel();
  grid_->SetImages(nullptr);

  AnsiString text = "Floatglas <b>4 mm</b>";
  grid_->OnGetDragText = [&](AnsiString& s) { s = text; };
  std::unique_ptr<TDragImageList> list;
  grid_->BuildDragImage(1, grid_->TitleOffset(), list);
  grid_->OnGetDragText = nullptr;
  ASSERT_NE(list, nullptr);
  TBitmap picture(list->Width(), list->Height());
  ASSERT_TRUE(list->GetBitmap(0, &picture));
  EXPECT_TRUE(vcltest::MatchesReference(picture, "grids/dbgrid_drag_picture.bmp"));
}

}  // namespace
}  // namespace IDBGrids
