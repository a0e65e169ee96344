/*
 * Builds the calculator's window from a table of keys, paints it and turns clicks and keyboard
 * keys into calls of the arithmetic engine. The constructor computes one layout from the font; key
 * placement, painting and invalidation all read it afterwards. A keyboard key is translated to a
 * button and clicked, so it takes the same path as the mouse into the engine's Press. The engine
 * answers through three callbacks: two invalidate the display or the memory box, which the next
 * paint redraws from the engine's state, and the third reports the close to the owner.
 */
#include "editctrls/ICalculator.h"

#include "editctrls/UMarkupWin.h"

namespace {
constexpr TColor kCalculatorColor = static_cast<TColor>(0xEFFFFF);
}

// ---- TI_CalcButton ------------------------------------------------------------------------------

TI_CalcButton::TI_CalcButton(TWinControl* host) : TI_EditButton(host) { SetButtonStyle(1); }

void TI_CalcButton::DrawContent(TCanvas* c, const TRect& rect) {
  TRect glyph = CalcContentRect(), text = CalcGlyphAndTextRects();
  // Both rectangles are relative to the button; the shift brings them to the place on the canvas
  // where it is drawn.
  OffsetRect(&glyph, rect.left, rect.top);
  OffsetRect(&text, rect.left, rect.top);
  text.right = std::min<int>(text.right, rect.left + Width());
  c->Brush()->SetBitmap(nullptr);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color);
  if (enabled_) {
    if (state_ == 1) {
      // Only silver or button-face keys get the checker. The calculator's own keys have another
      // colour and turn plain clBtnFace here.
      if (Color == clSilver || Color == clBtnFace)
        SetCheckerBrush(c, clWhite, clBtnFace);
      else
        c->Brush()->SetColor(clBtnFace);
    }
  } else if (DisabledStyle == 1) {
    SetCheckerBrush(c, static_cast<TColor>(0xE6E6E6), clBtnFace);
  }
  c->FillRect(rect);
  // The checker bitmap must leave the brush before the frame is drawn, since FrameRect paints with
  // the brush too.
  c->Brush()->SetBitmap(nullptr);
  DrawFace(c, rect);
  DrawGlyph(c, glyph);
  if (!caption_.empty() && ShowCaption) DrawCaption(c, text);
}

void TI_CalcButton::DrawFace(TCanvas* c, const TRect& rect) {
  const bool designing = control_ && control_->ComponentState().Contains(csDesigning);
  const Byte st = EffectiveState();
  // In the designer a key in state 0 is framed as well.
  if (st == 2 || (st == 0 && designing)) {
    c->Brush()->SetColor(clBlack);
    c->FrameRect(rect);
  }
}

// ---- TI_CustomCalculator ------------------------------------------------------------------------

TI_CustomCalculator::TI_CustomCalculator(TComponent* owner) : TI_ClipPopup(owner) {
  SetOptions(1);
  SetBorderKind(2);
  if (auto* parent = dynamic_cast<TWinControl*>(owner)) SetParent(parent);
  SetPlacement(2);
  Buttons()->RedrawOnChange = false;
  SetColor(kCalculatorColor);
  Canvas()->SetFont(*Font());
  // One text sets the size of the whole layout: if "sqrt" measures 24 by 13, it is computed from
  // 32 by 15.
  const int keyWidth = GetTextWidthOf(Font(), "sqrt", nullptr) + 8;
  const int keyHeight = GetTextHeightOf(Font(), "sqrt", nullptr) + 2;
  const TRect bands = NonClientBands();
  layout_ =
      CalcLayoutFor(keyWidth, keyHeight, BorderWidth(), bands.left, bands.top, bands.right, bands.bottom);
  for (const TCalcKeyInfo* k = CalcKeys(); k != CalcKeys() + CalcKeyCount; ++k) {
    // The factory creates a TI_CalcButton, which is what makes the static_cast valid.
    auto* key = static_cast<TI_CalcButton*>(
        Buttons()->AddButton([](TWinControl* host) -> TI_EditButton* { return new TI_CalcButton(host); }));
    key->SetVisible(false);
    // The name is what FindKey searches for; the code is what the engine receives.
    key->Name = k->Name;
    key->KeyCode = k->Code;
    key->SetLayout(2);
    key->SetCaptionFont(Font());
    key->SetCaption(CalcKeyCaption(*k));
    if (k->Code == ckCancel) {
      try {
        key->GetGlyph()->LoadFromResourceName(GetModuleHandleW(nullptr), "I_BTNSHCANCEL");
        key->GetGlyph()->SetTransparent(true);
      } catch (const EResNotFound&) {
        key->SetCaption("X");  // a program without the picture still shows a cancel key
      }
    }
    key->DisabledStyle = 0;
    key->Color = kCalculatorColor;
    key->Anchor = 0;
    key->OnClick = [this](TObject* sender) { KeyButtonClick(sender); };
    // Boxes are indexed by key code, not by position in the key table, so a new code must fit into
    // Keys.
    const TCalcBox& box = layout_.Keys[k->Code];
    key->SetBoundsRect(Rect(box.Left, box.Top, box.Width, box.Height));
    key->SetVisible(true);
    key->SetUseBackground(true);
  }
  // Cleared before the callbacks are attached, so this first reset triggers none of them.
  engine_.ClearRegisters();
  engine_.OnDisplayChange = [this] { InvalidateBox(layout_.Display); };
  engine_.OnMemoryChange = [this] { InvalidateBox(layout_.MemoryIndicator); };
  engine_.OnCloseUp = [this](Byte state) { DoCloseUp(state); };
  SetBounds(left_, top_, layout_.Width, layout_.Height);
}

