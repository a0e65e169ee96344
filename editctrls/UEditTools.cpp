#include "editctrls/UEditTools.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

int MinOf(int a, int b) { return a < b ? a : b; }
int MaxOf(int a, int b) { return a > b ? a : b; }

// ---- Number scanner ----------------------------------------------------------------------

namespace {
constexpr int kMaxPartDigits = 30;

struct NumberParts {
  AnsiString integer, fraction, exponent;  // digits kept (at most 30 each)
  bool separator = false, hasExponent = false, exponentNegative = false, exponentSigned = false;
};

// Reads the text into its three parts; false when a character is out of place.
bool SplitNumber(const AnsiString& text, NumberParts& n) {
  enum { Integer, Fraction, Exponent } part = Integer;
  bool signAllowed = true;  // only before the first digit of the integer part or exponent
  bool afterDigit = false;  // "E" only right after a digit of the integer part or fraction
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    AnsiString& digits = part == Integer ? n.integer : part == Fraction ? n.fraction : n.exponent;
    if (c >= '0' && c <= '9') {
      if (digits.size() < kMaxPartDigits) digits += c;
      signAllowed = false;
    } else if ((c == '+' || c == '-') && signAllowed && (part == Integer || part == Exponent)) {
      signAllowed = false;
      if (part == Exponent) {
        n.exponentSigned = true;
        n.exponentNegative = c == '-';
      }
    } else if (c == DecimalSeparator && part == Integer) {
      n.separator = true;
      part = Fraction;
      signAllowed = false;
    } else if ((c == 'E' || c == 'e') && part != Exponent && afterDigit) {
      n.hasExponent = true;
      part = Exponent;
      signAllowed = true;
    } else {
      return false;
    }
    afterDigit = digit;
  }
  return true;
}

bool FitsInteger(const AnsiString& digits) {
  size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  AnsiString d = digits.substr(i);
  return d.size() < 10 || (d.size() == 10 && d <= "2147483647");
}
}  // namespace

int ScanNumberText(const AnsiString& text, int& decimals, int& length) {
  NumberParts n;
  if (text.empty() || !SplitNumber(text, n)) return 0;
  if (!FitsInteger(n.integer)) return 0;
  const int intDigits = static_cast<int>(n.integer.size()), fracDigits = static_cast<int>(n.fraction.size());
  if (n.hasExponent) {
    if (n.exponent.empty()) return 0;
    const int expDigits = static_cast<int>(n.exponent.size());
    length = intDigits + (fracDigits ? fracDigits + 1 : 0) + expDigits;
    decimals = n.exponentNegative ? fracDigits + expDigits : std::max(0, fracDigits - expDigits);
    return 3;
  }
  if (!n.separator) {
    if (intDigits == 0) return 0;  // a lone sign
    length = intDigits;
    return 1;
  }
  if (intDigits == 0 && fracDigits == 0) return 0;  // a lone separator
  length = intDigits + fracDigits + 1;
  decimals = fracDigits;
  return fracDigits > CurrencyDecimals ? 2 : 4;
}

bool IsIntegerText(const AnsiString& text) {
  int d = 0, l = 0;
  return ScanNumberText(text, d, l) == 1;
}

bool IsNumberText(const AnsiString& text) {
  int d = 0, l = 0;
  return ScanNumberText(text, d, l) != 0;
}

bool IsFloatText(const AnsiString& text, int maxDecimals) {
  int d = 0, l = 0;
  switch (ScanNumberText(text, d, l)) {
    case 1:
    case 4:
      return true;
    case 2:
      return maxDecimals == -1 || maxDecimals >= d;
    default:
      return false;
  }
}

bool IsIntegerTextWithin(const AnsiString& text, int maxDigits) {
  int d = 0, l = 0;
  return ScanNumberText(text, d, l) == 1 && (maxDigits == -1 || maxDigits >= l);
}

namespace {
// Appends zeros (and the separator when the text has none) up to Decimals decimals.
AnsiString PaddedTo(const AnsiString& text, int have, int decimals, bool hasSeparator) {
  AnsiString t = text;
  if (decimals <= have) return t;
  if (!hasSeparator) t += DecimalSeparator;
  t.append(static_cast<size_t>(decimals - have), '0');
  return t;
}

// The length a text of class Cls counts against MaxLength: a decimal text (class 2 or 4)
// without the zeros that end its fraction, the separator too when nothing else follows it.
// Those zeros are the padding the routine adds itself, so a padded text is taken again as it
// is ("12" padded to "12,00" within 4).
int LengthWithoutPadding(const AnsiString& text, int cls, int length) {
  const size_t sep = text.find(DecimalSeparator);
  if ((cls != 2 && cls != 4) || sep == AnsiString::npos) return length;
  size_t end = text.size();
  while (end > sep + 1 && text[end - 1] == '0') --end;
  if (end == sep + 1) end = sep;
  // ",00" keeps one zero: the separator alone is no number.
  for (int d = 0, l = 0; end <= text.size(); ++end)
    if (ScanNumberText(text.substr(0, end), d, l) != 0) return std::min(l, length);
  return length;
}
}  // namespace

