/*
 * Computes colour, neighbourhood and scaling effects directly on 24-bit pixel bytes. Effects that
 * need one pixel at a time run in place through EachPixel, some of them by way of a 256-entry
 * table. Effects that look at other pixels run through FromCopy, which reads from an untouched
 * copy while it writes the result. The two stretch routines instead read one view and write
 * another, so those must not share bits. Empty views are left alone throughout.
 */
#include "look/FlatPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace flatpixels {

// The view must hold at least one pixel: with a width or height of 0 the upper bound would lie
// below the lower one, which std::clamp does not allow.
TBGR TPixels24::Clamped(int x, int y) const {
  return Get(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1));
}

// Negative sizes count as 0. View points into Bits, so Bits must not be resized or reassigned
// afterwards without making View anew.
TPixelBuffer::TPixelBuffer(int width, int height, TBGR fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  Bits.assign(static_cast<size_t>(RowSize(width)) * height, 0);
  View = TPixels24(Bits.empty() ? nullptr : Bits.data(), width, height);
  Fill(View, fill);
}

// Copies whole rows with their padding, so both views have the same row size. An empty source
// leaves View without bits.
TPixelBuffer::TPixelBuffer(const TPixels24& source) {
  if (source.Empty()) return;
  Bits.assign(source.Bits(), source.Bits() + source.ImageSize());
  View = TPixels24(Bits.data(), source.Width(), source.Height());
}

namespace {

// Applies f to every pixel in place.
template <typename F>
void EachPixel(const TPixels24& p, F f) {
  // f gets a copy of the pixel that is written back afterwards, so an early return inside f leaves
  // that pixel as it was.
  if (p.Empty()) return;
  for (int y = 0; y < p.Height(); ++y) {
    uint8_t* row = p.Row(y);
    for (int x = 0; x < p.Width(); ++x) {
      TBGR c{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
      f(c);
      row[x * 3] = c.b;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.r;
    }
  }
}

// Every pixel computed from a copy of the bits as they were before.
template <typename F>
void FromCopy(const TPixels24& p, F f) {
  // Without the copy, pixels further right and below would be computed from neighbours that have
  // already been changed.
  if (p.Empty()) return;
  TPixelBuffer copy(p);
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) p.Put(x, y, f(copy.View, x, y));
}

// Suits effects where the new value depends on the old channel value alone: the formula runs 256
// times, not three times per pixel.
void ApplyTable(const TPixels24& p, const uint8_t (&table)[256]) {
  EachPixel(p, [&](TBGR& c) {
    c.b = table[c.b];
    c.g = table[c.g];
    c.r = table[c.r];
  });
}

}  // namespace

void Fill(const TPixels24& p, TBGR c) {
  EachPixel(p, [&](TBGR& px) { px = c; });
}

// Each channel is divided before adding, which keeps three remainders out: 100, 100, 100 becomes
// 33 + 33 + 33 = 99.
void Grayscale(const TPixels24& p) {
  EachPixel(p, [](TBGR& c) {
    uint8_t v = static_cast<uint8_t>(c.b / 3 + c.g / 3 + c.r / 3);
    c = TBGR{v, v, v};
  });
}

// With amount 90, 100 becomes 100 + 90 x 155 / 256 = 154 and black becomes 89, while 255 stays
// 255.
void Lightness(const TPixels24& p, int amount) {
  uint8_t table[256];
  for (int v = 0; v < 256; ++v)
    table[v] =
        amount > 0 ? ClampByte(v + amount * (255 - v) / 256) : ClampByte(v - v * std::abs(amount) / 256);
  ApplyTable(p, table);
}

void Invert(const TPixels24& p) {
  EachPixel(p, [](TBGR& c) { c = TBGR{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)}; });
}

// Corners use edge pixels again: at (0, 0) with distance 1 the four are (0, 0), (1, 0), (0, 1) and
// (1, 1). An amount of 0 changes nothing.
void Blur(const TPixels24& p, int amount) {
  const int d = std::abs(amount);
  FromCopy(p, [d](const TPixels24& s, int x, int y) {
    TBGR a = s.Clamped(x - d, y - d), b = s.Clamped(x + d, y - d), c = s.Clamped(x - d, y + d),
         e = s.Clamped(x + d, y + d);
    return TBGR{uint8_t((a.b + b.b + c.b + e.b) / 4), uint8_t((a.g + b.g + c.g + e.g) / 4),
                uint8_t((a.r + b.r + c.r + e.r) / 4)};
  });
}