TI_CalcButton* TI_CustomCalculator::FindKey(const AnsiString& name) const {
  return dynamic_cast<TI_CalcButton*>(const_cast<TI_CustomCalculator*>(this)->Buttons()->FindButton(name));
}

// Closes nothing itself; that is the handler's work. The handler must not delete the calculator at
// once, because Dispatch and KeyDown are still running on it after the click.
void TI_CustomCalculator::DoCloseUp(Byte state) {
  if (OnCloseUp) OnCloseUp(state, false);
}

void TI_CustomCalculator::KeyButtonClick(TObject* sender) {
  if (auto* key = dynamic_cast<TI_CalcButton*>(sender)) engine_.Press(key->KeyCode);
}

void TI_CustomCalculator::KeyDown(Word& key, TShiftState shift) {
  TI_ClipPopup::KeyDown(key, shift);
  // The inherited handling comes first and may use up the key by zeroing it.
  if (key == 0) return;
  const int code =
      CalcKeyForVirtualKey(key, shift.Contains(ssShift), shift.Contains(ssCtrl), shift.Contains(ssAlt));
  const TCalcKeyInfo* info = CalcKeyOf(code);
  // A key without a calculator function stays unchanged for the caller.
  if (!info) return;
  if (TI_CalcButton* button = FindKey(info->Name)) {
    // Zeroed before the click, so the key counts as swallowed even if the click throws.
    key = 0;
    button->Click();
  }
}

void TI_CustomCalculator::InvalidateBox(const TCalcBox& box) {
  if (!HandleAllocated()) return;
  RECT r{box.Left, box.Top, box.Left + box.Width, box.Top + box.Height};
  // No background erase is needed: painting fills the whole box again.
  InvalidateRect(Handle(), &r, FALSE);
}

void TI_CustomCalculator::Paint() {
  TI_ClipPopup::Paint();
  PaintDisplay();
  PaintMemoryIndicator();
  // The memory box leaves its frame colour in the brush; this puts the window's colour back.
  Canvas()->Brush()->SetColor(color_);
}

namespace {

// A checkered box with a frame; the returned rectangle is the room for its text.
TRect PaintFramedBox(TCanvas* c, const TCalcBox& box, TColor a, TColor b, TColor frame) {
  TRect r = Rect(box.Left, box.Top, box.Left + box.Width, box.Top + box.Height);
  SetCheckerBrush(c, a, b);
  c->FillRect(r);
  c->Brush()->SetBitmap(nullptr);
  c->Brush()->SetColor(frame);
  c->FrameRect(r);
  // Leaves 4 pixels at each side and 2 above and below: a box of 100 by 20 has 92 by 16 for text.
  InflateRect(&r, -4, -2);
  // A clear brush lets the checker show behind the text. Callers set bsSolid again after drawing.
  c->Brush()->SetStyle(bsClear);
  return r;
}

}  // namespace

void TI_CustomCalculator::PaintDisplay() {
  TCanvas* c = Canvas();
  const TRect r = PaintFramedBox(c, layout_.Display, clWhite, clBtnFace, clBtnFace);
  c->SetFont(*Font());
  TPoint extent;
  // Escaped because the text is drawn as markup, and the display's characters must appear
  // literally.
  DrawMarkupText(c, MarkupEscape(engine_.Display()), r, extent, nullptr,
                 DT_RIGHT | DT_VCENTER | DT_SINGLELINE, true);
  c->Brush()->SetStyle(bsSolid);
}

void TI_CustomCalculator::PaintMemoryIndicator() {
  TCanvas* c = Canvas();
  TRect r = PaintFramedBox(c, layout_.MemoryIndicator, static_cast<TColor>(0xDEFFFF),
                           static_cast<TColor>(0xE6E6E6), clBtnShadow);
  c->SetFont(*Font());
  // With an empty memory the box is still painted, which wipes out an earlier "M".
  c->DrawText(engine_.Memory() != 0 ? "M" : " ", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  c->Brush()->SetStyle(bsSolid);
}

void TI_CustomCalculator::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR: {
      // The letter after the ampersand decides: O clicks OK, C clicks Cancel. The message goes on
      // to the base class either way.
      const char* name = IsAccel(static_cast<WORD>(m.WParam), "&Ok")       ? "$BT_OK"
                         : IsAccel(static_cast<WORD>(m.WParam), "&Cancel") ? "$BT_Cancel"
                                                                           : nullptr;
      if (name) {
        if (TI_CalcButton* key = FindKey(name)) key->Click();
      }
      TI_ClipPopup::Dispatch(m);
      return;
    }
    case CM_MOUSEENTER: {
      TI_ClipPopup::Dispatch(m);
      // A press remembered from before the mouse left, released outside: let it go.
      if (Buttons()->MouseDown && GetKeyState(VK_LBUTTON) >= 0) {
        Buttons()->MouseDown = false;
        POINT p{};
        GetCursorPos(&p);
        Buttons()->DispatchMouse(p.x, p.y, false, false);
      }
      return;
    }
    case CM_MOUSELEAVE:
      TI_ClipPopup::Dispatch(m);
      // The point -1, -1 lies outside the client area, so it is over no key.
      Buttons()->DispatchMouse(-1, -1, true, false);
      return;
    case WM_GETDLGCODE:
      // While the calculator holds the capture the keyboard's keys are asked here first:
      // Enter and Esc are its OK and Cancel, never the form's buttons.
      m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS;
      return;
    default:
      TI_ClipPopup::Dispatch(m);
  }
}
