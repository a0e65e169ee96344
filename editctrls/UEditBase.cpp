/*
 * Checks an edit's text when the focus leaves, explains a refusal in a balloon and edits text
 * through a mask. CMExit runs ValidateOnExit; a refusal takes the focus back and posts
 * WM_EDIT_ERROR, from which Dispatch reaches ShowErrorMessage. That fills the one balloon its
 * family shares and installs a message hook, which posts the hide request on the next key or
 * command. The masked edit adds its own check in front of the base's and replaces the control's
 * own deleting, typing and pasting by operations on the whole text. Balloon, owner, hook and show
 * count are static, so they exist once per family.
 */
#include "editctrls/UEditBase.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Resources.h"

// ---- Edit base -----------------------------------------------------------------------------------

template <class F>
typename TCustomEditT<F>::TBalloon* TCustomEditT<F>::ErrorBalloon = nullptr;
template <class F>
TCustomEditT<F>* TCustomEditT<F>::ErrorBalloonEdit = nullptr;
template <class F>
HHOOK TCustomEditT<F>::CloseEditPopupsHookHandle = nullptr;
template <class F>
LPARAM TCustomEditT<F>::ShowCount = 1;

template <class F>
TCustomEditT<F>::TCustomEditT(TComponent* owner) : TCustomEdit(owner) {
  controlStyle_.Exclude(csFixedHeight);
  if (OnAfterCreate) OnAfterCreate(this);
}

template <class F>
TCustomEditT<F>::~TCustomEditT() {
  // An edit not freed by delete (no BeforeDestruction) still takes the balloon along.
  HideErrorNow();
}

