/*
 * Checks rounding, integer scaling, powers, checked floating-point arithmetic and tolerant
 * comparison. Tables feed a value through one or more functions and compare the results, exactly
 * where the result can be represented and within a small tolerance where decimal fractions are
 * involved. Results that do not fit are expected to raise an exception, except in MulDiv, which
 * returns -1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.5000001 is no tie and
// gives 3. 9007199254740993.5 needs more digits than a double holds, so going through double on
// the way would lose the half. 1e19 is beyond int64_t and must raise.
TEST(Rounding, RoundIsHalfToEven) {
  struct Case {
    long double value;
    int64_t expected;
  } cases[] = {
      {0.5L, 0},   {1.5L, 2},     {2.5L, 2},    {3.5L, 4},         {-0.5L, 0},
      {-1.5L, -2}, {-2.5L, -2},   {2.4999999L, 2}, {2.5000001L, 3}, {-2.5000001L, -3},
      {0, 0},      {1e18L, 1000000000000000000LL}, {9007199254740993.5L, 9007199254740994LL},
  };
  for (const auto& c : cases) EXPECT_EQ(Round(c.value), c.expected) << (double)c.value;
  EXPECT_THROW(Round(1e19L), EInvalidOp);
  EXPECT_THROW(Round(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
}

// Trunc cuts towards zero and Frac keeps the sign, so the two add up to the value: -2.75 is -2 and
// -0.75. Floor and Ceil part from Trunc at -0.25, where Floor gives -1 and Ceil gives 0.
TEST(Rounding, TruncIntFracFloorCeil) {
  struct Case {
    long double value;
    int64_t trunc;
    long double frac;
    int floor, ceil;
  } cases[] = {
      {2.75L, 2, 0.75L, 2, 3}, {-2.75L, -2, -0.75L, -3, -2}, {3, 3, 0, 3, 3}, {-0.25L, 0, -0.25L, -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trunc(c.value), c.trunc);
    EXPECT_EQ(Int(c.value), static_cast<long double>(c.trunc));
    EXPECT_EQ(Frac(c.value), c.frac);
    EXPECT_EQ(Floor(c.value), c.floor);
    EXPECT_EQ(Ceil(c.value), c.ceil);
  }
  // 3e9 would fit int64_t but not the 32-bit result of Floor.
  EXPECT_THROW(Floor(3e9L), EInvalidOp);
  EXPECT_THROW(Trunc(-1e19L), EInvalidOp);
}

// digit is a power of ten: 2 rounds to hundreds, -2 to hundredths. On a tie SimpleRoundTo goes
// away from zero and RoundTo to the even digit, so 1250 becomes 1300 or 1200. For 1.375 both give
// 1.38, because 138 is the even neighbour of 137.5.
TEST(Rounding, RoundToPowersOfTen) {
  struct Case {
    long double value;
    int digit;
    long double simple, banker;
  } cases[] = {
      {2.5L, 0, 3, 2},     {3.5L, 0, 4, 4},     {-2.5L, 0, -3, -2}, {1250, 2, 1300, 1200},
      {1350, 2, 1400, 1400}, {-1250, 2, -1300, -1200}, {1.375L, -2, 1.38L, 1.38L}, {-1.3L, 0, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(SimpleRoundTo(c.value, c.digit)), static_cast<double>(c.simple), 1e-12)
        << (double)c.value;
    EXPECT_NEAR(static_cast<double>(RoundTo(c.value, c.digit)), static_cast<double>(c.banker), 1e-12)
        << (double)c.value;
  }
}

// The product has to be formed in a wider type: kMax * 3 overflows int, yet divided by 6 it is
// 1073741823.5 and rounds to 1073741824. A zero divisor or a result too large for int gives -1.
// Ties go away from zero, so 10 * 3 / 4 = 7.5 becomes 8 and its negative -8.
TEST(Arithmetic, MulDivRoundsHalfAwayFromZero) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {10, 3, 4, 8},   {-10, 3, 4, -8}, {10, -3, 4, -8}, {10, 3, -4, -8}, {-10, -3, 4, 8}, {5, 5, 3, 8},
      {2, 5, 4, 3},    {1, 1, 3, 0},    {2, 1, 3, 1},    {1, 1, 0, -1},   {kMax, 2, 1, -1}, {kMax, kMax, kMax, kMax},
      {kMax, 3, 6, 1073741824},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Arithmetic, Powers) {
  struct Case {
    long double base, exponent, expected;
  } cases[] = {{2, 10, 1024}, {2, -1, 0.5L}, {0, 0, 1}, {0, 3, 0}, {9, 0.5L, 3}, {-2, 3, -8}, {10, -3, 0.001L}};
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(Power(c.base, c.exponent)), static_cast<double>(c.expected), 1e-15);
  }
  // A negative base works with a whole exponent, as in (-2)^3 = -8, but a fractional one has no
  // real result here and raises.
  EXPECT_THROW(Power(-8, 1.0L / 3), EInvalidOp);
  EXPECT_EQ(IntPower(3, 4), 81);
  EXPECT_EQ(IntPower(2, -2), 0.25L);
}

TEST(Arithmetic, CheckedDoubleArithmeticRaisesWhereTheHardwareIsSilent) {
  // The order matters: the value also indexes the message table below.
  enum Outcome { ok, zeroDivide, invalidOp, overflow };
  struct Case {
    const char* what;
    // The call is wrapped so that it runs inside the try block and not while the table is built.
    std::function<double()> run;
    Outcome outcome;
    double expected;
  } cases[] = {
      {"6 / 3", [] { return CheckedDiv(6, 3); }, ok, 2},
      {"1 / 0", [] { return CheckedDiv(1, 0); }, zeroDivide, 0},
      {"-1 / 0", [] { return CheckedDiv(-1, 0); }, zeroDivide, 0},
      {"0 / 0", [] { return CheckedDiv(0, 0); }, invalidOp, 0},
      {"1e300 / 1e-300", [] { return CheckedDiv(1e300, 1e-300); }, overflow, 0},
      {"sqrt 9", [] { return CheckedSqrt(9); }, ok, 3},
      {"sqrt 0", [] { return CheckedSqrt(0); }, ok, 0},
      {"sqrt -1", [] { return CheckedSqrt(-1); }, invalidOp, 0},
      {"1e308 * 10", [] { return CheckedMul(1e308, 10); }, overflow, 0},
      {"-1e308 * 10", [] { return CheckedMul(-1e308, 10); }, overflow, 0},
      {"1e308 + 1e308", [] { return CheckedAdd(1e308, 1e308); }, overflow, 0},
      {"-1e308 - 1e308", [] { return CheckedSub(-1e308, 1e308); }, overflow, 0},
      {"2,5 * 4", [] { return CheckedMul(2.5, 4); }, ok, 10},
      {"nan", [] { return CheckedResult(std::numeric_limits<double>::quiet_NaN()); }, invalidOp, 0},
  };
  for (const auto& c : cases) {
    // got stays ok and message stays empty unless a handler runs, which matches the empty first
    // text. An exception of another type leaves the test body and fails the test.
    Outcome got = ok;
    AnsiString message;
    double value = 0;
    try {
      value = c.run();
    } catch (const EZeroDivide& e) {
      got = zeroDivide, message = e.Message();
    } catch (const EInvalidOp& e) {
      got = invalidOp, message = e.Message();
    } catch (const EOverflow& e) {
      got = overflow, message = e.Message();
    }
    EXPECT_EQ(got, c.outcome) << c.what;
    if (got == ok) {
      EXPECT_EQ(value, c.expected) << c.what;
    }
    const char* texts[] = {"", "Gleitkommadivision durch Null", "Ungültige Gleitkommaoperation", "Gleitkommaüberlauf"};
    EXPECT_EQ(message, texts[got]) << c.what;
  }
}

// The default tolerance grows with the operands: at 1e20 a difference of 1000 is still equal,
// while 0.1 and 0.10001 differ. A third argument replaces it with an absolute limit.
TEST(Arithmetic, Comparisons) {
  EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
  EXPECT_FALSE(SameValue(0.1, 0.10001));
  EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
  EXPECT_TRUE(SameValue(1e20L, 1e20L + 1000));
  EXPECT_TRUE(IsZero(1e-20L));
  EXPECT_FALSE(IsZero(1e-10));
  EXPECT_TRUE(IsZero(0.05, 0.1));
  EXPECT_EQ(Min(3, -4), -4);
  EXPECT_EQ(Max(2.5, 1.5), 2.5);
  EXPECT_EQ(Sign(-0.1L), -1);
}

}  // namespace
