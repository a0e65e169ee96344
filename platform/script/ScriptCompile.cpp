// Lexer and parser of the script subset. The parser descends recursively, but every level
// a text can open (statements, parentheses, unary operators) counts against kMaxNesting,
// so no text drives the C++ stack without bound.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/script/ScriptTree.h"

namespace fsscript {

namespace {

// What Fail throws and TProgram::Compile catches. It is a plain struct not derived from Exception,
// so the catch around constant folding in Binary cannot swallow a compile error. Line and column
// count from 1.
struct TCompileError {
  AnsiString text;
  int line;
  int column;
};

// Keywords have no kind of their own: they arrive as Name and are told apart by their upper-case
// text. End is the last token of the list, and the parser never steps past it.
enum class TK { Name, Int, Real, Str, Sym, End };

// For Str, text holds the decoded content without quotes. Only Name tokens fill raw, which lets
// messages quote an identifier as the script spells it while comparisons use text. i belongs to
// Int and d to Real.
struct TToken {
  TK kind = TK::End;
  AnsiString text;  // names in upper case, symbols as written
  AnsiString raw;   // names as written
  int64_t i = 0;
  double d = 0;
  int line = 1;
  int column = 1;
};

[[noreturn]] void Fail(const AnsiString& text, int line, int column) {
  throw TCompileError{text, line, column};
}

// ---- Lexer --------------------------------------------------------------------------

std::vector<TToken> Tokenize(const AnsiString& src) {
  // Runs over the whole source before parsing starts, so a bad character at the very end is
  // reported even if a syntax error stands earlier. The list it returns always ends with an End
  // token, which the parser relies on for its position checks.
  std::vector<TToken> out;
  size_t p = 0;
  int line = 1;
  size_t lineStart = 0;
  // Columns count bytes from the last newline, starting at 1, so a tab counts as one column. The
  // lambda reads lineStart by reference and must therefore be called before lineStart moves on to
  // another line.
  auto column = [&](size_t at) { return static_cast<int>(at - lineStart) + 1; };
  while (true) {
    // White space and comments.
    while (p < src.size()) {
      const char c = src[p];
      // Only '\n' advances the line counter; '\r' is plain white space, so text with CR LF line
      // ends is numbered correctly. The "//" branch stops in front of the newline so that it is
      // counted here.
      if (c == '\n') {
        ++line;
        lineStart = ++p;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
        ++p;
      } else if (c == '/' && p + 1 < src.size() && src[p + 1] == '/') {
        while (p < src.size() && src[p] != '\n') ++p;
      } else if (c == '{' || (c == '(' && p + 1 < src.size() && src[p + 1] == '*')) {
        const bool brace = c == '{';
        // The start is remembered because an unclosed comment is only noticed at the end of the
        // text, and the message should point to where it was opened.
        const int startLine = line, startColumn = column(p);
        p += brace ? 1 : 2;
        while (true) {
          if (p >= src.size()) Fail("Unbeendeter Kommentar", startLine, startColumn);
          // A comment ends only with the mark that matches its opening: "}" inside "(* *)" is
          // skipped, and so is "*)" inside braces. Comments of the same kind do not nest, so the
          // first closing mark ends them.
          if (brace && src[p] == '}') {
            ++p;
            break;
          }
          if (!brace && src[p] == '*' && p + 1 < src.size() && src[p + 1] == ')') {
            p += 2;
            break;
          }
          if (src[p] == '\n') {
            ++line;
            // p still stands on the newline here and is advanced below, hence p + 1.
            lineStart = p + 1;
          }
          ++p;
        }
      } else {
        break;
      }
    }
    TToken t;
    t.line = line;
    t.column = column(p);
    if (p >= src.size()) {
      // The End token carries the position after the last character, which is what messages about
      // an unexpected end of text report.
      out.push_back(t);
      return out;
    }
    // The ctype functions are undefined for negative values, which a plain char above 127 may
    // have; the same cast is made wherever they test a source character.
    const unsigned char c = static_cast<unsigned char>(src[p]);
    if (std::isalpha(c) || c == '_') {
      const size_t s = p;
      while (p < src.size() && (std::isalnum(static_cast<unsigned char>(src[p])) || src[p] == '_')) ++p;
      t.kind = TK::Name;
      t.raw = src.substr(s, p - s);
      t.text = UpperCase(t.raw);
    } else if (std::isdigit(c) ||
               (c == '$' && p + 1 < src.size() && std::isxdigit(static_cast<unsigned char>(src[p + 1])))) {
      const size_t s = p;
      if (c == '$') {
        ++p;
        uint64_t v = 0;
        int digits = 0;
        while (p < src.size() && std::isxdigit(static_cast<unsigned char>(src[p]))) {
          const char h = src[p++];
          v = v * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(h))
                                                 ? h - '0'
                                                 : (std::toupper(h) - 'A' + 10));
          // Sixteen hex digits fill 64 bits, so a seventeenth is refused. The bits are taken as
          // they are: $FFFFFFFFFFFFFFFF becomes -1, while $FFFFFFFF is 4294967295.
          if (++digits > 16) Fail("Ungültige Zahl '" + src.substr(s, p - s) + "'", t.line, t.column);
        }
        t.kind = TK::Int;
        t.i = static_cast<int64_t>(v);
      } else {
        bool real = false;
        while (p < src.size() && std::isdigit(static_cast<unsigned char>(src[p]))) ++p;
        // "1..5" is a range, not a real number.
        if (p + 1 < src.size() && src[p] == '.' && std::isdigit(static_cast<unsigned char>(src[p + 1]))) {
          real = true;
          ++p;
          while (p < src.size() && std::isdigit(static_cast<unsigned char>(src[p]))) ++p;
        }
        if (p < src.size() && (src[p] == 'e' || src[p] == 'E')) {
          // The exponent is looked at ahead of p and taken only when a digit follows. In "2else"
          // the "e" is followed by "l", so the number ends as Int 2 and "else" becomes the next
          // token.
          size_t q = p + 1;
          if (q < src.size() && (src[q] == '+' || src[q] == '-')) ++q;
          if (q < src.size() && std::isdigit(static_cast<unsigned char>(src[q]))) {
            real = true;
            p = q;
            while (p < src.size() && std::isdigit(static_cast<unsigned char>(src[p]))) ++p;
          }
        }
        const AnsiString text = src.substr(s, p - s);
        if (real) {
          t.kind = TK::Real;
          t.d = std::strtod(text.c_str(), nullptr);
          // A literal beyond the range of double, such as 1e999, comes back from strtod as
          // infinity and is refused here.
          if (!std::isfinite(t.d)) Fail("Ungültige Zahl '" + text + "'", t.line, t.column);
        } else {
          t.kind = TK::Int;
          if (!TryStrToInt64(text, t.i)) Fail("Ungültige Zahl '" + text + "'", t.line, t.column);
        }
      }
    } else if (c == '\'' || c == '#') {
      t.kind = TK::Str;
      // Quoted parts and character codes that touch each other form one token: 'a'#13#10'b' gives
      // a text of four characters. White space between the parts ends the token.
      while (p < src.size() && (src[p] == '\'' || src[p] == '#')) {
        if (src[p] == '\'') {
          ++p;
          while (true) {
            if (p >= src.size() || src[p] == '\n' || src[p] == '\r')
              Fail("Unbeendeter Text", t.line, t.column);
            if (src[p] == '\'') {
              // A doubled quote stands for one quote inside the text. In '''' the first opens, the
              // next two add one quote character and the last closes.
              if (p + 1 < src.size() && src[p + 1] == '\'') {
                t.text += '\'';
                p += 2;
                continue;
              }
              ++p;
              break;
            }
            t.text += src[p++];
          }
        } else {
          ++p;
          const bool hex = p < src.size() && src[p] == '$';
          if (hex) ++p;
          const size_t s = p;
          unsigned v = 0;
          while (p < src.size() && (hex ? std::isxdigit(static_cast<unsigned char>(src[p]))
                                        : std::isdigit(static_cast<unsigned char>(src[p])))) {
            const char h = src[p++];
            v = v * (hex ? 16 : 10) + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                                ? h - '0'
                                                                : std::toupper(h) - 'A' + 10);
            // Testing after each digit keeps v small, so a long row of digits cannot wrap around
            // into a valid code. Both #255 and #$FF are accepted, #256 is not.
            if (v > 255) Fail("Ungültiger Zeichencode", t.line, t.column);
          }
          // No digit was read, as in "#" or "#$" alone.
          if (p == s) Fail("Ungültiger Zeichencode", t.line, t.column);
          t.text += static_cast<char>(v);
        }
      }
    } else {
      static const char* const kTwo[] = {":=", "<=", ">=", "<>", ".."};
      t.kind = TK::Sym;
      // Two-character symbols are tried first; otherwise ":=" would be split into ":" and "=".
      // Near the end of the text compare sees fewer than two characters and simply does not match.
      for (const char* two : kTwo) {
        if (src.compare(p, 2, two) == 0) t.text = two;
      }
      if (t.text.empty()) {
        // strchr also finds the terminating zero of its list, so a zero byte in the source needs
        // the separate test to be refused.
        if (!std::strchr("+-*/=<>()[],;:.^@", c) || c == 0)
          Fail(AnsiString("Ungültiges Zeichen '") + static_cast<char>(c) + "'", t.line, t.column);
        t.text = AnsiString(1, static_cast<char>(c));
      }
      p += t.text.size();
    }
    out.push_back(std::move(t));
  }
}

