// Floating-point texts: the exact decimal conversion, FloatToStrF, FormatFloat and parsing.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/rtl/SysUtils.h"

namespace {

// These two exponents mark infinity and NAN in TFloatRec. They lie far beyond the decimal
// exponents of finite values, so IsSpecial can tell them apart; callers must ask it before using
// the digits.
constexpr short kExponentInf = 0x7FFF;
constexpr short kExponentNan = static_cast<short>(0x8000);

// A value to format: a float, or a Currency taken exactly from its scaled integer.
struct Number {
  // For a Currency the digits come from scaled, while value serves for the sign and the section
  // choice in FormatFloatImpl.
  long double value = 0;
  bool currency = false;
  int64_t scaled = 0;
  // Implicit on purpose, so that a long double can be passed straight to FloatToStrFImpl and
  // FormatFloatImpl. The Currency constructor is explicit.
  Number(long double v) : value(v) {}  // NOLINT: floats are the common case
  explicit Number(Currency c) : value(c.ToExtended()), currency(true), scaled(c.Scaled()) {}
  // An int64_t has up to 19 digits, all exact in a Currency; floats are cut to 18 by
  // FloatToDecimal.
  int MaxPrecision() const { return currency ? 19 : 18; }
};

// Declared ahead because GeneralText needs it before its definition further down.
void ToDecimal(TFloatRec& result, const Number& n, int precision, int decimals);

// Unsigned big integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  explicit BigDecimal(uint64_t v) {
    // Runs at least once, so even 0 has one limb and ToString can rely on back().
    do {
      limbs_.push_back(static_cast<uint32_t>(v % kBase));
      v /= kBase;
    } while (v != 0);
  }
  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      // A limb below 10^9 times a 32-bit factor plus the carry stays well within 64 bits.
      uint64_t p = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(p % kBase);
      carry = p / kBase;
    }
    // The last carry can exceed 10^9, so it may fill two new limbs.
    while (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  std::string ToString() const {
    std::string r = std::to_string(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string part = std::to_string(limbs_[i]);
      // Each limb but the highest stands for nine digits: the limbs 5 and 1 read "1000000005", not
      // "15".
      r.append(9 - part.size(), '0');
      r += part;
    }
    return r;
  }

 private:
  static constexpr uint64_t kBase = 1000000000;
  std::vector<uint32_t> limbs_;
};

// Exact decimal expansion of a finite positive value: value = 0.digits * 10^exponent.
void ExactDecimal(long double value, std::string& digits, int& exponent) {
  int binaryExponent = 0;
  long double fraction = std::frexp(value, &binaryExponent);  // [0.5, 1)
  // A fraction below 1 times 2^64 fits the uint64_t and brings up to 64 mantissa bits in front of
  // the binary point. From here on value = mantissa * 2^shift, in integers only. 0.75 becomes 3 *
  // 2^-2, then 3 * 25 = "75" with a decimal shift of -2, and so the exponent 0.
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  int shift = binaryExponent - 64;
  // Drop trailing zero bits to keep the numbers small.
  while (mantissa != 0 && (mantissa & 1) == 0 && shift < 0) {
    mantissa >>= 1;
    ++shift;
  }
  BigDecimal n(mantissa);
  int decimalShift = 0;
  if (shift >= 0) {
    // Powers of two go in by steps that fit the 32-bit factor; the remaining shift is at most 28.
    for (; shift >= 29; shift -= 29) n.Multiply(1u << 29);
    if (shift > 0) n.Multiply(1u << shift);
  } else {
    // m * 2^-k = m * 5^k / 10^k
    int k = -shift;
    decimalShift = -k;
    // 5^13 is the largest power of five that fits 32 bits, which leaves at most 5^12 for rest.
    for (; k >= 13; k -= 13) n.Multiply(1220703125u);  // 5^13
    uint32_t rest = 1;
    while (k-- > 0) rest *= 5;
    n.Multiply(rest);
  }
  digits = n.ToString();
  // Has to be taken before the trailing zeros go: 100 gives "100" and the exponent 3, then the
  // digits shrink to "1".
  exponent = static_cast<int>(digits.size()) + decimalShift;
  size_t end = digits.find_last_not_of('0');
  digits.resize(end == std::string::npos ? 0 : end + 1);
}

