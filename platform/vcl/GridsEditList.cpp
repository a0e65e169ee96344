// The grid's list editor: an in-place editor with an ellipsis button or a drop-down pick list.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/GridsInternal.h"
// after the library's headers: its macros would rename their functions
#include <windowsx.h>

#include <algorithm>

// ---- TInplacePickList ---------------------------------------------------------------------------

TInplacePickList::TInplacePickList(TComponent* AOwner) : TCustomListBox(AOwner) { visible_ = false; }

// The window is created hidden, and DropDown shows it later. ExStyle is assigned rather than added
// to, so extended styles set by the base class are dropped. CS_SAVEBITS lets the system keep the
// pixels under the list and put them back when it closes.
void TInplacePickList::CreateParams(TCreateParams& p) {
  TCustomListBox::CreateParams(p);
  p.Style |= WS_BORDER;
  p.Style &= ~static_cast<DWORD>(WS_VISIBLE);
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WindowClass.style |= CS_SAVEBITS;
}

void TInplacePickList::CreateWnd() {
  TCustomListBox::CreateWnd();
  TurnTopLevel();
  // The list draws its selection as focused and takes clicks; the focus stays in the editor.
  CallWindowProcW(defWndProc_, handle_, WM_SETFOCUS, 0, 0);
}

// Releasing the left button ends the choice: inside the client area the selected item is taken,
// outside it the list closes without a change.
void TInplacePickList::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  TCustomListBox::MouseUp(button, shift, X, Y);
  if (button != mbLeft) return;
  if (auto* editor = dynamic_cast<TInplaceEditList*>(Owner())) {
    const TRect client = ClientRect();
    editor->CloseUp(PtInRect(&client, Point(X, Y)) != 0);
  }
}

// ---- TInplaceEditList ---------------------------------------------------------------------------

TInplaceEditList::TInplaceEditList(TComponent* AOwner)
    : TInplaceEdit(AOwner), buttonWidth_(GetSystemMetrics(SM_CXVSCROLL)) {}

void TInplaceEditList::SetButtonWidth(int v) {
  if (v == buttonWidth_) return;
  buttonWidth_ = v;
  BoundsChanged();
  Invalidate();
}

void TInplaceEditList::SetEditStyle(TEditStyle v) {
  if (v == editStyle_) return;
  editStyle_ = v;
  BoundsChanged();
  Invalidate();
}

// The editor must be the owner: TInplacePickList::MouseUp finds it through Owner(), and with
// another owner a click would not close the list.
TCustomListBox* TInplaceEditList::CreatePickList() { return new TInplacePickList(this); }

// The list is made on first use and then kept, so cells without a pick list cost nothing.
TCustomListBox* TInplaceEditList::PickList() {
  if (!pickList_) {
    pickList_ = CreatePickList();
    pickList_->SetVisible(false);
    pickList_->SetParent(this);
  }
  return pickList_;
}

// The button fills the right end over the full height. For esSimple the rectangle is empty, and
// PtInRect finds no point in it, so OverButton is then false.
TRect TInplaceEditList::ButtonRect() const {
  if (editStyle_ == esSimple) return Rect(0, 0, 0, 0);
  return Rect(width_ - buttonWidth_, 0, width_, height_);
}

bool TInplaceEditList::OverButton(TPoint p) const {
  const TRect r = ButtonRect();
  return PtInRect(&r, p) != 0;
}

// Keeps the text clear of the button: with a width of 100 and a button of 17, text runs from 2 to
// 81. Without a window there is nothing to set. The caret is scrolled into view afterwards because
// the narrower area may have hidden it.
void TInplaceEditList::BoundsChanged() {
  if (!HandleAllocated()) return;
  TRect r = Rect(2, 2, width_ - 2, height_);
  if (editStyle_ != esSimple) r.right -= buttonWidth_;
  SendMessageW(handle_, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
}

// Prepares the editor for the grid's current cell. Clearing PickListLoaded makes the next
// drop-down ask for items again, and the style has to be known before the active list can be
// chosen.
void TInplaceEditList::UpdateContents() {
  activeList_ = nullptr;
  PickListLoaded = false;
  if (TCustomGrid* g = Grid()) SetEditStyle(g->GetEditStyle(g->Col(), g->Row()));
  if (editStyle_ == esPickList) activeList_ = PickList();
  TInplaceEdit::UpdateContents();
}

// Calls the base version directly, so the style, the active list and its loaded items stay as they
// are.
void TInplaceEditList::RestoreContents() {
  TInplaceEdit::UpdateContents();
  if (TCustomGrid* g = Grid()) g->UpdateText();
}

void TInplaceEditList::DoEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(Grid());
}

