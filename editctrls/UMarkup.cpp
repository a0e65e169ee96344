/*
 * Parses slash codes and lays the text out in one forward pass over an IMarkupSurface, which
 * measures, draws and holds the current font. Plain characters gather in a run; a code that
 * changes the font or the pen first flushes that run, so it is measured and drawn as it was
 * written. Measuring and drawing share this path, and measuring skips the drawing calls.
 * MarkupEscape makes text that the parser gives back unchanged, and FuzzMarkup runs the whole on a
 * surface without a screen.
 */
#include "editctrls/UMarkup.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"

namespace {

// Sizes and positions saturate instead of overflowing on hostile codes such as /s{555555555}.
int Saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Far beyond any real font; keeps size arithmetic and the GDI font height in range.
constexpr int kMaxFontSize = 32767;

// One object serves one Run call: the pen, the line sizes and the totals start in the constructor
// and are not reset. Surface and text are held by reference and must outlive it. x_ and y_ are the
// pen; lineW_, lineH_ and lineHasChar_ describe the line being built and are cleared by EndLine.
class Layout {
 public:
  Layout(IMarkupSurface& s, const AnsiString& text, int left, int top, int right, int bottom, bool wordBreak,
         bool draw)
      : s_(s),
        t_(text),
        left_(left),
        top_(top),
        right_(draw ? right : INT_MAX),
        bottom_(draw ? bottom : INT_MAX),
        wrapRight_(right),
        wordBreak_(wordBreak),
        draw_(draw),
        x_(left),
        y_(top) {
    TMarkupFont f = s_.Font();
    startName_ = f.Name;
    startSize_ = f.Size;
  }

  TMarkupPoint Run() {
    size_t i = 0;
    const size_t n = t_.size();
    while (i < n) {
      const char c = t_[i];
      if (c == '\n') {
        FlushRun();
        EndLine();
        ++i;
      } else if (c == '\r') {
        FlushRun();
        // A CR LF pair counts as one line end: the CR closes the line, and the LF then closes an
        // empty one whose height is zero. For the same reason a second LF in a row adds no height.
        if (lineHasChar_) EndLine();  // CR at the start of a line is skipped
        ++i;
      } else if (c == '/' && i + 1 < n) {
        i = Code(i + 1);
      } else {
        AddChar(c);
        ++i;
      }
    }
    FlushRun();
    EndLine();
    TMarkupPoint p;
    p.X = Saturate(int64_t{left_} + widest_);
    p.Y = total_;
    return p;
  }

 private:
  void AddChar(char c) {
    if (!lineHasChar_) {
      int w = 0, h = 0;
      s_.MeasureRun("Wg", false, 0, w, h);
      lineH_ = Saturate(int64_t{lineH_} + h);
      lineHasChar_ = true;
    }
    run_ += c;
  }

  void FlushRun() {
    if (run_.empty()) return;
    // Runs are measured alike when drawing and when measuring. Measuring lifts the right
    // edge out of the way, but word breaks still fall at the caller's right edge, else a
    // measured text would never wrap as it is drawn.
    int w = 0, h = 0;
    const int wrapWidth = wordBreak_ ? Saturate(std::max<int64_t>(0, int64_t{wrapRight_} - x_)) : 0;
    s_.MeasureRun(run_, wordBreak_, wrapWidth, w, h);
    // A broken run can take several rows, so its measured height becomes the line height. On
    // CountingSurface at size 8, 20 characters are 160 wide; within 40 they take 4 rows of 16, so
    // the line is 64 high.
    if (wordBreak_) lineH_ = h;
    if (draw_) {
      if (x_ >= right_) {
        run_.clear();
        return;  // past the right edge: neither drawn nor advancing
      }
      s_.DrawRun(run_, x_, y_, right_, bottom_);
    }
    Advance(w);
    run_.clear();
  }

  void Advance(int64_t w) {
    x_ = Saturate(x_ + w);
    lineW_ = Saturate(lineW_ + w);
  }

  void EndLine() {
    y_ = Saturate(int64_t{y_} + lineH_);
    total_ = Saturate(int64_t{total_} + lineH_);
    widest_ = std::max(widest_, lineW_);
    x_ = left_;
    lineH_ = lineW_ = 0;
    lineHasChar_ = false;
  }

  // The parameter in braces at i (empty without a brace); i moves behind it.
  AnsiString Param(size_t& i) {
    if (i >= t_.size() || t_[i] != '{') return AnsiString();
    size_t close = t_.find('}', i + 1);
    AnsiString p = t_.substr(i + 1, close == AnsiString::npos ? AnsiString::npos : close - i - 1);
    i = close == AnsiString::npos ? t_.size() : close + 1;
    return p;
  }