// Keeps `count` leading digits; rounds the dropped rest up when roundUp says so.
// Answers false when the value vanished.
template <typename RoundUp>
bool RoundDigits(std::string& digits, int& exponent, int count, RoundUp roundUp) {
  // A negative count means that even the first dropped place lies above the leading digit, so
  // nothing can round up. A count of 0 goes on, since 0.6 without decimals must still become 1.
  if (count < 0 || digits.empty()) {
    digits.clear();
    return false;
  }
  if (static_cast<size_t>(count) >= digits.size()) return true;
  // Asked before the cut, because the rule needs the dropped digits.
  bool up = roundUp(digits, static_cast<size_t>(count));
  digits.resize(static_cast<size_t>(count));
  if (up) {
    // The carry runs left through nines: "1996" cut to three digits becomes "200" and then "2".
    // "9996" runs off the front, becomes "1" and raises the exponent.
    int i = count - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      // All nines (or nothing kept): the next power of ten.
      digits.assign(1, '1');
      ++exponent;
    }
  }
  // Digits end without trailing zeros in every record; an empty string means zero.
  size_t end = digits.find_last_not_of('0');
  digits.resize(end == std::string::npos ? 0 : end + 1);
  return !digits.empty();
}

// at is the first dropped digit. An exact half goes to the even neighbour: "25" cut to one digit
// stays 2, "35" becomes 4, and "251" becomes 3 because it lies beyond the half.
bool HalfEvenUp(const std::string& d, size_t at) {
  if (d[at] != '5') return d[at] > '5';
  if (d.find_first_not_of('0', at + 1) != std::string::npos) return true;
  return at > 0 && ((d[at - 1] - '0') & 1) != 0;
}

// The digits carry no sign, so rounding up here means away from zero for negative values too.
bool HalfAwayUp(const std::string& d, size_t at) { return d[at] >= '5'; }

AnsiString Group(const AnsiString& intDigits, const TFormatSettings& fs) {
  if (fs.ThousandSeparator == '\0') return intDigits;
  AnsiString r;
  size_t n = intDigits.size();
  for (size_t i = 0; i < n; ++i) {
    r += intDigits[i];
    // Counts the digits still to come: in "1234567" separators follow the 1 and the 4, with six
    // and three left.
    size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) r += fs.ThousandSeparator;
  }
  return r;
}

// Integer and fraction digits of a decimal record, the fraction padded to `decimals`.
void SplitFixed(const TFloatRec& rec, int decimals, AnsiString& intPart, AnsiString& fracPart) {
  // The record means 0.Digits * 10^Exponent. "1234" with exponent 2 and three decimals splits into
  // "12" and "340".
  std::string d = rec.Digits;
  int e = rec.Exponent;
  intPart.clear();
  fracPart.clear();
  if (d.empty()) e = 0;
  if (e > 0) {
    intPart = d.substr(0, std::min<size_t>(d.size(), e));
    // Digits lack their trailing zeros, so "1" with exponent 3 has to be filled up to "100".
    intPart.append(e - intPart.size(), '0');
  } else {
    intPart = "0";
  }
  for (int q = 1; q <= decimals; ++q) {
    // Index of the q-th decimal. It is negative for zeros right after the point: "5" with exponent
    // -1 and three decimals gives "050".
    int i = e - 1 + q;
    fracPart += (i >= 0 && i < static_cast<int>(d.size())) ? d[i] : '0';
  }
}

AnsiString ExponentText(int value, bool forceSign, int minDigits) {
  AnsiString r;
  if (value < 0)
    r += '-';
  else if (forceSign)
    r += '+';
  AnsiString n = std::to_string(value < 0 ? -value : value);
  // minDigits is a lower bound: 3 with two digits gives "03", while 123 stays whole.
  if (static_cast<int>(n.size()) < minDigits) r.append(minDigits - n.size(), '0');
  return r + n;
}

