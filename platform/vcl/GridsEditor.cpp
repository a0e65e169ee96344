// The base grid's in-place editor and its keys.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/GridsInternal.h"

using namespace gridaxis;
using namespace gridsunit;

// ---- TInplaceEdit -------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetBorderStyle(bsNone);
  tabStop_ = false;
  autoSize_ = false;
  parentColor_ = true;
}

void TInplaceEdit::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // Multi-line: the window then leaves Enter and Esc to us and sends no EN_CHANGE for text
  // set from code; the grid writes back only what the user typed.
  p.Style |= ES_MULTILINE;
  // Without WS_VISIBLE the window starts hidden; InternalMove shows it once a cell's rectangle is
  // known.
  p.Style &= ~static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP | ES_AUTOVSCROLL);
}

// Insets the text by 2 pixels on the left, top and right, so an 80 by 20 editor formats into (2,
// 2, 78, 20). EM_SETRECTNP works on multi-line edits only, so this depends on the style set in
// CreateParams.
void TInplaceEdit::BoundsChanged() {
  if (!HandleAllocated()) return;
  TRect r = Rect(2, 2, width_ - 2, height_);
  SendMessageW(handle_, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
}

void TInplaceEdit::UpdateContents() {
  if (!grid_) return;
  // The flag marks text that comes from the grid and not from the user. It must drop again on the
  // failing path too, as the mask and text come from event handlers that may throw.
  grid_->settingEditText_ = true;
  try {
    // The old cell's text goes first, so that the new mask is not applied to it.
    SetText(AnsiString());
    SetEditMask(grid_->GetEditMask(grid_->Col(), grid_->Row()));
    SetText(grid_->GetEditText(grid_->Col(), grid_->Row()));
    SetMaxLength(grid_->GetEditLimit());
  } catch (...) {
    grid_->settingEditText_ = false;
    throw;
  }
  grid_->settingEditText_ = false;
}

void TInplaceEdit::Deselect() {
  // Both ends lie past the text, so the selection collapses to a caret at its end.
  if (HandleAllocated()) SendMessageW(handle_, EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1));
}

bool TInplaceEdit::EditorVisible() const { return handle_ && IsWindowVisible(handle_); }

void TInplaceEdit::Hide() {
  if (!HandleAllocated() || !IsWindowVisible(handle_)) return;
  visible_ = false;
  // Has to come before SetWindowPos, which shrinks the window to nothing and asks for no redraw.
  // Invalidate measures the window to find the part of the grid to repaint.
  Invalidate();
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW);
  if (GetFocus() == handle_ && grid_) ::SetFocus(grid_->Handle());
}

void TInplaceEdit::Invalidate() {
  if (!HandleAllocated()) return;
  ::InvalidateRect(handle_, nullptr, TRUE);
  if (grid_ && grid_->HandleAllocated()) {
    TRect r{};
    GetClientRect(handle_, &r);
    // The grid's client coordinates are needed here, as the same area of the grid has to be
    // repainted once the editor moves or goes.
    MapWindowPoints(handle_, grid_->handle_, reinterpret_cast<POINT*>(&r), 2);
    ::InvalidateRect(grid_->handle_, &r, FALSE);
  }
}

void TInplaceEdit::InternalMove(const TRect& loc, bool redraw) {
  // A cell with no visible area gives an empty rectangle, and the editor then hides but keeps its
  // text and its cell.
  if (IsRectEmpty(&loc)) {
    Hide();
    return;
  }
  HandleNeeded();
  visible_ = true;
  left_ = loc.left;
  top_ = loc.top;
  width_ = RectWidth(loc);
  height_ = RectHeight(loc);
  SetWindowPos(handle_, HWND_TOP, loc.left, loc.top, width_, height_, SWP_SHOWWINDOW | SWP_NOREDRAW);
  // Reads width_ and height_, so it follows their assignment.
  BoundsChanged();
  if (redraw) Invalidate();
  // Typing must reach the editor, so it takes the focus over, but only from a grid that has it.
  if (grid_ && grid_->Focused()) ::SetFocus(handle_);
}

void TInplaceEdit::Move(const TRect& loc) { InternalMove(loc, true); }

