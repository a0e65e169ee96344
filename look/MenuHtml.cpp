/*
 * Turns menu captions into markup and hands them to the layout engine, either to learn their size
 * or to draw them. The TCanvas versions wrap the canvas in an adapter and pass on to the
 * THtmlCanvas versions, which fill in the engine's parameters. The painter class only adds the
 * item's enabled state. Initialize stores a factory for it, which owner-drawn menus call to get a
 * painter.
 */
#include "look/MenuHtml.h"

#include <cctype>

#include "look/ZQ_htmlabel.h"

namespace {
THtmlRect ToHtmlRect(const TRect& r) { return THtmlRect{r.left, r.top, r.right, r.bottom}; }

// An entity starts at i: "&" then letters or "#" and digits, closed by ";".
bool EntityAt(const AnsiString& s, size_t i) {
  size_t j = i + 1;
  while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '#')) ++j;
  // At least one character must stand between the two marks, so "&;" is no entity; in "&amp;" the
  // scan from 0 stops at index 4, the semicolon.
  return j > i + 1 && j < s.size() && s[j] == ';';
}
}  // namespace

AnsiString MenuHtmlCaption(bool enabled, const AnsiString& caption) {
  return enabled ? caption : "<FONT COLOR=\"#808080\">" + caption + "</Font>";
}

AnsiString StripMenuAccelerators(const AnsiString& caption) {
  const size_t first = caption.find('&');
  // With "R&D" first is 1 and 1 + 2 reaches the size 3, so the caption stays whole; "&Open" passes
  // and becomes "Open".
  if (first == AnsiString::npos || first + 2 >= caption.size() || caption[first + 1] == ' ') return caption;
  AnsiString out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      // Skips the second "&" of the pair, which would otherwise be judged as a prefix of its own.
      ++i;
    } else if (EntityAt(caption, i)) {
      out += '&';
    }
  }
  return out;
}

void MeasureMenuHtml(THtmlCanvas& canvas, bool enabled, const AnsiString& caption, THtmlRect& rect,
                     int maxWidth) {
  if (maxWidth <= 0) maxWidth = 2000;
  THtmlDrawParams params;
  params.WordWrap = false;
  params.URLColor = htmlBlue;
  params.HitTestOnly = true;
  // Together with HitTestOnly this runs the layout for its size alone: nothing is drawn and the
  // bottom of the rectangle does not cut the count short.
  params.MeasureOnly = true;
  THtmlDrawResult result;
  DrawHtml(canvas, MenuHtmlCaption(enabled, caption),
           THtmlRect{rect.left, rect.top, rect.left + maxWidth, rect.bottom}, params, result);
  rect.right = rect.left + result.XSize;
  rect.bottom = rect.top + result.YSize;
}

void DrawMenuHtml(THtmlCanvas& canvas, bool enabled, const AnsiString& caption, const THtmlRect& rect,
                  bool selected) {
  THtmlDrawParams params;
  params.WordWrap = false;
  params.URLColor = htmlBlue;
  params.Selected = selected;
  THtmlDrawResult result;
  DrawHtml(canvas, MenuHtmlCaption(enabled, StripMenuAccelerators(caption)), rect, params, result);
}

void MeasureMenuHtml(TCanvas* canvas, bool enabled, const AnsiString& caption, TRect& rect, int maxWidth) {
  // One pixel is enough because measuring draws nothing; the caller's canvas lends only its font.
  TBitmap bitmap(1, 1);
  bitmap.Canvas()->Font()->Assign(*canvas->Font());
  TVclHtmlCanvas html(bitmap.Canvas());
  THtmlRect r = ToHtmlRect(rect);
  MeasureMenuHtml(html, enabled, caption, r, maxWidth);
  rect.right = r.right;
  rect.bottom = r.bottom;
}

void DrawMenuHtml(TCanvas* canvas, bool enabled, const AnsiString& caption, const TRect& rect,
                  bool selected) {
  TVclHtmlCanvas html(canvas);
  DrawMenuHtml(html, enabled, caption, ToHtmlRect(rect), selected);
}

void TMenuHtml::DrawItem(TMenuItem* item, TCanvas* canvas, const TRect& rect, const AnsiString& caption,
                         bool selected) {
  DrawMenuHtml(canvas, item->Enabled(), caption, rect, selected);
}

void TMenuHtml::MeasureItem(TMenuItem* item, TCanvas* canvas, const AnsiString& caption, TRect& rect) {
  MeasureMenuHtml(canvas, item->Enabled(), caption, rect, 0);
}

namespace MenuHtml {
void Initialize() {
  MenuPainterClass() = [] { return std::unique_ptr<TAbstractMenuHtml>(std::make_unique<TMenuHtml>()); };
}
void Finalize() { MenuPainterClass() = nullptr; }
}  // namespace MenuHtml
