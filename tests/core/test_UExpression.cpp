/*
 * Feeds texts to the arithmetic evaluator and compares the value, the kind of error and the
 * reported position. A broken text still has a defined value, so the tables hold value and error
 * side by side. The accepted decimal sign comes from the global DecimalSeparator: the large table
 * needs a comma, and one test switches to a point and back. Nesting is bounded by MaxExprDepth,
 * which is tried at the limit, one level above it and far beyond.
 */
#include <gtest/gtest.h>

#include "core/UExpression.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct ExprCase {
  AnsiString text;
  Extended value;
  TExprError error;
};

// Decimal comma, as the process runs in euro mode.
const ExprCase commaCases[] = {
    // precedence, associativity, brackets, signs
    {"1+2*3", 7, exNone},
    {"(1+2)*3", 9, exNone},
    {"2+3*4^2", 50, exNone},
    {"2-3-4", -5, exNone},
    {"100/10/2", 5, exNone},
    {"2^3^2", 512, exNone},
    {"7%3", 1, exNone},
    {"-7%3", -1, exNone},
    {"7,9%2", 1, exNone},
    {"2*-3", -6, exNone},
    {"2^-1", 0.5, exNone},
    {"(-2)^2", -4, exNone},
    {"-2^2", -4, exNone},
    {"0^0", 1, exNone},
    {"0^3", 0, exNone},
    {"3*(2+(1+1))", 12, exNone},
    {"+4", 4, exNone},
    {"1E2+1", 101, exNone},
    {"1e2", 100, exNone},
    {",5*2", 1, exNone},
    {"2,5*2", 5, exNone},
    // words and units around numbers do no harm, glued to a number they do
    {"12 mm*2", 24, exNone},
    {"Preis 10 EUR * 2 Stk", 20, exNone},
    {"12mm*2", 0, exBadNumber},
    {"1.5", 0, exBadNumber},
    // the specified results of broken texts, now with their error
    {"10/0", 10, exDivisionByZero},
    {"7%0", 7, exDivisionByZero},
    {"7%0,5", 7, exDivisionByZero},
    {"10/0*2", 20, exDivisionByZero},
    {"1+10/0+5", 11, exDivisionByZero},
    {"5+", 5, exMissingOperand},
    {"5*", 5, exMissingOperand},
    {"5* ", 5, exMissingOperand},
    {"(1+2", 3, exNone},
    {"(1+2;", 3, exMissingBracket},
    {"(1+2;*2", 6, exMissingBracket},  // operators after a failed step still apply
    {"1+2)", 3, exUnexpectedChar},
    {"5 \x80", 5, exUnexpectedChar},
    {"1=2", 1, exUnexpectedChar},
    {"*5", 0, exMissingOperand},
    {"", 0, exNone},
    {"   ", 0, exNone},
    {"abc def", 0, exMissingOperand},
    {"2^70%3", 1180591620717411303424.0L, exOutOfRange},
    {"3^2", 9, exNone},
};

// Some results need care. 2^3^2 groups from the right, 2^9 = 512, and a negative base keeps its
// sign, so (-2)^2 is -4. For % both sides are cut to whole numbers: 7,9%2 is 7%2 = 1, and 7%0,5
// divides by 0. A division by zero skips that step alone, so 10/0*2 goes on with 10 and gives 20.
TEST(Expression, ValuesAndErrorsWithDecimalComma) {
  // With another separator many cases of the table would fail for the wrong reason, so the test
  // stops here.
  ASSERT_EQ(DecimalSeparator, ',');
  for (const ExprCase& c : commaCases) {
    TExprResult r = EvaluateExpressionEx(c.text);
    // Values are compared exactly, which works because each expected number is a whole number or
    // 0.5.
    EXPECT_EQ(r.Value, c.value) << c.text;
    EXPECT_EQ(r.Error, c.error) << c.text;
    EXPECT_EQ(r.Error == exNone, r.Position == 0) << c.text;
    EXPECT_EQ(EvaluateExpression(c.text), c.value) << c.text;
  }
}

