// Format and the Currency arithmetic.
#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace {

[[noreturn]] void InvalidFormat(const AnsiString& format) {
  throw EConvertError("Format '" + format + "' ungültig oder mit Argument unverträglich");
}

[[noreturn]] void ArgumentMissing(const AnsiString& format) {
  throw EConvertError("Kein Argument für Format '" + format + "'");
}

// Digits come out lowest first, so each one goes in at the front: 31 gives 'F', then '1', so "1F".
// The loop tests at its end so that zero still yields "0".
AnsiString Hex(uint64_t v) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString r;
  do {
    r.insert(r.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v != 0);
  return r;
}

// Pads the digits (after any sign) with zeros to `precision` digits.
AnsiString PadDigits(AnsiString digits, int precision) {
  // The sign does not count as a digit and stays in front: "-5" with precision 3 becomes "-005". A
  // precision of -1 (none given) adds nothing.
  bool negative = !digits.empty() && digits[0] == '-';
  int have = static_cast<int>(digits.size()) - (negative ? 1 : 0);
  if (precision > have) digits.insert(negative ? 1 : 0, static_cast<size_t>(precision - have), '0');
  return digits;
}

// Divides and rounds ties to the even quotient: 25000 / 10000 leaves q = 2 with exactly half over
// and stays 2, while 35000 / 10000 goes from 3 to 4.
int64_t RoundHalfEven(__int128 numerator, __int128 denominator) {
  // The comparisons with `twice` below need a positive denominator; moving its sign to the
  // numerator keeps the quotient the same.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  __int128 q = numerator / denominator;
  __int128 r = numerator % denominator;
  __int128 twice = (r < 0 ? -r : r) * 2;
  // The direction comes from the numerator because q may have lost the sign: -7 / 10 truncates to
  // 0 and must become -1.
  if (twice > denominator || (twice == denominator && (q & 1) != 0)) q += numerator < 0 ? -1 : 1;
  // The range is tested while q still has 128 bits; after the cast an overflow could no longer be
  // seen.
  if (q > INT64_MAX || q < INT64_MIN) RaiseOverflow();
  return static_cast<int64_t>(q);
}

}  // namespace

AnsiString Format(const AnsiString& format, const std::vector<FormatArg>& args) {
  return Format(format, args, FormatSettings);
}

