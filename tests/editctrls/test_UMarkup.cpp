// Layout of the mini-markup over a surface that measures by character count, and the
// glyph effects on 24-bit rows.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "editctrls/UGlyphEffects.h"
#include "editctrls/UMarkup.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A character is Size pixels wide, a line 2 * Size high; bold adds one pixel per
// character. Records what is drawn.
class FakeSurface : public IMarkupSurface {
 public:
  FakeSurface() { font.Name = "Tahoma", font.Size = 10; }
  TMarkupFont Font() override { return font; }
  void SetFont(const TMarkupFont& f) override {
    font = f;
    ++fontChanges;
  }
  void MeasureRun(const AnsiString& text, bool wordBreak, int maxWidth, int& w, int& h) override {
    w = static_cast<int>(text.size()) * (font.Size + (font.Bold ? 1 : 0));
    h = font.Size * 2;
    if (wordBreak && maxWidth > 0 && w > maxWidth) {
      h *= (w + maxWidth - 1) / maxWidth;
      w = maxWidth;
    }
  }
  void DrawRun(const AnsiString& text, int l, int t, int, int) override {
    drawn.push_back(text);
    runs.push_back({l, t, font.Size, font.Bold});
  }
  bool ReadColor(const AnsiString& text, int32_t& color) override {
    if (text == "clRed") return color = 0xFF, true;
    return TryStrToInt(text, color);
  }
  void DrawLine(int x1, int x2, int y, int32_t) override { lines.push_back({x1, x2, y, 0}); }
  bool ImageSize(const AnsiString& image, int& w, int& h) override {
    w = 7, h = 30;
    return image == "0" || image == "I_PIC";
  }
  void DrawImage(const AnsiString& image, int x, int y, int effect, int percent) override {
    images.push_back(image);
    imageCalls.push_back({x, y, effect, percent});
  }

  struct Call {
    int a, b, c, d;
  };
  TMarkupFont font;
  int fontChanges = 0;
  std::vector<AnsiString> drawn, images;
  std::vector<Call> runs, lines, imageCalls;
};

TMarkupPoint Measure(const AnsiString& text, FakeSurface& s) {
  TMarkupPoint p;
  LayoutMarkup(s, text, 5, 0, 100, 100, false, false, p);
  return p;
}

struct ExtentCase {
  const char* text;
  int x, y;  // Left is 5
};

TEST(Markup, Extents) {
  const ExtentCase cases[] = {
      {"abc\r\ndef", 35, 40},     // CR LF is one break
      {"abc\n\ndef", 35, 40},     // an empty line adds nothing
      {"abc\rdef", 35, 40},       // CR after characters ends the line
      {"\rabc", 35, 20},          // CR at the start is skipped
      {"ab/#cd", 25, 40},         // /# breaks
      {"/{/b/}", 25, 20},         // literal block: the two characters /b
      {"/bab/b0c", 37, 20},       // bold characters are one pixel wider
      {"/s{+2}x/s{0}y", 27, 24},  // x in 12, y in the starting 10; line height from the first character
      {"/s{-20}x", 6, 2},         // never below size 1
      {"a/ow{7}b", 32, 20},       // offsets move x and the line width
      {"a/oW{3}b", 22, 20},
      {"a/oh{4}b", 25, 24},
      {"a/ow{xyz}b", 55, 20},    // a text parameter moves by its width
      {"a/qb", 45, 20},          // an unknown code is text: a, /, q, b
      {"a/", 25, 20},            // a slash at the end
      {"1/2/-3/ 4/}", 115, 20},  // the calculator's slash before digits, "-", blank and "}"
      {"/i/iX", 15, 20},         // /i then /i: italic, the X is text
      {"/ihX", 25, 20},          // /i before an image letter without a brace: h is text
      {"/ip{I_PIC}a", 22, 50},   // /ip raises the line to the image's height, "a" adds its own
      {"/im{I_PIC}a", 22, 20},
      {"/im{nix}a", 15, 20},  // a missing image takes no room
      {"/c{nocolour}a/f{Arial}b/f0c", 35, 20},
      {"", 5, 0},
  };
  for (const auto& c : cases) {
    FakeSurface s;
    TMarkupPoint p = Measure(c.text, s);
    EXPECT_EQ(p.X, c.x) << c.text;
    EXPECT_EQ(p.Y, c.y) << c.text;
    EXPECT_TRUE(s.drawn.empty() && s.lines.empty() && s.images.empty()) << c.text;  // measuring draws nothing
  }
}

