// The small HTML of labels and sheet cells, read into styled runs: <B>, <STRONG>, <I>,
// <EM>, <U>, <S>, <STRIKE>, <A href>, <FONT color size face> (nested), <BR> and <P>,
// entities by name and by number. Tags are matched without regard to letter case; other
// tags are skipped. White space collapses to one blank as in HTML. <FONT size> is the
// size in points. Texts are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/System.h"

// A colour as BGR integer (red in the lowest byte); kHtmlNoColor keeps the base colour.
constexpr int32_t kHtmlNoColor = -1;

struct THtmlStyle {
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  int32_t Color = kHtmlNoColor;
  int Size = 0;      // points; 0 keeps the base size
  AnsiString Face;   // empty keeps the base face
};
bool operator==(const THtmlStyle& a, const THtmlStyle& b);

// A piece of text in one style; Break ends the line (its Text is empty).
struct THtmlRun {
  AnsiString Text;
  THtmlStyle Style;
  AnsiString Anchor;  // href of the enclosing <A>; empty outside anchors
  bool Break = false;
};

// Reads Html into runs; neighbouring pieces of the same style and anchor form one run.
std::vector<THtmlRun> ParseHtml(const AnsiString& Html);
// The text without tags, entities decoded, breaks as CR LF.
AnsiString HtmlToPlainText(const AnsiString& Html);
// "&amp;" -> "&" ...; false for an unknown name or a number Windows-1252 cannot hold.
bool DecodeHtmlEntity(const AnsiString& Name, char& Out);
// "#0000FF" or "#00F", a colour name ("red", "navy") or "clRed"; false when unknown.
bool HtmlColorToBgr(const AnsiString& Text, int32_t& Bgr);
// True when Text holds a tag this reader knows (so a cell's text is drawn as HTML).
bool IsHtmlText(const AnsiString& Text);
