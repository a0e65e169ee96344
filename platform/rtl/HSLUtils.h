// Hue, saturation and luminosity of a colour on the scale 0..240, as the colour dialogs of
// the platform show them. Colours are 0x00BBGGRR integers (red in the lowest byte).
#pragma once

#include <cstdint>

constexpr int HSLRange = 240;

// H 0..239 (0 for greys), S and L 0..240.
void RGBtoHSLRange(int32_t RGB, int& H, int& S, int& L);
// H is taken modulo 240; S and L are clamped into 0..240 first.
int32_t HSLRangeToRGB(int H, int S, int L);