// Asks the handler for items until it has supplied some. An empty list does not count as loaded,
// so the handler is asked again next time.
void TInplaceEditList::DoGetPickListItems() {
  if (PickListLoaded) return;
  if (OnGetPickListItems && Grid()) OnGetPickListItems(Grid()->Col(), Grid()->Row(), PickList()->Items());
  PickListLoaded = PickList()->Items()->Count() > 0;
}

void TInplaceEditList::TakeListValue(const AnsiString& value) {
  // Straight into the window: the editor reports no change of its own for it.
  SetText(value);
  SetModified(true);
  if (TCustomGrid* g = Grid()) g->SetEditText(g->Col(), g->Row(), value);
}

// Does nothing if the list is already open or the cell has none. Only the editor's own pick list
// is filled and measured here; another active list keeps its own height.
void TInplaceEditList::DropDown() {
  if (listVisible_ || !activeList_) return;
  activeList_->SetWidth(width_);
  if (activeList_ == pickList_) {
    DoGetPickListItems();
    pickList_->SetColor(Color());
    pickList_->Font()->Assign(*Font());
    pickList_->HandleNeeded();
    const int count = pickList_->Items()->Count();
    // With DropDownRows 8, 20 items show 8 rows and 3 items show 3. A value of 0 or less shows
    // them all.
    const int rows = DropDownRows > 0 && count >= DropDownRows ? DropDownRows : count;
    pickList_->SetHeight(rows * pickList_->ItemHeight() + 4);
    const AnsiString text = GetText();
    pickList_->SetItemIndex(text.empty() ? -1 : pickList_->Items()->IndexOf(text));
    int widest = pickList_->ClientWidth();
    // TextWidth measures with the canvas's font, so that must match the font the items are drawn
    // in.
    pickList_->Canvas()->Font()->Assign(*Font());
    for (int i = 0; i < count; ++i)
      widest = std::max(widest, pickList_->Canvas()->TextWidth(pickList_->Items()->Strings(i)));
    // The search for the widest item began at the current client width, so the list grows for long
    // items but does not shrink.
    pickList_->SetClientWidth(widest);
  }
  activeList_->HandleNeeded();
  POINT p{0, 0};
  ::ClientToScreen(handle_, &p);
  int y = p.y + height_;
  // The list opens below the editor, or above it when its lower edge would pass the bottom of the
  // primary screen.
  if (y + activeList_->Height() > GetSystemMetrics(SM_CYSCREEN)) y = p.y - activeList_->Height();
  activeList_->SetBounds(p.x, y, activeList_->Width(), activeList_->Height());
  // Shown through the window call and without activation, so the keyboard focus is not taken from
  // the editor. CloseUp hides it the same way, and listVisible_ records the state.
  SetWindowPos(activeList_->Handle(), HWND_TOP, p.x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  listVisible_ = true;
  Invalidate();
  ::SetFocus(handle_);
}

// Closes the list, taking the selected item only if accept is set. A call while it is closed
// returns at once, so the message handlers can call it freely. The value goes to the grid last,
// when listVisible_ is already false, and text equal to the editor's is not written again.
void TInplaceEditList::CloseUp(bool accept) {
  if (!listVisible_) return;
  if (GetCapture()) SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);
  bool hasValue = false;
  AnsiString value;
  if (activeList_ == pickList_ && pickList_->ItemIndex() != -1) {
    value = pickList_->Items()->Strings(pickList_->ItemIndex());
    hasValue = true;
  }
  SetWindowPos(activeList_->Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  listVisible_ = false;
  Invalidate();
  if (accept && hasValue && value != GetText()) TakeListValue(value);
}

// Sets key to 0 when it has used the key, which tells WndProc to stop there. Enter and Escape are
// used only while the list is open.
void TInplaceEditList::DoDropDownKeys(Word& key, TShiftState shift) {
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_F4:
      // Alt with an arrow, or F4 alone, opens the list and closes it taking the selection.
      if (key == VK_F4 ? shift.Empty() : shift.Contains(ssAlt)) {
        if (listVisible_)
          CloseUp(true);
        else
          DropDown();
        key = 0;
      }
      break;
    case VK_RETURN:
    case VK_ESCAPE:
      if (listVisible_ && !shift.Contains(ssAlt)) {
        CloseUp(key == VK_RETURN);
        key = 0;
      }
      break;
    default:
      break;
  }
}

