/*
 * Puts a data set over one SQLite file: a connection opens the file and keeps a list of its
 * tables, and a table turns its index and filter into a list of row ids through which records are
 * then found by position. A filter arrives as text for the parser or as a built condition; both
 * end in the same node tree, which becomes an SQL condition with bound parameters. Opening reads
 * the schema first, then prepares statements, then builds the keys, and each step relies on the
 * one before. Loading a record goes from position to row id to cache, and to the database if the
 * cache lacks it. Writes empty the cache and adjust or rebuild the keys. Errors surface as
 * exceptions with German texts.
 */
#include "platform/db/AdsTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "platform/db/AdsCollation.h"
#include "platform/db/AdsTableInternal.h"
#include "platform/rtl/FileNames.h"

const char* const AdsDatabaseFileName = "Datenbank.sqlite";

// ---- Identifiers and declared types ----------------------------------------------------------

namespace adstable {

// A quote inside the name is doubled, so the name a"b becomes "a""b" and cannot end the identifier
// early.
AnsiString Quoted(const AnsiString& identifier) {
  AnsiString out = "\"";
  for (char c : identifier) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool IsTextColumn(TFieldType t) { return IsTextFieldType(t); }
// Currency is absent although it is stored as an integer too: its value is scaled by
// kCurrencyScale, so callers handle it in a branch of its own, before or beside this test.
bool IsIntegerColumn(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint ||
         t == ftBoolean;
}

// The lowest text of those whose first level starts like prefix, and the text above all of
// them: a range that an index on the column can seek.
void PrefixRange(const AnsiString& prefix, SqlValue& low, SqlValue& high) {
  // For the prefix "Mü" the range runs from "MU" up to, but not including, "MU" followed by the
  // top character. "mu" and "MÜLLER" lie inside, "MT" and "MV" outside. The range also lets in
  // texts that differ from the prefix in accents, so it can narrow a search but not replace the
  // comparison itself.
  const AnsiString lowest = adscollation::PrimaryText(prefix);
  low = SqlValue::OfText(lowest);
  high = SqlValue::OfUtf8(AnsiToUtf8(lowest) + adscollation::TopUtf8);
}

// Call this before anything else uses the connection, since SQLite keeps just the last error. The
// extended code is needed to tell a duplicate key from other constraint failures such as a missing
// value.
[[noreturn]] void RaiseSql(sqlite3* db, const AnsiString& what) {
  int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
  AnsiString detail = db ? Utf8ToAnsi(sqlite3_errmsg(db)) : AnsiString("keine Verbindung");
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
    throw EDatabaseError(what + ": Schlüsselverletzung (" + detail + ")");
  // Extended codes carry the primary code in their low byte: 517, a variant of busy, gives 517 &
  // 0xFF = 5, which is SQLITE_BUSY. Comparing without the mask would miss such variants.
  if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
    throw EDatabaseError(what + ": die Datenbank ist von einem anderen Arbeitsplatz gesperrt (" + detail +
                         ")");
  throw EDatabaseError(what + ": " + detail);
}

}  // namespace adstable

using namespace adstable;

namespace {

// Accepts 1 to 128 characters of ASCII letters, digits and underscore, with no digit in front:
// "Ort2" passes, "2Ort" and "Straße" do not. Table, field and index names must pass before this
// code creates anything under them; fields found in an existing table are not held to it.
bool IsIdentifier(const AnsiString& s) {
  if (s.empty() || s.size() > 128) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

struct TypeName {
  TFieldType type;
  const char* decl;  // what CREATE TABLE writes; its first word names the type
  bool sized;
};

// Searched from the top in both directions, so the order matters: "DOUBLE" reads back as ftFloat
// even if it was written for ftBCD, and "BLOB" reads back as ftBlob for ftBytes and ftVarBytes.
// The second word in entries such as "WORD INTEGER" or "MEMO TEXT" gives the column the right
// SQLite affinity.
const TypeName kTypes[] = {{ftString, "VARCHAR", true},
                           {ftFixedChar, "CHAR", true},
                           {ftWideString, "NVARCHAR", true},
                           {ftMemo, "MEMO TEXT", false},
                           {ftFmtMemo, "FMTMEMO TEXT", false},
                           {ftSmallint, "SMALLINT", false},
                           {ftInteger, "INTEGER", false},
                           {ftWord, "WORD INTEGER", false},
                           {ftAutoInc, "AUTOINC INTEGER", false},
                           {ftLargeint, "BIGINT", false},
                           {ftBoolean, "BOOLEAN", false},
                           {ftFloat, "DOUBLE", false},
                           {ftBCD, "DOUBLE", false},
                           {ftCurrency, "CURRENCY", false},
                           {ftDate, "DATE", false},
                           {ftTime, "TIME", false},
                           {ftDateTime, "TIMESTAMP", false},
                           {ftBlob, "BLOB", false},
                           {ftGraphic, "GRAPHIC BLOB", false},
                           {ftBytes, "BLOB", false},
                           {ftVarBytes, "BLOB", false}};

bool IsByteColumn(TFieldType t) { return IsBlobFieldType(t) && !IsTextFieldType(t); }

// A text field of size 30 becomes "VARCHAR(30) COLLATE ANSI"; a size of 0 or less becomes 20, the
// same default that TypeFromDeclared uses. The collation in the declaration makes plain
// comparisons on the column follow the Windows-1252 order. A type without an entry in kTypes
// raises an error.
AnsiString DeclaredType(const TFieldDef& def) {
  for (const TypeName& t : kTypes)
    if (t.type == def.DataType) {
      AnsiString decl = t.decl;
      if (t.sized) decl += "(" + IntToStr(def.Size > 0 ? def.Size : 20) + ")";
      if (IsTextColumn(def.DataType)) decl += " COLLATE ANSI";
      return decl;
    }
  throw EDatabaseError("Feld '" + def.Name + "': der Typ " + FieldTypeName(def.DataType) +
                       " kann nicht gespeichert werden");
}

// Reads a declared type back; types written by other tools go by SQLite's affinity rules.
void TypeFromDeclared(const AnsiString& declared, TFieldType& type, int& size) {
  // Works on an upper-case copy and strips it step by step: "varchar(30)" gives the size 30 and
  // the bare name "VARCHAR", which is then compared with the whole text of each kTypes entry.
  AnsiString d = UpperCase(Trim(declared));
  size = 0;
  size_t paren = d.find('(');
  if (paren != AnsiString::npos) {
    size = StrToIntDef(Trim(d.substr(paren + 1, d.find(')', paren) - paren - 1)), 0);
    d = Trim(d.substr(0, paren));
  }
  size_t collate = d.find(" COLLATE");
  if (collate != AnsiString::npos) d = Trim(d.substr(0, collate));
  for (const TypeName& t : kTypes)
    if (d == t.decl) {
      type = t.type;
      if (!t.sized) size = 0;
      if (t.sized && size <= 0) size = 20;
      return;
    }
  // The order of these tests follows SQLite's own: "INT" wins over "CHAR", and a missing type
  // counts as a blob. What is left, such as "REAL" or "DECIMAL", becomes a floating-point field.
  if (d.find("INT") != AnsiString::npos)
    type = ftLargeint;
  else if (d.find("CHAR") != AnsiString::npos || d.find("CLOB") != AnsiString::npos ||
           d.find("TEXT") != AnsiString::npos)
    type = ftMemo;
  else if (d.empty() || d.find("BLOB") != AnsiString::npos)
    type = ftBlob;
  else
    type = ftFloat;
}

// The stored name of a table: without a file extension.
AnsiString TableNameWithoutExtension(const AnsiString& name) {
  // Cuts at the last dot, so "Kunden.dat" and "Kunden" name the same table. Nothing is checked
  // here; StoredTableName does that with the result.
  AnsiString n = Trim(name);
  size_t dot = n.rfind('.');
  if (dot != AnsiString::npos) n = n.substr(0, dot);
  return n;
}

// Currency amounts are stored as whole ten-thousandths, 12.34 as 123400, so that equal amounts
// compare as equal without binary fractions in between. ValueToSql, DecodeRecord and FilterToSql
// must all use this same factor.
constexpr long double kCurrencyScale = 10000.0L;

}  // namespace

// One column as ReadSchema found it. The position in columns_ is also the index into a record
// buffer and the order of columns in the SELECT, INSERT and UPDATE statements, so these must stay
// in step.
struct TAdsTable::Column {
  AnsiString Name;
  TFieldType Type;
  int Size;
};

// Records read lately, by row id; emptied by every write. Each statement costs more than
// the records it reads (SQLite locks the file and looks for a journal beside it for every
// one, slow calls under Wine), so a move reads with one statement the records it brings
// into the controls' window (ReadAhead): a scroll the records it passed, a jump those
// around the new current record, as far as the widest span of records asked for between
// two moves. Such a record is held "ahead" until it is asked for; one still ahead at the
// next move, or asked for later than kAheadLife after it was read, is read again, so that
// no record is shown older than the move that brought it into view.
struct TAdsTable::Cache {
  using Clock = std::chrono::steady_clock;
  // When the limit would be passed, MakeRoom empties the whole cache instead of choosing records
  // to drop. One jump reads at most 2 * 64 - 1 = 127 records, well below this limit.
  static constexpr size_t kRows = 512;
  static constexpr int kWidestWindow = 64;
  static constexpr Clock::duration kAheadLife = std::chrono::milliseconds(500);

  std::unordered_map<int64_t, TRecordBuffer> rows;
  std::unordered_set<int64_t> ahead;
  // One time is enough for the whole set, because the records marked ahead come from a single
  // statement and ReadAhead drops the earlier ones first.
  Clock::time_point aheadRead;
  int current = -1;       // position of the current record when it was last loaded
  int low = 0, high = 0;  // the positions asked for since
  int window = 1;         // the widest span of them so far (at most kWidestWindow)