TEST(Markup, MeasuringChangesTheFontInPlace) {
  FakeSurface s;
  Measure("/b/s{14}/f{Arial}x", s);
  EXPECT_TRUE(s.font.Bold);
  EXPECT_EQ(s.font.Size, 14);
  EXPECT_EQ(s.font.Name, "Arial");
  Measure("/f0/s{0}", s);  // back to the names the call started with
  EXPECT_EQ(s.font.Name, "Arial");
  EXPECT_EQ(s.font.Size, 14);
}

TEST(Markup, DrawingAgreesWithMeasuringAndStopsAtTheRightEdge) {
  const char* text = "/bOK/b0 and /s{12}more/# /l{clRed}line /id{I_PIC,30}/ih{0}/in{0}/is{0}/im{0}";
  FakeSurface m, d;
  TMarkupPoint measured = Measure(text, m), drawn;
  LayoutMarkup(d, text, 5, 0, 1000, 100, false, true, drawn);
  EXPECT_EQ(measured.X, drawn.X);
  EXPECT_EQ(measured.Y, drawn.Y);
  ASSERT_EQ(d.drawn.size(), 5u);
  EXPECT_EQ(d.drawn[0], "OK");
  EXPECT_TRUE(d.runs[0].d);  // bold
  EXPECT_EQ(d.runs[2].c, 12);
  EXPECT_EQ(d.runs[3].b, 20);  // second line below the first, as high as its first character
  ASSERT_EQ(d.lines.size(), 1u);
  EXPECT_EQ(d.lines[0].b, 1000);  // to the right edge
  ASSERT_EQ(d.imageCalls.size(), 5u);
  EXPECT_EQ(d.imageCalls[0].d, 30);  // faded by 30 percent
  EXPECT_EQ(d.imageCalls[1].c, 5);
  EXPECT_EQ(d.imageCalls[2].c, 3);
  EXPECT_EQ(d.imageCalls[3].c, 1);
  EXPECT_EQ(d.imageCalls[4].c, -1);
  // A run that starts at or beyond the right edge is skipped and does not advance.
  FakeSurface narrow;
  TMarkupPoint p;
  LayoutMarkup(narrow, "abc/bdef/b0/im{0}", 0, 0, 25, 100, false, true, p);
  ASSERT_EQ(narrow.drawn.size(), 1u);
  EXPECT_TRUE(narrow.images.empty());
}

TEST(Markup, WordBreakWrapsRunsAtTheRightEdgeWhenMeasuringAndDrawing) {
  // 25 characters of 10 pixels in a rectangle 60 wide: one run, broken into five lines.
  const char* text = "the quick brown fox jumps";
  FakeSurface single, m, d;
  TMarkupPoint one, measured, drawn;
  LayoutMarkup(single, text, 0, 0, 60, 500, false, false, one);
  EXPECT_EQ(one.X, 250);
  EXPECT_EQ(one.Y, 20);
  LayoutMarkup(m, text, 0, 0, 60, 500, true, false, measured);
  EXPECT_EQ(measured.X, 60);
  EXPECT_EQ(measured.Y, 100);  // the wrapped height replaces the line height
  EXPECT_TRUE(m.drawn.empty());
  LayoutMarkup(d, text, 0, 0, 60, 500, true, true, drawn);
  EXPECT_EQ(drawn.X, measured.X);
  EXPECT_EQ(drawn.Y, measured.Y);
  ASSERT_EQ(d.drawn.size(), 1u);  // a run of plain text holds all its words
  EXPECT_EQ(d.drawn[0], text);
  // A code ends a run; the next one wraps in what is left of the line.
  FakeSurface coded;
  LayoutMarkup(coded, "/bab/b0cdefgh/#xy", 10, 0, 60, 500, true, false, measured);
  EXPECT_EQ(measured.X, 10 + 22 + 28);  // "ab" bold, then 6 characters in the remaining 28
  EXPECT_EQ(measured.Y, 60 + 20);       // three lines high, then the line after the break
}