// ---- Parser -------------------------------------------------------------------------

// Words of the language outside the subset: refused by name.
const char* const kRefusedWords[] = {
    "USES",           "EXTERNAL",  "ARRAY",   "RECORD",      "SET",        "CLASS",  "OBJECT", "WITH",
    "GOTO",           "LABEL",     "ASM",     "CONSTRUCTOR", "DESTRUCTOR", "TYPE",   "RAISE",  "INHERITED",
    "INTERFACE",      "UNIT",      "IN",      "IS",          "AS",         "PACKED", "FILE",   "NIL",
    "RESOURCESTRING", "THREADVAR", "PROPERTY"};
// Words that cannot serve as names. The list has no word in common with kRefusedWords, so refused
// words must be caught by CheckRefused before IsKeyword decides whether something is an
// identifier.
const char* const kKeywords[] = {"BEGIN",   "END",    "IF",      "THEN",     "ELSE",  "CASE",      "OF",
                                 "FOR",     "TO",     "DOWNTO",  "DO",       "WHILE", "REPEAT",    "UNTIL",
                                 "TRY",     "EXCEPT", "FINALLY", "VAR",      "CONST", "PROCEDURE", "FUNCTION",
                                 "PROGRAM", "DIV",    "MOD",     "AND",      "OR",    "XOR",       "NOT",
                                 "SHL",     "SHR",    "BREAK",   "CONTINUE", "EXIT",  "FORWARD"};

bool IsKeyword(const AnsiString& upper) {
  for (const char* k : kKeywords)
    if (upper == k) return true;
  return false;
}

enum class NK { None, Global, Local, Routine, Builtin, Class };

// index counts within the list that kind selects: the frame of the current routine, the globals,
// the routines, Builtins() or the classes of the script. It has no meaning for None.
struct TName {
  NK kind = NK::None;
  int index = 0;
};

// Turns the token list into a tree in a single pass, with one token of lookahead and no backing
// up. Names are resolved to slot numbers while reading, so a name must be declared before its
// first use. The first error throws and ends the parse; counters such as depth_ and loops_ are
// then left as they are, so a parser serves for one run only.
class TParser {
 public:
  TParser(TfsScript& script, TProgram& prog, std::vector<TToken> tokens)
      : script_(script), prog_(prog), toks_(std::move(tokens)) {}

