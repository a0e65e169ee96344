// The base grid's model, geometry, cursor, scrolling, rows and columns, window and messages;
// the in-place editor and the keys, the painting, the mouse and the string grid stand in
// Grids<Concern>.cpp beside it.
#include "platform/vcl/Grids.h"

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/GridsInternal.h"

using namespace gridaxis;
using namespace gridsunit;

namespace gridsunit {

// Raises EInvalidGridOperation and never returns, so callers can use their indices right after the
// check. Callers that check one axis only pass 0 for the other, and that 0 appears in the message
// too.
[[noreturn]] void GridIndexError(int ACol, int ARow) {
  throw EInvalidGridOperation("Gitterindex außerhalb des gültigen Bereichs (Spalte " + IntToStr(ACol) +
                              ", Zeile " + IntToStr(ARow) + ")");
}

}  // namespace gridsunit

// ---- TCustomGrid: construction and properties ---------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // The fields are written directly, without the setters, so nothing is repainted or recalculated
  // here. For the same reason the brush has to be given the colour by hand. The starting size
  // holds all default columns and rows exactly, with no allowance for lines or border.
  controlStyle_ = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
  color_ = clWindow;
  parentColor_ = false;
  brush_.SetColor(color_);
  tabStop_ = true;
  width_ = colCount_ * defaultColWidth_;
  height_ = rowCount_ * defaultRowHeight_;
  Initialize();
}

// The timer is stopped while the handle still exists, since KillTimer needs the window it was set
// on.
TCustomGrid::~TCustomGrid() {
  if (handle_ && timerActive_) KillTimer(handle_, kScrollTimer);
  // The editor is our child and owned by us; it goes with us and must not reach back.
  if (inplaceEdit_) inplaceEdit_->SetGrid(nullptr);
  // The pointer is only cleared, not deleted, so later steps of the destruction see a grid without
  // an editor.
  inplaceEdit_ = nullptr;
}

// Puts the scroll position, cursor and anchor on the first cell that is not fixed. With 1 fixed
// column and 2 fixed rows all three become (1, 2). With goRowSelect the anchor goes to the last
// column instead, so the selection spans the row. SetFixedCols and SetFixedRows call it again,
// which loses the earlier cursor and scroll position.
void TCustomGrid::Initialize() {
  topLeft_ = {fixedCols_, fixedRows_};
  current_ = topLeft_;
  anchor_ = current_;
  if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
}

int TCustomGrid::ColWidths(int i) const { return colWidths_.Get(i, colCount_, defaultColWidth_); }

int TCustomGrid::RowHeights(int i) const { return rowHeights_.Get(i, rowCount_, defaultRowHeight_); }

