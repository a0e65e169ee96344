#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <limits>

namespace {

bool IsBlank(unsigned char c) { return c <= 32; }

unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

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

bool SameText(const AnsiString& a, const AnsiString& b) { return a.size() == b.size() && CompareText(a, b) == 0; }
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
int AnsiCompareStr(const AnsiString& a, const AnsiString& b) { return CompareStr(a, b); }
bool AnsiSameStr(const AnsiString& a, const AnsiString& b) { return a == b; }

int Pos(const AnsiString& sub, const AnsiString& s) { return PosEx(sub, s, 1); }

int PosEx(const AnsiString& sub, const AnsiString& s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == AnsiString::npos ? 0 : static_cast<int>(p) + 1;
}

AnsiString Copy(const AnsiString& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return AnsiString();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

AnsiString IntToStr(int64_t value) { return std::to_string(value); }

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

bool TryStrToInt64(const AnsiString& s, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  const uint64_t limit = base == 10 ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0)
                                    : std::numeric_limits<uint64_t>::max();
  for (; i < s.size(); ++i) {
    unsigned char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  return true;
}

bool TryStrToInt(const AnsiString& s, int32_t& value) {
  int64_t v;
  if (!TryStrToInt64(s, v)) return false;
  bool hex = s.find('$') != AnsiString::npos || s.find('x') != AnsiString::npos || s.find('X') != AnsiString::npos;
  // Hexadecimal texts wrap into 32 bits as the platform's Val does ("$FFFFFFFF" is -1).
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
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

namespace rtl {
void Initialize() {}
void Finalize() {}
}  // namespace rtl