bool TInplaceEdit::PosEqual(const TRect& r) const {
  if (!handle_) return false;
  // The window rectangle comes in screen coordinates and is mapped to the grid's client area
  // before the comparison with a cell rectangle.
  TRect cur{};
  GetWindowRect(handle_, &cur);
  if (grid_ && grid_->HandleAllocated())
    MapWindowPoints(HWND_DESKTOP, grid_->handle_, reinterpret_cast<POINT*>(&cur), 2);
  return cur == r;
}

void TInplaceEdit::UpdateLoc(const TRect& loc) { InternalMove(loc, false); }

void TInplaceEdit::SetFocus() {
  if (EditorVisible()) ::SetFocus(handle_);
}

bool TInplaceEdit::EditCanModify() { return grid_ ? grid_->CanEditModify() : true; }

void TInplaceEdit::Change() { TCustomEdit::Change(); }

void TInplaceEdit::DblClick() {
  if (grid_) grid_->DblClick();
}

bool TInplaceEdit::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  return grid_ ? grid_->DoMouseWheel(shift, delta, pos) : TCustomEdit::DoMouseWheel(shift, delta, pos);
}

void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  if (!grid_) {
    TCustomEdit::KeyDown(key, shift);
    return;
  }
  // Zeroing the key after the grid has had it keeps the edit control from acting on it as well and
  // skips the block at the end.
  auto sendToParent = [&] {
    grid_->KeyDown(key, shift);
    key = 0;
  };
  auto parentEvent = [&] {
    if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, key, shift);
  };
  // Left, Right, Home and End leave the cell only when the editor is always shown; otherwise they
  // move the caret.
  bool forward = grid_->Options().Contains(goAlwaysShowEditor);
  bool ctrl = shift.Contains(ssCtrl);
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  DWORD len = static_cast<DWORD>(GetWindowTextLengthW(handle_));
  // With "abc" a caret at 3 is on the right side and a caret at 0 on the left. The whole text
  // selected, 0 to 3, counts as both, while 1 to 3 counts as neither. In an empty cell both hold,
  // so the arrows leave at once.
  bool rightSide = (start == 0 || end == start) && end == len;
  bool leftSide = start == 0 && (end == 0 || end == len);
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
      sendToParent();
      break;
    case VK_INSERT:
      // Plain Insert belongs to the grid. Shift+Insert pastes, so it is swallowed when the cell
      // can't be modified.
      if (shift.Empty())
        sendToParent();
      else if (shift == TShiftState{ssShift} && !grid_->CanEditModify())
        key = 0;
      break;
    case VK_LEFT:
    case VK_HOME:
      if (forward && (ctrl || leftSide)) sendToParent();
      break;
    case VK_RIGHT:
    case VK_END:
      if (forward && (ctrl || rightSide)) sendToParent();
      break;
    case VK_F2:
      parentEvent();
      // The handler may have changed or cleared the key. If it is still F2, the return keeps the
      // handler from being called a second time below.
      if (key == VK_F2) {
        Deselect();
        return;
      }
      break;
    case VK_TAB:
      if (!shift.Contains(ssAlt)) sendToParent();
      break;
    case VK_DELETE:
      if (ctrl)
        sendToParent();
      else if (!grid_->CanEditModify())
        key = 0;
      break;
    default:
      break;
  }
  if (key != 0) {
    parentEvent();
    TCustomEdit::KeyDown(key, shift);
  }
}

void TInplaceEdit::KeyPress(char& key) {
  if (!grid_) {
    TCustomEdit::KeyPress(key);
    return;
  }
  // The grid goes first: unless goAlwaysShowEditor is set, its KeyPress uses Enter to close the
  // editor and zeroes the key, so the Enter case below is not reached.
  grid_->KeyPress(key);
  auto code = static_cast<unsigned char>(key);
  if (code >= 32 && !grid_->CanEditAcceptKey(key)) {
    key = 0;
    MessageBeep(0);
  }
  // Read again, because the key may just have been zeroed.
  code = static_cast<unsigned char>(key);
  switch (code) {
    // A multi-line edit would insert the Tab as text.
    case 9:
    case 27:
      key = 0;
      break;
    case 13: {
      DWORD start = 0, end = 0;
      SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // Enter switches between the whole text selected and a caret at its end.
      if (start == 0 && end == static_cast<DWORD>(GetWindowTextLengthW(handle_)))
        Deselect();
      else
        SelectAll();
      key = 0;
      break;
    }
    // Backspace, Ctrl+V and Ctrl+X change the text although their codes lie below 32, so they need
    // the same check as printable characters.
    case 8:
    case 22:
    case 24:
      if (!EditCanModify()) key = 0;
      break;
    default:
      if (code >= 32 && !EditCanModify()) key = 0;
      break;
  }
  if (key != 0) TCustomEdit::KeyPress(key);
}

