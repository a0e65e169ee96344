#include "editctrls/IFloatEdit.h"

#include <windowsx.h>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Resources.h"

using UEditTools::deInteger;

namespace {
// A number the float conversion reads. The edits' number scanner alone would refuse integer
// parts beyond 2147483647, which a calculator shows easily; one beyond the double range
// would come back as INF.
bool ReadsAsNumber(const AnsiString& text) {
  if (IsBeyondDoubleRange(text)) return false;
  double v = 0;
  return IsNumberText(text) || TryStrToFloat(text, v);
}

// Restores a flag on every way out.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};
}  // namespace

// ---- Construction ------------------------------------------------------------------------------

TI_CustomFloatEdit::TI_CustomFloatEdit(TComponent* owner) : TI_CustomChoiceEdit(owner) {
  SetAlignment(taRightJustify);
  dataType_ = std::make_unique<TFloatDataType_>(this);
  dataType_->OnEditMask = [this](const AnsiString& mask) { SetEditMask(mask); };
}

TI_CustomFloatEdit::~TI_CustomFloatEdit() {
  Perform(WM_EDIT_ERROR, 0, 0);
  calcShown_ = false;
  delete calculator_;
  calculator_ = nullptr;
  dataType_.reset();
}

void TI_CustomFloatEdit::SetDataType(TFloatDataType_* value) { dataType_->Assign(value); }

// ---- Values and texts --------------------------------------------------------------------------

long double TI_CustomFloatEdit::Value() {
  AnsiString text;
  NormalizeNumberText(GetText(), text);
  return EditTextToFloat(text);
}

void TI_CustomFloatEdit::SetValue(long double value) { SetValueText(static_cast<double>(value)); }

void TI_CustomFloatEdit::SetValueText(double value) { SetText(dataType_->ValueText(value)); }

void TI_CustomFloatEdit::SetIntValueText(int32_t value) { SetText(dataType_->IntValueText(value)); }

long double TI_CustomFloatEdit::EditTextToFloat(const AnsiString& text) const {
  return ::EditTextToFloat(text);
}

bool TI_CustomFloatEdit::NormalizeNumberText(const AnsiString& text, AnsiString& result) const {
  return dataType_->NormalizeNumberText(text, result);
}

bool TI_CustomFloatEdit::IsInvalidNumberText() {
  AnsiString text = GetText();
  const bool invalid = dataType_->IsInvalidNumberText(text);
  if (text != GetText()) SetText(text);
  return invalid;
}

int32_t TI_CustomFloatEdit::IntValue() {
  bool valid = true;
  return dataType_->IntValue(GetText(), valid);
}

double TI_CustomFloatEdit::FloatValue() { return dataType_->FloatValue(GetText()); }

bool TI_CustomFloatEdit::CheckLimits() {
  IsInvalidNumberText();
  std::function<void(TObject*)>* event = nullptr;
  switch (dataType_->CheckLimits(GetText(), LimitCheck, Min, Max)) {
    case TNumberLimit::None:
      return false;
    case TNumberLimit::Invalid:
      event = &OnInvalidValue;
      break;
    case TNumberLimit::BelowMin:
      event = &OnLimitMin;
      break;
    case TNumberLimit::AboveMax:
      event = &OnLimitMax;
      break;
  }
  if (event && *event) (*event)(this);
  return true;
}

bool TI_CustomFloatEdit::ReformatText() {
  const AnsiString before = GetText();
  {
    // The rewrites below are told as one change, by the caller.
    FlagScope scope(reformatting_);
    CheckLimits();
    // A number no double holds stays as typed, for the user to mend, never "INF".
    if (!dataType_->IsBeyondRange(GetText())) {
      if (dataType_->Kind() == deInteger)
        SetIntValueText(IntValue());
      else
        SetValueText(FloatValue());
    }
  }
  return GetText() != before;
}

void TI_CustomFloatEdit::Reformat() {
  if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading)) return;
  const bool nested = reformatting_;
  if (ReformatText() && !nested) TI_CustomChoiceEdit::Change();
  if (HandleAllocated()) Perform(WM_PAINT, 0, 0);
}

void TI_CustomFloatEdit::Change() {
  if (reformatting_) return;
  // A text of the program's is shown in the number format; the change is told once, with
  // the text as it ends up.
  if (dataType_ && !userTyped_ && !ComponentState().Contains(csDesigning) &&
      !ComponentState().Contains(csLoading)) {
    ReformatText();
    if (HandleAllocated()) Perform(WM_PAINT, 0, 0);
  }
  TI_CustomChoiceEdit::Change();
}

void TI_CustomFloatEdit::DoExit() {
  TI_CustomChoiceEdit::DoExit();
  Reformat();
}

// ---- Mask and checks ---------------------------------------------------------------------------

bool TI_CustomFloatEdit::IsMasked() { return Masked && CompiledMask().Count > 0; }

void TI_CustomFloatEdit::ClearValue() {
  if (CanEmpty() && GetText().empty()) return;
  AnsiString text;
  NormalizeNumberText(GetText(), text);
  SetText(text);
}

