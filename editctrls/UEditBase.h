// The edit base of both edit families: alignment, a required text, a check when the focus
// leaves that can keep the focus, the one error balloon of the family that says why, a
// lock that holds back change notifications, and masked editing. Written once over the
// family's traits (its balloon class and its unit-level state); the DC family's classes
// are TDCCustomEdit, TDCCustomMaskEdit and TDCParentEdit.
#pragma once

#include <functional>

#include "editctrls/UEditMask.h"
#include "editctrls/UPopupWindows.h"

using TKillFocusEvent = std::function<void(TObject* Sender, bool& StayOnControl)>;
using TGetErrorHint = std::function<void(TObject* Sender, int ErrorCode, AnsiString& ErrorHint)>;

// Error codes of the check on leaving.
constexpr int ERR_EDIT_EMPTY = 60673;
constexpr int ERR_EDIT_MASK = 60693;
// String-table entries of their texts.
constexpr int SEditValueRequired = 59996;   // "Bitte geben Sie einen Wert ein."
constexpr int SEditExpectedFormat = 59959;  // "Erwartetes Format:"

class TDCCustomEdit;
class TI_CustomEdit;

// The DC family of edits: its balloon is a TDCMessageWindow.
struct TDCEditFamily {
  using MessageWindow = TDCMessageWindow;
  using CustomEdit = TDCCustomEdit;
  static constexpr bool IFamily = false;
};

// The I family of edits, the grids' in-place editors and the price scripts' fields: its
// balloon is a TI_MessageWindow, and its shown balloon and message hook are its own. A
// destroyed window leaves its balloon alone (it goes with the edit and on every hide).
struct TIEditFamily {
  using MessageWindow = TI_MessageWindow;
  using CustomEdit = TI_CustomEdit;
  static constexpr bool IFamily = true;
};

template <class F>
class TCustomEditT : public TCustomEdit {
 public:
  using TBalloon = typename F::MessageWindow;

  explicit TCustomEditT(TComponent* AOwner);
  ~TCustomEditT() override;
  void BeforeDestruction() override;

  bool CanEmpty() const { return canEmpty_; }
  void SetCanEmpty(bool v) { canEmpty_ = v; }
  AnsiString ErrorText;
  bool ErrorShown() const { return errorShown_; }
  TKillFocusEvent OnKillFocus;
  // Its Sender is the balloon.
  std::function<void(TObject*)> OnShowError;
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  int ErrorCode = 0;
  TGetErrorHint OnGetErrorHint;
  // Fired at the end of construction and at the start of destruction.
  std::function<void(TObject*)> OnAfterCreate, OnBeforeDestroy;
  int ChangeLockCount() const { return lockCount_; }

  // Posts the hide or the show of the current error to the edit.
  void HideError();
  void ShowError();

  // Virtual operations, in slot order.
  virtual bool IsEditable() { return !ReadOnly(); }
  virtual void DoGetErrorHint();
  virtual void UpdateEditRect() {}
  virtual void DoShowError(TBalloon* Balloon);
  virtual int GetErrorDisplayTime() { return 2500; }
  // State 0 cancel, 1 accept; the base closes the edit's pop-up by WM_EDIT_POPUP.
  virtual void CloseUp(Byte State, bool bPerform);
  virtual void BeginChangeLock(bool FireOnUnlock);
  virtual void EndChangeLock();
  virtual void ValidateOnExit(bool& StayOnControl);

  // The one balloon of the family that is shown, the edit that shows it, the message hook.
  static TBalloon* ErrorBalloon;
  static TCustomEditT* ErrorBalloonEdit;
  static HHOOK CloseEditPopupsHookHandle;
  // Counts the show requests; a hide the hook posted carries the count of its time, and
  // one overtaken by a later show is void (the key that failed a check must not close the
  // balloon that the check shows).
  static LPARAM ShowCount;
  // The thread's WH_GETMESSAGE hook while a balloon is shown: typing anywhere, a command,
  // switching forms or programs, an application key close the balloon.
  static LRESULT CALLBACK CloseEditPopupsHook(int Code, WPARAM WParam, LPARAM LParam);
  // Installs the family's hook for the current thread unless it is installed; removes it.
  static void InstallCloseEditPopupsHook();
  static void RemoveCloseEditPopupsHook();

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Change() override;
  void KeyPress(char& Key) override;
  void CMExit(TMessage& m) override;
  void CMEnter(TMessage& m) override;
  // Keyboard entry selects all in CMEnter; the platform's own rule stays out.
  void DoEnter() override { TWinControl::DoEnter(); }
  // WM_EDIT_ERROR.
  void ShowErrorMessage(LPARAM Code);
  // Hides and frees whatever balloon the family shows; the receiving edit's ErrorShown goes.
  void HideErrorNow();
  bool TrimmedEmpty() { return Trim(GetText()).empty(); }