// Unlike the getter, the setter raises for an index outside the grid. Anything below -1 is stored
// as -1, while -1 and 0 pass through unchanged. The result of Set decides whether the layout is
// worked out again.
void TCustomGrid::SetColWidths(int index, int value) {
  if (index < 0 || index >= colCount_) GridIndexError(index, 0);
  if (value < -1) value = -1;
  if (colWidths_.Set(index, value, colCount_, defaultColWidth_)) ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(int index, int value) {
  if (index < 0 || index >= rowCount_) GridIndexError(0, index);
  if (value < -1) value = -1;
  if (rowHeights_.Set(index, value, rowCount_, defaultRowHeight_)) RowHeightsChanged();
}

// Tab stops live in the same kind of list as the widths, with 1 as the default: a column without a
// value of its own is a tab stop.
bool TCustomGrid::TabStops(int i) const { return tabStops_.Get(i, colCount_, 1) != 0; }

void TCustomGrid::SetTabStops(int i, bool v) {
  if (i < 0 || i >= colCount_) GridIndexError(i, 0);
  tabStops_.Set(i, v ? 1 : 0, colCount_, 1);
}

// A new default discards every individual width, so set the default first and single columns
// afterwards. Setting the value already in force returns early and leaves the individual widths
// alone.
void TCustomGrid::SetDefaultColWidth(int v) {
  if (v == defaultColWidth_) return;
  defaultColWidth_ = v;
  colWidths_.Clear();
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int v) {
  if (v == defaultRowHeight_) return;
  defaultRowHeight_ = v;
  rowHeights_.Clear();
  RowHeightsChanged();
}

// The scroll range comes first because it may move the top-left cell. Only then can UpdateEdit
// work from the final position, and the repaint shows the result of both.
void TCustomGrid::ColWidthsChanged() {
  ScrollRangeChanged();
  UpdateEdit();
  InvalidateGrid();
}

void TCustomGrid::RowHeightsChanged() {
  ScrollRangeChanged();
  UpdateEdit();
  InvalidateGrid();
}

void TCustomGrid::SetGridLineWidth(int v) {
  if (v < 0) v = 0;
  if (v == gridLineWidth_) return;
  gridLineWidth_ = v;
  ScrollRangeChanged();
  UpdateEdit();
  InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor v) {
  if (v == fixedColor_) return;
  fixedColor_ = v;
  InvalidateGrid();
}

// goRowSelect wins over goAlwaysShowEditor: with both given, the second is taken out before the
// options are stored.
void TCustomGrid::SetOptions(TGridOptions v) {
  if (v == options_) return;
  if (v.Contains(goRowSelect)) v.Exclude(goAlwaysShowEditor);
  options_ = v;
  if (!editorMode_) {
    if (options_.Contains(goAlwaysShowEditor))
      ShowEditor();
    else
      HideEditor();
  }
  // Moving the cursor to where it already stands rebuilds the selection as a whole row. The last
  // argument keeps the grid from scrolling on the way, and SelectCell is asked as for any other
  // move.
  if (options_.Contains(goRowSelect)) MoveCurrent(Col(), Row(), true, false);
  InvalidateGrid();
  ScrollRangeChanged();
}

// The bars are window styles set in CreateParams, so a change takes effect by making the window
// anew. SetBorderStyle does the same for its edge style.
void TCustomGrid::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TCustomGrid::SetColCount(int v) {
  if (v == colCount_) return;
  if (v < 1) v = 1;
  // The fixed columns shrink first, so that at least one scrollable column remains. With 3 fixed
  // columns and a new count of 2, one stays fixed; with a new count of 1, none does. SetFixedCols
  // still checks against the old, larger count here, so it does not raise.
  if (v <= fixedCols_) SetFixedCols(v - 1);
  ChangeSize(v, rowCount_);
  if (options_.Contains(goRowSelect)) {
    // ChangeSize only clamps the anchor and does not extend it. Growing from 5 to 8 columns would
    // leave it at column 4, so it is set to 7 to keep the whole row selected.
    anchor_.X = colCount_ - 1;
    Invalidate();
  }
}

void TCustomGrid::SetRowCount(int v) {
  if (v == rowCount_) return;
  if (v < 1) v = 1;
  if (v <= fixedRows_) SetFixedRows(v - 1);
  ChangeSize(colCount_, v);
}

// Fixed columns must stay fewer than all columns. The editor is hidden before the count changes,
// because Initialize then moves the cursor away from the edited cell. A successful change also
// resets the scroll position on both axes.
void TCustomGrid::SetFixedCols(int v) {
  if (v == fixedCols_) return;
  if (v < 0) throw EInvalidGridOperation("Die Anzahl fester Spalten darf nicht negativ sein");
  if (v >= colCount_)
    throw EInvalidGridOperation("Die Anzahl fester Spalten muss kleiner als die Spaltenanzahl sein");
  HideEditor();
  fixedCols_ = v;
  Initialize();
  ScrollRangeChanged();
  InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int v) {
  if (v == fixedRows_) return;
  if (v < 0) throw EInvalidGridOperation("Die Anzahl fester Zeilen darf nicht negativ sein");
  if (v >= rowCount_)
    throw EInvalidGridOperation("Die Anzahl fester Zeilen muss kleiner als die Zeilenanzahl sein");
  HideEditor();
  fixedRows_ = v;
  Initialize();
  ScrollRangeChanged();
  InvalidateGrid();
}

// Common path of SetColCount and SetRowCount. The counts and the per-axis lists change first, then
// SizeChanged tells descendants, and after that the cursor, anchor and scroll position are brought
// back inside. A descendant's SizeChanged therefore sees the new counts, gets the old ones as
// arguments, and may still find the cursor outside the grid.
void TCustomGrid::ChangeSize(int newColCount, int newRowCount) {
  int oldCols = colCount_, oldRows = rowCount_;
  // The editor is put away while its cell still exists. An editor on a cell that survives is left
  // open and brought up to date by UpdateEdit at the end.
  if (inplaceEdit_ && (inplaceCol_ >= newColCount || inplaceRow_ >= newRowCount)) HideEdit();
  colCount_ = newColCount;
  rowCount_ = newRowCount;
  if (fixedCols_ > newColCount) fixedCols_ = newColCount - 1;
  if (fixedRows_ > newRowCount) fixedRows_ = newRowCount - 1;
  colWidths_.Resize(newColCount, defaultColWidth_);
  tabStops_.Resize(newColCount, 1);
  rowHeights_.Resize(newRowCount, defaultRowHeight_);
  SizeChanged(oldCols, oldRows);
  // Keep the cursor, the anchor and the scroll position inside the new size.
  auto clampCoord = [&](TGridCoord& c) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    c.X = std::clamp(c.X, fixedCols_, std::max(fixedCols_, colCount_ - 1));
    c.Y = std::clamp(c.Y, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  };
  clampCoord(current_);
  clampCoord(anchor_);
  clampCoord(topLeft_);
  // Being a valid cell is not enough for the scroll position: it may also not pass the cell
  // CalcMaxCell gives for the last row or column. That depends on the client area, so it is
  // checked only with a window.
  if (handle_) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int maxLeft = CalcMaxCell(info.Horz, colCount_ - 1), maxTop = CalcMaxCell(info.Vert, rowCount_ - 1);
    if (topLeft_.X > maxLeft || topLeft_.Y > maxTop)
      MoveTopLeft(std::min(topLeft_.X, maxLeft), std::min(topLeft_.Y, maxTop));
  }
  ScrollRangeChanged();
  InvalidateGrid();
  UpdateEdit();
}

