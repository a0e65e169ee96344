/*
 * Draws a captioned panel into an off-screen bitmap and copies the finished picture to the canvas
 * in one step. The property setters here store a value and invalidate, so a change shows at the
 * next Paint. Dispatch asks for the same repaint when the caption or the enabled state changes,
 * and Initialize publishes the properties by name.
 */
#include "look/TFlatPanelUnit.h"

#include "platform/vcl/TypInfo.h"

TFlatPanel::TFlatPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
  controlStyle_.Include(csAcceptsControls);
  // csOpaque fits the transparent mode too, because Paint copies a buffer covering the whole
  // client area either way.
  controlStyle_.Include(csOpaque);
  parentColor_ = true;
  parentFont_ = true;
  width_ = 185;
  height_ = 41;
  SetBevelOuter(bvNone);
}

void TFlatPanel::SetTransparent(bool v) {
  transparent_ = v;
  Invalidate();
}

void TFlatPanel::SetColorHighLight(TColor v) {
  colorHighLight_ = v;
  Invalidate();
}

void TFlatPanel::SetColorShadow(TColor v) {
  colorShadow_ = v;
  Invalidate();
}

void TFlatPanel::Paint() {
  const TRect client = ClientRect();
  // Without width or height there is nothing to draw and no usable bitmap size.
  if (RectWidth(client) <= 0 || RectHeight(client) <= 0) return;
  TBitmap buffer(RectWidth(client), RectHeight(client));
  TCanvas* c = buffer.Canvas();
  if (transparent_) {
    DrawParentImage(this, c);
  } else {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color_);
    c->FillRect(client);
  }
  DrawFrame3D(c, client, colorHighLight_, 1, colorShadow_);
  const AnsiString text = Caption();
  if (!text.empty()) {
    // The order matches TAlignment (left, right, centre), so Alignment() can be the index.
    static const UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | kAlign[Alignment()];
    c->SetFont(font_);
    c->Brush()->SetStyle(bsClear);
    TRect r = client;
    // Disabled text is drawn twice, a highlight copy one pixel down and right under a
    // shadow-coloured one, which makes it look engraved.
    if (!Enabled()) {
      TRect shifted = r;
      OffsetRect(&shifted, 1, 1);
      c->Font()->SetColor(clBtnHighlight);
      c->DrawText(text, shifted, flags);
      c->Font()->SetColor(clBtnShadow);
    }
    c->DrawText(text, r, flags);
  }
  BitBlt(Canvas()->Handle(), 0, 0, RectWidth(client), RectHeight(client), c->Handle(), 0, 0, SRCCOPY);
}

void TFlatPanel::Dispatch(TMessage& m) {
  TCustomPanel::Dispatch(m);
  if (m.Msg == CM_ENABLEDCHANGED || m.Msg == CM_TEXTCHANGED) Invalidate();
}

namespace TFlatPanelUnit {
void Initialize() {
  TClassBuilder<TFlatPanel>("TFlatPanel", "TCustomPanel")
      .Creatable()
      .Bool(
          "Transparent", [](TFlatPanel* o) { return o->Transparent(); },
          [](TFlatPanel* o, bool v) { o->SetTransparent(v); })
      .Color(
          "ColorHighLight", [](TFlatPanel* o) { return o->ColorHighLight(); },
          [](TFlatPanel* o, TColor v) { o->SetColorHighLight(v); })
      .Color(
          "ColorShadow", [](TFlatPanel* o) { return o->ColorShadow(); },
          [](TFlatPanel* o, TColor v) { o->SetColorShadow(v); })
      .Bool(
          "AutoSize", [](TFlatPanel* o) { return o->AutoSize(); },
          [](TFlatPanel* o, bool v) { o->SetAutoSize(v); });
}
void Finalize() {}
}  // namespace TFlatPanelUnit
