// The price-script runner: fill data, script object, EvaluateScript and the debugging hook.
#include <gtest/gtest.h>

#include <vector>

#include "core/UPriceScript.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Gives each test the same separators whatever the process had before. SetUp copies FormatSettings
// before it changes them and TearDown puts the copy back, so a test may switch separators freely.
class PriceScript : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = FormatSettings;
    DecimalSeparator = ',';
    ThousandSeparator = '.';
  }
  void TearDown() override {
    FormatSettings = saved_;
    // DebuggingHook stores lambdas here that capture its locals by reference; a fresh simulator
    // drops them, or a later script run could call into a stack frame that is gone.
    ScriptSimulator = TScriptSimulator();
  }

 private:
  TFormatSettings saved_;
};

// Names and values are matched by index. A name without a value counts as 0, so A + B gives 5,
// while the row with a Null value fails like the one with the misspelt name.
TEST_F(PriceScript, EvaluateScriptResults) {
  struct {
    char decimal;
    AnsiString script;
    std::vector<AnsiString> names;
    std::vector<Variant> values;
    bool ok;
    AnsiString result;  // as text with the decimal comma; "<null>" for Null
  } cases[] = {
      {',', "", {"OrgPrice"}, {Variant("1")}, true, "<null>"},
      {',', "begin end.", {"OrgPrice"}, {Variant("1")}, true, "<null>"},
      {',', "begin Result := OrgPrice * 1.1; end.", {"OrgPrice"}, {Variant("100")}, true, "110"},
      {',', "begin Result := OrgPrice * 2; end.", {"OrgPrice"}, {Variant("12,5")}, true, "25"},
      {'.', "begin Result := OrgPrice * 2; end.", {"OrgPrice"}, {Variant("12.5")}, true, "25"},
      {',', "begin Result := OrgPrice + 'x'; end.", {"OrgPrice"}, {Variant("12,5")}, true, "12,5x"},
      {',', "begin Result := A + B; end.", {"A", "B"}, {Variant(int32_t(5))}, true, "5"},  // B missing: 0
      {',', "begin Result := OrgPrice; end.", {"OrgPrice"}, {Null()}, false, "<null>"},    // Null not added
      {',', "begin Result := OrgPrce; end.", {"OrgPrice"}, {Variant("1")}, false, "<null>"},
      {',', "begin Result := 1; Result := Result div 0; end.", {}, {}, false, "<null>"},
      {',', "begin Result := 0; while True do Result := Result + 1; end.", {}, {}, false, "<null>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.c_str());
    DecimalSeparator = c.decimal;
    // Starts with a text that no row expects, so the "<null>" rows prove that the call itself sets
    // Null, after a failure as well as after a script that never assigns Result.
    Variant result = Variant("unchanged");
    EXPECT_EQ(EvaluateScript(c.script, c.names, result, c.values), c.ok);
    DecimalSeparator = ',';
    EXPECT_EQ(result.IsNull() ? AnsiString("<null>") : VarToStr(result), c.result);
  }
}

// A script run again is not parsed again, yet every run starts from its own values, and a
// text compiled with other variables or separators is compiled for the new ones.
TEST_F(PriceScript, RunsAgainStartFresh) {
  // n has no start value in the script and is expected to be 0 at the start of each run: 2,5 * 1 =
  // 2,5. Were n kept, the second row would give 2,5 * 2 = 5.
  const AnsiString counter = "var n: Integer; begin n := n + 1; Result := OrgPrice * n; end.";
  // The order of the rows matters, since they share one script text. The repeat follows directly
  // on the first run, the row with Other must not find OrgPrice from earlier runs, and the last
  // row shows that two failures leave the script usable.
  struct {
    char decimal;
    std::vector<AnsiString> names;
    Variant value;
    bool ok;
    AnsiString result;
  } cases[] = {
      {',', {"OrgPrice"}, Variant("2,5"), true, "2,5"}, {',', {"OrgPrice"}, Variant("2,5"), true, "2,5"},
      {',', {"OrgPrice"}, Variant("4"), true, "4"},     {'.', {"OrgPrice"}, Variant("2.5"), true, "2,5"},
      {',', {"Other"}, Variant("4"), false, "<null>"},  {',', {"OrgPrice"}, Variant("x"), false, "<null>"},
      {',', {"OrgPrice"}, Variant("3"), true, "3"},
  };
  for (const auto& c : cases) {
    DecimalSeparator = c.decimal;
    Variant result;
    AnsiString error;
    EXPECT_EQ(EvaluateScript(counter, c.names, result, {c.value}, error), c.ok) << error;
    DecimalSeparator = ',';
    EXPECT_EQ(result.IsNull() ? AnsiString("<null>") : VarToStr(result), c.result) << VarToStr(c.value);
  }
}

// The global unit's classes are seen by every script while their module is there, also by a
// script parsed before the module came or went.
TEST_F(PriceScript, GlobalUnitModules) {
  struct Module : TfsRTTIModule {
    std::vector<std::pair<AnsiString, AnsiString>> ClassNames() const override {
      return {{"TPane", "TObject"}};
    }
  } module;
  const AnsiString script = "var P: TPane; begin Result := 1; end.";
  Variant result;
  AnsiString error;
  EXPECT_FALSE(EvaluateScript(script, {}, result, {}, error));
  EXPECT_NE(error.find("TPane"), AnsiString::npos) << error;
  // This passes the address of a local object, so the module has to be removed before the function
  // ends. The checks in between are EXPECT rather than ASSERT, so a failure can't skip the
  // removal.
  fsAddModule(&module);
  EXPECT_TRUE(EvaluateScript(script, {}, result, {}, error)) << error;
  EXPECT_TRUE(EvaluateScript(script, {}, result, {}, error)) << error;
  fsRemoveModule(&module);
  EXPECT_FALSE(EvaluateScript(script, {}, result, {}, error));
  EXPECT_TRUE(fsGlobalModules().empty());
}

TEST_F(PriceScript, ErrorTextIsMessageAndCode) {
  Variant result;
  AnsiString error;
  const AnsiString script = "begin\n  Result := OrgPrce;\nend.";
  EXPECT_FALSE(EvaluateScript(script, {"OrgPrice"}, result, {Variant("1")}, error));
  EXPECT_EQ(error.rfind("Zeile 2, Spalte ", 0), 0u) << error;
  EXPECT_NE(error.find("Bezeichner 'OrgPrce' nicht deklariert"), AnsiString::npos) << error;
  // The source stands unchanged at the end of the text: the last script.size() + 6 characters are
  // the 6 of "Code: " and then the script.
  EXPECT_EQ(error.substr(error.size() - script.size() - 6), "Code: " + script);
  // A fault while running is reported with its line but no column, unlike the undeclared name
  // above.
  EXPECT_FALSE(EvaluateScript("begin\nResult := 1 div 0;\nend.", {}, result, {}, error));
  EXPECT_EQ(error.rfind("Zeile 2: Division durch Null", 0), 0u) << error;
  EXPECT_TRUE(EvaluateScript("begin Result := 1; end.", {}, result, {}, error));
  EXPECT_EQ(error, "");
}

// The type name decides the conversion. For a boolean the text "1" becomes True while "0" and "ja"
// become False; an empty text becomes 0 for Extended but stays empty for Variant. Null is skipped
// unless force is set.
TEST_F(PriceScript, FillDataVariables) {
  struct {
    AnsiString type;
    bool force;
    Variant value;
    bool added;
    AnsiString stored;  // VarToStr of the stored value
  } cases[] = {
      {"Boolean", false, Variant(true), true, "True"},  // keeps its truth
      {"boolean", false, Variant("1"), true, "True"},
      {"boolean", false, Variant("0"), true, "False"},
      {"boolean", false, Variant("ja"), true, "False"},
      {"boolean", false, Null(), false, ""},
      {"boolean", true, Null(), true, ""},
      {"Extended", false, Variant(""), true, "0"},
      {"TDate", false, Variant("2,5"), true, "2,5"},
      {"Variant", false, Variant(""), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.c_str());
    TFillData fill;
    fill.AddVariable("X", c.type, c.force, c.value);
    ASSERT_EQ(fill.Variables.size(), c.added ? 1u : 0u);
    if (c.added) {
      EXPECT_EQ(VarToStr(fill.Variables[0].Value), c.stored);
    }
  }
  TFillData fill;
  fill.AddVariable("Preis", "Variant", false, Variant("1"));
  // The same name in other case replaces type and value of the first entry instead of adding a
  // second one.
  fill.AddVariable("PREIS", "Extended", false, Variant(""));
  ASSERT_EQ(fill.Variables.size(), 1u);
  EXPECT_EQ(fill.Variables[0].TypeName, "Extended");
  EXPECT_EQ(VarToStr(fill.Variables[0].Value), "0");
  fill.Clear();
  EXPECT_TRUE(fill.Variables.empty());
}

// The script reads its numbers with the fill data's separators; the process keeps its own.
TEST_F(PriceScript, SeparatorsComeFromTheFillData) {
  TFillData fill;
  fill.DecimalSeparator = '.';
  fill.AddVariable("A", "Variant", false, Variant("2.5"));
  fill.AddVariable("B", "Boolean", false, Variant(true));
  fill.Classes.push_back({"TObject", "TThing"});
  TScript script("var T: TThing; begin if B then A := A * 2; end.", &fill);
  // Set after the script object was built, so the empty text at the end shows that Run clears it
  // through the pointer it was given. fill therefore has to outlive script.
  fill.ErrorText = "old";
  EXPECT_TRUE(script.Run()) << fill.ErrorText;
  EXPECT_EQ(DecimalSeparator, ',');
  EXPECT_EQ(VarToStr(script.Script().GetVariable("A")), "5");
  EXPECT_EQ(fill.ErrorText, "");
}

TEST_F(PriceScript, DebuggingHook) {
  std::vector<int> lines;
  AnsiString error;
  int tag = 0;
  ScriptSimulator.OnLine = [&](int line) { lines.push_back(line); };
  ScriptSimulator.AfterRun = [&](const AnsiString& e, int t) {
    error = e;
    tag = t;
  };
  ScriptSimulator.Tag = 7;
  Variant result;
  const AnsiString failing =
      "begin\nResult := 1;\nResult := Result div 0; // a long comment after the fault\nend.";
  EXPECT_FALSE(EvaluateScript(failing, {}, result, {}));
  EXPECT_TRUE(lines.empty());  // not enabled: untouched
  EXPECT_EQ(tag, 0);

  ScriptSimulator.Enabled = true;
  EXPECT_FALSE(EvaluateScript(failing, {}, result, {}));
  EXPECT_EQ(lines, (std::vector<int>{2, 3}));
  EXPECT_EQ(tag, 7);
  // Message and source together are longer than this, as the long comment in the script ensures;
  // the hook receives the first 50 characters.
  EXPECT_EQ(error.size(), 50u);
  EXPECT_EQ(error.rfind("Zeile 3: Division durch Null", 0), 0u) << error;
  EXPECT_TRUE(EvaluateScript("begin Result := 1; end.", {}, result, {}));
  EXPECT_EQ(error, "");
}

}  // namespace