bool PadDecimalsText(AnsiString& text, int decimals, int maxLength) {
  int d = 0, l = 0;
  const int cls = ScanNumberText(text, d, l);
  if (cls == 0) return false;
  const bool lengthOk = maxLength == -1 || maxLength >= LengthWithoutPadding(text, cls, l);
  const bool decimalsOk = decimals == -1 || decimals >= d;
  if (lengthOk && decimalsOk) {
    if (cls == 1) {
      if (decimals > 0) text = PaddedTo(text, 0, decimals, false);
    } else if (cls == 2 || cls == 4) {
      text = PaddedTo(text, d, decimals, true);
    }
    return true;
  }
  if (cls == 2 && decimals >= 0 && decimals < d) {
    // Cut after Decimals decimals; without decimals the separator goes too.
    const size_t sep = text.find(DecimalSeparator);
    AnsiString cut = text.substr(0, decimals == 0 ? sep : sep + 1 + static_cast<size_t>(decimals));
    int cd = 0, cl = 0;
    const int cutClass = ScanNumberText(cut, cd, cl);
    if (cutClass == 0 || (maxLength != -1 && LengthWithoutPadding(cut, cutClass, cl) > maxLength))
      return false;
    text = cut;
    return true;
  }
  return false;
}

bool PadToCurrencyDecimals(AnsiString& text, int maxDecimals, int maxLength) {
  int d = 0, l = 0;
  const int cls = ScanNumberText(text, d, l);
  bool accepted = cls == 1 || cls == 4 || (cls == 2 && (maxDecimals == -1 || maxDecimals >= d));
  if (!accepted || !(maxLength == -1 || maxLength >= l)) return false;
  if (cls == 1)
    text = PaddedTo(text, 0, CurrencyDecimals, false);
  else if (cls == 4)
    text = PaddedTo(text, d, CurrencyDecimals, true);
  return true;
}

// ---- Dates ------------------------------------------------------------------------------------

namespace {
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

bool DateIsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonthOf(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[month - 1] + (month == 2 && DateIsLeapYear(year) ? 1 : 0);
}

bool DateToText(AnsiString& text, TDateEditKind kind, TDateTime date) {
  if (date == 0) {
    text.clear();
    return true;
  }
  const AnsiString format =
      kind == UEditTools::dkDateTime ? "dd%0:smm%0:syyyy hh%1:snn%1:sss" : "dd%0:smm%0:syyyy";
  // Separators are quoted so that the formatter takes them as they are.
  const AnsiString ds = AnsiString("\"") + DateSeparator + "\"", ts = AnsiString("\"") + TimeSeparator + "\"";
  text = FormatDateTime(Format(format, {ds, ts}), date);
  return true;
}

bool SplitDateNumbers(const AnsiString& text, int (&numbers)[6]) {
  for (int& n : numbers) n = 0;
  int count = 0;
  size_t i = 0;
  const size_t len = text.size();
  while (i < len) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < len && text[i] >= '0' && text[i] <= '9') ++i;
    AnsiString run = text.substr(start, i - start);
    int32_t value = 0;
    // A run that does not fit makes the text no date (never a year 0).
    if (!TryStrToInt(run, value)) return false;
    if (count == 6) {
      // A seventh number is ignored at the very end and makes the text invalid elsewhere.
      if (i < len) return false;
      break;
    }
    numbers[count++] = value;
  }
  if (count < 3) return false;
  const int day = numbers[0], month = numbers[1], year = numbers[2];
  return month >= 1 && month <= 12 && day != 0 && day <= DaysInMonthOf(year, month);
}

bool NormalizeDateText(const AnsiString& text, AnsiString& result, TDateEditKind kind) {
  int n[6];
  if (!SplitDateNumbers(text, n)) return false;
  int year = n[2];
  if (year < 50)
    year += 2000;
  else if (year < 100)
    year += 1900;
  else if (year < 1000)
    year += 2000;
  if (kind == UEditTools::dkDateTime) {
    if (n[3] > 23 || n[4] > 59 || n[5] > 59) return false;
    result = Format(
        "%1:2.2d%0:s%2:2.2d%0:s%3:d %5:2.2d%4:s%6:2.2d%4:s%7:2.2d",
        {AnsiString(1, DateSeparator), n[0], n[1], year, AnsiString(1, TimeSeparator), n[3], n[4], n[5]});
  } else {
    result = Format("%1:2.2d%0:s%2:2.2d%0:s%3:d", {AnsiString(1, DateSeparator), n[0], n[1], year});
  }
  return true;
}