template <class F>
void TCustomEditT<F>::BeforeDestruction() {
  HideErrorNow();
  if (OnBeforeDestroy) {
    // A failing handler is reported, or dropped when there is no Application, and the destruction
    // goes on to the base.
    try {
      OnBeforeDestroy(this);
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  TCustomEdit::BeforeDestruction();
}

template <class F>
void TCustomEditT<F>::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // Indexed by TAlignment, whose order is left, right, center. The ES_ constants have center
  // before right, so the value cannot be used as a style directly.
  static const DWORD kAlign[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  p.Style |= kAlign[alignment_];
  controlStyle_.Include(csOpaque);
}

// The alignment is a window style that CreateParams sets, so a change needs a new window. The text
// is read before the old window goes and set again in the new one.
template <class F>
void TCustomEditT<F>::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  const AnsiString text = GetText();
  alignment_ = v;
  RecreateWnd();
  UpdateEditRect();
  SetText(text);
}

template <class F>
void TCustomEditT<F>::HideError() {
  if (HandleAllocated()) PostMessageW(handle_, WM_EDIT_ERROR, 0, 0);
}

// Posted, so the balloon comes up only after the focus change in progress has been handled. The
// LParam 0 makes ShowErrorMessage keep the ErrorCode that the check has stored.
template <class F>
void TCustomEditT<F>::ShowError() {
  if (HandleAllocated()) PostMessageW(handle_, WM_EDIT_ERROR, 1, 0);
}

template <class F>
void TCustomEditT<F>::DoGetErrorHint() {
  if (ErrorCode == ERR_EDIT_EMPTY) ErrorText = LoadStr(SEditValueRequired);
  // Called last, so a handler sees the built-in text and can replace it.
  if (OnGetErrorHint) OnGetErrorHint(this, ErrorCode, ErrorText);
}

template <class F>
void TCustomEditT<F>::DoShowError(TBalloon* balloon) {
  if (OnShowError) OnShowError(balloon);
}

// With perform the pop-up is closed before the call returns; otherwise the request waits in the
// message queue, and without a window it is dropped.
template <class F>
void TCustomEditT<F>::CloseUp(Byte, bool perform) {
  if (perform)
    Perform(WM_EDIT_POPUP, 0, 0);
  else if (HandleAllocated())
    PostMessageW(handle_, WM_EDIT_POPUP, 0, 0);
}

template <class F>
void TCustomEditT<F>::BeginChangeLock(bool fireOnUnlock) {
  // Change also sets this flag while no lock is held, so the outermost lock has to start from a
  // cleared one. Otherwise a change made earlier would fire at the unlock.
  if (lockCount_ == 0) changedLocked_ = false;
  ++lockCount_;
  // The latest call decides for the whole nest: after true and then false, the last EndChangeLock
  // fires nothing.
  fireOnUnlock_ = fireOnUnlock;
}

template <class F>
void TCustomEditT<F>::EndChangeLock() {
  if (lockCount_ <= 0) return;
  --lockCount_;
  if (lockCount_ == 0 && changedLocked_) {
    if (fireOnUnlock_) Change();
    // Cleared after Change, which has just set the flag again. However many changes the lock held
    // back, one notification goes out.
    changedLocked_ = false;
  }
}

// While the component is loading, a change is neither reported nor remembered for a later unlock.
template <class F>
void TCustomEditT<F>::Change() {
  if (ComponentState().Contains(csLoading)) return;
  if (lockCount_ == 0) TCustomEdit::Change();
  changedLocked_ = true;
}

// Runs the empty check, then OnKillFocus, which may turn the result either way, then asks form and
// parent. When stay comes in as true, a derived check has already refused; the own check is then
// left out so that it cannot overwrite that ErrorCode.
template <class F>
void TCustomEditT<F>::ValidateOnExit(bool& stay) {
  if (IsEditable() && !stay) {
    if (canEmpty_ || !TrimmedEmpty()) {
      ErrorCode = 0;
    } else {
      stay = true;
      ErrorCode = ERR_EDIT_EMPTY;
    }
  }
  if (OnKillFocus) OnKillFocus(this, stay);
  if (stay && parent_) {
    // The form, then the parent (when it is not the form), may let the edit be left all the
    // same. Without a form in the parent chain only the parent is asked.
    LRESULT answer = 0;
    TCustomForm* form = GetParentForm(this);
    if (form) answer = form->Perform(WM_EDIT_CANLEAVE, reinterpret_cast<WPARAM>(this), 0);
    if ((answer & 0xFF) == 0 && parent_ != form)
      answer = parent_->Perform(WM_EDIT_CANLEAVE, reinterpret_cast<WPARAM>(this), 0);
    // Only the low byte of the answer counts; any value but 0 there lets the edit be left.
    stay = (answer & 0xFF) == 0;
  }
  if (!stay) HideErrorNow();
}

// On a refusal the base's CMExit is not called and the focus is taken back before the error is
// requested. A hidden edit is left without any check, since it could not take the focus again.
template <class F>
void TCustomEditT<F>::CMExit(TMessage& m) {
  if (!Visible()) {
    TCustomEdit::CMExit(m);
    return;
  }
  ErrorCode = 0;
  bool stay = false;
  ValidateOnExit(stay);
  errorShown_ = stay;
  if (stay) {
    if (CanFocus()) {
      SetFocus();
      ShowError();
    }
    return;
  }
  // Collapses the selection, so the edit that was left shows none.
  if (HandleAllocated()) SendMessageW(handle_, EM_SETSEL, 1, 1);
  TCustomEdit::CMExit(m);
}

template <class F>
void TCustomEditT<F>::CMEnter(TMessage& m) {
  TCustomEdit::CMEnter(m);
  // Entered by keyboard: the whole text is selected; a click keeps its caret.
  if (!mouseActivate_ && HandleAllocated()) SelectAll();
  mouseActivate_ = false;
}

// Shows the balloon for the given code, or for the stored ErrorCode when the code is 0. An empty
// hint, which a handler can also produce, means no balloon. A balloon this edit already shows is
// reused, and with the same text it just stays up.
template <class F>
void TCustomEditT<F>::ShowErrorMessage(LPARAM code) {
  // The count runs from 1 to 0x3FFFFFFF and then starts at 1 again. It moves on even when the same
  // balloon stays up, which voids hide requests posted before.
  ShowCount = ShowCount % 0x3FFFFFFF + 1;  // never 0: a hide with 0 always counts
  CloseUp(0, true);
  if (code != 0) ErrorCode = static_cast<int>(code);
  DoGetErrorHint();
  if (Trim(ErrorText).empty()) return;
  // The balloon of another edit goes; this edit gets one of its own.
  if (ErrorBalloon && ErrorBalloonEdit != this) HideErrorNow();
  TBalloon* b = ErrorBalloon;
  if (b) {
    if (b->Caption() == ErrorText) return;
    b->HidePopup();
  } else {
    ErrorBalloonEdit = this;
    b = new TBalloon(this);
    ErrorBalloon = b;
    b->SetParent(this);
    b->HidePopup();
    b->SetAutoHide(true);
    b->SetHideDelay(GetErrorDisplayTime());
    b->SetGlyphKind(1);
    b->SetPlacement(3);
    b->SetFrameShape(2);
    b->SetLeft(5);
    b->SetTop(Height() - 9);
    b->Font()->SetSize(8);
  }
  // Runs before the caption is set and the balloon pops up, so a handler can still change its
  // look.
  DoShowError(b);
  if (ErrorBalloon != b) return;  // a handler took the balloon away
  b->SetCaption(ErrorText);
  errorShown_ = true;
  b->Popup();
  InstallCloseEditPopupsHook();
}

template <class F>
void TCustomEditT<F>::InstallCloseEditPopupsHook() {
  if (!CloseEditPopupsHookHandle)
    CloseEditPopupsHookHandle =
        SetWindowsHookExW(WH_GETMESSAGE, CloseEditPopupsHook, nullptr, GetCurrentThreadId());
}

template <class F>
void TCustomEditT<F>::RemoveCloseEditPopupsHook() {
  if (!CloseEditPopupsHookHandle) return;
  UnhookWindowsHookEx(CloseEditPopupsHookHandle);
  CloseEditPopupsHookHandle = nullptr;
}

// Works for the whole family: the flag is cleared on the edit that owns the balloon as well as on
// this one.
template <class F>
void TCustomEditT<F>::HideErrorNow() {
  errorShown_ = false;
  if (!ErrorBalloon) return;
  RemoveCloseEditPopupsHook();
  TBalloon* b = ErrorBalloon;
  if (ErrorBalloonEdit) ErrorBalloonEdit->errorShown_ = false;
  // Both pointers are cleared before the balloon is hidden and deleted, so a call that comes in
  // meanwhile finds no balloon and returns.
  ErrorBalloon = nullptr;
  ErrorBalloonEdit = nullptr;
  b->HidePopup();
  delete b;
}

template <class F>
LRESULT CALLBACK TCustomEditT<F>::CloseEditPopupsHook(int code, WPARAM w, LPARAM l) {
  const LRESULT result = CallNextHookEx(nullptr, code, w, l);
  // Only messages being removed from the queue count; one that is merely peeked at would be seen
  // again.
  if (code >= 0 && w == PM_REMOVE && Application && ErrorBalloon && ErrorBalloonEdit &&
      ErrorBalloonEdit->HandleAllocated()) {
    switch (reinterpret_cast<MSG*>(l)->message) {
      case WM_CHAR:
      case WM_COMMAND:
      case CM_ACTIVATE:
      case CM_DEACTIVATE:
      case CM_APPKEYDOWN:
      case CM_APPSYSCOMMAND:
        PostMessageW(ErrorBalloonEdit->Handle(), WM_EDIT_ERROR, 0, ShowCount);
        break;
      default:
        break;
    }
  }
  return result;
}

// Enter closes a balloon that has buttons and goes no further as a key. Escape undoes the last
// input and is still passed to the base.
template <class F>
void TCustomEditT<F>::KeyPress(char& key) {
  if (key == '\r' && ErrorBalloon && ErrorBalloon->Buttons()->GetCount() > 0) {
    HideError();
    key = 0;
  } else if (key == 27 && HandleAllocated()) {
    SendMessageW(handle_, EM_UNDO, 0, 0);
  }
  TCustomEdit::KeyPress(key);
}

template <class F>
void TCustomEditT<F>::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_EDIT_ERROR:
      if (m.WParam == 1)
        ShowErrorMessage(m.LParam);
      else if (m.LParam == 0 || m.LParam == ShowCount)
        HideErrorNow();
      return;
    case CM_CANCELMODE: {
      TCustomEdit::Dispatch(m);
      if (!ErrorBalloon) return;
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      if (sender == ErrorBalloon) {
        // A balloon with buttons stays open so that they can be used. The hide is posted because
        // the balloon is the sender of the message being handled.
        if (ErrorBalloon->Buttons()->GetCount() == 0) HideError();
      } else {
        HideErrorNow();
      }
      return;
    }
    case CM_DIALOGCHAR:
      if (ErrorBalloon && ErrorBalloonEdit == this) {
        TI_EditButton* b = nullptr;
        if (ErrorBalloon->Buttons()->FindAccelButton(static_cast<char>(m.WParam), b)) {
          b->Click();
          m.Result = 1;
          return;
        }
      }
      TCustomEdit::Dispatch(m);
      return;
    case WM_MOUSEACTIVATE:
      TCustomEdit::Dispatch(m);
      // Only a click that brings the focus counts; one into the focused edit would
      // otherwise spoil the next entry by keyboard.
      if (!Focused()) mouseActivate_ = true;
      return;
    case WM_DESTROY:
      if constexpr (!F::IFamily) HideErrorNow();
      TCustomEdit::Dispatch(m);
      return;
    default:
      TCustomEdit::Dispatch(m);
  }
}

