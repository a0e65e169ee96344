/*
 * Draws a flat box with a caption beside it into an off-screen bitmap, copies the result to the
 * window, and builds the check box on top of that. Mouse, space key and accelerator all end in
 * Toggle, which changes state_ through SetState or SetChecked and so asks for a repaint.
 * RepaintBox and RepaintCaption leave a one-shot flag that Paint reads to limit its work and then
 * clears. Whatever alters the caption's size goes through AdjustBounds, which acts only with
 * AutoSize. Initialize publishes the properties by name.
 */
#include "look/sCtrls.h"

#include <algorithm>

#include "look/FlatUtilitys.h"
#include "platform/vcl/TypInfo.h"

using sCtrls::tmOpaque;
using sCtrls::tmSemiTransparent;
using sCtrls::tmTransparent;

// The style set is assigned whole and so replaces what the base constructor left. csCaptureMouse
// must be in it: MouseMove follows a press only while the control holds the mouse capture.
TsBWCCControl::TsBWCCControl(TComponent* AOwner) : TsTransControl(AOwner) {
  controlStyle_ = TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks};
  width_ = 98;
  height_ = 20;
  tabStop_ = true;
  parentColor_ = false;
  SetColor(clBtnFace);
}

// ---- Writers ----------------------------------------------------------------------------------------

void TsBWCCControl::SetText(const AnsiString& v) {
  // The comparison uses the cut text, so a longer string whose first 255 characters equal the
  // present caption changes nothing.
  const AnsiString cut = v.substr(0, 255);
  if (cut == GetText()) return;
  TsTransControl::SetText(cut);
  RepaintCaption();
  AdjustBounds();
}

// CanToggle guards changes made by code as well as clicks, so a derived class that refuses there
// freezes the state. No click is fired here; TsCustomCheckBox::Toggle does that after the change.
void TsBWCCControl::SetChecked(bool v) {
  // A grey box set to unchecked becomes unchecked, as the platform's check box does.
  if (!CanToggle() || (v ? state_ == cbChecked : state_ == cbUnchecked)) return;
  state_ = v ? cbChecked : cbUnchecked;
  RepaintBox();
}

// The way to reach cbGrayed. allowGrayed_ is not consulted, so code can grey a box that the user's
// toggling would never grey.
void TsBWCCControl::SetState(TCheckBoxState v) {
  if (!CanToggle() || v == state_) return;
  state_ = v;
  RepaintBox();
}

void TsBWCCControl::SetStyle(TsBWCCBoxStyle v) {
  style_ = v;
  Invalidate();
}
void TsBWCCControl::SetCheckColor(TColor v) {
  checkColor_ = v;
  Invalidate();
}

void TsBWCCControl::SetTransparentMode(sCtrls::TTransparentMode v) {
  transparentMode_ = v;
  // Both transparent modes look the same to the base class, which then supplies the parent's
  // picture as background; they differ only in DrawBox. A change between these two makes
  // SetTransparent return early, hence the separate Invalidate.
  SetTransparent(v != tmOpaque);
  Invalidate();
}

void TsBWCCControl::SetAlignment(TLeftRight v) {
  alignment_ = v == taRightJustify ? taRightJustify : taLeftJustify;
  Invalidate();
}
void TsBWCCControl::SetTextAlignment(TAlignment v) {
  // The value later indexes kAlign in DrawCaption, so it has to stay within the three TAlignment
  // values.
  textAlignment_ = v;
  Invalidate();
}
void TsBWCCControl::SetVerticalAlignment(sCtrls::TVerticalAlignment v) {
  verticalAlignment_ = v;
  Invalidate();
}

void TsBWCCControl::SetWordWrap(bool v) {
  wordWrap_ = v;
  AdjustBounds();
  Invalidate();
}

void TsBWCCControl::SetAutoSize(bool v) {
  autoSize_ = v;
  // Switching AutoSize off keeps the present size, because AdjustBounds then returns at once.
  AdjustBounds();
}

void TsBWCCControl::SetButtonLike(bool v) {
  buttonLike_ = v;
  if (autoSize_) AdjustBounds();
  Invalidate();
}

