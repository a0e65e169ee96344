// The grid core's side of editing: choosing, filling, placing, storing and hiding the editor,
// the live write-back, second-line mode, and the grid's own keys.
#include <algorithm>

#include "grids/_sgrids.h"
#include "platform/vcl/Forms.h"

using namespace gridaxis;

namespace _sgrids {

namespace {

// Room kept free on the right of an editor's text when it asks for it.
constexpr int kReserveRightWidth = 20;

}  // namespace

// ---- Editors -------------------------------------------------------------------------------------

void T_CustomGrid::InstallInplaceEditor(TInplaceEditorKind kind, TInplaceGridEditor* editor) {
  // Installing the editor already in this slot changes nothing. A different one that is open is
  // hidden first, so that its text is stored while it still exists; then it is told to forget the
  // grid, and its control is deleted here. Passing null just empties the slot.
  TInplaceGridEditor* old = editors_[kind];
  if (old == editor) return;
  if (old) {
    if (editor_ == old) HideEditor();
    old->ForgetGrid();
    delete old->Control();
  }
  editors_[kind] = editor;
  if (editor) editor->Control()->SetParent(this);
}

// True when the point lies on the painter's picture in a row whose second line has content. row is
// set only on success, but area may already be filled when the result is false.
bool T_CustomGrid::LongTextAreaAt(int X, int Y, int& row, TRect& area) {
  TLongTextPainter* painter = LongTextPainter();
  if (!painter || !useSecondLine_) return false;
  TGridCoord hit = MouseCoord(X, Y);
  if (hit.Y < fixedRows_) return false;
  TLongTextObject2* lt = LongTextOf(hit.Y);
  if (!lt || !lt->L2Data()->HasContent()) return false;
  TRect line;
  SecondLineRect(hit.Y, false, line);
  if (IsRectEmpty(&line)) return false;
  // The picture starts one pixel inside the line: with line.left 40, line.top 100, an indent of 18
  // and a height of 16, the area runs from 41 to 59 across and from 100 to 116 down.
  area = Rect(line.left + 1, line.top, line.left + 1 + painter->Indent(lt), line.top + painter->Height(lt));
  POINT p{X, Y};
  if (!PtInRect(&area, p)) return false;
  row = hit.Y;
  return true;
}

// The default offers no editor, in which case ShowEditor returns without opening anything.
void T_CustomGrid::ChooseInplaceEditor(bool, TInplaceGridEditor*& Editor, bool& Show) {
  Editor = nullptr;
  Show = false;
}

bool T_CustomGrid::CanShowEditor() {
  return editorAllowed_ && !fitting_ && !ComponentState().Contains(csDesigning) && HandleAllocated();
}

// On a form the form's active control decides, even while the window itself lacks the focus.
// Without a form the Windows focus is asked.
bool T_CustomGrid::IsActiveControl() {
  if (TCustomForm* form = GetParentForm(this)) return form->ActiveControl() == this;
  return HandleAllocated() && GetFocus() == handle_;
}

bool T_CustomGrid::EditorHasFocus() {
  if (!editor_) return false;
  TWinControl* c = editor_->Control();
  return c->HandleAllocated() && GetFocus() == c->Handle();
}

// An editor that is already open is stored and hidden before the next one is chosen, so at most
// one is open at a time.
void T_CustomGrid::ShowEditor() {
  if (!CanShowEditor()) return;
  if (editorShown_) HideEditor();
  TInplaceGridEditor* ed = nullptr;
  bool show = false;
  ChooseInplaceEditor(secondLineMode_, ed, show);
  if (!show || !ed) return;
  editor_ = ed;
  // The edited cell is kept apart from the cursor: placing, storing and hiding go by edited_, not
  // by where the cursor is at that moment.
  edited_ = {Col(), Row(), secondLineMode_ ? glSecond : glFirst};
  if (auto* second = dynamic_cast<TCustomInplaceSecondEdit*>(ed)) {
    second->EditedRow = Row();
    second->BeganOnSecondLine = false;
  }
  // While this counter is above zero HandleEditorCommand ignores change notices, so filling the
  // editor does not write the text straight back to the cell.
  ++settingEditor_;
  try {
    // The window must exist before the text is loaded, because SetSelection does nothing without
    // one.
    ed->Control()->HandleNeeded();
    // The opening text is kept so that CancelSecondLine can put it back.
    editorOpenText_ = GetEditText(edited_.Line, edited_.X, edited_.Y);
    ed->SetEditorText(editorOpenText_);
    // A second line opens with the caret at the start: one key must not replace a long text.
    if (ed->IsSecondLineEditor())
      ed->SetSelection(0, 0);
    else
      ed->SetSelection(0, -1);
  } catch (...) {
    // editorShown_ is still false here, so dropping the counter, the editor and the cell returns
    // the grid to having no open editor.
    --settingEditor_;
    editor_ = nullptr;
    ResetEditedCell();
    throw;
  }
  --settingEditor_;
  // Must be set before PlaceEditor, which returns at once for an editor that is not shown.
  editorShown_ = true;
  PlaceEditor();
}

void T_CustomGrid::PlaceEditor() {
  if (!editorShown_ || !editor_ || !HandleAllocated()) return;
  TWinControl* c = editor_->Control();
  TRect r{};
  if (edited_.Line == glSecond) {
    SecondLineRect(edited_.Y, true, r);
  } else {
    r = CellRect(edited_.X, edited_.Y);
    // A first-line editor covers no more than the default height: in a row 60 high with a default
    // of 20 it is 20 high, which leaves the second line uncovered.
    if (!IsRectEmpty(&r)) r.bottom = std::min<long>(r.bottom, r.top + defaultRowHeight_);
  }
  if (IsRectEmpty(&r)) {
    // Scrolled out of view: hidden until it is placed again.
    c->Hide();
    // editorShown_ stays true, so the text can still be stored while the cell is out of view.
    return;
  }
  c->HandleNeeded();
  c->SetBounds(r.left, r.top, RectWidth(r), RectHeight(r));
  SetWindowPos(c->Handle(), HWND_TOP, r.left, r.top, RectWidth(r), RectHeight(r),
               SWP_SHOWWINDOW | SWP_NOREDRAW);
  c->Show();
  // The text rectangle is relative to the editor, not to the grid. A cell of 100 by 20 gives (2,
  // 2, 98, 18), and ReserveRight moves the right edge to 78 before the editor makes its own
  // adjustment.
  TRect text = Rect(2, 2, RectWidth(r) - 2, RectHeight(r) - 2);
  if (editor_->ReserveRight) text.right -= kReserveRightWidth;
  editor_->AdjustTextRect(text);
  editor_->SetTextRect(text);
  SendMessageW(c->Handle(), EM_SCROLLCARET, 0, 0);
  ::InvalidateRect(c->Handle(), nullptr, TRUE);
  // The focus passes on only from the grid itself, so placing the editor does not take it from
  // another control.
  if (HandleAllocated() && GetFocus() == handle_) c->SetFocus();
}

// Hands the editor's text to SetEditText and returns its answer. Without an editor or a valid cell
// nothing is written and the result is true. editorWriting_ is raised during the write and lowered
// again if the write throws.
bool T_CustomGrid::StoreEditorText() {
  if (!editor_ || edited_.X < 0 || edited_.Y < 0) return true;
  ++editorWriting_;
  bool equal = true;
  try {
    equal = SetEditText(edited_.Line, edited_.X, edited_.Y, editor_->EditorText());
  } catch (...) {
    --editorWriting_;
    throw;
  }
  --editorWriting_;
  return equal;
}

// Stores the text, gives the focus back, reports the edit and then parks the editor, in that
// order. The editor and cell are copied first because parking clears both members. If storing
// throws, the editor is parked all the same and the exception goes on to the caller.
void T_CustomGrid::HideEditor() {
  if (!editorShown_ || !editor_ || destroying_) return;
  TInplaceGridEditor* ed = editor_;
  const TGridCursor cell = edited_;
  auto park = [&] {
    editorShown_ = false;
    editor_ = nullptr;
    TWinControl* c = ed->Control();
    c->Hide();
    c->SetBounds(-1000, c->Top(), c->Width(), 0);
    if (cell.Y >= 0) InvalidateRow(cell.Y);
    ResetEditedCell();
  };
  bool equal = true;
  try {
    equal = StoreEditorText();
  } catch (...) {
    park();
    throw;
  }
  // With the focus back on the grid, the next PlaceEditor finds it there and passes it to the new
  // editor.
  if (EditorHasFocus() && HandleAllocated()) ::SetFocus(handle_);
  if (cell.X >= 0) DoAfterCellEdit(cell.X, cell.Y, equal);
  park();
}

// Opens the editor for a typed character and then posts that character to it. A first-line editor
// opens with its text selected, so the character replaces it; in a second line it goes in at the
// start.
void T_CustomGrid::ShowEditorChar(char ch) {
  if (editorShown_) return;
  ShowEditor();
  if (editorShown_ && editor_->Control()->HandleAllocated())
    PostMessageW(editor_->Control()->Handle(), WM_CHAR, Cp1252ToUtf16(static_cast<uint8_t>(ch)), 0);
}

void T_CustomGrid::SetEditorMode(bool v) {
  if (!v) {
    HideEditor();
    return;
  }
  ShowEditor();
  // ShowEditor has selected the whole first-line text; here the caret goes to the end instead, so
  // typing appends. A second line keeps its caret at the start.
  if (editorShown_ && !editor_->IsSecondLineEditor()) {
    int len = editor_->TextLength();
    editor_->SetSelection(len, len);
  }
}

// The live write-back: each change or close-up of the open editor is stored at once, not just when
// it is hidden.
void T_CustomGrid::HandleEditorCommand(WORD code) {
  if (code != EN_CHANGE && code != kCloseUpCommand) return;
  if (settingEditor_ > 0 || !editorShown_ || !editor_) return;
  StoreEditorText();
  if (OnAfterCellInput) OnAfterCellInput(this);
  // Checked again because storing or the event handler may have hidden the editor. A second line
  // that has become empty is left, with its row height kept.
  if (editorShown_ && edited_.Line == glSecond && editor_->TextLength() == 0) LeaveSecondLine(false);
}

void T_CustomGrid::EnterSecondLine(int minHeight) {
  if (!useSecondLine_) return;
  MoveCursor(Col(), Row(), glSecond, false, true);
  // The move may not have reached the second line, so the mode is tested before the row is
  // touched. The row only grows: with a minimum of 38, a height of 20 becomes 38 and a height of
  // 60 stays.
  if (!secondLineMode_) return;
  if (RowHeights(Row()) < minHeight) SetRowHeight(Row(), minHeight);
  ShowEditor();
}

void T_CustomGrid::LeaveSecondLine(bool resetHeight) {
  if (!secondLineMode_) return;
  // Read before HideEditor, which clears editor_. The open editor's text counts before the stored
  // one.
  bool empty =
      editorShown_ && editor_ ? editor_->TextLength() == 0 : GetEditText(glSecond, Col(), Row()).empty();
  HideEditor();
  // The cursor returns to the remembered column if it is still a scrolling column; with 1 fixed
  // column of 5 that means 1 to 4. Otherwise it stays in the current one.
  int col = secondLineCol_ >= fixedCols_ && secondLineCol_ < colCount_ ? secondLineCol_ : Col();
  // Cleared before ShowEditor, which passes the mode on to the choice of editor.
  secondLineMode_ = false;
  if (resetHeight && empty && RowHeights(Row()) != defaultRowHeight_) SetRowHeight(Row(), defaultRowHeight_);
  MoveCursor(col, Row(), glFirst, true, true);
  ShowEditor();
}

void T_CustomGrid::CancelSecondLine() {
  if (editorShown_ && editor_ && edited_.Line == glSecond) {
    // Hiding stores the editor's text, so the opening text is put back into the editor.
    ++settingEditor_;
    // The counter keeps HandleEditorCommand out: restoring an empty opening text would otherwise
    // make it leave the second line from within this call.
    try {
      editor_->SetEditorText(editorOpenText_);
    } catch (...) {
      --settingEditor_;
      throw;
    }
    --settingEditor_;
  }
  LeaveSecondLine(true);
}

void T_CustomGrid::OpenLongTextEditor(int ARow) {
  if (ARow < 0 || ARow >= rowCount_) return;
  // A handler takes precedence over the dialog; with neither set, nothing opens.
  if (OnLongTextEdit)
    OnLongTextEdit(this, MakeLongText(ARow));
  else if (LongTextDialogClass)
    LongTextDialogClass(this, MakeLongText(ARow), ARow, locked_);
}

// Defaults for a grid without data: cells read as empty, writes report equal text, and selections,
// drags and keys are accepted.
AnsiString T_CustomGrid::GetEditText(TGridLine, int, int) { return AnsiString(); }
bool T_CustomGrid::SetEditText(TGridLine, int, int, const AnsiString&) { return true; }
AnsiString T_CustomGrid::GetEditMask(int, int) { return AnsiString(); }
bool T_CustomGrid::SelectCell(TGridLine, int, int) { return true; }
bool T_CustomGrid::BeginColumnDrag(int&, TPoint) { return true; }
bool T_CustomGrid::BeginRowDrag(int&, TPoint) { return true; }
bool T_CustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

void T_CustomGrid::DoAfterCellEdit(int ACol, int ARow, bool Equal) {
  if (OnAfterCellEdit) OnAfterCellEdit(this, ACol, ARow, AnsiString(), Equal);
}

void T_CustomGrid::DoAfterCellWrite(int ACol, int ARow, const AnsiString& FieldName) {
  if (Destroying() || ShiftingRows()) return;
  if (OnAfterCellWrite) OnAfterCellWrite(this, ACol, ARow, FieldName);
}

// ---- Keyboard ------------------------------------------------------------------------------------

void T_CustomGrid::KeyDown(Word& key, TShiftState shift) {
  // The inherited handling and then CanGridAcceptKey may each refuse the key; a key of 0 counts as
  // used up and ends the handling.
  TCustomControl::KeyDown(key, shift);
  if (!CanGridAcceptKey(key, shift)) key = 0;
  if (key == 0) return;
  if (key == VK_ESCAPE && dragState_ != gdNone) {
    CancelDrag();
    key = 0;
    return;
  }
  if (key == VK_F2 && !shift.Contains(ssCtrl)) {
    SetEditorMode(true);
    return;
  }
  // Enter moves like the right arrow. The caller's key is left as it was.
  Word nav = key == VK_RETURN ? static_cast<Word>(VK_RIGHT) : key;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridKeyNav keyNav{&info,
                     colCount_,
                     rowCount_,
                     fixedCols_,
                     fixedRows_,
                     options_.Contains(goRowSelect),
                     {cursor_.X, cursor_.Y},
                     {topLeft_.X, topLeft_.Y},
                     [this](int c) { return ColWidths(c) >= 0; },
                     [this](int c) { return TabStops(c); }};
  // Navigation works on copies of the cursor and the top left cell, so the grid is scrolled and
  // the cursor moved only once both targets are known.
  TGridCoord cur{cursor_.X, cursor_.Y}, tl{topLeft_.X, topLeft_.Y};
  NavigateByKey(keyNav, nav, shift, cur, tl);
  if (tl.X != LeftCol() || tl.Y != TopRow()) MoveTopLeft(tl.X, tl.Y);
  // A cursor on the second line returns to the first even when the cell stays the same.
  if (cur.X != Col() || cur.Y != Row() || cursor_.Line != glFirst) FocusCell(cur.X, cur.Y, glFirst);
}

void T_CustomGrid::KeyPress(char& key) { TCustomControl::KeyPress(key); }

void T_CustomGrid::KeyUp(Word& key, TShiftState shift) { TCustomControl::KeyUp(key, shift); }

bool T_CustomGrid::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  if (TCustomControl::DoMouseWheel(shift, delta, pos)) return true;
  // The text is stored in the old row before the cursor moves. One call moves one row whatever the
  // size of delta: -120 goes from row 4 to row 5, and at the last row the cursor stays and the
  // editor reopens.
  HideEditor();
  int row = std::clamp(Row() + (delta < 0 ? 1 : -1), fixedRows_, rowCount_ - 1);
  if (row != Row()) MoveCursor(Col(), row, glFirst, true, true);
  ShowEditor();
  return true;
}

}  // namespace _sgrids