  bool OffFlag(size_t& i) {
    if (i < t_.size() && t_[i] == '0') {
      ++i;
      return true;
    }
    return false;
  }

  void SetStyle(bool TMarkupFont::*field, bool on) {
    TMarkupFont f = s_.Font();
    f.*field = on;
    s_.SetFont(f);
  }

  // A code after the slash at i; returns the index after it. An unknown code leaves the
  // slash as text.
  size_t Code(size_t i) {
    const char c = t_[i];
    const size_t n = t_.size();
    // The run is flushed before the font changes, else text already read would be drawn in the new
    // style. OffFlag then takes a following 0: /b turns bold on, /b0 turns it off, and neither the
    // letter nor the 0 is drawn.
    auto styled = [&](bool TMarkupFont::*field) {
      FlushRun();
      ++i;
      SetStyle(field, !OffFlag(i));
      return i;
    };
    switch (c) {
      case 'b':
        return styled(&TMarkupFont::Bold);
      case 'u':
        return styled(&TMarkupFont::Underline);
      case 'i': {
        const char next = i + 1 < n ? t_[i + 1] : '\0';
        // An image needs both the kind letter and the brace: /in{pic} is an image, while /in alone
        // is italic followed by the text n.
        if (AnsiString("dhmnps").find(next) != AnsiString::npos && next != '\0' && i + 2 < n &&
            t_[i + 2] == '{') {
          FlushRun();
          i += 2;
          Image(next, Param(i));
          return i;
        }
        return styled(&TMarkupFont::Italic);  // the letter after it stays text
      }
      case 's': {
        if (i + 1 < n && t_[i + 1] == '{') {
          FlushRun();
          ++i;
          Size(Param(i));
          return i;
        }
        return styled(&TMarkupFont::StrikeOut);
      }
      case 'c': {
        FlushRun();
        ++i;
        int32_t color = 0;
        if (s_.ReadColor(Param(i), color)) {
          TMarkupFont f = s_.Font();
          f.Color = color;
          s_.SetFont(f);
        }
        return i;
      }
      case 'f': {
        FlushRun();
        ++i;
        TMarkupFont f = s_.Font();
        f.Name = OffFlag(i) ? startName_ : Param(i);
        s_.SetFont(f);
        return i;
      }
      case 'l': {
        FlushRun();
        ++i;
        int32_t color = 0;
        if (s_.ReadColor(Param(i), color) && draw_) s_.DrawLine(x_, right_, y_, color);
        return i;
      }
      case '#':
        FlushRun();
        EndLine();
        return i + 1;
      case 'o': {
        const char d = i + 1 < n ? t_[i + 1] : '\0';
        if (d != 'w' && d != 'W' && d != 'h' && d != 'H') break;
        FlushRun();
        i += 2;
        Offset(d, Param(i));
        return i;
      }
      case '{': {
        // A literal block up to "/}".
        ++i;
        size_t end = t_.find("/}", i);
        const size_t stop = end == AnsiString::npos ? n : end;
        for (size_t k = i; k < stop; ++k) {
          if (t_[k] == '\n' || t_[k] == '\r') {
            FlushRun();
            if (t_[k] == '\n' || lineHasChar_) EndLine();
          } else {
            AddChar(t_[k]);
          }
        }
        return end == AnsiString::npos ? n : end + 2;
      }
      default:
        break;
    }
    // The slash becomes text and i still points at the character after it, which Run reads as
    // usual. So /x shows both characters, while //b shows one slash and then turns bold on.
    AddChar('/');
    return i;
  }

  // Takes a step from the current size (+4 at size 8 gives 12), an absolute size, or 0 for the
  // size at the start. The sum is made in 64 bits and clamped to 1..kMaxFontSize, so -20 at size 8
  // gives 1. A parameter that is no number leaves the font as it is.
  void Size(const AnsiString& p) {
    TMarkupFont f = s_.Font();
    int32_t v = 0;
    int64_t size = 0;
    if (!p.empty() && (p[0] == '+' || p[0] == '-')) {
      if (!TryStrToInt(p.substr(1), v)) return;
      size = p[0] == '+' ? int64_t{f.Size} + v : int64_t{f.Size} - v;
    } else {
      if (!TryStrToInt(p, v)) return;
      size = v == 0 ? startSize_ : v;
    }
    f.Size = static_cast<int>(std::clamp<int64_t>(size, 1, kMaxFontSize));
    s_.SetFont(f);
  }

