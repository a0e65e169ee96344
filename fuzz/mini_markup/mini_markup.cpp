// The system's HTML mini-markup laid out on a canvas with fixed metrics: the settings and
// the rectangle from the leading bytes, the markup from the rest; drawn, measured and hit
// tested. The canvas gets its font and brush back, whatever the markup says.
#include "fuzz/FuzzTarget.h"
#include "look/HtmlMiniMarkup.h"

namespace {

// Every character as wide as its code modulo 9 plus 1 (bold one more), a line as high as
// the point size plus 4: any font the markup sets has sizes to lay out with.
class TFixedCanvas : public THtmlCanvas {
 public:
  THtmlFont Font() override { return font_; }
  void SetFont(const THtmlFont& font) override { font_ = font; }
  THtmlColor BrushColor() override { return brush_; }
  void SetBrushColor(THtmlColor color) override { brush_ = color; }
  int TextWidth(const AnsiString& text) override {
    int w = 0;
    for (unsigned char c : text) w += c % 9 + 1 + (font_.Bold ? 1 : 0);
    return w;
  }
  int TextHeight(const AnsiString&) override { return (font_.Size < 0 ? -font_.Size : font_.Size) % 200 + 4; }
  void DrawTextLine(const AnsiString&, const THtmlRect&, THtmlEllipsis) override {}
  void FillRect(const THtmlRect&, THtmlColor) override {}
  void Line(int, int, int, int, THtmlColor) override {}
  int PixelsPerInch() override { return 96; }
  void DrawSystemIcon(const AnsiString&, int, bool, const THtmlRect&, bool) override {}
  THtmlColor BackgroundColor() override { return 0xFFFFFF; }

  THtmlFont font_{"Tahoma", 8, 0x123456};
  THtmlColor brush_ = htmlNone;
};

}  // namespace

GLAS_FUZZ_TARGET(mini_markup) {
  TFuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  THtmlDrawParams params;
  params.WordWrap = flags & 1;
  params.HoverStyle = flags & 2;
  params.Selected = flags & 4;
  params.BlinkPhase = flags & 8;
  params.ScaledIcons = flags & 16;
  params.HitTestOnly = flags & 32;
  params.MeasureOnly = flags & 64;
  params.HoverColor = flags & 128 ? htmlRed : htmlNone;
  params.FocusLink = in.Byte() % 5 - 1;
  params.HoverLink = in.Byte() % 5 - 1;
  const int width = in.Byte() * 4, height = in.Byte() * 4;
  params.HitX = in.Byte() * 4 - 4;
  params.HitY = in.Byte() * 4 - 4;
  const AnsiString html = in.Rest();

  TFixedCanvas canvas;
  canvas.brush_ = flags & 128 ? 0x00FF00 : htmlNone;
  const THtmlFont font = canvas.font_;
  const THtmlColor brush = canvas.brush_;
  THtmlDrawResult result;
  const bool onLink = DrawHtml(canvas, html, THtmlRect{2, 3, 2 + width, 3 + height}, params, result);
  FUZZ_CHECK(canvas.font_ == font && canvas.brush_ == brush);
  FUZZ_CHECK(onLink == result.OnLink);
  FUZZ_CHECK(result.XSize >= 0 && result.YSize >= 0);

  MarkupToPlainText(html);
  const AnsiString escaped = EscapeHtmlText(html);
  FUZZ_CHECK(escaped.find('<') == AnsiString::npos && escaped.find('>') == AnsiString::npos);
  HtmlColorToColor(html);
  HtmlHexToColor(html);
  return 0;
}
