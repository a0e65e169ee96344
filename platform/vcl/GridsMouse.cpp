// The base grid's mouse: sizing and moving lines and titles, selecting, scrolling while held, the wheel.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/GridsInternal.h"

using namespace gridaxis;
using namespace gridsunit;

// Inverts the pixels, so a second call at the same sizingPos_ removes the line. Callers therefore
// draw once to erase, change the position, and draw again.
void TCustomGrid::DrawSizingLine(const TGridDrawInfo& info) {
  if (!handle_) return;
  HDC dc = GetDC(handle_);
  if (gridState_ == gsRowSizing)
    PatBlt(dc, 0, sizingPos_, info.Horz.GridBoundary, 2, DSTINVERT);
  else
    PatBlt(dc, sizingPos_, 0, 2, info.Vert.GridBoundary, DSTINVERT);
  ReleaseDC(handle_, dc);
}

void TCustomGrid::DrawMove() {
  if (!handle_) return;
  // A bar on the edge where the dragged line will land.
  TRect r = gridState_ == gsRowMoving ? CellRect(0, movePos_) : CellRect(movePos_, 0);
  // A target that is scrolled out of view has no rectangle, and no bar is drawn.
  if (IsRectEmpty(&r)) return;
  HDC dc = GetDC(handle_);
  if (gridState_ == gsRowMoving) {
    // A line dragged forward lands behind its target and one dragged back lands before it. Moving
    // row 2 to 5 marks the bottom of row 5; moving row 5 to 2 marks the top of row 2.
    int y = movePos_ > moveIndex_ ? r.bottom : r.top;
    PatBlt(dc, 0, y - 1, GridWidth(), 3, DSTINVERT);
  } else {
    int x = movePos_ > moveIndex_ ? r.right : r.left;
    PatBlt(dc, x - 1, 0, 3, GridHeight(), DSTINVERT);
  }
  ReleaseDC(handle_, dc);
}

void TCustomGrid::CalcSizingState(int X, int Y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                  TGridDrawInfo& fixedInfo) {
  auto axisState = [&](const TGridAxisDrawInfo& a, int pos, TGridState newState) {
    if (SizingOnAxis(a, pos, index, sizingPos, sizingOfs)) state = newState;
  };
  // The results are reset first, so each early return means that no line is being sized.
  state = gsNormal;
  index = -1;
  if (!options_.Contains(goColSizing) && !options_.Contains(goRowSizing)) return;
  // Columns are sized from the title rows only, and rows from the fixed columns only. A point to
  // the right of the fixed columns is settled here when column sizing is on, and the row test is
  // not tried.
  if (X > fixedInfo.Horz.FixedBoundary && options_.Contains(goColSizing)) {
    if (Y >= fixedInfo.Vert.FixedBoundary) return;
    axisState(fixedInfo.Horz, X, gsColSizing);
  } else if (Y > fixedInfo.Vert.FixedBoundary && options_.Contains(goRowSizing)) {
    if (X >= fixedInfo.Horz.FixedBoundary) return;
    axisState(fixedInfo.Vert, Y, gsRowSizing);
  }
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  if (!ComponentState().Contains(csDesigning) && (CanFocus() || !GetParentForm(this))) {
    SetFocus();
    if (!IsActiveControl()) {
      // The focus was refused, for instance by the control being left, so the press is dropped and
      // the capture released before any drag starts.
      SetMouseCapture(false);
      return;
    }
  }
  if (button == mbLeft && shift.Contains(ssDouble)) {
    DblClick();
  } else if (button == mbLeft) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // Writes gridState_ directly, so a hit on a border has already switched the grid to sizing
    // when the test below runs.
    CalcSizingState(X, Y, gridState_, sizingIndex_, sizingPos_, sizingOfs_, info);
    if (gridState_ != gsNormal) {
      // Sizing starts; OnMouseDown is not told, as on the platform.
      DrawSizingLine(info);
      return;
    }
    TGridCoord hit = MouseCoord(X, Y);
    if (hit.X >= fixedCols_ && hit.Y >= fixedRows_) {
      if (options_.Contains(goEditing)) {
        // The first click on a cell moves to it; a click on the cell that is already current opens
        // the editor. UpdateEdit in the other branch shows the editor only if editorMode_ was
        // already on.
        if (hit.X == current_.X && hit.Y == current_.Y) {
          ShowEditor();
        } else {
          MoveCurrent(hit.X, hit.Y, true, true);
          UpdateEdit();
        }
        Click();
      } else {
        gridState_ = gsSelecting;
        // Ticks every 60 milliseconds while the button is held, so that scrolling goes on when the
        // mouse rests outside the cells.
        SetTimer(handle_, kScrollTimer, 60, nullptr);
        timerActive_ = true;
        if (shift.Contains(ssShift))
          MoveAnchor(hit);
        else
          MoveCurrent(hit.X, hit.Y, true, true);
      }
    } else if (options_.Contains(goRowMoving) && hit.X >= 0 && hit.X < fixedCols_ && hit.Y >= fixedRows_) {
      moveIndex_ = hit.Y;
      movePos_ = moveIndex_;
      if (BeginRowDrag(moveIndex_, movePos_, Point(X, Y))) {
        gridState_ = gsRowMoving;
        // Pending painting has to finish before the bar is inverted in. A later paint would wipe
        // the bar, and the next call meant to erase it would draw it instead.
        Update();
        DrawMove();
        moveDrawn_ = true;
        SetTimer(handle_, kScrollTimer, 60, nullptr);
        timerActive_ = true;
      }
    } else if (options_.Contains(goColMoving) && hit.Y >= 0 && hit.Y < fixedRows_ && hit.X >= fixedCols_) {
      moveIndex_ = hit.X;
      movePos_ = moveIndex_;
      if (BeginColumnDrag(moveIndex_, movePos_, Point(X, Y))) {
        gridState_ = gsColMoving;
        Update();
        DrawMove();
        moveDrawn_ = true;
        SetTimer(handle_, kScrollTimer, 60, nullptr);
        timerActive_ = true;
      }
    }
  }
  try {
    TCustomControl::MouseDown(button, shift, X, Y);
  } catch (...) {
    // Undoes whatever the press began: the timer, the drawn bar or line, and the state.
    CancelMode();
    throw;
  }
}

