// What is typed into the number and date edits: the number scanner, decimals padded or
// cut, and dates split and rewritten in full form. The first byte picks the settings.
#include "editctrls/UEditTools.h"
#include "fuzz/FuzzFormats.h"
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/SysUtils.h"

GLAS_FUZZ_TARGET(edit_text) {
  TFuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const int decimals = static_cast<int>(in.Byte() % 12) - 1;
  const int maxLength = static_cast<int>(in.Byte() % 40) - 1;
  const AnsiString text = in.Rest();
  TFuzzSeparators separators(mode & 1);

  int scanned = 0, length = 0;
  const int kind = ScanNumberText(text, scanned, length);
  FUZZ_CHECK(kind >= 0 && kind <= 4);
  if (kind) FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) <= text.size());
  IsIntegerText(text);
  IsNumberText(text);
  IsFloatText(text, decimals);
  IsIntegerTextWithin(text, decimals);
  AnsiString padded = text;
  // A text taken stays a number.
  if (PadDecimalsText(padded, decimals, maxLength)) FUZZ_CHECK(IsNumberText(padded));
  padded = text;
  PadToCurrencyDecimals(padded, decimals, maxLength);

  int numbers[6];
  SplitDateNumbers(text, numbers);
  const TDateEditKind dateKind = mode & 2 ? UEditTools::dkDateTime : UEditTools::dkDate;
  AnsiString full;
  if (NormalizeDateText(text, full, dateKind)) {
    // The full form is a date typed in full: it stays as it is.
    AnsiString again;
    FUZZ_CHECK(NormalizeDateText(full, again, dateKind));
    FUZZ_CHECK(again == full);
  }
  return 0;
}
