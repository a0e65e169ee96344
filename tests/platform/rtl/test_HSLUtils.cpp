/*
 * Converts colours between RGB and hue, saturation and lightness on a scale of 240, checking exact
 * known colours, the loss of a round trip and inputs beyond the scale.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/HSLUtils.h"

namespace {

TEST(HSLUtils, KnownColoursOnTheScaleOf240) {
  struct Case {
    // Red is the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. Hue 240 stands for the full
    // circle: yellow at 60 degrees is 60 * 240 / 360 = 40.
    int32_t rgb;
    int h, s, l;
  } cases[] = {
      {0x000000, 0, 0, 0},      {0xFFFFFF, 0, 0, 240},     {0x0000FF, 0, 240, 120},  // black, white, red
      {0x00FF00, 80, 240, 120}, {0xFF0000, 160, 240, 120},                           // green, blue
      {0x808080, 0, 0, 120},    {0x00FFFF, 40, 240, 120},                            // grey, yellow
  };
  for (const Case& c : cases) {
    // Starting at -1 shows up an output that is not written, since most expected values are 0 or
    // more.
    int h = -1, s = -1, l = -1;
    RGBtoHSLRange(c.rgb, h, s, l);
    EXPECT_EQ(h, c.h) << std::hex << c.rgb;
    EXPECT_EQ(s, c.s) << std::hex << c.rgb;
    EXPECT_EQ(l, c.l) << std::hex << c.rgb;
    EXPECT_EQ(HSLRangeToRGB(c.h, c.s, c.l), c.rgb == 0x808080 ? 0x808080 : c.rgb) << std::hex << c.rgb;
  }
}

// The scale has fewer steps than a colour byte has values, so a round trip cannot be exact; up to
// 3 per channel is accepted.
TEST(HSLUtils, RoundTripStaysWithinRounding) {
  for (int32_t rgb : {0x123456, 0xA0B0C0, 0x83A0A0, 0xE1EBEB, 0xD9D7C5, 0x010203, 0xFEFDFC}) {
    int h, s, l;
    RGBtoHSLRange(rgb, h, s, l);
    const int32_t back = HSLRangeToRGB(h, s, l);
    for (int shift : {0, 8, 16})
      EXPECT_LE(std::abs(((back >> shift) & 0xFF) - ((rgb >> shift) & 0xFF)), 3) << std::hex << rgb;
  }
}

// Lightness and saturation are clamped to 0..240, but hue is an angle and wraps: 240 equals 0, and
// -80 equals 160.
TEST(HSLUtils, OutOfRangeInputsAreClampedOrWrapped) {
  EXPECT_EQ(HSLRangeToRGB(0, 0, 300), 0xFFFFFF);
  EXPECT_EQ(HSLRangeToRGB(0, 0, -20), 0x000000);
  EXPECT_EQ(HSLRangeToRGB(240, 240, 120), HSLRangeToRGB(0, 240, 120));
  EXPECT_EQ(HSLRangeToRGB(-80, 999, 120), HSLRangeToRGB(160, 240, 120));
}

}  // namespace