void TInplaceEditList::KeyDown(Word& key, TShiftState shift) {
  if (editStyle_ == esEllipsis && key == VK_RETURN && shift == TShiftState{ssCtrl}) {
    DoEditButtonClick();
    // The line feed Ctrl+Enter types goes nowhere.
    MSG msg;
    PeekMessageW(&msg, handle_, WM_CHAR, WM_CHAR, PM_REMOVE);
    key = 0;
    return;
  }
  TInplaceEdit::KeyDown(key, shift);
}

void TInplaceEditList::DblClick() {
  TCustomGrid* g = Grid();
  // A double-click handler on the grid takes precedence over the editor's own actions.
  if (editStyle_ == esSimple || !g || g->OnDblClick) {
    TInplaceEdit::DblClick();
  } else if (editStyle_ == esPickList && activeList_ == pickList_) {
    // A double click steps to the next item of the list.
    DoGetPickListItems();
    const int count = pickList_->Items()->Count();
    if (count == 0) return;
    // With nothing selected, -1 becomes 0, the first item; after the last item the count starts
    // over.
    int index = pickList_->ItemIndex() + 1;
    if (index >= count) index = 0;
    pickList_->SetItemIndex(index);
    TakeListValue(pickList_->Items()->Strings(index));
    SelectAll();
  } else if (editStyle_ == esEllipsis) {
    DoEditButtonClick();
  }
}

// The button looks pressed only while tracked with the mouse over it, and it is repainted only
// when that changes.
void TInplaceEditList::TrackButton(int X, int Y) {
  const bool pressed = tracking_ && OverButton(Point(X, Y));
  if (pressed == pressed_) return;
  pressed_ = pressed;
  const TRect r = ButtonRect();
  if (handle_) ::InvalidateRect(handle_, &r, FALSE);
}

// The point -1,-1 lies outside the button, so it is drawn released. tracking_ is cleared before
// the capture goes, so a nested call returns at once.
void TInplaceEditList::StopTracking() {
  if (!tracking_) return;
  TrackButton(-1, -1);
  tracking_ = false;
  SetMouseCapture(false);
}

// A press on the button closes an open list without taking a value. Otherwise it starts tracking,
// and a pick list opens while the button is still held, so the mouse can be dragged straight into
// it.
void TInplaceEditList::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  if (button == mbLeft && editStyle_ != esSimple && OverButton(Point(X, Y))) {
    if (listVisible_) {
      CloseUp(false);
    } else {
      SetMouseCapture(true);
      tracking_ = true;
      TrackButton(X, Y);
      if (activeList_) DropDown();
    }
  }
  TInplaceEdit::MouseDown(button, shift, X, Y);
}

void TInplaceEditList::MouseMove(TShiftState shift, int X, int Y) {
  if (tracking_) {
    TrackButton(X, Y);
    if (listVisible_) {
      // Dragged from the button into the list: the list takes over the held button.
      TPoint p = activeList_->ScreenToClient(ClientToScreen(Point(X, Y)));
      const TRect client = activeList_->ClientRect();
      if (PtInRect(&client, p)) {
        // The editor gives up the capture first, so that the list can take it when it gets the
        // press.
        StopTracking();
        SendMessageW(activeList_->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
        return;
      }
    }
  }
  TInplaceEdit::MouseMove(shift, X, Y);
}

void TInplaceEditList::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  // Read before StopTracking clears it; an ellipsis click counts only if the button is released
  // over it.
  const bool wasPressed = pressed_;
  StopTracking();
  if (button == mbLeft && editStyle_ == esEllipsis && wasPressed) DoEditButtonClick();
  TInplaceEdit::MouseUp(button, shift, X, Y);
}