// d.ddd E sign exponent; `keepZeros` pads the mantissa to `precision` digits.
AnsiString ScientificText(const TFloatRec& rec, int precision, bool keepZeros, bool forceSign, int expDigits,
                          const TFormatSettings& fs) {
  std::string d = rec.Digits;
  AnsiString r;
  if (rec.Negative && !d.empty()) r += '-';
  // One digit stands before the separator here but none in the record, hence the 1: "15" with
  // exponent 3 is 1.5E2. Zero has no digits and gets the exponent 0.
  int e = d.empty() ? 0 : rec.Exponent - 1;
  if (d.empty()) d = "0";
  if (keepZeros && static_cast<int>(d.size()) < precision) d.append(precision - d.size(), '0');
  r += d[0];
  if (d.size() > 1) {
    r += fs.DecimalSeparator;
    r.append(d, 1, std::string::npos);
  }
  r += 'E';
  r += ExponentText(e, forceSign, expDigits);
  return r;
}

AnsiString SpecialText(const TFloatRec& rec) {
  if (rec.Exponent == kExponentNan) return "NAN";
  return rec.Negative ? "-INF" : "INF";
}

bool IsSpecial(const TFloatRec& rec) { return rec.Exponent == kExponentInf || rec.Exponent == kExponentNan; }

// Shows the shortest text within precision digits. digits is the minimum width of the exponent and
// matters only in scientific form.
AnsiString GeneralText(const Number& value, int precision, int digits, const TFormatSettings& fs) {
  TFloatRec rec;
  // 9999 stands for no limit on decimals; FinishDecimal then rounds by precision alone.
  ToDecimal(rec, value, precision, 9999);
  if (IsSpecial(rec)) return SpecialText(rec);
  if (rec.Digits[0] == '\0') return "0";
  // Fixed notation reaches down to 0.0001, whose exponent is -3; 0.00001 turns into "1E-5".
  // Upwards it ends where the integer part needs more digits than precision.
  if (rec.Exponent > precision || rec.Exponent < -3)
    return ScientificText(rec, precision, false, false, digits, fs);
  AnsiString intPart, fracPart;
  // Just as many decimals as there are digits left: "1234" with exponent 2 needs two, 0.0001 needs
  // four. Whole numbers get none and so no separator.
  int fracDigits = std::max(0, static_cast<int>(std::strlen(rec.Digits)) - rec.Exponent);
  SplitFixed(rec, fracDigits, intPart, fracPart);
  AnsiString r = rec.Negative ? "-" : "";
  r += intPart;
  if (!fracPart.empty()) r += fs.DecimalSeparator + fracPart;
  return r;
}

// number must come without a sign, since the pattern places the minus or the parentheses. Values
// beyond the listed cases use the last pattern of their group.
AnsiString CurrencyText(const AnsiString& number, bool negative, const TFormatSettings& fs) {
  const AnsiString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0:
        return c + number;
      case 1:
        return number + c;
      case 2:
        return c + " " + number;
      default:
        return number + " " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0:
      return "(" + c + number + ")";
    case 1:
      return "-" + c + number;
    case 2:
      return c + "-" + number;
    case 3:
      return c + number + "-";
    case 4:
      return "(" + number + c + ")";
    case 5:
      return "-" + number + c;
    case 6:
      return number + "-" + c;
    case 7:
      return number + c + "-";
    case 8:
      return "-" + number + " " + c;
    case 9:
      return "-" + c + " " + number;
    case 10:
      return number + " " + c + "-";
    case 11:
      return c + " " + number + "-";
    case 12:
      return c + " -" + number;
    case 13:
      return number + "- " + c;
    case 14:
      return "(" + c + " " + number + ")";
    default:
      return "(" + number + " " + c + ")";
  }
}

// ---- Picture formats ----------------------------------------------------------------