void GaussianBlur(const TPixels24& p, int amount) {
  for (int d = std::abs(amount); d >= 1; --d) Blur(p, d);
}

// With amount 64, 200 becomes 200 + 72 x 64 / 128 = 236 and 100 becomes 86. An amount of -128
// turns everything into 128.
void Contrast(const TPixels24& p, int amount) {
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = ClampByte(v + (v - 128) * amount / 128);
  ApplyTable(p, table);
}

// Even areas come out as 127, since a + 255 - a is halved; only differences along the diagonal
// stand out.
void Emboss(const TPixels24& p) {
  FromCopy(p, [](const TPixels24& s, int x, int y) {
    TBGR a = s.Get(x, y), n = s.Clamped(x + 1, y + 1);
    return TBGR{uint8_t((a.b + 255 - n.b) / 2), uint8_t((a.g + 255 - n.g) / 2),
                uint8_t((a.r + 255 - n.r) / 2)};
  });
}

void Flip(const TPixels24& p, bool horizontal) {
  FromCopy(p, [horizontal](const TPixels24& s, int x, int y) {
    return horizontal ? s.Get(s.Width() - 1 - x, y) : s.Get(x, s.Height() - 1 - y);
  });
}

void Mask(const TPixels24& p, TBGR colour) {
  EachPixel(p, [&](TBGR& c) { c = c == colour ? TBGR{0, 0, 0} : TBGR{255, 255, 255}; });
}

void ReplaceColor(const TPixels24& p, TBGR from, TBGR to) {
  EachPixel(p, [&](TBGR& c) {
    if (c == from) c = to;
  });
}

void ColorTint(const TPixels24& p, int red, int green, int blue) {
  EachPixel(p, [&](TBGR& c) {
    c = TBGR{ClampByte(c.b + blue), ClampByte(c.g + green), ClampByte(c.r + red)};
  });
}

void ColorAdjust(const TPixels24& p, int red, int green, int blue, bool spare, TBGR transparent) {
  EachPixel(p, [&](TBGR& c) {
    if (spare && c == transparent) return;
    c = TBGR{ClampByte(c.b + blue - 192), ClampByte(c.g + green - 192), ClampByte(c.r + red - 192)};
  });
}

void Rotate(const TPixels24& p, double angle, double cx, double cy, TBGR background) {
  const double rad = angle * std::numbers::pi / 180.0, cs = std::cos(rad), sn = std::sin(rad);
  FromCopy(p, [&](const TPixels24& s, int x, int y) {
    // Inverse mapping: the source point that lands on (x, y).
    const double dx = x - cx, dy = y - cy;
    // Going from target to source leaves no holes. At 90 degrees the pixel right of the centre (dx
    // 1, dy 0) takes the one below it.
    const double sx = cx + dx * cs - dy * sn, sy = cy + dx * sn + dy * cs;
    const long ix = std::lround(sx), iy = std::lround(sy);
    if (ix < 0 || iy < 0 || ix >= s.Width() || iy >= s.Height()) return background;
    return s.Get(static_cast<int>(ix), static_cast<int>(iy));
  });
}

// Amount 0 changes nothing and -255 gives pure grey. With grey 100 and amount 51, 200 becomes 100
// + 100 x 306 / 255 = 220.
void Saturation(const TPixels24& p, int amount) {
  EachPixel(p, [&](TBGR& c) {
    const int grey = (c.b + c.g + c.r) / 3;
    auto move = [&](int v) { return ClampByte(grey + (v - grey) * (255 + amount) / 255); };
    c = TBGR{move(c.b), move(c.g), move(c.r)};
  });
}

// The weights add up to 16 - 8 = 8, so even areas keep their colour after the division. The
// distance is at least 1, so amount 0 acts like 1.
void Sharpen(const TPixels24& p, int amount) {
  const int d = std::max(1, std::abs(amount));
  FromCopy(p, [d](const TPixels24& s, int x, int y) {
    int sb = 0, sg = 0, sr = 0;
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        if (i == 0 && j == 0) continue;
        TBGR n = s.Clamped(x + i * d, y + j * d);
        sb += n.b;
        sg += n.g;
        sr += n.r;
      }
    TBGR c = s.Get(x, y);
    return TBGR{ClampByte((16 * c.b - sb) / 8), ClampByte((16 * c.g - sg) / 8),
                ClampByte((16 * c.r - sr) / 8)};
  });
}