void TsBWCCControl::SetFocusFrame(bool v) {
  focusFrame_ = v;
  // The frame is drawn only while the control has the focus, so with neither focus nor mouse on it
  // there is nothing to redraw.
  if (focused_ || hot_) Invalidate();
}

// A ButtonLike caption moves with the press, so there the whole control must be painted. The flag
// has to be set before Repaint, whose Paint reads and clears it.
void TsBWCCControl::RepaintBox() {
  if (!buttonLike_) boxOnly_ = true;
  Repaint();
}

void TsBWCCControl::RepaintCaption() {
  captionOnly_ = true;
  Repaint();
}

void TsBWCCControl::AdjustBounds() {
  if (!autoSize_ || ComponentState().Contains(csLoading)) return;
  // With WordWrap the text is broken at this width and only the height grows; without it
  // DT_CALCRECT widens the rectangle to the longest line.
  TRect r = Rect(0, 0, std::max(0, ClientWidth() - 2), 0);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_.Handle());
  // A blank stands in for an empty caption, so that the height is still that of one line.
  AnsiString text = GetText();
  DrawTextAnsi(dc, text.empty() ? AnsiString(" ") : text, r,
               DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const int extra = buttonLike_ ? 1 : 0;
  // A text of 60 x 13 with ButtonLike gives 84 x 16. DrawCaption uses the width less 21, here 63,
  // so the text fits without an ellipsis. With the box on the right, left 100 and width 98, the
  // new left is 114 and the right edge stays at 198.
  const int w = RectWidth(r) + 23 + extra, h = RectHeight(r) + 2 + extra;
  // With the box on the right the right edge stays where it is.
  const int l = alignment_ == taRightJustify ? left_ + width_ - w : left_;
  SetBounds(l, top_, w, h);
}

// ---- Paint ----------------------------------------------------------------------------------------------

TRect TsBWCCControl::BoxRect() const {
  // With height 20 the top is 1, 7 or 4 for top, bottom and centre. With width 98 a box on the
  // right spans 85 to 97, which leaves one pixel free at the edge.
  const int top = verticalAlignment_ == sCtrls::vaTop      ? 1
                  : verticalAlignment_ == sCtrls::vaBottom ? height_ - 13
                                                           : height_ / 2 - 6;
  return alignment_ == taRightJustify ? Rect(width_ - 13, top, width_ - 1, top + 12)
                                      : Rect(1, top, 13, top + 12);
}

void TsBWCCControl::Paint() {
  // A stale background affects the whole control, so a partial request is dropped. This must come
  // before SnapshotParent, which clears the stale mark. For an opaque control Paint takes no
  // snapshot, so it stays stale and is painted whole every time.
  if (SnapshotStale() || ComponentState().Contains(csDesigning)) captionOnly_ = boxOnly_ = false;
  if (Transparent() && SnapshotStale()) SnapshotParent();
  const bool boxLeft = alignment_ != taRightJustify;
  const TRect box = BoxRect();
  TRect area = ClientRect();
  // The control is divided 16 pixels from the box's side. With width 98 and the box on the left,
  // the box's part is 0 to 16 and the caption's part 16 to 98.
  if (captionOnly_) {
    area = Rect(0, 0, width_ - 16, height_ - 2);
    if (boxLeft) OffsetRect(&area, 16, 0);
  } else if (boxOnly_) {
    area = boxLeft ? Rect(0, 0, 16, height_ - 2) : Rect(width_ - 16, 0, width_, height_ - 2);
  }
  lastArea_ = area;
  if (width_ <= 0 || height_ <= 0) return;
  // Everything is composed here first, so the window never shows the bare background between two
  // steps.
  TBitmap buffer(width_, height_);
  TCanvas* c = buffer.Canvas();
  PaintBackground(c, area);
  c->SetFont(font_);
  HDC screen = Canvas()->Handle();
  if (!captionOnly_) {
    DrawBox(c, box);
    // In a box-only paint this is the only copy made, so what DrawBox paints outside the box
    // rectangle does not reach the screen then.
    BitBlt(screen, box.left, box.top, RectWidth(box), RectHeight(box), c->Handle(), box.left, box.top,
           SRCCOPY);
  }
  if (!boxOnly_) {
    DrawCaption(c);
    BitBlt(screen, area.left, area.top, RectWidth(area), RectHeight(area), c->Handle(), area.left, area.top,
           SRCCOPY);
  }
  // The requests hold for one paint. Left set, they would make a later paint, such as after the
  // window is uncovered, redraw only a part.
  captionOnly_ = boxOnly_ = false;
}

