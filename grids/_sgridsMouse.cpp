// The grid core's mouse: sizing rows and columns, dragging them with a picture and the drop
// arrows, clicks into cells and second lines.
#include <algorithm>

#include "core/UProcessTools.h"
#include "grids/_sgrids.h"
#include "platform/vcl/Forms.h"

using namespace gridaxis;

namespace _sgrids {

namespace {

// A dragged line's drop position exists up to this far outside the title row (column).
constexpr int kDropSlack = 11;
constexpr int kRowDragImageWidth = 250;

}  // namespace

// ---- Mouse: sizing -------------------------------------------------------------------------------

void T_CustomGrid::CalcSizingState(int X, int Y, TGridState& state, int& index, int& sizingPos,
                                   int& sizingOfs, TGridDrawInfo& fixedInfo) {
  // Sizing starts only from the fixed areas: columns from the title rows, rows from the fixed
  // columns. The position and offset count only if the state comes back other than gsNormal.
  state = gsNormal;
  index = -1;
  TGridOptions o = options_;
  // At design time rows and columns can be sized whatever the options say.
  if (ComponentState().Contains(csDesigning)) o = o + TGridOptions{goRowSizing, goColSizing};
  if (X > fixedInfo.Horz.FixedBoundary && o.Contains(goColSizing)) {
    if (Y < fixedInfo.Vert.FixedBoundary && SizingOnAxis(fixedInfo.Horz, X, index, sizingPos, sizingOfs))
      state = gsColSizing;
  } else if (Y > fixedInfo.Vert.FixedBoundary && o.Contains(goRowSizing)) {
    if (X < fixedInfo.Horz.FixedBoundary && SizingOnAxis(fixedInfo.Vert, Y, index, sizingPos, sizingOfs))
      state = gsRowSizing;
  }
}

// A dotted navy line drawn in xor: drawing it twice takes it away.
void T_CustomGrid::DrawSizingLine() {
  // Draws straight to the window, outside Paint. The calls must come in pairs with the same
  // sizingPos_ and gridState_, or a line stays on the screen.
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  HDC dc = GetDC(handle_);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 128));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  int oldRop = SetROP2(dc, R2_XORPEN);
  int oldBk = SetBkMode(dc, TRANSPARENT);
  if (gridState_ == gsRowSizing) {
    MoveToEx(dc, 0, sizingPos_, nullptr);
    LineTo(dc, info.Horz.GridBoundary, sizingPos_);
  } else {
    MoveToEx(dc, sizingPos_, 0, nullptr);
    LineTo(dc, sizingPos_, info.Vert.GridBoundary);
  }
  // The old pen goes back before the new one is deleted, since GDI objects must not be deleted
  // while selected into a device context.
  SetBkMode(dc, oldBk);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(handle_, dc);
}

void T_CustomGrid::EndSizing(int X, int Y) {
  // Takes the last line away. This has to come before gridState_ is reset, because the state
  // decides whether the line runs across or down.
  DrawSizingLine();
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const bool cols = gridState_ == gsColSizing;
  gridState_ = gsNormal;
  const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
  int start = sizingIndex_ < a.FixedCellCount ? 0 : a.FixedBoundary;
  int from = sizingIndex_ < a.FixedCellCount ? 0 : a.FirstGridCell;
  // Finds the near edge of the sized line. With FixedBoundary 21, first scrolled column 1 of width
  // 50 and lines of 1, column 2 starts at 72, so a sizing position of 132 makes it 60 wide.
  for (int i = from; i < sizingIndex_; ++i) start += a.GetExtent(i) + a.EffectiveLineWidth;
  int newSize = sizingPos_ - start;
  if (sizingIndex_ < 0 || newSize <= 1) return;
  if (!cols) {
    if (sizingIndex_ < rowCount_) SetRowHeight(sizingIndex_, newSize);
    return;
  }
  if (sizingIndex_ >= colCount_) return;
  const bool widened = X > sizingStart_;
  (void)Y;
  // Widening takes room from the columns to the right, so it is refused as a whole when their
  // average is already under the minimum. The widths are read before the new size is set.
  if (widened) {
    std::vector<int> widths(colCount_);
    for (int i = 0; i < colCount_; ++i) widths[i] = ColWidths(i);
    if (!ColumnWideningAllowed(widths, sizingIndex_)) return;
  }
  SetColumnWidth(sizingIndex_, newSize);
  // Only the columns after this one are scaled, so it keeps the size just set unless they cannot
  // take up the whole difference.
  if (widened) FitColumnsToClientWidth(sizingIndex_, true);
}