// Scans once, copying plain text and reading each specifier as
// %[index:][-][width][.precision]type. Arguments are taken through argIndex, which a '*' advances
// just as a value does, so width and precision arguments precede their value.
AnsiString Format(const AnsiString& format, const std::vector<FormatArg>& args, const TFormatSettings& fs) {
  AnsiString out;
  size_t argIndex = 0;
  const size_t n = format.size();
  size_t i = 0;
  auto nextArg = [&]() -> const FormatArg& {
    if (argIndex >= args.size()) ArgumentMissing(format);
    return args[argIndex++];
  };
  // A number or '*' (from the arguments); -1 when absent.
  auto readNumber = [&]() -> int {
    if (i < n && format[i] == '*') {
      ++i;
      const FormatArg& a = nextArg();
      if (a.kind() != FormatArg::Kind::Integer) InvalidFormat(format);
      return static_cast<int>(a.AsInteger());
    }
    if (i >= n || format[i] < '0' || format[i] > '9') return -1;
    int v = 0;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      v = v * 10 + (format[i++] - '0');
      // Tested after each digit, so v stays far below the int limit however many digits follow.
      if (v > 1000000) InvalidFormat(format);
    }
    return v;
  };
  while (i < n) {
    char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < n && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // This number is an index or a width, and only the next character tells: "%1:5d" has index 1
    // and width 5, "%5d" has just width 5.
    int number = readNumber();
    if (i < n && format[i] == ':') {
      if (number < 0) InvalidFormat(format);
      // Later specifiers without an index carry on from here. An index past the end is reported
      // when nextArg takes the argument.
      argIndex = static_cast<size_t>(number);
      ++i;
      number = -1;
    }
    bool left = false;
    if (number < 0 && i < n && format[i] == '-') {
      left = true;
      ++i;
    }
    int width = number >= 0 ? number : readNumber();
    int precision = -1;
    if (i < n && format[i] == '.') {
      ++i;
      precision = readNumber();
      if (precision < 0) InvalidFormat(format);
    }
    if (i >= n) InvalidFormat(format);
    // Setting this bit turns an ASCII capital into its small letter, so 'D' and 'd' are the same
    // type.
    char type = static_cast<char>(format[i++] | 0x20);
    AnsiString text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        const FormatArg& a = nextArg();
        bool is64 = a.kind() == FormatArg::Kind::Int64;
        if (a.kind() != FormatArg::Kind::Integer && !is64) InvalidFormat(format);
        int64_t v = a.AsInteger();
        // The argument's width decides the unsigned forms: -1 as Integer prints 4294967295 or
        // FFFFFFFF, as Int64 18446744073709551615.
        if (type == 'd') text = std::to_string(v);
        else if (type == 'u') text = is64 ? std::to_string(static_cast<uint64_t>(v))
                                          : std::to_string(static_cast<uint32_t>(v));
        else text = Hex(is64 ? static_cast<uint64_t>(v) : static_cast<uint32_t>(v));
        text = PadDigits(text, precision);
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        const FormatArg& a = nextArg();
        if (a.kind() != FormatArg::Kind::Extended && a.kind() != FormatArg::Kind::Currency) InvalidFormat(format);
        long double v = a.AsExtended();
        if (type == 'e') text = FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, fs);
        else if (type == 'g') text = FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 3, fs);
        else {
          int digits = precision < 0 ? (type == 'm' ? fs.CurrencyDecimals : 2) : std::min(precision, 18);
          TFloatFormat f = type == 'f' ? ffFixed : type == 'n' ? ffNumber : ffCurrency;
          // A Currency goes on as its scaled integer here, without passing through floating point;
          // 'e' and 'g' take it as Extended.
          text = a.kind() == FormatArg::Kind::Currency ? CurrToStrF(Currency::FromScaled(a.AsInteger()), f, digits, fs)
                                                       : FloatToStrF(v, f, 18, digits, fs);
        }
        break;
      }
      case 'p': {
        const FormatArg& a = nextArg();
        if (a.kind() != FormatArg::Kind::Pointer) InvalidFormat(format);
        text = Hex(reinterpret_cast<uintptr_t>(a.AsPointer()));
        // Pads to two digits per pointer byte. Hex cannot return more than that, so the
        // subtraction does not wrap.
        text.insert(0, sizeof(void*) * 2 - text.size(), '0');
        break;
      }
      case 's': {
        const FormatArg& a = nextArg();
        if (a.kind() == FormatArg::Kind::String) text = a.AsString();
        else if (a.kind() == FormatArg::Kind::Char) text.assign(1, a.AsChar());
        else InvalidFormat(format);
        // For text the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(precision);
        break;
      }
      default:
        InvalidFormat(format);
    }
    // The width only pads and never cuts. Testing for a positive value first keeps a negative one
    // from becoming huge in the cast.
    if (width > 0 && static_cast<size_t>(width) > text.size()) {
      AnsiString pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

Currency::Currency(long double value) {
  // The range test below is written as a negated "inside", so NaN, which fails both comparisons,
  // also ends in RaiseInvalidOp.
  long double scaled = std::nearbyint(value * kScale);
  // The range of a 64-bit integer, both ends included.
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L))
    RaiseInvalidOp();
  scaled_ = static_cast<int64_t>(scaled);
}

Currency operator+(Currency a, Currency b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a.Scaled(), b.Scaled(), &sum)) RaiseOverflow();
  return Currency::FromScaled(sum);
}

Currency operator-(Currency a, Currency b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a.Scaled(), b.Scaled(), &difference)) RaiseOverflow();
  return Currency::FromScaled(difference);
}

// Going through the checked subtraction makes the smallest value, which has no positive
// counterpart, raise an overflow.
Currency Currency::operator-() const { return FromScaled(0) - *this; }

// The raw product carries kScale twice, and the division removes one. It needs 128 bits because
// two 64-bit factors may exceed 64.
Currency operator*(Currency a, Currency b) {
  return Currency::FromScaled(RoundHalfEven(static_cast<__int128>(a.Scaled()) * b.Scaled(), Currency::kScale));
}

Currency operator/(Currency a, Currency b) {
  // Must come before the division, since RoundHalfEven does not test its denominator for zero.
  if (b.Scaled() == 0) RaiseZeroDivide();
  return Currency::FromScaled(RoundHalfEven(static_cast<__int128>(a.Scaled()) * Currency::kScale, b.Scaled()));
}
