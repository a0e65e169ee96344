/*
 * Compares, searches, converts and wraps byte texts, parses integers and holds the process-wide
 * format settings. The comparisons share CompareFolded and differ only in how they fold a byte;
 * the integer parsers share ReadInt64, with Try functions reporting failure, StrTo functions
 * raising EConvertError and Def functions answering the caller's default. Positions are 1-based at
 * the interface, with 0 for not found, and are shifted to 0-based for the string class. The global
 * setting names are references into FormatSettings, so both ways of access see the same values,
 * and rtl::Initialize puts settings and clock into their starting state.
 */
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <limits>

namespace {

// The unsigned parameter matters: as a signed char, a byte above 127 would be negative and count
// as blank.
bool IsBlank(unsigned char c) { return c <= 32; }

unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The first differing byte after folding decides, otherwise the length does: "ab" against "abcd"
// gives -2. Bytes are taken as unsigned, so those above 127 sort after ASCII. Callers should rely
// on the sign, not the size, of the result.
template <typename Fold>
int CompareFolded(const AnsiString& a, const AnsiString& b, Fold fold) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = fold(static_cast<unsigned char>(a[i]));
    int cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

}  // namespace

void RaiseZeroDivide() { throw EZeroDivide("Gleitkommadivision durch Null"); }
void RaiseInvalidOp() { throw EInvalidOp("Ungültige Gleitkommaoperation"); }
void RaiseOverflow() { throw EOverflow("Gleitkommaüberlauf"); }

AnsiString Trim(const AnsiString& s) { return TrimLeft(TrimRight(s)); }