// ---- Mouse: dragging rows and columns ------------------------------------------------------------

void T_CustomGrid::ShowDropArrows(int index) {
  // The arrows are created on the first drag that needs them and kept for later ones.
  if (!dropInfo_.Arrows[0]) CreateDropArrows(dropInfo_.Arrows, this);
  dropInfo_.Control = this;
  dropInfo_.DragImages = dragImages_.get();
  dropInfo_.FromIndex = dragIndex_;
  dropInfo_.ToIndex = index;
  dropInfo_.AfterLast = false;
  if (dragState_ == gdRow) {
    dropInfo_.Orientation = 1;
    TRect cell = CellRect(0, index);
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The mark lies on the edge where the row will land: dragging row 2 to 5 marks the bottom of
    // row 5, dragging it to 1 marks the top of row 1.
    int y = index > dragIndex_ ? cell.bottom : cell.top;
    dropInfo_.TargetRect = Rect(0, y, info.Horz.GridBoundary, y);
  } else {
    dropInfo_.Orientation = 2;
    dropInfo_.TargetRect = CellRect(index, 0);
  }
  if (dropInfo_.ToIndex == dropInfo_.FromIndex) return;
  // MoveDropArrows toggles, so Shown is tested here and in HideDropArrows; a second call in the
  // same state would do the opposite.
  if (!dropInfo_.Shown) MoveDropArrows(dropInfo_);
}

void T_CustomGrid::HideDropArrows() {
  if (dropInfo_.Shown) MoveDropArrows(dropInfo_);
}

void T_CustomGrid::UpdateDropPosition(int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // Stays -1 when the mouse is away from the title strip, and DropAt then moves nothing.
  int drop = -1;
  if (dragState_ == gdColumn) {
    const TGridAxisDrawInfo& a = info.Horz;
    if (Y >= -kDropSlack && Y < info.Vert.FixedBoundary) {
      if (X < a.FixedBoundary) {
        drop = fixedCols_;
        // Past either end of the scrollable part the grid scrolls by one column for each mouse
        // move, not by a timer.
        if (LeftCol() > fixedCols_) MoveTopLeft(LeftCol() - 1, TopRow());
      } else if (X >= a.FullVisBoundary) {
        if (a.LastFullVisibleCell < colCount_ - 1) MoveTopLeft(LeftCol() + 1, TopRow());
        // The scroll has changed which columns are in view, so the draw info is computed again
        // before the last full one is read.
        CalcDrawInfo(info);
        drop = info.Horz.LastFullVisibleCell;
      } else {
        drop = CoordOnAxis(a, X);
      }
    }
  } else if (dragState_ == gdRow) {
    const TGridAxisDrawInfo& a = info.Vert;
    if (X >= -kDropSlack && X < info.Horz.FixedBoundary) {
      if (Y < a.FixedBoundary) {
        drop = fixedRows_;
        if (TopRow() > fixedRows_) MoveTopLeft(LeftCol(), TopRow() - 1);
      } else if (Y >= a.FullVisBoundary) {
        if (a.LastFullVisibleCell < rowCount_ - 1) MoveTopLeft(LeftCol(), TopRow() + 1);
        CalcDrawInfo(info);
        drop = info.Vert.LastFullVisibleCell;
      } else {
        drop = CoordOnAxis(a, Y);
      }
    }
  }
  if (drop == dropIndex_) return;
  // The arrows toggle: hidden at the old position, shown at the new one.
  HideDropArrows();
  dropIndex_ = drop;
  if (drop >= 0) ShowDropArrows(drop);
}