TEST(Markup, HostileSizesAndOffsetsSaturate) {
  const ExtentCase cases[] = {
      {"/s{555555555}x", 5 + 32767, 2 * 32767},  // the font size is bounded
      {"/s{+2147483647}/s{+2147483647}x", 5 + 32767, 2 * 32767},
      {"/s{--2147483648}x", 5 + 32767, 2 * 32767},
      {"/s{-2147483647}/s{-2147483647}x", 6, 2},
      {"/ow{2147483647}/ow{2147483647}a", INT_MAX, 20},
      {"/oW{2147483647}/oW{2147483647}/oW{-2147483648}a", 15, 20},
      {"/oh{2147483647}a/#/oh{2147483647}b", 15, INT_MAX},
      {"/oH{2147483647}/oH{2147483647}a", 15, INT_MIN + 20},
  };
  for (const auto& c : cases) {
    FakeSurface s;
    TMarkupPoint p = Measure(c.text, s);
    EXPECT_EQ(p.X, c.x) << c.text;
    EXPECT_EQ(p.Y, c.y) << c.text;
    FakeSurface d;
    LayoutMarkup(d, c.text, 5, 0, 100, 100, true, true, p);  // drawing and breaking words too
  }
  const char* fuzzed = "/s{555555555}xxxx/ow{2147483647}/ow{2147483647}yy/oW{2147483647}";
  FuzzMarkup(reinterpret_cast<const uint8_t*>(fuzzed), strlen(fuzzed));
}

TEST(Markup, EscapedTextDrawsAsItself) {
  AnsiString all;
  for (int c = 0; c < 256; ++c)
    if (c != '\r' && c != '\n') all += static_cast<char>(c);
  all += "/}/{/b//";
  FakeSurface s;
  TMarkupPoint p;
  LayoutMarkup(s, MarkupEscape(all), 0, 0, 1 << 20, 100, false, true, p);
  AnsiString joined;
  for (const auto& r : s.drawn) joined += r;
  EXPECT_EQ(joined, all);
  EXPECT_FALSE(s.font.Bold);
  EXPECT_EQ(s.fontChanges, 0);
  // Line breaks stay line breaks, as in the plain text.
  FakeSurface escaped;
  const AnsiString lines = "/a\r\n/b0\n\nc/";
  TMarkupPoint p2;
  LayoutMarkup(escaped, MarkupEscape(lines), 0, 0, 1000, 1000, false, true, p2);
  EXPECT_EQ(p2.Y, 60);  // three lines of text
  AnsiString joined2;
  for (const auto& r : escaped.drawn) joined2 += r;
  EXPECT_EQ(joined2, "/a/b0c/");
}

TEST(Markup, FuzzEntryWithSeededInput) {
  std::mt19937 rng(1712);
  const char alphabet[] = "/bius0{}#cflowWhHimpdn,-+12\r\n xX";
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data(rng() % 80);
    for (auto& b : data)
      b = rng() % 4 ? static_cast<uint8_t>(alphabet[rng() % (sizeof(alphabet) - 1)])
                    : static_cast<uint8_t>(rng());
    FuzzMarkup(data.data(), data.size());
  }
  SUCCEED();
}

// ---- glyph effects

struct Pixels {
  Pixels(int w, int h) : bytes(static_cast<size_t>((w * 3 + 3) & ~3) * h) {
    p.Width = w, p.Height = h, p.Stride = (w * 3 + 3) & ~3;
    p.Bits = bytes.data();
  }
  void Set(int x, int y, int r, int g, int b) {
    uint8_t* q = p.Row(y) + x * 3;
    q[0] = uint8_t(b), q[1] = uint8_t(g), q[2] = uint8_t(r);
  }
  std::vector<int> At(int x, int y) const {
    const uint8_t* q = p.Row(y) + x * 3;
    return {q[2], q[1], q[0]};
  }
  std::vector<uint8_t> bytes;
  TGlyphPixels p;
};