  void ParseProgram() {
    if (IsWord("PROGRAM")) {
      Next();
      ExpectName();
      Expect(";");
    }
    while (true) {
      if (IsWord("CONST")) {
        ParseConsts(nullptr);
      } else if (IsWord("VAR")) {
        ParseVars(nullptr);
      } else if (IsWord("PROCEDURE") || IsWord("FUNCTION")) {
        ParseRoutine();
      } else {
        break;
      }
    }
    // Gives a word such as "uses" or "type" at this place its own message instead of a plain
    // "begin expected".
    CheckRefused();
    if (!IsWord("BEGIN")) ExpectFailed("begin");
    prog_.main = ParseBlock();
    // What follows the final end, with or without its ".", is not read.
  }

 private:
  // Counts one nesting level for as long as it lives, so every early return gives the level back.
  // A constructor that throws does not run the destructor, which does no harm because the failure
  // ends the whole parse.
  struct TDepth {
    explicit TDepth(TParser& p) : p_(p) {
      if (++p_.depth_ > TfsScript::kMaxNesting)
        Fail("Verschachtelung tiefer als " + IntToStr(TfsScript::kMaxNesting) + " Ebenen", p.Cur().line,
             p.Cur().column);
    }
    ~TDepth() { --p_.depth_; }
    TParser& p_;
  };

  const TToken& Cur() const { return toks_[pos_]; }
  void Next() {
    // Stays on the End token, so Cur() is valid however often Next() is called and loops can test
    // for the end without a bounds check.
    if (pos_ + 1 < toks_.size()) ++pos_;
  }
  bool IsSym(const char* s) const { return Cur().kind == TK::Sym && Cur().text == s; }
  bool IsWord(const char* w) const { return Cur().kind == TK::Name && Cur().text == w; }
  [[noreturn]] void ExpectFailed(const AnsiString& what) const {
    if (Cur().kind == TK::End)
      Fail("'" + what + "' erwartet, aber Textende gefunden", Cur().line, Cur().column);
    Fail("'" + what + "' erwartet", Cur().line, Cur().column);
  }
  void Expect(const char* s) {
    if (!IsSym(s)) ExpectFailed(s);
    Next();
  }
  void ExpectWord(const char* w) {
    if (!IsWord(w)) ExpectFailed(LowerCase(w));
    Next();
  }
  // Refuses the current token if it belongs to a feature outside the subset. It reads nothing, so
  // it can be placed in front of any check whose general message would be less helpful.
  void CheckRefused() const {
    if (Cur().kind == TK::Sym && (Cur().text == "^" || Cur().text == "@" || Cur().text == "["))
      Fail("'" + Cur().text + "' wird nicht unterstützt", Cur().line, Cur().column);
    if (Cur().kind != TK::Name) return;
    for (const char* w : kRefusedWords)
      if (Cur().text == w)
        Fail("'" + LowerCase(Cur().raw) + "' wird nicht unterstützt", Cur().line, Cur().column);
  }
  const TToken& ExpectName() {
    CheckRefused();
    if (Cur().kind != TK::Name || IsKeyword(Cur().text)) ExpectFailed("Bezeichner");
    // The reference remains valid after Next() because toks_ is not changed during the parse.
    // Callers depend on this when they keep the returned token to report its position later.
    const TToken& t = Cur();
    Next();
    return t;
  }

  // -- Names --
  TName Lookup(const AnsiString& upper) const {
    if (routine_) {
      for (size_t i = 0; i < routine_->frame.size(); ++i)
        if (routine_->frame[i].name == upper) return {NK::Local, static_cast<int>(i)};
    }
    // Searched from the back because the host variables come first in the list: a variable or
    // constant the script declares under the same name is found before the host's.
    for (size_t i = prog_.globals.size(); i-- > 0;)
      if (prog_.globals[i].name == upper) return {NK::Global, static_cast<int>(i)};
    for (size_t i = 0; i < prog_.routines.size(); ++i)
      if (prog_.routines[i].name == upper) return {NK::Routine, static_cast<int>(i)};
    const auto& b = Builtins();
    for (size_t i = 0; i < b.size(); ++i)
      if (upper == b[i].name) return {NK::Builtin, static_cast<int>(i)};
    for (size_t i = 0; i < script_.Classes().size(); ++i)
      if (SameText(script_.Classes()[i].name, upper)) return {NK::Class, static_cast<int>(i)};
    return {};
  }
  [[noreturn]] static void Undeclared(const TToken& t) {
    Fail("Bezeichner '" + t.raw + "' nicht deklariert", t.line, t.column);
  }
  // Inside a routine only its own frame counts, so a local may hide a global. At the top level the
  // host variables below hostCount are left out, which allows the script to declare a variable of
  // the same name, while its own globals and routines must differ from each other.
  void CheckNew(const TToken& t) const {
    bool taken = false;
    if (routine_) {
      for (const TSlot& s : routine_->frame) taken = taken || s.name == t.text;
    } else {
      for (size_t i = prog_.hostCount; i < prog_.globals.size(); ++i)
        taken = taken || prog_.globals[i].name == t.text;
      for (const TRoutine& r : prog_.routines) taken = taken || r.name == t.text;
    }
    if (taken) Fail("Bezeichner '" + t.raw + "' doppelt deklariert", t.line, t.column);
  }

  TType ParseType() {
    CheckRefused();
    const TToken& t = ExpectName();
    const TName n = Lookup(t.text);
    if (n.kind == NK::Class) return TType::Object;
    const TType type = TypeOfName(t.text);
    // TypeOfName answers Variant for names it does not know, too. Only the word itself may give
    // that type here; anything else is an undeclared name.
    if (type == TType::Variant && t.text != "VARIANT") Undeclared(t);
    return type;
  }

  // -- Declarations --
  std::vector<TSlot>& Scope() { return routine_ ? routine_->frame : prog_.globals; }

