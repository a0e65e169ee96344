/*
 * Runs short Pascal-like scripts through TfsScript and compares their result, or the kind and text
 * of their error, with what is expected. RunPrice sets up a fresh script with its settings, the
 * input OrgPrice and the output Result, and RunScript executes it and folds value or error into an
 * Outcome. Compile errors, run errors and exhausted limits are separate kinds, since a script's
 * own try may catch a run error but not a limit. Later tests drive TfsScript directly, to see step
 * counts, host objects and what stays between runs.
 */
#include <gtest/gtest.h>

#include "platform/script/Script.h"

namespace {

struct Outcome {
  TfsErrorKind kind;
  AnsiString text;  // Result as text, "<Null>" for Null, or the error message
};

TFormatSettings SettingsWith(char decimal) {
  TFormatSettings s;
  s.DecimalSeparator = decimal;
  // Takes the other of the two characters, so that decimal and thousand separators can't coincide.
  s.ThousandSeparator = decimal == ',' ? '.' : ',';
  return s;
}

// Needs a variable named Result in the script. After a failed Execute that variable isn't read;
// the error takes its place.
Outcome RunScript(TfsScript& script) {
  if (!script.Execute()) return {script.ErrorKind(), script.ErrorMsg()};
  const Variant r = script.GetVariable("Result");
  // VarToStr would turn Null into an empty text, so Null gets a mark of its own. The script's
  // settings are passed on so that a real shows the separator the script worked with.
  return {TfsErrorKind::None, r.IsNull() ? AnsiString("<Null>") : VarToStr(r, script.Settings)};
}

Outcome RunPrice(const AnsiString& text, const Variant& orgPrice, char decimal = ',') {
  TfsScript script;
  script.Settings = SettingsWith(decimal);
  script.Lines = text;
  script.AddVariable("OrgPrice", "Variant", orgPrice);
  // Starts as Null, so a script that assigns nothing is seen as "<Null>".
  script.AddVariable("Result", "Variant", Null());
  return RunScript(script);
}

constexpr TfsErrorKind kOk = TfsErrorKind::None;
constexpr TfsErrorKind kCompile = TfsErrorKind::Compile;
constexpr TfsErrorKind kRun = TfsErrorKind::Run;
constexpr TfsErrorKind kLimit = TfsErrorKind::Limit;

TEST(Script, TableOfScripts) {
  struct Case {
    // Precedence is Pascal's: "1 shl 4 or 1 xor 3" is 16, then 17, then 18, as shl binds tighter
    // while or and xor go left to right. div cuts towards zero and mod takes the sign of the left
    // side, so -7 gives -3 and -1 with 2. The for loop over n makes three rounds although n grows,
    // hence 6.
    const char* text;
    // Given as text in some cases to show when a text counts as a number. With a number on the
    // other side it is converted: '1' + 2 is 3 and '10' > 9 holds. Two texts stay texts: '1' + '2'
    // is "12", and '10' sorts before '9'. Null makes a sum Null, while an unset Variant acts as 0
    // or as an empty text.
    Variant orgPrice;
    // The text "12,5" is a number under ',' but a run error under '.'; there is no fallback to the
    // other separator.
    char decimal;
    TfsErrorKind kind;
    // Compile errors name line and column, run and limit errors the line alone. In the recursion
    // case Twice makes k 10, so Fact(5) + 10 + 4 gives 134. The loop with continue and break adds
    // 1, 2, 4 and 5 to 12. A date plus 1 comes out as the plain number 45352, while a TDate
    // variable keeps its type and prints as a date.
    const char* expected;
  } cases[] = {
      // Lexis: any letter case, comments, strings with codes, numbers, text after the end.
      {"BEGIN {a} (* b *) // c\n result := $FF + 2E-3; End. )) anything", 0, '.', kOk, "255.002"},
      {"begin Result := 'it''s'#65#$42; end", 0, ',', kOk, "it'sAB"},
      {"program P; const K = 3; L = K * 2 + 1; begin Result := L * 2 end.", 0, ',', kOk, "14"},
      // Precedence.
      {"begin Result := not (1 > 2) and (2 > 1) or false; end.", 0, ',', kOk, "True"},
      {"begin Result := not true or true; end.", 0, ',', kOk, "True"},
      {"begin Result := 2 + 3 * 4 - 10 div 3; end.", 0, ',', kOk, "11"},
      {"begin Result := IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2) + ' ' + IntToStr(7 mod -2); end.", 0,
       ',', kOk, "-3 -1 1"},
      {"begin Result := 7 / 2; end.", 0, ',', kOk, "3,5"},
      {"begin Result := 1 shl 4 or 1 xor 3; end.", 0, ',', kOk, "18"},
      {"begin Result := (6 and 3) + not 0; end.", 0, ',', kOk, "1"},
      {"begin Result := 1 < 2 < 3; end.", 0, ',', kCompile,
       "Zeile 1, Spalte 23: Vergleiche lassen sich nicht verketten"},
      // Short-circuit on Booleans.
      {"var x: Integer; begin Result := (x <> 0) and (10 div x > 1); end.", 0, ',', kOk, "False"},
      {"var x: Integer; begin Result := (x = 0) or (10 div x > 1); end.", 0, ',', kOk, "True"},
      // Texts and numbers; OrgPrice arrives as text under either separator.
      {"begin Result := OrgPrice * 1.1; end.", "100", ',', kOk, "110"},
      {"begin Result := OrgPrice * 2; end.", "12,5", ',', kOk, "25"},
      {"begin Result := OrgPrice * 2; end.", "12.5", '.', kOk, "25"},
      {"begin Result := OrgPrice + 1; end.", "12,5", ',', kOk, "13,5"},
      {"begin Result := OrgPrice + ' EUR'; end.", "12,5", ',', kOk, "12,5 EUR"},
      {"begin Result := '1' + '2'; end.", 0, ',', kOk, "12"},
      {"begin Result := '1' + 2; end.", 0, ',', kOk, "3"},
      {"begin Result := '10' > 9; end.", 0, ',', kOk, "True"},
      {"begin Result := '10' > '9'; end.", 0, ',', kOk, "False"},
      {"begin Result := OrgPrice * 2; end.", "12,5", '.', kRun,
       "Zeile 1: '12,5' ist kein gültiger Gleitkommawert"},
      {"begin Result := 0.1 + 0.2; end.", 0, ',', kOk, "0,3"},
      {"begin Result := +OrgPrice; end.", "1E400", ',', kRun, "Zeile 1: Gleitkommaüberlauf"},
      {"var x: Extended; begin x := 1.5; Result := FloatToStr(x) + 'x'; end.", 0, ',', kOk, "1,5x"},
      // Null and Empty.
      {"begin Result := Null + 1; end.", 0, ',', kOk, "<Null>"},
      {"begin Result := (Null = Null) and not (Null = 0) and VarIsNull(Null); end.", 0, ',', kOk, "True"},
      {"begin end.", 0, ',', kOk, "<Null>"},
      {"var v: Variant; begin Result := v + 1; end.", 0, ',', kOk, "1"},
      {"var v: Variant; begin Result := v + 'a'; end.", 0, ',', kOk, "a"},
      // Reals into integers round half to even; integer overflow.
      {"var i, j: Integer; begin i := 2.5; j := 3.5; Result := i * 10 + j; end.", 0, ',', kOk, "24"},
      {"var i: Integer; begin i := 2147483647;\n i := i + 1; end.", 0, ',', kRun,
       "Zeile 2: Integer-Überlauf"},
      {"begin Result := 9223372036854775807 + 1; end.", 0, ',', kRun, "Zeile 1: Integer-Überlauf"},
      // case on ordinals and texts, with lists, ranges and else.
      {"begin case 7 of 1..5: Result := 'a'; 6, 7: Result := 'b'; else Result := 'c'; end; end.", 0, ',', kOk,
       "b"},
      {"begin case 9 of 1..5: Result := 'a'; 6, 7: Result := 'b'; else Result := 'c' end; end.", 0, ',', kOk,
       "c"},
      {"begin case 'm' of 'a'..'k': Result := 1; 'l'..'z': Result := 2; end; end.", 0, ',', kOk, "2"},
      // Loops and their exits; for bounds are read once.
      {"var i, s: Integer; begin for i := 1 to 10 do begin if i = 3 then continue; if i = 6 then break; "
       "s := s + i; end; Result := s; end.",
       0, ',', kOk, "12"},
      {"var i: Integer; begin repeat i := i + 1; until i >= 5; while i > 0 do i := i - 2; Result := i; end.",
       0, ',', kOk, "-1"},
      {"var i, n: Integer; begin n := 3; for i := n downto 1 do n := n + 1; Result := n; end.", 0, ',', kOk,
       "6"},
      {"procedure P; begin Result := 1; exit; Result := 2; end; begin P; end.", 0, ',', kOk, "1"},
      // var parameters, recursion, the function's name as its result.
      {"procedure Twice(var x: Integer); begin x := x * 2; end;\n"
       "function Fact(n: Integer): Integer; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); "
       "end;\n"
       "function Four: Integer; begin Four := 4; end;\n"
       "var k: Integer; begin k := 5; Twice(k); Result := Fact(k div 2) + k + Four; end.",
       0, ',', kOk, "134"},
      // try catches run errors, not the budget.
      {"var x: Integer; begin try Result := 1 / x; except Result := 'caught'; end; end.", 0, ',', kOk,
       "caught"},
      {"begin try Result := 1; finally Result := Result + 1; end; end.", 0, ',', kOk, "2"},
      {"begin try while true do ; except Result := 'caught'; end; end.", 0, ',', kLimit,
       "Zeile 1: Schrittbudget von 100000 Schritten erschöpft"},
      {"begin\n  Result := 1;\n  Result := 1 div 0;\nend.", 0, ',', kRun, "Zeile 3: Division durch Null"},
      {"var x: Extended; begin Result := 1 / x; end.", 0, ',', kRun,
       "Zeile 1: Gleitkommadivision durch Null"},
      // The math module and the run errors where hardware would give INF or NAN.
      {"begin Result := Log10(1000) + LogN(2, 8) + Ceil(1.2) + Floor(-1.2); end.", 0, ',', kOk, "6"},
      {"begin Result := Ln(0); end.", 0, ',', kRun, "Zeile 1: Ungültige Gleitkommaoperation"},
      {"begin Result := Sqrt(-1); end.", 0, ',', kRun, "Zeile 1: Ungültige Gleitkommaoperation"},
      {"begin Result := Ceil(1E20); end.", 0, ',', kRun, "Zeile 1: Ungültige Gleitkommaoperation"},
      {"begin Result := Exp(100000); end.", 0, ',', kRun, "Zeile 1: Gleitkommaüberlauf"},
      // Routines with the script's settings.
      {"begin Result := FormatFloat('0.00', 1234.5) + Format(' %d/%s', [3, 'x']) + Copy('abcdef', 2, 3); "
       "end.",
       0, ',', kOk, "1234,50 3/xbcd"},
      {"var s: String; begin s := 'Hallo'; Delete(s, 1, 1); Insert('W', s, 5); Result := UpperCase(s) + "
       "IntToStr(Pos('l', s)) + Chr(Ord('A') + 1); end.",
       0, ',', kOk, "ALLOW2B"},
      {"begin Result := EncodeDate(2024, 2, 29) + 1; end.", 0, ',', kOk, "45352"},
      {"var d: TDate; begin d := EncodeDate(2024, 2, 29); Result := d; end.", 0, ',', kOk, "29.02.2024"},
      {"begin Result := DateToStr(EncodeDate(2024, 2, 29)) + ' ' + IntToStr(DayOfWeek(EncodeDate(2024, 2, "
       "29))); end.",
       0, ',', kOk, "29.02.2024 5"},
      // Names are resolved in dead branches too.
      {"begin if false then Result := OrgPrce; end.", 0, ',', kCompile,
       "Zeile 1, Spalte 31: Bezeichner 'OrgPrce' nicht deklariert"},
      {"begin Result := 1", 0, ',', kCompile, "Zeile 1, Spalte 18: ';' erwartet, aber Textende gefunden"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunPrice(c.text, c.orgPrice, c.decimal);
    // The kind is checked as well as the text, because Outcome holds a result and an error message
    // in the same field.
    EXPECT_EQ(o.kind, c.kind) << c.text << "\n" << o.text;
    EXPECT_EQ(o.text, c.expected) << c.text;
  }
}

// The refusal has to come from Compile, before a statement has run, and the message must name the
// construct that was refused.
TEST(Script, RefusedConstructsFailToCompileNamingThem) {
  struct Case {
    const char* text;
    const char* named;
  } cases[] = {
      {"uses SysUtils; begin end.", "'uses'"},
      {"procedure P; external 'kernel32.dll'; begin end.", "'external'"},
      {"var a: array[0..2] of Integer; begin end.", "'array'"},
      {"var r: record x: Integer; end; begin end.", "'record'"},
      {"var s: set of Byte; begin end.", "'set'"},
      {"var p: ^Integer; begin end.", "'^'"},
      {"type C = class end; begin end.", "'type'"},
      {"begin with OrgPrice do Result := 1; end.", "'with'"},
      {"begin goto done; end.", "'goto'"},
      {"begin asm nop end; end.", "'asm'"},
      {"constructor Create; begin end; begin end.", "'constructor'"},
      {"var d: TDCDateEdit; begin d := TDCDateEdit.Create(nil); end.", "'constructor'"},
      {"begin ShowMessage('x'); end.", "'ShowMessage'"},
      {"var f: TForm; begin end.", "'TForm'"},
      {"begin AssignFile(f, 'c:\\x'); end.", "'AssignFile'"},
      {"begin WinExec('cmd', 0); end.", "'WinExec'"},
      {"var t: TRegistry; begin end.", "'TRegistry'"},
  };
  for (const Case& c : cases) {
    TfsScript script;
    script.Lines = c.text;
    script.AddVariable("OrgPrice", "Variant", 1);
    // With the class known, the Create case can't fail over an unknown type; what gets refused is
    // the constructor call.
    script.AddClass("TDCDateEdit", "TCustomEdit");
    EXPECT_FALSE(script.Compile()) << c.text;
    EXPECT_EQ(script.ErrorKind(), kCompile) << c.text;
    // Searches for the quoted name alone, as position and wording around it vary.
    EXPECT_NE(script.ErrorMsg().find(c.named), AnsiString::npos) << c.text << "\n" << script.ErrorMsg();
  }
}

TEST(Script, LimitsEndTheRunWithTheirOwnErrors) {
  // 100000 levels must end in an ordinary compile error at level 64, however long the text goes
  // on.
  AnsiString parens = "begin Result := " + AnsiString(100000, '(') + "1" + AnsiString(100000, ')') + "; end.";
  // Every call nests 60 parentheses deep: the nesting across calls ends the run.
  AnsiString deep = "function F(n: Integer): Integer; begin Result := " + AnsiString(60, '(') + "F(n + 1)" +
                    AnsiString(60, ')') + "; end; begin Result := F(0); end.";
  // Has no parentheses, so the nesting limit doesn't apply. The sum still grows one level deeper
  // with each "+x", and 50000 of them run into the separate limit of 256 for expressions.
  AnsiString chain = "var x: Integer; begin Result := x";
  for (int i = 0; i < 50000; ++i) chain += "+x";
  chain += "; end.";
  // The literal alone is as long as a script may be, so the statement around it pushes the text
  // over the limit.
  AnsiString longText = "begin Result := '" + AnsiString(TfsScript::kMaxSourceLength, 'x') + "'; end.";
  struct Case {
    // An AnsiString rather than a const char*, since several texts are put together above.
    AnsiString text;
    TfsErrorKind kind;
    // A part of the message, as the line number stands before it. The case that doubles s stops by
    // length and not by steps: 20 doublings reach 1048576 characters, which is still allowed, and
    // the 21st goes over. The procedure P calls itself inside try and except, yet the depth error
    // gets through.
    const char* message;
  } cases[] = {
      {"begin while true do Result := 1; end.", kLimit, "Schrittbudget von 100000 Schritten erschöpft"},
      {"var i: Integer; begin repeat i := i + 1 until false; end.", kLimit,
       "Schrittbudget von 100000 Schritten erschöpft"},
      {"function F(n: Integer): Integer; begin Result := F(n + 1); end; begin Result := F(0); end.", kLimit,
       "Aufruftiefe von 64 überschritten"},
      {"procedure P; begin try P; except end; end; begin P; end.", kLimit,
       "Aufruftiefe von 64 überschritten"},
      {"var s: String; begin s := 'x'; while true do s := s + s; end.", kLimit,
       "Text länger als 1048576 Zeichen"},
      {"begin Result := Format('%99999999d', [1]); end.", kLimit, "Formatbreite über 4096 Zeichen"},
      {deep, kLimit, "Aufruftiefe von 64 überschritten"},
      {parens, kCompile, "Verschachtelung tiefer als 64 Ebenen"},
      {"begin Result := " + AnsiString(1000, '-') + "1; end.", kCompile,
       "Verschachtelung tiefer als 64 Ebenen"},
      {chain, kCompile, "Ausdruck tiefer als 256 Ebenen"},
      {longText, kCompile, "Skript länger als 262144 Zeichen"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunPrice(c.text, 0);
    // Cut to 80 characters, because some of these texts run to hundreds of thousands.
    EXPECT_EQ(o.kind, c.kind) << c.text.substr(0, 80) << "\n" << o.text;
    EXPECT_NE(o.text.find(c.message), AnsiString::npos) << c.text.substr(0, 80) << "\n" << o.text;
  }
}

TEST(Script, BudgetCountsStatementsLoopTestsAndCalls) {
  TfsScript script;
  script.Lines = "procedure P; begin end; var i: Integer; begin for i := 1 to 10 do P; end.";
  ASSERT_TRUE(script.Execute()) << script.ErrorMsg();
  // the for statement, 10 loop tests, 10 call statements, 10 calls
  EXPECT_EQ(script.StepsUsed(), 31);
}

// Stands in for a control of the host program. It compares names with "DATE" alone, while the
// script writes date, Date and DATE, so the test also shows that names arrive in upper case.
class TFakeEdit : public TfsHostObject {
 public:
  AnsiString ClassName() const override { return "TDCDateEdit"; }
  Variant GetProperty(const AnsiString& name) override {
    // Any other name reads as 0, which is why e.Other adds nothing to the script's sum.
    return name == "DATE" ? Variant(VarDateTime{date}) : Variant(static_cast<int32_t>(0));
  }
  void SetProperty(const AnsiString& name, const Variant& value) override {
    // Writes to other names are dropped without an error.
    if (name == "DATE") date = value.AsDouble();
  }
  TDateTime date = 45000;
};

TEST(Script, HostObjectsAndClasses) {
  // The script is handed the address, so the object is declared first and outlives it.
  TFakeEdit edit;
  TfsScript script;
  script.Settings = SettingsWith(',');
  // Makes the type name known, so that the script may declare a variable of it.
  script.AddClass("TDCDateEdit", "TCustomEdit");
  script.AddObject("DateEdit1", &edit);
  script.AddVariable("Result", "Variant", Null());
  script.Lines =
      "var e: TDCDateEdit;\n"
      "begin e := DateEdit1; e.date := e.Date + 1; Result := DateEdit1.DATE - 45000 + e.Other; end.";
  const Outcome o = RunScript(script);
  EXPECT_EQ(o.kind, kOk) << o.text;
  EXPECT_EQ(o.text, "1");
  // e refers to the host's object and holds no copy: setting e.date to 45000 + 1 changes edit
  // itself. Reading it back through DateEdit1 gives 45001 - 45000 + 0, hence the result "1".
  EXPECT_EQ(edit.date, 45001);

  script.Lines = "begin DateEdit1.Clear(); end.";
  EXPECT_FALSE(script.Compile());
  // Column 17 is where Clear begins, behind the dot. The call is refused at compile time, so the
  // host object isn't asked.
  EXPECT_EQ(script.ErrorMsg(), "Zeile 1, Spalte 17: Methodenaufrufe werden nicht unterstützt");
}

TEST(Script, EachRunStartsFreshAndReportsItsLines) {
  TfsScript script;
  script.AddVariable("Flag", "Boolean", true);
  script.AddVariable("Result", "Variant", Null());
  script.Lines = "var n: Integer;\nbegin\n  n := n + 1;\n  if Flag then Result := n;\nend.";
  std::vector<int> lines;
  // Holds a reference to lines and stays set, so the later runs append as well; the list has to be
  // compared before them.
  script.OnRunLine = [&](int line) { lines.push_back(line); };
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(script.Execute()) << script.ErrorMsg();
    // Names are looked up without regard to case here too.
    EXPECT_EQ(VarToStr(script.GetVariable("result")), "1");
    // n is the script's own variable and can be read after the run. It is 1 in the second round as
    // well, since it starts from 0 again instead of counting on to 2.
    EXPECT_EQ(VarToStr(script.GetVariable("N")), "1");
  }
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 4, 3, 4, 4}));

  // A value set from outside holds for the next run. With Flag false the script leaves Result
  // alone.
  script.SetVariable("Flag", false);
  ASSERT_TRUE(script.Execute());
  // Null rather than the 1 of the run before: Execute puts Result back to the value it was
  // registered with.
  EXPECT_TRUE(script.GetVariable("Result").IsNull());

  // A new text is compiled before it runs.
  script.Lines = "begin Result := 2 * 3; end.";
  // No Compile call is needed after changing Lines. A 1 or Null here would mean that the earlier
  // program had run again.
  ASSERT_TRUE(script.Execute()) << script.ErrorMsg();
  EXPECT_EQ(VarToStr(script.GetVariable("Result")), "6");
}

}  // namespace
