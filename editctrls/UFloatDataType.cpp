/*
 * Converts between numbers and the text of a number edit, checks such text and decides what a
 * typed character may do, all from one set of kind, precision and digits. Changing a setting
 * rebuilds whatever depends on it, and a changed decimal separator is noticed when the characters
 * or the mask are next asked for. Reading a float first tests the characters, then converts; the
 * limit check and the reformatting build on these reads. Keys are judged beforehand, by working
 * out the text they would produce.
 */
#include "editctrls/UFloatDataType.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

using UEditTools::deCurrency;
using UEditTools::deFloat;
using UEditTools::deInteger;

namespace {

constexpr char kEnter = '\r', kBackspace = '\b';
// Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22, X is 24.
constexpr char kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;

// Pads a fixed-notation text with zeros to at least Decimals decimals; texts in exponent
// form and the texts of INF and NAN stay as they are.
AnsiString PadFixedDecimals(AnsiString text, int decimals) {
  if (decimals <= 0 || text.empty()) return text;
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '-' && c != DecimalSeparator) return text;
  size_t sep = text.find(DecimalSeparator);
  // "12,5" has one decimal, so for two it gains one zero; "12" first gains the separator, then
  // both zeros. Longer texts are never cut.
  int have = 0;
  if (sep == AnsiString::npos)
    text += DecimalSeparator;
  else
    have = static_cast<int>(text.size() - sep - 1);
  if (have < decimals) text.append(static_cast<size_t>(decimals - have), '0');
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The general format's text without a negative exponent. The edits take a sign only
// first, so "1E-5" would read as no number: its digits go behind the separator instead
// ("0,00001"), which reads back as the same value.
AnsiString GeneralText(double value) {
  const AnsiString text = FloatToStr(value);
  const size_t e = text.find("E-");
  if (e == AnsiString::npos) return text;
  const bool negative = text[0] == '-';
  AnsiString digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (IsDigit(text[i])) digits += text[i];
  // The mantissa has one digit before its separator, so the exponent less one gives the zeros:
  // "1,5E-5" has digits "15" and four zeros and becomes "0,000015".
  const int exponent = StrToInt(text.substr(e + 2));
  return AnsiString(negative ? "-0" : "0") + DecimalSeparator +
         AnsiString(static_cast<size_t>(exponent - 1), '0') + digits;
}

// Digits with at most one separator (one digit at least), then maybe an exponent with
// digits: a number by its shape, whatever its size.
bool HasNumberShape(const AnsiString& text) {
  size_t i = 0, digits = 0;
  const size_t n = text.size();
  if (i < n && text[i] == '-') ++i;
  for (; i < n && IsDigit(text[i]); ++i) ++digits;
  if (i < n && text[i] == DecimalSeparator)
    for (++i; i < n && IsDigit(text[i]); ++i) ++digits;
  // Digits on either side of the separator count together, so ",5" and "5," pass while a lone
  // separator fails.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t start = i;
    while (i < n && IsDigit(text[i])) ++i;
    // An exponent sign needs digits after it: "1E" and "1E+" are no numbers.
    if (i == start) return false;
  }
  return i == n;
}

}  // namespace

bool IsBeyondDoubleRange(const AnsiString& text) {
  double v = 0;
  // A text of proper shape that still fails to convert is taken to have failed by its size; "abc"
  // already fails the shape test and gives false.
  return HasNumberShape(text) && !TryStrToFloat(text, v);
}

int FloatErrorStringId(int code) {
  switch (code) {
    case ERR_FLOAT_INTEGER:
      return SFloatInteger;
    case ERR_FLOAT_CURRENCY:
      return SFloatCurrency;
    case ERR_FLOAT_DECIMAL:
      return SFloatDecimal;
    default:
      return 0;
  }
}

