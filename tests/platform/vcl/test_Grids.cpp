/*
 * Drives string grids in real windows and checks what they report: cell rectangles, hit tests,
 * scroll positions, selection, editor text, events and painted pixels. The fixture puts a grid and
 * an edit on one form, the edit being the other place the focus can go; a test sets options and
 * sizes, sends or posts messages, and reads the grid's state. Sent messages act at once, posted
 * ones only when the queue is pumped. Expected numbers rest on cells of 64 by 24 with 1-pixel
 * lines, so column n starts at 65n and row n at 25n. The last two tests need no window and compare
 * bitmaps drawn in two ways.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::KeyHeld;
using vcltest::PressKey;
using vcltest::Pump;

// Right and bottom are the first pixels outside, so cell (1,1) reads "65,25-129,49": 64 wide and
// 24 high. Comparing text makes a failure print both rectangles.
std::string RectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string CellText(TCustomGrid* g) { return std::to_string(g->Col()) + "," + std::to_string(g->Row()); }

// A string grid of 300 x 200 client pixels (no border, no scroll bars unless a test asks):
// columns of 64 and rows of 24 pixels, each with a line of 1 pixel.
class GridTest : public testing::Test {
 protected:
  // With no border and no bars the client area is exactly the bounds, on which the expected
  // coordinates depend. The edit sits at y = 250, clear of the grid's end at 200, and comes after
  // the grid in the tab order, so Tab out of the grid lands on it.
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(10, 10, 400, 300);
    grid_ = new TStringGrid(form_);
    grid_->SetBorderStyle(bsNone);
    grid_->SetScrollBars(ssNone);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 300, 200);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(0, 250, 100, 24);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // The form owns the grid and the edit and frees both; the pump then clears messages still
    // waiting after the windows are gone.
    delete form_;
    Pump();
  }
  // The text names the cell's first place as column:row, so after a move "1:0" in column 3 tells
  // that column 1 went there.
  void Fill() {
    for (int r = 0; r < grid_->RowCount(); ++r)
      for (int c = 0; c < grid_->ColCount(); ++c)
        grid_->SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
  }
  void FocusGrid() {
    grid_->SetFocus();
    Pump();
  }
  // The grid has no editor object until it first needs one, so both helpers allow for null.
  HWND EditorHandle() { return grid_->InplaceEditor() ? grid_->InplaceEditor()->Handle() : nullptr; }
  bool EditorShown() { return grid_->InplaceEditor() && grid_->InplaceEditor()->EditorVisible(); }
  // The position is in client coordinates and travels in the message alone: the real cursor stays
  // where it is. Pumping after each message lets the grid finish one step before the next is
  // posted.
  void Mouse(UINT msg, int x, int y, WPARAM keys) {
    PostMessageW(grid_->Handle(), msg, keys, MAKELPARAM(x, y));
    Pump();
  }
  // The stop halfway gives the grid a move before the one to the target, as in a real drag. The
  // release carries no MK_LBUTTON, since the flags describe the buttons after the event.
  void Drag(int x1, int y1, int x2, int y2) {
    Mouse(WM_LBUTTONDOWN, x1, y1, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x2, y2, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x2, y2, 0);
  }

  TForm* form_;
  TStringGrid* grid_;
  TEdit* other_;
};

// ---- Geometry ------------------------------------------------------------------------------------

TEST_F(GridTest, CellRectsFollowWidthsHeightsAndLines) {
  // The narrow column shifts what follows it: column 2 runs from 130 to 160, so column 3 starts at
  // 161. Row 3 starts at 75 and is 40 high, so row 4 starts at 116.
  grid_->SetColWidths(2, 30);
  grid_->SetRowHeights(3, 40);
  struct Case {
    int col, row;
    const char* rect;
  } cases[] = {
      {0, 0, "0,0-64,24"},      {1, 0, "65,0-129,24"},     {1, 1, "65,25-129,49"},  {2, 2, "130,50-160,74"},
      {3, 3, "161,75-225,115"}, {4, 4, "226,116-290,140"}, {4, 1, "226,25-290,49"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RectText(grid_->CellRect(c.col, c.row)), c.rect) << c.col << "," << c.row;
  // Cell (1,1) now starts at 64 + 3 = 67 and 24 + 3 = 27. With all options off the width of 3
  // still stands but takes no room, and the cell starts at 64 and 24.
  grid_->SetGridLineWidth(3);
  EXPECT_EQ(RectText(grid_->CellRect(1, 1)), "67,27-131,51");
  grid_->SetOptions({});
  EXPECT_EQ(RectText(grid_->CellRect(1, 1)), "64,24-128,48") << "no lines: no line width";
}

TEST_F(GridTest, MouseCoordFindsTheCellUnderAPoint) {
  // Five columns need 325 pixels and five rows 125. The last column starts at 260 and is cut at
  // 300, so x = 295 still hits it. At y = 150 there is no row, and then the column is -1 too,
  // although x = 10 alone would be in column 0.
  struct Case {
    int x, y, col, row;
  } cases[] = {
      {0, 0, 0, 0},      {63, 23, 0, 0},  {64, 24, 0, 0},  // the line right and below belongs to the cell
      {65, 25, 1, 1},    {200, 60, 3, 2}, {289, 124, 4, 4},
      {295, 10, 4, 0},    // the cut-off last column still hits
      {10, 150, -1, -1},  // below the last row
  };
  for (const auto& c : cases) {
    TGridCoord g = grid_->MouseCoord(c.x, c.y);
    EXPECT_EQ(g.X, c.col) << c.x << "," << c.y;
    EXPECT_EQ(g.Y, c.row) << c.x << "," << c.y;
    // 99 is no expected answer, so an output left unwritten would show, also for the miss that
    // must give -1.
    int col = 99, row = 99;
    grid_->MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(GridTest, HiddenColumnTakesNoRoomAndNoHits) {
  grid_->SetColWidths(2, -1);
  EXPECT_EQ(grid_->ColWidths(2), -1);
  // A width of -1 takes away the column's line as well: column 3 starts at 130, where column 2
  // would have. Four columns of 65 remain, which is the 260 of GridWidth.
  TRect hidden = grid_->CellRect(2, 1);
  EXPECT_TRUE(IsRectEmpty(&hidden));
  EXPECT_EQ(RectText(grid_->CellRect(3, 1)), "130,25-194,49");
  EXPECT_EQ(grid_->MouseCoord(130, 30).X, 3);
  EXPECT_EQ(grid_->MouseCoord(129, 30).X, 1);
  EXPECT_EQ(grid_->GridWidth(), 260);
  EXPECT_EQ(grid_->MouseCoord(280, 30).X, -1) << "right of the last column";
  EXPECT_EQ(grid_->MouseCoord(280, 30).Y, -1);
}

TEST_F(GridTest, GeometryOfAGridWithoutWindowUsesItsBounds) {
  // No parent and no owner: the grid lives on the stack and measures from the bounds just set. In
  // a height of 100 the fixed row takes 25 and leaves room for three rows of 25.
  TStringGrid loose(nullptr);
  loose.SetBounds(0, 0, 200, 100);
  EXPECT_EQ(RectText(loose.CellRect(1, 1)), "65,25-129,49");
  EXPECT_EQ(loose.VisibleRowCount(), 3);
  EXPECT_EQ(loose.MouseCoord(70, 30).X, 1);
  EXPECT_FALSE(loose.HandleAllocated()) << "measuring makes no window";
}

TEST_F(GridTest, DrawingInformationOfAScrolledGrid) {
  // The counts come before the positions, since a top row or left column must exist in the grid
  // when it is set.
  grid_->SetRowCount(20);
  grid_->SetColCount(10);
  grid_->SetTopRow(4);
  grid_->SetLeftCol(3);
  TGridDrawInfo info;
  grid_->CalcDrawInfo(info);
  EXPECT_EQ(info.Vert.FixedBoundary, 25);
  EXPECT_EQ(info.Vert.FirstGridCell, 4);
  EXPECT_EQ(info.Vert.LastFullVisibleCell, 10);  // 25 + 7 * 25 = 200
  EXPECT_EQ(info.Vert.GridBoundary, 200);
  EXPECT_EQ(info.Horz.LastFullVisibleCell, 5);  // 65 + 3 * 65 = 260; the fourth is cut off
  EXPECT_EQ(info.Horz.GridBoundary, 300);
  EXPECT_EQ(grid_->VisibleRowCount(), 7);
  EXPECT_EQ(grid_->VisibleColCount(), 3);
  EXPECT_EQ(RectText(grid_->CellRect(3, 4)), "65,25-129,49");
  // With column 3 leftmost, column 6 starts at 65 + 3 * 65 = 260 and would end at 324; the client
  // edge cuts it at 300.
  EXPECT_EQ(RectText(grid_->CellRect(6, 4)), "260,25-300,49") << "a cut cell ends at the client edge";
  TRect gone = grid_->CellRect(2, 4);
  EXPECT_TRUE(IsRectEmpty(&gone)) << "scrolled away";
  EXPECT_EQ(RectText(grid_->CellRect(0, 4)), "0,25-64,49") << "fixed cells stay";
  EXPECT_EQ(grid_->MouseCoord(70, 30).X, 3);
  EXPECT_EQ(grid_->MouseCoord(70, 30).Y, 4);
}

TEST_F(GridTest, ScrollPositionsAreClampedToTheLastFullPage) {
  grid_->SetRowCount(20);
  // Below the fixed row 175 pixels hold 7 full rows, so the last useful top row is 20 - 7 = 13,
  // and 15 and 19 come back as 13. Row 20 does not exist and throws instead of being clamped. With
  // 10 rows the limit falls to 10 - 7 = 3.
  struct Case {
    int requested, expected;
  } cases[] = {{1, 1}, {5, 5}, {13, 13}, {15, 13}, {19, 13}};
  for (const auto& c : cases) {
    grid_->SetTopRow(c.requested);
    EXPECT_EQ(grid_->TopRow(), c.expected) << c.requested;
  }
  EXPECT_THROW(grid_->SetTopRow(20), EInvalidGridOperation);
  grid_->SetRowCount(10);
  EXPECT_EQ(grid_->TopRow(), 3) << "fewer rows pull the view back";
}

// ---- Scroll bars ---------------------------------------------------------------------------------

TEST_F(GridTest, ScrollBarsShowWhenCellsDoNotFitAndMoveTheView) {
  grid_->SetScrollBars(ssBoth);
  grid_->SetColCount(4);
  grid_->SetRowCount(20);
  HWND h = grid_->Handle();
  int lo = 0, hi = 0;
  GetScrollRange(h, SB_VERT, &lo, &hi);
  // The bar runs from 0 to 127 whatever the row count. Top rows 1 to 13 are spread over it: row 2
  // gives 1 * 127 / 12, rounded to 11, and row 8 gives 7 * 127 / 12, rounded to 74.
  EXPECT_EQ(hi, 127);
  GetScrollRange(h, SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, 0) << "four columns fit";
  // Each case starts from the top row the one before it left. A page moves by one row less than
  // the 7 visible ones, from 2 to 8. Thumb position 64 goes back to a row as 64 * 12 / 127, about
  // 6 rows past the first, so row 7.
  struct Case {
    WPARAM code;
    int top;
    int thumb;
  } cases[] = {
      {SB_LINEDOWN, 2, 11}, {SB_LINEDOWN, 3, 21},
      {SB_LINEUP, 2, 11},   {SB_PAGEDOWN, 8, 74},
      {SB_BOTTOM, 13, 127}, {SB_LINEDOWN, 13, 127},
      {SB_TOP, 1, 0},       {MAKEWPARAM(SB_THUMBPOSITION, 64), 7, 64},
  };
  // The client area lost the bar's width, not its height: 7 full rows, the last start 13.
  for (const auto& c : cases) {
    SendMessageW(h, WM_VSCROLL, c.code, 0);
    EXPECT_EQ(grid_->TopRow(), c.top) << LOWORD(c.code);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), c.thumb) << LOWORD(c.code);
  }
  // Row 7 is left over from the last case, so an unchanged value shows that the tracking message
  // was ignored. Once the option is set, the same message with position 0 leads to row 1.
  SendMessageW(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  EXPECT_EQ(grid_->TopRow(), 7) << "thumb tracking is off";
  grid_->SetOptions(grid_->Options() + TGridOptions{goThumbTracking});
  SendMessageW(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  EXPECT_EQ(grid_->TopRow(), 1);
  grid_->SetColCount(8);
  GetScrollRange(h, SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, 127);
  // SB_LINEDOWN and SB_LINERIGHT have the same value, so this is one column to the right.
  SendMessageW(h, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid_->LeftCol(), 2);
}

TEST_F(GridTest, BarsFollowTheFinalSizeAndDoNotKeepEachOtherAlive) {
  // Four columns of 65 and eight rows of 25 pixels: 260 x 200 with their lines.
  grid_->SetScrollBars(ssBoth);
  grid_->SetColCount(4);
  grid_->SetRowCount(8);
  HWND h = grid_->Handle();
  // The thickness of a bar depends on the system's settings, so it is asked for. The second case
  // needs it: after the vertical bar is taken off, 265 pixels must be left for columns of 260.
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The first case shows how bars could keep each other: with both shown and 17 pixels thick, 270
  // x 210 leaves 253 x 193, too small for 260 x 200 either way, while without them everything
  // fits.
  struct Case {
    int width, height;
    bool vert, horz;
  } cases[] = {
      {270, 210, false, false},  // fits only without both bars
      {260 + bar + 5, 190, true, false},
      {270, 190, true, true},  // the vertical bar leaves too little width
      {250, 240, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // From a size at which both bars are needed.
    grid_->SetBounds(0, 0, 100, 100);
    // The two assertions below make sure that the start really has both bars; otherwise a case
    // could pass without a bar ever having to go.
    Pump();
    ASSERT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
    ASSERT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_HSCROLL);
    grid_->SetBounds(0, 0, c.width, c.height);
    Pump();
    const LONG style = GetWindowLongW(h, GWL_STYLE);
    EXPECT_EQ((style & WS_VSCROLL) != 0, c.vert);
    EXPECT_EQ((style & WS_HSCROLL) != 0, c.horz);
  }
}

TEST(GridSizeUpdate, BarsAndPaintFollowTheFinalSizesAtTheOutermostEnd) {
  // The size-update pair is for descendants: a grid that lays itself out.
  struct Grid : TStringGrid {
    using TCustomGrid::BeginSizeUpdate;
    using TCustomGrid::EndSizeUpdate;
    using TStringGrid::TStringGrid;
  };
  // There is no fixture here, so the test makes and deletes its own form.
  auto* form = NewForm<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(10, 10, 400, 300);
  auto* grid = new Grid(form);
  grid->SetParent(form);
  grid->SetBorderStyle(bsNone);
  grid->SetScrollBars(ssHorizontal);
  grid->SetBounds(0, 0, 300, 200);
  grid->SetColCount(4);  // 4 x 65 pixels fit
  form->Show();
  Pump();
  HWND h = grid->Handle();
  auto barShown = [&] { return (GetWindowLongW(h, GWL_STYLE) & WS_HSCROLL) != 0; };
  ASSERT_FALSE(barShown());
  // Eight columns of the default width would need the bar; the narrow widths set after them
  // do not: the bar never comes.
  {
    vcltest::FrameChanges changes(h);
    // Two beginnings: the first end only steps out of the inner pair, and the work is done at the
    // second.
    grid->BeginSizeUpdate();
    grid->BeginSizeUpdate();
    grid->SetColCount(8);
    // At the default width 8 * 65 = 520 pixels would overflow the 300 of the grid; at 20 each
    // column takes 21 with its line, 168 in all.
    for (int c = 0; c < 8; ++c) grid->SetColWidths(c, 20);
    grid->EndSizeUpdate();
    Pump();  // nothing was invalidated or changed yet
    RECT update{};
    // GetUpdateRect returns zero while no part of the window waits to be painted. The last
    // argument, FALSE, keeps the query from erasing the background.
    EXPECT_FALSE(GetUpdateRect(h, &update, FALSE));
    grid->EndSizeUpdate();
    EXPECT_EQ(changes.Count(), 0);
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(GetUpdateRect(h, &update, FALSE)) << "invalidated once at the end";
  }
  // Painting here empties the update region before the next round.
  Pump();
  // Wide columns: the bar comes once, at the end.
  {
    vcltest::FrameChanges changes(h);
    grid->BeginSizeUpdate();
    // 8 * 61 = 488 pixels exceed 300, so the bar is due, yet it must not appear before the end of
    // the update.
    for (int c = 0; c < 8; ++c) grid->SetColWidths(c, 60);
    EXPECT_FALSE(barShown());
    grid->EndSizeUpdate();
    EXPECT_EQ(changes.Count(), 1);
    EXPECT_TRUE(barShown());
  }
  grid->EndSizeUpdate();  // an end without a beginning changes nothing
  EXPECT_TRUE(barShown());
  delete form;
  Pump();
}

// ---- Keyboard --------------------------------------------------------------------------------------

TEST_F(GridTest, KeyboardNavigationTable) {
  // Below the fixed row 7 full rows fit, so from top row 1 the last visible row is 7 and the
  // greatest top row is 13. The keys' results follow: page down goes from 1 to 8, page up from 15
  // to 8 with 8 as the last visible row (top 2), and Ctrl+End shows rows 13 to 19.
  grid_->SetRowCount(20);
  grid_->SetColCount(6);
  FocusGrid();
  struct Case {
    const char* name;
    int startCol, startRow;
    WORD key;
    BYTE held;  // 0, VK_CONTROL or VK_SHIFT
    int col, row, top;
  } cases[] = {
      {"down", 1, 1, VK_DOWN, 0, 1, 2, 1},
      {"up stops at the fixed row", 1, 1, VK_UP, 0, 1, 1, 1},
      {"right", 1, 1, VK_RIGHT, 0, 2, 1, 1},
      {"left stops at the fixed column", 1, 1, VK_LEFT, 0, 1, 1, 1},
      {"down past the page scrolls", 1, 7, VK_DOWN, 0, 1, 8, 2},
      {"page down", 1, 1, VK_NEXT, 0, 1, 8, 8},
      {"page up", 1, 15, VK_PRIOR, 0, 1, 8, 2},
      {"home", 4, 3, VK_HOME, 0, 1, 3, 1},
      {"end", 1, 3, VK_END, 0, 5, 3, 1},
      {"ctrl+home", 4, 9, VK_HOME, VK_CONTROL, 1, 1, 1},
      {"ctrl+end", 1, 1, VK_END, VK_CONTROL, 5, 19, 13},
      {"ctrl+page down: last visible row", 2, 2, VK_NEXT, VK_CONTROL, 2, 7, 1},
      {"ctrl+down scrolls without moving", 2, 2, VK_DOWN, VK_CONTROL, 2, 2, 2},
  };
  for (const auto& c : cases) {
    // The top row is set last, because moving the cursor can scroll the view. The page up case
    // needs this: row 15 is the cursor while the view still starts at row 1.
    grid_->SetRow(c.startRow);
    grid_->SetCol(c.startCol);
    grid_->SetTopRow(1);
    {
      // The modifier is held by an object whose scope ends right after the key, so it is up again
      // before the next case. It has to be down when the key is handled, not only when it is
      // posted.
      std::unique_ptr<KeyHeld> held;
      if (c.held) held = std::make_unique<KeyHeld>(c.held);
      PressKey(grid_->Handle(), c.key);
    }
    EXPECT_EQ(CellText(grid_), std::to_string(c.col) + "," + std::to_string(c.row)) << c.name;
    EXPECT_EQ(grid_->TopRow(), c.top) << c.name;
  }
}

TEST_F(GridTest, ShiftWithArrowsExtendsTheSelectionFromTheAnchor) {
  FocusGrid();
  {
    // From the anchor (1,1) two steps down and one to the right bring the cursor to (2,3). The
    // rectangles are written as left, top, right, bottom.
    KeyHeld shift(VK_SHIFT);
    PressKey(grid_->Handle(), VK_DOWN);
    PressKey(grid_->Handle(), VK_DOWN);
    PressKey(grid_->Handle(), VK_RIGHT);
  }
  EXPECT_EQ(grid_->Selection(), (TGridRect{1, 1, 2, 3}));
  EXPECT_EQ(CellText(grid_), "2,3");
  PressKey(grid_->Handle(), VK_UP);
  EXPECT_EQ(grid_->Selection(), (TGridRect{2, 2, 2, 2})) << "a plain move drops the range";
  // The same key is tried again from (2,2): it still moves the cursor to (2,3), but the anchor now
  // goes along.
  grid_->SetOptions(grid_->Options() - TGridOptions{goRangeSelect});
  {
    KeyHeld shift(VK_SHIFT);
    PressKey(grid_->Handle(), VK_DOWN);
  }
  EXPECT_EQ(grid_->Selection(), (TGridRect{2, 3, 2, 3})) << "without goRangeSelect there is no range";
}

TEST_F(GridTest, TabMovesInTheGridOnlyWithGoTabs) {
  FocusGrid();
  // Column 4 is the last one, so with goTabs the next Tab has to wrap to the first column after
  // the fixed one, in row 2. Without goTabs the column makes no difference.
  grid_->SetCol(4);
  PressKey(grid_->Handle(), VK_TAB);
  EXPECT_EQ(GetFocus(), other_->Handle()) << "without goTabs Tab leaves the grid";
  FocusGrid();
  grid_->SetOptions(grid_->Options() + TGridOptions{goTabs});
  PressKey(grid_->Handle(), VK_TAB);
  EXPECT_EQ(GetFocus(), grid_->Handle());
  EXPECT_EQ(CellText(grid_), "1,2") << "Tab wraps to the next row";
  {
    KeyHeld shift(VK_SHIFT);
    PressKey(grid_->Handle(), VK_TAB);
  }
  EXPECT_EQ(CellText(grid_), "4,1") << "Shift+Tab goes back";
}

TEST_F(GridTest, HorizontalKeysStepOverHiddenColumnsAndTabOverColumnsWithoutTabStop) {
  grid_->SetOptions(grid_->Options() + TGridOptions{goTabs});
  grid_->SetColCount(6);
  grid_->SetColWidths(2, -1);
  grid_->SetColWidths(4, -1);
  grid_->SetTabStops(3, false);
  FocusGrid();
  // The cases run on from each other. Right from column 1 skips hidden 2 to reach 3, then hidden 4
  // to reach 5, and stays there. Tab from column 1 also passes 3, which has no tab stop, and lands
  // on 5; the next Tab wraps to row 2.
  struct Case {
    WORD key;
    const char* cell;
  } cases[] = {{VK_RIGHT, "3,1"}, {VK_RIGHT, "5,1"}, {VK_RIGHT, "5,1"}, {VK_LEFT, "3,1"}, {VK_LEFT, "1,1"},
               {VK_END, "5,1"},   {VK_HOME, "1,1"},  {VK_TAB, "5,1"},   {VK_TAB, "1,2"}};
  for (const auto& c : cases) {
    PressKey(grid_->Handle(), c.key);
    EXPECT_EQ(CellText(grid_), c.cell) << c.key;
  }
  EXPECT_FALSE(grid_->TabStops(3));
  // Column 3 goes to place 1 and pushes columns 1 and 2 one place on, so place 3 now holds the
  // former column 2, which has its tab stop.
  grid_->MoveColumn(3, 1);
  EXPECT_FALSE(grid_->TabStops(1)) << "the tab stop moves with its column";
  EXPECT_TRUE(grid_->TabStops(3));
}

TEST_F(GridTest, RowSelectMovesWholeRowsAndSelectCellCanRefuse) {
  grid_->SetRowCount(8);
  grid_->SetOptions(grid_->Options() + TGridOptions{goRowSelect});
  FocusGrid();
  PressKey(grid_->Handle(), VK_RIGHT);
  EXPECT_EQ(grid_->Row(), 2) << "Right goes one row down in row selection";
  TGridRect sel = grid_->Selection();
  EXPECT_EQ(sel.Left, 1);
  EXPECT_EQ(sel.Right, 4);
  EXPECT_EQ(sel.Top, 2);
  EXPECT_EQ(sel.Bottom, 2);
  std::vector<std::string> asked;
  // The handler is set after the first move, so the list holds the one question of the next key.
  // Row 3 is refused through the reference, and the grid looks for no other row: it asks once and
  // stays.
  grid_->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
    asked.push_back(std::to_string(c) + "," + std::to_string(r));
    can = r != 3;
  };
  PressKey(grid_->Handle(), VK_DOWN);
  EXPECT_EQ(grid_->Row(), 2) << "row 3 refused";
  EXPECT_EQ(asked, std::vector<std::string>{"1,3"});
}

// ---- Mouse ------------------------------------------------------------------------------------------

TEST_F(GridTest, ClickSelectsAndShiftClickExtendsTheRange) {
  Mouse(WM_LBUTTONDOWN, 200, 60, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 200, 60, 0);
  EXPECT_EQ(CellText(grid_), "3,2");
  EXPECT_EQ(GetFocus(), grid_->Handle());
  {
    // Shift is held in the keyboard state as well as named in the message's flags, so both sources
    // agree. The click at (80, 110) is in cell (1,4), above which the anchor (3,2) lies to the
    // right; the corners come back sorted.
    KeyHeld shift(VK_SHIFT);
    Mouse(WM_LBUTTONDOWN, 80, 110, MK_LBUTTON | MK_SHIFT);
    Mouse(WM_LBUTTONUP, 80, 110, MK_SHIFT);
  }
  TGridRect sel = grid_->Selection();
  EXPECT_EQ(sel.Left, 1);
  EXPECT_EQ(sel.Top, 2);
  EXPECT_EQ(sel.Right, 3);
  EXPECT_EQ(sel.Bottom, 4);
  Mouse(WM_LBUTTONDOWN, 20, 60, MK_LBUTTON);  // a fixed cell selects nothing
  Mouse(WM_LBUTTONUP, 20, 60, 0);
  EXPECT_EQ(CellText(grid_), "3,2");
}

TEST_F(GridTest, SelectionSetFromCodeSpansAnchorAndCursor) {
  // The second corner becomes the cursor and the first the anchor, and that survives the sorting:
  // the reversed call gives the same block but puts the cursor at (1,2).
  grid_->SetSelection(TGridRect{1, 2, 3, 4});
  EXPECT_EQ(grid_->Selection(), (TGridRect{1, 2, 3, 4}));
  EXPECT_EQ(CellText(grid_), "3,4") << "the cursor is the bottom right corner";
  grid_->SetSelection(TGridRect{3, 4, 1, 2});
  EXPECT_EQ(grid_->Selection(), (TGridRect{1, 2, 3, 4})) << "reversed corners give the same block";
  EXPECT_EQ(CellText(grid_), "1,2");
  // Column 5 is outside the five columns 0 to 4. The check comes before anything is changed, so
  // the cursor is still where the last valid call put it.
  EXPECT_THROW(grid_->SetSelection(TGridRect{1, 1, 5, 1}), EInvalidGridOperation);
  EXPECT_EQ(CellText(grid_), "1,2");
}

TEST_F(GridTest, ColumnsAndRowsAreSizedByDraggingTheirLines) {
  grid_->SetOptions(grid_->Options() + TGridOptions{goColSizing, goRowSizing});
  Drag(130, 10, 160, 10);  // right edge of column 1, in the fixed row
  // The column grows by the distance dragged, not to the position: 64 + (160 - 130) = 94. The row
  // likewise gets 24 + 20 = 44.
  EXPECT_EQ(grid_->ColWidths(1), 94);
  Drag(10, 50, 10, 70);  // lower edge of row 1, in the fixed column
  EXPECT_EQ(grid_->RowHeights(1), 44);
  Drag(200, 60, 230, 60);  // inside the cells: a selection, no sizing
  EXPECT_EQ(grid_->ColWidths(2), 64);
  grid_->SetOptions(grid_->Options() - TGridOptions{goColSizing});
  // Column 1 is now 94 wide, so column 2 starts at 65 + 94 + 1 = 160 and its line is at 224. The
  // press at 226 is near enough to it to have sized the column before the option went.
  Drag(226, 10, 250, 10);
  EXPECT_EQ(grid_->ColWidths(2), 64) << "without goColSizing the line stays";
}

TEST_F(GridTest, ColumnsAndRowsAreMovedByDraggingTheirTitles) {
  Fill();
  std::vector<std::string> moved;
  grid_->OnColumnMoved = [&](TObject*, int f, int t) {
    moved.push_back("col " + std::to_string(f) + ">" + std::to_string(t));
  };
  grid_->OnRowMoved = [&](TObject*, int f, int t) {
    moved.push_back("row " + std::to_string(f) + ">" + std::to_string(t));
  };
  grid_->SetOptions(grid_->Options() + TGridOptions{goColMoving, goRowMoving});
  // x = 80 is in column 1 and x = 240 in column 3 (195 to 258). The others close up, so the former
  // column 2 is then first. Rows go the same way: y = 30 is row 1 and y = 110 row 4.
  Drag(80, 10, 240, 10);  // title of column 1 onto column 3
  Drag(10, 30, 10, 110);  // title of row 1 onto row 4
  EXPECT_EQ(moved, (std::vector<std::string>{"col 1>3", "row 1>4"}));
  EXPECT_EQ(grid_->Cells(3, 0), "1:0");
  EXPECT_EQ(grid_->Cells(1, 0), "2:0");
  EXPECT_EQ(grid_->Cells(0, 4), "0:1");
  EXPECT_EQ(grid_->Cells(0, 1), "0:2");
}

TEST_F(GridTest, HoldingADraggedTitleBeyondTheEdgeScrollsTowardsIt) {
  grid_->SetColCount(10);
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goColMoving});
  Mouse(WM_LBUTTONDOWN, 80, 10, MK_LBUTTON);
  {
    // A timer message carries no position and no buttons, so the held button and the real cursor,
    // 20 pixels right of the grid, have to be set for the grid to find.
    KeyHeld button(VK_LBUTTON);
    TPoint outside = grid_->ClientToScreen(Point(320, 10));
    SetCursorPos(outside.x, outside.y);
    // The timer is played by hand instead of waited for. Three columns fit beside the fixed one,
    // so the last left column is 10 - 3 = 7; the limit of 20 rounds ends the loop if the grid
    // stops scrolling short of it.
    for (int i = 0; i < 20 && grid_->LeftCol() < 7; ++i) SendMessageW(grid_->Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(grid_->LeftCol(), 7) << "scrolled to the last columns";
  }
  Mouse(WM_LBUTTONUP, 320, 10, 0);
  EXPECT_EQ(grid_->Cells(9, 0), "1:0") << "dropped on the last column";
  EXPECT_EQ(grid_->Cells(1, 0), "2:0");
  SendMessageW(grid_->Handle(), WM_TIMER, 1, 0);
  EXPECT_EQ(grid_->LeftCol(), 7) << "no drag, no scrolling";
}

// ---- Editor --------------------------------------------------------------------------------------------

TEST_F(GridTest, EditorOpensTypesAndClosesThroughKeys) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  std::vector<std::string> written;
  // The handler notes cell and text of each write. Further down only the first and last entries
  // are compared, which leaves open how often the same text is written.
  grid_->OnSetEditText = [&](TObject*, int c, int r, const AnsiString& v) {
    written.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + std::string(v));
  };
  FocusGrid();
  PressKey(grid_->Handle(), VK_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_EQ(GetFocus(), EditorHandle());
  EXPECT_EQ(form_->ActiveControl(), grid_) << "the form keeps the grid active";
  EXPECT_EQ(grid_->InplaceEditor()->GetText(), "1:1");
  EXPECT_TRUE(grid_->InplaceEditor()->PosEqual(grid_->CellRect(1, 1)));
  EXPECT_EQ(grid_->InplaceEditor()->SelLength(), 0) << "F2 puts the caret behind the text";
  // PressKey holds no Shift, so the X key types a small x, and it lands behind "1:1" because F2
  // left the caret there.
  PressKey(EditorHandle(), 'X');
  EXPECT_EQ(grid_->Cells(1, 1), "1:1x") << "the cell follows every keystroke";
  PressKey(EditorHandle(), VK_RETURN);
  EXPECT_FALSE(EditorShown());
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(GetFocus(), grid_->Handle());
  EXPECT_EQ(grid_->Cells(1, 1), "1:1x");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front(), "1,1=1:1x");
  EXPECT_EQ(written.back(), "1,1=1:1x");
}

TEST_F(GridTest, TypingInTheGridOpensTheEditorWithThatCharacter) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  FocusGrid();
  grid_->SetCol(2);
  // The key goes to the grid, not to an editor: the grid has to open one and pass the character
  // on. Since the text is selected at that moment, "2:1" becomes "7" and not "2:17".
  PressKey(grid_->Handle(), '7');
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(grid_->InplaceEditor()->GetText(), "7") << "the selected text is replaced";
  EXPECT_EQ(grid_->Cells(2, 1), "7");
  PressKey(EditorHandle(), VK_DOWN);
  EXPECT_FALSE(EditorShown()) << "moving closes the editor";
  EXPECT_EQ(CellText(grid_), "2,2");
  EXPECT_EQ(GetFocus(), grid_->Handle());
  EXPECT_EQ(grid_->Cells(2, 1), "7");
  EXPECT_EQ(grid_->Cells(2, 2), "2:2");
}

TEST_F(GridTest, LeavingTheGridFromTheEditorStoresAndClosesIt) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  FocusGrid();
  // The typed k replaces "1:1" as a whole. It must be in the cell after the focus has gone to the
  // edit, with no Enter pressed.
  PressKey(grid_->Handle(), 'K');
  ASSERT_TRUE(EditorShown());
  PressKey(EditorHandle(), VK_TAB);
  EXPECT_EQ(GetFocus(), other_->Handle()) << "without goTabs Tab leaves the grid";
  EXPECT_FALSE(EditorShown());
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(grid_->Cells(1, 1), "k");
  EXPECT_EQ(form_->ActiveControl(), other_);
}

TEST_F(GridTest, EnterTogglesTheEditorAndEscapeKeepsIt) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  FocusGrid();
  PressKey(grid_->Handle(), VK_RETURN);
  ASSERT_TRUE(EditorShown());
  // All three characters of "1:1" are selected, unlike after F2, which selects nothing.
  EXPECT_EQ(grid_->InplaceEditor()->SelLength(), 3) << "opened by Enter: all selected";
  PressKey(EditorHandle(), VK_ESCAPE);
  EXPECT_TRUE(EditorShown()) << "the base grid has no cancel";
  PressKey(EditorHandle(), VK_RETURN);
  EXPECT_FALSE(EditorShown());
}

TEST_F(GridTest, AlwaysShownEditorFollowsTheCursorAndForwardsKeysAtTheTextEnds) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing, goAlwaysShowEditor, goTabs});
  FocusGrid();
  // Nothing but the focus was needed to open it: no key was pressed and the editor mode was not
  // set.
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(GetFocus(), EditorHandle());
  TInplaceEdit* ed = grid_->InplaceEditor();
  // Caret behind the first of the three characters of "1:1": Right still has room in the text and
  // stays with the editor. When everything is selected, the key goes on to the grid instead.
  ed->SetSelStart(1);
  PressKey(EditorHandle(), VK_RIGHT);
  EXPECT_EQ(CellText(grid_), "1,1") << "inside the text Right moves the caret";
  ed->SelectAll();
  PressKey(EditorHandle(), VK_RIGHT);
  EXPECT_EQ(CellText(grid_), "2,1") << "with all selected Right moves the cell";
  ASSERT_TRUE(EditorShown());
  // The same editor object serves each cell: it takes the new cell's text and place, so ed stays
  // valid across the moves.
  EXPECT_EQ(ed->GetText(), "2:1");
  EXPECT_TRUE(ed->PosEqual(grid_->CellRect(2, 1)));
  PressKey(EditorHandle(), VK_TAB);
  EXPECT_EQ(CellText(grid_), "3,1") << "Tab goes to the grid with goTabs";
  EXPECT_EQ(GetFocus(), EditorHandle());
  PressKey(EditorHandle(), VK_RETURN);
  EXPECT_TRUE(EditorShown()) << "Enter does not close an always shown editor";
  other_->SetFocus();
  Pump();
  EXPECT_EQ(GetFocus(), other_->Handle());
  EXPECT_TRUE(EditorShown()) << "an always shown editor stays when the grid loses the focus";
  EXPECT_TRUE(grid_->EditorMode());
}

TEST_F(GridTest, EditorSkipsReadOnlyCellsThroughCanEditShow) {
  // A grid whose column 2 is read-only: the editor neither opens there nor follows into it.
  class Grid : public TStringGrid {
   public:
    using TStringGrid::TStringGrid;

   protected:
    // The own condition is added to the base class's, so the other columns keep the usual rules.
    // Col() is the cursor's column at the time of the question.
    bool CanEditShow() override { return Col() != 2 && TStringGrid::CanEditShow(); }
  };
  auto* g = new Grid(form_);
  g->SetParent(form_);
  g->SetBounds(0, 0, 300, 200);
  g->SetOptions(g->Options() + TGridOptions{goEditing});
  g->SetFocus();
  Pump();
  PressKey(g->Handle(), VK_F2);
  ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->EditorVisible());
  // Closed before the move, so that the second F2 has to open it anew and CanEditShow has to
  // refuse. The editor object from the first round still exists, and only its visibility is
  // tested.
  g->SetEditorMode(false);
  g->SetCol(2);
  PressKey(g->Handle(), VK_F2);
  EXPECT_FALSE(g->InplaceEditor()->EditorVisible());
  EXPECT_EQ(GetFocus(), g->Handle());
}

TEST_F(GridTest, EditorFollowsScrollingOutOfAndBackIntoView) {
  Fill();
  grid_->SetRowCount(20);
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  int topChanges = 0;
  grid_->OnTopLeftChanged = [&](TObject*) { ++topChanges; };
  FocusGrid();
  grid_->SetRow(2);
  grid_->SetEditorMode(true);
  ASSERT_TRUE(EditorShown());
  // Top row 2 makes the cursor's row the first one below the fixed row. The next line down makes
  // row 3 the top, and row 2 has no place left. Sent messages are finished on return, so no pump
  // is needed between them.
  SendMessageW(grid_->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_TRUE(EditorShown());
  EXPECT_TRUE(grid_->InplaceEditor()->PosEqual(grid_->CellRect(1, 2))) << "moved up with its row";
  SendMessageW(grid_->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_FALSE(EditorShown()) << "its row scrolled away";
  EXPECT_EQ(GetFocus(), grid_->Handle());
  SendMessageW(grid_->Handle(), WM_VSCROLL, SB_TOP, 0);
  ASSERT_TRUE(EditorShown());
  EXPECT_TRUE(grid_->InplaceEditor()->PosEqual(grid_->CellRect(1, 2)));
  EXPECT_EQ(GetFocus(), EditorHandle()) << "the focus returns to it";
  // Two lines down and one jump to the top make three changes; hiding and showing the editor adds
  // none.
  EXPECT_EQ(topChanges, 3);
}

TEST_F(GridTest, ChangingAnEditedCellFromCodeUpdatesTheEditor) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  FocusGrid();
  grid_->SetEditorMode(true);
  ASSERT_TRUE(EditorShown());
  // The editor holds its own copy of the text. If it were not renewed here, the old "1:1" could be
  // stored when the editor closes.
  grid_->SetCells(1, 1, "neu");
  EXPECT_EQ(grid_->InplaceEditor()->GetText(), "neu");
  grid_->Font()->SetSize(14);
  EXPECT_EQ(grid_->InplaceEditor()->Font()->Size(), 14) << "the editor writes in the grid's font";
  EXPECT_TRUE(grid_->InplaceEditor()->ParentFont());
  grid_->SetEditorMode(false);
  EXPECT_EQ(grid_->Cells(1, 1), "neu") << "closing does not write the old text back";
}

TEST_F(GridTest, ClickOnTheCursorCellOpensTheEditorAndAQuickSecondClickIsADoubleClick) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  int clicks = 0, doubles = 0;
  grid_->OnClick = [&](TObject*) { ++clicks; };
  grid_->OnDblClick = [&](TObject*) { ++doubles; };
  // The first click brings the cursor to (3,2). The second is the same press again, now on the
  // cursor's own cell. Both are posted as plain presses, so the grid receives no double click
  // message from them.
  Mouse(WM_LBUTTONDOWN, 200, 60, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 200, 60, 0);
  EXPECT_EQ(CellText(grid_), "3,2");
  EXPECT_FALSE(EditorShown()) << "a click on another cell only moves";
  Mouse(WM_LBUTTONDOWN, 200, 60, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 200, 60, 0);
  ASSERT_TRUE(EditorShown()) << "a click on the cursor cell opens the editor";
  EXPECT_EQ(GetFocus(), EditorHandle());
  EXPECT_EQ(doubles, 0);
  EXPECT_GE(clicks, 2);
  // The editor now covers the cell, so the third press goes to its window, with a position counted
  // from its own corner. The grid has to recognise it as the second half of the click that opened
  // the editor.
  PostMessageW(EditorHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(EditorHandle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(doubles, 1) << "the click into the fresh editor completes a double click of the grid";
}

TEST_F(GridTest, EditorKeysPassThroughTheGridEvents) {
  Fill();
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  std::vector<std::string> log;
  // The keys are typed into the editor, but the events name the grid as their sender. The codes of
  // letter keys are those of the capitals: Q is 81 and A is 65; Down is 40.
  grid_->OnKeyDown = [&](TObject* s, Word& k, TShiftState) {
    EXPECT_EQ(s, grid_);
    log.push_back("down " + std::to_string(k));
  };
  grid_->OnKeyPress = [&](TObject*, char& k) {
    log.push_back(std::string("press ") + k);
    if (k == 'q')
      k = 0;  // swallowed
    else if (k == 'a')
      k = 'b';  // changed
  };
  FocusGrid();
  grid_->SetEditorMode(true);
  ASSERT_TRUE(EditorShown());
  PressKey(EditorHandle(), 'Q');
  PressKey(EditorHandle(), 'A');
  PressKey(EditorHandle(), VK_DOWN);
  // Q is logged before it is swallowed, and A before it is changed to b. Down has a key-down but
  // no key press, as it makes no character. In the cell only the b arrives: "1:1b".
  EXPECT_EQ(log, (std::vector<std::string>{"down 81", "press q", "down 65", "press a", "down 40"}));
  EXPECT_EQ(grid_->Cells(1, 1), "1:1b");
  EXPECT_EQ(CellText(grid_), "1,2");
}

TEST_F(GridTest, DialogCodeFollowsTheOptions) {
  // WM_GETDLGCODE tells the dialog keyboard handling which keys the control wants for itself.
  // Arrows are always asked for; goTabs adds Tab and goEditing adds characters, but goRowSelect
  // takes both additions away, as the last case shows.
  struct Case {
    TGridOptions options;
    LRESULT code;
  } cases[] = {
      {{}, DLGC_WANTARROWS},
      {{goTabs}, DLGC_WANTARROWS | DLGC_WANTTAB},
      {{goEditing}, DLGC_WANTARROWS | DLGC_WANTCHARS},
      {{goEditing, goTabs, goRowSelect}, DLGC_WANTARROWS},
  };
  for (const auto& c : cases) {
    grid_->SetOptions(c.options);
    EXPECT_EQ(SendMessageW(grid_->Handle(), WM_GETDLGCODE, 0, 0), c.code) << c.options.Bits();
  }
  grid_->SetOptions({goEditing, goTabs});
  FocusGrid();
  grid_->SetEditorMode(true);
  ASSERT_TRUE(EditorShown());
  EXPECT_NE(SendMessageW(EditorHandle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0)
      << "the editor wants Tab with goTabs";
}

TEST_F(GridTest, DraggingAndTheWheelMoveTheSelection) {
  grid_->SetRowCount(20);
  Drag(80, 30, 210, 80);  // from cell (1,1) to cell (3,3)
  TGridRect sel = grid_->Selection();
  EXPECT_EQ(sel.Left, 1);
  EXPECT_EQ(sel.Top, 1);
  EXPECT_EQ(sel.Right, 3);
  EXPECT_EQ(sel.Bottom, 3);
  // While a range is dragged the cursor and the far corner part: the selection reaches (3,3), but
  // Col and Row still give (1,1).
  EXPECT_EQ(CellText(grid_), "1,1") << "the cursor stays where the drag began";
  grid_->SetOptions(grid_->Options() - TGridOptions{goRangeSelect});
  Drag(80, 30, 210, 80);
  sel = grid_->Selection();
  EXPECT_EQ(sel.Left, 3) << "without goRangeSelect the cursor follows";
  EXPECT_EQ(sel.Right, 3);
  EXPECT_EQ(CellText(grid_), "3,3");
  // Each notch moves the cursor one row: 3 + 6 = 9. As 7 rows fit, row 9 is visible when row 3 is
  // on top. The notches are posted together and handled by the one pump.
  for (int i = 0; i < 6; ++i)
    PostMessageW(grid_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(50, 50));
  Pump();
  EXPECT_EQ(grid_->Row(), 9);
  EXPECT_EQ(grid_->TopRow(), 3) << "the cursor row is brought into view";
  PostMessageW(grid_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(50, 50));
  Pump();
  EXPECT_EQ(grid_->Row(), 8);
}

// ---- Rows and columns --------------------------------------------------------------------------------

TEST_F(GridTest, InsertDeleteAndMoveRowsCarryCellsHeightsAndCursor) {
  Fill();
  grid_->SetRowHeights(2, 40);
  grid_->SetRow(3);
  // The cases build on each other. Row 2 is the one of height 40, and its height and the cursor
  // travel with the rows: inserting before it makes a new row of 24 and moves the cursor from 3 to
  // 4.
  struct Case {
    const char* name;
    std::function<void()> op;
    std::vector<std::string> firstColumn;
    int heightOfRow2;
    int cursorRow;
  } cases[] = {
      {"insert before row 2", [&] { grid_->InsertRow(2); }, {"0:0", "0:1", "", "0:2", "0:3", "0:4"}, 24, 4},
      {"delete it again", [&] { grid_->DeleteRow(2); }, {"0:0", "0:1", "0:2", "0:3", "0:4"}, 40, 3},
      {"append", [&] { grid_->InsertRow(5); }, {"0:0", "0:1", "0:2", "0:3", "0:4", ""}, 40, 3},
      {"move row 3 up to 1", [&] { grid_->MoveRow(3, 1); }, {"0:0", "0:3", "0:1", "0:2", "0:4", ""}, 24, 1},
      {"delete the cursor's row", [&] { grid_->DeleteRow(1); }, {"0:0", "0:1", "0:2", "0:4", ""}, 40, 4},
  };
  for (const auto& c : cases) {
    c.op();
    std::vector<std::string> col;
    // An inserted row reads as empty text. Column 0 is enough to follow the rows, since Fill gave
    // each row its own text there.
    for (int r = 0; r < grid_->RowCount(); ++r) col.push_back(std::string(grid_->Cells(0, r)));
    EXPECT_EQ(col, c.firstColumn) << c.name;
    EXPECT_EQ(grid_->RowHeights(2), c.heightOfRow2) << c.name;
    EXPECT_EQ(grid_->Row(), c.cursorRow) << c.name;
  }
  // Five rows are left. Index 5 would still be allowed, as it appends; 7 lies beyond the end.
  EXPECT_THROW(grid_->InsertRow(7), EInvalidGridOperation);
  EXPECT_THROW(grid_->DeleteRow(-1), EInvalidGridOperation);
}

TEST_F(GridTest, ColumnsMoveWithWidthsAndDeletingIntoTheFixedRowsShrinksThem) {
  Fill();
  // The width of -1 goes along to place 4, so the column is still hidden there, and place 1 shows
  // the former column 2 with its 64 pixels.
  grid_->SetColWidths(1, -1);
  grid_->MoveColumn(1, 4);
  EXPECT_EQ(grid_->ColWidths(4), -1);
  EXPECT_EQ(grid_->ColWidths(1), 64);
  EXPECT_EQ(grid_->Cells(4, 2), "1:2");
  EXPECT_EQ(grid_->Cells(1, 2), "2:2");
  grid_->DeleteColumn(4);
  EXPECT_EQ(grid_->ColCount(), 4);
  // One data row is left below the fixed one. Deleting it leaves a single row, which cannot also
  // be fixed, so FixedRows drops to 0 and the former title row becomes an ordinary one.
  grid_->SetRowCount(2);
  grid_->DeleteRow(1);
  EXPECT_EQ(grid_->RowCount(), 1);
  EXPECT_EQ(grid_->FixedRows(), 0);
  EXPECT_EQ(grid_->Cells(0, 0), "0:0");
}

TEST_F(GridTest, ColsAndRowsAreLiveViewsOfTheCells) {
  Fill();
  TStrings* row = grid_->Rows(2);
  EXPECT_EQ(row->Count(), 5);
  EXPECT_EQ(row->Strings(3), "3:2");
  row->SetStrings(3, "x");
  EXPECT_EQ(grid_->Cells(3, 2), "x");
  // The list has two strings for five rows: the cells beyond its end are emptied, not left with
  // their old text.
  TStringList list;
  list.Add("a");
  list.Add("b");
  grid_->SetCols(1, &list);
  std::vector<std::string> col;
  for (int r = 0; r < grid_->RowCount(); ++r) col.push_back(std::string(grid_->Cells(1, r)));
  EXPECT_EQ(col, (std::vector<std::string>{"a", "b", "", "", ""}));
  // The marker is a local object and the cell keeps its address. Moving the row has to carry that
  // address along with the text: from (2,3) to (2,1).
  TObject marker;
  grid_->SetObjects(2, 3, &marker);
  EXPECT_EQ(grid_->Cols(2)->Objects(3), &marker);
  grid_->MoveRow(3, 1);
  EXPECT_EQ(grid_->Objects(2, 1), &marker);
  EXPECT_EQ(grid_->Cells(5, 1), "") << "outside the grid reads empty";
  EXPECT_THROW(grid_->SetCells(5, 1, "x"), EInvalidGridOperation);
}

// ---- Painting
// ----------------------------------------------------------------------------------------------

TEST_F(GridTest, DrawCellSeesEveryShownCellWithItsRectAndState) {
  grid_->SetColWidths(2, -1);
  grid_->SetCol(3);
  other_->SetFocus();  // the cursor cell of an inactive grid is drawn as selected
  Pump();
  std::vector<std::string> drawn;
  // Only row 1 is recorded, which keeps the expected list short. Hidden column 2 gets no call at
  // all, and column 3 therefore starts at 130.
  grid_->OnDrawCell = [&](TObject*, int c, int r, TRect rect, TGridDrawState s) {
    if (r != 1) return;
    drawn.push_back(std::to_string(c) + " " + RectText(rect) + (s.Contains(gdFixed) ? " fixed" : "") +
                    (s.Contains(gdSelected) ? " selected" : ""));
  };
  auto bmp = vcltest::PaintToBitmap(grid_);
  EXPECT_EQ(drawn, (std::vector<std::string>{"0 0,25-64,49 fixed", "1 65,25-129,49",
                                             "3 130,25-194,49 selected", "4 195,25-259,49"}));
  EXPECT_EQ(bmp->Pixel(10, 10), ColorToRGB(clBtnFace)) << "fixed cell";
  EXPECT_EQ(bmp->Pixel(150, 40), ColorToRGB(clHighlight)) << "selected cell of an unfocused grid";
  EXPECT_EQ(bmp->Pixel(100, 40), ColorToRGB(clWindow)) << "plain cell";
  // x = 129 is the line right of column 1, whose cell ends before it. The columns end at 260 with
  // the last line, so x = 280 is outside the cells.
  EXPECT_EQ(bmp->Pixel(129, 40), ColorToRGB(clSilver)) << "line between cells";
  EXPECT_EQ(bmp->Pixel(280, 40), ColorToRGB(clWindow)) << "room right of the last column";
  // The handler is removed too, so nothing fills the cells and the highlight must be missing.
  grid_->SetDefaultDrawing(false);
  grid_->OnDrawCell = nullptr;
  bmp = vcltest::PaintToBitmap(grid_);
  EXPECT_NE(bmp->Pixel(150, 40), ColorToRGB(clHighlight)) << "without default drawing the cell is left alone";
}

TEST_F(GridTest, InvalidationCoversTheCellsWithTheirLines) {
  HWND h = grid_->Handle();
  struct Case {
    const char* name;
    // Each case clears what waits to be painted, runs its step and reads the bounding rectangle. A
    // cell includes its right and lower line, 260 and 75 instead of 259 and 74. A row reaches the
    // client edge at 300, a column ends with the last row at 125.
    std::function<void()> op;
    const char* rect;
  } cases[] = {
      {"cell", [&] { grid_->InvalidateCell(3, 2); }, "195,50-260,75"},
      {"row", [&] { grid_->InvalidateRow(2); }, "0,50-300,75"},
      {"column", [&] { grid_->InvalidateCol(1); }, "65,0-130,125"},
      {"hidden cell",
       [&] {
         grid_->SetColWidths(2, -1);
         Pump();
         // Hiding the column invalidates by itself; that is cleared before the call under test.
         // The case comes last because the column stays hidden.
         ValidateRect(h, nullptr);
         grid_->InvalidateCell(2, 1);
       },
       ""},
  };
  for (const auto& c : cases) {
    Pump();
    ValidateRect(h, nullptr);
    c.op();
    TRect r{};
    bool pending = GetUpdateRect(h, &r, FALSE) != 0;
    // An empty text in the table stands for nothing pending.
    EXPECT_EQ(pending, *c.rect != 0) << c.name;
    if (pending) {
      EXPECT_EQ(RectText(r), c.rect) << c.name;
    }
  }
}

// Lines take their room whenever one of the two options of their direction is set; the
// part whose option is off shows the background of its cells.
TEST_F(GridTest, LineOptionsDecideWhereLinesShow) {
  other_->SetFocus();
  Pump();
  const TColor face = ColorToRGB(clBtnFace), window = ColorToRGB(clWindow), silver = ColorToRGB(clSilver);
  // The three points are the line right of data column 1, the line right of the fixed column, and
  // the line below row 1. Where a line's option is off the cell background shows there: the window
  // colour beside data cells, the button face beside fixed ones.
  struct Case {
    const char* name;
    TGridOptions options;
    TColor color;
    TColor dataLine, fixedLine, rowLine;  // at (129, 40), (64, 40), (100, 49)
  } cases[] = {
      {"all lines",
       {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine},
       clWindow,
       silver,
       clBlack,
       silver},
      {"fixed lines only", {goFixedVertLine, goFixedHorzLine}, clWindow, window, clBlack, window},
      {"data lines only", {goVertLine, goHorzLine}, clWindow, silver, face, silver},
      {"silver grid: grey lines", {goVertLine, goHorzLine}, clSilver, clGray, face, clGray},
  };
  for (const auto& c : cases) {
    grid_->SetOptions(c.options);
    grid_->SetColor(c.color);
    auto bmp = vcltest::PaintToBitmap(grid_);
    EXPECT_EQ(bmp->Pixel(129, 40), c.dataLine) << c.name;
    EXPECT_EQ(bmp->Pixel(64, 40), c.fixedLine) << c.name;
    EXPECT_EQ(bmp->Pixel(100, 49), c.rowLine) << c.name;
  }
}

}  // namespace

namespace {

// The first pixel where two bitmaps of one size differ, as "x,y"; empty when none does.
std::string FirstDifference(TBitmap& a, TBitmap& b) {
  // Rows are scanned from the top and each from the left. Only the first bitmap's size is used, so
  // the second must be at least as large.
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
  return std::string();
}

// Fixed cells are framed by fills that must give DrawEdge's pixels: each case draws both
// ways onto the same ground and compares every pixel, with the clip and mix mode as set.
TEST(GridCellFrame, FillsGiveTheRaisedEdgesPixels) {
  // The two sets of sides are drawn one after the other, so where they meet at a corner the later
  // one wins; one case swaps them for that reason. Small, empty and partly outside rectangles test
  // the ends of the fills.
  struct Case {
    const char* name;
    TRect rect;
    UINT first, second;
    bool clip;
    int rop;
  } cases[] = {
      {"both lines", Rect(3, 4, 67, 29), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_COPYPEN},
      {"vertical lines only", Rect(3, 4, 67, 29), BF_RIGHT, BF_LEFT, false, R2_COPYPEN},
      {"horizontal lines only", Rect(3, 4, 67, 29), BF_BOTTOM, BF_TOP, false, R2_COPYPEN},
      {"one pixel", Rect(5, 5, 6, 6), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_COPYPEN},
      {"two pixels", Rect(5, 5, 7, 7), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_COPYPEN},
      {"one column", Rect(5, 2, 6, 30), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_COPYPEN},
      {"one row", Rect(2, 5, 60, 6), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_COPYPEN},
      {"beyond the ground", Rect(-10, -6, 30, 20), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_COPYPEN},
      {"clipped", Rect(3, 4, 67, 29), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, true, R2_COPYPEN},
      {"another mix mode", Rect(3, 4, 67, 29), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_XORPEN},
      {"sides in another order", Rect(3, 4, 67, 29), BF_LEFT | BF_TOP, BF_RIGHT | BF_BOTTOM, false,
       R2_COPYPEN},
      {"empty", Rect(10, 10, 10, 20), BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_TOP, false, R2_COPYPEN},
  };
  for (const Case& c : cases) {
    TBitmap byEdge(80, 40), byFills(80, 40);
    for (TBitmap* b : {&byEdge, &byFills}) {
      // A ground colour unlike the edge colours makes a pixel that was wrongly left out or wrongly
      // painted stand out.
      b->Canvas()->Brush()->SetColor(TColor(0x3366CC));
      b->Canvas()->FillRect(Rect(0, 0, 80, 40));
      HDC dc = b->Canvas()->Handle();
      SetROP2(dc, c.rop);
      // The ground is filled before the clip is set, so it covers the whole bitmap and only the
      // frame is clipped.
      if (c.clip) IntersectClipRect(dc, 10, 0, 50, 20);
    }
    HDC dc = byEdge.Canvas()->Handle();
    TRect r = c.rect;
    DrawEdge(dc, &r, BDR_RAISEDINNER, c.first);
    // DrawEdge takes a pointer it may write through, so the second call gets a fresh copy of the
    // rectangle.
    r = c.rect;
    DrawEdge(dc, &r, BDR_RAISEDINNER, c.second);
    gridaxis::DrawRaisedCellFrame(byFills.Canvas()->Handle(), c.rect, c.first, c.second);
    // GDI may hold drawing calls back in a batch; they have to be finished before the pixels are
    // read.
    GdiFlush();
    EXPECT_EQ(FirstDifference(byEdge, byFills), "") << c.name;
  }
}

}  // namespace

namespace {

// The lines of an area are filled together: each case must give the pixels of one fill per
// line (right of each cell and below each row that takes room), also under a clip.
TEST(GridLines, FilledTogetherAsEachOnItsOwn) {
  // Widths and heights are given per cell, with -1 for a hidden one and 0 for an empty one that
  // still has its line. The third area ends at y = 24, inside the line that runs from 23 to 26.
  struct Case {
    const char* name;
    int lineWidth;
    std::vector<int> widths, heights;
    TRect area, clip;
  } cases[] = {
      {"thin lines", 1, {20, 15, 30, 12}, {10, 10, 10, 10, 10}, Rect(0, 0, 90, 60), Rect(0, 0, 100, 70)},
      {"thick lines, hidden and empty cells",
       3,
       {20, -1, 0, 15, 30},
       {8, -1, 12, 9},
       Rect(5, 4, 85, 50),
       Rect(0, 0, 100, 70)},
      {"area ending inside a line", 3, {20, 15, 30}, {10, 10, 10}, Rect(0, 0, 37, 24), Rect(0, 0, 100, 70)},
      {"clipped", 1, {20, 15, 30, 12}, {10, 10, 10, 10, 10}, Rect(0, 0, 90, 60), Rect(18, 11, 50, 35)},
  };
  for (const Case& c : cases) {
    TGridDrawInfo info;
    const std::vector<int> w = c.widths, h = c.heights;
    // The functions that give the sizes hold their own copies of the vectors, so info does not
    // depend on the table's entry.
    gridaxis::CalcFixedAxis(info.Horz, c.lineWidth, 0, 0, static_cast<int>(w.size()),
                            [w](int i) { return w[i]; });
    gridaxis::CalcFixedAxis(info.Vert, c.lineWidth, 0, 0, static_cast<int>(h.size()),
                            [h](int i) { return h[i]; });
    TBitmap together(100, 70), each(100, 70);
    for (TBitmap* b : {&together, &each}) {
      b->Canvas()->Brush()->SetColor(clWhite);
      b->Canvas()->FillRect(Rect(0, 0, 100, 70));
      IntersectClipRect(b->Canvas()->Handle(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    }
    gridaxis::DrawLines(together.Canvas(), info, true, true, 0, 0, c.area, clBlue);
    TCanvas* e = each.Canvas();
    e->Brush()->SetColor(clBlue);
    // The reference walks cell by cell: widths 20 and 15 with lines of 1 give fills at x = 20 and
    // x = 36. A hidden cell gets no fill but still moves x by -1 plus the line width: nothing with
    // thin lines, 2 pixels with lines of 3.
    for (int i = 0, x = c.area.left; i < static_cast<int>(w.size()) && x < c.area.right; ++i) {
      x += w[i];
      if (w[i] >= 0 && x < c.area.right)
        e->FillRect(Rect(x, c.area.top, std::min<int>(x + c.lineWidth, c.area.right), c.area.bottom));
      x += c.lineWidth;
    }
    // The same walk downwards. A line that starts inside the area is cut at its end: in the third
    // case the one at 23 is filled for a single pixel, up to 24.
    for (int i = 0, y = c.area.top; i < static_cast<int>(h.size()) && y < c.area.bottom; ++i) {
      y += h[i];
      if (h[i] >= 0 && y < c.area.bottom)
        e->FillRect(Rect(c.area.left, y, c.area.right, std::min<int>(y + c.lineWidth, c.area.bottom)));
      y += c.lineWidth;
    }
    GdiFlush();
    EXPECT_EQ(FirstDifference(together, each), "") << c.name;
  }
}

}  // namespace
