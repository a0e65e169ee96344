/*
 * Implements a push button without a window of its own that can also latch within a group. The
 * mouse methods move state_ between up, down and exclusive, and Paint turns state_, hot_ and the
 * colours into fill, frame, glyph and caption. SetDown latches a button and calls BroadcastGroup,
 * while the CM_BUTTONPRESSED case in Dispatch releases a latched button when another of its group
 * goes down. Hover runs through SpeedButtonTracker, which the constructor attaches to and the
 * destructor detaches from. An action can supply caption, state and glyph through ActionChange.
 */
#include "look/TFlatSpeedButtonUnit.h"

#include <algorithm>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/TypInfo.h"

using namespace TFlatButtonUnit;
using TFlatMode = FlatUtilitys::TTransparentMode;

TFlatSpeedButton::TFlatSpeedButton(TComponent* AOwner) : TFlatFace(AOwner), actionLink_(this) {
  SpeedButtonTracker().Attach();
  controlStyle_ = TControlStyle{csCaptureMouse, csDoubleClicks};
  width_ = 25;
  height_ = 25;
  actionLink_.OnChange = [this](TBasicAction* a) { ActionChange(a); };
}

// The callback that MouseMove gives to Track captures this, so the tracker has to let go of the
// button before it is gone.
TFlatSpeedButton::~TFlatSpeedButton() { SpeedButtonTracker().Detach(this); }

void TFlatSpeedButton::SetUseAdvColors(bool v) {
  useAdvColors_ = v;
  SetParentColor(v);
  UpdateColors();
}

void TFlatSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  // A latched button also returns here unless allowAllUp_ is set: it then goes up only through
  // CM_BUTTONPRESSED, when another one in the group is pressed.
  if (v == down_ || (down_ && !allowAllUp_)) return;
  down_ = v;
  state_ = v ? bsExclusive : bsUp;
  // down_ has to be set by now, because CM_BUTTONPRESSED releases a button only if the sender's
  // down_ is already true.
  if (v) BroadcastGroup();
  Repaint();
}

void TFlatSpeedButton::SetRound(int v) {
  v = std::clamp(v, 0, 100);
  // An equal value must leave here, or setting the same rounding again would grow the button.
  if (v == round_) return;
  round_ = v;
  // At run time a rounding grows the button by a pixel each way, room for the clipped corners.
  if (!ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading))
    SetBounds(left_, top_, width_ + 1, height_ + 1);
  Invalidate();
}

void TFlatSpeedButton::ActionChange(TBasicAction* sender) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  SetCaption(action->Caption());
  SetEnabled(action->Enabled());
  SetHint(action->Hint());
  SetVisible(action->Visible());
  TCustomActionList* list = action->ActionList();
  TCustomImageList* images = list ? list->Images() : nullptr;
  // An existing glyph is kept, so once an image has been drawn, later changes of the action's
  // ImageIndex do not replace it.
  if (glyph_.Empty() && images && action->ImageIndex() >= 0 && action->ImageIndex() < images->Count()) {
    // The glyph takes the image list's size, fuchsia under the image (its transparent colour).
    glyph_.SetSize(images->Width(), images->Height());
    glyph_.Canvas()->Brush()->SetStyle(bsSolid);
    glyph_.Canvas()->Brush()->SetColor(clFuchsia);
    glyph_.Canvas()->FillRect(Rect(0, 0, images->Width(), images->Height()));
    images->Draw(glyph_.Canvas(), 0, 0, action->ImageIndex());
    numGlyphs_ = 1;
  }
}

void TFlatSpeedButton::Paint() {
  if (OnOwnerDraw) {
    bool handled = false;
    OnOwnerDraw(this, Canvas(), handled, hot_, state_);
    if (handled) return;
  }
  // Disabling drops a press in progress. Enabling brings a latched group button back to
  // bsExclusive and any other to bsUp.
  if (!Enabled()) {
    state_ = bsDisabled;
    pressed_ = false;
  } else if (state_ == bsDisabled) {
    state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
  }
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  // The matching RestoreDC undoes the rounded clip, which would otherwise limit later drawing on
  // this DC.
  const int saved = SaveDC(dc);
  if (round_ > 0) IntersectClipRoundRect(dc, Rect(1, 1, width_ - 1, height_ - 1), round_, round_);
  const TRect client = ClientRect();
  TFlatColors colors = colors_;
  colors.Color = color_;
  const TFace face = FaceFor(transparentMode_, state_, hot_, colors, true);
  if (face.Fill == ffColor) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(face.Color);
    c->FillRect(client);
  }
  DrawFlatFrame(c, client, FrameFor(state_, hot_, false, round_), colors);
  c->SetFont(font_);
  TPoint glyphPos;
  TRect textBounds;
  const TPoint offset = state_ == bsDown || state_ == bsExclusive ? Point(1, 1) : Point(0, 0);
  CalcButtonLayout(c, client, offset, Caption(), numGlyphs_, &glyph_, margin_, spacing_, layout_, glyphPos,
                   textBounds);
  DrawFlatGlyph(c, &glyph_, numGlyphs_, GlyphFor(numGlyphs_, state_), glyphPos);
  DrawFlatCaption(c, Caption(), textBounds, state_ != bsDisabled);
  RestoreDC(dc, saved);
}

void TFlatSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  if (!down_) state_ = bsDown;
  pressed_ = true;
  Repaint();
}

void TFlatSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (SpeedButtonTracker().Tracked() != this && SpeedButtonTracker().Track(this, [this] { SetHot(false); }))
    SetHot(true);
  if (pressed_) {
    const bool inside = x >= 0 && x < ClientWidth() && y >= 0 && y < ClientHeight();
    // A latched button keeps its look during the press; one that is not latched follows the mouse,
    // down inside the client area and up outside.
    const TButtonState next = down_ ? bsExclusive : inside ? bsDown : bsUp;
    if (next != state_) {
      state_ = next;
      Repaint();
    }
  }
}

void TFlatSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !pressed_) return;
  pressed_ = false;
  const bool inside = x >= 0 && x < ClientWidth() && y >= 0 && y < ClientHeight();
  if (inside) {
    if (groupIndex_ == 0) {
      state_ = bsUp;
      hot_ = false;
    } else {
      SetDown(!down_);
      // SetDown refuses to release a latched button when allowAllUp_ is off, so the state is taken
      // from down_ as it is now.
      state_ = down_ ? bsExclusive : bsUp;
    }
  } else {
    if (groupIndex_ != 0 && down_) state_ = bsExclusive;
    SpeedButtonTracker().Forget(this);
    hot_ = false;
  }
  // Replaces the hot_ values set above by whether the button is the control under the cursor.
  hot_ = FindDragTarget(MouseCursorPos(), true) == this;
  Repaint();
  // Click comes last, so that a handler sees the settled state and nothing here touches the button
  // afterwards.
  if (inside) Click();
}

void TFlatSpeedButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  // An OnClick handler takes precedence; the action is executed here only without one.
  if (!OnClick && actionLink_.Action())
    actionLink_.Execute();
  else
    TGraphicControl::Click();
}

void TFlatSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      // Bit 29 of LParam is the Alt flag of a character message, so either it or the key state is
      // enough.
      if ((GetKeyState(VK_MENU) < 0 || (m.LParam & (1 << 29))) &&
          IsAccel(static_cast<WORD>(m.WParam), Caption()) && Enabled() && Visible() && parent_ &&
          parent_->Showing()) {
        // The shortcut can latch a group button but never releases it, unlike a mouse click, which
        // toggles.
        if (groupIndex_ != 0) SetDown(true);
        m.Result = 1;
        Click();
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
      TGraphicControl::Dispatch(m);
      if (down_) DblClick();
      return;
    case CM_ENABLEDCHANGED:
      SpeedButtonTracker().Forget(this);
      hot_ = false;
      TGraphicControl::Dispatch(m);
      Invalidate();
      return;
    case CM_BUTTONPRESSED: {
      auto* other = dynamic_cast<TFlatSpeedButton*>(reinterpret_cast<TControl*>(m.LParam));
      // WParam carries the group and LParam the sender. The sender itself and other groups are
      // passed over; the rest also take over allowAllUp_, which keeps the group agreed on it.
      if (static_cast<int>(m.WParam) == groupIndex_ && other && other != this) {
        if (other->down_ && down_) {
          down_ = false;
          state_ = bsUp;
          Invalidate();
        }
        allowAllUp_ = other->allowAllUp_;
      }
      return;
    }
    case CM_SYSCOLORCHANGE:
    case CM_PARENTCOLORCHANGED:
    case CM_COLORCHANGED:
      TGraphicControl::Dispatch(m);
      UpdateColors();
      return;
  }
  TGraphicControl::Dispatch(m);
}

namespace TFlatSpeedButtonUnit {
void Initialize() {
  TClassBuilder<TFlatSpeedButton> speed("TFlatSpeedButton", "TGraphicControl");
  PublishFlatFace(speed.Creatable()).Object("Action", "TBasicAction", [](TFlatSpeedButton* o) -> TObject* {
    return o->Action();
  });
  TClassBuilder<TBasicAction>("TBasicAction", "TComponent");
  TClassBuilder<TCustomAction>("TCustomAction", "TBasicAction")
      .Str(
          "Caption", [](TCustomAction* o) { return o->Caption(); },
          [](TCustomAction* o, const AnsiString& v) { o->SetCaption(v); })
      .Bool(
          "Enabled", [](TCustomAction* o) { return o->Enabled(); },
          [](TCustomAction* o, bool v) { o->SetEnabled(v); })
      .Bool(
          "Checked", [](TCustomAction* o) { return o->Checked(); },
          [](TCustomAction* o, bool v) { o->SetChecked(v); })
      .Bool(
          "Visible", [](TCustomAction* o) { return o->Visible(); },
          [](TCustomAction* o, bool v) { o->SetVisible(v); })
      .Str(
          "Hint", [](TCustomAction* o) { return o->Hint(); },
          [](TCustomAction* o, const AnsiString& v) { o->SetHint(v); })
      .Int(
          "ImageIndex", [](TCustomAction* o) { return o->ImageIndex(); },
          [](TCustomAction* o, int v) { o->SetImageIndex(v); }, "TImageIndex");
  // Among the action classes, only TAction and TActionList are marked Creatable.
  TClassBuilder<TAction>("TAction", "TCustomAction").Creatable();
  TClassBuilder<TCustomActionList>("TCustomActionList", "TComponent")
      .Object("Images", "TCustomImageList", [](TCustomActionList* o) -> TObject* { return o->Images(); });
  TClassBuilder<TActionList>("TActionList", "TCustomActionList").Creatable();
}
void Finalize() {}
}  // namespace TFlatSpeedButtonUnit
