// The effect bitmap's pixel arithmetic on plain buffers (also run under the sanitizers).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "look/FlatPixels.h"

using namespace flatpixels;

namespace {

// A buffer with guard bytes after the image: no routine may write past its rows.
struct Guarded {
  // view points into bytes, so bytes must not be resized once the constructor is done.
  std::vector<uint8_t> bytes;
  TPixels24 view;
  int size;
  // size counts the row padding too: a 7 x 5 image has rows of 24 bytes and a size of 120.
  Guarded(int w, int h) : size(RowSize(w) * h) {
    // The guard value also fills the row padding, but GuardIntact starts at size and so checks
    // only the 16 bytes after the last row.
    bytes.assign(size + 16, 0xA5);
    // 0 x 0 and 0 x 4 both give size 0. The view then gets a null pointer rather than the address
    // of the guard bytes.
    view = TPixels24(size ? bytes.data() : nullptr, w, h);
    // The pattern makes neighbouring pixels differ and keeps pixel (0, 0) black. For the sizes
    // used here no channel wraps: in 7 x 5 the largest values are 6 * 37 + 4 = 226 and 4 * 53 =
    // 212.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) view.Put(x, y, TBGR{uint8_t(x * 37 + y), uint8_t(y * 53), uint8_t(x ^ y)});
  }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != 0xA5) return false;
    return true;
  }
};

TEST(FlatPixels, RowSizeAndPadding) {
  struct {
    int width, row, pad;
  } cases[] = {{0, 0, 0}, {1, 4, 1}, {2, 8, 2}, {3, 12, 3}, {4, 12, 0}, {5, 16, 1}, {7, 24, 3}, {16, 48, 0}};
  // Rows are rounded up to a multiple of four bytes: width 5 needs 15 bytes and takes 16, width 7
  // needs 21 and takes 24. The padding therefore equals the width modulo 4.
  for (auto c : cases) {
    EXPECT_EQ(RowSize(c.width), c.row) << c.width;
    EXPECT_EQ(RowPadding(c.width), c.pad) << c.width;
    EXPECT_EQ(RowSize(c.width) - 3 * c.width, c.pad) << c.width;  // the padding is what the rows carry
  }
}

// Each channel is divided by three and truncated before the sum. The third pixel shows the
// difference: 3 + 6 + 13 = 22, while (10 + 20 + 40) / 3 would be 23.
TEST(FlatPixels, GrayscaleSumsThirdsOfEachChannel) {
  TPixelBuffer b(3, 1);
  b.View.Put(0, 0, TBGR{255, 255, 255});
  b.View.Put(1, 0, FromColor(0x0000FF));  // pure red
  b.View.Put(2, 0, TBGR{10, 20, 40});
  Grayscale(b.View);
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{255, 255, 255}));
  EXPECT_EQ(b.View.Get(1, 0), (TBGR{85, 85, 85}));
  EXPECT_EQ(b.View.Get(2, 0), (TBGR{22, 22, 22}));  // 3 + 6 + 13
}

TEST(FlatPixels, LightnessTable) {
  // A positive amount closes part of the gap to 255, a negative one takes off part of the value,
  // both in 256ths and truncated. 90 on 128 adds 90 * 127 / 256 = 44, and -64 on 200 takes off 50.
  // An amount of 300 on 0 would add 298 and is held at 255.
  struct {
    int amount, in, out;
  } cases[] = {{90, 0, 89},     {90, 255, 255}, {90, 128, 172}, {0, 200, 200},
               {-64, 200, 150}, {-256, 77, 0},  {300, 0, 255}};
  for (auto c : cases) {
    TPixelBuffer b(1, 1, TBGR{uint8_t(c.in), uint8_t(c.in), uint8_t(c.in)});
    Lightness(b.View, c.amount);
    EXPECT_EQ(b.View.Get(0, 0).g, c.out) << c.amount << " " << c.in;
  }
}