// A result of 0 can mean failure as well as a real zero. Callers that must tell them apart test
// the text first, as CheckLimits does.
long double EditTextToFloat(const AnsiString& text) {
  long double v = 0;
  // Every value of the edits is a double: a larger one would come back as INF.
  if (!TextToFloat(text, v) || std::fabs(v) > std::numeric_limits<double>::max()) return 0;
  return v;
}

// No mask is built here: with Digits at its initial -1 it would be empty anyway, and no handler
// can be attached yet.
TFloatDataType_::TFloatDataType_(TPersistent* owner) : owner_(owner) { BuildAllowedChars(); }

void TFloatDataType_::BuildAllowedChars() {
  separator_ = DecimalSeparator;
  allowed_.reset();
  for (char c = '0'; c <= '9'; ++c) allowed_.set(static_cast<unsigned char>(c));
  allowed_.set('-');
  if (kind_ != deInteger) {
    allowed_.set(static_cast<unsigned char>(separator_));
    // Only the capital letter is admitted. DecideKey upper-cases a typed "e" before it asks.
    allowed_.set('E');
  }
}

void TFloatDataType_::SetKind(TEditDataType_ value) {
  kind_ = value;
  // Precision is lost on leaving deFloat and does not return with it, so set the kind first and
  // the precision after.
  if (value != deFloat) precision_ = 0;
  BuildAllowedChars();
  BuildEditMask();
}

void TFloatDataType_::SetPrecision(int value) {
  precision_ = value;
  BuildEditMask();
}

void TFloatDataType_::SetDigits(int value) {
  digits_ = value;
  BuildEditMask();
}

void TFloatDataType_::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TFloatDataType_*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Fields are copied directly because SetKind would clear the precision, and each setter would
  // report a half-finished mask.
  kind_ = other->kind_;
  precision_ = other->precision_;
  digits_ = other->digits_;
  BuildAllowedChars();
  BuildEditMask();
}

const TFloatDataType_::TCharSet& TFloatDataType_::AllowedChars() {
  FollowSeparator();
  return allowed_;
}

// Even a plain read such as AllowedChars can thus call OnEditMask. BuildAllowedChars stores the
// new separator first, so a handler that reads EditMask does not start another rebuild.
void TFloatDataType_::FollowSeparator() {
  if (separator_ == DecimalSeparator) return;
  BuildAllowedChars();
  BuildEditMask();
}

void TFloatDataType_::BuildEditMask() {
  // Digits 8 with Precision 2 gives six integer digits, the separator and two decimals; Digits 8
  // with Precision 0 or -1 gives "9{8}"; Digits 2 with Precision 2 leaves the mask empty.
  AnsiString mask;
  // Digits <= Precision would need a negative count of integer digits: no mask.
  if (digits_ > 0 && precision_ <= 0)
    mask = Format("9{%d}", {digits_});
  else if (digits_ > 0 && digits_ > precision_)
    mask = Format("9{%d}!(.,%1:s)%1:s9{%d}",
                  {digits_ - precision_, AnsiString(1, DecimalSeparator), precision_});
  mask_ = mask;
  if (OnEditMask) OnEditMask(mask_);
}

const AnsiString& TFloatDataType_::EditMask() {
  FollowSeparator();
  return mask_;
}

AnsiString TFloatDataType_::ValueText(double value) const {
  switch (kind_) {
    case deInteger:
      // Beyond the 64-bit range (or not a number) Round has no answer: the digits stay
      // visible, so the text reads as invalid instead of as another number.
      if (std::isfinite(value) && std::fabs(value) < 9.2e18) return IntToStr(Round(value));
      return FloatToStrF(value, ffFixed, 18, 0);
    case deFloat:
      return precision_ < 0 ? GeneralText(value) : FloatToStrF(value, ffFixed, 18, precision_);
    // Rounding and padding are separate steps: with Digits 1 and two currency decimals, 2.5
    // becomes "2,5" and then "2,50".
    case deCurrency:
      return PadFixedDecimals(digits_ < 0 ? GeneralText(value) : FloatToStrF(value, ffFixed, 18, digits_),
                              CurrencyDecimals);
  }
  return GeneralText(value);
}