// The template bodies are in this source file, so each family needs its explicit instantiation
// here.
template class TCustomEditT<TDCEditFamily>;
template class TCustomEditT<TIEditFamily>;

// ---- Masked edit ---------------------------------------------------------------------------------

template <class F>
void TCustomMaskEditT<F>::SetEditMask(const AnsiString& value) {
  editMask_ = value;
  // Must come before ClearValue, which takes the leading literals from the compiled mask.
  CompileEditMask(value, mask_);
  ClearValue();
}

template <class F>
void TCustomMaskEditT<F>::ClearValue() {
  this->SetText(AnsiString());
  ApplyLeadingLiterals();
}

template <class F>
void TCustomMaskEditT<F>::ApplyLeadingLiterals() {
  AnsiString text;
  int s = 0, e = 0;
  AppendMaskLiterals(text, mask_, 0, s, e);
  SetTextAndCaret(text, static_cast<int>(text.size()));
}

template <class F>
void TCustomMaskEditT<F>::SetTextAndCaret(const AnsiString& text, int caret) {
  this->SetText(text);
  if (this->HandleAllocated()) SendMessageW(this->handle_, EM_SETSEL, caret, caret);
}

template <class F>
void TCustomMaskEditT<F>::DoGetErrorHint() {
  if (this->ErrorCode == ERR_EDIT_MASK)
    this->ErrorText = Format("%s %s", {LoadStr(SEditExpectedFormat), editMask_});
  // The base comes second, so OnGetErrorHint receives the finished format text.
  F::CustomEdit::DoGetErrorHint();
}