  bool errorShown_ = false;

 private:
  bool canEmpty_ = true, mouseActivate_ = false;
  TAlignment alignment_ = taLeftJustify;
  int lockCount_ = 0;
  bool changedLocked_ = false, fireOnUnlock_ = false;
};

class TDCCustomEdit : public TCustomEditT<TDCEditFamily> {
 public:
  using TCustomEditT::TCustomEditT;
  AnsiString ClassName() const override { return "TDCCustomEdit"; }
};

template <class F>
class TCustomMaskEditT : public F::CustomEdit {
 public:
  explicit TCustomMaskEditT(TComponent* AOwner) : F::CustomEdit(AOwner) {}

  const AnsiString& EditMask() const { return editMask_; }
  // Compiles the mask and empties the text (keeping the leading literals).
  void SetEditMask(const AnsiString& Value);
  const TEditMask& CompiledMask() const { return mask_; }

  // Virtual operations, in slot order after the edit's.
  virtual bool IsMasked() { return mask_.Count > 0; }
  virtual void ClearValue();

  void DoGetErrorHint() override;
  int GetErrorDisplayTime() override;
  void ValidateOnExit(bool& StayOnControl) override;
  // True when unmasked or the text matches the whole mask (the converted text is taken).
  bool MaskValid();
  void Dispatch(TMessage& Message) override;

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MaskDelete(Word Key);
  void MaskInsert(const AnsiString& Text);
  void ApplyLeadingLiterals();
  void SetTextAndCaret(const AnsiString& Text, int Caret);

 private:
  AnsiString editMask_;
  TEditMask mask_;
};

class TDCCustomMaskEdit : public TCustomMaskEditT<TDCEditFamily> {
 public:
  using TCustomMaskEditT::TCustomMaskEditT;
  AnsiString ClassName() const override { return "TDCCustomMaskEdit"; }
};

// Publishes the usual edit properties and the new ones (see the property registry).
class TDCParentEdit : public TDCCustomMaskEdit {
 public:
  using TDCCustomMaskEdit::TDCCustomMaskEdit;
  AnsiString ClassName() const override { return "TDCParentEdit"; }
};

class TI_CustomEdit : public TCustomEditT<TIEditFamily> {
 public:
  using TCustomEditT::TCustomEditT;
  AnsiString ClassName() const override { return "TI_CustomEdit"; }
};

class TI_CustomMaskEdit : public TCustomMaskEditT<TIEditFamily> {
 public:
  using TCustomMaskEditT::TCustomMaskEditT;
  AnsiString ClassName() const override { return "TI_CustomMaskEdit"; }
};

// Publishes the same properties as TDCParentEdit.
class TI_ParentEdit : public TI_CustomMaskEdit {
 public:
  using TI_CustomMaskEdit::TI_CustomMaskEdit;
  AnsiString ClassName() const override { return "TI_ParentEdit"; }
};

inline LRESULT CALLBACK DCCloseEditPopupsHook(int Code, WPARAM WParam, LPARAM LParam) {
  return TDCCustomEdit::CloseEditPopupsHook(Code, WParam, LParam);
}
inline LRESULT CALLBACK CloseEditPopupsHook(int Code, WPARAM WParam, LPARAM LParam) {
  return TI_CustomEdit::CloseEditPopupsHook(Code, WParam, LParam);
}
inline void InstallCloseEditPopupsHook() { TI_CustomEdit::InstallCloseEditPopupsHook(); }
inline void RemoveCloseEditPopupsHook() { TI_CustomEdit::RemoveCloseEditPopupsHook(); }

namespace ueditbase {
// Registers the edit base classes and their published properties.
void Initialize();
void Finalize();
}  // namespace ueditbase