  // The window width is kept on purpose of use: after a write or refresh the next load counts as a
  // move, since current is -1, and reads ahead with the width already learned. That move also sets
  // low and high anew.
  void Clear() {
    rows.clear();
    ahead.clear();
    current = -1;
  }
  // With the current record at 10 and requests for 11 to 24, low is 10 and high is 24, so the
  // window grows to 15. It does not shrink again, and it stops growing at kWidestWindow.
  void Asked(int position) {
    low = std::min(low, position);
    high = std::max(high, position);
    window = std::max(window, std::min(high - low + 1, kWidestWindow));
  }
  // Room for count more records.
  void MakeRoom(size_t count) {
    // Call this before adding records, since it may drop everything held, including records of the
    // window that were already cached; those are read again when asked for.
    if (rows.size() + count <= kRows) return;
    rows.clear();
    ahead.clear();
  }
};

// ---- Filter expressions ---------------------------------------------------------------------------

struct TAdsFilterNode {
  // And and Or have two children, Not has one, Compare has none and uses the field, operator and
  // literal instead. Nodes are not changed once their tree is built, which lets several conditions
  // and a table share the same subtrees.
  enum Kind { And, Or, Not, Compare } kind = Compare;
  std::vector<std::shared_ptr<TAdsFilterNode>> children;
  AnsiString field;
  AnsiString op;  // "=", "<>", "<", "<=", ">", ">=", and "^" (begins with) of built conditions
  enum LiteralKind { Number, Text, Date, Bool } literalKind = Number;
  // The value in text form: a number with '.' as decimal separator, a day as day.month.year, a
  // truth value as "1" or "0", a text without its quotes. FilterToSql converts it once the field's
  // type is known.
  AnsiString literal;
};

namespace {

using Node = std::shared_ptr<TAdsFilterNode>;
using FilterNode = TAdsFilterNode;

// A recursive descent reader with one method per level of binding: OR is loosest, then AND, then
// NOT, then a comparison or a parenthesis. "A=1 or not B=2 and C=3" therefore becomes Or(A=1,
// And(Not(B=2), C=3)). Each method starts at p_ and leaves it behind what it has read; errors
// leave by exception, after which the parser is not used again.
class FilterParser {
 public:
  explicit FilterParser(const AnsiString& text) : s_(text) {}

  Node Parse() {
    Node n = ParseOr();
    SkipBlanks();
    // Without this test "A=1 B=2" would be taken as "A=1" and the rest silently ignored.
    if (p_ < s_.size()) Fail("unerwartetes Zeichen '" + AnsiString(1, s_[p_]) + "'");
    return n;
  }

