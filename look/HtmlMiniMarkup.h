// The layout engine of the system's HTML mini-markup: bold headlines, breaks, colours,
// links, lists, rules and system icons, laid out line by line on any canvas with word
// wrap or ellipsis; it draws, measures, or finds the link under a point. Portable: the
// canvas is a small interface that the label (and the tests) implement.
#pragma once

#include <cstdint>

#include "platform/rtl/SysUtils.h"

using THtmlColor = int32_t;  // the platform's colour: BGR, or 0xFF000000 | system colour index

constexpr THtmlColor htmlNone = 0x1FFFFFFF;
constexpr THtmlColor htmlBlack = 0x000000;
constexpr THtmlColor htmlRed = 0x0000FF;
constexpr THtmlColor htmlBlue = 0xFF0000;
constexpr THtmlColor htmlGray = 0x808080;
constexpr THtmlColor htmlHighlight = static_cast<THtmlColor>(0xFF00000D);
constexpr THtmlColor htmlHighlightText = static_cast<THtmlColor>(0xFF00000E);

struct THtmlRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct THtmlFont {
  AnsiString Name;
  int Size = 8;  // points
  THtmlColor Color = htmlBlack;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  int Escapement = 0;  // tenths of a degree; orientation follows it
  bool operator==(const THtmlFont&) const = default;
};

enum class THtmlEllipsis { None, End, Path };

class THtmlCanvas {
 public:
  virtual ~THtmlCanvas() = default;
  virtual THtmlFont Font() = 0;
  virtual void SetFont(const THtmlFont& font) = 0;
  // htmlNone: no background behind the text.
  virtual THtmlColor BrushColor() = 0;
  virtual void SetBrushColor(THtmlColor color) = 0;
  virtual int TextWidth(const AnsiString& text) = 0;
  virtual int TextHeight(const AnsiString& text) = 0;
  // One line of text in r, vertically centred, without prefix processing; transparent
  // unless the brush has a colour.
  virtual void DrawTextLine(const AnsiString& text, const THtmlRect& r, THtmlEllipsis ellipsis) = 0;
  virtual void FillRect(const THtmlRect& r, THtmlColor color) = 0;
  // A one-pixel line from (x1, y1) to (x2, y2), the end point excluded.
  virtual void Line(int x1, int y1, int x2, int y2, THtmlColor color) = 0;
  virtual int PixelsPerInch() = 0;
  // Draws a system icon into r: Index >= 0 from the system image list, else the icon of
  // Path. Stretch draws it at its natural size scaled into r.
  virtual void DrawSystemIcon(const AnsiString& path, int index, bool large, const THtmlRect& r,
                              bool stretch) = 0;
  // The background colour of the canvas when drawing began (the blink's hidden text).
  virtual THtmlColor BackgroundColor() = 0;
};

struct THtmlDrawParams {
  int HitX = -1, HitY = -1;  // the point tested for links
  int FocusLink = -1;        // links count from 1 in text order
  int HoverLink = -1;
  int ShadowOffset = 2;
  THtmlColor URLColor = htmlBlue;
  THtmlColor HoverColor = htmlNone;
  THtmlColor HoverFontColor = htmlNone;
  THtmlColor ShadowColor = htmlGray;
  double IconScale = 1.0;
  bool WordWrap = true;
  bool HoverStyle = false;
  bool Selected = false;
  bool BlinkPhase = false;
  bool ScaledIcons = false;
  bool HitTestOnly = false;  // lay out, draw nothing
  bool MeasureOnly = false;  // one pass per line, no stop at the bottom
};

struct THtmlDrawResult {
  bool OnLink = false;
  AnsiString LinkTarget;  // of the link under the point
  AnsiString PlainText;   // every text segment; a CR for each line break
  AnsiString FocusTarget;
  int XSize = 0, YSize = 0;
  int LinkIndex = -1;
  THtmlRect LinkRect;
};

// Lays Html out in Rect; answers whether the test point lies on a link. The canvas's font
// and brush come back unchanged.
bool DrawHtml(THtmlCanvas& Canvas, const AnsiString& Html, const THtmlRect& Rect,
              const THtmlDrawParams& Params, THtmlDrawResult& Result);

// A colour from a lower-case name ("clred", "clbtnface" ...); unknown names give black.
THtmlColor HtmlColorToColor(const AnsiString& Name);
// "#RRGGBB" in either letter case as R + G x 256 + B x 65536; black when it does not read.
THtmlColor HtmlHexToColor(const AnsiString& Value);
// Outside text made safe for joining to markup: "&", "<", ">" become entities; line ends stay.
AnsiString EscapeHtmlText(const AnsiString& Text);
// The plain text of markup for hints: "<BR>" and "<HR>" become line breaks, every other
// tag goes; a "<" without its ">" and what follows stay.
AnsiString MarkupToPlainText(const AnsiString& Html);