TEST(Expression, DecimalPoint) {
  char saved = DecimalSeparator;
  // Just EXPECT checks stand between here and the restore. An ASSERT would leave the test early
  // and keep the point for later tests.
  DecimalSeparator = '.';
  const ExprCase cases[] = {
      {".5*2", 1, exNone},
      {"1.5*2", 3, exNone},
      {"1,5", 0, exBadNumber},
  };
  for (const ExprCase& c : cases) {
    TExprResult r = EvaluateExpressionEx(c.text);
    EXPECT_EQ(r.Value, c.value) << c.text;
    EXPECT_EQ(r.Error, c.error) << c.text;
  }
  DecimalSeparator = saved;
}

TEST(Expression, ErrorPositionPointsAtTheFault) {
  struct {
    AnsiString text;
    int position;
  } cases[] = {{"10/0", 3}, {"2+12mm", 3}, {"1+2#3", 3}, {"1+2 #3", 5}, {"(1;2)", 3}};
  // Positions count from 1, which leaves 0 for "no error". In 10/0 the operator is reported, at 3.
  // In 1+2#3 the sign is glued to the number, so the number's start at 3 counts; with a blank
  // between them, the sign itself at 5.
  for (const auto& c : cases) EXPECT_EQ(EvaluateExpressionEx(c.text).Position, c.position) << c.text;
}

TEST(Expression, LongTextsAreReadWhole) {
  // Far beyond the 255 characters an 8-bit reading position could address.
  AnsiString text = "1";
  // 399 additions to the first 1 give 400, in a text of 1 + 399 * 4 = 1597 characters.
  for (int i = 1; i < 400; ++i) text += " + 1";
  TExprResult r = EvaluateExpressionEx(text);
  EXPECT_EQ(r.Value, 400);
  EXPECT_EQ(r.Error, exNone);
}

TEST(Expression, DeepNestingStopsWithAnErrorInsteadOfExhaustingTheStack) {
  auto repeat = [](const AnsiString& part, int n) {
    AnsiString out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
  };
  // Powers group from the right, 1^1^1 being 1^(1^1), so a long chain nests like brackets and
  // meets the same limit. An operand that is too deep adds nothing: 5 + ... stays 5, and 2 * ...
  // becomes 0.
  const struct {
    AnsiString text;
    Extended value;
    TExprError error;
  } cases[] = {
      // the deepest nesting allowed still gives its value
      {repeat("(", MaxExprDepth) + "2" + repeat(")", MaxExprDepth) + "*3", 6, exNone},
      {repeat("1^", MaxExprDepth) + "1", 1, exNone},
      // one level more, and a price formula of thousands of brackets
      {repeat("(", MaxExprDepth + 1) + "2" + repeat(")", MaxExprDepth + 1), 0, exTooDeep},
      {"5+" + repeat("(", 100000) + "1", 5, exTooDeep},
      {repeat("(", 100000), 0, exTooDeep},
      {"2*" + repeat("-(", 50000), 0, exTooDeep},
      {repeat("1^", 100000) + "1", 1, exTooDeep},
  };
  for (const auto& c : cases) {
    TExprResult r = EvaluateExpressionEx(c.text);
    // The longest text has 200001 characters, so a failure prints just the beginning.
    EXPECT_EQ(r.Value, c.value) << c.text.substr(0, 40);
    EXPECT_EQ(r.Error, c.error) << c.text.substr(0, 40);
  }
}

TEST(Expression, SignOf) {
  // Zero counts as positive, so multiplying by the sign never wipes out a value at this point.
  EXPECT_EQ(SignOf(0), 1);
  EXPECT_EQ(SignOf(2.5L), 1);
  EXPECT_EQ(SignOf(-0.1L), -1);
}

}  // namespace
