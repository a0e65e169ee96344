// The edit controls' slash-code mini-markup, parsed and laid out on a surface of fixed
// metrics: the rectangle, word breaking and the first font size from the leading bytes,
// the markup from the rest. What the layout promises:
// - measuring draws nothing;
// - in a rectangle that clips nothing, drawing reaches the same extent as measuring;
// - the escaped text of any text lays out as exactly that text: the same runs, breaks,
//   measures and extent as the text would with its slashes plain characters.
#include <algorithm>
#include <climits>
#include <vector>

#include "editctrls/UMarkup.h"
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Character widths from their codes (a slash as wide as the bar that stands in for it),
// lines as high as twice the font size; knows the images "1" and "pic". Every call that
// draws or measures is written to the log.
class TFixedSurface : public IMarkupSurface {
 public:
  explicit TFixedSurface(int size) { font_.Size = size; }
  TMarkupFont Font() override { return font_; }
  void SetFont(const TMarkupFont& f) override {
    font_ = f;
    log_.push_back("font " + f.Name + " " + IntToStr(f.Size));
  }
  void MeasureRun(const AnsiString& text, bool wordBreak, int maxWidth, int& w, int& h) override {
    int64_t width = 0;
    for (char c : text) width += (c == '/' ? '|' : static_cast<unsigned char>(c)) % 7 + 1;
    width *= font_.Size;
    int64_t height = int64_t{font_.Size} * 2;
    if (wordBreak && maxWidth > 0 && width > maxWidth) {
      height *= (width + maxWidth - 1) / maxWidth;
      width = maxWidth;
    }
    w = static_cast<int>(std::min<int64_t>(width, INT_MAX));
    h = static_cast<int>(std::min<int64_t>(height, INT_MAX));
    log_.push_back("measure " + Plain(text) + " " + IntToStr(w) + " " + IntToStr(h));
  }
  void DrawRun(const AnsiString& text, int l, int t, int r, int b) override {
    ++drawn_;
    log_.push_back("run " + Plain(text) + " " + IntToStr(l) + "," + IntToStr(t) + "," + IntToStr(r) + "," +
                   IntToStr(b));
  }
  bool ReadColor(const AnsiString& text, int32_t& color) override { return TryStrToInt(text, color); }
  void DrawLine(int, int, int, int32_t) override { ++drawn_; }
  bool ImageSize(const AnsiString& image, int& w, int& h) override {
    w = h = 5;
    return image == "1" || image == "pic";
  }
  void DrawImage(const AnsiString&, int, int, int, int) override { ++drawn_; }

  // A slash logged as the bar, so that a text and its stand-in log alike.
  static AnsiString Plain(AnsiString text) {
    for (char& c : text)
      if (c == '/') c = '|';
    return text;
  }

  TMarkupFont font_;
  std::vector<AnsiString> log_;
  int drawn_ = 0;
};

}  // namespace

GLAS_FUZZ_TARGET(markup) {
  TFuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  const bool wordBreak = flags & 1;
  const int size0 = in.Byte() % 40 + 1;
  const int left = in.Byte(), top = in.Byte();
  const int right = left + in.Byte() * 8, bottom = top + in.Byte() * 8;
  const AnsiString text = in.Rest();

  TFixedSurface measuring(size0);
  TMarkupPoint measured;
  LayoutMarkup(measuring, text, left, top, right, bottom, wordBreak, false, measured);
  FUZZ_CHECK(measuring.drawn_ == 0);

  TFixedSurface drawing(size0);
  TMarkupPoint drawn;
  LayoutMarkup(drawing, text, left, top, INT_MAX, INT_MAX, false, true, drawn);
  TFixedSurface unclipped(size0);
  LayoutMarkup(unclipped, text, left, top, INT_MAX, INT_MAX, false, false, measured);
  FUZZ_CHECK(drawn.X == measured.X && drawn.Y == measured.Y);

  // The text with its slashes as bars has no codes: it is what the escaped text must give.
  TFixedSurface escaped(size0), plain(size0);
  TMarkupPoint escapedExtent, plainExtent;
  LayoutMarkup(escaped, MarkupEscape(text), left, top, right, bottom, wordBreak, true, escapedExtent);
  LayoutMarkup(plain, TFixedSurface::Plain(text), left, top, right, bottom, wordBreak, true, plainExtent);
  FUZZ_CHECK(escaped.log_ == plain.log_);
  FUZZ_CHECK(escapedExtent.X == plainExtent.X && escapedExtent.Y == plainExtent.Y);
  return 0;
}
