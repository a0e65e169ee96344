// The platform's Currency: a 64-bit integer scaled by 10,000 (four fixed decimals).
#pragma once

#include <cstdint>

class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  // From a float the scaled value rounds half to even, as the FPU stores it.
  Currency(long double value);  // NOLINT: implicit as on the platform
  Currency(double value) : Currency(static_cast<long double>(value)) {}
  Currency(int value) : scaled_(static_cast<int64_t>(value) * kScale) {}
  Currency(long value) : scaled_(static_cast<int64_t>(value) * kScale) {}
  Currency(long long value) : scaled_(static_cast<int64_t>(value) * kScale) {}

  static constexpr Currency FromScaled(int64_t scaled) {
    Currency c;
    c.scaled_ = scaled;
    return c;
  }
  constexpr int64_t Scaled() const { return scaled_; }
  long double ToExtended() const { return static_cast<long double>(scaled_) / kScale; }
  explicit operator long double() const { return ToExtended(); }
  explicit operator double() const { return static_cast<double>(ToExtended()); }

  // Sums, differences and products beyond the range raise EOverflow; products and
  // quotients are exact to the fourth decimal, rounded half to even.
  friend Currency operator+(Currency a, Currency b);
  friend Currency operator-(Currency a, Currency b);
  Currency operator-() const;
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);  // EZeroDivide on zero
  Currency& operator+=(Currency o) { return *this = *this + o; }
  Currency& operator-=(Currency o) { return *this = *this - o; }
  Currency& operator*=(Currency o) { return *this = *this * o; }
  Currency& operator/=(Currency o) { return *this = *this / o; }

  friend constexpr bool operator==(Currency a, Currency b) { return a.scaled_ == b.scaled_; }
  friend constexpr auto operator<=>(Currency a, Currency b) { return a.scaled_ <=> b.scaled_; }

 private:
  int64_t scaled_ = 0;
};