void TCustomGrid::SizeChanged(int, int) {}

// Calls nest: the postponed work runs when the outermost EndSizeUpdate brings the counter back to
// zero. Changing many row heights in between then costs one calculation of the scroll range
// instead of one per row.
void TCustomGrid::BeginSizeUpdate() { ++sizeUpdateLock_; }

void TCustomGrid::EndSizeUpdate() {
  // An EndSizeUpdate without a matching BeginSizeUpdate is ignored, so the counter cannot go
  // negative.
  if (sizeUpdateLock_ == 0 || --sizeUpdateLock_ > 0) return;
  // The flags are copied and cleared before the work starts, so a request raised during that work
  // is not wiped out afterwards.
  const bool range = rangeDue_, invalidate = invalidateDue_;
  rangeDue_ = invalidateDue_ = false;
  if (range) UpdateScrollRange();
  if (invalidate) InvalidateGrid();
}

void TCustomGrid::ScrollRangeChanged() {
  if (sizeUpdateLock_ > 0)
    rangeDue_ = true;
  else
    UpdateScrollRange();
}

// ---- Drawing information ------------------------------------------------------------------------

void TCustomGrid::CalcFixedInfo(TGridDrawInfo& info) {
  // Line space is counted when either the fixed or the normal lines of that direction are switched
  // on. With goVertLine alone the fixed columns also reserve gridLineWidth_; with neither option
  // the width is 0.
  auto lineWidth = [&](TGridOptions lineOptions) {
    return (lineOptions * options_).Empty() ? 0 : gridLineWidth_;
  };
  CalcFixedAxis(info.Horz, lineWidth({goFixedVertLine, goVertLine}), fixedCols_, topLeft_.X, colCount_,
                [this](int i) { return ColWidths(i); });
  CalcFixedAxis(info.Vert, lineWidth({goFixedHorzLine, goHorzLine}), fixedRows_, topLeft_.Y, rowCount_,
                [this](int i) { return RowHeights(i); });
}

// The fixed part has to be filled in first, as CalcVisibleAxis continues on the same record.
// UpdateScrollRange calls this directly to try out client sizes the window does not have at the
// moment.
void TCustomGrid::CalcDrawInfoXY(TGridDrawInfo& info, int useWidth, int useHeight) {
  CalcFixedInfo(info);
  CalcVisibleAxis(info.Horz, useWidth);
  CalcVisibleAxis(info.Vert, useHeight);
}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) {
  // Without a window the bounds stand in for the client area; asking makes no window.
  TRect r = HandleAllocated() ? ClientRect() : Rect(0, 0, width_, height_);
  CalcDrawInfoXY(info, RectWidth(r), RectHeight(r));
}

TGridCoord TCustomGrid::CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) {
  return {CalcMaxCell(info.Horz, coord.X), CalcMaxCell(info.Vert, coord.Y)};
}

// The layout is worked out afresh on each call. Code that converts many rectangles should get one
// TGridDrawInfo and use GridRectToScreen with it.
void TCustomGrid::GridRectToScreenRect(const TGridRect& g, TRect& s, bool includeLine) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  s = GridRectToScreen(info, g, includeLine);
}