template <class F>
int TCustomMaskEditT<F>::GetErrorDisplayTime() {
  return this->ErrorCode == ERR_EDIT_MASK ? 4000 : F::CustomEdit::GetErrorDisplayTime();
}

// Matches a copy, so a failed match leaves the edit's text alone. The text is set only if the
// match changed it, which avoids a needless change notification.
template <class F>
bool TCustomMaskEditT<F>::MaskValid() {
  if (!IsMasked()) return true;
  AnsiString text = this->GetText();
  int skipped = 0, end = 0;
  if (ApplyMask(text, mask_, false, skipped, true, end) == -1) return false;
  if (text != this->GetText()) this->SetText(text);
  return true;
}

// The empty check comes first, so an empty text never reports a mask error; where empty is
// allowed, the mask is not asked at all. The base then gets the result and keeps the code because
// stay is already true.
template <class F>
void TCustomMaskEditT<F>::ValidateOnExit(bool& stay) {
  const bool empty = this->TrimmedEmpty();
  if (!stay && this->IsEditable() && !this->CanEmpty() && empty) {
    stay = true;
    this->ErrorCode = ERR_EDIT_EMPTY;
  }
  if (!stay && this->IsEditable() && !empty && !MaskValid()) {
    stay = true;
    this->ErrorCode = ERR_EDIT_MASK;
  }
  F::CustomEdit::ValidateOnExit(stay);
}

// A selection is deleted the same way for both keys. Backspace without one deletes the character
// before the caret and also drops trailing literals, so the text can end before the new caret,
// which is therefore limited to its length.
template <class F>
void TCustomMaskEditT<F>::MaskDelete(Word key) {
  if (key == 0 || !this->HandleAllocated()) return;
  AnsiString text = this->GetText();
  const int start = this->SelStart(), length = this->SelLength();
  int s = 0, e = 0;
  if (key == VK_DELETE || length > 0) {
    const int item = DeleteMasked(text, mask_, start, start + length);
    AppendMaskLiterals(text, mask_, item, s, e);
    SetTextAndCaret(text, start);
  } else if (key == VK_BACK && start > 0) {
    const int item = DeleteMasked(text, mask_, start - 1, start);
    AppendMaskLiterals(text, mask_, item, s, e);
    RemoveTrailingLiterals(text, mask_, item);
    SetTextAndCaret(text, std::min<int>(start - 1, static_cast<int>(text.size())));
  }
}

