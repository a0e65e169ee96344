#include "platform/db/AdsCollation.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/db/AdsTable.h"

namespace adscollation {

// U+10FFFF in UTF-8, which no Windows-1252 text holds; it decodes above every character.
const char TopUtf8[] = "\xF4\x8F\xBF\xBF";

namespace {

// A code above every character: the upper end of a prefix range.
constexpr int kTop = 0x100;

// Upper-case letters with accents and their base letters.
uint8_t BaseLetter(uint8_t upper) {
  static const struct {
    uint8_t from, to;
    char base;
  } ranges[] = {{0xC0, 0xC5, 'A'}, {0xC7, 0xC7, 'C'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD0, 0xD0, 'D'},
                {0xD1, 0xD1, 'N'}, {0xD2, 0xD6, 'O'}, {0xD8, 0xD8, 'O'}, {0xD9, 0xDC, 'U'}, {0xDD, 0xDD, 'Y'},
                {0xDF, 0xDF, 'S'}, {0x8A, 0x8A, 'S'}, {0x8E, 0x8E, 'Z'}, {0x9F, 0x9F, 'Y'}};
  for (const auto& r : ranges)
    if (upper >= r.from && upper <= r.to) return static_cast<uint8_t>(r.base);
  return upper;
}

struct Weights {
  uint16_t primary[kTop + 1];
  uint16_t secondary[kTop + 1];
  Weights() {
    for (int c = 0; c < kTop; ++c) {
      uint8_t upper = AnsiUpperChar(static_cast<uint8_t>(c));
      secondary[c] = upper;
      primary[c] = BaseLetter(upper);
    }
    primary[kTop] = secondary[kTop] = 0x1FF;
  }
};

const Weights& W() {
  static const Weights w;
  return w;
}

// The next character of a UTF-8 text as a Windows-1252 code; kTop for what that code page
// cannot hold. A byte that starts no valid sequence stands for itself.
inline int NextCode(const unsigned char*& p, const unsigned char* end) {
  unsigned char c = *p;
  if (c < 0x80) {
    ++p;
    return c;
  }
  int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || end - p < len) {
    ++p;
    return c;
  }
  uint32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (p[k] & 0x3F);
  p += len;
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<int>(cp);
  uint8_t b;
  if (cp <= 0xFFFF && Utf16ToCp1252(static_cast<char16_t>(cp), b)) return b;
  return kTop;
}

// One level of the comparison: weight nullptr compares the codes themselves.
int CompareLevel(const unsigned char* a, int na, const unsigned char* b, int nb, const uint16_t* weight) {
  const unsigned char *ea = a + na, *eb = b + nb;
  while (a < ea && b < eb) {
    int ca = NextCode(a, ea), cb = NextCode(b, eb);
    int wa = weight ? weight[ca] : ca, wb = weight ? weight[cb] : cb;
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  return a < ea ? 1 : b < eb ? -1 : 0;
}

int CollateAnsi(void* levels, int n1, const void* s1, int n2, const void* s2) {
  auto a = static_cast<const unsigned char*>(s1);
  auto b = static_cast<const unsigned char*>(s2);
  int r = CompareLevel(a, n1, b, n2, W().primary);
  if (r == 0) r = CompareLevel(a, n1, b, n2, W().secondary);
  if (r == 0 && levels != nullptr) r = CompareLevel(a, n1, b, n2, nullptr);
  return r;
}

AnsiString ValueText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return AnsiString();
  const unsigned char* t = sqlite3_value_text(v);
  return Utf8ToAnsi(
      std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))));
}

AnsiString Upper(const AnsiString& s) {
  AnsiString out(s);
  for (char& c : out) c = static_cast<char>(AnsiUpperChar(static_cast<uint8_t>(c)));
  return out;
}

// '*' any run of characters, '?' one character; both texts already upper-cased.
bool WildMatch(const AnsiString& text, const AnsiString& pattern) {
  size_t t = 0, p = 0, star = AnsiString::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != AnsiString::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// glas_like(value, pattern): the filter's text comparison, without regard to letter case.
void SqlLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_int(ctx, WildMatch(Upper(ValueText(argv[0])), Upper(ValueText(argv[1]))) ? 1 : 0);
}

// The bytes of a text value (none for NULL) and whether the first n of them are plain ASCII,
// where UTF-8 and Windows-1252 agree byte for byte.
const unsigned char* ValueBytes(sqlite3_value* v, int& n) {
  const unsigned char* p = sqlite3_value_type(v) == SQLITE_NULL ? nullptr : sqlite3_value_text(v);
  n = p ? sqlite3_value_bytes(v) : 0;
  return p;
}
bool Ascii(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] >= 0x80) return false;
  return true;
}

// glas_match(value, key, flags): Locate's comparison; flags 1 without case, 2 partial.
void SqlMatch(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int flags = sqlite3_value_int(argv[2]);
  // It runs for every record of the range searched: ASCII texts are compared in place.
  int nk = 0, nt = 0;
  const unsigned char* k = ValueBytes(argv[1], nk);
  const unsigned char* t = ValueBytes(argv[0], nt);
  const int span = (flags & 2) ? std::min(nt, nk) : nt;
  if (Ascii(k, nk) && Ascii(t, span)) {
    bool ok = (flags & 2) ? nt >= nk : nt == nk;
    for (int i = 0; ok && i < nk; ++i)
      ok = (flags & 1) ? AnsiUpperChar(t[i]) == AnsiUpperChar(k[i]) : t[i] == k[i];
    sqlite3_result_int(ctx, ok ? 1 : 0);
    return;
  }
  AnsiString text = ValueText(argv[0]), key = ValueText(argv[1]);
  if (flags & 1) text = Upper(text), key = Upper(key);
  bool ok = (flags & 2) ? text.compare(0, key.size(), key) == 0 : text == key;
  sqlite3_result_int(ctx, ok ? 1 : 0);
}

}  // namespace

AnsiString PrimaryText(const AnsiString& text) {
  AnsiString primary;
  for (char c : text) primary += static_cast<char>(W().primary[static_cast<uint8_t>(c)]);
  return primary;
}

}  // namespace adscollation

using namespace adscollation;

void RegisterAdsSqlFunctions(sqlite3* db) {
  static int withCase = 1;
  sqlite3_create_collation(db, "ANSI", SQLITE_UTF8, &withCase, CollateAnsi);
  sqlite3_create_collation(db, "ANSI_NOCASE", SQLITE_UTF8, nullptr, CollateAnsi);
  sqlite3_create_function(db, "glas_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlLike, nullptr,
                          nullptr);
  sqlite3_create_function(db, "glas_match", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlMatch, nullptr,
                          nullptr);
}