void TsBWCCControl::DrawCaption(TCanvas* c) {
  // Indexed by TAlignment, whose order is left, right, centre.
  static const UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  const UINT flags =
      DT_EXPANDTABS | DT_END_ELLIPSIS | (wordWrap_ ? DT_WORDBREAK : 0) | kAlign[textAlignment_];
  c->SetFont(font_);
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  // With width 98 the text spans 19 to 96 beside a box on the left, and 1 to 78 beside a box on
  // the right.
  const int x = alignment_ == taRightJustify ? 1 : 19, w = width_ - 21, h = height_ - 2;
  TRect r = Bounds(x, 1, w, h);
  TRect measured = r;
  const AnsiString text = GetText();
  // DrawText aligns vertically only for single-line text, so the block is measured first and
  // placed by hand. With height 20 and a text 13 high, h is 18 and the top becomes 3 when centred,
  // 6 at the bottom.
  c->DrawText(text, measured, flags | DT_CALCRECT);
  const int th = std::min(RectHeight(measured), h);
  if (verticalAlignment_ == sCtrls::vaBottom)
    r.top = 1 + h - th;
  else if (verticalAlignment_ == sCtrls::vaCenter)
    r.top = 1 + (h - th) / 2;
  r.bottom = r.top + th;
  if (pressed_ && buttonLike_) OffsetRect(&r, 1, 1);
  // A clear brush keeps the text from covering the background, which may be the parent's picture.
  c->Brush()->SetStyle(bsClear);
  c->DrawText(text, r, flags);
  if (focused_ && focusFrame_) {
    // The frame hugs the text and not the whole column: with w 77, a text 60 wide and centred, fx
    // is 27 and the frame runs from 26 to 88.
    const int tw = std::min(RectWidth(measured), w);
    int fx = r.left;
    if (textAlignment_ == taRightJustify)
      fx = r.left + w - tw;
    else if (textAlignment_ == taCenter)
      fx = r.left + (w - tw) / 2;
    TRect frame = Rect(fx - 1, r.top, fx + tw + 1, r.bottom);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    // DrawFocusRect inverts the pixels under it, so a solid frame is laid first to give the dots
    // the same look on every background.
    c->FrameRect(frame);
    c->DrawFocusRect(frame);
  }
}

// ---- Input -------------------------------------------------------------------------------------------

void TsBWCCControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TsBWCCControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TsBWCCControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus()) SetFocus();
    pressed_ = true;
    RepaintBox();
  }
  TsTransControl::MouseDown(button, shift, x, y);
}

void TsBWCCControl::MouseMove(TShiftState shift, int x, int y) {
  if (MouseCapture()) {
    const bool inside = x >= 0 && x <= width_ && y >= 0 && y <= height_;
    // Repaints only when the pointer crosses the edge, not on every move. Dragging out releases
    // the box visibly and dragging back presses it again.
    if (inside != pressed_) {
      pressed_ = inside;
      RepaintBox();
    }
  }
  TsTransControl::MouseMove(shift, x, y);
}

void TsBWCCControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TsTransControl::MouseUp(button, shift, x, y);
  if (button != mbLeft) return;
  const bool wasPressed = pressed_;
  // Cleared before Toggle, whose repaint must already show the released box.
  pressed_ = false;
  const TRect client = ClientRect();
  const POINT p{x, y};
  if (PtInRect(&client, p))
    Toggle();
  else if (wasPressed)
    RepaintBox();
}

void TsBWCCControl::KeyDown(Word& key, TShiftState shift) {
  // A held key repeats its key-down message; the test on pressed_ lets only the first one repaint.
  if (key == VK_SPACE && !pressed_) {
    pressed_ = true;
    RepaintBox();
  }
  TsTransControl::KeyDown(key, shift);
}