TRect TCustomGrid::BoxRect(int aLeft, int aTop, int aRight, int aBottom) {
  TRect r;
  GridRectToScreenRect(TGridRect{aLeft, aTop, aRight, aBottom}, r, false);
  return r;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) { return BoxRect(ACol, ARow, ACol, ARow); }

TGridCoord TCustomGrid::MouseCoord(int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord c{CoordOnAxis(info.Horz, X), CoordOnAxis(info.Vert, Y)};
  // A point beyond the cells on one axis is no cell at all, so both coordinates become -1. Callers
  // need to test only one of them.
  if (c.X < 0)
    c.Y = -1;
  else if (c.Y < 0)
    c.X = -1;
  return c;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

// Counts the scrollable columns that are fully visible, without the fixed ones. With LeftCol 2 and
// column 6 the last to fit, the result is 5.
int TCustomGrid::VisibleColCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.LastFullVisibleCell - LeftCol() + 1;
}

int TCustomGrid::VisibleRowCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.LastFullVisibleCell - TopRow() + 1;
}

int TCustomGrid::GridWidth() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.GridBoundary;
}

int TCustomGrid::GridHeight() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.GridBoundary;
}

// ---- Selection, cursor and scrolling ------------------------------------------------------------

TGridRect TCustomGrid::Selection() const {
  TGridRect r;
  r.Left = std::min(current_.X, anchor_.X);
  r.Right = std::max(current_.X, anchor_.X);
  r.Top = std::min(current_.Y, anchor_.Y);
  r.Bottom = std::max(current_.Y, anchor_.Y);
  return r;
}

// Both corners must lie inside the grid, fixed cells included. The anchor takes the top-left
// corner and the cursor the bottom-right one. SelectCell is not asked, nothing scrolls, and the
// editor is not updated.
void TCustomGrid::SetSelection(const TGridRect& v) {
  auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < colCount_ && r < rowCount_; };
  if (!inside(v.Left, v.Top)) GridIndexError(v.Left, v.Top);
  if (!inside(v.Right, v.Bottom)) GridIndexError(v.Right, v.Bottom);
  TGridRect old = Selection();
  anchor_ = {v.Left, v.Top};
  current_ = {v.Right, v.Bottom};
  SelectionMoved(old);
}

// Expects the selection as it was before the move, so callers must save it before they touch
// current_ or anchor_. Both the old and the new area are repainted.
void TCustomGrid::SelectionMoved(const TGridRect& oldSel) {
  if (!handle_) return;
  InvalidateRect(oldSel);
  InvalidateRect(Selection());
}

void TCustomGrid::SetCol(int v) {
  if (v != current_.X) FocusCell(v, current_.Y, true);
}

void TCustomGrid::SetRow(int v) {
  if (v != current_.Y) FocusCell(current_.X, v, true);
}

// The cursor move for user actions and for SetCol and SetRow. MoveCurrent returns nothing, so
// UpdateEdit and Click follow even when SelectCell refused the cell.
void TCustomGrid::FocusCell(int ACol, int ARow, bool moveAnchor) {
  MoveCurrent(ACol, ARow, moveAnchor, true);
  UpdateEdit();
  Click();
}

// Raises for a cell outside the grid, but returns quietly with nothing changed when SelectCell
// refuses. The anchor follows the cursor unless the caller wants to extend a range and
// goRangeSelect allows it.
void TCustomGrid::MoveCurrent(int ACol, int ARow, bool moveAnchor, bool show) {
  if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_) GridIndexError(ACol, ARow);
  if (!SelectCell(ACol, ARow)) return;
  TGridRect old = Selection();
  current_ = {ACol, ARow};
  if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
  if (moveAnchor || !options_.Contains(goRangeSelect)) {
    // The anchor copies the cursor before the row selection moves the cursor's column below. With
    // 5 columns, 1 of them fixed, and goRowSelect, a move to (3, 2) gives anchor (4, 2) and cursor
    // (1, 2), so columns 1 to 4 are selected.
    anchor_ = current_;
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
  }
  if (options_.Contains(goRowSelect)) current_.X = fixedCols_;
  if (show) ClampInView(current_);
  SelectionMoved(old);
}