// The steps run on one buffer and each expectation builds on the result before it, so a step
// cannot be moved or dropped alone.
TEST(FlatPixels, ValueEffects) {
  TPixelBuffer b(2, 1);
  b.View.Put(0, 0, TBGR{0, 100, 255});
  b.View.Put(1, 0, TBGR{1, 2, 3});
  Invert(b.View);
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{255, 155, 0}));
  // The matching colour turns black and the rest white, which gives ReplaceColor exactly one black
  // pixel to find.
  Mask(b.View, TBGR{255, 155, 0});
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{0, 0, 0}));
  EXPECT_EQ(b.View.Get(1, 0), (TBGR{255, 255, 255}));
  ReplaceColor(b.View, TBGR{0, 0, 0}, TBGR{9, 8, 7});
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{9, 8, 7}));
  // The amounts come as red, green, blue, while TBGR lists blue first. For {9, 8, 7} this gives
  // blue 9 + 300 held at 255, green 8 - 20 held at 0 and red 7 + 10 = 17.
  ColorTint(b.View, 10, -20, 300);
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{255, 0, 17}));
  EXPECT_EQ(b.View.Get(1, 0), (TBGR{255, 235, 255}));
  // 192 leaves a channel alone and the distance from it is added: green 202 turns 0 into 10, blue
  // 182 turns 255 into 245, red stays 17.
  ColorAdjust(b.View, 192, 202, 182, true, TBGR{255, 235, 255});
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{245, 10, 17}));
  EXPECT_EQ(b.View.Get(1, 0), (TBGR{255, 235, 255}));  // the transparent colour is spared
  Contrast(b.View, 128);                               // doubles the distance from 128
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{255, 0, 0}));
}

TEST(FlatPixels, NeighbourEffects) {
  // A uniform image stays uniform under the neighbourhood effects.
  for (auto effect : std::vector<std::function<void(const TPixels24&)>>{
           [](const TPixels24& p) { Blur(p, 2); }, [](const TPixels24& p) { GaussianBlur(p, 3); },
           [](const TPixels24& p) { Sharpen(p, 1); }, [](const TPixels24& p) { Wave(p, 4, 4, 2, true); },
           [](const TPixels24& p) { Saturation(p, 0); }}) {
    // Width 5 leaves one padding byte in each row, so an effect that takes padding for a neighbour
    // can spoil the uniform colour.
    TPixelBuffer b(5, 3, TBGR{40, 80, 120});
    effect(b.View);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(b.View.Get(x, y), (TBGR{40, 80, 120}));
  }
  TPixelBuffer b(3, 2, TBGR{0, 0, 0});
  b.View.Put(2, 0, TBGR{200, 100, 40});
  TPixelBuffer grey(1, 1, TBGR{90, 90, 90}), colour(1, 1, TBGR{40, 80, 120});
  Saturation(grey.View, 100);
  // The channels move away from their mean: 40 lies 40 below 80 and lands on 0, 120 lies 40 above
  // and lands on 160. A grey pixel has no such distance and stays as it is.
  Saturation(colour.View, 255);  // twice as far from the grey value 80
  EXPECT_EQ(grey.View.Get(0, 0), (TBGR{90, 90, 90}));
  EXPECT_EQ(colour.View.Get(0, 0), (TBGR{0, 80, 160}));
  // true mirrors left to right and moves the marked pixel from (2, 0) to (0, 0). The second flip
  // starts from there and takes it down to (0, 1).
  Flip(b.View, true);
  EXPECT_EQ(b.View.Get(0, 0), (TBGR{200, 100, 40}));
  Flip(b.View, false);
  EXPECT_EQ(b.View.Get(0, 1), (TBGR{200, 100, 40}));
  TPixelBuffer e(2, 2, TBGR{100, 100, 100});
  e.View.Put(1, 1, TBGR{0, 50, 200});
  Emboss(e.View);
  // Each channel is the mean of the pixel and the inverse of its lower right neighbour: (100 +
  // 255) / 2 = 177, (100 + 205) / 2 = 152 and (100 + 55) / 2 = 77.
  EXPECT_EQ(e.View.Get(0, 0), (TBGR{177, 152, 77}));
  TPixelBuffer r(3, 3, TBGR{0, 0, 0});
  r.View.Put(2, 1, TBGR{1, 2, 3});
  // The pixel right of the centre (1, 1) ends up in the row before it, at (1, 0). {7, 7, 7}
  // differs from both image colours, so fill cannot pass for a pixel.
  Rotate(r.View, 90, 1, 1, TBGR{7, 7, 7});
  EXPECT_EQ(r.View.Get(1, 0), (TBGR{1, 2, 3}));
}

TEST(FlatPixels, SpongeIsRepeatableBySeed) {
  Guarded a(7, 5), b(7, 5);
  // Each call needs a generator of its own. With a shared one the second run would go on in the
  // sequence instead of repeating it.
  std::mt19937 r1(42), r2(42);
  Sponge(a.view, 3, r1);
  Sponge(b.view, 3, r2);
  EXPECT_EQ(a.bytes, b.bytes);
}

