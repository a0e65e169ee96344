// The grid core: construction and the model (counts, extents, options, moved lines), the
// cursor and scrolling, the window and its messages.
#include "grids/_sgrids.h"

#include <algorithm>

#include "platform/vcl/Forms.h"

using namespace gridaxis;

namespace _sgrids {

namespace {

const char* const kIndexOutOfRange = "Gitterindex außerhalb des zulässigen Bereichs";
const char* const kTooManyDeleted = "Zu viele Zeilen oder Spalten gelöscht";

[[noreturn]] void IndexError() { throw EInvalidGridOperation(kIndexOutOfRange); }

}  // namespace

// ---- T_CustomGrid: construction and model --------------------------------------------------------

T_CustomGrid::T_CustomGrid(TComponent* AOwner)
    : TCustomControl(AOwner), secondFont_(std::make_unique<TFont>()) {
  controlStyle_ = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
  color_ = clWindow;
  parentColor_ = false;
  brush_.SetColor(color_);
  tabStop_ = true;
  doubleBuffered_ = true;
  width_ = colCount_ * defaultColWidth_;
  height_ = rowCount_ * defaultRowHeight_;
  // Cursor, anchor and view all start at the first cell that is not fixed.
  cursor_ = {fixedCols_, fixedRows_, glFirst};
  anchor_ = cursor_;
  topLeft_ = cursor_;
  // The editors exist with the grid; their windows only when first shown.
  editors_[iekSecond] = new TI_InplaceSecondEdit(this, this);
  editors_[iekChoice] = new TI_InplaceChoiceEdit(this, this);
  editors_[iekGrid] = new TI_InplaceGridEdit(this, this);
  editors_[iekCombo] = new TI_InplaceComboEdit(this, this);
  editors_[iekFloat] = new TI_InplaceFloatEdit(this, this);
  for (TInplaceGridEditor* e : editors_)
    if (e) e->Control()->SetParent(this);
}

T_CustomGrid::~T_CustomGrid() {
  // The editors are our children and go with us; they must not reach back.
  editor_ = nullptr;
  editorShown_ = false;
  for (TInplaceGridEditor*& e : editors_)
    if (e) e->ForgetGrid();
  dropInfo_.DragImages = nullptr;
}

void T_CustomGrid::CheckIndex(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_) IndexError();
}

int T_CustomGrid::ColWidths(int i) const { return colWidths_.Get(i, colCount_, defaultColWidth_); }

int T_CustomGrid::RowHeights(int i) const { return rowHeights_.Get(i, rowCount_, defaultRowHeight_); }

void T_CustomGrid::SetColumnWidth(int index, int value) {
  CheckIndex(index, 0);
  // -1 is the smallest width kept; -5, for example, is stored as -1.
  if (value < -1) value = -1;
  if (colWidths_.Set(index, value, colCount_, defaultColWidth_)) ColWidthsChanged();
}

void T_CustomGrid::SetRowHeight(int index, int value) {
  CheckIndex(0, index);
  // A row is never lower than the default height. The inner max keeps the upper bound from falling
  // below the lower one, which std::clamp does not allow; with a default above kMaxRowHeight every
  // row simply gets the default.
  value = std::clamp(value, defaultRowHeight_, std::max(defaultRowHeight_, kMaxRowHeight));
  if (rowHeights_.Set(index, value, rowCount_, defaultRowHeight_)) RowHeightsChanged();
}

bool T_CustomGrid::TabStops(int i) const { return tabStops_.Get(i, colCount_, 1) != 0; }

void T_CustomGrid::SetTabStops(int i, bool v) {
  CheckIndex(i, 0);
  tabStops_.Set(i, v ? 1 : 0, colCount_, 1);
}

void T_CustomGrid::SetDefaultColWidth(int v) {
  // Setting the same default again still has an effect while columns have widths of their own: it
  // drops them.
  if (v == defaultColWidth_ && !colWidths_.Individual()) return;
  defaultColWidth_ = v;
  colWidths_.Clear();
  ColWidthsChanged();
}

void T_CustomGrid::SetDefaultRowHeight(int v) {
  if (v == defaultRowHeight_ && !rowHeights_.Individual()) return;
  defaultRowHeight_ = v;
  rowHeights_.Clear();
  RowHeightsChanged();
}