void TInplaceEdit::KeyUp(Word& key, TShiftState shift) {
  if (grid_)
    grid_->KeyUp(key, shift);
  else
    TCustomEdit::KeyUp(key, shift);
}

void TInplaceEdit::SendToParent(TMessage& m) {
  if (grid_) m.Result = SendMessageW(grid_->Handle(), m.Msg, m.WParam, m.LParam);
}

void TInplaceEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      // The form keeps the grid as its active control while the editor has the focus.
      TCustomForm* form = GetParentForm(this);
      if (!form || !grid_ || form->SetFocusedControl(grid_) || grid_->ControlState().Contains(csFocusing))
        Dispatch(m);
      return;
    }
    case WM_LBUTTONDOWN:
      // A press soon enough after clickTime_ becomes a double click. The time is then cleared so
      // that it can't count twice.
      if (static_cast<UINT>(GetMessageTime() - clickTime_) < GetDoubleClickTime()) m.Msg = WM_LBUTTONDBLCLK;
      clickTime_ = 0;
      break;
    case CM_SHOWINGCHANGED:
      // Shown and hidden by the grid alone.
      return;
    case WM_GETDLGCODE:
      // The base fills in the result first and the Tab flag is added to it. Without that flag,
      // dialog-style key handling would take Tab before KeyDown sees it.
      TCustomEdit::WndProc(m);
      if (grid_ && grid_->Options().Contains(goTabs)) m.Result |= DLGC_WANTTAB;
      return;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
      // These messages can arrive without a key press, from the context menu for example, so the
      // key checks alone would not stop them.
      if (!EditCanModify()) return;
      break;
    default:
      break;
  }
  TCustomEdit::WndProc(m);
}

// ---- Editor -------------------------------------------------------------------------------------

bool TCustomGrid::IsActiveControl() {
  if (TCustomForm* form = GetParentForm(this)) return form->ActiveControl() == this;
  // Without a form the focus window's parents are walked upwards, so focus in the editor, a child
  // window, counts as focus in the grid.
  HWND h = GetFocus();
  while (h && IsWindow(h)) {
    if (h == handle_) return true;
    h = GetParent(h);
  }
  return false;
}