  void ParseConsts(TRoutine*) {
    ExpectWord("CONST");
    do {
      const TToken name = ExpectName();
      CheckNew(name);
      if (IsSym(":")) Fail("Typisierte Konstanten werden nicht unterstützt", Cur().line, Cur().column);
      Expect("=");
      // Earlier constants arrive here as Const nodes and arithmetic on them is folded in Binary,
      // so with A = 2 a declaration B = A * 3 passes the check. Comparisons, "and" and "or" are
      // not folded and are refused.
      auto e = ParseExpression();
      if (e->kind != EK::Const) Fail("Konstanter Ausdruck erwartet", name.line, name.column);
      TSlot s;
      s.name = name.text;
      s.isConst = true;
      s.init = e->value;
      // The name is entered only after its value has been read, so the expression cannot refer to
      // the constant being declared.
      Scope().push_back(std::move(s));
      // The loop below goes on for any name that is no keyword. A refused word such as "type"
      // therefore enters another round, where ExpectName reports it by name.
      Expect(";");
    } while (Cur().kind == TK::Name && !IsKeyword(Cur().text));
  }

  void ParseVars(TRoutine*) {
    ExpectWord("VAR");
    do {
      std::vector<TToken> names{ExpectName()};
      while (IsSym(",")) {
        Next();
        names.push_back(ExpectName());
      }
      Expect(":");
      const TType type = ParseType();
      if (IsSym("=")) Fail("Vorbelegte Variablen werden nicht unterstützt", Cur().line, Cur().column);
      Expect(";");
      for (const TToken& n : names) {
        // Each name is checked just before it is added, so the second "a" in "a, a: Integer"
        // already finds the first.
        CheckNew(n);
        TSlot s;
        s.name = n.text;
        s.type = type;
        Scope().push_back(std::move(s));
      }
    } while (Cur().kind == TK::Name && !IsKeyword(Cur().text));
  }

  // Reads the header into a local record, adds that to the program and only then reads the
  // declarations and the body. The frame is laid out as parameters, then Result, then locals: for
  // "function F(a, b: Integer): Integer; var c: Integer;" a and b get slots 0 and 1, Result 2 and
  // c 3.
  void ParseRoutine() {
    const bool isFunction = IsWord("FUNCTION");
    Next();
    const TToken name = ExpectName();
    CheckNew(name);
    TRoutine r;
    r.name = name.text;
    r.isFunction = isFunction;
    if (IsSym("(")) {
      Next();
      if (!IsSym(")")) {
        while (true) {
          bool byRef = false;
          if (IsWord("VAR")) {
            byRef = true;
            Next();
          } else if (IsWord("CONST")) {
            Next();
          } else if (IsWord("OUT")) {
            Fail("'out' wird nicht unterstützt", Cur().line, Cur().column);
          }
          std::vector<TToken> names{ExpectName()};
          while (IsSym(",")) {
            Next();
            names.push_back(ExpectName());
          }
          Expect(":");
          const TType type = ParseType();
          for (const TToken& n : names) {
            // CheckNew cannot be used for parameters: routine_ is not set yet and it would compare
            // with the globals instead.
            for (const TSlot& s : r.frame)
              if (s.name == n.text) Fail("Bezeichner '" + n.raw + "' doppelt deklariert", n.line, n.column);
            TSlot s;
            s.name = n.text;
            s.type = type;
            s.byRef = byRef;
            r.frame.push_back(std::move(s));
          }
          if (IsSym(";")) {
            Next();
            continue;
          }
          break;
        }
      }
      Expect(")");
    }
    // Must be taken before Result is added, since the number of arguments in a call is checked
    // against it.
    r.paramCount = static_cast<int>(r.frame.size());
    if (isFunction) {
      Expect(":");
      r.resultType = ParseType();
      TSlot s;
      s.name = "RESULT";
      s.type = r.resultType;
      r.resultSlot = static_cast<int>(r.frame.size());
      r.frame.push_back(std::move(s));
    }
    Expect(";");
    CheckRefused();
    // The routine is entered before its body is read so that the body can call itself; ParseCall
    // then already needs the complete parameter list.
    prog_.routines.push_back(std::move(r));
    const int index = static_cast<int>(prog_.routines.size()) - 1;
    // Taken after push_back, which may move the elements of the vector. No routine is added until
    // this one is finished, because nested ones are refused below, so the pointer holds for the
    // whole body.
    routine_ = &prog_.routines[index];
    routineIndex_ = index;
    while (IsWord("CONST") || IsWord("VAR")) {
      if (IsWord("CONST")) {
        ParseConsts(routine_);
      } else {
        ParseVars(routine_);
      }
      routine_ = &prog_.routines[index];
    }
    if (IsWord("PROCEDURE") || IsWord("FUNCTION"))
      Fail("Verschachtelte Routinen werden nicht unterstützt", Cur().line, Cur().column);
    CheckRefused();
    if (!IsWord("BEGIN")) ExpectFailed("begin");
    auto body = ParseBlock();
    prog_.routines[index].body = std::move(body);
    Expect(";");
    // Without this reset the main block and later global declarations would still see, and write
    // to, the frame of this routine.
    routine_ = nullptr;
    routineIndex_ = -1;
  }

  // -- Statements --
  std::unique_ptr<TStmt> ParseBlock() {
    TDepth depth(*this);
    auto s = std::make_unique<TStmt>();
    s->kind = SK::Block;
    s->line = Cur().line;
    ExpectWord("BEGIN");
    ParseStatements(s->body, {"END"});
    ExpectWord("END");
    return s;
  }

  // Reads statements up to one of the words in ends and leaves that word unread, so the caller can
  // see which one it was. Separators may be missing before the end word or repeated. A text that
  // stops early fails in ParseStatement, so the loop cannot run on at the End token.
  void ParseStatements(std::vector<std::unique_ptr<TStmt>>& list, std::initializer_list<const char*> ends) {
    while (true) {
      for (const char* e : ends)
        if (IsWord(e)) return;
      list.push_back(ParseStatement());
      if (!IsSym(";")) {
        for (const char* e : ends)
          if (IsWord(e)) return;
        ExpectFailed(";");
      }
      Next();
    }
  }

