// The float edit's number rules on typed and pasted text. Leading bytes: the kind, the
// decimals, the largest size and the separator; then a pasted text up to a 0 byte; the
// rest typed key by key. What the rules promise:
// - a normalised text normalises to itself, and is taken when the first text was;
// - a text the exit check took passes it again unchanged;
// - reading an integer never raises, and a text that is none reads 0;
// - typing through the key rules keeps a sign only first, one separator at most and only
//   characters the edit allows;
// - what reformatting shows reformats to itself.
#include <stdexcept>

#include "editctrls/UFloatDataType.h"
#include "fuzz/FuzzFormats.h"
#include "fuzz/FuzzTarget.h"

namespace {

void CheckText(TFloatDataType_& type, const AnsiString& text) {
  AnsiString normal;
  const bool taken = type.NormalizeNumberText(text, normal);
  AnsiString again;
  const bool takenAgain = type.NormalizeNumberText(normal, again);
  FUZZ_CHECK(again == normal);
  if (taken) FUZZ_CHECK(takenAgain);

  AnsiString exit = text;
  int error = -1;
  if (type.CheckExitText(exit, error)) {
    FUZZ_CHECK(error == 0);
    AnsiString second = exit;
    FUZZ_CHECK(type.CheckExitText(second, error) && second == exit);
  } else {
    FUZZ_CHECK(FloatErrorStringId(error) != 0);
  }

  bool valid = true;
  int32_t value = 0;
  try {
    value = type.IntValue(text, valid);
  } catch (...) {
    FUZZ_CHECK(!"IntValue raised");
  }
  if (!valid) FUZZ_CHECK(value == 0);

  const AnsiString shown = type.ReformatText(text);
  FUZZ_CHECK(type.ReformatText(shown) == shown);
  type.FloatValue(text);
  type.CheckLimits(text, true, -1000, 1000);
}

bool TypedTextHolds(TFloatDataType_& type, const AnsiString& text) {
  if (text.find('-', 1) != AnsiString::npos) return false;
  if (text.find(DecimalSeparator) != text.rfind(DecimalSeparator)) return false;
  for (char c : text)
    if (!type.IsAllowedChar(c)) return false;
  return true;
}

}  // namespace

GLAS_FUZZ_TARGET(float_text) {
  TFuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const int precision = static_cast<int>(in.Byte() % 14) - 1;
  const int digits = static_cast<int>(in.Byte() % 24) - 1;
  TFuzzSeparators separators(mode & 1);
  TFloatDataType_ type;
  type.SetKind(static_cast<TEditDataType_>((mode >> 1) % 3));
  if (type.Kind() == UEditTools::deFloat) type.SetPrecision(precision);
  type.SetDigits(digits);

  const AnsiString pasted = in.Text();
  CheckText(type, pasted);

  // Each key: a byte of flags (bit 0: the whole text selected first, bit 1: Ctrl held),
  // then the character; otherwise the caret stays at the end.
  AnsiString typed;
  while (!in.Empty()) {
    const uint8_t b = in.Byte();
    TNumberKeyInput key;
    key.Text = typed;
    key.Key = static_cast<char>(in.Byte());
    key.SelLength = b & 1 ? static_cast<int>(typed.size()) : 0;
    key.SelStart = b & 1 ? 0 : static_cast<int>(typed.size());
    key.Ctrl = b & 2;
    const TNumberKeyDecision d = type.DecideKey(key);
    if (d.Action != TNumberKeyAction::Pass) continue;
    if (d.ClearText) typed.clear(), key.SelStart = key.SelLength = 0;
    const size_t start = static_cast<size_t>(key.SelStart);
    if (d.Key == '\b') {
      if (key.SelLength > 0)
        typed.erase(start, static_cast<size_t>(key.SelLength));
      else if (!typed.empty())
        typed.pop_back();
    } else if (static_cast<unsigned char>(d.Key) > ' ') {
      typed = typed.substr(0, start) + d.Key + typed.substr(start + static_cast<size_t>(key.SelLength));
    }
    FUZZ_CHECK(TypedTextHolds(type, typed));
  }
  CheckText(type, typed);
  return 0;
}