std::vector<AnsiString> SplitSections(const AnsiString& format) {
  // The list starts with one section, so an empty format gives one empty section rather than none.
  std::vector<AnsiString> sections(1);
  char quote = 0;
  for (char c : format) {
    // A ';' inside quotes does not split. The quotes stay in the section, because ScanPicture and
    // ApplyPicture interpret them.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      // A third ';' ends the scan, and the text after it is ignored.
      if (sections.size() == 3) break;
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

// What must be known about a section before its first character is written. ScanPicture counts,
// ApplyPicture then walks the same text, so both must treat quotes and exponents alike.
struct Picture {
  int intCount = 0;    // placeholders before the decimal point
  int fracCount = 0;   // placeholders after it
  int firstZero = -1;  // index of the first '0' among the integer placeholders
  int lastZero = 0;    // 1-based index of the last '0' after the point
  bool thousands = false;
  bool scientific = false;
};

// An 'E' counts as an exponent only with a sign behind it; otherwise it is literal text.
bool IsExponentAt(const AnsiString& s, size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

Picture ScanPicture(const AnsiString& s) {
  Picture p;
  bool decimal = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      size_t end = s.find(c, i + 1);
      // An unclosed quote hides the rest of the section, so its characters do not count as
      // placeholders.
      i = end == AnsiString::npos ? s.size() : end;
    } else if (c == '0' || c == '#') {
      if (!decimal) {
        // In "##00" the first zero has index 2, so two digits at least are shown.
        if (c == '0' && p.firstZero < 0) p.firstZero = p.intCount;
        ++p.intCount;
      } else {
        ++p.fracCount;
        if (c == '0') p.lastZero = p.fracCount;
      }
    } else if (c == '.') {
      decimal = true;
    } else if (c == ',') {
      p.thousands = true;
    } else if (!p.scientific && IsExponentAt(s, i)) {
      p.scientific = true;
      // The exponent's digits are not placeholders of the mantissa.
      i += 2;
      while (i < s.size() && s[i] == '0') ++i;
      // Steps back one, as the loop's own ++i follows.
      --i;
    }
  }
  // Without a '0' the index lies past the last integer placeholder, so no zero is forced: "#.##"
  // shows 0.5 as ".5".
  if (p.firstZero < 0) p.firstZero = p.intCount;
  return p;
}

AnsiString ApplyPicture(const AnsiString& s, const Picture& p, const TFloatRec& rec, int decExp, int sciExp,
                        const TFormatSettings& fs) {
  // Writes the digits of rec into the section. decExp places the decimal point in them, which in
  // scientific form differs from the record's exponent; sciExp is the exponent to print. The minus
  // sign is the caller's task.
  const std::string d = rec.Digits;
  const int len = static_cast<int>(d.size());
  const bool grouping = p.thousands && !p.scientific && fs.ThousandSeparator != '\0';
  // Power 0 is the units digit and -1 the tenths. For "1234" with decExp 2, power 1 gives '1' and
  // power -1 gives '3'. Places outside the digits read as '0'.
  auto digitAt = [&](int power) -> char {
    int i = decExp - 1 - power;
    return (i >= 0 && i < len) ? d[i] : '0';
  };
  const int fracSignificant = std::max(0, len - decExp);
  const int valueIntDigits = std::max(0, decExp);
  AnsiString out;
  auto emitInt = [&](int power) {
    out += digitAt(power);
    // Separators follow the digits of power 3, 6 and so on, by place in the value and not by
    // position in the picture.
    if (grouping && power > 0 && power % 3 == 0) out += fs.ThousandSeparator;
  };
  auto emitLeadingInts = [&](int downTo) {
    for (int q = valueIntDigits - 1; q >= downTo; --q) emitInt(q);
  };
  int intIndex = 0, fracIndex = 0;
  bool decimal = false, separatorDone = false, leadingDone = false;
  bool exponentDone = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      size_t end = s.find(c, i + 1);
      if (end == AnsiString::npos) end = s.size();
      out.append(s, i + 1, end - i - 1);
      i = end;
    } else if (c == '0' || c == '#') {
      if (!decimal) {
        int power = p.intCount - 1 - intIndex;
        if (!leadingDone) {
          // Digits that exceed the placeholders go out before the first one, so none is lost:
          // "00-00" shows 12345 as "123-45".
          emitLeadingInts(power + 1);
          leadingDone = true;
        }
        if (valueIntDigits > power)
          emitInt(power);
        else if (intIndex >= p.firstZero)
          emitInt(power);
        ++intIndex;
      } else {
        ++fracIndex;
        // A decimal appears when the value still has digits there or a later '0' demands it. The
        // separator waits for the first one shown, so "0.##" gives "3" for 3, without a point.
        if (fracIndex <= fracSignificant || fracIndex <= p.lastZero) {
          if (!separatorDone) {
            out += fs.DecimalSeparator;
            separatorDone = true;
          }
          out += digitAt(-fracIndex);
        }
      }
    } else if (c == '.') {
      if (!decimal) {
        decimal = true;
        // A picture such as ".00" has no integer placeholder to write the integer digits, so they
        // go out here: 12.5 gives "12.50".
        if (!leadingDone && p.intCount == 0) emitLeadingInts(0);
        leadingDone = true;
      }
    } else if (c == ',') {
      // only switches grouping on
    } else if (!exponentDone && IsExponentAt(s, i)) {
      exponentDone = true;
      out += c;
      bool forceSign = s[i + 1] == '+';
      int minDigits = 0;
      i += 2;
      while (i < s.size() && s[i] == '0') {
        ++minDigits;
        ++i;
      }
      --i;
      // The zeros after the sign set the minimum width, capped at four.
      out += ExponentText(sciExp, forceSign, std::min(minDigits, 4));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

namespace {

// Second stage shared by floats and currency: half away from zero at the wanted digit.
void FinishDecimal(TFloatRec& result, std::string digits, int exponent, int precision, int decimals) {
  int keep = precision;
  // Counts the digits up to the last wanted decimal. 123.456 has exponent 3, so two decimals keep
  // 5 digits and give 123.46. 0.001 has exponent -2, so one decimal gives -1 and the value
  // vanishes.
  if (decimals < 9999) keep = std::min(keep, exponent + decimals);
  if (!RoundDigits(digits, exponent, keep, HalfAwayUp)) {
    // Rounded away to nothing: a plain zero, no sign.
    result.Negative = false;
    result.Exponent = 0;
    return;
  }
  result.Exponent = static_cast<short>(exponent);
  // Copies no terminator: the end of the text relies on both callers having reset the record
  // first. The clamped precision limits the digits to 19.
  std::memcpy(result.Digits, digits.data(), digits.size());
}

void ToDecimal(TFloatRec& result, const Number& n, int precision, int decimals) {
  if (!n.currency) {
    FloatToDecimal(result, n.value, precision, decimals);
    return;
  }
  result = TFloatRec();
  if (n.scaled == 0) return;
  result.Negative = n.scaled < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  uint64_t magnitude = n.scaled < 0 ? 0 - static_cast<uint64_t>(n.scaled) : static_cast<uint64_t>(n.scaled);
  std::string digits = std::to_string(magnitude);
  // The integer counts ten-thousandths, hence the 4: 12.50 is 125000, six digits, exponent 2, and
  // "125" once the zeros are gone.
  int exponent = static_cast<int>(digits.size()) - 4;
  digits.resize(digits.find_last_not_of('0') + 1);
  // One rounding is enough here; the digits are exact, so the 18-digit stage of FloatToDecimal is
  // not needed.
  FinishDecimal(result, digits, exponent, std::clamp(precision, 1, 19), decimals);
}

}  // namespace

void FloatToDecimal(TFloatRec& result, long double value, int precision, int decimals) {
  result = TFloatRec();
  result.Negative = std::signbit(value);
  if (std::isnan(value)) {
    result.Exponent = kExponentNan;
    return;
  }
  if (std::isinf(value)) {
    result.Exponent = kExponentInf;
    return;
  }
  // Clears the sign as well, so negative zero prints as plain zero.
  if (value == 0) {
    result.Negative = false;
    return;
  }
  std::string digits;
  int exponent = 0;
  ExactDecimal(std::fabs(value), digits, exponent);
  // The first stage removes binary noise before the second rounds to the wanted place. Where long
  // double has a 64-bit mantissa, 1.005L lies a hair off that value; at 18 digits it is 1.005
  // again, and two decimals give 1.01.
  RoundDigits(digits, exponent, 18, HalfEvenUp);
  FinishDecimal(result, digits, exponent, std::clamp(precision, 1, 18), decimals);
}

namespace {

AnsiString FloatToStrFImpl(const Number& value, TFloatFormat format, int precision, int digits,
                           const TFormatSettings& fs) {
  // Clamped first, because the branches below compare exponents with it and pad mantissas to it.
  precision = std::clamp(precision, 1, value.MaxPrecision());
  switch (format) {
    case ffGeneral:
      return GeneralText(value, precision, std::clamp(digits, 0, 4), fs);
    case ffExponent: {
      TFloatRec rec;
      ToDecimal(rec, value, precision, 9999);
      if (IsSpecial(rec)) return SpecialText(rec);
      return ScientificText(rec, precision, true, true, std::clamp(digits, 0, 4), fs);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      // The decimals are limited to 18 here, while general and exponent form read digits as an
      // exponent width of at most 4.
      digits = std::clamp(digits, 0, 18);
      TFloatRec rec;
      ToDecimal(rec, value, precision, digits);
      if (IsSpecial(rec)) return SpecialText(rec);
      // The integer part needs more digits than precision allows, so fixed notation would invent
      // zeros. GeneralText meets the same condition and writes the scientific form.
      if (rec.Exponent > precision) return GeneralText(value, precision, 0, fs);
      AnsiString intPart, fracPart;
      SplitFixed(rec, digits, intPart, fracPart);
      if (format != ffFixed) intPart = Group(intPart, fs);
      AnsiString number = intPart;
      if (!fracPart.empty()) number += fs.DecimalSeparator + fracPart;
      // The pattern places the sign, so number goes in without one. Negative is false for a value
      // rounded away, so -0.001 with two decimals shows no minus.
      if (format == ffCurrency) return CurrencyText(number, rec.Negative, fs);
      return rec.Negative ? "-" + number : number;
    }
  }
  // Reached only by a format value outside the cases above; it is shown in general form.
  return GeneralText(value, precision, digits, fs);
}

}  // namespace

AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrFImpl(value, format, precision, digits, FormatSettings);
}

AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  return FloatToStrFImpl(value, format, precision, digits, settings);
}