// Extends the selection by moving the anchor while the cursor stays. Without goRangeSelect there
// is no range to extend, so it becomes an ordinary cursor move. The range path neither checks the
// bounds nor asks SelectCell.
void TCustomGrid::MoveAnchor(const TGridCoord& newAnchor) {
  if (!options_.Contains(goRangeSelect)) {
    MoveCurrent(newAnchor.X, newAnchor.Y, true, true);
    return;
  }
  TGridRect old = Selection();
  anchor_ = newAnchor;
  if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
  // Uses the cell asked for, not anchor_, whose column may just have become the last one.
  // Otherwise selecting rows would scroll the grid sideways.
  ClampInView(newAnchor);
  SelectionMoved(old);
}

void TCustomGrid::MoveColRow(int ACol, int ARow, bool moveAnchor, bool show) {
  MoveCurrent(ACol, ARow, moveAnchor, show);
}

// Scrolls only as far as needed to show c. A cell before the visible area becomes the new first
// cell; a cell after it takes the position from CalcMaxTopLeft. An axis on which c is fixed keeps
// its scroll position, since fixed cells do not scroll. Without a window nothing happens.
void TCustomGrid::ClampInView(const TGridCoord& c) {
  if (!handle_) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  if (c.X > info.Horz.LastFullVisibleCell || c.Y > info.Vert.LastFullVisibleCell || c.X < LeftCol() ||
      c.Y < TopRow()) {
    TGridCoord maxTopLeft = CalcMaxTopLeft(c, info);
    int left = topLeft_.X, top = topLeft_.Y;
    if (c.X >= fixedCols_) {
      if (c.X < LeftCol())
        left = c.X;
      else if (c.X > info.Horz.LastFullVisibleCell)
        left = maxTopLeft.X;
    }
    if (c.Y >= fixedRows_) {
      if (c.Y < TopRow())
        top = c.Y;
      else if (c.Y > info.Vert.LastFullVisibleCell)
        top = maxTopLeft.Y;
    }
    MoveTopLeft(left, top);
  }
}

int TCustomGrid::ClampLeft(int v) {
  int maxLeft = fixedCols_;
  if (handle_) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxLeft = CalcMaxCell(info.Horz, colCount_ - 1);
  } else {
    // Without a window the client area is not settled, so any scrollable column is accepted.
    // UpdateScrollRange corrects the position once the window is made.
    maxLeft = colCount_ - 1;
  }
  return std::clamp(v, fixedCols_, std::max(fixedCols_, maxLeft));
}

int TCustomGrid::ClampTop(int v) {
  int maxTop = fixedRows_;
  if (handle_) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxTop = CalcMaxCell(info.Vert, rowCount_ - 1);
  } else {
    maxTop = rowCount_ - 1;
  }
  return std::clamp(v, fixedRows_, std::max(fixedRows_, maxTop));
}

// An index outside the grid raises, while one that is merely out of scrolling range is adjusted.
// Row 0 under 2 fixed rows becomes 2, and a row too near the end becomes the last allowed top row.
void TCustomGrid::SetTopRow(int v) {
  if (v < 0 || v >= rowCount_) GridIndexError(LeftCol(), v);
  v = ClampTop(v);
  if (v != topLeft_.Y) MoveTopLeft(topLeft_.X, v);
}

void TCustomGrid::SetLeftCol(int v) {
  if (v < 0 || v >= colCount_) GridIndexError(v, TopRow());
  v = ClampLeft(v);
  if (v != topLeft_.X) MoveTopLeft(v, topLeft_.Y);
}

// Every change of the scroll position after construction that should be seen goes through here. It
// does no range check, so callers clamp first. The thumb and the repaint need a window, but
// TopLeftChanged also runs without one.
void TCustomGrid::MoveTopLeft(int aLeft, int aTop) {
  if (aLeft == topLeft_.X && aTop == topLeft_.Y) return;
  TGridCoord old = topLeft_;
  topLeft_ = {aLeft, aTop};
  if (handle_) {
    UpdateScrollPos();
    ScrollData(aLeft - old.X, aTop - old.Y);
  }
  TopLeftChanged();
}

// Gets the distance in cells, not pixels. The base grid repaints everything whatever the distance.
void TCustomGrid::ScrollData(int, int) { InvalidateGrid(); }