void Sponge(const TPixels24& p, int amount, std::mt19937& random) {
  const int d = std::abs(amount);
  std::uniform_int_distribution<int> offset(-d, d);
  FromCopy(p, [&](const TPixels24& s, int x, int y) {
    const int dx = offset(random), dy = offset(random);
    return s.Clamped(x + dx, y + dy);
  });
}

void Wave(const TPixels24& p, int xDiv, int yDiv, int ratio, bool wrap) {
  const double twoPi = 2 * std::numbers::pi;
  FromCopy(p, [&](const TPixels24& s, int x, int y) {
    int sx = x, sy = y;
    if (yDiv != 0) sx += static_cast<int>(std::lround(ratio * std::sin(twoPi * y / yDiv)));
    if (xDiv != 0) sy += static_cast<int>(std::lround(ratio * std::sin(twoPi * x / xDiv)));
    if (wrap) {
      // The remainder of a negative number is negative in C++, hence the added width: -3 in a
      // width of 10 gives 7.
      sx = ((sx % s.Width()) + s.Width()) % s.Width();
      sy = ((sy % s.Height()) + s.Height()) % s.Height();
    }
    return s.Clamped(sx, sy);
  });
}

// Scaling 4 pixels to 8, target 3 reads 3 x 4 / 8 = 1. The 64-bit product cannot overflow, and the
// quotient stays below the source size.
void StretchNearest(const TPixels24& source, const TPixels24& dest) {
  if (source.Empty() || dest.Empty()) return;
  for (int y = 0; y < dest.Height(); ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * source.Height() / dest.Height());
    for (int x = 0; x < dest.Width(); ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * source.Width() / dest.Width());
      dest.Put(x, y, source.Get(sx, sy));
    }
  }
}

void StretchBilinear(const TPixels24& source, const TPixels24& dest) {
  if (source.Empty() || dest.Empty()) return;
  constexpr int kShift = 15, kOne = 1 << kShift;
  // Steps in fixed point so that the last destination pixel lands on the last source one.
  const int64_t stepX = dest.Width() > 1 ? (int64_t(source.Width() - 1) << kShift) / (dest.Width() - 1) : 0;
  // From 3 rows to 5 the step is 65536 / 4 = 16384, half a row, so row 3 mixes source rows 1 and 2
  // equally. A single target row reads source row 0.
  const int64_t stepY =
      dest.Height() > 1 ? (int64_t(source.Height() - 1) << kShift) / (dest.Height() - 1) : 0;
  for (int y = 0; y < dest.Height(); ++y) {
    const int64_t fy = y * stepY;
    const int y0 = static_cast<int>(fy >> kShift), wy = static_cast<int>(fy & (kOne - 1));
    for (int x = 0; x < dest.Width(); ++x) {
      const int64_t fx = x * stepX;
      const int x0 = static_cast<int>(fx >> kShift), wx = static_cast<int>(fx & (kOne - 1));
      // At the last column or row the neighbour at + 1 lies outside, so Clamped repeats the edge.
      TBGR a = source.Clamped(x0, y0), b = source.Clamped(x0 + 1, y0), c = source.Clamped(x0, y0 + 1),
           d = source.Clamped(x0 + 1, y0 + 1);
      auto mix = [&](int va, int vb, int vc, int vd) {
        // Two 15-bit weights make a 30-bit scale, too large for 32 bits with values up to 255.
        // Half a unit is added before the shift to round.
        const int64_t top = int64_t(va) * (kOne - wx) + int64_t(vb) * wx;
        const int64_t bottom = int64_t(vc) * (kOne - wx) + int64_t(vd) * wx;
        return ClampByte(static_cast<int>(
            (top * (kOne - wy) + bottom * wy + (int64_t(1) << (2 * kShift - 1))) >> (2 * kShift)));
      };
      dest.Put(x, y, TBGR{mix(a.b, b.b, c.b, d.b), mix(a.g, b.g, c.g, d.g), mix(a.r, b.r, c.r, d.r)});
    }
  }
}

}  // namespace flatpixels