bool TCustomGrid::CanEditShow() {
  // Masking with both options and comparing with goEditing alone tests two things at once: editing
  // is on and row selection is off.
  return (TGridOptions{goRowSelect, goEditing} * options_) == TGridOptions{goEditing} && editorMode_ &&
         !ComponentState().Contains(csDesigning) && HandleAllocated() &&
         (options_.Contains(goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGrid::CanEditModify() { return canEditModify_; }
bool TCustomGrid::CanEditAcceptKey(char) { return true; }
bool TCustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

AnsiString TCustomGrid::GetEditText(int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TCustomGrid::SetEditText(int ACol, int ARow, const AnsiString& value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, value);
}

AnsiString TCustomGrid::GetEditMask(int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, value);
  return value;
}

int TCustomGrid::GetEditLimit() { return 0; }

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::UpdateText() {
  // Writes to the cell the text was loaded from, which need not be the current one any more. The
  // value -1 means that no cell is loaded, and nothing is written.
  if (inplaceEdit_ && inplaceCol_ != -1 && inplaceRow_ != -1)
    SetEditText(inplaceCol_, inplaceRow_, inplaceEdit_->GetText());
}

void TCustomGrid::HideEdit() {
  if (!inplaceEdit_) return;
  try {
    UpdateText();
  } catch (...) {
    // Forgetting the cell keeps a rejected text from being written again by the next HideEdit. The
    // editor is hidden even though the write failed.
    inplaceCol_ = inplaceRow_ = -1;
    inplaceEdit_->Hide();
    throw;
  }
  inplaceCol_ = inplaceRow_ = -1;
  inplaceEdit_->Hide();
}

void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) return;
  auto updateEditor = [&] {
    // The cell is noted together with loading its text, as UpdateText later relies on the two
    // matching.
    inplaceCol_ = Col();
    inplaceRow_ = Row();
    inplaceEdit_->UpdateContents();
    // A maximum length of -1 makes the cell read-only: EditCanModify then refuses typing, pasting
    // and deleting.
    canEditModify_ = inplaceEdit_->MaxLength() != -1;
    inplaceEdit_->SelectAll();
  };
  if (!inplaceEdit_) {
    inplaceEdit_ = CreateEditor();
    // The grid must be set before the first load, since UpdateContents does nothing without one.
    inplaceEdit_->SetGrid(this);
    inplaceEdit_->SetParent(this);
    updateEditor();
  } else if (Col() != inplaceCol_ || Row() != inplaceRow_) {
    // Writes the old text back before the new cell is loaded. If the editor holds (2, 3) and the
    // current cell is now (2, 4), the text goes to (2, 3) first; the other order would lose it.
    HideEdit();
    updateEditor();
  }
  // Asked again because the handlers called above may have ended editing. If the cell has not
  // changed, only the position is updated and the typed text stays.
  if (CanEditShow()) inplaceEdit_->Move(CellRect(Col(), Row()));
}

void TCustomGrid::ShowEditor() {
  editorMode_ = true;
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
  // Cleared before the write-back, so that an UpdateEdit called from a handler can't bring the
  // editor back.
  editorMode_ = false;
  HideEdit();
}

void TCustomGrid::ShowEditorChar(char ch) {
  // A freshly loaded cell has all its text selected, so the character posted afterwards replaces
  // it.
  ShowEditor();
  if (inplaceEdit_ && inplaceEdit_->EditorVisible())
    PostMessageW(inplaceEdit_->Handle(), WM_CHAR, Cp1252ToUtf16(static_cast<uint8_t>(ch)), 0);
}

void TCustomGrid::SetEditorMode(bool v) {
  if (!v) {
    HideEditor();
    return;
  }
  ShowEditor();
  if (inplaceEdit_) inplaceEdit_->Deselect();
}

void TCustomGrid::InvalidateEditor() {
  // With no cell noted, UpdateText writes nothing: what was typed is dropped and the cell's text
  // is loaded afresh.
  inplaceCol_ = inplaceRow_ = -1;
  UpdateEdit();
}

// ---- Keyboard -----------------------------------------------------------------------------------

bool TCustomGrid::ColumnShown(int ACol) const { return ColWidths(ACol) >= 0; }

void TCustomGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // The base class and this check can both drop the key, and navigation then does not run.
  if (!CanGridAcceptKey(key, shift)) key = 0;
  if (key == 0) return;
  if (key == VK_F2 && !shift.Contains(ssCtrl)) SetEditorMode(true);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridKeyNav nav{&info,
                  colCount_,
                  rowCount_,
                  fixedCols_,
                  fixedRows_,
                  options_.Contains(goRowSelect),
                  current_,
                  topLeft_,
                  [this](int c) { return ColumnShown(c); },
                  [this](int c) { return TabStops(c); }};
  // Navigation works on copies, so the view and the current cell are moved only where the key
  // really changed them.
  TGridCoord cur = current_, tl = topLeft_;
  NavigateByKey(nav, key, shift, cur, tl);
  if (tl.X != LeftCol() || tl.Y != TopRow()) MoveTopLeft(tl.X, tl.Y);
  if (cur.X != Col() || cur.Y != Row()) FocusCell(cur.X, cur.Y, !shift.Contains(ssShift));
}

void TCustomGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (!options_.Contains(goAlwaysShowEditor) && key == '\r') {
    if (editorMode_)
      HideEditor();
    else
      ShowEditor();
    key = 0;
  }
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  // Closing the editor also writes its text back, so leaving the grid keeps what was typed.
  if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
}