  // loops_ is what permits "break" and "continue". The count goes up only around the body, and
  // "repeat" does the same by hand because its body is a list.
  std::unique_ptr<TStmt> ParseLoopBody() {
    ++loops_;
    auto body = ParseStatement();
    --loops_;
    return body;
  }

  // Each nested statement takes a level, including the one after "else": a long "else if" chain
  // counts against kMaxNesting link by link. A "begin" block takes two, one here and one in
  // ParseBlock.
  std::unique_ptr<TStmt> ParseStatement() {
    TDepth depth(*this);
    CheckRefused();
    auto s = std::make_unique<TStmt>();
    s->line = Cur().line;
    // A reference into toks_, so t keeps naming the first token of the statement after Next() has
    // moved on.
    const TToken& t = Cur();
    if (t.kind != TK::Name) {
      if (IsSym(";")) return s;
      ExpectFailed("Anweisung");
    }
    // These words close a surrounding construct, so the statement is empty and the word stays
    // unread. This is what allows a ";" before "end". If the word does not fit the surrounding
    // list, ParseStatements reports it.
    if (t.text == "END" || t.text == "UNTIL" || t.text == "EXCEPT" || t.text == "FINALLY" || t.text == "ELSE")
      return s;
    if (t.text == "BEGIN") return ParseBlock();
    if (t.text == "IF") {
      Next();
      s->kind = SK::If;
      s->expr = ParseExpression();
      ExpectWord("THEN");
      s->body.push_back(ParseStatement());
      // The innermost "if" is the first to see an "else", so in "if a then if b then x else y" the
      // "else" belongs to "if b".
      if (IsWord("ELSE")) {
        Next();
        s->other.push_back(ParseStatement());
      }
      return s;
    }
    if (t.text == "WHILE") {
      Next();
      s->kind = SK::While;
      s->expr = ParseExpression();
      ExpectWord("DO");
      s->body.push_back(ParseLoopBody());
      return s;
    }
    if (t.text == "REPEAT") {
      Next();
      s->kind = SK::Repeat;
      ++loops_;
      ParseStatements(s->body, {"UNTIL"});
      --loops_;
      ExpectWord("UNTIL");
      s->expr = ParseExpression();
      return s;
    }
    if (t.text == "FOR") {
      Next();
      s->kind = SK::For;
      const TToken& v = ExpectName();
      // VariableRef also stores the declared type in the statement. The counter has to be a whole
      // number or a Variant; a Real or String variable is refused.
      s->target = VariableRef(v, &s->type);
      if (s->type != TType::Integer && s->type != TType::Int64 && s->type != TType::Variant)
        Fail("Ordinale Zählvariable erwartet", v.line, v.column);
      Expect(":=");
      s->expr = ParseExpression();
      if (IsWord("DOWNTO")) {
        s->downto = true;
        Next();
      } else {
        ExpectWord("TO");
      }
      s->expr2 = ParseExpression();
      ExpectWord("DO");
      s->body.push_back(ParseLoopBody());
      return s;
    }
    if (t.text == "CASE") {
      Next();
      s->kind = SK::Case;
      s->expr = ParseExpression();
      ExpectWord("OF");
      while (!IsWord("ELSE") && !IsWord("END")) {
        std::vector<TCaseLabel> labels;
        while (true) {
          TCaseLabel l;
          // A single label is kept as a range of one value, so 5 becomes 5..5 and 1..3 keeps both
          // of its bounds. Whoever reads the tree has only ranges to deal with.
          l.low = l.high = ConstantValue();
          if (IsSym("..")) {
            Next();
            l.high = ConstantValue();
          }
          labels.push_back(std::move(l));
          if (!IsSym(",")) break;
          Next();
        }
        Expect(":");
        s->labels.push_back(std::move(labels));
        // labels and body grow together: the labels at position i select the statement at position
        // i. Both must be extended in the same round.
        s->body.push_back(ParseStatement());
        if (!IsSym(";")) break;
        Next();
      }
      if (IsWord("ELSE")) {
        Next();
        ParseStatements(s->other, {"END"});
      }
      ExpectWord("END");
      return s;
    }
    if (t.text == "TRY") {
      Next();
      ParseStatements(s->body, {"EXCEPT", "FINALLY"});
      if (IsWord("EXCEPT")) {
        s->kind = SK::TryExcept;
        Next();
        // "on" is no keyword of this parser and would otherwise be taken for an ordinary
        // identifier.
        if (IsWord("ON")) Fail("'on' wird nicht unterstützt", Cur().line, Cur().column);
      } else {
        s->kind = SK::TryFinally;
        ExpectWord("FINALLY");
      }
      ParseStatements(s->other, {"END"});
      ExpectWord("END");
      return s;
    }
    if (t.text == "BREAK" || t.text == "CONTINUE") {
      if (loops_ == 0) Fail("'" + LowerCase(t.raw) + "' außerhalb einer Schleife", t.line, t.column);
      s->kind = t.text == "BREAK" ? SK::Break : SK::Continue;
      Next();
      return s;
    }
    if (t.text == "EXIT") {
      s->kind = SK::Exit;
      Next();
      return s;
    }
    if (IsKeyword(t.text)) ExpectFailed("Anweisung");
    // Assignment or call.
    const TToken name = ExpectName();
    const TName n = Lookup(name.text);
    if (n.kind == NK::Routine || n.kind == NK::Builtin) {
      // Assigning to the name of the function being read sets its Result slot. routineIndex_ is -1
      // in the main block, so the test fails there before routine_ is touched. The name of another
      // routine goes on to ParseCall, and a ":=" after it is then a syntax error.
      if (IsSym(":=") && n.kind == NK::Routine && n.index == routineIndex_ && routine_->isFunction) {
        Next();
        s->kind = SK::Assign;
        s->type = routine_->resultType;
        s->target = MakeVar(EK::Local, routine_->resultSlot, name.line);
        s->expr = ParseExpression();
        return s;
      }
      s->kind = SK::Call;
      s->expr = ParseCall(name, n);
      return s;
    }
    if (n.kind == NK::Class) Fail("'" + name.raw + "' wird hier nicht unterstützt", name.line, name.column);
    auto target = VariableRef(name, &s->type);
    if (IsSym(".")) {
      s->kind = SK::SetProp;
      s->target = ParseProperty(std::move(target));
    } else {
      s->kind = SK::Assign;
      s->target = std::move(target);
    }
    Expect(":=");
    s->expr = ParseExpression();
    return s;
  }