void TsBWCCControl::KeyUp(Word& key, TShiftState shift) {
  // Key is passed by reference and a handler may change it, so the test below uses the value that
  // arrived.
  const Word original = key;
  TsTransControl::KeyUp(key, shift);  // OnKeyUp hears every release
  if (original == VK_SPACE && pressed_) {
    pressed_ = false;
    Toggle();
  }
}

void TsBWCCControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      if (Enabled() && IsAccel(static_cast<WORD>(m.WParam), GetText())) {
        Toggle();
        m.Result = 1;
        return;
      }
      break;
    case CM_MOUSEENTER:
      // LParam 0 means the mouse entered this control itself; otherwise it names a control further
      // down. The parent gets a non-zero LParam in both cases, so a parent handling it this way
      // does not take itself for hot.
      if (m.LParam == 0) {
        hot_ = true;
        MouseEnter();
      }
      if (parent_) parent_->Perform(CM_MOUSEENTER, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
      return;
    case CM_MOUSELEAVE:
      if (m.LParam == 0) {
        hot_ = false;
        MouseLeave();
      }
      if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
      return;
    case WM_SETFOCUS:
      TsTransControl::Dispatch(m);
      focused_ = true;
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TsTransControl::Dispatch(m);
      focused_ = false;
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
      TsTransControl::Dispatch(m);
      // The caption is measured in the font, so a new font needs a new size; this follows the base
      // class's handling of the change.
      if (m.Msg == CM_FONTCHANGED) AdjustBounds();
      Invalidate();
      return;
  }
  TsTransControl::Dispatch(m);
}

// ---- The check box ---------------------------------------------------------------------------------

void TsCustomCheckBox::DrawBox(TCanvas* c, const TRect& box) {
  // Only this mode fills the box itself. In tmTransparent the parent's picture shows through it,
  // and in tmOpaque the background already has this colour.
  if (transparentMode_ == tmSemiTransparent) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color_);
    c->FillRect(box);
  }
  const TColor topLeft = style_ == bwsRaised ? clBtnHighlight : clBtnShadow;
  const TColor bottomRight = style_ == bwsRaised ? clBtnShadow : clBtnHighlight;
  if (pressed_) {
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(2);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(box.left + 1, box.top + 1, box.right + 1, box.bottom + 1);
    c->Pen()->SetWidth(1);
  } else {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color_);
    c->FrameRect(box);
    DrawFrame3D(c, box, topLeft, 1, bottomRight);
  }
  const int l = box.left, t = box.top, r = box.right, b = box.bottom;
  if (state_ == cbChecked) {
    // The tick sits one pixel higher in a sunken box.
    const int dy = style_ == bwsSunken ? -1 : 0;
    c->Pen()->SetColor(checkColor_);
    c->Pen()->SetWidth(1);
    auto line = [&](int x1, int y1, int x2, int y2) {
      c->MoveTo(x1, y1 + dy);
      c->LineTo(x2, y2 + dy);
    };
    // LineTo leaves out its end point. For a box at 1, 4 to 13, 16 this line covers rows 10 to 13
    // in column 3, and the next diagonal begins at row 14. Two uprights and two diagonals give the
    // tick its double thickness.
    line(l + 2, t + 6, l + 2, b - 2);
    line(l + 3, t + 5, l + 3, b - 3);
    line(l + 2, b - 2, r - 2, t + 2);
    line(l + 3, b - 2, r - 1, t + 2);
  } else if (state_ == cbGrayed) {
    const TRect inner = Rect(l + 2, t + 2, r - 1, b - 1);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(checkColor_);
    c->FillRect(inner);
    c->Brush()->SetColor(topLeft);
    c->FrameRect(inner);
  }
}

// With AllowGrayed the cycle is unchecked, grey, checked, unchecked: a grey box does not count as
// checked, so it goes on to checked. When refused, the box is still redrawn, because callers have
// cleared pressed_ without painting.
void TsCustomCheckBox::Toggle() {
  if (!CanToggle()) {
    Invalidate();
    return;
  }
  if (allowGrayed_ && state_ == cbUnchecked)
    SetState(cbGrayed);
  else
    SetChecked(!Checked());
  // Comes last, so that a click handler reads the new state.
  Click();
}

