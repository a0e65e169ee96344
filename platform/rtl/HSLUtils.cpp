/*
 * Converts between RGB and hue, saturation and luminosity in integer arithmetic, adding half the
 * divisor before dividing in order to round. Because both directions round to coarse steps, a
 * colour may come back slightly changed.
 */
#include "platform/rtl/HSLUtils.h"

#include <algorithm>

namespace {

constexpr int kMax = HSLRange;  // scale of H, S and L
constexpr int kRgbMax = 255;

// One channel from the two magic values and a hue, everything in units of the scale.
int HueToChannel(int n1, int n2, int hue) {
  // Callers pass hues shifted by a third of the circle; % keeps the sign, so -80 needs the second
  // step to become 160.
  hue = ((hue % kMax) + kMax) % kMax;
  if (hue < kMax / 6) return n1 + ((n2 - n1) * hue + kMax / 12) / (kMax / 6);
  if (hue < kMax / 2) return n2;
  if (hue < kMax * 2 / 3) return n1 + ((n2 - n1) * (kMax * 2 / 3 - hue) + kMax / 12) / (kMax / 6);
  return n1;
}

}  // namespace

void RGBtoHSLRange(int32_t rgb, int& h, int& s, int& l) {
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  l = ((cMax + cMin) * kMax + kRgbMax) / (2 * kRgbMax);
  // Greys leave here, which also keeps delta and both saturation divisors below from being zero.
  if (cMax == cMin) {
    s = 0;
    h = 0;
    return;
  }
  const int delta = cMax - cMin, sum = cMax + cMin;
  if (l <= kMax / 2)
    s = (delta * kMax + sum / 2) / sum;
  else
    s = (delta * kMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
  const int rd = ((cMax - r) * (kMax / 6) + delta / 2) / delta;
  const int gd = ((cMax - g) * (kMax / 6) + delta / 2) / delta;
  const int bd = ((cMax - b) * (kMax / 6) + delta / 2) / delta;
  if (r == cMax)
    h = bd - gd;
  else if (g == cMax)
    h = kMax / 3 + rd - bd;
  else
    h = kMax * 2 / 3 + gd - rd;
  // Magenta has bd = 0 and gd = 40, so h is -40 and wraps to 200.
  h = ((h % kMax) + kMax) % kMax;
}

int32_t HSLRangeToRGB(int h, int s, int l) {
  s = std::clamp(s, 0, kMax);
  l = std::clamp(l, 0, kMax);
  int r, g, b;
  if (s == 0) {
    r = g = b = (l * kRgbMax + kMax / 2) / kMax;
  } else {
    // m2 is the highest and m1 the lowest channel level. Pure red (0, 240, 120) gives 240 and 0,
    // hence 255, 0, 0.
    const int m2 = l <= kMax / 2 ? (l * (kMax + s) + kMax / 2) / kMax : l + s - (l * s + kMax / 2) / kMax;
    const int m1 = 2 * l - m2;
    auto channel = [&](int hue) {
      return std::clamp((HueToChannel(m1, m2, hue) * kRgbMax + kMax / 2) / kMax, 0, kRgbMax);
    };
    r = channel(h + kMax / 3);
    g = channel(h);
    b = channel(h - kMax / 3);
  }
  return static_cast<int32_t>(r | (g << 8) | (b << 16));
}
