// The grid base's drags: a title carried as a picture to a new place with drop arrows and
// scrolling at the edges, a cell's data carried to other controls through events, and the
// picture of the platform's own drag.
#include <algorithm>

#include "grids/IGrids.h"
#include "platform/vcl/Forms.h"

namespace IGrids {

namespace {

void ShowCursor(TCursor cursor) {
  // crDefault is mapped to the arrow. The cursor is set directly because Windows sends no
  // WM_SETCURSOR while the mouse is captured.
  if (Screen) ::SetCursor(Screen->Cursors(cursor == crDefault ? crArrow : cursor));
}

}  // namespace

// ---- Title drag -----------------------------------------------------------------------------------

bool TI_CustomGrid::BeginColumnDrag(int& origin, int&, TPoint mousePt) {
  // The platform's own column move is replaced by the picture.
  StartColumnDrag(origin, 1, mousePt);
  // False keeps the platform grid out of its own move, whether or not the picture drag started.
  // The destination argument is ignored: MoveTitleDrag works out the target from the mouse.
  return false;
}

// Draws the title of col into a bitmap and carries it as a drag image. Everything that can make it
// give up comes before the members are set, so an early return leaves the grid without a drag.
void TI_CustomGrid::StartColumnDrag(int col, int kind, TPoint mousePt) {
  if (!HandleAllocated() || dragState_ != dsNone || col < 0 || col >= ColCount()) return;
  if (Application) Application->CancelHint();
  const int w = ColWidths(col), h = RowHeights(0);
  if (w <= 0 || h <= 0) return;
  TBitmap picture(w, h);
  const TRect r = Rect(0, 0, w, h);
  picture.Canvas()->Brush()->SetColor(FixedColor());
  picture.Canvas()->FillRect(r);
  TPoint extent{0, 0};
  // The drawing needs the data column, while widths and CellRect go by the grid column; the two
  // can differ in a descendant.
  DrawColumnTitle(picture.Canvas(), RawToDataColumn(col), extent, true, true, false, r, 0);
  DrawButtonFrame(picture.Canvas(), r, GetTitleFrameStyle(), clBtnShadow, 0);
  auto list = std::make_unique<TDragImageList>(nullptr);
  list->SetSize(w, h);
  if (list->Add(&picture) < 0) return;
  const TRect cell = CellRect(col, 0);
  // The hot spot is the press's offset inside the title, so the picture doesn't jump: a title
  // starting at x 120 and pressed at 150 is held 30 pixels from its left edge.
  list->SetDragImage(0, mousePt.x - cell.left, mousePt.y - cell.top);
  dragList_ = std::move(list);
  // The target starts as the source, so a release without movement reaches FinishDrag as a drop
  // onto itself and moves nothing.
  dragSource_ = dropTarget_ = col;
  dropAfterLast_ = false;
  dragKind_ = kind;
  dropTargetKind_ = 1;
  dragState_ = dsTitle;
  const TPoint screen = ClientToScreen(mousePt);
  dragList_->BeginDrag(screen.x, screen.y);
}

void TI_CustomGrid::SetDropTarget(int target, bool afterLast) {
  // Leaving early for an unchanged target keeps repeated mouse moves over one column from toggling
  // the arrows off and on.
  if (target == dropTarget_ && afterLast == dropAfterLast_) return;
  // The arrows toggle: the old position hides them once, the new one shows them once.
  if (dropInfo_.Shown) MoveDropArrows(dropInfo_);
  dropTarget_ = target;
  dropAfterLast_ = afterLast;
  dropTargetKind_ = target >= 0 ? 1 : 0;
  // The target is stored before this return, because FinishDrag needs it even where no arrows are
  // shown.
  if (target < 0 || target == dragSource_) return;
  // The arrow windows are made at the first real target and reused for later ones.
  if (!dropInfo_.Arrows[0]) CreateDropArrows(dropInfo_.Arrows, this);
  dropInfo_.Control = this;
  dropInfo_.DragImages = dragList_.get();
  dropInfo_.HideDragImage = true;
  // Both callbacks test dragList_ when called, as FreeDragPicture drops the picture before it
  // hides the arrows.
  dropInfo_.OnHideDragImage = [this] {
    if (dragList_) dragList_->HideDragImage();
  };
  dropInfo_.OnShowDragImage = [this] {
    if (dragList_) dragList_->ShowDragImage();
  };
  dropInfo_.Orientation = 2;
  dropInfo_.FromIndex = dragSource_;
  dropInfo_.ToIndex = target;
  dropInfo_.AfterLast = afterLast;
  dropInfo_.TargetRect = CellRect(target, 0);
  // A column outside the view has an empty rectangle: it stays the target but gets no arrows.
  if (IsRectEmpty(&dropInfo_.TargetRect)) return;
  MoveDropArrows(dropInfo_);
}

void TI_CustomGrid::MoveTitleDrag(int X, int Y) {
  const TPoint screen = ClientToScreen(Point(X, Y));
  if (dragList_) dragList_->DragMove(screen.x, screen.y);
  ShowCursor(Cursor());
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // One column scrolled in at an edge: the picture hides while the grid repaints.
  auto scrollBy = [&](int delta) {
    if (dragList_) dragList_->HideDragImage();
    SetLeftCol(LeftCol() + delta);
    Update();
    if (dragList_) dragList_->ShowDragImage();
    // The scroll made the measured axis stale; the branches below read the last full column from
    // the new values.
    CalcDrawInfo(info);
  };
  int target = -1;
  bool afterLast = false;
  // Vertical range of a drop: with a slack of 11, Y -11 still has a target and Y -12 has none.
  // Below the last row there is none either.
  if (Y < -kTitleDropSlack || Y > info.Vert.GridBoundary) {
    target = -1;
  } else if (X < info.Horz.FixedBoundary) {
    // Over the fixed columns each mouse move scrolls back one column. With one fixed column and
    // LeftCol 5, the view goes to 4 and 4 becomes the target; once LeftCol is 1 there is no
    // target.
    if (LeftCol() > FixedCols()) {
      scrollBy(-1);
      target = LeftCol();
    }
  } else if (X >= info.Horz.GridBoundary) {
    // Right of the last drawn column. With 8 columns and column 7 fully visible, the drop counts
    // as after the last one.
    target = info.Horz.LastFullVisibleCell;
    afterLast = target == ColCount() - 1;
  } else if (X >= info.Horz.FullVisBoundary) {
    // The mouse is over a partly visible column: one more is scrolled in, and the target is the
    // last column that then fits whole.
    if (info.Horz.LastFullVisibleCell < ColCount() - 1) scrollBy(1);
    target = info.Horz.LastFullVisibleCell;
  } else {
    target = gridaxis::CoordOnAxis(info.Horz, X);
    if (target < FixedCols()) target = -1;
  }
  SetDropTarget(target, afterLast);
}

void TI_CustomGrid::FreeDragPicture() {
  if (dragList_) dragList_->EndDrag();
  dragList_.reset();
  // dropInfo_ holds a plain pointer to the picture just destroyed, so it is cleared before the
  // arrows are toggled off.
  dropInfo_.DragImages = nullptr;
  if (dropInfo_.Shown) MoveDropArrows(dropInfo_);
}

void TI_CustomGrid::FinishDrag(bool drop) {
  const TDragKindState state = dragState_;
  if (state == dsNone) return;
  // The state is reset first because the steps below can come back here: releasing the capture
  // sends WM_CAPTURECHANGED, whose handler would otherwise end the same drag twice.
  dragState_ = dsNone;
  if (state == dsData) {
    EndDataDrag();
    return;
  }
  // Source and target are copied before the members are reset, since the move happens last, with
  // no drag running.
  const int source = dragSource_, target = dropTarget_;
  FreeDragPicture();
  dragSource_ = dropTarget_ = -1;
  dropAfterLast_ = false;
  dropTargetKind_ = 0;
  dragKind_ = 0;
  titleDragEnded_ = state == dsTitle;
  if (MouseCapture()) SetMouseCapture(false);
  if (state != dsTitle) return;
  if (!drop) {
    // A cancelled title drag also releases the pressed look, so the source title is repainted.
    pressedTitle_ = -1;
    if (HandleAllocated() && source >= 0) InvalidateCell(source, 0);
    return;
  }
  if (target < 0 || target == source) return;
  try {
    // A descendant can refuse the target here. The flag is set before MoveColumn, so code called
    // by the move already reads it as true.
    if (CanMoveColumn(target)) {
      titleDragMoved_ = true;
      MoveColumn(source, target);
    }
  } catch (...) {
    // A column that cannot move stays where it is; the drag has ended either way.
  }
}

// ---- Data drag ------------------------------------------------------------------------------------

void TI_CustomGrid::StartDataDrag(int X, int Y) {
  if (dragState_ != dsNone) return;
  if (Application) Application->CancelHint();
  int col = -1, row = -1;
  MouseToCell(X, Y, col, row);
  dragList_.reset();
  BuildDragImage(col, row, dragList_);
  // The over event receives these three by reference and finds its own earlier values in them, so
  // each drag must begin with them empty.
  dataAccept_ = false;
  dataControl_ = nullptr;
  dataText_.clear();
  dragState_ = dsData;
  // The picture is optional: when BuildDragImage supplies none, the drag runs on with the cursor
  // alone.
  if (dragList_ && dragList_->Count() > 0 && dragList_->SetDragImage(0, 2, 8)) {
    const TPoint screen = ClientToScreen(Point(X, Y));
    dragList_->BeginDrag(screen.x, screen.y);
  }
}

void TI_CustomGrid::MoveDataDrag(TPoint screen) {
  if (dragList_) dragList_->DragMove(screen.x, screen.y);
  if (OnDragOverData) {
    // The handler may replace dataControl_, so the old one is remembered and told that the drag
    // has left it.
    TControl* previous = dataControl_;
    OnDragOverData(dataAccept_, dataControl_, dataText_, screen);
    if (dataControl_ != previous && OnDragOverCancel) OnDragOverCancel(previous);
  } else {
    // Without an over handler nothing accepts the data, and EndDataDrag then raises no drop event.
    dataAccept_ = false;
  }
  if (dataAccept_) {
    ShowCursor(crHandPoint);
  } else {
    if (OnDragOverCancel) OnDragOverCancel(dataControl_);
    ShowCursor(crDefault);
  }
}

void TI_CustomGrid::EndDataDrag() {
  // Called with the state already reset.
  FreeDragPicture();
  // The drop goes by the answer to the last mouse move, at the mouse position of now.
  if (dataAccept_ && OnDragDropData) {
    const TPoint screen = MouseCursorPos();
    OnDragDropData(dataAccept_, dataControl_, dataText_, screen);
  }
  dataAccept_ = false;
  // The members are cleared before the cancel event, which therefore gets a copy. It is raised
  // after a drop too, so a control can take back its highlight.
  TControl* control = dataControl_;
  dataControl_ = nullptr;
  dataText_.clear();
  if (OnDragOverCancel) OnDragOverCancel(control);
  ShowCursor(crDefault);
  if (MouseCapture()) SetMouseCapture(false);
}

// ---- Platform drag --------------------------------------------------------------------------------

void TI_CustomGrid::DoStartDrag(TObject*& dragObject) {
  TCustomGrid::DoStartDrag(dragObject);
  // A title or data drag already under way keeps its picture and state.
  if (dragState_ != dsNone) return;
  const TPoint p = ScreenToClient(MouseCursorPos());
  int col = -1, row = -1;
  MouseToCell(p.x, p.y, col, row);
  dragList_.reset();
  BuildDragImage(col, row, dragList_);
  // BeginDrag is not called here: the platform fetches the picture through GetDragImages and moves
  // it itself.
  if (dragList_ && dragList_->Count() > 0) dragList_->SetDragImage(0, 2, 8);
  dragState_ = dsPlatform;
}

TDragImageList* TI_CustomGrid::GetDragImages() {
  return dragState_ == dsPlatform && dragList_ && dragList_->Count() > 0 ? dragList_.get() : nullptr;
}

void TI_CustomGrid::DoEndDrag(TObject* target, int X, int Y) {
  if (dragState_ == dsPlatform) {
    // Reset before the inherited call, so handlers it runs find no drag in progress.
    dragState_ = dsNone;
    dragList_.reset();
  }
  TCustomGrid::DoEndDrag(target, X, Y);
}

// ---- Input ----------------------------------------------------------------------------------------

void TI_CustomGrid::RememberPress(TMouseButton button, int X, int Y) {
  // Both flags last from the end of a title drag to the next press of whatever button, so the
  // release in between can be told from a click.
  titleDragEnded_ = titleDragMoved_ = false;
  if (button == mbLeft) {
    mouseDown_ = Point(X, Y);
    leftDown_ = true;
  }
}

void TI_CustomGrid::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  RememberPress(button, X, Y);
  TCustomGrid::MouseDown(button, shift, X, Y);
}