// Fifteen digits hide the noise of binary fractions: the double sum of 0.1 and 0.2 shows as 0.3.
AnsiString FloatToStr(long double value) { return FloatToStrFImpl(value, ffGeneral, 15, 0, FormatSettings); }

AnsiString FloatToStr(long double value, const TFormatSettings& settings) {
  return FloatToStrFImpl(value, ffGeneral, 15, 0, settings);
}

namespace {

AnsiString FormatFloatImpl(const AnsiString& format, const Number& number, const TFormatSettings& fs) {
  const long double value = number.value;
  // Handled before the sections are split, so NAN and infinities ignore the format altogether.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::vector<AnsiString> sections = SplitSections(format);
  // A missing or empty section falls back to the first, which may itself be empty.
  auto pick = [&](size_t index) -> size_t {
    return (index < sections.size() && !sections[index].empty()) ? index : 0;
  };
  const size_t zeroSection = pick(2);
  // Chosen by the unrounded value; rounding may still turn it into a zero further down.
  size_t section = pick(value > 0 ? 0 : value < 0 ? 1 : 2);
  // An empty section has no picture: what it formats goes out in general format. A value
  // of another sign still takes its own section.
  if (sections[section].empty()) return FloatToStrFImpl(number, ffGeneral, 15, 0, fs);
  Picture p = ScanPicture(sections[section]);
  TFloatRec rec;
  if (p.scientific) {
    // In scientific form the placeholders on both sides of the point set the number of significant
    // digits.
    ToDecimal(rec, number, std::max(1, p.intCount + p.fracCount), 9999);
  } else {
    ToDecimal(rec, number, number.MaxPrecision(), p.fracCount);
    // Too large for a fixed picture; the general format takes over and the section's literals are
    // dropped.
    if (rec.Exponent > number.MaxPrecision()) return FloatToStrFImpl(number, ffGeneral, 15, 0, fs);
  }
  const bool zero = rec.Digits[0] == '\0';
  // With "0.00;(0.00);nil" the value -0.001 rounds to zero in the second section and comes out as
  // "nil".
  if (zero && section != zeroSection) {
    // Rounded away by its own section, the value is a zero: the section for zeros shows it
    // as one, never the value rounded again with that section's decimals.
    section = zeroSection;
    // Zeros fall to an empty positive section: its general format shows them as "0".
    if (sections[section].empty()) return FloatToStrFImpl(Number(0.0L), ffGeneral, 15, 0, fs);
    p = ScanPicture(sections[section]);
    // The fresh record has no digits and no sign.
    rec = TFloatRec();
  }
  int decExp = rec.Exponent;
  int sciExp = 0;
  if (p.scientific) {
    // The mantissa fills all integer placeholders and the exponent makes up for it. 1234.5 in
    // "0.00E+00" is cut to "123" with exponent 4; decExp 1 and sciExp 3 give "1.23E+03".
    decExp = zero ? 0 : p.intCount;
    sciExp = zero ? 0 : rec.Exponent - p.intCount;
  }
  AnsiString out = ApplyPicture(sections[section], p, rec, decExp, sciExp, fs);
  // Only the first section gets a minus; a negative section brings its own marks, so "0;(0)" shows
  // -5 as "(5)". The sign goes in front of any literal text.
  if (rec.Negative && !zero && section == 0) out.insert(out.begin(), '-');
  return out;
}

}  // namespace