namespace sCtrls {
// Enum properties are carried as numbers and cast straight to their types, so each list of names
// must keep the order of its enum. Alignment is mapped by hand to 0 and 1. The properties all sit
// on TsBWCCControl, and only TsCheckBox is registered as creatable.
void Initialize() {
  TClassBuilder<TsTransControl>("TsTransControl", "TCustomControl");
  TClassBuilder<TsBWCCControl>("TsBWCCControl", "TsTransControl")
      .Str(
          "Caption", [](TsBWCCControl* o) { return o->Caption(); },
          [](TsBWCCControl* o, const AnsiString& v) { o->SetCaption(v); })
      .Bool(
          "Checked", [](TsBWCCControl* o) { return o->Checked(); },
          [](TsBWCCControl* o, bool v) { o->SetChecked(v); })
      .Enum(
          "State", "TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"},
          [](TsBWCCControl* o) { return o->State(); },
          [](TsBWCCControl* o, int v) { o->SetState(static_cast<TCheckBoxState>(v)); })
      .Bool(
          "AllowGrayed", [](TsBWCCControl* o) { return o->AllowGrayed(); },
          [](TsBWCCControl* o, bool v) { o->SetAllowGrayed(v); })
      .Enum(
          "Style", "TsBWCCBoxStyle", {"bwsRaised", "bwsSunken"}, [](TsBWCCControl* o) { return o->Style(); },
          [](TsBWCCControl* o, int v) { o->SetStyle(static_cast<TsBWCCBoxStyle>(v)); })
      .Color(
          "CheckColor", [](TsBWCCControl* o) { return o->CheckColor(); },
          [](TsBWCCControl* o, TColor v) { o->SetCheckColor(v); })
      .Enum(
          "TransparentMode", "TTransparentMode", {"tmOpaque", "tmSemiTransparent", "tmTransparent"},
          [](TsBWCCControl* o) { return o->TransparentMode(); },
          [](TsBWCCControl* o, int v) { o->SetTransparentMode(static_cast<TTransparentMode>(v)); })
      .Enum(
          "Alignment", "TLeftRight", {"taLeftJustify", "taRightJustify"},
          [](TsBWCCControl* o) { return o->Alignment() == taRightJustify ? 1 : 0; },
          [](TsBWCCControl* o, int v) { o->SetAlignment(v == 1 ? taRightJustify : taLeftJustify); })
      .Enum(
          "TextAlignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"},
          [](TsBWCCControl* o) { return o->TextAlignment(); },
          [](TsBWCCControl* o, int v) { o->SetTextAlignment(static_cast<TAlignment>(v)); })
      .Enum(
          "VerticalAlignment", "TVerticalAlignment", {"vaTop", "vaBottom", "vaCenter"},
          [](TsBWCCControl* o) { return o->VerticalAlignment(); },
          [](TsBWCCControl* o, int v) { o->SetVerticalAlignment(static_cast<TVerticalAlignment>(v)); })
      .Bool(
          "WordWrap", [](TsBWCCControl* o) { return o->WordWrap(); },
          [](TsBWCCControl* o, bool v) { o->SetWordWrap(v); })
      .Bool(
          "AutoSize", [](TsBWCCControl* o) { return o->AutoSize(); },
          [](TsBWCCControl* o, bool v) { o->SetAutoSize(v); })
      .Bool(
          "ButtonLike", [](TsBWCCControl* o) { return o->ButtonLike(); },
          [](TsBWCCControl* o, bool v) { o->SetButtonLike(v); })
      .Bool(
          "FocusFrame", [](TsBWCCControl* o) { return o->FocusFrame(); },
          [](TsBWCCControl* o, bool v) { o->SetFocusFrame(v); });
  TClassBuilder<TsCustomCheckBox>("TsCustomCheckBox", "TsBWCCControl");
  TClassBuilder<TsCheckBox>("TsCheckBox", "TsCustomCheckBox").Creatable();
}
void Finalize() {}
}  // namespace sCtrls