  std::unique_ptr<TExpr> MakeVar(EK kind, int slot, int line) {
    auto e = std::make_unique<TExpr>();
    e->kind = kind;
    e->slot = slot;
    e->line = line;
    return e;
  }

  // A variable that can be assigned.
  std::unique_ptr<TExpr> VariableRef(const TToken& name, TType* type) {
    const TName n = Lookup(name.text);
    if (n.kind == NK::None) Undeclared(name);
    const TSlot* slot = nullptr;
    if (n.kind == NK::Local) slot = &routine_->frame[n.index];
    if (n.kind == NK::Global) slot = &prog_.globals[n.index];
    if (!slot || slot->isConst) Fail("Variable erwartet", name.line, name.column);
    *type = slot->type;
    return MakeVar(n.kind == NK::Local ? EK::Local : EK::Global, n.index, name.line);
  }

  // Takes exactly one step: the object becomes the only argument of the Prop node. In "a.b.c" the
  // second "." is left over and fails in the caller.
  std::unique_ptr<TExpr> ParseProperty(std::unique_ptr<TExpr> object) {
    Expect(".");
    const TToken& prop = ExpectName();
    if (IsSym("(")) Fail("Methodenaufrufe werden nicht unterstützt", prop.line, prop.column);
    auto e = std::make_unique<TExpr>();
    e->kind = EK::Prop;
    e->line = prop.line;
    e->name = prop.text;
    e->args.push_back(std::move(object));
    return Sealed(std::move(e));
  }

  // Reads with ParseSimple, one stage below comparisons, which is enough for labels such as -1 or
  // Max - 1, where Max is a declared constant.
  Variant ConstantValue() {
    const TToken t = Cur();
    auto e = ParseSimple();
    if (e->kind != EK::Const) Fail("Konstante erwartet", t.line, t.column);
    return e->value;
  }

  // A call without parentheses has no arguments and passes if minArgs is 0, so "Foo" and "Foo()"
  // give the same tree. Too many arguments are all read first and reported afterwards at the name
  // of the routine.
  std::unique_ptr<TExpr> ParseCall(const TToken& name, const TName& n) {
    auto e = std::make_unique<TExpr>();
    e->line = name.line;
    e->slot = n.index;
    int minArgs, maxArgs, refArg = -1;
    std::vector<bool> byRef;
    if (n.kind == NK::Routine) {
      const TRoutine& r = prog_.routines[n.index];
      e->kind = EK::Call;
      minArgs = maxArgs = r.paramCount;
      for (int i = 0; i < r.paramCount; ++i) byRef.push_back(r.frame[i].byRef);
    } else {
      const TBuiltin& b = Builtins()[n.index];
      e->kind = EK::Builtin;
      minArgs = b.minArgs;
      maxArgs = b.maxArgs;
      refArg = b.refArg;
    }
    if (IsSym("(")) {
      Next();
      if (!IsSym(")")) {
        while (true) {
          const int i = static_cast<int>(e->args.size());
          // refArg is -1 for routines of the script, which i never equals; byRef is empty for
          // builtins. A by-reference argument has to be a plain variable name, so "x + 1" fails at
          // the "+".
          const bool ref = i == refArg || (i < static_cast<int>(byRef.size()) && byRef[i]);
          if (ref) {
            TType type;
            const TToken& v = ExpectName();
            // VariableRef insists on returning the type, which is not used here.
            e->args.push_back(VariableRef(v, &type));
          } else if (n.kind == NK::Builtin && AnsiString(Builtins()[n.index].name) == "FORMAT" && i == 1) {
            e->args.push_back(ParseList());
          } else {
            e->args.push_back(ParseExpression());
          }
          if (!IsSym(",")) break;
          Next();
        }
      }
      Expect(")");
    }
    const int count = static_cast<int>(e->args.size());
    if (count < minArgs || count > maxArgs)
      Fail("Falsche Anzahl Parameter für '" + name.raw + "'", name.line, name.column);
    return Sealed(std::move(e));
  }

  // The argument list of Format: [a, b, ...].
  std::unique_ptr<TExpr> ParseList() {
    auto e = std::make_unique<TExpr>();
    e->kind = EK::List;
    e->line = Cur().line;
    Expect("[");
    if (!IsSym("]")) {
      while (true) {
        e->args.push_back(ParseExpression());
        if (!IsSym(",")) break;
        Next();
      }
    }
    Expect("]");
    return Sealed(std::move(e));
  }

  // -- Expressions --
  // Operator chains grow the tree without opening a level: its height is bounded on its own,
  // so that neither running nor freeing the tree recurses without bound.
  std::unique_ptr<TExpr> Sealed(std::unique_ptr<TExpr> e) {
    // Looking at the direct children is enough, since they were built first and already carry
    // their own height. The node must have all its arguments before it is passed in.
    for (const auto& a : e->args) e->height = std::max(e->height, a->height + 1);
    if (e->height > kMaxHeight)
      Fail("Ausdruck tiefer als " + IntToStr(kMaxHeight) + " Ebenen", Cur().line, Cur().column);
    return e;
  }

  std::unique_ptr<TExpr> Binary(EK kind, int op, int line, std::unique_ptr<TExpr> a,
                                std::unique_ptr<TExpr> b) {
    // Arithmetic of constants is done once here, so that constants may be declared by it; one
    // that fails is left to fail where the script runs it.
    if (kind == EK::Binary && a->kind == EK::Const && b->kind == EK::Const) {
      try {
        return Constant(VarBinaryOp(a->value, b->value, static_cast<TVarOp>(op), script_.Settings), line);
      } catch (const Exception&) {
      }
    }
    auto e = std::make_unique<TExpr>();
    e->kind = kind;
    e->op = op;
    e->line = line;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return Sealed(std::move(e));
  }

