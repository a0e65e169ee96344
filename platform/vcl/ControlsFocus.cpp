// The windowed controls' focus and keys: tab order, SetFocus, and the key messages' way to
// the events and the dialog keys.
#include "platform/vcl/ControlsInternal.h"
// after the library's headers: its macros would rename their functions
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

using namespace controls::internal;

// The walk covers this control and each parent below the form, so one hidden or disabled container
// rules out everything inside it. A parent chain that ends before it reaches the form gives false
// as well.
bool TWinControl::CanFocus() {
  // Up to the form, not the form itself: a control of a form that is not shown yet can be
  // its ActiveControl (set in OnCreate) and gets the focus when the form is shown.
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TWinControl* c = this; c != form; c = c->parent_)
    if (!c || !c->visible_ || !c->enabled_) return false;
  return true;
}

bool TWinControl::Focused() { return handle_ && GetFocus() == handle_; }

// On a form the form decides, so that its idea of the focused control and the system's stay
// together. Only a control without a form but with a foreign parent window asks the system itself;
// the :: is needed there, as the plain name would call this method again.
void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this))
    form->FocusControl(this);
  else if (parentWindow_)
    ::SetFocus(Handle());
  else
    throw EInvalidOperation("Element '" + Name() + "' hat kein übergeordnetes Fenster");
}

// Depth first, each control ahead of its own children: a panel A holding A1 and A2, followed by B,
// gives A, A1, A2, B. The list is appended to, not cleared.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool forward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  return FindNextInCycle(list, cur, forward, [&](TWinControl* c) {
    return c->CanFocus() && (!checkTabStop || c->tabStop_) && (!checkParent || c->parent_ == this);
  });
}

// The last argument is the reverse of checkTabStop: a search for tab stops goes through all nested
// controls, one without them stays among the direct children. If nothing can take the focus, it
// stays where it is.
void TWinControl::SelectNext(TWinControl* cur, bool forward, bool checkTabStop) {
  if (TWinControl* c = FindNextControl(cur, forward, checkTabStop, !checkTabStop)) c->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  // Controls with a tab stop come first; the second pass takes any that can have the focus.
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (c) form->SetActiveControl(c);
}

// ---- Keys ------------------------------------------------------------------------------------------

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

// True means the key is used up, and Dispatch then skips the default handling. A form with
// KeyPreview sees the key first; the test against this keeps the form from calling itself without
// end.
bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    Word key = static_cast<Word>(m.WParam);
    KeyDown(key, KeyDataToShiftState(m.LParam));
    // Written back even if not zero, so that a key replaced by the handler is the one the control,
    // after a form's preview, and the default handling get to see.
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    Word key = static_cast<Word>(m.WParam);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    uint8_t b = 0;
    // The event takes a single byte, so a character outside code page 1252, such as U+0416, is
    // shown to the handler as '?'.
    if (!Utf16ToCp1252(static_cast<char16_t>(m.WParam), b)) b = '?';
    char ch = static_cast<char>(b);
    KeyPress(ch);
    // Only a changed byte goes back into the message. If the handler leaves the '?' alone, the
    // window still receives the original U+0416.
    if (static_cast<uint8_t>(ch) != b) m.WParam = Cp1252ToUtf16(static_cast<uint8_t>(ch));
    if (ch == 0) return true;
  }
  return false;
}

// The key is offered to the application, then to the parents through CM_CHILDKEY, then to the form
// as a dialog key. Result is 1 if one of the last two took it and 0 if it is left to the control.
void TWinControl::CNKeyDown(TMessage& m) {
  NotifyApplication(CM_APPKEYDOWN, m.WParam, m.LParam);
  m.Result = 1;
  if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
  // The dialog code by which a control claims the key for itself. For keys not listed it stays 0,
  // and they are not offered as dialog keys.
  UINT mask = 0;
  switch (m.WParam) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
  }
  // Either answer keeps the key with the control: a non-zero CM_WANTSPECIALKEY, or the matching
  // bit of its dialog code. A control that reports DLGC_WANTTAB thus gets Tab itself.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, m.WParam, 0) == 0 &&
      (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

void TWinControl::CNChar(TMessage& m) {
  m.Result = 1;
  // A control that wants characters, as an edit field does, keeps them; for the others a plain
  // letter may serve as an accelerator on the form.
  if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

void TWinControl::CNSysChar(TMessage& m) {
  m.Result = 0;
  // Alt+Space is left to the system, which opens the window menu with it. Other Alt characters go
  // to the form without asking for the dialog code, so accelerators work from an edit field too.
  if (m.WParam == VK_SPACE) return;
  TCustomForm* form = GetParentForm(this);
  if (form) m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
}

void TWinControl::DoEnter() {
  if (OnEnter && !TearingDown()) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit && !TearingDown()) OnExit(this);
}