AnsiString TFloatDataType_::IntValueText(int32_t value) const {
  // A double holds every 32-bit integer exactly, so the detour through ValueText loses nothing.
  return kind_ == deInteger ? IntToStr(value) : ValueText(value);
}

bool TFloatDataType_::NormalizeNumberText(const AnsiString& text, AnsiString& result) const {
  result = text;
  switch (kind_) {
    case deInteger:
      if (IsIntegerTextWithin(result, digits_)) return true;
      result = "0";
      return false;
    case deFloat:
      if (PadDecimalsText(result, precision_, digits_)) return true;
      result = "0";
      // The replacement goes through the same padding, so it shows the same decimals as an
      // accepted text; the return value still reports that the input was refused.
      PadDecimalsText(result, precision_, digits_);
      return false;
    case deCurrency:
      if (PadToCurrencyDecimals(result, digits_, -1)) return true;
      result = "0";
      PadToCurrencyDecimals(result, digits_, -1);
      return false;
  }
  return true;
}

bool TFloatDataType_::CheckExitText(AnsiString& text, int& errorCode) const {
  // The checks pad a copy, so the caller's text stays as typed when it is refused. The error code
  // is set in advance and cleared on success.
  AnsiString padded = text;
  bool ok = false;
  switch (kind_) {
    case deInteger:
      ok = IsIntegerTextWithin(padded, digits_);
      errorCode = ERR_FLOAT_INTEGER;
      break;
    case deFloat:
      ok = PadDecimalsText(padded, precision_, digits_);
      errorCode = ERR_FLOAT_DECIMAL;
      break;
    case deCurrency:
      ok = PadToCurrencyDecimals(padded, digits_, -1);
      errorCode = ERR_FLOAT_CURRENCY;
      break;
  }
  if (!ok) return false;
  errorCode = 0;
  text = padded;
  return true;
}

bool TFloatDataType_::IsInvalidNumberText(AnsiString& text) {
  // The caller's text is trimmed in place, even when it turns out invalid; FloatValue and the
  // other readers therefore pass a copy.
  text = Trim(text);
  if (text.empty() || text == "-") return true;
  const TCharSet& allowed = AllowedChars();
  for (size_t i = 0; i < text.size(); ++i) {
    if (!allowed.test(static_cast<unsigned char>(text[i]))) return true;
    if (text[i] == '-' && i > 0) return true;
  }
  return false;
}

int32_t TFloatDataType_::IntValue(const AnsiString& text, bool& valid) const {
  valid = true;
  if (text.empty() || kind_ == deCurrency) return 0;
  int32_t v = 0;
  // 2147483648 is one above the 32-bit range, so it does not convert and counts as invalid.
  if (TryStrToInt(Trim(text), v)) return v;
  valid = false;
  return 0;
}

double TFloatDataType_::FloatValue(const AnsiString& text) {
  if (kind_ == deInteger) return 0;
  AnsiString t = text;
  if (IsInvalidNumberText(t)) return 0;
  return static_cast<double>(EditTextToFloat(t));
}

bool TFloatDataType_::IsBeyondRange(const AnsiString& text) {
  AnsiString t = text;
  // The order matters: IsInvalidNumberText also trims t, and the shape test behind
  // IsBeyondDoubleRange accepts no blanks.
  return kind_ != deInteger && !IsInvalidNumberText(t) && IsBeyondDoubleRange(t);
}

AnsiString TFloatDataType_::ReformatText(const AnsiString& text) {
  // Must come first, because FloatValue reads such a number as 0 and the user's input would be
  // replaced by a zero.
  if (IsBeyondRange(text)) return Trim(text);
  if (kind_ == deInteger) {
    bool valid = true;
    return IntValueText(IntValue(text, valid));
  }
  return ValueText(FloatValue(text));
}