 private:
  [[noreturn]] void Fail(const AnsiString& why) const {
    // p_ counts from 0, the message from 1.
    throw EFilterError("Ungültiger Filter \"" + s_ + "\" (Stelle " + IntToStr(static_cast<int64_t>(p_ + 1)) +
                       "): " + why);
  }
  void SkipBlanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
  }
  static bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  }
  // A keyword as a whole word, in any letter case.
  bool Keyword(const char* word) {
    // Blanks are skipped even if the word is not found, but nothing else is consumed. The look at
    // the following character keeps a field named "ORT" from being read as OR plus "T". A field
    // that is itself named like a keyword has to be written in brackets, as "[NOT]".
    SkipBlanks();
    size_t n = std::strlen(word);
    if (p_ + n > s_.size() || !SameText(s_.substr(p_, n), word)) return false;
    if (p_ + n < s_.size() && IsNameChar(s_[p_ + n])) return false;
    p_ += n;
    return true;
  }
  // Chains grow to the left: "a or b or c" becomes Or(Or(a, b), c). The depth of the tree thus
  // follows the number of comparisons, which is why terms_ is bounded as well as depth_: later
  // walks through the tree are recursive.
  Node Combine(FilterNode::Kind kind, Node a, Node b) {
    auto n = std::make_shared<TAdsFilterNode>();
    n->kind = kind;
    n->children = {std::move(a), std::move(b)};
    return n;
  }
  Node ParseOr() {
    Node n = ParseAnd();
    while (Keyword("OR")) n = Combine(FilterNode::Or, n, ParseAnd());
    return n;
  }
  Node ParseAnd() {
    Node n = ParseNot();
    while (Keyword("AND")) n = Combine(FilterNode::And, n, ParseNot());
    return n;
  }
  // One level of '(' or NOT for as long as it is read.
  class Level {
   public:
    explicit Level(FilterParser& parser) : parser_(parser) {
      // Counts levels open at the same time, not parentheses in total: "(A=1) or (B=2)" reaches 1,
      // "((A=1))" reaches 2. The limit keeps a long run of '(' or NOT from exhausting the stack.
      if (++parser_.depth_ > MaxFilterDepth) parser_.Fail("Ausdruck zu tief geschachtelt");
    }
    ~Level() { --parser_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    FilterParser& parser_;
  };
  Node ParseNot() {
    if (Keyword("NOT")) {
      Level level(*this);
      auto n = std::make_shared<TAdsFilterNode>();
      n->kind = FilterNode::Not;
      // Calls itself, so "not not A=1" is valid, and takes no AND with it: "not A=1 and B=2"
      // negates the first comparison alone.
      n->children = {ParseNot()};
      return n;
    }
    return ParsePrimary();
  }
  Node ParsePrimary() {
    SkipBlanks();
    if (p_ < s_.size() && s_[p_] == '(') {
      Level level(*this);
      ++p_;
      Node n = ParseOr();
      SkipBlanks();
      if (p_ >= s_.size() || s_[p_] != ')') Fail("')' fehlt");
      ++p_;
      return n;
    }
    // The database runs a filter as one expression, whose size it bounds.
    if (++terms_ > MaxFilterTerms)
      Fail("zu viele Vergleiche (höchstens " + IntToStr(static_cast<int64_t>(MaxFilterTerms)) + ")");
    // A comparison is read in the fixed order field, operator, value; a value on the left or a
    // second field on the right is not accepted.
    auto n = std::make_shared<TAdsFilterNode>();
    n->field = ParseName();
    n->op = ParseOperator();
    ParseLiteral(*n);
    return n;
  }
  AnsiString ParseName() {
    SkipBlanks();
    size_t start = p_;
    // Brackets admit names that the bare form cannot hold, such as "[Straße]" or names with
    // blanks. The name ends at the first ']' and loses blanks at both ends; FilterFieldName
    // refuses names that would not survive this.
    if (p_ < s_.size() && s_[p_] == '[') {
      size_t end = s_.find(']', p_);
      if (end == AnsiString::npos) Fail("']' fehlt");
      p_ = end + 1;
      return Trim(s_.substr(start + 1, end - start - 1));
    }
    while (p_ < s_.size() && IsNameChar(s_[p_])) ++p_;
    if (p_ == start || (s_[start] >= '0' && s_[start] <= '9')) Fail("Feldname erwartet");
    return s_.substr(start, p_ - start);
  }
  AnsiString ParseOperator() {
    SkipBlanks();
    // Two-character operators come first: if "<" were tried before "<=", the "=" would be left
    // over and fail as the start of a value. "!=" and "#" are reduced to "<>", so later code knows
    // one form of unequal.
    static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "#", "<", ">"};
    for (const char* op : ops) {
      size_t n = std::strlen(op);
      if (s_.compare(p_, n, op) == 0) {
        p_ += n;
        AnsiString o = op;
        return o == "!=" || o == "#" ? AnsiString("<>") : o;
      }
    }
    Fail("Vergleichsoperator erwartet");
  }
  void ParseLiteral(TAdsFilterNode& n) {
    SkipBlanks();
    if (p_ >= s_.size()) Fail("Wert erwartet");
    char c = s_[p_];
    if (c == '"' || c == '\'') {
      ++p_;
      AnsiString text;
      for (;;) {
        if (p_ >= s_.size()) Fail("schließendes Anführungszeichen fehlt");
        // The quote that opened the text also stands for itself when doubled: "a""b" gives a"b.
        // The other kind of quote is an ordinary character, and reaching the end without a closing
        // quote is an error.
        if (s_[p_] == c) {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == c) {
            text += c;
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        text += s_[p_++];
      }
      n.literalKind = FilterNode::Text;
      n.literal = text;
      return;
    }
    if (Keyword("TRUE")) {
      n.literalKind = FilterNode::Bool;
      n.literal = "1";
      return;
    }
    if (Keyword("FALSE")) {
      n.literalKind = FilterNode::Bool;
      n.literal = "0";
      return;
    }
    size_t start = p_;
    if (c == '-' || c == '+') ++p_;
    // Remembered behind the sign, so that a lone "-" or "+" counts as no value.
    size_t digits = p_;
    int dots = 0, commas = 0;
    while (p_ < s_.size()) {
      char d = s_[p_];
      if (d >= '0' && d <= '9') {
        ++p_;
        continue;
      }
      // A separator belongs to the number only if a digit follows it. In "1." the dot is left
      // unread, and the parser then reports it as an unexpected character.
      if ((d == '.' || d == ',') && p_ + 1 < s_.size() && s_[p_ + 1] >= '0' && s_[p_ + 1] <= '9') {
        (d == '.' ? dots : commas)++;
        ++p_;
        continue;
      }
      break;
    }
    if (p_ == digits) Fail("Wert erwartet");
    // Refuses "12abc" and also "1E5": numbers with an exponent are not part of the notation, which
    // is why TFilterValue::Number writes them out in full.
    if (p_ < s_.size() && IsNameChar(s_[p_])) Fail("ungültige Zahl");
    AnsiString text = s_.substr(start, p_ - start);
    // Two dots make a day, as in "3.2.2020"; at most one dot or comma makes a number, so "3.2" is
    // three and two tenths. Mixtures such as "1.234,5" are refused instead of guessing which sign
    // separates thousands.
    if (dots == 2 && commas == 0) {
      n.literalKind = FilterNode::Date;
    } else if (dots + commas <= 1) {
      n.literalKind = FilterNode::Number;
      for (char& ch : text)
        if (ch == ',') ch = '.';
    } else {
      Fail("ungültige Zahl");
    }
    n.literal = text;
  }

  AnsiString s_;
  size_t p_ = 0;
  int depth_ = 0;
  int terms_ = 0;
};

// Independent of the user's regional settings: '.' is the decimal separator and there is none for
// thousands, so "1.234" is a little more than one. Commas are converted here as well, because a
// number given in quotes, such as '1,5', has not been through ParseLiteral's conversion.
bool ParseNumber(const AnsiString& text, long double& v) {
  TFormatSettings neutral;
  neutral.DecimalSeparator = '.';
  neutral.ThousandSeparator = '\0';
  AnsiString t = Trim(text);
  for (char& c : t)
    if (c == ',') c = '.';
  return TryStrToFloat(t, v, neutral);
}

}  // namespace

// ---- Built conditions ---------------------------------------------------------------------------

TFilterValue TFilterValue::Integer(int64_t v) { return TFilterValue(FilterNode::Number, IntToStr(v)); }

TFilterValue TFilterValue::Number(long double v) {
  // Infinity and NaN have no written form that the filter reader would accept.
  if (!std::isfinite(v)) throw EFilterError("Ungültiger Filterwert: keine endliche Zahl");
  // value = 0.Digits * 10^Exponent, written out without an exponent.
  TFloatRec rec;
  FloatToDecimal(rec, v, 18, 9999);
  const AnsiString digits = rec.Digits;
  if (digits.empty()) return TFilterValue(FilterNode::Number, "0");
  // The exponent places the decimal point relative to the digits. 0.00123 has the digits "123" and
  // exponent -2 and becomes "0." + "00" + "123"; 1200 has "12" and 4 and becomes "12" + "00"; 12.5
  // has "125" and 2 and becomes "12" + "." + "5".
  const int e = rec.Exponent, n = static_cast<int>(digits.size());
  AnsiString text;
  if (e <= 0)
    text = "0." + AnsiString(static_cast<size_t>(-e), '0') + digits;
  else if (e >= n)
    text = digits + AnsiString(static_cast<size_t>(e - n), '0');
  else
    text = digits.substr(0, e) + "." + digits.substr(e);
  return TFilterValue(FilterNode::Number, (rec.Negative ? "-" : "") + text);
}

TFilterValue TFilterValue::Text(const AnsiString& v) { return TFilterValue(FilterNode::Text, v); }

TFilterValue TFilterValue::Boolean(bool v) { return TFilterValue(FilterNode::Bool, v ? "1" : "0"); }

TFilterValue TFilterValue::Date(TDateTime v) {
  // Written as a negated range, so that NaN, for which every comparison is false, is refused too.
  // The upper bound is the start of the day after the last one, which admits any time on
  // 31.12.9999; the time of day is then dropped.
  if (!(v >= EncodeDate(1, 1, 1) && v < EncodeDate(9999, 12, 31) + 1))
    throw EFilterError("Ungültiger Filterwert: kein Tag zwischen den Jahren 1 und 9999");
  Word year, month, day;
  DecodeDate(std::floor(v), year, month, day);
  // Four digits of year, so that no year is read as one of a century window.
  AnsiString y = IntToStr(static_cast<int>(year));
  // The year 5 becomes "0005". The subtraction cannot wrap, since the range check above leaves at
  // most four digits.
  y = AnsiString(4 - y.size(), '0') + y;
  return TFilterValue(FilterNode::Date,
                      IntToStr(static_cast<int>(day)) + "." + IntToStr(static_cast<int>(month)) + "." + y);
}

TFilterCondition TFilterCondition::Compare(const AnsiString& field, TFilterOperator op,
                                           const TFilterValue& value) {
  if (op == foBeginsWith && value.kind_ != FilterNode::Text)
    throw EFilterError("Ungültiger Filter: \"beginnt mit\" braucht einen Text");
  TFilterCondition c;
  auto n = std::make_shared<TAdsFilterNode>();
  n->field = field;
  // Indexed by the operator's numeric value, so the entries must stay in the order of
  // TFilterOperator. The sign "^" exists in the tree alone: the reader does not know it, and
  // FilterText writes it as a comparison with a trailing '*'.
  static const char* const ops[] = {"=", "<", ">", "^"};
  n->op = ops[op];
  n->literalKind = static_cast<FilterNode::LiteralKind>(value.kind_);
  n->literal = value.literal_;
  c.node_ = n;
  c.terms_ = 1;
  return c;
}

// Three values give Or(Or(f=a, f=b), f=c), with three terms. An empty list is refused, because no
// comparison could express it; a list that is too long fails in Join.
TFilterCondition TFilterCondition::OneOf(const AnsiString& field, const std::vector<TFilterValue>& values) {
  if (values.empty()) throw EFilterError("Ungültiger Filter: keine Werte für Feld '" + field + "'");
  TFilterCondition c = Compare(field, foEqual, values[0]);
  for (size_t i = 1; i < values.size(); ++i) c = Or(c, Compare(field, foEqual, values[i]));
  return c;
}

// Applies the same limits as the parser, so that the text of a built condition stays within what
// SetFilter accepts. Both operands are shared, not copied.
TFilterCondition TFilterCondition::Join(int kind, const TFilterCondition& a, const TFilterCondition& b) {
  if (!a.node_ || !b.node_) throw EFilterError("Ungültiger Filter: leere Bedingung");
  TFilterCondition c;
  c.terms_ = a.terms_ + b.terms_;
  if (c.terms_ > MaxFilterTerms)
    throw EFilterError("Ungültiger Filter: zu viele Vergleiche (höchstens " +
                       IntToStr(static_cast<int64_t>(MaxFilterTerms)) + ")");
  // An "or" inside an "and" stands in parentheses.
  auto inner = [kind](const TFilterCondition& x) {
    // Counts the parentheses FilterText will nest, not the depth of the tree. And(Or(a, b), c) is
    // written "(a or b) and c" and counts 1; a plain chain of one kind counts 0 however long it
    // is.
    return x.parens_ + (kind == FilterNode::And && x.node_->kind == FilterNode::Or ? 1 : 0);
  };
  c.parens_ = std::max(inner(a), inner(b));
  if (c.parens_ > MaxFilterDepth) throw EFilterError("Ungültiger Filter: Ausdruck zu tief geschachtelt");
  auto n = std::make_shared<TAdsFilterNode>();
  n->kind = static_cast<FilterNode::Kind>(kind);
  n->children = {a.node_, b.node_};
  c.node_ = n;
  return c;
}

TFilterCondition TFilterCondition::And(const TFilterCondition& a, const TFilterCondition& b) {
  return Join(FilterNode::And, a, b);
}

TFilterCondition TFilterCondition::Or(const TFilterCondition& a, const TFilterCondition& b) {
  return Join(FilterNode::Or, a, b);
}

namespace {

// The counterpart of the quote handling in ParseLiteral: a"b is written "a""b" and reads back
// unchanged.
AnsiString QuotedFilterText(const AnsiString& text) {
  AnsiString out = "\"";
  for (char c : text) out += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
  return out + "\"";
}

// A field name as the reader takes it: bare when it reads as a name and is no keyword.
AnsiString FilterFieldName(const AnsiString& name) {
  // "Ort" stays bare, while "Straße" and "OR" become "[Straße]" and "[OR]". A name with ']' or
  // with blanks at its ends is refused, because ParseName would read back a different one.
  bool bare = IsIdentifier(name);
  for (const char* word : {"AND", "OR", "NOT", "TRUE", "FALSE"}) bare = bare && !SameText(name, word);
  if (bare) return name;
  if (name.empty() || name.find(']') != AnsiString::npos || Trim(name) != name)
    throw EFilterError("Ungültiger Filter: Feldname '" + name + "' kann nicht geschrieben werden");
  return "[" + name + "]";
}

// Writes a tree so that the parser reads the same meaning. Parentheses are needed where an Or
// stands below an And, since AND binds tighter; a negated condition gets them in every case.
AnsiString FilterText(const FilterNode& n) {
  switch (n.kind) {
    case FilterNode::And:
    case FilterNode::Or: {
      AnsiString out;
      for (const auto& child : n.children) {
        AnsiString part = FilterText(*child);
        if (n.kind == FilterNode::And && child->kind == FilterNode::Or) part = "(" + part + ")";
        out += (out.empty() ? "" : n.kind == FilterNode::And ? " and " : " or ") + part;
      }
      return out;
    }
    case FilterNode::Not:
      return "not (" + FilterText(*n.children[0]) + ")";
    case FilterNode::Compare:
      break;
  }
  const AnsiString field = FilterFieldName(n.field);
  if (n.op == "^") {
    // The text cannot say a plain '*' or '?': each stands as '?', which matches it too.
    AnsiString prefix = n.literal;
    // The prefix "A*" is written as "A?*", which also matches "AB1". The text can therefore match
    // more than the tree it came from; SetFilterCondition avoids this by using the tree directly.
    for (char& c : prefix)
      if (c == '*') c = '?';
    return field + "=" + QuotedFilterText(prefix + "*");
  }
  switch (n.literalKind) {
    case FilterNode::Text:
      return field + n.op + QuotedFilterText(n.literal);
    case FilterNode::Bool:
      return field + n.op + (n.literal == "1" ? "TRUE" : "FALSE");
    default:
      return field + n.op + n.literal;
  }
}

}  // namespace

AnsiString TFilterCondition::Text() const { return node_ ? FilterText(*node_) : AnsiString(); }

// ---- TAdsConnection ---------------------------------------------------------------------------------

TAdsConnection::TAdsConnection(TComponent* owner) : TComponent(owner) {}

// A destructor must not let exceptions out, and the handlers and tables involved in Disconnect may
// raise them. Clearing the pointers afterwards keeps tables that outlive the connection from
// calling Detach on a destroyed object.
TAdsConnection::~TAdsConnection() {
  try {
    Disconnect();
  } catch (...) {
  }
  for (TAdsTable* t : tables_) t->connection_ = nullptr;
}

// Refused while connected, as DatabaseFile would otherwise name another file than the one that is
// open.
void TAdsConnection::SetConnectPath(const AnsiString& v) {
  if (IsConnected()) throw EDatabaseError("Der Datenbankordner kann nur ohne Verbindung geändert werden");
  connectPath_ = v;
}

AnsiString TAdsConnection::DatabaseFile() const {
  // A folder given with '/' (the native build) keeps it.
  if (connectPath_.find('/') != AnsiString::npos && connectPath_.find('\\') == AnsiString::npos)
    return (connectPath_.empty() || connectPath_.back() == '/' ? connectPath_ : connectPath_ + "/") +
           AdsDatabaseFileName;
  return IncludeTrailingPathDelimiter(connectPath_) + AdsDatabaseFileName;
}

namespace {

// Whether a folder, or a file, of that name exists (the name's text as the open reads it).
std::filesystem::path PathOf(const std::string& utf8) {
  // Building the path from char8_t makes the library take the bytes as UTF-8, which SQLite expects
  // for file names too. With plain chars Windows would read them in the active code page and could
  // look for a differently named file.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
bool FolderExists(const std::string& utf8) {
  // With an error code the test does not throw; a folder that cannot be examined counts as
  // missing.
  std::error_code ignored;
  return std::filesystem::is_directory(PathOf(utf8), ignored);
}
bool FileThere(const std::string& utf8) {
  std::error_code ignored;
  return std::filesystem::exists(PathOf(utf8), ignored) &&
         !std::filesystem::is_directory(PathOf(utf8), ignored);
}

}  // namespace

void TAdsConnection::Connect() {
  // Connecting twice is harmless: the second call returns before any event runs. The path is
  // tested for being empty before BeforeConnect and read for the folder and file after it, so a
  // handler can change the path but not supply a missing one.
  if (IsConnected()) return;
  if (Trim(connectPath_).empty()) throw EDatabaseError("Kein Datenbankordner angegeben");
  if (BeforeConnect) BeforeConnect(this);
  if (!FolderExists(AnsiToUtf8(connectPath_)))
    throw EDatabaseError("Der Datenbankordner '" + connectPath_ + "' existiert nicht");
  const std::string file = AnsiToUtf8(DatabaseFile());
  if (!FileThere(file))
    throw EDatabaseError("Im Ordner '" + connectPath_ + "' liegt keine Datenbank ('" + AdsDatabaseFileName +
                         "' fehlt)");
  sqlite3* db = nullptr;
  // Without the CREATE flag SQLite does not make an empty database where the file has vanished
  // since the check above.
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // SQLite reads the file only when asked: ask once, so that a file that is no database
  // fails here and not in the first table.
  if (rc == SQLITE_OK) {
    // The file lies in a shared folder where anyone may put a crafted one: its schema may not
    // run functions of ours from triggers or views, nor may it be corrupted through pragmas.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Other workstations write into the same file: wait for their locks a while.
    sqlite3_busy_timeout(db, 5000);
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  // SQLite usually hands out a handle even when opening fails, so it must be closed here, and the
  // message has to be fetched before that. db_ is still unset at this point, which leaves the
  // object unconnected after the error.
  if (rc != SQLITE_OK) {
    AnsiString detail = db ? Utf8ToAnsi(sqlite3_errmsg(db)) : AnsiString("kein Speicher");
    sqlite3_close_v2(db);
    throw EDatabaseError("Datenbank '" + DatabaseFile() + "' kann nicht geöffnet werden: " + detail);
  }
  sqlite3_extended_result_codes(db, 1);
  // Has to happen before a table is opened: text columns and indexes are declared with the
  // collations ANSI and ANSI_NOCASE, and SQLite refuses to sort or compare by a collation that is
  // not registered on the connection.
  RegisterAdsSqlFunctions(db);
  db_ = db;
  if (AfterConnect) AfterConnect(this);
}

void TAdsConnection::CreateDatabase() {
  if (IsConnected()) throw EDatabaseError("Die Datenbank ist bereits verbunden");
  if (Trim(connectPath_).empty()) throw EDatabaseError("Kein Datenbankordner angegeben");
  if (!FolderExists(AnsiToUtf8(connectPath_)))
    throw EDatabaseError("Der Datenbankordner '" + connectPath_ + "' existiert nicht");
  const std::string file = AnsiToUtf8(DatabaseFile());
  // Opening with the CREATE flag accepts an existing file without complaint, so this test is what
  // reports one. The new database is closed again at the end; Connect is a separate step.
  if (FileThere(file)) throw EDatabaseError("Die Datenbank '" + DatabaseFile() + "' gibt es bereits");
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Written at once, so that the file exists as a database and not only as a name.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, nullptr);
  AnsiString detail = rc == SQLITE_OK ? AnsiString()
                      : db            ? Utf8ToAnsi(sqlite3_errmsg(db))
                                      : AnsiString("kein Speicher");
  sqlite3_close_v2(db);
  if (rc != SQLITE_OK)
    throw EDatabaseError("Datenbank '" + DatabaseFile() + "' kann nicht angelegt werden: " + detail);
}

void TAdsConnection::Disconnect() {
  if (!IsConnected()) return;
  if (BeforeDisconnect) BeforeDisconnect(this);
  // Walks over a copy, so that the loop stays valid if closing a table attaches or detaches one.
  // The tables must close before the handle does, because their prepared statements belong to it
  // and would keep the database open.
  for (TAdsTable* t : std::vector<TAdsTable*>(tables_)) {
    t->Close();
  }
  // A transaction still open is undone, not committed: whoever wants its changes must call Commit
  // before disconnecting.
  if (inTransaction_) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (AfterDisconnect) AfterDisconnect(this);
}

void TAdsConnection::CheckConnected() const {
  if (!IsConnected()) throw EDatabaseError("Keine Verbindung zur Datenbank");
}

void TAdsConnection::Execute(const char* sql) {
  CheckConnected();
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    RaiseSql(db_, "Datenbankzugriff fehlgeschlagen");
}

void TAdsConnection::BeginTransaction() {
  if (inTransaction_) throw EDatabaseError("Eine Transaktion läuft bereits");
  // IMMEDIATE takes the write lock at once. Another workstation's lock is then reported here,
  // before any work is done, and values read inside the transaction, such as the highest number in
  // InternalPost, cannot be changed by others before the write.
  Execute("BEGIN IMMEDIATE");
  inTransaction_ = true;
}

void TAdsConnection::Commit() {
  if (!inTransaction_) throw EDatabaseError("Keine Transaktion aktiv");
  // If the commit fails, Execute raises and the flag stays set, so the caller can still call
  // Rollback or try again.
  Execute("COMMIT");
  inTransaction_ = false;
}

void TAdsConnection::Rollback() {
  if (!inTransaction_) throw EDatabaseError("Keine Transaktion aktiv");
  Abort();
  // The tables show what is stored again; one being edited keeps its edit.
  for (TAdsTable* t : tables_)
    if (t->Active() && t->State() == dsBrowse) t->Refresh();
}

// Neither raises nor refreshes the tables, in contrast to Rollback. InternalPost relies on that:
// it calls this while handling an error whose exception must get through.
void TAdsConnection::Abort() {
  inTransaction_ = false;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TAdsConnection::Attach(TAdsTable* t) { tables_.push_back(t); }

void TAdsConnection::Detach(TAdsTable* t) {
  tables_.erase(std::remove(tables_.begin(), tables_.end(), t), tables_.end());
}

// ---- Row ids ----------------------------------------------------------------------------------

void TAdsTable::RowKeys::SetRange(int64_t first, int count) {
  // The dense form holds a gapless run of row ids as a start and a count: first 5 and count 3
  // stand for 5, 6, 7. A large unfiltered table then needs no list at all, and the memory of an
  // earlier list is given back.
  list_.clear();
  list_.shrink_to_fit();
  positions_.clear();
  dense_ = true;
  first_ = first;
  count_ = count;
}

void TAdsTable::RowKeys::SetList(std::vector<int64_t>&& list) {
  list_ = std::move(list);
  positions_.clear();
  dense_ = false;
}

int64_t TAdsTable::RowKeys::At(int position) const {
  // Positions count from 0. Callers pass the record number less one.
  if (position < 0 || position >= Count()) throw std::out_of_range("RowKeys::At");
  return dense_ ? first_ + position : list_[static_cast<size_t>(position)];
}

int TAdsTable::RowKeys::PositionOf(int64_t rowId) const {
  // In the dense form this is arithmetic: with first 5 and count 3, row 7 is at position 2 and row
  // 8 gives -1. Otherwise a map from row id to position is built at the first question. Equal
  // sizes are the sign that the map is complete, which holds because a row id occurs once in the
  // list.
  if (dense_) return rowId >= first_ && rowId < first_ + count_ ? static_cast<int>(rowId - first_) : -1;
  if (positions_.size() != list_.size()) {
    positions_.clear();
    positions_.reserve(list_.size());
    for (size_t i = 0; i < list_.size(); ++i) positions_.emplace(list_[i], static_cast<int>(i));
  }
  auto it = positions_.find(rowId);
  return it == positions_.end() ? -1 : it->second;
}

void TAdsTable::RowKeys::Expand() {
  if (!dense_) return;
  list_.resize(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) list_[static_cast<size_t>(i)] = first_ + i;
  dense_ = false;
}

void TAdsTable::RowKeys::Append(int64_t rowId) {
  // The run 5, 6, 7 stays dense when 8 is appended; appending 20 turns it into the list 5, 6, 7,
  // 20. An empty run may start at any row id.
  if (dense_ && (count_ == 0 || rowId == first_ + count_)) {
    if (count_ == 0) first_ = rowId;
    ++count_;
    return;
  }
  Expand();
  list_.push_back(rowId);
  // The map is extended only if it was complete before this record; otherwise it stays as it is
  // and PositionOf builds it when needed.
  if (positions_.size() + 1 == list_.size()) positions_.emplace(rowId, static_cast<int>(list_.size() - 1));
}

void TAdsTable::RowKeys::Erase(int position) {
  At(position);  // range check
  // Removing the last record leaves the run without a gap. Any other removal makes a gap or shifts
  // the positions behind it, so the run becomes a list and the map is discarded.
  if (dense_ && position == count_ - 1) {
    --count_;
    return;
  }
  Expand();
  list_.erase(list_.begin() + position);
  positions_.clear();
}

// ---- TAdsTable: set-up ------------------------------------------------------------------------------

TAdsTable::TAdsTable(TComponent* owner) : TDataSet(owner), cache_(std::make_unique<Cache>()) {}

TAdsTable::~TAdsTable() {
  try {
    Close();
  } catch (...) {
  }
  // Repeats what InternalClose does, for the case that Close ended early with an exception. The
  // statements are released before the table leaves its connection.
  readStmt_.reset();
  aheadStmts_.clear();
  insertStmt_.reset();
  updateStmt_.reset();
  locateStmts_.clear();
  if (connection_) connection_->Detach(this);
}

void TAdsTable::CheckClosed(const char* what) const {
  if (Active()) throw EDatabaseError(AnsiString(what) + " ist nur bei geschlossener Tabelle möglich");
}

void TAdsTable::SetAdsConnection(TAdsConnection* c) {
  if (c == connection_) return;
  CheckClosed("Das Ändern der Verbindung");
  if (connection_) connection_->Detach(this);
  connection_ = c;
  if (connection_) connection_->Attach(this);
}

void TAdsTable::SetTableName(const AnsiString& v) {
  CheckClosed("Das Ändern des Tabellennamens");
  tableName_ = v;
}

// Raises an error unless the name without its extension is a plain identifier, so callers that
// build SQL need no check of their own.
AnsiString TAdsTable::StoredTableName() const {
  AnsiString name = TableNameWithoutExtension(tableName_);
  if (!IsIdentifier(name)) throw EDatabaseError("Ungültiger Tabellenname '" + tableName_ + "'");
  return name;
}

bool TAdsTable::Exists() const {
  if (!connection_) throw EDatabaseError("Tabelle '" + tableName_ + "' hat keine Verbindung");
  connection_->CheckConnected();
  // NOCASE matches SQLite's own treatment of table names, which ignores letter case. Views are not
  // counted as tables.
  Statement st(connection_->Handle(),
               "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
  st.Bind(SqlValue::OfText(StoredTableName()));
  return st.Step();
}

void TAdsTable::CreateTable() {
  CheckClosed("Das Anlegen");
  if (Exists()) throw EDatabaseError("Tabelle '" + tableName_ + "' gibt es bereits");
  if (FieldDefs().Count() == 0) throw EDatabaseError("Tabelle '" + tableName_ + "' hat keine Felder");
  AnsiString sql = "CREATE TABLE " + Quoted(StoredTableName()) + " (";
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef& def = FieldDefs().Items(i);
    if (!IsIdentifier(def.Name)) throw EDatabaseError("Ungültiger Feldname '" + def.Name + "'");
    sql += (i ? ", " : "") + Quoted(def.Name) + " " + DeclaredType(def) + (def.Required ? " NOT NULL" : "");
  }
  sql += ")";
  // Kept aside because AddIndex refuses a name already in indexDefs_ and enters each index itself.
  // On failure the wanted definitions are put back, so that the call can be repeated.
  TIndexDefs wanted = indexDefs_;
  // Table and indexes are created as one unit. Inside a transaction of the caller nothing is
  // committed or undone here; after an error the caller has to roll back.
  bool ownTransaction = !connection_->InTransaction();
  if (ownTransaction) connection_->BeginTransaction();
  try {
    Statement(connection_->Handle(), sql).Step();
    indexDefs_.Clear();
    for (int i = 0; i < wanted.Count(); ++i)
      AddIndex(wanted.Items(i).Name, wanted.Items(i).Fields, wanted.Items(i).Options);
    if (ownTransaction) connection_->Commit();
  } catch (...) {
    if (ownTransaction) connection_->Rollback();
    indexDefs_ = wanted;
    throw;
  }
}

void TAdsTable::DeleteTable() {
  CheckClosed("Das Löschen");
  if (!Exists()) throw EDatabaseError("Tabelle '" + tableName_ + "' nicht gefunden");
  Statement(connection_->Handle(), "DROP TABLE " + Quoted(StoredTableName())).Step();
  // SQLite drops the indexes with the table. The field definitions stay, so a following
  // CreateTable makes the same columns, but its indexes have to be defined again.
  indexDefs_.Clear();
}

void TAdsTable::AddIndex(const AnsiString& name, const AnsiString& fields, TIndexOptions options) {
  if (!IsIdentifier(name)) throw EDatabaseError("Ungültiger Indexname '" + name + "'");
  if (indexDefs_.IndexOf(name) >= 0) throw EDatabaseError("Index '" + name + "' gibt es bereits");
  if (!Exists()) throw EDatabaseError("Tabelle '" + tableName_ + "' nicht gefunden");
  // The columns as stored, so that the names are checked against the table.
  Statement info(connection_->Handle(), "SELECT name, type FROM pragma_table_info(?)");
  info.Bind(SqlValue::OfText(StoredTableName()));
  std::vector<std::pair<AnsiString, TFieldType>> cols;
  while (info.Step()) {
    TFieldType t;
    int size;
    TypeFromDeclared(reinterpret_cast<const char*>(sqlite3_column_text(info.Get(), 1)), t, size);
    cols.emplace_back(Utf8ToAnsi(reinterpret_cast<const char*>(sqlite3_column_text(info.Get(), 0))), t);
  }
  AnsiString list;
  AnsiString normalized;
  size_t start = 0;
  // Splits the list at ';' and skips empty parts, so "Name;;Ort" names two fields. The comparison
  // includes the length itself to let the last part through; behind it start is one past the
  // length and the loop ends.
  while (start <= fields.size()) {
    size_t end = fields.find(';', start);
    if (end == AnsiString::npos) end = fields.size();
    AnsiString f = Trim(fields.substr(start, end - start));
    start = end + 1;
    if (f.empty()) continue;
    auto it = std::find_if(cols.begin(), cols.end(), [&](const auto& c) { return SameText(c.first, f); });
    if (it == cols.end()) throw EDatabaseError("Index '" + name + "': Feld '" + f + "' nicht gefunden");
    if (!list.empty()) list += ", ", normalized += ";";
    list += Quoted(it->first);
    // The collation must be the one OrderClause writes for the same options, otherwise SQLite
    // cannot use the index for the order and sorts every time.
    if (IsTextColumn(it->second)) list += options.CaseInsensitive ? " COLLATE ANSI_NOCASE" : " COLLATE ANSI";
    if (options.Descending) list += " DESC";
    normalized += it->first;
  }
  if (list.empty()) throw EDatabaseError("Index '" + name + "' hat keine Felder");
  AnsiString stored = StoredTableName();
  // Index names are shared by the whole database in SQLite, so the table's name goes in front: the
  // index ByName of Kunden is stored as "Kunden.ByName". ReadIndexDefs removes the prefix again.
  Statement(connection_->Handle(),
            AnsiString(options.Unique || options.Primary ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                Quoted(stored + "." + name) + " ON " + Quoted(stored) + " (" + list + ")")
      .Step();
  indexDefs_.Add(name, normalized, options);
}

void TAdsTable::EmptyTable() {
  CheckActive();
  CheckCanModify();
  // Removes the records a filter hides as well. The cache has to go with them, since SQLite may
  // give the same row ids to new records, which would then show the old contents.
  Statement(connection_->Handle(), "DELETE FROM " + Quoted(StoredTableName())).Step();
  InvalidateCache();
  ReloadKeys(0, true);
}

bool TAdsTable::CanModify() const {
  return TDataSet::CanModify() && connection_ && connection_->IsConnected();
}

void TAdsTable::ReadSchema() {
  // Fills columns_ and the field definitions side by side, in the table's column order, so that
  // index i means the same field in both.
  columns_.clear();
  Statement info(connection_->Handle(), "SELECT name, type, \"notnull\" FROM pragma_table_info(?)");
  info.Bind(SqlValue::OfText(StoredTableName()));
  FieldDefs().Clear();
  while (info.Step()) {
    Column c;
    c.Name = Utf8ToAnsi(reinterpret_cast<const char*>(sqlite3_column_text(info.Get(), 0)));
    const unsigned char* decl = sqlite3_column_text(info.Get(), 1);
    TypeFromDeclared(decl ? reinterpret_cast<const char*>(decl) : "", c.Type, c.Size);
    FieldDefs().Add(c.Name, c.Type, c.Size, sqlite3_column_int(info.Get(), 2) != 0);
    columns_.push_back(c);
  }
}

void TAdsTable::ReadIndexDefs() {
  AnsiString stored = StoredTableName();
  TIndexDefs defs;
  Statement list(connection_->Handle(),
                 "SELECT name, \"unique\" FROM pragma_index_list(?) ORDER BY seq DESC");
  list.Bind(SqlValue::OfText(stored));
  while (list.Step()) {
    AnsiString full = Utf8ToAnsi(reinterpret_cast<const char*>(sqlite3_column_text(list.Get(), 0)));
    // These belong to UNIQUE and PRIMARY KEY constraints and have no name a caller could have
    // chosen.
    if (full.rfind("sqlite_autoindex_", 0) == 0) continue;
    TIndexOptions options;
    options.Unique = sqlite3_column_int(list.Get(), 1) != 0;
    AnsiString fields;
    // Without "key = 1" the result would also contain the row id that SQLite appends to its index
    // entries.
    Statement cols(connection_->Handle(),
                   "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
    cols.Bind(SqlValue::OfUtf8(AnsiToUtf8(full)));
    while (cols.Step()) {
      const unsigned char* n = sqlite3_column_text(cols.Get(), 0);
      if (!n) continue;  // an expression: not an index the data set can use
      if (!fields.empty()) fields += ";";
      fields += Utf8ToAnsi(reinterpret_cast<const char*>(n));
      // The options apply to a definition as a whole, so one descending column marks it
      // descending, just as one column with ANSI_NOCASE marks it as ignoring case.
      if (sqlite3_column_int(cols.Get(), 1)) options.Descending = true;
      const unsigned char* coll = sqlite3_column_text(cols.Get(), 2);
      if (coll && SameText(reinterpret_cast<const char*>(coll), "ANSI_NOCASE"))
        options.CaseInsensitive = true;
    }
    AnsiString prefix = stored + ".";
    // An index created by other means, without the table's name in front, keeps its full name.
    AnsiString name = SameText(full.substr(0, prefix.size()), prefix) ? full.substr(prefix.size()) : full;
    if (!fields.empty() && defs.IndexOf(name) < 0) defs.Add(name, fields, options);
  }
  indexDefs_ = defs;
}

namespace {

// Statements run one after another under one read lock: SQLite takes the lock, and looks for
// a journal beside the file, once for them all instead of once for each (slow calls under
// Wine). Inside a transaction of the connection they already share its lock.
class ReadTogether {
 public:
  // Starts a transaction only if none is open, since SQLite does not nest them. db_ is null if
  // none was started here, and the destructor then leaves the surrounding transaction alone.
  explicit ReadTogether(sqlite3* db)
      : db_(sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
                ? db
                : nullptr) {}
  ~ReadTogether() {
    // Nothing was written: ending the transaction only gives the lock back.
    if (db_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  ReadTogether(const ReadTogether&) = delete;
  ReadTogether& operator=(const ReadTogether&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

void TAdsTable::InternalInitFieldDefs() {
  if (!connection_) throw EDatabaseError("Tabelle '" + tableName_ + "' hat keine Verbindung");
  connection_->CheckConnected();
  const ReadTogether together(connection_->Handle());
  if (!Exists()) throw EDatabaseError("Tabelle '" + tableName_ + "' nicht gefunden");
  ReadSchema();
  ReadIndexDefs();
  if (!indexName_.empty() && indexDefs_.IndexOf(indexName_) < 0) {
    AnsiString missing = indexName_;
    // Cleared before the error is raised, so that the next attempt opens the table in stored order
    // instead of failing again.
    indexName_.clear();
    throw EDatabaseError("Index '" + missing + "' nicht gefunden");
  }
}

void TAdsTable::InternalOpen() {
  // Needs the columns read by InternalInitFieldDefs. The two forms of SELECT differ in where the
  // columns start: readStmt_ has them from 0, while recordSql_ puts the row id first and has them
  // from 1, which is the offset passed to DecodeRecord. aheadSql_ stays open behind its
  // parenthesis, and ReadAhead adds the marks.
  AnsiString columns;
  for (size_t i = 0; i < columns_.size(); ++i) columns += (i ? ", " : "") + Quoted(columns_[i].Name);
  const AnsiString from = " FROM " + Quoted(StoredTableName());
  readStmt_ =
      std::make_unique<Statement>(connection_->Handle(), "SELECT " + columns + from + " WHERE rowid = ?");
  // The records a move reads ahead: the row id, then the same columns.
  recordSql_ = "SELECT rowid, " + columns + from;
  aheadSql_ = recordSql_ + " WHERE rowid IN (";
  InvalidateCache();
  BuildKeys();
}

void TAdsTable::InternalClose() {
  // The statements go first because they hold the connection and carry this opening's column list;
  // the next opening may find other columns.
  readStmt_.reset();
  aheadStmts_.clear();
  insertStmt_.reset();
  updateStmt_.reset();
  locateStmts_.clear();
  keys_.Clear();
  InvalidateCache();
}

void TAdsTable::InvalidateCache() const { cache_->Clear(); }

// ---- Order and filter ---------------------------------------------------------------------------

AnsiString TAdsTable::OrderClause() const {
  // An index on Name and Ort without regard to case gives ORDER BY "Name" COLLATE ANSI_NOCASE,
  // "Ort" COLLATE ANSI_NOCASE, rowid. The row id at the end settles ties, so that records with
  // equal keys keep the same order at every rebuild.
  const TIndexDef* def = indexName_.empty() ? nullptr : const_cast<TIndexDefs&>(indexDefs_).Find(indexName_);
  if (!def) return " ORDER BY rowid";
  AnsiString out = " ORDER BY ";
  for (TField* f : KeyFields()) {
    out += Quoted(f->FieldName());
    if (IsTextColumn(f->DataType()))
      out += def->Options.CaseInsensitive ? " COLLATE ANSI_NOCASE" : " COLLATE ANSI";
    if (def->Options.Descending) out += " DESC";
    out += ", ";
  }
  return out + "rowid";
}

std::vector<TField*> TAdsTable::KeyFields() const {
  const TIndexDef* def = indexName_.empty() ? nullptr : const_cast<TIndexDefs&>(indexDefs_).Find(indexName_);
  if (!def) return {};
  return GetFieldList(def->Fields);
}

AnsiString adstable::FilterToSql(const FilterNode& n, const TDataSet& table, const TIndexDefs& indexes,
                                 std::vector<SqlValue>& params) {
  // Values go into params and not into the SQL text, where a '?' marks each. SQLite matches them
  // by order alone, so every branch has to add its values in the order in which its marks appear.
  switch (n.kind) {
    case FilterNode::And:
    case FilterNode::Or: {
      // One after the other: the parameters must follow the text's order.
      AnsiString left = FilterToSql(*n.children[0], table, indexes, params);
      AnsiString right = FilterToSql(*n.children[1], table, indexes, params);
      return "(" + left + (n.kind == FilterNode::And ? " AND " : " OR ") + right + ")";
    }
    case FilterNode::Not:
      return "(NOT " + FilterToSql(*n.children[0], table, indexes, params) + ")";
    case FilterNode::Compare:
      break;
  }
  TField* field = table.FindField(n.field);
  if (!field) throw EFilterError("Ungültiger Filter: Feld '" + n.field + "' gibt es in der Tabelle nicht");
  const AnsiString col = Quoted(field->FieldName());
  const TFieldType type = field->DataType();
  if (IsTextColumn(type)) {
    AnsiString text = n.literal;
    // A text field holds words, so TRUE and FALSE are compared as "True" and "False".
    if (n.literalKind == FilterNode::Bool) text = n.literal == "1" ? "True" : "False";
    // A fixed beginning lets an index on the field narrow the search.
    auto narrowed = [&](const AnsiString& sql, const AnsiString& prefix) -> AnsiString {
      // Uses the first index that starts with this field and adds its range to the condition,
      // where it serves for seeking while the function still decides. An empty prefix is left out:
      // glas_like treats NULL as an empty text, so the pattern "*" matches it, whereas a range
      // would exclude it.
      for (int i = 0; i < indexes.Count() && !prefix.empty(); ++i) {
        const TIndexDef& def = indexes.Items(i);
        if (!SameText(def.Fields.substr(0, def.Fields.find(';')), field->FieldName())) continue;
        const char* coll = def.Options.CaseInsensitive ? " COLLATE ANSI_NOCASE" : " COLLATE ANSI";
        SqlValue low, high;
        PrefixRange(prefix, low, high);
        // These follow the function's own value, which the caller has already added, just as their
        // marks follow its mark.
        params.push_back(low);
        params.push_back(high);
        return "(" + sql + " AND " + col + coll + " >= ? AND " + col + coll + " < ?)";
      }
      return sql;
    };
    if (n.op == "^") {
      // Begins with the text, every character as it is, without regard to case.
      params.push_back(SqlValue::OfText(text));
      return narrowed("glas_match(" + col + ", ?, 3)", text);
    }
    if (n.op == "=" || n.op == "<>") {
      params.push_back(SqlValue::OfText(text));
      AnsiString sql = "glas_like(" + col + ", ?)";
      if (n.op == "<>") return "(NOT " + sql + ")";
      // Only the part before the first wildcard is fixed: "Mü*er" narrows by "Mü". Without a
      // wildcard the whole text is the prefix.
      return narrowed(sql, text.substr(0, text.find_first_of("*?")));
    }
    params.push_back(SqlValue::OfText(text));
    // NULL is ordered like an empty text here, and '*' and '?' are ordinary characters, unlike
    // with "=" and "<>".
    return "(IFNULL(" + col + ", '') COLLATE ANSI_NOCASE " + n.op + " ?)";
  }
  if (IsBlobFieldType(type))
    throw EFilterError("Ungültiger Filter: nach Feld '" + field->FieldName() +
                       "' kann nicht gefiltert werden");
  if (n.op == "^")
    throw EFilterError("Ungültiger Filter: \"beginnt mit\" gibt es nur für Textfelder, nicht für Feld '" +
                       field->FieldName() + "'");
  long double v = 0;
  bool ok = false;
  const bool dateField = type == ftDate || type == ftDateTime || type == ftTime;
  switch (n.literalKind) {
    case FilterNode::Bool:
      v = n.literal == "1" ? 1 : 0;
      ok = true;
      break;
    case FilterNode::Number:
      ok = ParseNumber(n.literal, v);
      break;
    case FilterNode::Date:
    case FilterNode::Text: {
      TFormatSettings german;
      TDateTime d;
      // Tries the value as a date for date and time fields, then as a truth value for Boolean
      // fields, and otherwise as a number. A literal read as a day therefore fails on a numeric
      // field, while the quoted text '12,5' is accepted there.
      if (dateField && TryStrToDateTime(n.literal, d, german)) {
        v = d;
        ok = true;
      } else if (type == ftBoolean) {
        AnsiString t = UpperCase(Trim(n.literal));
        ok = t == "TRUE" || t == "FALSE" || t == "1" || t == "0";
        v = t == "TRUE" || t == "1";
      } else {
        ok = n.literalKind == FilterNode::Text && ParseNumber(n.literal, v);
      }
      break;
    }
  }
  if (!ok)
    throw EFilterError("Ungültiger Filter: '" + n.literal + "' ist kein Wert für Feld '" +
                       field->FieldName() + "'");
  // Stored as 64-bit integers: a value beyond them would wrap, so it is refused.
  const long double limit = 9223372036854775808.0L;  // 2^63
  const long double stored = type == ftCurrency ? v * kCurrencyScale : v;
  // A whole number field compared with a fraction keeps the fraction: "Anzahl < 2,5" is bound as
  // the real 2.5 and still includes 2. Rounding it to an integer would change which records match.
  // Currency is scaled first, 12.34 to 123400, to compare with what is stored.
  const bool asInteger = type == ftCurrency || (IsIntegerColumn(type) && v == std::floor(v));
  if (asInteger && !(stored > -limit && stored < limit))
    throw EFilterError("Ungültiger Filter: '" + n.literal + "' liegt außerhalb des Bereichs von Feld '" +
                       field->FieldName() + "'");
  if (type == ftCurrency)
    params.push_back(SqlValue::OfInt(std::llround(stored)));
  else if (asInteger)
    params.push_back(SqlValue::OfInt(static_cast<int64_t>(v)));
  else
    params.push_back(SqlValue::OfReal(static_cast<double>(v)));
  // Here NULL follows SQL: a record without a value satisfies neither "A=5" nor "not A=5", because
  // both come out as NULL.
  return "(" + col + " " + n.op + " ?)";
}

void TAdsTable::BuildKeys() {
  std::vector<SqlValue> params;
  const bool filtered = filtered_ && filterTree_;
  if (!filtered && indexName_.empty()) {
    // Stored order, everything: row ids without gaps need not be read one by one. One
    // statement reads the three in one snapshot; each on its own lets SQLite count the
    // pages of the smallest index and look up both ends, where together they would walk
    // every entry of that index.
    const AnsiString table = Quoted(StoredTableName());
    Statement range(connection_->Handle(), "SELECT (SELECT count(*) FROM " + table +
                                               "), (SELECT IFNULL(min(rowid), 1) FROM " + table +
                                               "), (SELECT IFNULL(max(rowid), 0) FROM " + table + ")");
    range.Step();
    int64_t count = sqlite3_column_int64(range.Get(), 0), first = sqlite3_column_int64(range.Get(), 1);
    // Row ids 5, 6, 7 give 7 - 5 + 1 = 3, which equals the count, so there is no gap. With 6
    // deleted the count is 2 and the list has to be read. An empty table gives 0 - 1 + 1 = 0 and
    // becomes an empty run.
    if (sqlite3_column_int64(range.Get(), 2) - first + 1 == count) {
      keys_.SetRange(first, static_cast<int>(count));
      return;
    }
  }
  AnsiString sql = "SELECT rowid FROM " + Quoted(StoredTableName());
  if (filtered) sql += " WHERE " + FilterToSql(*filterTree_, *this, indexDefs_, params);
  sql += OrderClause();
  Statement st(connection_->Handle(), sql);
  st.BindAll(params);
  std::vector<int64_t> keys;
  keys.reserve(static_cast<size_t>(keys_.Count()));
  while (st.Step()) keys.push_back(sqlite3_column_int64(st.Get(), 0));
  // The keys are replaced only after everything has been read. If the statement fails the old ones
  // remain, which SetIndexName and SetFiltered count on when they restore their setting after an
  // error.
  keys_.SetList(std::move(keys));
}

int TAdsTable::PositionOfRow(int64_t rowId) const { return keys_.PositionOf(rowId); }

void TAdsTable::ScanRecords(const AnsiString& fields,
                            const std::function<bool(const std::vector<AnsiString>&)>& visit) const {
  // Goes through the whole table in index order and does not apply the filter. NULL arrives as an
  // empty text and integers as decimal digits; currency is refused, as its stored number is not
  // the amount. The visitor gets the same vector each time, so it must copy what it keeps, and
  // ends the scan by returning false.
  CheckActive();
  const std::vector<TField*> list = GetFieldList(fields);
  AnsiString sql = "SELECT ";
  for (size_t i = 0; i < list.size(); ++i) {
    const TFieldType t = list[i]->DataType();
    if (!IsTextColumn(t) && !IsIntegerColumn(t))
      throw EDatabaseError("Feld '" + list[i]->FieldName() + "' ist weder Text noch Ganzzahl");
    sql += (i ? ", " : "") + Quoted(list[i]->FieldName());
  }
  if (list.empty()) return;
  Statement st(connection_->Handle(), sql + " FROM " + Quoted(StoredTableName()) + OrderClause());
  std::vector<AnsiString> texts(list.size());
  while (st.Step()) {
    sqlite3_stmt* row = st.Get();
    for (size_t i = 0; i < list.size(); ++i) {
      const int col = static_cast<int>(i);
      if (sqlite3_column_type(row, col) == SQLITE_NULL) {
        texts[i].clear();
      } else if (IsTextColumn(list[i]->DataType())) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
        texts[i] = Utf8ToAnsi(std::string(p, static_cast<size_t>(sqlite3_column_bytes(row, col))));
      } else {
        texts[i] = std::to_string(sqlite3_column_int64(row, col));
      }
    }
    if (!visit(texts)) break;
  }
}

void TAdsTable::ReloadKeys(int64_t keepRowId, bool toFirst) {
  BuildKeys();
  // The position is -1 if the record to keep is no longer among the keys.
  StorageChanged(toFirst ? 0 : PositionOfRow(keepRowId), toFirst);
}

void TAdsTable::SetIndexName(const AnsiString& name) {
  // While closed and with no definitions known, the name is taken unchecked; InternalInitFieldDefs
  // tests it when the table opens.
  if (!name.empty() && (Active() || indexDefs_.Count() > 0) && indexDefs_.IndexOf(name) < 0)
    throw EDatabaseError("Index '" + name + "' nicht gefunden");
  if (!Active()) {
    indexName_ = name;
    return;
  }
  CheckBrowseMode();
  // The row id is remembered, not the position, because the position changes with the order. 0
  // stands for no current record.
  int64_t current = RecNo() > 0 ? keys_.At(RecNo() - 1) : 0;
  AnsiString previous = indexName_;
  indexName_ = name.empty() ? name : indexDefs_.Find(name)->Name;
  try {
    ReloadKeys(current, false);
  } catch (...) {
    indexName_ = previous;
    throw;
  }
}

AnsiString TAdsTable::IndexFieldNames() const {
  const TIndexDef* def = indexName_.empty() ? nullptr : const_cast<TIndexDefs&>(indexDefs_).Find(indexName_);
  return def ? def->Fields : AnsiString();
}

void TAdsTable::SetFilter(const AnsiString& v) {
  std::shared_ptr<TAdsFilterNode> tree;
  // Parsing comes first, so a text with a syntax error leaves the previous filter in place. A
  // blank text gives no tree, which means no filter.
  if (!Trim(v).empty()) tree = FilterParser(v).Parse();
  ApplyFilter(v, std::move(tree));
}

void TAdsTable::SetFilterCondition(const TFilterCondition& condition) {
  if (!condition.node_) throw EFilterError("Ungültiger Filter: leere Bedingung");
  // The tree is applied as it is and not read back from the text, since the text of a "begins
  // with" condition can be less exact.
  ApplyFilter(condition.Text(), condition.node_);
}

void TAdsTable::ApplyFilter(const AnsiString& v, std::shared_ptr<TAdsFilterNode> tree) {
  if (Active() && tree) {
    // A trial translation whose parameters are thrown away. On a closed table the field types are
    // not consulted here, so a wrong field name shows up when BuildKeys runs.
    std::vector<SqlValue> unused;
    FilterToSql(*tree, *this, indexDefs_, unused);  // names and values checked before anything changes
  }
  if (Active() && filtered_) CheckBrowseMode();
  filter_ = v;
  filterTree_ = tree;
  if (Active() && filtered_) ReloadKeys(0, true);
}

void TAdsTable::SetFiltered(bool v) {
  if (v == filtered_) return;
  if (Active()) CheckBrowseMode();
  filtered_ = v;
  if (Active()) {
    try {
      ReloadKeys(0, true);
    } catch (...) {
      // Without this the flag would claim a filter that the keys do not reflect.
      filtered_ = !v;
      throw;
    }
  }
}

// ---- Records ---------------------------------------------------------------------------------------

int TAdsTable::InternalRecordCount() const { return keys_.Count(); }

void TAdsTable::DecodeRecord(sqlite3_stmt* st, int first, TRecordBuffer& buffer) const {
  // Starts with every value as NULL, so NULL columns can simply be skipped. The parameter first is
  // the statement's column that holds field 0.
  buffer.assign(columns_.size(), TFieldValue{});
  for (size_t i = 0; i < columns_.size(); ++i) {
    int col = first + static_cast<int>(i);
    int kind = sqlite3_column_type(st, col);
    TFieldValue& v = buffer[i];
    if (kind == SQLITE_NULL) continue;
    v.Null = false;
    TFieldType t = columns_[i].Type;
    if (IsTextColumn(t)) {
      // The text must be fetched before its length, because the fetch may convert the value and
      // change the number of bytes.
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      v.Text = Utf8ToAnsi(std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))));
    } else if (IsByteColumn(t)) {
      const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
      v.Text.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
      // An empty byte value and NULL are the same to the data set; SQLite returns a null pointer
      // for a blob of length zero.
      v.Null = v.Text.empty();
    } else if (t == ftCurrency) {
      // Ten-thousandths as written; a real written by another tool is taken as the amount.
      v.Number = kind == SQLITE_INTEGER
                     ? static_cast<long double>(sqlite3_column_int64(st, col)) / kCurrencyScale
                     : static_cast<long double>(sqlite3_column_double(st, col));
    } else if (IsIntegerColumn(t)) {
      v.Number = static_cast<long double>(sqlite3_column_int64(st, col));
    } else {
      v.Number = sqlite3_column_double(st, col);
    }
  }
}

void TAdsTable::ReadRecord(int64_t rowId, TRecordBuffer& buffer) const {
  Cache& cache = *cache_;
  auto cached = cache.rows.find(rowId);
  // Erasing the mark answers two questions at once. If the record was marked ahead, this is its
  // first use and its age counts; if not, it has been used before and is served whatever its age,
  // until the cache is emptied.
  if (cached != cache.rows.end()) {
    // A record read ahead serves while its move is being shown.
    if (cache.ahead.erase(rowId) == 0 || Cache::Clock::now() - cache.aheadRead <= Cache::kAheadLife) {
      buffer = cached->second;
      return;
    }
    cache.rows.erase(cached);
  }
  readStmt_->Reset();
  readStmt_->Bind(SqlValue::OfInt(rowId));
  // A row that another workstation has deleted meanwhile gives a record with every field NULL
  // instead of an error.
  if (readStmt_->Step())
    DecodeRecord(readStmt_->Get(), 0, buffer);
  else
    buffer.assign(columns_.size(), TFieldValue{});
  // A statement left in the middle of its result would keep its read lock on the file and block
  // writers.
  readStmt_->Reset();
  cache.MakeRoom(1);
  cache.rows.emplace(rowId, buffer);
}

bool TAdsTable::ReadFirstRecord(const AnsiString& condition, const std::vector<SqlValue>& params,
                                int64_t& rowId) {
  // Finds the lowest row id that meets the condition, regardless of index and filter, and reads
  // the record in the same statement. Without a match the inner SELECT yields NULL, no row comes
  // back and rowId is left untouched. The record goes into the cache, so loading it afterwards
  // costs no further statement.
  Statement& st =
      LocateStatement(recordSql_ + " WHERE rowid = (SELECT min(rowid) FROM " + Quoted(StoredTableName()) +
                      (condition.empty() ? "" : " WHERE " + condition) + ")");
  st.BindAll(params);
  bool found = false;
  try {
    if (st.Step()) {
      found = true;
      rowId = sqlite3_column_int64(st.Get(), 0);
      Cache& cache = *cache_;
      // Read now: held as any record read when asked for.
      cache.ahead.erase(rowId);
      if (!cache.rows.count(rowId)) cache.MakeRoom(1);
      DecodeRecord(st.Get(), 1, cache.rows[rowId]);
    }
  } catch (...) {
    st.Reset();
    throw;
  }
  st.Reset();
  return found;
}

void TAdsTable::ReadAhead(int position) const {
  Cache& cache = *cache_;
  // Records read ahead but never asked for are dropped, so the new move does not show contents
  // from an earlier one.
  for (int64_t rowId : cache.ahead) cache.rows.erase(rowId);
  cache.ahead.clear();
  const int from = cache.current, window = cache.window;
  cache.current = cache.low = cache.high = position;
  if (window <= 1) return;
  // A jump: the window lies somewhere around the record; a scroll: it shows the records
  // passed, as far as it reaches.
  int first = position - (window - 1), last = position + (window - 1);
  // With a window of 10, going from 20 to 24 reads 21 to 24, the records that scroll into view.
  // Going from 20 to 100 is a jump and reads 91 to 109, because the window may lie on either side
  // of the record. Both are cut to the existing positions.
  if (from >= 0 && position > from && position - from <= window) {
    first = std::max(first, from + 1);
    last = position;
  } else if (from >= 0 && position < from && from - position <= window) {
    first = position;
    last = std::min(last, from - 1);
  }
  first = std::max(first, 0);
  last = std::min(last, keys_.Count() - 1);
  std::vector<int64_t> wanted;
  for (int p = first; p <= last; ++p)
    if (const int64_t rowId = keys_.At(p); !cache.rows.count(rowId)) wanted.push_back(rowId);
  if (wanted.size() < 2) return;  // one record is read as always, when it is asked for
  cache.MakeRoom(wanted.size());
  // Statements for 2, 4, 8 ... records; the row ids not bound stay NULL and match nothing.
  size_t level = 1;
  while ((size_t{1} << level) < wanted.size()) ++level;
  // The index is the exponent: five wanted records give level 3, a statement with eight marks.
  // Rounding up to powers of two keeps the number of prepared statements small, seven for the
  // widest jump of 127 records.
  if (aheadStmts_.size() <= level) aheadStmts_.resize(level + 1);
  std::unique_ptr<Statement>& kept = aheadStmts_[level];
  if (!kept) {
    AnsiString sql = aheadSql_ + "?";
    for (size_t i = 1; i < (size_t{1} << level); ++i) sql += ", ?";
    kept = std::make_unique<Statement>(connection_->Handle(), sql + ")");
  }
  Statement& st = *kept;
  st.Reset();
  for (int64_t rowId : wanted) st.Bind(SqlValue::OfInt(rowId));
  try {
    while (st.Step()) {
      const int64_t rowId = sqlite3_column_int64(st.Get(), 0);
      DecodeRecord(st.Get(), 1, cache.rows[rowId]);
      cache.ahead.insert(rowId);
    }
  } catch (...) {
    st.Reset();
    throw;
  }
  st.Reset();
  cache.aheadRead = Cache::Clock::now();
}

void TAdsTable::InternalLoadRecord(int position, TRecordBuffer& buffer) const {
  // The current record loaded at another position: a move.
  if (position == ViewPosition() && position != cache_->current)
    ReadAhead(position);
  else
    cache_->Asked(position);
  // The position is turned into a row id only here; the cache is keyed by row id.
  ReadRecord(keys_.At(position), buffer);
}

// The reverse of DecodeRecord; a change to one needs the same change in the other. Rounding
// instead of cutting matters for currency, where a product just below 123400 must still be stored
// as 123400.
SqlValue adstable::ValueToSql(TFieldType t, const TFieldValue& v) {
  if (v.Null) return SqlValue{};
  if (IsTextColumn(t)) return SqlValue::OfText(v.Text);
  if (IsByteColumn(t)) {
    SqlValue x;
    x.kind = SqlValue::Bytes;
    x.s = v.Text;
    return x;
  }
  if (t == ftCurrency) return SqlValue::OfInt(std::llround(v.Number * kCurrencyScale));
  if (IsIntegerColumn(t)) return SqlValue::OfInt(std::llround(v.Number));
  return SqlValue::OfReal(static_cast<double>(v.Number));
}

int TAdsTable::InternalPost(const TRecordBuffer& buffer, int position, bool inserting) {
  const AnsiString table = Quoted(StoredTableName());
  // A copy, because the numbers for AutoInc fields are filled in here while the caller's buffer is
  // constant.
  TRecordBuffer values = buffer;
  bool numbering = false;
  for (size_t i = 0; i < columns_.size(); ++i)
    numbering |= inserting && columns_[i].Type == ftAutoInc && values[i].Null;
  // The next number and the record go in together, so that two workstations never take
  // the same number.
  const bool ownTransaction = numbering && !connection_->InTransaction();
  if (ownTransaction) connection_->BeginTransaction();
  int64_t rowId = 0;
  try {
    for (size_t i = 0; i < columns_.size() && numbering; ++i)
      if (columns_[i].Type == ftAutoInc && values[i].Null) {
        // The highest number plus one: 41 gives 42, and an empty table starts with 1. It is taken
        // from the table each time, so the number of a deleted last record is given out again.
        Statement next(connection_->Handle(),
                       "SELECT IFNULL(MAX(" + Quoted(columns_[i].Name) + "), 0) + 1 FROM " + table);
        next.Step();
        values[i].Null = false;
        values[i].Number = static_cast<long double>(sqlite3_column_int64(next.Get(), 0));
      }
    rowId = WriteRecord(values, position, inserting);
    if (ownTransaction) connection_->Commit();
  } catch (...) {
    // Abort and not Rollback, which would refresh the connection's tables and could raise an error
    // of its own over the one being handled.
    if (ownTransaction) connection_->Abort();
    InvalidateCache();
    throw;
  }
  InvalidateCache();
  // In stored order without a filter a new record goes to the end and an edited one stays.
  if (indexName_.empty() && !(filtered_ && filterTree_)) {
    if (inserting) keys_.Append(rowId);
    return inserting ? keys_.Count() - 1 : position;
  }
  // With an index or filter the change may move the record or remove it from the view, so the
  // order has to be asked from the database again.
  BuildKeys();
  int p = PositionOfRow(rowId);
  if (p >= 0) return p;
  // The record left the filter: the cursor stays near where it was.
  return keys_.Count() == 0 ? 0 : std::clamp(position, 0, keys_.Count() - 1);
}

int64_t TAdsTable::WriteRecord(const TRecordBuffer& values, int position, bool inserting) {
  const AnsiString table = Quoted(StoredTableName());
  // Both statements are made once per opening.
  std::unique_ptr<Statement>& stmt = inserting ? insertStmt_ : updateStmt_;
  // An update writes every column, changed or not, in the order of columns_, with the row id bound
  // last. That lets one statement serve all records until the table is closed.
  if (!stmt) {
    AnsiString sql;
    if (inserting) {
      AnsiString names, marks;
      for (size_t i = 0; i < columns_.size(); ++i) {
        names += (i ? ", " : "") + Quoted(columns_[i].Name);
        marks += i ? ", ?" : "?";
      }
      sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    } else {
      sql = "UPDATE " + table + " SET ";
      for (size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + Quoted(columns_[i].Name) + " = ?";
      sql += " WHERE rowid = ?";
    }
    stmt = std::make_unique<Statement>(connection_->Handle(), sql);
  }
  Statement& st = *stmt;
  st.Reset();
  for (size_t i = 0; i < columns_.size(); ++i) st.Bind(ValueToSql(columns_[i].Type, values[i]));
  int64_t rowId = inserting ? 0 : keys_.At(position);
  if (!inserting) st.Bind(SqlValue::OfInt(rowId));
  try {
    st.Step();
  } catch (...) {
    st.Reset();
    throw;
  }
  st.Reset();
  // Has to be read before anything else is inserted on this connection.
  return inserting ? sqlite3_last_insert_rowid(connection_->Handle()) : rowId;
}

void TAdsTable::InternalDelete(int position) {
  int64_t rowId = keys_.At(position);
  Statement st(connection_->Handle(), "DELETE FROM " + Quoted(StoredTableName()) + " WHERE rowid = ?");
  st.Bind(SqlValue::OfInt(rowId));
  // The database comes first: if the deletion fails, the exception leaves the keys as they were.
  st.Step();
  keys_.Erase(position);
  InvalidateCache();
}

// The row id serves as the bookmark, so it stays valid when the order or filter changes. Its
// position is -1 while the record is not among the keys.
TBookmark TAdsTable::InternalBookmark(int position) const { return keys_.At(position); }

int TAdsTable::InternalBookmarkPosition(TBookmark b) const { return PositionOfRow(b); }

void TAdsTable::InternalRefresh() {
  // Reads keys and records anew but not the columns; a changed table structure is seen when the
  // table is opened again.
  InvalidateCache();
  BuildKeys();
}