  bool RelOp(CmpOp* op) const {
    static const std::pair<const char*, CmpOp> kOps[] = {{"=", CmpOp::Eq},  {"<>", CmpOp::Ne},
                                                         {"<", CmpOp::Lt},  {">", CmpOp::Gt},
                                                         {"<=", CmpOp::Le}, {">=", CmpOp::Ge}};
    for (const auto& [s, o] : kOps)
      if (IsSym(s)) {
        *op = o;
        return true;
      }
    return false;
  }

  // Lowest stage of precedence: comparisons here, "+ - or xor" in ParseSimple, the other binary
  // operators including "and" in ParseTerm, signs and "not" in ParseFactor. Because "and" binds
  // tighter than ">", "a > 0 and b > 0" reads as a > (0 and b) followed by a second ">", and is
  // refused as a chain; it needs parentheses.
  std::unique_ptr<TExpr> ParseExpression() {
    TDepth depth(*this);
    auto left = ParseSimple();
    CmpOp op;
    if (RelOp(&op)) {
      const int line = Cur().line;
      Next();
      auto right = ParseSimple();
      left = Binary(EK::Compare, static_cast<int>(op), line, std::move(left), std::move(right));
      if (RelOp(&op)) Fail("Vergleiche lassen sich nicht verketten", Cur().line, Cur().column);
    }
    // Names a trailing "in", "is", "^" or "[" as unsupported before the caller merely misses its
    // ";" or ")".
    CheckRefused();
    return left;
  }

  std::unique_ptr<TExpr> ParseSimple() {
    auto left = ParseTerm();
    while (true) {
      const int line = Cur().line;
      if (IsSym("+") || IsSym("-")) {
        const TVarOp op = IsSym("+") ? TVarOp::Add : TVarOp::Subtract;
        Next();
        // Taking the result back into left makes the operators group to the left: 10 - 4 - 3 is
        // (10 - 4) - 3 = 3. Each round puts the old tree one level lower, which is the growth
        // Sealed limits.
        left = Binary(EK::Binary, static_cast<int>(op), line, std::move(left), ParseTerm());
      } else if (IsWord("OR")) {
        Next();
        left = Binary(EK::OrElse, 0, line, std::move(left), ParseTerm());
      } else if (IsWord("XOR")) {
        Next();
        left = Binary(EK::Binary, static_cast<int>(TVarOp::Xor), line, std::move(left), ParseTerm());
      } else {
        return left;
      }
    }
  }

  std::unique_ptr<TExpr> ParseTerm() {
    auto left = ParseFactor();
    while (true) {
      const int line = Cur().line;
      TVarOp op;
      if (IsSym("*")) {
        op = TVarOp::Multiply;
      } else if (IsSym("/")) {
        op = TVarOp::Divide;
      } else if (IsWord("DIV")) {
        op = TVarOp::IntDivide;
      } else if (IsWord("MOD")) {
        op = TVarOp::Modulus;
      } else if (IsWord("SHL")) {
        op = TVarOp::Shl;
      } else if (IsWord("SHR")) {
        op = TVarOp::Shr;
      } else if (IsWord("AND")) {
        Next();
        // "and" has its own node kind with op 0, as has "or" with OrElse, so neither is folded
        // even when both sides are constant.
        left = Binary(EK::AndThen, 0, line, std::move(left), ParseFactor());
        continue;
      } else {
        return left;
      }
      Next();
      left = Binary(EK::Binary, static_cast<int>(op), line, std::move(left), ParseFactor());
    }
  }

  std::unique_ptr<TExpr> Constant(Variant v, int line) {
    auto e = std::make_unique<TExpr>();
    e->kind = EK::Const;
    e->line = line;
    e->value = std::move(v);
    return e;
  }