  // A number is a distance in the surface's units; other text stands for its own measured width or
  // height, so /ow{abc} skips the room that abc would take. A small letter moves right or down, a
  // capital left or up.
  void Offset(char d, const AnsiString& p) {
    int32_t v = 0;
    if (!TryStrToInt(p, v)) {
      int w = 0, h = 0;
      s_.MeasureRun(p, false, 0, w, h);
      v = d == 'w' || d == 'W' ? w : h;
    }
    const int64_t by = d == 'w' || d == 'h' ? int64_t{v} : -int64_t{v};
    if (d == 'w' || d == 'W') {
      Advance(by);
    } else {
      y_ = Saturate(y_ + by);
      lineH_ = Saturate(lineH_ + by);
    }
  }

  // Turns the kind letter into an effect or a fade; -1 means none. For d the fade is 50 unless a
  // number follows a comma: "pic, 30" is the image pic at 30. An image the surface does not know
  // is skipped without moving the pen, and p alone raises the line to the image's height.
  void Image(char kind, const AnsiString& p) {
    AnsiString name = p;
    int percent = -1, effect = -1;
    if (kind == 'd') {
      percent = 50;
      const size_t comma = p.find(',');
      if (comma != AnsiString::npos) {
        name = p.substr(0, comma);
        int32_t v = 0;
        if (TryStrToInt(Trim(p.substr(comma + 1)), v)) percent = v;
      }
    } else if (kind == 'h') {
      effect = 5;
    } else if (kind == 'n') {
      effect = 3;
    } else if (kind == 's') {
      effect = 1;
    }
    int w = 0, h = 0;
    if (!s_.ImageSize(name, w, h)) return;
    if (draw_ && x_ < right_) s_.DrawImage(name, x_, y_, effect, percent);
    if (kind == 'p' && h > lineH_) lineH_ = h;
    Advance(w);
  }

  IMarkupSurface& s_;
  const AnsiString& t_;
  int left_, top_, right_, bottom_;
  int wrapRight_;  // the caller's right edge, also when measuring
  bool wordBreak_, draw_;
  int x_, y_;
  int lineW_ = 0, lineH_ = 0, widest_ = 0, total_ = 0;
  bool lineHasChar_ = false;
  AnsiString run_;
  AnsiString startName_;
  int startSize_ = 8;
};

}  // namespace

void LayoutMarkup(IMarkupSurface& surface, const AnsiString& text, int left, int top, int right, int bottom,
                  bool wordBreak, bool draw, TMarkupPoint& extent) {
  Layout layout(surface, text, left, top, right, bottom, wordBreak, draw);
  extent = layout.Run();
}

AnsiString MarkupEscape(const AnsiString& text) {
  // A slash alone in a literal block: "/{" opens it, the slash is text, "/}" closes it.
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '/')
      out += "/{//}";
    else
      out += c;
  }
  return out;
}

namespace {
// Measures by character count, in the font size; knows the images "1" and "pic".
class CountingSurface : public IMarkupSurface {
 public:
  TMarkupFont Font() override { return font_; }
  void SetFont(const TMarkupFont& f) override { font_ = f; }
  void MeasureRun(const AnsiString& text, bool wordBreak, int maxWidth, int& w, int& h) override {
    int64_t width = static_cast<int64_t>(text.size()) * font_.Size, height = int64_t{font_.Size} * 2;
    if (wordBreak && maxWidth > 0 && width > maxWidth) {
      height *= (width + maxWidth - 1) / maxWidth;
      width = maxWidth;
    }
    w = Saturate(width);
    h = Saturate(height);
  }
  void DrawRun(const AnsiString&, int, int, int, int) override {}
  bool ReadColor(const AnsiString& text, int32_t& color) override { return TryStrToInt(text, color); }
  void DrawLine(int, int, int, int32_t) override {}
  bool ImageSize(const AnsiString& image, int& w, int& h) override {
    w = h = 5;
    return image == "1" || image == "pic";
  }
  void DrawImage(const AnsiString&, int, int, int, int) override {}

 private:
  TMarkupFont font_;
};
}  // namespace

// The passes measure, draw, draw with word breaks and measure the escaped text. They share one
// surface, so each later one begins with the font that the codes before it left.
void FuzzMarkup(const uint8_t* data, size_t size) {
  AnsiString text(reinterpret_cast<const char*>(data), size);
  CountingSurface s;
  TMarkupPoint p;
  LayoutMarkup(s, text, 0, 0, 100, 100, false, false, p);
  LayoutMarkup(s, text, 0, 0, 100, 100, false, true, p);
  LayoutMarkup(s, text, 0, 0, 40, 100, true, true, p);
  LayoutMarkup(s, MarkupEscape(text), 0, 0, 100, 100, false, false, p);
}