void T_CustomGrid::CancelDrag() {
  if (dragState_ == gdNone) return;
  HideDropArrows();
  if (dragImages_) dragImages_->EndDrag();
  // The state is cleared before the capture is released, so a nested call caused by losing the
  // capture returns at the first test.
  dragState_ = gdNone;
  dragIndex_ = dropIndex_ = -1;
  if (MouseCapture()) SetMouseCapture(false);
}

void T_CustomGrid::DropAt(TPoint) {
  // Copied first because CancelDrag resets these fields. The arrows and the picture are gone
  // before the row or column moves.
  const TGridDragState state = dragState_;
  const int from = dragIndex_, to = dropIndex_;
  CancelDrag();
  if (to < 0 || to == from) return;
  try {
    if (state == gdRow)
      MoveRow(from, to);
    else
      MoveColumn(from, to);
  } catch (...) {
    // A line that cannot move stays where it is.
  }
  if (state == gdRow && CanFocus()) SetFocus();
}

// ---- Mouse ---------------------------------------------------------------------------------------

void T_CustomGrid::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  if (button == mbLeft) HideEditor();
  if (!ComponentState().Contains(csDesigning) && CanFocus() && !Focused()) {
    ++settingEditor_;  // no editor while the click takes the focus
    try {
      SetFocus();
    } catch (...) {
      --settingEditor_;
      throw;
    }
    --settingEditor_;
  }
  // The second press of a double click starts no sizing or dragging and does not enter a cell
  // here.
  if (button == mbLeft && shift.Contains(ssDouble)) {
    DblClick();
  } else if (button == mbLeft) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // Sizing is tested before dragging and editing, since a press on a border in the title row
    // also lies inside a cell that could be dragged.
    CalcSizingState(X, Y, gridState_, sizingIndex_, sizingPos_, sizingOfs_, info);
    if (gridState_ != gsNormal) {
      sizingStart_ = gridState_ == gsColSizing ? X : Y;
      DrawSizingLine();
      TCustomControl::MouseDown(button, shift, X, Y);
      return;
    }
    TGridCoord hit = MouseCoord(X, Y);
    // Fixed columns beside the data rows drag a row, and title rows above the scrollable columns
    // drag a column. The corner where both are fixed starts neither.
    if (options_.Contains(goRowMoving) && hit.X >= 0 && hit.X < fixedCols_ && hit.Y >= fixedRows_) {
      int origin = hit.Y;
      if (BeginRowDrag(origin, Point(X, Y))) {
        dragState_ = gdRow;
        dragIndex_ = origin;
      }
    } else if (options_.Contains(goColMoving) && hit.Y >= 0 && hit.Y < fixedRows_ && hit.X >= fixedCols_) {
      int origin = hit.X;
      if (BeginColumnDrag(origin, Point(X, Y))) {
        dragState_ = gdColumn;
        dragIndex_ = origin;
      }
    } else if (options_.Contains(goEditing) && hit.X >= fixedCols_ && hit.Y >= fixedRows_) {
      TRect cell = CellRect(hit.X, hit.Y);
      // With defaultRowHeight_ 17, an offset of 17 still belongs to the first line and 18 to the
      // second, which matches the top edge used by SecondLineBand.
      if (useSecondLine_ && Y - cell.top > defaultRowHeight_) {
        MoveCursor(hit.X, hit.Y, glFirst, true, true);
        EnterSecondLine(2 * defaultRowHeight_);
        if (auto* second = dynamic_cast<TCustomInplaceSecondEdit*>(Editor()))
          second->BeganOnSecondLine = true;
        Click();
      } else {
        FocusCell(hit.X, hit.Y, glFirst);
      }
    }
    if (dragState_ != gdNone) {
      // The picture of the dragged line follows the mouse over the desktop.
      dropIndex_ = -1;
      PumpPaintMessages();
      // The sizes are held to at least 1 because a column width can be negative, which no bitmap
      // can have.
      TRect r = dragState_ == gdRow
                    ? Rect(0, 0, kRowDragImageWidth, defaultRowHeight_)
                    : Rect(0, 0, std::max(1, ColWidths(dragIndex_)), std::max(1, RowHeights(0)));
      // Holds the fallback bitmap until the end of the block; a bitmap from DragPictureBitmap is
      // only borrowed.
      std::unique_ptr<TBitmap> own;
      TBitmap* bmp = DragPictureBitmap();
      if (!bmp) {
        own = std::make_unique<TBitmap>();
        bmp = own.get();
      }
      bmp->SetSize(RectWidth(r), RectHeight(r));
      // A shared bitmap keeps the brush of the picture drawn last.
      bmp->Canvas()->Brush()->SetStyle(bsSolid);
      bmp->Canvas()->Brush()->SetColor(fixedColor_);
      bmp->Canvas()->FillRect(r);
      if (dragState_ == gdRow)
        DrawRowDragImage(bmp->Canvas(), dragIndex_, r);
      else
        DrawColumnDragImage(bmp->Canvas(), dragIndex_, r);
      dragImages_ = std::make_unique<TDragImageList>(nullptr);
      dragImages_->SetWidth(RectWidth(r));
      dragImages_->SetHeight(RectHeight(r));
      dragImages_->Add(bmp);
      dragImages_->SetDragImage(0, RectWidth(r) / 2, RectHeight(r) / 2);
      TPoint screen = ClientToScreen(Point(X, Y));
      dragImages_->BeginDrag(screen.x, screen.y);
      if (Application) Application->CancelHint();
      // With the capture the grid still gets the moves and the release when the mouse leaves it.
      // CancelDrag gives it back.
      SetMouseCapture(true);
    }
  }
  TCustomControl::MouseDown(button, shift, X, Y);
}