void T_CustomGrid::ColWidthsChanged() {
  UpdateScrollRange();
  PlaceEditor();
  InvalidateGrid();
}

void T_CustomGrid::RowHeightsChanged() {
  UpdateScrollRange();
  PlaceEditor();
  InvalidateGrid();
  // The event is raised only while editorAllowed_ is set; the layout is already up to date when
  // the handler runs.
  if (editorAllowed_ && OnUserHeigth) OnUserHeigth(this);
}

void T_CustomGrid::SetGridLineWidth(int v) {
  v = std::max(0, v);
  if (v == gridLineWidth_) return;
  gridLineWidth_ = v;
  // The line width counts on both axes, but this call is enough: it refreshes the scroll range,
  // editor and picture of the whole grid without raising OnUserHeigth.
  ColWidthsChanged();
}

void T_CustomGrid::SetFixedColor(TColor v) {
  if (v == fixedColor_) return;
  fixedColor_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetDefaultDrawing(bool v) {
  if (v == defaultDrawing_) return;
  defaultDrawing_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  // The border is a window style set in CreateParams, so an existing window has to be created anew
  // to show it.
  if (HandleAllocated()) RecreateWnd();
}

void T_CustomGrid::SetOptions(TGridOptions v) {
  // Row selection rules out a permanent editor. It is taken out before the comparison, so asking
  // for both again counts as no change.
  if (v.Contains(goRowSelect)) v.Exclude(goAlwaysShowEditor);
  if (v == options_) return;
  options_ = v;
  if (!editorShown_) {
    if (options_.Contains(goAlwaysShowEditor))
      ShowEditor();
    else
      HideEditor();
  }
  // Moving to the current cell again brings cursor and anchor into the form MoveCursor gives them
  // for row selection. The row stays the same, so no row change events are raised, and the view
  // does not scroll.
  if (options_.Contains(goRowSelect)) MoveCursor(Col(), Row(), cursor_.Line, true, false);
  InvalidateGrid();
}

void T_CustomGrid::SetColCount(int v) {
  v = std::max(2, v);
  if (v == colCount_) return;
  // At least one column must stay scrollable: with 3 fixed columns, a new count of 3 first lowers
  // the fixed ones to 2.
  if (v <= fixedCols_) SetFixedCols(v - 1);
  ChangeSize(v, rowCount_);
  // A selected row reaches to the last column, so the anchor follows the new count.
  if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
}

void T_CustomGrid::SetRowCount(int v) {
  v = std::max(2, v);
  if (v == rowCount_) return;
  if (v <= fixedRows_) SetFixedRows(v - 1);
  ChangeSize(colCount_, v);
  if (editorAllowed_ && OnUserHeigth) OnUserHeigth(this);
}

void T_CustomGrid::SetFixedCols(int v) {
  if (v == fixedCols_) return;
  // At least one column has to remain beside the fixed ones, so v may be at most colCount_ - 1;
  // otherwise this throws before anything has changed.
  if (v < 0 || v >= colCount_) IndexError();
  HideEditor();
  fixedCols_ = v;
  cursor_ = {std::max(cursor_.X, v), cursor_.Y, cursor_.Line};
  if (cursor_.X >= colCount_) cursor_.X = colCount_ - 1;
  anchor_ = cursor_;
  // The view returns to the first scrollable column, whatever was scrolled to before.
  topLeft_.X = v;
  UpdateScrollRange();
  InvalidateGrid();
}

void T_CustomGrid::SetFixedRows(int v) {
  if (v == fixedRows_) return;
  if (v < 0 || v >= rowCount_) IndexError();
  HideEditor();
  fixedRows_ = v;
  cursor_ = {cursor_.X, std::max(cursor_.Y, v), cursor_.Line};
  if (cursor_.Y >= rowCount_) cursor_.Y = rowCount_ - 1;
  anchor_ = cursor_;
  topLeft_.Y = v;
  UpdateScrollRange();
  InvalidateGrid();
}

void T_CustomGrid::ChangeSize(int newColCount, int newRowCount) {
  int oldCols = colCount_, oldRows = rowCount_;
  // The editor closes while the old counts still hold, if its cell is about to disappear.
  if (editorShown_ && (edited_.X >= newColCount || edited_.Y >= newRowCount)) HideEditor();
  colCount_ = newColCount;
  rowCount_ = newRowCount;
  // Besides keeping one scrollable cell on each axis, this guarantees that the lower bounds in
  // clampCursor do not exceed the upper ones.
  fixedCols_ = std::min(fixedCols_, newColCount - 1);
  fixedRows_ = std::min(fixedRows_, newRowCount - 1);
  colWidths_.Resize(newColCount, defaultColWidth_);
  tabStops_.Resize(newColCount, 1);
  rowHeights_.Resize(newRowCount, defaultRowHeight_);
  // Descendants are told once counts and sizes are new, but before the cursor is clamped, so an
  // override may still see a cursor outside the grid.
  SizeChanged(oldCols, oldRows);
  auto clampCursor = [&](TGridCursor& c) {
    c.X = std::clamp(c.X, fixedCols_, colCount_ - 1);
    c.Y = std::clamp(c.Y, fixedRows_, rowCount_ - 1);
  };
  clampCursor(cursor_);
  clampCursor(anchor_);
  clampCursor(topLeft_);
  UpdateScrollRange();
  InvalidateGrid();
}

void T_CustomGrid::SizeChanged(int, int) {}

void T_CustomGrid::DeleteRow(int ARow) {
  CheckIndex(fixedCols_, ARow);
  // Tested before the move: SetRowCount silently holds the count at 2, so a grid of two rows would
  // only be reordered and lose nothing.
  if (rowCount_ - 1 < 2) throw EInvalidGridOperation(kTooManyDeleted);
  HideEditor();
  // The row is moved to the end and then cut off, so the heights, and through RowMoved a
  // descendant's data, close up. Deleting row 2 of 5 brings rows 3 and 4 to 2 and 3, and the old
  // row 2 goes as row 4.
  MoveRow(ARow, rowCount_ - 1);
  SetRowCount(rowCount_ - 1);
}

void T_CustomGrid::DeleteColumn(int ACol) {
  CheckIndex(ACol, fixedRows_);
  if (colCount_ - 1 < 2) throw EInvalidGridOperation(kTooManyDeleted);
  HideEditor();
  MoveColumn(ACol, colCount_ - 1);
  SetColCount(colCount_ - 1);
}

void T_CustomGrid::MoveColumn(int from, int to) {
  if (from == to) return;
  // Both ends are checked before anything moves, so a bad index leaves widths, tab stops and
  // cursor as they were.
  CheckIndex(std::max(from, to), 0);
  CheckIndex(std::min(from, to), 0);
  HideEditor();
  colWidths_.Move(from, to);
  tabStops_.Move(from, to);
  MoveAdjust(cursor_.X, from, to);
  MoveAdjust(anchor_.X, from, to);
  ColumnMoved(from, to);
  // With equal widths a move changes no positions, so repainting is enough.
  if (colWidths_.Individual()) ColWidthsChanged();
  InvalidateGrid();
}

void T_CustomGrid::MoveRow(int from, int to) {
  if (from == to) return;
  CheckIndex(0, std::max(from, to));
  CheckIndex(0, std::min(from, to));
  HideEditor();
  rowHeights_.Move(from, to);
  MoveAdjust(cursor_.Y, from, to);
  MoveAdjust(anchor_.Y, from, to);
  RowMoved(from, to);
  // Only individual heights need a new layout; this also raises OnUserHeigth where that is
  // allowed.
  if (rowHeights_.Individual()) RowHeightsChanged();
  InvalidateGrid();
}

void T_CustomGrid::ColumnMoved(int, int) {}
void T_CustomGrid::RowMoved(int, int) {}

// Gives every row from 1 on double or single default height and overwrites individual heights; row
// 0 keeps its own. A default of 18 gives 36 with a second line, if kMaxRowHeight permits. The
// heights are set directly, so layout and event follow once at the end instead of once per row.
void T_CustomGrid::SetSecondLine(bool v) {
  secondLine_ = v;
  int h = (v ? 2 : 1) * defaultRowHeight_;
  for (int i = 1; i < rowCount_; ++i)
    rowHeights_.Set(i, std::clamp(h, defaultRowHeight_, kMaxRowHeight), rowCount_, defaultRowHeight_);
  RowHeightsChanged();
}

void T_CustomGrid::SetUseSecondLine(bool v) {
  if (v == useSecondLine_) return;
  useSecondLine_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetLeftStartSecond(int v) {
  leftStartSecond_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetRightEndSecond(int v) {
  rightEndSecond_ = v;
  InvalidateGrid();
}

// The options held before locking are not remembered: unlocking always turns row moving on, and
// sizing and column moving only with UnlockRestoresSizing.
void T_CustomGrid::SetLayoutLocked(bool v) {
  locked_ = v;
  TGridOptions o = options_;
  if (v) {
    HideEditor();
    o = o - TGridOptions{goRowSizing, goColSizing, goRowMoving, goColMoving};
  } else {
    o.Include(goRowMoving);
    if (UnlockRestoresSizing) o = o + TGridOptions{goRowSizing, goColSizing, goColMoving};
  }
  SetOptions(o);
}

void T_CustomGrid::Loaded() {
  TCustomControl::Loaded();
  UpdateScrollRange();
}

// ---- Cursor and scrolling ------------------------------------------------------------------------

void T_CustomGrid::MoveCursor(int ACol, int ARow, TGridLine line, bool moveAnchor, bool show) {
  // The handler can refuse the move before anything has changed. It is asked before the index
  // check, so it may be given a row outside the grid.
  if (ARow != cursor_.Y && OnRowChangeQuery && !OnRowChangeQuery(this, cursor_.Y, ARow)) return;
  CheckIndex(ACol, ARow);
  if (!SelectCell(line, ACol, ARow)) return;
  const TGridCursor old = cursor_;
  HideEditor();
  // The column is remembered only on entering the second line, so moves within that line do not
  // overwrite it.
  if (line == glSecond && !secondLineMode_) secondLineCol_ = old.X;
  secondLineMode_ = line == glSecond;
  cursor_ = {ACol, ARow, line};
  if (moveAnchor) {
    anchor_ = cursor_;
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
  }
  // A selected row runs from the cursor at the first scrollable column to the anchor at the last:
  // with 5 columns, 1 of them fixed, X is 1 and 4.
  if (options_.Contains(goRowSelect)) cursor_.X = fixedCols_;
  if (show) ClampInView(cursor_.X, cursor_.Y);
  InvalidateRow(old.Y);
  InvalidateRow(cursor_.Y);
  // Raised last, so the handler finds the new cursor and view in place.
  if (old.Y != cursor_.Y && OnRowChanged) OnRowChanged(this, old.Y, cursor_.Y);
}

void T_CustomGrid::FocusCell(int ACol, int ARow, TGridLine line) {
  // MoveCursor does not report a refusal; ShowEditor and Click follow in either case, then at the
  // old cell.
  MoveCursor(ACol, ARow, line, true, true);
  ShowEditor();
  Click();
}

void T_CustomGrid::SetCol(int v) {
  if (v != cursor_.X) FocusCell(v, cursor_.Y, glFirst);
}

void T_CustomGrid::SetRow(int v) {
  if (v != cursor_.Y) FocusCell(cursor_.X, v, glFirst);
}

// Scrolls only as far as needed. A cell before the view becomes its first one, so with left at 4 a
// move to column 2 sets left to 2; a cell past the last full one takes the start CalcMaxCell
// gives. Fixed cells do not scroll the view.
void T_CustomGrid::ClampInView(int ACol, int ARow) {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int left = topLeft_.X, top = topLeft_.Y;
  if (ACol >= fixedCols_) {
    if (ACol < left)
      left = ACol;
    else if (ACol > info.Horz.LastFullVisibleCell)
      left = CalcMaxCell(info.Horz, ACol);
  }
  if (ARow >= fixedRows_) {
    if (ARow < top)
      top = ARow;
    else if (ARow > info.Vert.LastFullVisibleCell)
      top = CalcMaxCell(info.Vert, ARow);
  }
  MoveTopLeft(left, top);
}

void T_CustomGrid::SetTopRow(int v) {
  CheckIndex(topLeft_.X, v);
  // Without a window the visible height is unknown, so only the last row limits the value.
  int maxTop = rowCount_ - 1;
  if (HandleAllocated()) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxTop = CalcMaxCell(info.Vert, rowCount_ - 1);
  }
  // The inner max keeps the clamp bounds in order when the computed limit lies below the first
  // scrollable row.
  MoveTopLeft(topLeft_.X, std::clamp(v, fixedRows_, std::max(fixedRows_, maxTop)));
}

void T_CustomGrid::SetLeftCol(int v) {
  CheckIndex(v, topLeft_.Y);
  int maxLeft = colCount_ - 1;
  if (HandleAllocated()) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxLeft = CalcMaxCell(info.Horz, colCount_ - 1);
  }
  MoveTopLeft(std::clamp(v, fixedCols_, std::max(fixedCols_, maxLeft)), topLeft_.Y);
}

void T_CustomGrid::MoveTopLeft(int aLeft, int aTop) {
  // Stopping on an unchanged position avoids needless repainting and keeps TopLeftChanged to real
  // moves.
  if (aLeft == topLeft_.X && aTop == topLeft_.Y) return;
  topLeft_.X = aLeft;
  topLeft_.Y = aTop;
  if (HandleAllocated()) {
    UpdateScrollPos();
    InvalidateGrid();
  }
  TopLeftChanged();
}

// An open editor has to follow its cell when the view scrolls.
void T_CustomGrid::TopLeftChanged() { PlaceEditor(); }

int T_CustomGrid::VisibleColCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // Counts only fully visible scrollable columns: with LeftCol 3 and last full column 7 the answer
  // is 5.
  return info.Horz.LastFullVisibleCell - LeftCol() + 1;
}

