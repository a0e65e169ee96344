/*
 * Shows laid-out HTML text as a control and turns mouse positions into anchor events. Setters that
 * bear on the size of the text go through Changed, which drops the cached layout; the others only
 * repaint. Layout rebuilds the cache on demand, and painting and hit testing share it with the
 * same rectangle, inset by one pixel, so that a click meets what is drawn. Mouse moves feed one
 * hot anchor, which drives the cursor and the enter and exit events.
 */
#include "platform/gridpack/HtmlLabel.h"

THTMLabel::THTMLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 100, 17); }

void THTMLabel::Changed() {
  layoutValid_ = false;
  // The 2 added pixels are the inset on both sides: unwrapped text of 80 by 15 gives a control of
  // 82 by 17. The flag keeps a Changed raised from within SetBounds from sizing again.
  if (autoSizing_ && !inAutoSize_) {
    inAutoSize_ = true;
    const THtmlLayout& l = Layout();
    SetBounds(left_, top_, wordWrap_ ? width_ : l.Width() + 2, l.Height() + 2);
    inAutoSize_ = false;
  }
  Invalidate();
}

void THTMLabel::SetHTMLText(const AnsiString& v) {
  if (v == html_) return;
  html_ = v;
  // The hot anchor belongs to the old text, so it is left here; OnAnchorExit already sees the new
  // html_.
  SetHotAnchor(AnsiString());
  Changed();
}

void THTMLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  Changed();
}

void THTMLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Invalidate();
}

void THTMLabel::SetAlignment(THtmlHAlign v) {
  if (v == alignment_) return;
  alignment_ = v;
  Invalidate();
}

void THTMLabel::SetAnchorColor(TColor v) {
  if (v == anchorColor_) return;
  anchorColor_ = v;
  Invalidate();
}

void THTMLabel::SetAutoSizing(bool v) {
  if (v == autoSizing_) return;
  autoSizing_ = v;
  Changed();
}

void THTMLabel::FontChanged() {
  TGraphicControl::FontChanged();
  Changed();
}

void THTMLabel::Resize() {
  TGraphicControl::Resize();
  if (wordWrap_ && layoutWidth_ != width_) layoutValid_ = false;
}

const THtmlLayout& THTMLabel::Layout() {
  if (!layoutValid_ || (wordWrap_ && layoutWidth_ != width_)) {
    // Laid out for the screen; painting into a bitmap of the same resolution matches it.
    HDC dc = GetDC(nullptr);
    layout_.Build(dc, html_, Font(), width_ - 2, wordWrap_);
    ReleaseDC(nullptr, dc);
    layoutWidth_ = width_;
    layoutValid_ = true;
  }
  return layout_;
}

AnsiString THTMLabel::AnchorAt(int X, int Y) {
  TRect r = ClientRect();
  InflateRect(&r, -1, -1);
  return Layout().AnchorAt(r, alignment_, vaTop, X, Y);
}

void THTMLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!transparent_) {
    c->Brush()->SetColor(color_);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  InflateRect(&r, -1, -1);
  Layout().Draw(c->Handle(), r, alignment_, vaTop, anchorColor_, Enabled());
}

void THTMLabel::SetHotAnchor(const AnsiString& Anchor) {
  if (Anchor == hotAnchor_) return;
  AnsiString old = hotAnchor_;
  // Stored before the handlers run, so that a handler causing another call compares against the
  // new anchor.
  hotAnchor_ = Anchor;
  SetCursor(Anchor.empty() ? crDefault : crHandPoint);
  if (!old.empty() && OnAnchorExit) OnAnchorExit(this, old);
  if (!Anchor.empty() && OnAnchorEnter) OnAnchorEnter(this, Anchor);
}

void THTMLabel::MouseMove(TShiftState Shift, int X, int Y) {
  SetHotAnchor(AnchorAt(X, Y));
  TGraphicControl::MouseMove(Shift, X, Y);
}

void THTMLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  downAnchor_ = Button == mbLeft ? AnchorAt(X, Y) : AnsiString();
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void THTMLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  AnsiString anchor = AnchorAt(X, Y);
  bool fire = !anchor.empty() && anchor == downAnchor_;
  // Forgotten before the event fires, so that one press gives at most one click.
  downAnchor_.clear();
  if (fire && OnAnchorClick) OnAnchorClick(this, anchor);
}

void THTMLabel::CMMouseLeave(TMessage& m) {
  if (m.LParam == 0) SetHotAnchor(AnsiString());
  TGraphicControl::CMMouseLeave(m);
}

void THTMLabel::CMEnabledChanged(TMessage& m) {
  // A disabled label takes no clicks: the hand over an anchor goes with it.
  if (!Enabled()) SetHotAnchor(AnsiString());
  TGraphicControl::CMEnabledChanged(m);
}