void T_CustomGrid::MouseMove(TShiftState shift, int X, int Y) {
  if (gridState_ == gsRowSizing || gridState_ == gsColSizing) {
    // The old line is removed at the old position before sizingPos_ changes. The offset found at
    // the press is added to the mouse position on each move.
    DrawSizingLine();
    sizingPos_ = (gridState_ == gsRowSizing ? Y : X) + sizingOfs_;
    DrawSizingLine();
  } else if (dragState_ != gdNone) {
    if (dragImages_) {
      TPoint screen = ClientToScreen(Point(X, Y));
      dragImages_->DragMove(screen.x, screen.y);
    }
    UpdateDropPosition(X, Y);
  } else {
    RequestHover(X, Y);
  }
  TCustomControl::MouseMove(shift, X, Y);
}

void T_CustomGrid::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  // The release of any button ends sizing, while a drag ends only with the left one.
  if (gridState_ == gsRowSizing || gridState_ == gsColSizing)
    EndSizing(X, Y);
  else if (dragState_ != gdNone && button == mbLeft)
    DropAt(Point(X, Y));
  TCustomControl::MouseUp(button, shift, X, Y);
}

// Hover over a row's long-text area asks for one WM_MOUSEHOVER after the system's time.
void T_CustomGrid::RequestHover(int X, int Y) {
  if (!LongTextPainter() || !HandleAllocated()) return;
  int row = -1;
  TRect area;
  // While a request is pending no second one is made. If TrackMouseEvent fails the flag stays
  // false, so the next move tries again.
  if (hoverTracking_ || !LongTextAreaAt(X, Y, row, area)) return;
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof(tme);
  tme.dwFlags = TME_HOVER;
  tme.hwndTrack = handle_;
  tme.dwHoverTime = HOVER_DEFAULT;
  hoverTracking_ = TrackMouseEvent(&tme) != FALSE;
}

}  // namespace _sgrids
