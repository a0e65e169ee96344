/*
 * Rounds, compares and range-checks floating-point numbers, raising the runtime's floating-point
 * errors where a result cannot be represented. Round, Trunc, Floor and Ceil first form a whole
 * long double and then narrow it through ToInt64 or ToInt32, which hold the range checks. RoundTo
 * goes through Round and so shares its 64-bit limit, while the Checked functions hand their
 * outcome to CheckedResult. The functions keep no state between calls.
 */
#include "platform/rtl/Math.h"

#include <cmath>
#include <limits>

#include "platform/rtl/SysUtils.h"

namespace {

// 2^63 is exact in floating point but one above the largest int64_t, so ToInt64 excludes it as the
// upper bound.
constexpr long double kTwo63 = 9223372036854775808.0L;
constexpr long double kExtendedResolution = 1E-19L * 1000;
constexpr double kDoubleResolution = 1E-15 * 1000;

int64_t ToInt64(long double whole) {
  // Written as a negation so that NAN, which fails both comparisons, raises too; the cast below is
  // undefined outside the range.
  if (!(whole >= -kTwo63 && whole < kTwo63)) RaiseInvalidOp();
  return static_cast<int64_t>(whole);
}

Integer ToInt32(long double whole) {
  if (!(whole >= std::numeric_limits<Integer>::min() && whole <= std::numeric_limits<Integer>::max())) RaiseInvalidOp();
  return static_cast<Integer>(whole);
}

}  // namespace

int64_t Round(long double value) {
  long double lower = std::floor(value);
  long double diff = value - lower;  // exact for every finite long double
  long double r = lower;
  // A tie goes to the even neighbour: 2.5 has lower 2 and stays 2, 3.5 has lower 3 and becomes 4,
  // -2.5 has lower -3 and becomes -2.
  if (diff > 0.5L || (diff == 0.5L && std::fmod(lower, 2.0L) != 0)) r = lower + 1;
  return ToInt64(r);
}

int64_t Trunc(long double value) { return ToInt64(std::trunc(value)); }
long double Int(long double value) { return std::trunc(value); }
long double Frac(long double value) { return value - std::trunc(value); }
Integer Floor(long double value) { return ToInt32(std::floor(value)); }
Integer Ceil(long double value) { return ToInt32(std::ceil(value)); }

long double IntPower(long double base, int exponent) {
  // Square and multiply; a negative exponent inverts at the end.
  unsigned long long n = exponent < 0 ? 0ULL - static_cast<long long>(exponent) : static_cast<unsigned long long>(exponent);
  long double result = 1;
  long double b = base;
  while (n != 0) {
    if (n & 1) result *= b;
    b *= b;
    n >>= 1;
  }
  return exponent < 0 ? 1 / result : result;
}

long double Power(long double base, long double exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  // The limit keeps the cast to int in range. Whole exponents leave here, before the sign test, so
  // Power(-2, 3) gives -8.
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= std::numeric_limits<int>::max()) {
    return IntPower(base, static_cast<int>(exponent));
  }
  if (base < 0) RaiseInvalidOp();
  return std::pow(base, exponent);
}

long double SimpleRoundTo(long double value, int digit) {
  long double factor = IntPower(10, digit);
  long double scaled = value / factor;
  // 250 at digit 2 scales to 2.5, truncates to 3 after adding 0.5 and gives 300; RoundTo gives
  // 200.
  return (value < 0 ? std::trunc(scaled - 0.5L) : std::trunc(scaled + 0.5L)) * factor;
}

long double RoundTo(long double value, int digit) {
  long double factor = IntPower(10, digit);
  return static_cast<long double>(Round(value / factor)) * factor;
}

Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  int64_t n = static_cast<int64_t>(a) * b;
  int64_t q = n / c;
  int64_t r = n % c;
  // Half away from zero: compare twice the remainder with the divisor.
  int64_t twice = (r < 0 ? -r : r) * 2;
  int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
  // The sign comes from n and c because q may be 0: -1 * 1 / 2 has q 0 and r -1, and rounds to -1.
  if (twice >= divisor) q += ((n < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<Integer>::max() || q < std::numeric_limits<Integer>::min()) return -1;
  return static_cast<Integer>(q);
}

bool SameValue(long double a, long double b, long double epsilon) {
  // The outer max keeps the tolerance above zero when one of the values is 0.
  if (epsilon == 0) epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * kExtendedResolution, kExtendedResolution);
  return a > b ? a - b <= epsilon : b - a <= epsilon;
}

bool SameValue(double a, double b, double epsilon) {
  if (epsilon == 0) epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * kDoubleResolution, kDoubleResolution);
  return a > b ? a - b <= epsilon : b - a <= epsilon;
}

bool IsZero(long double value, long double epsilon) {
  return std::fabs(value) <= (epsilon == 0 ? kExtendedResolution : epsilon);
}

bool IsZero(double value, double epsilon) { return std::fabs(value) <= (epsilon == 0 ? kDoubleResolution : epsilon); }

int Sign(long double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

double CheckedResult(double value) {
  if (std::isnan(value)) RaiseInvalidOp();
  // With finite operands an infinity here means overflow; CheckedDiv has already dealt with a zero
  // divisor.
  if (std::isinf(value)) RaiseOverflow();
  return value;
}

double CheckedAdd(double a, double b) { return CheckedResult(a + b); }
double CheckedSub(double a, double b) { return CheckedResult(a - b); }
double CheckedMul(double a, double b) { return CheckedResult(a * b); }

double CheckedDiv(double a, double b) {
  if (b == 0) {
    if (a == 0 || std::isnan(a)) RaiseInvalidOp();
    RaiseZeroDivide();
  }
  return CheckedResult(a / b);
}

double CheckedSqrt(double value) {
  if (value < 0 || std::isnan(value)) RaiseInvalidOp();
  return CheckedResult(std::sqrt(value));
}

long double Log10(long double x) {
  if (!(x > 0)) RaiseInvalidOp();
  return std::log10(x);
}

long double LogN(long double base, long double x) {
  if (!(x > 0) || !(base > 0)) RaiseInvalidOp();
  // The logarithm of 1 is 0 and would be the divisor below.
  if (base == 1) RaiseZeroDivide();
  return std::log(x) / std::log(base);
}