void TI_CustomGrid::MouseMove(TShiftState shift, int X, int Y) {
  if (dragState_ == dsTitle) {
    // The inherited handler is skipped during a drag, so the platform grid doesn't react to the
    // same movement.
    MoveTitleDrag(X, Y);
    return;
  }
  if (dragState_ == dsData) {
    MoveDataDrag(ClientToScreen(Point(X, Y)));
    return;
  }
  // leftDown_ demands a press this grid took itself, and gsNormal keeps a column being sized or a
  // selection being drawn from turning into a data drag.
  if (dataDraggingEnabled_ && leftDown_ && shift.Contains(ssLeft) && GridState() == gsNormal &&
      dragState_ == dsNone && DataDragStarts(mouseDown_, Point(X, Y), shift)) {
    StartDataDrag(X, Y);
    return;
  }
  TCustomGrid::MouseMove(shift, X, Y);
}

void TI_CustomGrid::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  if (button == mbLeft) leftDown_ = false;
  // The drag ends before the inherited handler sees the release, so code there finds dsNone and
  // can ask TitleDragJustEnded.
  if (dragState_ == dsTitle || dragState_ == dsData) FinishDrag(true);
  TCustomGrid::MouseUp(button, shift, X, Y);
}

void TI_CustomGrid::KeyDown(Word& key, TShiftState shift) {
  if (dragState_ == dsTitle || dragState_ == dsData) {
    // Every key is taken while a drag runs; Esc ends it without a drop.
    if (key == VK_ESCAPE) FinishDrag(false);
    key = 0;
    return;
  }
  TCustomGrid::KeyDown(key, shift);
}