TNumberLimit TFloatDataType_::CheckLimits(const AnsiString& text, bool limitCheck, double min, double max) {
  AnsiString t = text;
  if (IsInvalidNumberText(t)) return TNumberLimit::Invalid;
  double value = 0;
  if (kind_ == deInteger) {
    // A text too large for an integer is no integer.
    bool valid = true;
    value = IntValue(t, valid);
    if (!valid) return TNumberLimit::Invalid;
  } else {
    // Without this test the number would read as 0 and could pass as lying within the limits.
    if (IsBeyondDoubleRange(t)) return TNumberLimit::Invalid;
    value = FloatValue(t);
  }
  // Invalid text is reported even with the limits switched off. Both limits are inclusive: with 1
  // and 10, the value 10 passes and 10.5 is above.
  if (!limitCheck) return TNumberLimit::None;
  if (value < min) return TNumberLimit::BelowMin;
  if (value > max) return TNumberLimit::AboveMax;
  return TNumberLimit::None;
}

TNumberKeyDecision TFloatDataType_::DecideKey(const TNumberKeyInput& in) {
  // The decision starts as Drop, so each early return of d below refuses the character.
  TNumberKeyDecision d;
  // An open calculator takes the keys itself; only Enter may pass, and only with PassEnter.
  if (in.PopupShown && !(in.PassEnter && in.Key == kEnter)) return d;
  const char key = static_cast<char>(AnsiUpperChar(static_cast<uint8_t>(in.Key)));
  d.Key = key;
  AnsiString text = in.Text;
  int selStart = in.SelStart, selLength = in.SelLength;
  // A second sign or separator typed over a selection replaces the whole text, not just the
  // selection. The local copies are emptied too, so the later tests see what the edit will hold.
  auto emptyText = [&] {
    d.ClearText = true;
    text.clear();
    selStart = selLength = 0;
  };
  if (key == '-') {
    if (text.find('-') != AnsiString::npos) {
      if (selLength == 0) return d;
      emptyText();
    }
    if (selLength == 0 && selStart != 0) return d;
  }
  if (key == DecimalSeparator && text.find(DecimalSeparator) != AnsiString::npos) {
    if (selLength == 0) return d;
    emptyText();
  }
  // Enter and the clipboard keys are settled before the allowed-character test, which would drop
  // them.
  if (key == kEnter) {
    d.Action = TNumberKeyAction::Pass;
    return d;
  }
  if (in.Ctrl && (key == kCtrlC || key == kCtrlV || key == kCtrlX)) {
    d.Action = TNumberKeyAction::PassUnfiltered;
    return d;
  }
  if (key != kBackspace && !IsAllowedChar(key)) return d;
  if (static_cast<unsigned char>(key) > ' ') {
    // Builds the text as it will stand after the key, with the selection clamped to the text's
    // length so that substr stays in range.
    const size_t start = static_cast<size_t>(std::min<int>(selStart, static_cast<int>(text.size())));
    const size_t end = std::min(text.size(), start + static_cast<size_t>(std::max(selLength, 0)));
    const AnsiString result = text.substr(0, start) + key + text.substr(end);
    // The sign stands only first: not over a selection further in, nothing typed before it.
    if (result.find('-', 1) != AnsiString::npos) return d;
    const size_t sep = result.find(DecimalSeparator);
    // With Digits 2, typing 7 at the end of "1,25" would make three decimals and is stopped, while
    // 7 at the front gives "71,25" and passes.
    if (kind_ == deCurrency && digits_ >= 0 && sep != AnsiString::npos &&
        static_cast<int>(result.size() - sep - 1) > digits_) {
      d.Action = TNumberKeyAction::PassThenDrop;
      return d;
    }
  }
  d.Action = TNumberKeyAction::Pass;
  return d;
}