AnsiString FormatFloat(const AnsiString& format, long double value) {
  return FormatFloatImpl(format, value, FormatSettings);
}

AnsiString FormatFloat(const AnsiString& format, long double value, const TFormatSettings& settings) {
  return FormatFloatImpl(format, value, settings);
}

AnsiString FormatCurr(const AnsiString& format, Currency value) {
  // Wrapped as a Number so that the scaled integer is used; a conversion to long double would take
  // the float path with its 18 digits.
  return FormatFloatImpl(format, Number(value), FormatSettings);
}

AnsiString CurrToStr(Currency value) {
  // With 19 digits a Currency stays in fixed notation over its whole range: its exponents run from
  // -3, for 0.0001, to 15.
  return FloatToStrFImpl(Number(value), ffGeneral, 19, 0, FormatSettings);
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits) {
  return FloatToStrFImpl(Number(value), format, 19, digits, FormatSettings);
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& settings) {
  return FloatToStrFImpl(Number(value), format, 19, digits, settings);
}

// ---- Parsing ------------------------------------------------------------------------

bool TextToFloat(const AnsiString& s, long double& value) { return TextToFloat(s, value, FormatSettings); }

namespace {

// A number text in the platform's syntax: blanks around it, a sign, digits with at most one
// decimal separator (at least one digit), an exponent. Its value is digits * 10^exponent.
struct NumberText {
  // For "-12.5e3" digits is "125" and exponent 2, from one decimal and the e3. digits may have
  // leading zeros, which TryStrToCurr strips.
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
  std::string cText;  // the same number in the C form, which strtold reads exactly
};

// Answers false with number partly filled, so callers must drop it then. The whole text has to
// match; a thousand separator makes it fail.
bool ScanNumber(const AnsiString& s, const TFormatSettings& fs, NumberText& number) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  std::string& text = number.cText;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    number.negative = s[i] == '-';
    text += s[i++];
  }
  while (i < n && isDigit(s[i])) number.digits += s[i++];
  text += number.digits;
  if (i < n && s[i] == fs.DecimalSeparator) {
    // The separator of the settings becomes the C point, the form strtold reads in the "C" locale.
    text += '.';
    ++i;
    const size_t integerDigits = number.digits.size();
    while (i < n && isDigit(s[i])) number.digits += s[i++];
    text.append(number.digits, integerDigits);
    number.exponent = -static_cast<int64_t>(number.digits.size() - integerDigits);
  }
  // One digit on either side is enough: "5." and ".5" pass, a lone separator does not.
  if (number.digits.empty()) return false;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    text += 'e';
    ++i;
    bool negativeExponent = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      negativeExponent = s[i] == '-';
      text += s[i++];
    }
    // An 'e' needs at least one digit, so "1e" and "1e+" are refused.
    if (i == n || !isDigit(s[i])) return false;
    int64_t e = 0;
    for (; i < n && isDigit(s[i]); ++i) {
      text += s[i];
      // Far beyond any digit count: the value is zero or out of range either way.
      e = std::min<int64_t>(e * 10 + (s[i] - '0'), 1000000000);
    }
    number.exponent += negativeExponent ? -e : e;
  }
  while (i < n && s[i] == ' ') ++i;
  return i == n;
}

}  // namespace