void TInplaceEditList::PaintButton(HDC dc) {
  if (editStyle_ == esSimple) return;
  TRect r = ButtonRect();
  if (editStyle_ == esPickList) {
    UINT flags = DFCS_SCROLLCOMBOBOX;
    if (pressed_ || listVisible_) flags |= DFCS_FLAT | DFCS_PUSHED;
    DrawFrameControl(dc, &r, DFC_SCROLL, flags);
    return;
  }
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed_ ? BF_FLAT : 0));
  const int shift = pressed_ ? 1 : 0;
  const int x = r.left + RectWidth(r) / 2 - 1 + shift, y = r.top + RectHeight(r) / 2 - 1 + shift;
  // A button 17 wide gets dots of 2 by 2 pixels, 4 apart from start to start. The minimum keeps
  // them visible on a narrow button.
  const int w = std::max(1, buttonWidth_ / 8);
  for (int dx : {-2 * w, 0, 2 * w}) PatBlt(dc, x + dx, y, w, w, BLACKNESS);
}

void TInplaceEditList::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      if (editStyle_ == esPickList) {
        // Only key presses are drop-down keys: a character's code is no key code ('s' is
        // the code of F4).
        Word key = static_cast<Word>(m.WParam);
        if (m.Msg != WM_CHAR) DoDropDownKeys(key, KeyDataToShiftState(m.LParam));
        if (key == 0) return;
        if (listVisible_) {
          // The open list takes the keys: arrows move in it, characters search it.
          m.Result = SendMessageW(activeList_->Handle(), m.Msg, m.WParam, m.LParam);
          return;
        }
      }
      break;
    case WM_LBUTTONDBLCLK:
      // A second click on the button is another press of it, no double click.
      if (editStyle_ != esSimple && OverButton(Point(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)))) {
        // The base class then handles it as a plain press, which reaches MouseDown.
        m.Msg = WM_LBUTTONDOWN;
      }
      break;
    case WM_SETCURSOR: {
      POINT p{};
      GetCursorPos(&p);
      ::ScreenToClient(handle_, &p);
      if (editStyle_ != esSimple && OverButton(Point(p.x, p.y))) {
        ::SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
        m.Result = TRUE;
        return;
      }
      break;
    }
    case WM_KILLFOCUS:
      // The base class handles the loss of focus first; the list then closes without taking its
      // selection.
      TInplaceEdit::WndProc(m);
      CloseUp(false);
      return;
    case WM_CANCELMODE:
      StopTracking();
      break;
    case CM_CANCELMODE: {
      // A press elsewhere in the form closes the list.
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      if (sender != this && sender != activeList_) CloseUp(false);
      break;
    }
    case WM_WINDOWPOSCHANGED:
      // The grid hid the editor: its list goes with it.
      if (reinterpret_cast<WINDOWPOS*>(m.LParam)->flags & SWP_HIDEWINDOW) CloseUp(false);
      break;
    case WM_PAINT: {
      // The edit control paints first, so the button drawn afterwards is not covered by it.
      TInplaceEdit::WndProc(m);
      if (editStyle_ != esSimple && handle_) {
        HDC dc = GetDC(handle_);
        PaintButton(dc);
        ReleaseDC(handle_, dc);
      }
      return;
    }
    default:
      break;
  }
  TInplaceEdit::WndProc(m);
}

// ---- The grid's side ----------------------------------------------------------------------------

TEditStyle TCustomGrid::GetEditStyle(int, int) { return esSimple; }

// Runs this class's own MouseDown with goColMoving switched off. The qualified call bypasses
// overrides in derived classes, so one of them can call this without recursion. The option comes
// back on both ways out, including an exception, but only if it was set before.
void TCustomGrid::PassMouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  const bool moving = options_.Contains(goColMoving);
  options_.Exclude(goColMoving);
  try {
    TCustomGrid::MouseDown(button, shift, X, Y);
  } catch (...) {
    if (moving) options_.Include(goColMoving);
    throw;
  }
  if (moving) options_.Include(goColMoving);
}
