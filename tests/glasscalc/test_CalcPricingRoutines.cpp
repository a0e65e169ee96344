// The small pricing routines: thickness from a glass description, the centimetre rounding
// of the cm/3 option, digit sums and percentages, in both number modes where they read
// numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "glasscalc/UCalcPricing.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using calctest::Mode;
using calctest::ScopedMode;

struct ThicknessCase {
  const char* text;
  Extended euro;   // decimal comma
  Extended swiss;  // decimal point: a comma makes the number unreadable
};

TEST(CalcThicknessFromText, ReadsTheNumberInFrontOfTheFirstMm) {
  const ThicknessCase cases[] = {
      {"Float 4 mm klar", 4, 4},
      {"ESG 8mm", 8, 8},
      {"VSG 4,5 mm", 4.5L, 0},
      {"Spiegel 4.5mm", 45, 45},  // the point is not collected
      {"6/8mm", 68, 68},          // other characters are skipped without ending the number
      {"Float klar", 0, 0},
      {"", 0, 0},
      {"4mm", 4, 4},                // the appended blank completes "mm "
      {"Float 4 MM", 0, 0},         // case-sensitive
      {"Glas 4mmx", 0, 0},          // "mm" not followed by a blank
      {"VSG   10     mm", 10, 10},  // runs of blanks collapse, blanks before "mm" are skipped
      {"ESG 8mm / 10mm", 8, 8},     // the first occurrence counts
      {"2 Scheiben 6mm", 6, 6},     // a blank ends the number
      {"x-4mm", 4, 4},              // the minus is skipped like any other character
      {"12 mm 4 mm", 12, 12},
      {"Ornament 1,2,3mm", 0, 0},  // two commas: no number in either mode
  };
  for (const auto& c : cases) {
    for (Mode m : {Mode::Euro, Mode::Swiss}) {
      ScopedMode mode(m);
      EXPECT_EQ(ThicknessFromText(c.text), m == Mode::Euro ? c.euro : c.swiss)
          << '"' << c.text << "\" in " << calctest::ModeName(m) << " mode";
    }
  }
}

TEST(CalcRoundUpToThreeCm, RaisesToTheNextDigitSumDivisibleByThree) {
  const struct {
    Extended metres;
    Extended expected;
  } cases[] = {
      {1.00L, 1.02L},   {1.02L, 1.02L},    {0.994L, 0.99L},  // rounded to 99 cm first
      {0.996L, 1.02L},                                       // rounded to 100 cm first
      {0.5L, 0.51L},    {0.125L, 0.12L},                     // 12.5 cm: half to even gives 12
      {0.875L, 0.90L},                                       // 87.5 cm: half to even gives 88, then 89, 90
      {0.0L, 0.0L},     {0.004L, 0.0L},    {2.5L, 2.52L},
      {1.23L, 1.23L},   {12.34L, 12.36L},   // 1234 -> 1236 (digit sum 12)
      {-1.00L, -1.02L}, {-0.994L, -0.99L},  // negative lengths keep their sign
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundUpToThreeCm(c.metres), c.expected) << static_cast<double>(c.metres);
}

TEST(CalcDigitSum, SumsTheDecimalDigitsWhateverTheSign) {
  const struct {
    int64_t n;
    Integer sum;
  } cases[] = {
      {0, 0},
      {7, 7},
      {10, 1},
      {1234, 10},
      {-1234, 10},
      {999999999999LL, 108},
      {std::numeric_limits<int64_t>::min(), 89},
      {std::numeric_limits<int64_t>::max(), 88},
  };
  for (const auto& c : cases) EXPECT_EQ(DigitSum(c.n), c.sum) << c.n;
}

TEST(CalcPercentOf, ReadsBothTextsTolerantly) {
  ScopedMode euro(Mode::Euro);
  const struct {
    const char* a;
    const char* b;
    Extended expected;
  } cases[] = {
      {"200", "10", 20}, {"10", "200", 20}, {"2,5", "10", 0.25L}, {"-50", "10", -5},
      {"abc", "50", 0},  {"50", "", 0},     {"1.5", "10", 0},  // the point is no decimal separator here
  };
  for (const auto& c : cases) EXPECT_EQ(PercentOf(c.a, c.b), c.expected) << c.a << " / " << c.b;
  ScopedMode swiss(Mode::Swiss);
  EXPECT_EQ(PercentOf("1.5", "10"), 0.15L);
}

}  // namespace