AnsiString TrimLeft(const AnsiString& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

AnsiString TrimRight(const AnsiString& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

AnsiString UpperCase(const AnsiString& s) {
  AnsiString r(s);
  for (char& c : r) c = static_cast<char>(AsciiUpper(c));
  return r;
}

AnsiString LowerCase(const AnsiString& s) {
  AnsiString r(s);
  for (char& c : r) c = static_cast<char>(AsciiLower(c));
  return r;
}

// Folding replaces byte for byte and cannot change the length, so texts of different size are
// unequal without a comparison.
bool SameText(const AnsiString& a, const AnsiString& b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}
int CompareText(const AnsiString& a, const AnsiString& b) { return CompareFolded(a, b, AsciiUpper); }
int CompareStr(const AnsiString& a, const AnsiString& b) {
  return CompareFolded(a, b, [](unsigned char c) { return c; });
}

AnsiString AnsiUpperCase(const AnsiString& s) {
  AnsiString r(s);
  for (char& c : r) c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
  return r;
}

AnsiString AnsiLowerCase(const AnsiString& s) {
  AnsiString r(s);
  for (char& c : r) c = static_cast<char>(AnsiLowerChar(static_cast<unsigned char>(c)));
  return r;
}

bool AnsiSameText(const AnsiString& a, const AnsiString& b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}
int AnsiCompareText(const AnsiString& a, const AnsiString& b) {
  return CompareFolded(a, b, [](unsigned char c) { return AnsiUpperChar(c); });
}
// Orders by plain byte value and not by dictionary rules: "Z" (90) comes before "a" (97).
int AnsiCompareStr(const AnsiString& a, const AnsiString& b) { return CompareStr(a, b); }
bool AnsiSameStr(const AnsiString& a, const AnsiString& b) { return a == b; }

int Pos(const AnsiString& sub, const AnsiString& s) { return PosEx(sub, s, 1); }

int PosEx(const AnsiString& sub, const AnsiString& s, int offset) {
  // An empty sub has to be caught here, because find would report it as present at the starting
  // position.
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == AnsiString::npos ? 0 : static_cast<int>(p) + 1;
}

AnsiString Copy(const AnsiString& s, int index, int count) {
  // An index below 1 moves to 1 without shortening count, so Copy("abc", -1, 2) gives "ab".
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return AnsiString();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

AnsiString IntToStr(int64_t value) { return std::to_string(value); }

// Works on the unsigned pattern, so the shift brings in zeros and the loop ends for negative
// values too; -1 gives sixteen F. The digits argument is a minimum width: 255 with 4 digits gives
// "00FF", and a longer number is not cut.
AnsiString IntToHex(int64_t value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  uint64_t v = static_cast<uint64_t>(value);
  AnsiString r;
  do {
    r.insert(r.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v != 0);
  while (static_cast<int>(r.size()) < digits) r.insert(r.begin(), '0');
  return r;
}

namespace {
// Reads as the platform's Val: blanks and tabs before the sign are skipped; "$", "x", "X",
// "0x" and "0X" start a hexadecimal number; nothing may follow the digits. Hex says which.
bool ReadInt64(const AnsiString& s, int64_t& value, bool& hex) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects a text without digits: empty, only a sign, or only a prefix such as "$".
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  // A negative decimal may reach 2^63, one more than a positive one. Hexadecimal may fill all 64
  // bits, so sixteen F read as -1.
  const uint64_t limit = base == 10
                             ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0)
                             : std::numeric_limits<uint64_t>::max();
  for (; i < s.size(); ++i) {
    unsigned char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Tests before multiplying, since acc would wrap silently afterwards. For a positive decimal,
    // 922337203685477580 still accepts a 7 as its next digit but not an 8.
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  // Negating while unsigned lets the smallest int64_t come out without signed overflow. The
  // outputs are written only here, so a failed read leaves them untouched.
  value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  hex = base == 16;
  return true;
}
}  // namespace

bool TryStrToInt64(const AnsiString& s, int64_t& value) {
  bool hex = false;
  return ReadInt64(s, value, hex);
}

bool TryStrToInt(const AnsiString& s, int32_t& value) {
  int64_t v;
  bool hex = false;
  if (!ReadInt64(s, v, hex)) return false;
  // Hexadecimal texts wrap into 32 bits as the platform's Val does ("$FFFFFFFF" is -1).
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  // "4294967295" fails here, although "$FFFFFFFF" was accepted above.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(const AnsiString& s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' ist kein gültiger Integerwert");
  return v;
}

int32_t StrToIntDef(const AnsiString& s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(const AnsiString& s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + s + "' ist kein gültiger Integerwert");
  return v;
}

int64_t StrToInt64Def(const AnsiString& s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

// ---- Format settings ----------------------------------------------------------------

TFormatSettings FormatSettings;

// These aliases refer to the fields themselves, so FormatSettings must be changed in place;
// assigning a whole new value to it is visible through them as well.
Byte& CurrencyFormat = FormatSettings.CurrencyFormat;
Byte& NegCurrFormat = FormatSettings.NegCurrFormat;
char& ThousandSeparator = FormatSettings.ThousandSeparator;
char& DecimalSeparator = FormatSettings.DecimalSeparator;
Byte& CurrencyDecimals = FormatSettings.CurrencyDecimals;
char& DateSeparator = FormatSettings.DateSeparator;
char& TimeSeparator = FormatSettings.TimeSeparator;
char& ListSeparator = FormatSettings.ListSeparator;
AnsiString& CurrencyString = FormatSettings.CurrencyString;
AnsiString& ShortDateFormat = FormatSettings.ShortDateFormat;
AnsiString& LongDateFormat = FormatSettings.LongDateFormat;
AnsiString& TimeAMString = FormatSettings.TimeAMString;
AnsiString& TimePMString = FormatSettings.TimePMString;
AnsiString& ShortTimeFormat = FormatSettings.ShortTimeFormat;
AnsiString& LongTimeFormat = FormatSettings.LongTimeFormat;
AnsiString (&ShortMonthNames)[13] = FormatSettings.ShortMonthNames;
AnsiString (&LongMonthNames)[13] = FormatSettings.LongMonthNames;
AnsiString (&ShortDayNames)[8] = FormatSettings.ShortDayNames;
AnsiString (&LongDayNames)[8] = FormatSettings.LongDayNames;
Word& TwoDigitYearCenturyWindow = FormatSettings.TwoDigitYearCenturyWindow;

// BoolToStr writes the first entry of a list, while TryStrToBool accepts any entry.
std::vector<AnsiString> TrueBoolStrs = {"True"};
std::vector<AnsiString> FalseBoolStrs = {"False"};

void SetDefaultFormatSettings() {
  FormatSettings = TFormatSettings();
  TrueBoolStrs = {"True"};
  FalseBoolStrs = {"False"};
}

// ---- More texts -----------------------------------------------------------------------

AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         TReplaceFlags flags) {
  // An empty pattern would match without moving from forward, and the loop would not end under
  // rfReplaceAll.
  if (oldPattern.empty()) return s;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  // Upper-casing keeps every byte at its place, so a position found in search is valid in s, from
  // which the output is copied with its original case.
  const AnsiString search = ignoreCase ? AnsiUpperCase(s) : s;
  const AnsiString pattern = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
  AnsiString out;
  size_t from = 0;
  while (from <= s.size()) {
    size_t at = search.find(pattern, from);
    if (at == AnsiString::npos) break;
    out.append(s, from, at - from);
    out += newPattern;
    // Continues behind the match in the source, so inserted text is not searched again: replacing
    // "a" with "aa" ends normally.
    from = at + pattern.size();
    if ((flags & rfReplaceAll) == 0) break;
  }
  out.append(s, from, AnsiString::npos);
  return out;
}

AnsiString QuotedStr(const AnsiString& s) { return AnsiQuotedStr(s, '\''); }

AnsiString AnsiQuotedStr(const AnsiString& s, char quote) {
  AnsiString r(1, quote);
  for (char c : s) {
    r += c;
    // Doubling an inner quote lets AnsiExtractQuotedStr tell it from the closing one.
    if (c == quote) r += c;
  }
  return r + quote;
}

AnsiString AnsiExtractQuotedStr(const char*& src, char quote) {
  if (src == nullptr || *src != quote) return AnsiString();
  const char* p = src + 1;
  AnsiString r;
  while (*p) {
    if (*p == quote) {
      // Reading p[1] is within bounds because *p is not the terminator. A single quote closes the
      // text; of a doubled one, the second is copied below.
      if (p[1] != quote) {
        ++p;
        break;
      }
      ++p;
    }
    r += *p++;
  }
  src = p;
  return r;
}

AnsiString AnsiDequotedStr(const AnsiString& s, char quote) {
  const char* p = s.c_str();
  // p shows how far the quoted part reached. For 'a' b it stops before the end, so the whole text
  // comes back unchanged.
  AnsiString r = AnsiExtractQuotedStr(p, quote);
  // Only a text that is quoted as a whole is unquoted.
  if (p == s.c_str() || static_cast<size_t>(p - s.c_str()) != s.size() || s.size() < 2 || s.back() != quote)
    return s;
  return r;
}

int AnsiPos(const AnsiString& sub, const AnsiString& s) { return Pos(sub, s); }

AnsiString BoolToStr(bool value, bool useBoolStrs) {
  if (!useBoolStrs) return value ? "-1" : "0";
  const std::vector<AnsiString>& strs = value ? TrueBoolStrs : FalseBoolStrs;
  return strs.empty() ? AnsiString(value ? "True" : "False") : strs.front();
}

bool TryStrToBool(const AnsiString& s, bool& value) {
  long double number;
  // Numbers go first, so the "-1" and "0" of BoolToStr read back correctly; any other nonzero
  // number is true as well. The lists are consulted only for texts that are not numbers.
  if (TryStrToFloat(s, number)) {
    value = number != 0;
    return true;
  }
  auto matches = [&](const std::vector<AnsiString>& strs, const char* fallback) {
    // An emptied list falls back to the same word that BoolToStr writes in that case.
    if (strs.empty()) return AnsiSameText(s, fallback);
    for (const AnsiString& t : strs)
      if (AnsiSameText(s, t)) return true;
    return false;
  };
  if (matches(TrueBoolStrs, "True")) {
    value = true;
    return true;
  }
  if (matches(FalseBoolStrs, "False")) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBool(const AnsiString& s) {
  bool v;
  if (!TryStrToBool(s, v)) throw EConvertError("'" + s + "' ist kein gültiger boolescher Wert");
  return v;
}

bool StrToBoolDef(const AnsiString& s, bool def) {
  bool v;
  return TryStrToBool(s, v) ? v : def;
}

bool IsDelimiter(const AnsiString& delimiters, const AnsiString& s, int index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return false;
  return delimiters.find(s[index - 1]) != AnsiString::npos;
}

int LastDelimiter(const AnsiString& delimiters, const AnsiString& s) {
  size_t p = s.find_last_of(delimiters);
  return p == AnsiString::npos ? 0 : static_cast<int>(p) + 1;
}

// The test also stops a negative count from turning into a huge unsigned length.
AnsiString StringOfChar(char c, int count) { return count > 0 ? AnsiString(count, c) : AnsiString(); }

AnsiString AdjustLineBreaks(const AnsiString& s) {
  AnsiString r;
  r.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      // CR LF and LF CR are one break each.
      char other = c == '\r' ? '\n' : '\r';
      // Skips only the opposite character, so LF LF stays two breaks while CR LF becomes one.
      if (i + 1 < s.size() && s[i + 1] == other) ++i;
      r += "\r\n";
    } else {
      r += c;
    }
  }
  return r;
}

AnsiString WrapText(const AnsiString& line, const AnsiString& breakStr, const AnsiString& breakChars,
                    int maxCol) {
  AnsiString out;
  size_t lineStart = 0;               // in out
  size_t breakAt = AnsiString::npos;  // position in out after which a break may go
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // An existing break starts a fresh line.
    if (!quote && line.compare(i, breakStr.size(), breakStr) == 0 && !breakStr.empty()) {
      out += breakStr;
      // One less than the length, because the loop adds the last step itself.
      i += breakStr.size() - 1;
      lineStart = out.size();
      breakAt = AnsiString::npos;
      continue;
    }
    out += c;
    // Inside quotes neither break characters nor existing breaks are noticed, and only the same
    // quote character ends the part. A break position noted before the quote stays usable.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (breakChars.find(c) != AnsiString::npos) {
      // The position lies after the character, so a hyphen stays on the upper line.
      breakAt = out.size();
    }
    // Wraps as soon as the line is too long and a break position is known; without one the line
    // keeps growing until a break character comes. With "aaa bbb" and maxCol 5, the second b makes
    // six characters, breakAt is 4, and "bb" moves down behind the break.
    if (static_cast<int>(out.size() - lineStart) > maxCol && breakAt != AnsiString::npos &&
        breakAt > lineStart) {
      // Blanks at the break go away with it.
      size_t cut = breakAt;
      AnsiString rest = out.substr(cut);
      out.resize(cut);
      while (out.size() > lineStart && out.back() == ' ') out.pop_back();
      size_t skip = rest.find_first_not_of(' ');
      rest = skip == AnsiString::npos ? AnsiString() : rest.substr(skip);
      out += breakStr;
      // Taken before rest is appended, so the moved characters count towards the new line.
      lineStart = out.size();
      out += rest;
      // Nothing is lost by this: breakAt was the latest position, so rest contains no further one.
      breakAt = AnsiString::npos;
    }
  }
  return out;
}

AnsiString WrapText(const AnsiString& line, int maxCol) { return WrapText(line, "\r\n", " -\t", maxCol); }

namespace rtl {
// Resets both settings and clock, so values changed earlier in the process do not survive a new
// start.
void Initialize() {
  SetDefaultFormatSettings();
  SetClock(nullptr);
}
// Drops a replaced clock but leaves the format settings as they are.
void Finalize() { SetClock(nullptr); }
}  // namespace rtl
