// The HTML menu painter: captions of owner-drawn menu items written in the mini-markup,
// measured and drawn by the markup's engine.
#pragma once

#include "look/HtmlMiniMarkup.h"
#include "look/OwnerDrawMenu.h"

// The caption as the engine gets it: a disabled item's caption in grey ("#808080").
AnsiString MenuHtmlCaption(bool Enabled, const AnsiString& Caption);
// Accelerator prefixes removed when the caption has one: its first "&" is followed by
// something other than a blank and is not among its last two characters. Then "&&" becomes
// "&", an entity ("&amp;", "&euro;" ...) stays, any other "&" goes.
AnsiString StripMenuAccelerators(const AnsiString& Caption);

// Measures the caption without word wrap in a rectangle MaxWidth wide (2000 for 0 or
// less): Rect's right becomes its left plus the width, its bottom its top plus the height.
void MeasureMenuHtml(THtmlCanvas& Canvas, bool Enabled, const AnsiString& Caption, THtmlRect& Rect,
                     int MaxWidth);
// Draws the caption in Rect without word wrap, links in blue, selected as given.
void DrawMenuHtml(THtmlCanvas& Canvas, bool Enabled, const AnsiString& Caption, const THtmlRect& Rect,
                  bool Selected);
// The same on a TCanvas; measuring takes a bitmap's canvas with Canvas's font.
void MeasureMenuHtml(TCanvas* Canvas, bool Enabled, const AnsiString& Caption, TRect& Rect, int MaxWidth);
void DrawMenuHtml(TCanvas* Canvas, bool Enabled, const AnsiString& Caption, const TRect& Rect, bool Selected);

class TMenuHtml : public TAbstractMenuHtml {
 public:
  AnsiString ClassName() const override { return "TMenuHtml"; }
  // With the item's enabled state.
  void DrawItem(TMenuItem* Item, TCanvas* Canvas, const TRect& Rect, const AnsiString& Caption,
                bool Selected) override;
  // With the item's enabled state and no width limit of its own.
  void MeasureItem(TMenuItem* Item, TCanvas* Canvas, const AnsiString& Caption, TRect& Rect) override;
};

namespace MenuHtml {
// Sets TMenuHtml as the painter class of owner-drawn menus; Finalize clears it.
void Initialize();
void Finalize();
}  // namespace MenuHtml