TEST(FlatPixels, StretchKeepsCornersAndMixesBetween) {
  TPixelBuffer s(2, 1, TBGR{0, 0, 0});
  s.View.Put(1, 0, TBGR{200, 100, 50});
  // The one-row source has to serve both target rows. The start colour {1, 1, 1} is none of the
  // expected ones, so a pixel left unwritten shows up.
  TPixelBuffer d(3, 2, TBGR{1, 1, 1});
  StretchBilinear(s.View, d.View);
  EXPECT_EQ(d.View.Get(0, 1), (TBGR{0, 0, 0}));
  EXPECT_EQ(d.View.Get(2, 0), (TBGR{200, 100, 50}));
  // The middle of three columns falls halfway between the two source pixels, hence half of 200,
  // 100 and 50.
  EXPECT_EQ(d.View.Get(1, 0), (TBGR{100, 50, 25}));
  StretchNearest(s.View, d.View);
  EXPECT_EQ(d.View.Get(2, 1), (TBGR{200, 100, 50}));
}

// Every effect on empty, single-pixel and odd-sized buffers: no write beyond the image (the
// sanitizer build catches reads), the size is the caller's.
TEST(FlatPixels, EveryEffectStaysInsideTheBits) {
  // The Sponge entry holds this generator by reference, so it must outlive the list. The fixed
  // seed makes a failure repeatable.
  std::mt19937 random(7);
  const std::vector<std::pair<std::string, std::function<void(const TPixels24&)>>> effects = {
      {"Grayscale", [](const TPixels24& p) { Grayscale(p); }},
      {"Lightness", [](const TPixels24& p) { Lightness(p, -30); }},
      {"Invert", [](const TPixels24& p) { Invert(p); }},
      {"Blur", [](const TPixels24& p) { Blur(p, 9); }},
      {"GaussianBlur", [](const TPixels24& p) { GaussianBlur(p, 4); }},
      {"Contrast", [](const TPixels24& p) { Contrast(p, 50); }},
      {"Emboss", [](const TPixels24& p) { Emboss(p); }},
      {"FlipH", [](const TPixels24& p) { Flip(p, true); }},
      {"FlipV", [](const TPixels24& p) { Flip(p, false); }},
      {"Mask",
       [](const TPixels24& p) {
         // Pixel (0, 0) of the pattern is black, so Mask and ReplaceColor find a match in each
         // image that has pixels.
         Mask(p, TBGR{0, 0, 0});
       }},
      {"ReplaceColor",
       [](const TPixels24& p) {
         ReplaceColor(p, TBGR{0, 0, 0}, TBGR{1, 1, 1});
       }},
      {"ColorTint", [](const TPixels24& p) { ColorTint(p, 5, 5, 5); }},
      {"ColorAdjust", [](const TPixels24& p) { ColorAdjust(p, 200, 100, 0, true, TBGR{}); }},
      {"Rotate", [](const TPixels24& p) { Rotate(p, 33, p.Width() / 2.0, p.Height() / 2.0, TBGR{}); }},
      {"Saturation", [](const TPixels24& p) { Saturation(p, -100); }},
      {"Sharpen", [](const TPixels24& p) { Sharpen(p, 3); }},
      {"Sponge", [&](const TPixels24& p) { Sponge(p, 5, random); }},
      {"WaveWrap", [](const TPixels24& p) { Wave(p, 3, 5, 40, true); }},
      {"WaveClamp", [](const TPixels24& p) { Wave(p, 3, 5, 40, false); }},
      {"Stretch", [](const TPixels24& p) {
         // The target has pixels even when the source has none: 0 x 0 becomes 1 x 3. The guard
         // bytes checked afterwards belong to the source only.
         TPixelBuffer d(p.Width() * 2 + 1, p.Height() + 3);
         StretchBilinear(p, d.View);
         StretchNearest(p, d.View);
       }}};
  // 3 x 5 and 7 x 2 both have three padding bytes in a row. 0 x 4 has rows without any pixels.
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {3, 5}, {7, 2}, {0, 4}}) {
    for (const auto& [name, effect] : effects) {
      // A fresh buffer for each effect lets a damaged guard be put down to the effect named in the
      // message.
      Guarded g(w, h);
      effect(g.view);
      EXPECT_TRUE(g.GuardIntact()) << name << " " << w << "x" << h;
      EXPECT_EQ(g.view.Width(), w);
      EXPECT_EQ(g.view.Height(), h);
    }
  }
}

}  // namespace
