// Rounding and arithmetic routines with the platform's behaviour.
#pragma once

#include <cstdint>

#include "platform/rtl/System.h"

// Half to even, as the FPU rounds; EInvalidOp outside the 64-bit range or for NAN/INF.
int64_t Round(long double value);
// Towards zero; EInvalidOp outside the 64-bit range or for NAN/INF.
int64_t Trunc(long double value);
long double Int(long double value);   // the integer part, towards zero
long double Frac(long double value);  // value - Int(value), same sign as value
// Towards minus/plus infinity; EInvalidOp outside the 32-bit range.
Integer Floor(long double value);
Integer Ceil(long double value);

// 1 for a zero exponent; integer exponents go through IntPower; a negative base with a
// fractional exponent raises EInvalidOp.
long double Power(long double base, long double exponent);
long double IntPower(long double base, int exponent);

// Rounds to a power of ten: digit -2 rounds to hundredths, 2 to hundreds.
// SimpleRoundTo rounds half away from zero, RoundTo half to even.
long double SimpleRoundTo(long double value, int digit = -2);
long double RoundTo(long double value, int digit);

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the result does
// not fit into 32 bits.
Integer MulDiv(Integer a, Integer b, Integer c);

inline Integer Min(Integer a, Integer b) { return a < b ? a : b; }
inline Integer Max(Integer a, Integer b) { return a > b ? a : b; }
inline Int64 Min(Int64 a, Int64 b) { return a < b ? a : b; }
inline Int64 Max(Int64 a, Int64 b) { return a > b ? a : b; }
inline double Min(double a, double b) { return a < b ? a : b; }
inline double Max(double a, double b) { return a > b ? a : b; }
inline long double Min(long double a, long double b) { return a < b ? a : b; }
inline long double Max(long double a, long double b) { return a > b ? a : b; }

// Equal within epsilon; a zero epsilon picks one relative to the magnitudes (1E-16 for
// long double, 1E-12 for double, as the platform's resolutions).
bool SameValue(long double a, long double b, long double epsilon = 0);
bool SameValue(double a, double b, double epsilon = 0);
bool IsZero(long double value, long double epsilon = 0);
bool IsZero(double value, double epsilon = 0);

// -1, 0 or 1.
int Sign(long double value);

// Double arithmetic that raises where the hardware would answer INF or NAN silently:
// EZeroDivide for x / 0, EInvalidOp for 0 / 0, the root of a negative number and any NAN,
// EOverflow for a result beyond the double range. Operands are finite.
double CheckedResult(double value);
double CheckedAdd(double a, double b);
double CheckedSub(double a, double b);
double CheckedMul(double a, double b);
double CheckedDiv(double a, double b);
double CheckedSqrt(double value);

// Logarithms to base 10 and to any base; EInvalidOp for an argument or base not above 0,
// EZeroDivide for base 1.
long double Log10(long double x);
long double LogN(long double base, long double x);