int T_CustomGrid::VisibleRowCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.LastFullVisibleCell - TopRow() + 1;
}

// The vertical bar is always there; it is enabled while rows lie outside the view.
void T_CustomGrid::UpdateScrollRange() {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int maxTop = std::max(fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
  // The range is fixed whatever the row count; ThumbPos converts the top row to this scale.
  SetScrollRange(handle_, SB_VERT, 0, kScrollThumbMax, FALSE);
  EnableScrollBar(handle_, SB_VERT, maxTop > fixedRows_ ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  int maxLeft = std::max(fixedCols_, CalcMaxCell(info.Horz, colCount_ - 1));
  // After rows or columns were removed or the window grew, the view may start too far down or
  // right; it is pulled back to the last useful start.
  if (topLeft_.X > maxLeft || topLeft_.Y > maxTop)
    MoveTopLeft(std::min(topLeft_.X, maxLeft), std::min(topLeft_.Y, maxTop));
  UpdateScrollPos();
}

void T_CustomGrid::UpdateScrollPos() {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int p = ThumbPos(topLeft_.Y, fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
  // Setting the position only when it differs spares the bar needless redrawing.
  if (GetScrollPos(handle_, SB_VERT) != p) SetScrollPos(handle_, SB_VERT, p, TRUE);
}

void T_CustomGrid::ScrollBy(int code, int pos) {
  if (code == SB_ENDSCROLL) {
    // When scrolling ends, the thumb is set back to the place that matches the actual top row.
    UpdateScrollPos();
    return;
  }
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int target = 0;
  if (ScrollBarTarget(info.Vert, code, pos, options_.Contains(goThumbTracking), target))
    MoveTopLeft(topLeft_.X, target);
}

// ---- Window --------------------------------------------------------------------------------------

void T_CustomGrid::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style |= WS_TABSTOP | WS_VSCROLL;
  // An assignment, not an addition: it replaces the class styles set so far. CS_DBLCLKS is needed
  // for the window to receive double clicks.
  p.WindowClass.style = CS_DBLCLKS;
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

void T_CustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // Earlier calls returned without a handle, so the bar is first set up here, and again after each
  // RecreateWnd.
  UpdateScrollRange();
}

// ---- Messages ------------------------------------------------------------------------------------

void T_CustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Without these answers a dialog would use the arrows, Tab, Enter and Esc for its own
      // navigation before the grid sees them.
      m.Result = DLGC_WANTARROWS;
      if (options_.Contains(goTabs)) m.Result |= DLGC_WANTTAB;
      if (options_.Contains(goEditing)) m.Result |= DLGC_WANTCHARS | DLGC_WANTALLKEYS;
      return;
    case WM_CHAR: {
      uint8_t b = 0;
      // Backspace and characters from 32 up that exist in code page 1252 open the editor; other
      // control characters go on to the inherited handling.
      if (options_.Contains(goEditing) && !editorShown_ &&
          Utf16ToCp1252(static_cast<char16_t>(m.WParam), b) && (b == 8 || b >= 32)) {
        // The editor opens and receives the character (its key press goes through the grid).
        ShowEditorChar(static_cast<char>(b));
        // If the editor did not open, the character is handled as usual below.
        if (editorShown_) return;
      }
      break;
    }
    case WM_VSCROLL:
      // A null LParam means the window's own scroll bar; messages from scroll bar controls are
      // passed on.
      if (reinterpret_cast<HWND>(m.LParam) == nullptr) {
        HideEditor();
        ScrollBy(LOWORD(m.WParam), HIWORD(m.WParam));
        return;
      }
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      UpdateScrollRange();
      PlaceEditor();
      return;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(m.WParam) == handle_ && LOWORD(m.LParam) == HTCLIENT &&
          gridState_ == gsNormal && dragState_ == gdNone && Screen) {
        TPoint p = ScreenToClient(MouseCursorPos());
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState state = gsNormal;
        int index = 0, pos = 0, ofs = 0;
        // The sizing cursor takes precedence over the hand for long text. Each sets Result to 1
        // and returns, so the inherited handling cannot replace the cursor.
        CalcSizingState(p.x, p.y, state, index, pos, ofs, info);
        if (state != gsNormal) {
          ::SetCursor(Screen->Cursors(state == gsRowSizing ? crVSplit : crHSplit));
          m.Result = 1;
          return;
        }
        int row = -1;
        TRect area;
        if (LongTextAreaAt(p.x, p.y, row, area)) {
          ::SetCursor(Screen->Cursors(crHandPoint));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_MOUSEHOVER: {
      // Windows reports a hover once per request, so the flag is cleared to let tracking be
      // requested again.
      hoverTracking_ = false;
      int row = -1;
      TRect area;
      POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      if (LongTextAreaAt(p.x, p.y, row, area)) {
        TPoint tl = ClientToScreen(Point(area.left, area.top));
        // Shifts the area from client to screen coordinates, keeping its size, before
        // LongTextHover gets it.
        OffsetRect(&area, tl.x - area.left, tl.y - area.top);
        LongTextHover(row, area);
      }
      return;
    }
    case WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      // WParam is the window that lost the focus. When it is the grid's own editor, nothing is
      // reopened, or closing an editor would bring it straight back.
      if (!editor_ || reinterpret_cast<HWND>(m.WParam) != editor_->Control()->Handle()) {
        InvalidateRow(Row());
        if (settingEditor_ == 0 && !editorShown_) ShowEditor();
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      CancelDrag();
      InvalidateRow(Row());
      // WParam is the window receiving the focus; a change to the current editor must not close
      // it.
      if (editorShown_ && editor_ && reinterpret_cast<HWND>(m.WParam) != editor_->Control()->Handle())
        HideEditor();
      return;
    case WM_CAPTURECHANGED:
      // Capture taken away during a drag ends it; the release of the button drops instead.
      if (dragState_ != gdNone && !releasingButton_ && reinterpret_cast<HWND>(m.LParam) != handle_)
        CancelDrag();
      break;
    case WM_LBUTTONUP: {
      // The old value is restored on both ways out, including an exception, so nested calls keep
      // their state and a later loss of capture still cancels a drag.
      bool was = releasingButton_;
      releasingButton_ = true;
      try {
        TCustomControl::Dispatch(m);
      } catch (...) {
        releasingButton_ = was;
        throw;
      }
      releasingButton_ = was;
      return;
    }
    case WM_COMMAND:
      for (TInplaceGridEditor* e : editors_) {
        if (e && e->Control()->HandleAllocated() &&
            reinterpret_cast<HWND>(m.LParam) == e->Control()->Handle()) {
          // Notifications from editors other than the current one are dropped here and do not
          // reach the inherited handling.
          if (e == editor_) HandleEditorCommand(HIWORD(m.WParam));
          return;
        }
      }
      break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      CancelDrag();
      // Cancelling sets no size, so the row or column keeps the one it had; the message still goes
      // on to the base class.
      if (gridState_ == gsRowSizing || gridState_ == gsColSizing) {
        DrawSizingLine();
        gridState_ = gsNormal;
      }
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

}  // namespace _sgrids