template <class F>
void TCustomMaskEditT<F>::MaskInsert(const AnsiString& insert) {
  if (!this->HandleAllocated()) return;
  AnsiString text = this->GetText();
  int s = this->SelStart();
  int e = s + this->SelLength();
  InsertMasked(text, insert, mask_, s, e);
  // InsertMasked works on s, and its value after the call is the caret.
  SetTextAndCaret(text, s);
}

template <class F>
void TCustomMaskEditT<F>::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_DELETE) this->HideErrorNow();
  if (IsMasked() && !this->ReadOnly() && (key == VK_BACK || key == VK_DELETE)) {
    // The base's KeyDown is not reached for these keys, so the event is fired here. A handler that
    // sets the key to 0 prevents the deletion, as MaskDelete returns on 0.
    if (this->OnKeyDown) this->OnKeyDown(this, key, shift);
    MaskDelete(key);
    key = 0;
    return;
  }
  F::CustomEdit::KeyDown(key, shift);
}

template <class F>
void TCustomMaskEditT<F>::KeyPress(char& key) {
  if (IsMasked() && !this->ReadOnly()) {
    // Unsigned, because characters above 127, such as umlauts, would be negative as a signed char
    // and fail the test below.
    const auto c = static_cast<unsigned char>(key);
    if (c >= 32) {
      MaskInsert(AnsiString(1, key));
      key = 0;
    } else if (c == 8) {
      key = 0;
    }
  }
  F::CustomEdit::KeyPress(key);
}

template <class F>
void TCustomMaskEditT<F>::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CUT:
      // A masked edit cuts by deleting; the clipboard keeps what it had.
      if (IsMasked())
        MaskDelete(VK_DELETE);
      else
        F::CustomEdit::Dispatch(m);
      return;
    case WM_PASTE:
      if (IsMasked())
        MaskInsert(Clipboard()->AsText());
      else
        F::CustomEdit::Dispatch(m);
      return;
    case CM_TEXTCHANGED:
      F::CustomEdit::Dispatch(m);
      // A text emptied from outside gets its leading literals back.
      if (IsMasked() && this->GetText().empty()) ApplyLeadingLiterals();
      return;
    default:
      F::CustomEdit::Dispatch(m);
  }
}

template class TCustomMaskEditT<TDCEditFamily>;
template class TCustomMaskEditT<TIEditFamily>;

// ---- Registry ------------------------------------------------------------------------------------

namespace {
// Adds the two properties to one class of either family. The names stand in the order of
// TAlignment's values, since the setter casts the index.
template <class T>
void RegisterEditBase(const char* name, const char* parent) {
  TClassBuilder<T>(name, parent)
      .Enum(
          "Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"},
          [](T* o) { return o->Alignment(); },
          [](T* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .Bool(
          "CanEmpty", [](T* o) { return o->CanEmpty(); }, [](T* o, bool v) { o->SetCanEmpty(v); });
}
}  // namespace

namespace ueditbase {
// Ancestors are registered before the classes that name them as parent; Finalize goes from the
// descendants up.
void Initialize() {
  RegisterEditBase<TDCCustomEdit>("TDCCustomEdit", "TCustomEdit");
  TClassBuilder<TDCCustomMaskEdit>("TDCCustomMaskEdit", "TDCCustomEdit");
  RegisterEditBase<TDCParentEdit>("TDCParentEdit", "TDCCustomMaskEdit");
  RegisterEditBase<TI_CustomEdit>("TI_CustomEdit", "TCustomEdit");
  TClassBuilder<TI_CustomMaskEdit>("TI_CustomMaskEdit", "TI_CustomEdit");
  RegisterEditBase<TI_ParentEdit>("TI_ParentEdit", "TI_CustomMaskEdit");
}

void Finalize() {
  for (const char* name : {"TDCParentEdit", "TDCCustomMaskEdit", "TDCCustomEdit", "TI_ParentEdit",
                           "TI_CustomMaskEdit", "TI_CustomEdit"})
    UnRegisterClass(name);
}
}  // namespace ueditbase