bool TextToFloat(const AnsiString& s, long double& value, const TFormatSettings& fs) {
  NumberText number;
  if (!ScanNumber(s, fs, number)) return false;
  const std::string& text = number.cText;
  char* end = nullptr;
  long double v = std::strtold(text.c_str(), &end);
  // strtold answers infinity on overflow, which is refused like a stop before the end of the text.
  // A value too small for the type is accepted.
  if (end != text.c_str() + text.size() || std::isinf(v) || std::isnan(v)) return false;
  value = v;
  return true;
}

bool TryStrToFloat(const AnsiString& s, long double& value) { return TextToFloat(s, value); }

bool TryStrToFloat(const AnsiString& s, double& value) {
  long double v;
  // Checked before the cast, as converting a value beyond the range of double is undefined.
  if (!TextToFloat(s, v) || std::fabs(v) > std::numeric_limits<double>::max()) return false;
  value = static_cast<double>(v);
  return true;
}

long double StrToFloat(const AnsiString& s) { return StrToFloat(s, FormatSettings); }

long double StrToFloat(const AnsiString& s, const TFormatSettings& settings) {
  long double v;
  if (!TextToFloat(s, v, settings)) throw EConvertError("'" + s + "' ist kein gültiger Gleitkommawert");
  return v;
}

