// The data-aware grid's base: fitting the columns, title lines, the data-drag threshold, the
// scroll bars of auto-size mode, and, with real mouse input on real windows, title drags and
// data drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids/IGrids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace IGrids {
namespace {

using vcltest::MouseButton;
using vcltest::MouseMoveTo;
using vcltest::Pump;

// ---- Fitting --------------------------------------------------------------------------------------

struct FitCase {
  const char* name;
  std::vector<int> widths;
  std::vector<bool> scalable;
  int col;
  bool afterOnly;
  int client, line;
  std::vector<int> expected;
};

TEST(FitColumns, Table) {
  const std::vector<FitCase> cases{
      // Three columns of 100, the first kept: the two others share what is left.
      {"three columns", {100, 100, 100}, {false, true, true}, -1, true, 250, 0, {100, 75, 75}},
      // A column that would fall below 15 stays at 15; the rest is shared again.
      {"clamp and restart", {100, 10, 200}, {false, true, true}, -1, true, 250, 0, {100, 15, 135}},
      // Lines take a pixel per column.
      {"with lines", {100, 100, 100}, {false, true, true}, -1, true, 253, 1, {100, 75, 75}},
      // Only the columns after Col scale; Col keeps its width.
      {"after col", {50, 100, 30, 30}, {false, true, true, true}, 1, true, 250, 0, {50, 100, 50, 50}},
      // Without AfterOnly the columns before Col scale.
      {"before col", {50, 40, 40, 60}, {false, true, true, true}, 3, false, 300, 0, {50, 95, 95, 60}},
      // No room: the adjustable ones get 15 and Col what is left ...
      {"negative room", {100, 100, 100, 100}, {false, true, true, true}, 1, true, 150, 0, {100, 20, 15, 15}},
      // ... but never less than 15.
      {"no room at all", {100, 100, 100, 100}, {false, true, true, true}, 1, true, 120, 0, {100, 15, 15, 15}},
      // A zero-width column is brought to the minimum.
      {"zero width", {100, 0, 100}, {false, true, true}, -1, true, 250, 0, {100, 15, 135}},
      // Widths below -10 count as 15.
      {"far negative", {100, -20, 100}, {false, true, true}, -1, true, 250, 0, {100, 20, 130}},
      // Nothing to scale by: the room goes to Col ...
      {"to col", {50, 0, 0, 60}, {false, true, true, true}, 3, false, 300, 0, {50, 0, 0, 250}},
      // ... and with Col -1 to the last adjustable column alone.
      {"to last", {50, 0, 0}, {false, true, true}, -1, true, 200, 0, {50, 0, 150}},
      // Hidden columns are never scaled; the pixel their -1 gives is taken back from the
      // widest changed column, so the visible ones fit the client.
      {"hidden", {100, -1, 100, 100}, {false, true, true, true}, -1, true, 251, 0, {100, -1, 76, 75}},
  };
  for (const FitCase& c : cases) {
    TFitInput in;
    in.Widths = c.widths;
    in.Scalable = c.scalable;
    in.Col = c.col;
    in.AfterOnly = c.afterOnly;
    in.ClientWidth = c.client;
    in.LineWidth = c.line;
    EXPECT_EQ(FitColumns(in), c.expected) << c.name;
  }
}

// ---- Title lines, threshold, scroll bars ------------------------------------------------------------

TEST(TitleLines, EachSeparatorCutsOnce) {
  struct Case {
    const char* caption;
    std::vector<AnsiString> lines;
  };
  const std::vector<Case> cases{
      {"Preis", {"Preis"}},
      {"Preis#/netto", {"Preis", "netto"}},
      {"Preis\r\nnetto", {"Preis", "netto"}},
      {"Preis\nnetto", {"Preis", "netto"}},
      {"Preis\rnetto", {"Preis", "netto"}},
      {"a#/b\nc", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a/b#c", {"a/b#c"}},
      {"#/", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTitleLines(c.caption), c.lines) << c.caption;
}

TEST(DataDragThreshold, MoreThanThreePixelsWithoutCtrl) {
  struct Case {
    int dx, dy;
    TShiftState shift;
    bool starts;
  };
  const std::vector<Case> cases{
      {3, 0, {ssLeft}, false},          {0, 3, {ssLeft}, false}, {-3, -3, {ssLeft}, false},
      {4, 0, {ssLeft}, true},           {0, -4, {ssLeft}, true}, {4, 4, {ssLeft, ssCtrl}, false},
      {-4, 0, {ssLeft, ssShift}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DataDragStarts(Point(50, 50), Point(50 + c.dx, 50 + c.dy), c.shift), c.starts)
        << c.dx << "," << c.dy;
}

TEST(ScrollBarChoice, AutoSizeDropsTheHorizontalBar) {
  struct Case {
    TScrollStyle requested;
    bool autoSize;
    TScrollStyle shown;
  };
  const std::vector<Case> cases{{ssBoth, true, ssVertical},     {ssHorizontal, true, ssNone},
                                {ssVertical, true, ssVertical}, {ssNone, true, ssNone},
                                {ssBoth, false, ssBoth},        {ssHorizontal, false, ssHorizontal}};
  for (const Case& c : cases) EXPECT_EQ(ScrollBarsFor(c.requested, c.autoSize), c.shown);
}

// ---- Windows ----------------------------------------------------------------------------------------

// Titles "T<n>" of the columns in their present order; data cells "<column><row>".
class TTestGrid : public TI_CustomGrid {
 public:
  explicit TTestGrid(TComponent* owner) : TI_CustomGrid(owner) {
    SetColCount(6);
    SetRowCount(6);
    SetDefaultColWidth(60);
    SetDefaultRowHeight(22);
    SetOptions(Options() + TGridOptions{goColMoving});
    for (int i = 0; i < ColCount(); ++i) names.push_back("T" + std::to_string(i));
  }
  int RawToDataColumn(int col) override { return col - FixedCols(); }
  bool CanMoveColumn(int to) override { return !refuse || to != refused; }
  void DrawColumnTitle(TCanvas* canvas, int dataCol, TPoint& extent, bool draw, bool, bool, const TRect& r,
                       int) override {
    ++titlesDrawn;
    if (draw) canvas->TextOut(r.left + 2, r.top + 2, names.at(dataCol + FixedCols()));
    extent = Point(RectWidth(r), RectHeight(r));
  }
  void BuildDragImage(int, int, std::unique_ptr<TDragImageList>& list) override {
    TBitmap b(40, 16);
    list = std::make_unique<TDragImageList>(nullptr);
    list->SetSize(40, 16);
    list->Add(&b);
  }
  std::vector<std::string> names;
  std::vector<std::pair<int, int>> moves;
  bool refuse = false;
  int refused = -1;
  int titlesDrawn = 0;

 protected:
  void DrawCell(int col, int row, const TRect& r, TGridDrawState) override {
    Canvas()->TextRect(r, r.left + 2, r.top + 2,
                       row == 0 ? names.at(col) : names.at(col) + std::to_string(row));
  }
  void ColumnMoved(int from, int to) override {
    moves.emplace_back(from, to);
    gridaxis::MoveItem(names, from, to);
    TI_CustomGrid::ColumnMoved(from, to);
  }
};

class GridBaseWindow : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(40, 40, 420, 300);
    grid_ = new TTestGrid(form_);
    grid_->SetParent(form_);
    grid_->SetBorderStyle(bsNone);
    grid_->SetBounds(0, 0, 300, 200);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(310, 10, 100, 24);
    form_->Show();
    grid_->SetFocus();
    Pump();
  }
  void TearDown() override {
    MouseButton(false);
    delete form_;
    Pump();
  }
  TPoint TitleCenter(int col) {
    TRect r = grid_->CellRect(col, 0);
    return grid_->ClientToScreen(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  TPoint At(int x, int y) { return grid_->ClientToScreen(Point(x, y)); }
  // Presses on column from's title and moves in steps to the screen point.
  void PressAndMove(int from, TPoint to) {
    TPoint start = TitleCenter(from);
    MouseMoveTo(start);
    Pump();
    MouseButton(true);
    Pump();
    for (int i = 1; i <= 4; ++i) {
      MouseMoveTo(Point(start.x + (to.x - start.x) * i / 4, start.y + (to.y - start.y) * i / 4));
      Pump();
    }
  }
  TForm* form_ = nullptr;
  TTestGrid* grid_ = nullptr;
  TEdit* other_ = nullptr;
};

TEST_F(GridBaseWindow, TitleDragMovesTheColumnAndEndsClean) {
  PressAndMove(1, TitleCenter(3));
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsTitle);
  ASSERT_NE(grid_->DragPictures(), nullptr);
  EXPECT_TRUE(grid_->DragPictures()->Dragging());
  EXPECT_EQ(grid_->DropTargetColumn(), 3);
  EXPECT_TRUE(grid_->DropArrowsShown());
  MouseButton(false);
  Pump();
  EXPECT_EQ(grid_->moves, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(grid_->names[3], "T1");
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
  EXPECT_EQ(grid_->DragPictures(), nullptr);
  EXPECT_FALSE(grid_->DropArrowsShown());
  EXPECT_FALSE(grid_->MouseCapture());
}

TEST_F(GridBaseWindow, DropsThatMoveNothing) {
  // Back onto itself.
  PressAndMove(2, TitleCenter(2));
  EXPECT_FALSE(grid_->DropArrowsShown());
  MouseButton(false);
  Pump();
  // Refused by CanMoveColumn.
  grid_->refuse = true;
  grid_->refused = 4;
  PressAndMove(2, TitleCenter(4));
  MouseButton(false);
  Pump();
  // Esc ends without a drop; the release afterwards does nothing either.
  grid_->refuse = false;
  PressAndMove(1, TitleCenter(3));
  vcltest::SendKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
  EXPECT_FALSE(grid_->DropArrowsShown());
  MouseButton(false);
  Pump();
  // Far below the grid: no target.
  PressAndMove(1, At(100, 260));
  EXPECT_EQ(grid_->DropTargetColumn(), -1);
  MouseButton(false);
  Pump();
  EXPECT_TRUE(grid_->moves.empty());
  EXPECT_EQ(grid_->names, (std::vector<std::string>{"T0", "T1", "T2", "T3", "T4", "T5"}));
}

TEST_F(GridBaseWindow, FocusLossEndsTheDragWithItsDrop) {
  PressAndMove(1, TitleCenter(2));
  other_->SetFocus();
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
  EXPECT_EQ(grid_->DragPictures(), nullptr);
  EXPECT_FALSE(grid_->DropArrowsShown());
  MouseButton(false);
  Pump();
  EXPECT_EQ(grid_->moves, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(GridBaseWindow, DraggingPastTheEdgesScrolls) {
  // Six columns of 60 in 300 pixels: the last ones are out of view.
  const int lastFull = [&] {
    TGridDrawInfo info;
    grid_->CalcDrawInfo(info);
    return info.Horz.LastFullVisibleCell;
  }();
  ASSERT_LT(lastFull, 5);
  PressAndMove(1, At(295, 10));
  EXPECT_GT(grid_->LeftCol(), 1);
  MouseMoveTo(At(5, 10));
  Pump();
  MouseMoveTo(At(3, 10));
  Pump();
  EXPECT_EQ(grid_->DropTargetColumn(), grid_->LeftCol());
  MouseButton(false);
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
}

TEST_F(GridBaseWindow, DataDragEventsInOrder) {
  // Editing: a press in a cell does not start the platform grid's selecting.
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  grid_->SetDataDraggingEnabled(true);
  std::vector<std::string> calls;
  int overs = 0;
  grid_->OnDragOverData = [&](bool& accept, TControl*& control, AnsiString& data, TPoint) {
    ++overs;
    if (overs == 1) calls.push_back("over");
    control = other_;
    data = "Glas";
    accept = true;
  };
  grid_->OnDragOverCancel = [&](TControl*& control) {
    calls.push_back(control == other_ ? "cancel other" : "cancel");
  };
  grid_->OnDragDropData = [&](bool& accept, TControl*& control, AnsiString& data, TPoint) {
    calls.push_back(std::string("drop ") + (accept ? "accepted " : "") + (control == other_ ? "other " : "") +
                    data);
  };
  TPoint start = At(100, 60);
  MouseMoveTo(start);
  Pump();
  MouseButton(true);
  Pump();
  // Three pixels start nothing.
  MouseMoveTo(Point(start.x + 3, start.y));
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
  MouseMoveTo(Point(start.x + 4, start.y));
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsData);
  MouseMoveTo(Point(start.x + 40, start.y));
  Pump();
  MouseButton(false);
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
  // The first over names a new control: the previous (none) is cancelled.
  EXPECT_EQ(calls, (std::vector<std::string>{"over", "cancel", "drop accepted other Glas", "cancel other"}));
}

TEST_F(GridBaseWindow, RefusedDataDragDropsNothing) {
  grid_->SetOptions(grid_->Options() + TGridOptions{goEditing});
  grid_->SetDataDraggingEnabled(true);
  bool dropped = false;
  int cancels = 0;
  grid_->OnDragOverData = [&](bool& accept, TControl*&, AnsiString&, TPoint) { accept = false; };
  grid_->OnDragOverCancel = [&](TControl*&) { ++cancels; };
  grid_->OnDragDropData = [&](bool&, TControl*&, AnsiString&, TPoint) { dropped = true; };
  TPoint start = At(100, 60);
  MouseMoveTo(start);
  Pump();
  MouseButton(true);
  Pump();
  MouseMoveTo(Point(start.x + 10, start.y));
  Pump();
  MouseMoveTo(Point(start.x + 20, start.y));
  Pump();
  MouseButton(false);
  Pump();
  EXPECT_FALSE(dropped);
  EXPECT_GT(cancels, 0);
  // With Ctrl held (as the keyboard holds it) no data drag starts.
  auto ctrl = [](bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_CONTROL;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(in));
    Pump();
  };
  ctrl(true);
  MouseButton(true);
  Pump();
  MouseMoveTo(Point(start.x + 40, start.y));
  Pump();
  EXPECT_EQ(grid_->DragState(), TI_CustomGrid::dsNone);
  MouseButton(false);
  ctrl(false);
}

TEST_F(GridBaseWindow, AutoSizeFitsTheClientWidth) {
  grid_->SetColCount(3);
  grid_->SetFixedCols(0);
  grid_->SetAutoSizeMode(true);
  grid_->SetScrollBarChoice(ssBoth);
  EXPECT_EQ(grid_->ScrollBars(), ssVertical);
  grid_->SetOptions(grid_->Options() - TGridOptions{goVertLine, goFixedVertLine});
  for (int i = 0; i < 3; ++i) grid_->SetColWidths(i, 100);
  grid_->SetBounds(0, 0, 250, 200);
  Pump();
  const int client = grid_->ClientWidth();
  grid_->FitColumnsToClientWidth(-1, true);
  EXPECT_EQ(grid_->ColWidths(0), 100);
  EXPECT_EQ(grid_->ColWidths(1) + grid_->ColWidths(2), client - 100);
  // Locked: nothing changes.
  grid_->SetColWidths(1, 40);
  grid_->BeginAutoSizeLock();
  grid_->FitColumnsToClientWidth(-1, true);
  EXPECT_EQ(grid_->ColWidths(1), 40);
  grid_->EndAutoSizeLock();
  grid_->FitColumnsToClientWidth(-1, true);
  EXPECT_EQ(grid_->ColWidths(0) + grid_->ColWidths(1) + grid_->ColWidths(2), client);
}

}  // namespace
}  // namespace IGrids