void TCustomGrid::MouseMove(TShiftState shift, int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  switch (gridState_) {
    case gsSelecting: {
      TGridCoord hit = MouseCoord(X, Y);
      // One cell past the last fully visible one is allowed, so a partly visible cell can be
      // selected. Anything further is left to TimedScroll. An unchanged cell is skipped.
      if (hit.X >= fixedCols_ && hit.Y >= fixedRows_ && hit.X <= info.Horz.LastFullVisibleCell + 1 &&
          hit.Y <= info.Vert.LastFullVisibleCell + 1 && (hit.X != anchor_.X || hit.Y != anchor_.Y))
        MoveAnchor(hit);
      break;
    }
    case gsColMoving:
    case gsRowMoving: {
      // The title is dragged along its own axis; the other coordinate does not matter.
      bool cols = gridState_ == gsColMoving;
      const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
      int target = CoordOnAxis(a, cols ? X : Y);
      if (target >= a.FixedCellCount && target <= a.LastFullVisibleCell + 1 && target != movePos_) {
        int pos = target;
        bool ok =
            cols ? CheckColumnDrag(moveIndex_, pos, Point(X, Y)) : CheckRowDrag(moveIndex_, pos, Point(X, Y));
        if (ok) {
          // Erasing depends on the old movePos_, so it comes before the new target is stored.
          if (moveDrawn_) DrawMove();
          movePos_ = pos;
          DrawMove();
          moveDrawn_ = true;
        }
      }
      break;
    }
    case gsRowSizing:
    case gsColSizing:
      DrawSizingLine(info);
      sizingPos_ = (gridState_ == gsRowSizing ? Y : X) + sizingOfs_;
      DrawSizingLine(info);
      break;
    default:
      break;
  }
  TCustomControl::MouseMove(shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  try {
    TGridDrawInfo info;
    switch (gridState_) {
      case gsSelecting:
        // Takes the release point into the selection before the timer stops.
        MouseMove(shift, X, Y);
        if (timerActive_) KillTimer(handle_, kScrollTimer);
        timerActive_ = false;
        UpdateEdit();
        Click();
        break;
      case gsRowSizing:
      case gsColSizing: {
        CalcDrawInfo(info);
        DrawSizingLine(info);
        bool cols = gridState_ == gsColSizing;
        const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
        // Finds where the sized line begins, counting from 0 for fixed lines and from the first
        // visible one otherwise. With a fixed boundary of 50, first column 3 of width 60 and
        // 1-pixel lines, column 4 starts at 50 + 61 = 111; a sizing line at 191 makes it 80 wide.
        int start = sizingIndex_ < a.FixedCellCount ? 0 : a.FixedBoundary;
        int from = sizingIndex_ < a.FixedCellCount ? 0 : a.FirstGridCell;
        for (int i = from; i < sizingIndex_; ++i) start += a.GetExtent(i) + a.EffectiveLineWidth;
        int newSize = sizingPos_ - start;
        gridState_ = gsNormal;
        // Dragging to the start of the line or before it gives 1 or less, and the old size is
        // kept.
        if (newSize > 1 && sizingIndex_ >= 0) {
          if (cols && sizingIndex_ < colCount_)
            SetColWidths(sizingIndex_, newSize);
          else if (!cols && sizingIndex_ < rowCount_)
            SetRowHeights(sizingIndex_, newSize);
        }
        break;
      }
      case gsColMoving:
      case gsRowMoving: {
        bool cols = gridState_ == gsColMoving;
        if (timerActive_) KillTimer(handle_, kScrollTimer);
        timerActive_ = false;
        // The bar is erased while the picture beneath it is still the same; the end of the drag
        // may change the grid.
        if (moveDrawn_) DrawMove();
        moveDrawn_ = false;
        gridState_ = gsNormal;
        bool ok = cols ? EndColumnDrag(moveIndex_, movePos_, Point(X, Y))
                       : EndRowDrag(moveIndex_, movePos_, Point(X, Y));
        if (ok && moveIndex_ != movePos_) {
          if (cols)
            MoveColumn(moveIndex_, movePos_);
          else
            MoveRow(moveIndex_, movePos_);
        }
        UpdateEdit();
        break;
      }
      default:
        UpdateEdit();
        break;
    }
    TCustomControl::MouseUp(button, shift, X, Y);
  } catch (...) {
    // A failing handler must not leave the grid in a drag state, or the next mouse move would
    // carry on with it.
    gridState_ = gsNormal;
    throw;
  }
  gridState_ = gsNormal;
}

// Ends a drag without applying it: the timer is stopped and the inverted line or bar erased, but
// no size, order or selection is changed. The state is reset last, as the drawing still reads it.
void TCustomGrid::CancelMode() {
  TGridDrawInfo info;
  switch (gridState_) {
    case gsSelecting:
      if (timerActive_ && handle_) KillTimer(handle_, kScrollTimer);
      timerActive_ = false;
      break;
    case gsRowSizing:
    case gsColSizing:
      CalcDrawInfo(info);
      DrawSizingLine(info);
      break;
    case gsColMoving:
    case gsRowMoving:
      if (timerActive_ && handle_) KillTimer(handle_, kScrollTimer);
      timerActive_ = false;
      if (moveDrawn_) DrawMove();
      moveDrawn_ = false;
      break;
    default:
      break;
  }
  gridState_ = gsNormal;
}

// While the button is held beyond the visible cells, the grid scrolls one line per tick:
// a selection grows that way, a dragged title's target follows.
void TCustomGrid::TimedScroll() {
  // A negative key state means the button is down. Ticks that come after its release do nothing.
  if (GetKeyState(VK_LBUTTON) >= 0) return;
  TPoint p = ScreenToClient(MouseCursorPos());
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int dx = 0, dy = 0;
  if (p.x < info.Horz.FixedBoundary)
    dx = -1;
  else if (p.x > info.Horz.FullVisBoundary)
    dx = 1;
  if (p.y < info.Vert.FixedBoundary)
    dy = -1;
  else if (p.y > info.Vert.FullVisBoundary)
    dy = 1;
  if (gridState_ == gsSelecting) {
    if (dx != 0 || dy != 0) {
      // The clamp keeps the selection off the fixed cells and inside the grid. With 10 columns, an
      // anchor at 9 and dx of 1 stays at 9.
      int col = std::clamp(anchor_.X + dx, fixedCols_, colCount_ - 1);
      int row = std::clamp(anchor_.Y + dy, fixedRows_, rowCount_ - 1);
      MoveAnchor({col, row});
    }
    return;
  }
  if (gridState_ != gsColMoving && gridState_ != gsRowMoving) return;
  bool cols = gridState_ == gsColMoving;
  int d = cols ? dx : dy;
  if (d == 0) return;
  const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
  int first = a.FirstGridCell;
  // The lower bound is forced in here because std::clamp needs its low limit not to exceed the
  // high one.
  int maxFirst = std::max(a.FixedCellCount, CalcMaxCell(a, a.GridCellCount - 1));
  int newFirst = std::clamp(first + d, a.FixedCellCount, maxFirst);
  if (newFirst == first) return;
  // The bar must be gone before the view scrolls, or its inverted pixels could no longer be
  // matched. The bar is drawn again only after Update has painted the new view.
  if (moveDrawn_) DrawMove();
  moveDrawn_ = false;
  if (cols)
    MoveTopLeft(newFirst, topLeft_.Y);
  else
    MoveTopLeft(topLeft_.X, newFirst);
  Update();
  // Scrolling changed the visible lines, so the target below is taken from fresh measurements.
  CalcDrawInfo(info);
  const TGridAxisDrawInfo& b = cols ? info.Horz : info.Vert;
  int pos = d < 0 ? b.FirstGridCell : b.LastFullVisibleCell;
  bool ok = cols ? CheckColumnDrag(moveIndex_, pos, p) : CheckRowDrag(moveIndex_, pos, p);
  // A refused target leaves movePos_ as it was, and the bar is drawn there if that line is in
  // view.
  if (ok) movePos_ = pos;
  DrawMove();
  moveDrawn_ = true;
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  if (TCustomControl::DoMouseWheel(shift, delta, pos)) return true;
  return delta < 0 ? DoMouseWheelDown(shift, pos) : DoMouseWheelUp(shift, pos);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState, TPoint) {
  // The wheel moves the current row and not just the view. It reports the message as handled even
  // on the last row, where nothing moves.
  if (Row() < rowCount_ - 1) SetRow(Row() + 1);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState, TPoint) {
  if (Row() > fixedRows_) SetRow(Row() - 1);
  return true;
}