TEST(GlyphEffects, PerPixelEffects) {
  Pixels src(3, 2);
  src.Set(0, 0, 255, 255, 255);
  src.Set(1, 0, 174, 200, 10);
  src.Set(2, 0, 100, 50, 0);
  src.Set(0, 1, 8, 0, 255);
  src.Set(1, 1, 1, 2, 3);
  src.Set(2, 1, 240, 30, 99);
  Pixels d(3, 2);
  RecolorPixels(src.p, d.p, 0, 0xFFFFFF);
  EXPECT_EQ(d.At(0, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(d.At(1, 0), (std::vector<int>{120, 120, 120}));
  RecolorPixels(src.p, d.p, 1, 0xFFFFFF);
  EXPECT_EQ(d.At(2, 0), (std::vector<int>{50, 25, 66}));
  EXPECT_EQ(d.At(0, 1), (std::vector<int>{4, 0, 189}));
  EXPECT_EQ(d.At(1, 1), (std::vector<int>{0, 1, 3}));
  RecolorPixels(src.p, d.p, 3, 0xFFFFFF);
  EXPECT_EQ(d.At(1, 1), (std::vector<int>{254, 253, 252}));
  RecolorPixels(src.p, d.p, 4, 0xFFFFFF);
  // 255: high nibble 15 -> 15, range 210-255 -> 7; 0: 7 and 11; 100: 6 -> 10, 6; 50: 3 -> 9, 5
  EXPECT_EQ(d.At(2, 0), (std::vector<int>{16 * 10 + 6, 16 * 9 + 5, 16 * 7 + 11}));
  EXPECT_EQ(d.At(0, 0), (std::vector<int>{16 * 15 + 7, 16 * 15 + 7, 16 * 15 + 7}));
  // Highlight: the key from the top-left pixel (white); (1,0) has an odd sum and stays,
  // (2,0) is even and is dithered, (1,1) is even: dithered unless a channel is the key's.
  RecolorPixels(src.p, d.p, 5, 0xFFFFFF);
  EXPECT_EQ(d.At(1, 0), (std::vector<int>{174, 200, 10}));
  EXPECT_EQ(d.At(2, 0), (std::vector<int>{8, 36, 107}));
  EXPECT_EQ(d.At(0, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(d.At(0, 1), (std::vector<int>{8, 0, 255}));  // odd sum
  RecolorPixels(src.p, d.p, 5, 0x000001);                // red 1 equals the key's red
  EXPECT_EQ(d.At(1, 1), (std::vector<int>{1, 2, 3}));
  // Blur in place: the mean of the cross, clamped at the edges.
  Pixels flat(3, 3);
  flat.Set(1, 1, 250, 250, 250);
  RecolorPixels(flat.p, flat.p, 6, 0);
  EXPECT_EQ(flat.At(1, 1)[0], 50);
  EXPECT_EQ(flat.At(0, 1)[0], 50);
  EXPECT_EQ(flat.At(0, 0)[0], 0);
  RecolorPixels(src.p, d.p, 2, 0);
  EXPECT_EQ(d.bytes, src.bytes);
}

TEST(GlyphEffects, Blending) {
  Pixels black(2, 1), d(2, 1);
  BlendPixels(black.p, nullptr, d.p, 0xFFFFFF, 40);
  EXPECT_EQ(d.At(0, 0), (std::vector<int>{102, 102, 102}));
  BlendPixels(black.p, nullptr, d.p, 0xFFFFFF, 250);  // clamped to 100
  EXPECT_EQ(d.At(1, 0), (std::vector<int>{255, 255, 255}));
  BlendPixels(black.p, nullptr, d.p, 0x0000FF, -5);
  EXPECT_EQ(d.At(1, 0), (std::vector<int>{0, 0, 0}));
  // With a background: its key colour lets the source through.
  Pixels bg(2, 1);
  bg.Set(0, 0, 10, 20, 30);
  bg.Set(1, 0, 200, 200, 200);
  BlendPixels(black.p, &bg.p, d.p, 0xFFFFFF, 50);  // key: the background's top-left
  EXPECT_EQ(d.At(0, 0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(d.At(1, 0), (std::vector<int>{100, 100, 100}));
}

}  // namespace