void TI_CustomGrid::KeyPress(char& key) {
  if (dragState_ == dsTitle || dragState_ == dsData) {
    // Characters arrive as separate messages, so clearing the key in KeyDown alone would not stop
    // them.
    key = 0;
    return;
  }
  TCustomGrid::KeyPress(key);
}

void TI_CustomGrid::DoExit() {
  // Leaving the grid completes the drag at its current target.
  if (dragState_ == dsTitle || dragState_ == dsData) FinishDrag(true);
  TCustomGrid::DoExit();
}

void TI_CustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      if (dragState_ == dsTitle || dragState_ == dsData) {
        // Asks for all keys, so that a dialog doesn't take Esc or the arrow keys before KeyDown
        // gets them.
        m.Result = DLGC_WANTALLKEYS;
        return;
      }
      break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
    case WM_KILLFOCUS:
      // Several of these messages can come in a row; after the first one the state is dsNone and
      // the others just pass through.
      if (dragState_ == dsTitle || dragState_ == dsData) FinishDrag(true);
      break;
    case WM_CAPTURECHANGED:
      // The capture went elsewhere (or was released by the button): the drag ends there.
      if ((dragState_ == dsTitle || dragState_ == dsData) && reinterpret_cast<HWND>(m.LParam) != handle_)
        FinishDrag(true);
      break;
    default:
      break;
  }
  TCustomGrid::Dispatch(m);
}

}  // namespace IGrids