  // Reads one operand with its signs. The token is copied, so its text and position stay at hand
  // after Next().
  std::unique_ptr<TExpr> ParseFactor() {
    CheckRefused();
    const TToken t = Cur();
    switch (t.kind) {
      case TK::Int:
        Next();
        return Constant(
            t.i >= INT32_MIN && t.i <= INT32_MAX ? Variant(static_cast<int32_t>(t.i)) : Variant(t.i), t.line);
      case TK::Real:
        Next();
        return Constant(Variant(t.d), t.line);
      case TK::Str:
        Next();
        return Constant(Variant(t.text), t.line);
      case TK::End:
        ExpectFailed("Ausdruck");
      case TK::Sym: {
        if (t.text == "(") {
          Next();
          auto e = ParseExpression();
          Expect(")");
          return e;
        }
        if (t.text == "-" || t.text == "+") {
          TDepth depth(*this);
          Next();
          // The sign applies to the next factor only, so "-a * b" is (-a) * b. Repeated signs
          // recurse through here, which is why each one takes a level.
          auto operand = ParseFactor();
          if (operand->kind == EK::Const && t.text == "-") {
            const Variant& v = operand->value;
            if (v.VType() == varInteger || v.VType() == varInt64 || v.VType() == varDouble) {
              if (v.VType() == varDouble) return Constant(Variant(-v.AsDouble()), t.line);
              // INT64_MIN has no positive counterpart and negating it would overflow; it can come
              // from $8000000000000000. It is left to the Unary node below.
              if (v.AsInt64() != INT64_MIN) {
                const int64_t n = -v.AsInt64();
                // The size is chosen anew after negation: 2147483648 was read as a 64-bit value,
                // but -2147483648 fits into 32 bits again.
                return Constant(
                    n >= INT32_MIN && n <= INT32_MAX ? Variant(static_cast<int32_t>(n)) : Variant(n), t.line);
              }
            }
          }
          auto e = std::make_unique<TExpr>();
          e->kind = EK::Unary;
          e->op = static_cast<int>(t.text == "-" ? UnOp::Neg : UnOp::Plus);
          e->line = t.line;
          e->args.push_back(std::move(operand));
          return Sealed(std::move(e));
        }
        ExpectFailed("Ausdruck");
      }
      case TK::Name:
        break;
    }
    if (t.text == "NOT") {
      TDepth depth(*this);
      Next();
      auto e = std::make_unique<TExpr>();
      e->kind = EK::Unary;
      e->op = static_cast<int>(UnOp::Not);
      e->line = t.line;
      e->args.push_back(ParseFactor());
      return Sealed(std::move(e));
    }
    if (t.text == "TRUE" || t.text == "FALSE") {
      Next();
      return Constant(Variant(t.text == "TRUE"), t.line);
    }
    if (IsKeyword(t.text)) ExpectFailed("Ausdruck");
    Next();
    const TName n = Lookup(t.text);
    switch (n.kind) {
      case NK::None:
        Undeclared(t);
      case NK::Class:
        if (IsSym(".")) {
          Next();
          // "Create" is not in kRefusedWords, so a constructor call is recognised by hand here.
          // Any other use of a class name in an expression gets the general message that follows.
          if (IsWord("CREATE")) Fail("'constructor' wird nicht unterstützt", t.line, t.column);
        }
        Fail("'" + t.raw + "' wird hier nicht unterstützt", t.line, t.column);
      case NK::Routine:
      case NK::Builtin: {
        if (n.kind == NK::Routine && n.index == routineIndex_ && !IsSym("(") &&
            prog_.routines[n.index].paramCount > 0)
          return MakeVar(EK::Local, routine_->resultSlot, t.line);
        if (n.kind == NK::Routine ? !prog_.routines[n.index].isFunction : !Builtins()[n.index].isFunction)
          Fail("'" + t.raw + "' liefert keinen Wert", t.line, t.column);
        return ParseCall(t, n);
      }
      case NK::Global:
      case NK::Local: {
        const TSlot& s = n.kind == NK::Global ? prog_.globals[n.index] : routine_->frame[n.index];
        // The value of a constant is copied into the tree, so reading it needs no slot and it can
        // take part in folding.
        if (s.isConst) return Constant(s.init, t.line);
        auto e = MakeVar(n.kind == NK::Global ? EK::Global : EK::Local, n.index, t.line);
        if (IsSym(".")) return ParseProperty(std::move(e));
        return e;
      }
    }
    return nullptr;
  }

  static constexpr int kMaxHeight = 256;

  TfsScript& script_;
  TProgram& prog_;
  std::vector<TToken> toks_;
  size_t pos_ = 0;
  int depth_ = 0;
  int loops_ = 0;
  // Set together with routineIndex_ while a routine is being read, null and -1 otherwise. It
  // points into prog_.routines and does not own the routine.
  TRoutine* routine_ = nullptr;
  int routineIndex_ = -1;
};

}  // namespace

// Expects the name in upper case. CARDINAL and LONGWORD map to Int64 because their upper half does
// not fit into a signed 32-bit Integer. Unknown names give Variant, so callers that must tell them
// apart have to check the name, as ParseType does.
TType TypeOfName(const AnsiString& upper) {
  static const std::pair<const char*, TType> kTypes[] = {
      {"INTEGER", TType::Integer},   {"LONGINT", TType::Integer},   {"CARDINAL", TType::Int64},
      {"SMALLINT", TType::Integer},  {"SHORTINT", TType::Integer},  {"BYTE", TType::Integer},
      {"WORD", TType::Integer},      {"LONGWORD", TType::Int64},    {"INT64", TType::Int64},
      {"EXTENDED", TType::Real},     {"DOUBLE", TType::Real},       {"REAL", TType::Real},
      {"SINGLE", TType::Real},       {"CURRENCY", TType::Real},     {"TDATETIME", TType::Date},
      {"TDATE", TType::Date},        {"TTIME", TType::Date},        {"STRING", TType::String},
      {"ANSISTRING", TType::String}, {"WIDESTRING", TType::String}, {"SHORTSTRING", TType::String},
      {"CHAR", TType::Char},         {"ANSICHAR", TType::Char},     {"BOOLEAN", TType::Boolean},
      {"VARIANT", TType::Variant}};
  for (const auto& [name, type] : kTypes)
    if (upper == name) return type;
  return TType::Variant;
}

// The old program is dropped before anything is checked, so after a failed compile the script has
// no program rather than an outdated one. Errors are reported through SetError; only a complete
// parse hands over a new program.
void TProgram::Compile(TfsScript& script) {
  script.program_.reset();
  script.SetError(TfsErrorKind::None, "", 0, 0);
  if (!SameText(script.SyntaxType, "PascalScript")) {
    script.SetError(TfsErrorKind::Compile, "Syntax '" + script.SyntaxType + "' wird nicht unterstützt", 1, 1);
    return;
  }
  if (script.Lines.size() > static_cast<size_t>(TfsScript::kMaxSourceLength)) {
    script.SetError(TfsErrorKind::Compile,
                    "Skript länger als " + IntToStr(TfsScript::kMaxSourceLength) + " Zeichen", 1, 1);
    return;
  }
  auto prog = std::make_unique<TProgram>();
  for (const TfsScript::THostVariable& v : script.vars_) {
    TSlot s;
    s.name = UpperCase(v.name);
    s.type = v.isObject ? TType::Object : TypeOfName(UpperCase(v.typeName));
    // Host variables take the first global slots in the order of vars_, so slot i belongs to entry
    // i. Script globals are appended behind them.
    prog->globals.push_back(std::move(s));
  }
  // Has to be set before parsing, since CheckNew uses it to tell host variables from the script's
  // own.
  prog->hostCount = static_cast<int>(prog->globals.size());
  try {
    TParser parser(script, *prog, Tokenize(script.Lines));
    parser.ParseProgram();
  } catch (const TCompileError& e) {
    // The return below frees the half-built program together with prog, so none of it reaches the
    // script.
    script.SetError(TfsErrorKind::Compile, e.text, e.line, e.column);
    return;
  }
  script.program_ = std::move(prog);
}

}  // namespace fsscript