void TCustomGrid::TopLeftChanged() {
  // The open editor is a window of its own and does not move with the painted cells, so it is
  // placed on the cursor cell again.
  if (editorMode_ && inplaceEdit_) inplaceEdit_->UpdateLoc(CellRect(Col(), Row()));
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// The thumb runs from 0 to 127 over the scrollable range.
void TCustomGrid::UpdateScrollPos() {
  // Silent while UpdateScrollRange works, because the ranges are not final then; that method calls
  // here itself when it is done.
  if (!handle_ || inScrollUpdate_) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  auto pos = ThumbPos;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) {
    int p = pos(topLeft_.Y, fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
    // Setting the position redraws the bar, so it is skipped when the thumb already stands there.
    if (GetScrollPos(handle_, SB_VERT) != p) SetScrollPos(handle_, SB_VERT, p, TRUE);
  }
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) {
    int p = pos(topLeft_.X, fixedCols_, CalcMaxCell(info.Horz, colCount_ - 1));
    if (GetScrollPos(handle_, SB_HORZ) != p) SetScrollPos(handle_, SB_HORZ, p, TRUE);
  }
}

// A bar shows while not all scrollable cells of its axis fit; showing one narrows the
// other axis. The need is worked out from the client area without bars, so two bars shown
// at a smaller size do not keep each other once the cells fit.
void TCustomGrid::UpdateScrollRange() {
  // Showing or hiding a bar changes the client area, and the WM_SIZE that follows leads back here.
  // The flag stops that inner call.
  if (!handle_ || inScrollUpdate_) return;
  inScrollUpdate_ = true;
  try {
    const LONG style = GetWindowLongW(handle_, GWL_STYLE);
    const int barW = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
    RECT client{};
    GetClientRect(handle_, &client);
    // The client area excludes a bar that is showing, so its width or height is added back to get
    // the size without bars.
    const int plainW = client.right + ((style & WS_VSCROLL) ? barW : 0);
    const int plainH = client.bottom + ((style & WS_HSCROLL) ? barH : 0);
    const bool wantV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    const bool wantH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    bool needV = false, needH = false;
    // A bar found necessary stays so, which makes three rounds enough for two bars. With 200 by
    // 100 pixels and bars of 17, rows that do not fit call for the vertical bar. The second round
    // tries 183 pixels of width, where columns that fitted in 200 may now need the horizontal bar.
    // The third round finds no change and ends the loop.
    for (int round = 0; round < 3; ++round) {
      TGridDrawInfo info;
      CalcDrawInfoXY(info, plainW - (needV ? barW : 0), plainH - (needH ? barH : 0));
      const bool v = needV || (wantV && CalcMaxCell(info.Vert, rowCount_ - 1) > fixedRows_);
      const bool h = needH || (wantH && CalcMaxCell(info.Horz, colCount_ - 1) > fixedCols_);
      if (v == needV && h == needH) break;
      needV = v;
      needH = h;
    }
    auto apply = [&](int bar, bool need) {
      int lo = 0, hi = 0;
      GetScrollRange(handle_, bar, &lo, &hi);
      // An empty range, 0 to 0, makes Windows hide the bar.
      const int newHi = need ? kScrollThumbMax : 0;
      if (hi != newHi) SetScrollRange(handle_, bar, 0, newHi, TRUE);
    };
    apply(SB_VERT, needV);
    apply(SB_HORZ, needH);
    // A larger client area may leave the scroll position beyond its new maximum.
    TGridDrawInfo info;
    // Measured again because the bars just set have changed the real client area.
    CalcDrawInfo(info);
    int maxLeft = std::max(fixedCols_, CalcMaxCell(info.Horz, colCount_ - 1));
    int maxTop = std::max(fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
    // The flag is lifted before the move, since MoveTopLeft and the call after it reach
    // UpdateScrollPos, which does nothing while it is set.
    inScrollUpdate_ = false;
    if (topLeft_.X > maxLeft || topLeft_.Y > maxTop)
      MoveTopLeft(std::min(topLeft_.X, maxLeft), std::min(topLeft_.Y, maxTop));
    UpdateScrollPos();
  } catch (...) {
    inScrollUpdate_ = false;
    throw;
  }
  inScrollUpdate_ = false;
}

// Translates a scroll bar message into a new first cell. ScrollBarTarget works out the cell for
// the axis and returns false when the grid is to stay where it is.
void TCustomGrid::ModifyScrollBar(int bar, int code, int pos) {
  if (!handle_) return;
  // When the user lets go, the thumb is put where the actual scroll position belongs, as a drag
  // can end between two cells' positions.
  if (code == SB_ENDSCROLL) {
    UpdateScrollPos();
    return;
  }
  bool vert = bar == SB_VERT;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int target = 0;
  if (!ScrollBarTarget(vert ? info.Vert : info.Horz, code, pos, options_.Contains(goThumbTracking), target))
    return;
  if (vert)
    MoveTopLeft(topLeft_.X, target);
  else
    MoveTopLeft(target, topLeft_.Y);
}

// ---- Rows and columns ---------------------------------------------------------------------------

void TCustomGrid::MoveColumn(int from, int to) {
  if (from == to) return;
  if (from < 0 || to < 0 || from >= colCount_ || to >= colCount_) GridIndexError(std::max(from, to), 0);
  colWidths_.Move(from, to);
  tabStops_.Move(from, to);
  MoveAdjust(current_.X, from, to);
  MoveAdjust(anchor_.X, from, to);
  // -1 means that the editor has no cell, and must not be renumbered.
  if (inplaceCol_ != -1) MoveAdjust(inplaceCol_, from, to);
  InvalidateGrid();
  ColumnMoved(from, to);
  // With default widths throughout, a move changes no geometry, so the repaint asked for above is
  // enough.
  if (colWidths_.Individual()) ColWidthsChanged();
  UpdateEdit();
}

void TCustomGrid::MoveRow(int from, int to) {
  if (from == to) return;
  if (from < 0 || to < 0 || from >= rowCount_ || to >= rowCount_) GridIndexError(0, std::max(from, to));
  rowHeights_.Move(from, to);
  MoveAdjust(current_.Y, from, to);
  MoveAdjust(anchor_.Y, from, to);
  if (inplaceRow_ != -1) MoveAdjust(inplaceRow_, from, to);
  InvalidateGrid();
  RowMoved(from, to);
  if (rowHeights_.Individual()) RowHeightsChanged();
  UpdateEdit();
}

void TCustomGrid::ColumnMoved(int from, int to) {
  if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TCustomGrid::RowMoved(int from, int to) {
  if (OnRowMoved) OnRowMoved(this, from, to);
}

// An index equal to the row count appends. With 5 rows, InsertRow(2) makes 6 and moves row 5 to 2,
// which also reports RowMoved(5, 2). InsertRow(5) ends in MoveRow(5, 5), which returns at once and
// reports nothing.
void TCustomGrid::InsertRow(int index) {
  if (index < 0 || index > rowCount_) GridIndexError(0, index);
  // The new row appears at the end with default height and moves into place.
  SetRowCount(rowCount_ + 1);
  rowHeights_.Set(rowCount_ - 1, defaultRowHeight_, rowCount_, defaultRowHeight_);
  MoveRow(rowCount_ - 1, index);
}

// The row moves to the end and is cut off there, so the rows below it close up with their own
// heights. RowMoved is reported on the way unless it was the last row already.
void TCustomGrid::DeleteRow(int ARow) {
  if (ARow < 0 || ARow >= rowCount_) GridIndexError(0, ARow);
  MoveRow(ARow, rowCount_ - 1);
  SetRowCount(rowCount_ - 1);
}

void TCustomGrid::DeleteColumn(int ACol) {
  if (ACol < 0 || ACol >= colCount_) GridIndexError(ACol, 0);
  MoveColumn(ACol, colCount_ - 1);
  SetColCount(colCount_ - 1);
}

// Defaults of the drag hooks for descendants: true lets the drag go on, and the two indices are
// references so that an override can change them.
bool TCustomGrid::BeginColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::BeginRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::CheckColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::CheckRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndRowDrag(int&, int&, TPoint) { return true; }

// Asked by MoveCurrent before anything changes, so a handler still finds the old cursor in Col and
// Row. Without a handler each cell may be selected.
bool TCustomGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

// ---- Window -------------------------------------------------------------------------------------

void TCustomGrid::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style |= WS_TABSTOP;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) p.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) p.Style |= WS_HSCROLL;
  // Assigned, not added, so class styles set by the base are dropped. CS_DBLCLKS is what makes
  // Windows send double-click messages.
  p.WindowClass.style = CS_DBLCLKS;
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// Runs again after every RecreateWnd, so the bars are always set up from the current sizes. It
// calls UpdateScrollRange directly and does not wait for an open BeginSizeUpdate.
void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // Both bars start hidden; the ranges decide.
  SetScrollRange(handle_, SB_VERT, 0, 0, FALSE);
  SetScrollRange(handle_, SB_HORZ, 0, 0, FALSE);
  UpdateScrollRange();
}