void TI_CustomFloatEdit::ValidateOnExit(bool& stay) {
  if (IsEditable() && !stay) {
    AnsiString text = Trim(GetText());
    if (!text.empty() && !MaskValid()) {
      int code = 0;
      if (dataType_->CheckExitText(text, code)) {
        SetText(text);
      } else {
        stay = true;
        ErrorCode = code;
      }
    }
  }
  TI_CustomChoiceEdit::ValidateOnExit(stay);
}

void TI_CustomFloatEdit::DoGetErrorHint() {
  const int id = FloatErrorStringId(ErrorCode);
  if (id != 0)
    ErrorText = LoadStr(id);
  else
    ErrorText.clear();
  TI_CustomChoiceEdit::DoGetErrorHint();
}

// ---- Keys ----------------------------------------------------------------------------------------

void TI_CustomFloatEdit::KeyPress(char& key) {
  TNumberKeyInput in;
  in.Text = GetText();
  if (HandleAllocated()) {
    in.SelStart = SelStart();
    in.SelLength = SelLength();
  }
  in.Key = key;
  in.Ctrl = GetKeyState(VK_CONTROL) < 0;
  in.PopupShown = calcShown_;
  in.PassEnter = PassEnter;
  const TNumberKeyDecision d = dataType_->DecideKey(in);
  if (d.Action == TNumberKeyAction::Drop) {
    key = 0;
    return;
  }
  if (d.ClearText && !ReadOnly()) SetText(AnsiString());
  key = d.Key;
  TI_CustomChoiceEdit::KeyPress(key);
  switch (d.Action) {
    case TNumberKeyAction::Pass:
      userTyped_ = true;
      break;
    case TNumberKeyAction::PassThenDrop:
      key = 0;
      break;
    default:
      break;
  }
}

void TI_CustomFloatEdit::KeyDown(Word& key, TShiftState shift) {
  if (calcShown_) {
    // The open calculator takes the keys; the edit only tells them.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key != 0 && calculator_) calculator_->KeyDown(key, shift);
    key = 0;
  } else if (shift.Contains(ssAlt) && key == VK_DOWN) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key != 0) DropDown();
    key = 0;
  } else {
    TI_CustomChoiceEdit::KeyDown(key, shift);
  }
  userTyped_ = true;
}

void TI_CustomFloatEdit::Paste() {
  if (ReadOnly()) return;
  // The whole text, unfiltered; a copied table cell brings its line break along.
  AnsiString text = Clipboard()->AsText();
  const size_t lineEnd = text.find_first_of("\r\n");
  if (lineEnd != AnsiString::npos) text.resize(lineEnd);
  SetText(text);
  if (HandleAllocated()) SelectAll();
}

// ---- Calculator ------------------------------------------------------------------------------------

void TI_CustomFloatEdit::SetupChoiceButton() {
  if (!ChoiceButton()) return;
  // Lays the button out anew (and comes back here).
  if (ButtonChoiceStyle() != UEditTools::btsCustom) SetButtonChoiceStyle(UEditTools::btsCustom);
  TI_EditButton* button = ChoiceButton();
  if (!button) return;
  // Every layout sets the picture: a layout running around this one may have set the
  // picture of the style it started with.
  if (calcGlyph_.Empty()) {
    try {
      calcGlyph_.LoadFromResourceName(GetModuleHandleW(nullptr), "I_BTNCALC");
    } catch (const EResNotFound&) {
      // A program without the picture shows a plain button.
    }
  }
  if (!calcGlyph_.Empty()) button->SetGlyph(&calcGlyph_);
  SetButtonStyle(UEditTools::esDropDown);
}

void TI_CustomFloatEdit::UpdatePopupPosition() {
  if (calculator_) calculator_->Popup();
}

void TI_CustomFloatEdit::OpenCalculator() {
  if (calcShown_) return;
  savedShowHint_ = ShowHint();
  SetShowHint(false);
  calculator_ = new TI_CustomCalculator(this);
  if (HandleAllocated()) HideCaret(handle_);
  calculator_->OnCloseUp = [this](Byte state, bool perform) { CloseUp(state, perform); };
  const AnsiString text = Trim(GetText());
  if (ReadsAsNumber(text)) calculator_->SetDisplay(text);
  calculator_->ReadDisplay();
  UpdatePopupPosition();
  calcShown_ = true;
}

void TI_CustomFloatEdit::CloseCalculator() {
  if (!calcShown_) return;
  calcShown_ = false;
  TI_CustomCalculator* c = calculator_;
  calculator_ = nullptr;
  if (c->HandleAllocated() && GetCapture() == c->Handle()) ReleaseCapture();
  // The close may run inside the calculator's own message (a key, an error display).
  c->Release();
  if (HandleAllocated()) ShowCaret(handle_);
  SetShowHint(savedShowHint_);
}

