/*
 * Recolours and blends small images of three bytes per pixel, blue first. RecolorPixels applies
 * one numbered effect to each pixel, and BlendPixels mixes the source with a flat colour or a
 * second image. Both work on the area common to the images and take a white key colour as a
 * request to use the first pixel of row 0 instead; BlendPixels does so only with a background.
 */
#include "editctrls/UGlyphEffects.h"

#include <algorithm>
#include <vector>

namespace {

uint8_t Posterised(uint8_t v) {
  static const uint8_t kHigh[16] = {7, 8, 8, 9, 0, 9, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15};
  uint8_t l;
  if (v < 20)
    l = 11;
  else if (v < 40)
    l = 4;
  else if (v < 70)
    l = 5;
  else if (v < 90)
    l = 14;
  else if (v < 100)
    l = 13;
  else if (v < 110)
    l = 6;
  else if (v < 130)
    l = 5;
  else if (v < 150)
    l = 13;
  else if (v < 190)
    l = 6;
  else if (v < 210)
    l = 14;
  else
    l = 7;
  // The high half comes from the table, the low half from the ranges: 100 has index 6, which gives
  // 10, and low part 6, so the result is 166.
  return static_cast<uint8_t>(16 * kHigh[v >> 4] + l);
}

// Blue, green, red of a colour 0x00BBGGRR.
void Channels(uint32_t c, uint8_t (&bgr)[3]) {
  bgr[0] = static_cast<uint8_t>(c >> 16);
  bgr[1] = static_cast<uint8_t>(c >> 8);
  bgr[2] = static_cast<uint8_t>(c);
}

}  // namespace

void RecolorPixels(const TGlyphPixels& src, const TGlyphPixels& dst, int effect, uint32_t key) {
  const int w = std::min(src.Width, dst.Width), h = std::min(src.Height, dst.Height);
  if (w <= 0 || h <= 0) return;
  uint8_t k[3];
  if (key == 0xFFFFFF) {
    // Read before any pixel is written, so recolouring an image in place cannot change the key.
    const uint8_t* p = src.Row(0);
    k[0] = p[0], k[1] = p[1], k[2] = p[2];
  } else {
    Channels(key, k);
  }
  // The blur reads neighbours: it works from a copy when Dest is Source.
  std::vector<uint8_t> copy;
  TGlyphPixels in = src;
  if (effect == 6) {
    copy.resize(static_cast<size_t>(src.Stride) * h);
    for (int y = 0; y < h; ++y)
      std::copy_n(src.Row(y), static_cast<size_t>(w) * 3, copy.data() + static_cast<size_t>(y) * src.Stride);
    // The stride is kept, so Row finds the same rows in the copy.
    in.Bits = copy.data();
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = in.Row(y);
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* sp = s + x * 3;
      uint8_t* dp = d + x * 3;
      uint8_t b = sp[0], g = sp[1], r = sp[2];
      switch (effect) {
        case 0:
          // Only red decides: a pixel with red 174 turns gray, one with 175 stays.
          if (r <= 174) b = g = r = 120;
          break;
        case 1:
          r /= 2;
          g /= 2;
          if (b == 0)
            b = 66;
          else if (b == 255)
            b = 189;
          break;
        case 3:
          b = 255 - b, g = 255 - g, r = 255 - r;
          break;
        case 4:
          b = Posterised(b), g = Posterised(g), r = Posterised(r);
          break;
        // Pixels with an odd x + y stay as they are, so the fixed colour lands on a checkerboard.
        case 5:
          // The one-channel key test: any channel equal to the key's keeps the pixel.
          if (!(b == k[0] || g == k[1] || r == k[2] || (x + y) % 2 == 1)) b = 107, g = 36, r = 8;
          break;
        case 6: {
          auto at = [&](int xx, int yy, int ch) {
            // Outside neighbours repeat the border pixel, which keeps the divisor at 5; a corner
            // pixel counts itself three times.
            xx = std::clamp(xx, 0, w - 1);
            yy = std::clamp(yy, 0, h - 1);
            return int(in.Row(yy)[xx * 3 + ch]);
          };
          uint8_t out[3];
          for (int ch = 0; ch < 3; ++ch)
            out[ch] = static_cast<uint8_t>(
                (at(x - 1, y, ch) + at(x, y - 1, ch) + at(x, y, ch) + at(x, y + 1, ch) + at(x + 1, y, ch)) /
                5);
          b = out[0], g = out[1], r = out[2];
          break;
        }
        default:
          break;  // 2 and unknown effects copy
      }
      dp[0] = b, dp[1] = g, dp[2] = r;
    }
  }
}

void BlendPixels(const TGlyphPixels& src, const TGlyphPixels* bg, const TGlyphPixels& dst, uint32_t color,
                 int percent) {
  // Keeps both weights between 0 and 100, so the mix fits a byte. 0 leaves the source, 100 gives
  // the full colour or background.
  percent = std::clamp(percent, 0, 100);
  int w = std::min(src.Width, dst.Width), h = std::min(src.Height, dst.Height);
  if (bg) w = std::min(w, bg->Width), h = std::min(h, bg->Height);
  if (w <= 0 || h <= 0) return;
  uint8_t c[3];
  Channels(color, c);
  uint8_t k[3] = {c[0], c[1], c[2]};
  if (bg && color == 0xFFFFFF) {
    const uint8_t* p = bg->Row(0);
    k[0] = p[0], k[1] = p[1], k[2] = p[2];
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.Row(y);
    const uint8_t* b = bg ? bg->Row(y) : nullptr;
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* sp = s + x * 3;
      uint8_t* dp = d + x * 3;
      // Without a background the colour itself is mixed in: 200 at 25 percent over 100 gives (5000
      // + 7500) / 100 = 125.
      if (!b) {
        for (int ch = 0; ch < 3; ++ch)
          dp[ch] = static_cast<uint8_t>((c[ch] * percent + sp[ch] * (100 - percent)) / 100);
        continue;
      }
      const uint8_t* bp = b + x * 3;
      // All three channels must match here, unlike effect 5 above. Where the background shows the
      // key colour, the source pixel is kept unmixed.
      if (bp[0] == k[0] && bp[1] == k[1] && bp[2] == k[2]) {
        dp[0] = sp[0], dp[1] = sp[1], dp[2] = sp[2];
      } else {
        for (int ch = 0; ch < 3; ++ch)
          dp[ch] = static_cast<uint8_t>((bp[ch] * percent + sp[ch] * (100 - percent)) / 100);
      }
    }
  }
}