void TCustomGrid::SetBounds(int l, int t, int w, int h) { TCustomControl::SetBounds(l, t, w, h); }

// ---- Messages -----------------------------------------------------------------------------------

void TCustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS;
      // A grid that selects whole rows asks for the arrow keys only; Tab and characters stay with
      // the dialog handling.
      if (options_.Contains(goRowSelect)) return;
      if (options_.Contains(goTabs)) m.Result |= DLGC_WANTTAB;
      if (options_.Contains(goEditing)) m.Result |= DLGC_WANTCHARS;
      return;
    case WM_CHAR: {
      uint8_t b = 0;
      // Only backspace (8) and codes from 32 up open the editor. Enter (13) and Escape (27) go to
      // the base class, as do characters that have no Windows-1252 code.
      if (options_.Contains(goEditing) && Utf16ToCp1252(static_cast<char16_t>(m.WParam), b) &&
          (b == 8 || b >= 32)) {
        // The editor opens and receives the character (its key press goes through the grid).
        ShowEditorChar(static_cast<char>(b));
        return;
      }
      TCustomControl::Dispatch(m);
      return;
    }
    case WM_HSCROLL:
      // LParam is null for the window's own bars. A scroll bar control passes its handle there and
      // is left to the base class.
      if (reinterpret_cast<HWND>(m.LParam) == nullptr) {
        ModifyScrollBar(SB_HORZ, LOWORD(m.WParam), HIWORD(m.WParam));
        return;
      }
      break;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(m.LParam) == nullptr) {
        ModifyScrollBar(SB_VERT, LOWORD(m.WParam), HIWORD(m.WParam));
        return;
      }
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      UpdateScrollRange();
      if (editorMode_ && inplaceEdit_ && inplaceCol_ != -1) inplaceEdit_->UpdateLoc(CellRect(Col(), Row()));
      return;
    case WM_SETCURSOR:
      // The splitter cursor appears only over the client area and while no sizing or other action
      // is running. Result 1 tells Windows that the cursor is set, so the default one does not
      // replace it.
      if (reinterpret_cast<HWND>(m.WParam) == handle_ && LOWORD(m.LParam) == HTCLIENT &&
          gridState_ == gsNormal && Screen) {
        TPoint p = ScreenToClient(MouseCursorPos());
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState state = gsNormal;
        int index = 0, pos = 0, ofs = 0;
        CalcSizingState(p.x, p.y, state, index, pos, ofs, info);
        if (state == gsRowSizing || state == gsColSizing) {
          ::SetCursor(Screen->Cursors(state == gsRowSizing ? crVSplit : crHSplit));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      // WParam is the window that lost the focus. When that is the editor, the focus only moved
      // within the grid, and the selection needs no repaint.
      if (!inplaceEdit_ || reinterpret_cast<HWND>(m.WParam) != inplaceEdit_->handle_) {
        InvalidateRect(Selection());
        UpdateEdit();
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      if (handle_) InvalidateRect(Selection());
      // WParam is the window receiving the focus. The editor stays visible when it is the one
      // taking over.
      if (inplaceEdit_ && reinterpret_cast<HWND>(m.WParam) != inplaceEdit_->handle_) inplaceEdit_->Hide();
      return;
    case WM_COMMAND:
      if (inplaceEdit_ && reinterpret_cast<HWND>(m.LParam) == inplaceEdit_->handle_) {
        // Only a change of the text matters here; the editor's other notifications end without
        // effect. settingEditText_ marks text being set by code, which must not come back as user
        // input.
        if (HIWORD(m.WParam) == EN_CHANGE && !settingEditText_) UpdateText();
        return;
      }
      break;
    case WM_TIMER:
      if (m.WParam == kScrollTimer) {
        TimedScroll();
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      // The base goes first because handling the click may create the editor that is stamped with
      // the message time below.
      TCustomControl::Dispatch(m);
      // A second click that lands in the editor just opened counts as a double click.
      if (inplaceEdit_) inplaceEdit_->clickTime_ = GetMessageTime();
      return;
    case CM_CANCELMODE:
      // The editor hears of it first (an open list closes).
      if (inplaceEdit_) {
        // The editor works on a copy, so whatever it writes into the message does not reach the
        // grid's own handling.
        TMessage copy = m;
        inplaceEdit_->WndProc(copy);
      }
      CancelMode();
      break;
    case WM_CANCELMODE:
      CancelMode();
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}