bool TI_CustomFloatEdit::PressClosesCalculator(TPoint screen) {
  const POINT at{screen.x, screen.y};
  RECT r{};
  if (!calculator_ || !calculator_->HandleAllocated() || !GetWindowRect(calculator_->Handle(), &r) ||
      PtInRect(&r, at))
    return false;
  if (!HandleAllocated() || !GetWindowRect(handle_, &r) || !PtInRect(&r, at)) return true;
  // On the edit: its button closes, as its click would; its text keeps the calculator.
  const TI_EditButton* button = ChoiceButton();
  return button && screen.x - r.left >= button->Left;
}

void TI_CustomFloatEdit::ButtonClick(TObject* sender) {
  TI_CustomChoiceEdit::ButtonClick(sender);
  // Another sender has pressed the drop-down button above, whose click comes back here.
  if (!dynamic_cast<TI_EditButton*>(sender) && ChoiceButton() &&
      ChoiceButton()->EventStyle == UEditTools::esDropDown)
    return;
  if (calcShown_)
    CloseUp(0, true);
  else
    Perform(WM_EDIT_POPUP, 1, 0);
}

void TI_CustomFloatEdit::CloseUp(Byte state, bool perform) {
  if (state == 1 && calcShown_ && calculator_) {
    const AnsiString display = calculator_->CalcDisplay();
    if (ReadsAsNumber(display)) {
      SetValue(EditTextToFloat(display));
      if (HandleAllocated()) SelectAll();
    }
  }
  TI_CustomChoiceEdit::CloseUp(state, perform);
}

// ---- Window procedure ------------------------------------------------------------------------------

void TI_CustomFloatEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_EDIT_POPUP:
      if (m.WParam == 1) {
        // A right button held now (a context menu on its way) opens nothing.
        if (AsyncKeyState(VK_RBUTTON) >= 0) OpenCalculator();
      } else {
        CloseCalculator();
      }
      return;
    case WM_PASTE:
      Paste();
      return;
    case WM_GETDLGCODE:
      TI_CustomChoiceEdit::WndProc(m);
      // Enter and Esc go to the open calculator, never to the form's buttons.
      if (calcShown_) m.Result |= DLGC_WANTALLKEYS | DLGC_WANTARROWS;
      return;
    case CM_CANCELMODE: {
      // Clicks into the edit or the calculator close nothing. The calculator holds the
      // capture while it is open, so a press elsewhere is its message too: that one closes.
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      if (sender == static_cast<TControl*>(this)) return;
      if (calculator_ && sender && (sender == calculator_ || calculator_->ContainsControl(sender))) {
        const DWORD pos = GetMessagePos();
        if (PressClosesCalculator(Point(GET_X_LPARAM(pos), GET_Y_LPARAM(pos)))) CloseUp(0, true);
        return;
      }
      break;
    }
    default:
      break;
  }
  TI_CustomChoiceEdit::WndProc(m);
}

// ---- Registry ----------------------------------------------------------------------------------------

namespace ufloatedit {
void Initialize() {
  {
    using T = TFloatDataType_;
    TClassBuilder<T>("TFloatDataType_", "TPersistent")
        .Enum(
            "Kind", "TEditDataType_", {"deInteger", "deFloat", "deCurrency"}, [](T* o) { return o->Kind(); },
            [](T* o, int v) { o->SetKind(static_cast<TEditDataType_>(v)); })
        .Int(
            "Precision", [](T* o) { return o->Precision(); }, [](T* o, int v) { o->SetPrecision(v); })
        .Int(
            "Digits", [](T* o) { return o->Digits(); }, [](T* o, int v) { o->SetDigits(v); });
  }
  {
    using T = TI_CustomFloatEdit;
    TClassBuilder<T>("TI_CustomFloatEdit", "TI_CustomChoiceEdit")
        .Bool(
            "Masked", [](T* o) { return o->Masked; }, [](T* o, bool v) { o->Masked = v; })
        .Float(
            "Min", [](T* o) { return o->Min; }, [](T* o, double v) { o->Min = v; })
        .Float(
            "Max", [](T* o) { return o->Max; }, [](T* o, double v) { o->Max = v; })
        .Bool(
            "LimitCheck", [](T* o) { return o->LimitCheck; }, [](T* o, bool v) { o->LimitCheck = v; });
  }
  {
    using T = TI_FloatEdit;
    TClassBuilder<T>("TI_FloatEdit", "TI_CustomFloatEdit")
        .Creatable()
        .Bool(
            "ReadOnly", [](T* o) { return o->ReadOnly(); }, [](T* o, bool v) { o->SetReadOnly(v); })
        .Bool(
            "ButtonExist", [](T* o) { return o->ButtonExist(); }, [](T* o, bool v) { o->SetButtonExist(v); })
        .Object("DataType", "TFloatDataType_", [](T* o) { return o->DataType(); })
        .Float(
            "Value", [](T* o) { return o->Value(); }, [](T* o, double v) { o->SetValue(v); }, "Extended");
  }
}

void Finalize() {
  for (const char* name : {"TI_FloatEdit", "TI_CustomFloatEdit", "TFloatDataType_"}) UnRegisterClass(name);
}
}  // namespace ufloatedit