bool TryStrToFloat(const AnsiString& s, long double& value, const TFormatSettings& settings) {
  return TextToFloat(s, value, settings);
}

long double StrToFloatDef(const AnsiString& s, long double def) {
  long double v;
  return TextToFloat(s, v) ? v : def;
}

bool TryStrToCurr(const AnsiString& s, Currency& value) {
  // Read from the decimal digits themselves, so that both ends of the range and every
  // fifth decimal are exact; a float would blur them.
  NumberText number;
  if (!ScanNumber(s, FormatSettings, number)) return false;
  std::string digits = number.digits;
  size_t first = digits.find_first_not_of('0');
  // Nothing but zeros, whatever the exponent: "0e999" is a plain zero.
  if (first == std::string::npos) {
    value = Currency();
    return true;
  }
  digits.erase(0, first);
  // Ten-thousandths: digits * 10^shift.
  const int64_t shift = number.exponent + 4;
  // How many digits the ten-thousandths have. "12.34567" has seven digits and shift -1, so six:
  // 123456, rounded up to 123457 by the 7, which is 12.3457. INT64_MAX has 19 digits, so a longer
  // number cannot fit.
  const int64_t wholeCount = static_cast<int64_t>(digits.size()) + shift;
  if (wholeCount > 19) return false;
  unsigned __int128 scaled = 0;
  for (int64_t q = 0; q < wholeCount; ++q)
    scaled = scaled * 10 + (q < static_cast<int64_t>(digits.size()) ? digits[q] - '0' : 0);
  // At 0 no digit is kept but the first may still round up. Below 0 the value is under a tenth of
  // a unit and stays zero.
  if (wholeCount >= 0 && wholeCount < static_cast<int64_t>(digits.size())) {
    // The dropped digits round half to even, as a Currency made from a float does.
    const char next = digits[wholeCount];
    const bool beyondHalf = digits.find_first_not_of('0', wholeCount + 1) != std::string::npos;
    // The kept part decides an exact half: 0.00015 has the odd 1 and becomes 0.0002, 0.00005 has 0
    // and becomes zero.
    if (next > '5' || (next == '5' && (beyondHalf || (scaled & 1) != 0))) ++scaled;
  }
  // The negative range reaches one unit further. Tested after rounding, which may have pushed the
  // number over the edge.
  const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (number.negative ? 1 : 0);
  if (scaled > limit) return false;
  // Negated in 128 bits, since 2^63 has no positive int64_t form to start from.
  const __int128 signedScaled =
      number.negative ? -static_cast<__int128>(scaled) : static_cast<__int128>(scaled);
  value = Currency::FromScaled(static_cast<int64_t>(signedScaled));
  return true;
}

Currency StrToCurr(const AnsiString& s) {
  Currency v;
  if (!TryStrToCurr(s, v)) throw EConvertError("'" + s + "' ist kein gültiger Gleitkommawert");
  return v;
}

Currency StrToCurrDef(const AnsiString& s, Currency def) {
  Currency v;
  return TryStrToCurr(s, v) ? v : def;
}
