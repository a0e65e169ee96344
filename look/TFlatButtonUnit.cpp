/*
 * Paints and runs a flat push button. Small functions turn the button's state, hot flag and
 * transparency mode into a face, a frame and a glyph, and painting composes these in a buffer that
 * reaches the screen in one copy. Mouse, key and message handlers change the shared state fields
 * and then ask for a repaint. A tracker with one timer, shared by all these buttons, watches the
 * one control under the mouse and calls back when the mouse has left it; buttons attach when
 * constructed and must detach when destroyed.
 */
#include "look/TFlatButtonUnit.h"

#include <algorithm>

#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"

using FlatUtilitys::tmAlways;
using FlatUtilitys::tmNone;
using FlatUtilitys::tmNotFocused;
using TFlatMode = FlatUtilitys::TTransparentMode;

namespace TFlatButtonUnit {

// The first two lines settle the transparent cases, so from there on tmNotFocused implies a hot
// button. An exclusive button in mode tmNone shows c.Down while cold and c.Focused while hot;
// bsDown and bsDisabled ignore the hot flag.
TFace FaceFor(TFlatMode mode, TButtonState state, bool hot, const TFlatColors& c, bool speedButton) {
  if (mode == tmAlways) return speedButton ? TFace{} : TFace{ffParent, clNone};
  if (mode == tmNotFocused && !hot) return speedButton ? TFace{} : TFace{ffParent, clNone};
  const bool notFocused = mode == tmNotFocused;  // and hot
  switch (state) {
    case bsUp:
      return {ffColor, hot || notFocused ? c.Focused : c.Color};
    case bsDisabled:
      return {ffColor, c.Color};
    case bsDown:
      return {ffColor, c.Down};
    case bsExclusive:
      return {ffColor, hot || notFocused ? c.Focused : c.Down};
  }
  return {};
}

// Rounding removes the frame altogether. Otherwise the state decides first: a pressed or exclusive
// button stays sunken even when hot, and for a button that is up, hot wins over default.
TFrameKind FrameFor(TButtonState state, bool hot, bool isDefault, int round) {
  if (round > 0) return fkNone;
  switch (state) {
    case bsDisabled:
      return fkBorder;
    case bsDown:
    case bsExclusive:
      return fkSunken;
    case bsUp:
      return hot ? fkRaised : isDefault ? fkDefaultBorder : fkBorder;
  }
  return fkBorder;
}

// Picks an image from the strip, counted from 0. A single image has its disabled look computed;
// with two, image 1 is the disabled one. With three, pressed and exclusive share image 2; with
// four, exclusive has image 3 to itself.
TGlyphChoice GlyphFor(TNumGlyphs numGlyphs, TButtonState state) {
  switch (numGlyphs) {
    case 1:
      return {0, state == bsDisabled};
    case 2:
      return {state == bsDisabled ? 1 : 0, false};
    case 3:
      return {state == bsDisabled ? 1 : state == bsDown || state == bsExclusive ? 2 : 0, false};
    default:
      return {state == bsDisabled ? 1 : state == bsDown ? 2 : state == bsExclusive ? 3 : 0, false};
  }
}

void DrawFlatFrame(TCanvas* canvas, const TRect& r, TFrameKind kind, const TFlatColors& c) {
  switch (kind) {
    case fkNone:
      break;
    case fkBorder:
      DrawFrame3D(canvas, r, c.Border, 1, c.Border);
      break;
    case fkDefaultBorder:
      DrawFrame3D(canvas, r, c.Border, 2, c.Border);
      break;
    case fkSunken:
      DrawFrame3D(canvas, r, c.Shadow, 1, c.HighLight);
      break;
    case fkRaised:
      DrawFrame3D(canvas, r, c.HighLight, 1, c.Shadow);
      break;
  }
}

void DrawFlatGlyph(TCanvas* canvas, TBitmap* glyph, TNumGlyphs numGlyphs, TGlyphChoice choice, TPoint pos) {
  if (!glyph || glyph->Empty()) return;
  // The strip holds images of equal width: 64 pixels with 4 glyphs give 16 each, and image 2
  // starts at x = 32. A strip narrower than its count gives 0 and draws nothing.
  const int w = glyph->Width() / std::max(1, numGlyphs), h = glyph->Height();
  if (w <= 0) return;
  TBitmap image(w, h);
  BitBlt(image.Canvas()->Handle(), 0, 0, w, h, glyph->Canvas()->Handle(), choice.Index * w, 0, SRCCOPY);
  std::unique_ptr<TBitmap> shown;
  // The computed bitmap is a new object that is owned here and freed on return.
  if (choice.DisabledForm) shown.reset(CreateDisabledGlyph(&image));
  TBitmap* draw = shown ? shown.get() : &image;
  // The image's own bottom-left pixel names its transparent colour.
  draw->SetTransparentMode(tmAuto);
  draw->SetTransparent(true);
  canvas->Draw(pos.x, pos.y, draw);
}

void DrawFlatCaption(TCanvas* canvas, const AnsiString& caption, TRect r, bool enabled) {
  const AnsiString text = BreakTagsToLines(caption);
  if (text.empty()) return;
  // The bounds are the measured advance widths; a last letter whose ink reaches past its
  // advance (the stem of an 'n' at some sizes) must not be cut there. The picture is the
  // button's own, so nothing outside it is drawn over.
  const UINT flags = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOCLIP;
  canvas->Brush()->SetStyle(bsClear);
  if (!enabled) {
    TRect shifted = r;
    // The highlight copy lies one pixel to the right and below and is drawn first, so the shadow
    // text on top of it looks engraved.
    OffsetRect(&shifted, 1, 1);
    canvas->Font()->SetColor(clBtnHighlight);
    canvas->DrawText(text, shifted, flags);
    canvas->Font()->SetColor(clBtnShadow);
  }
  canvas->DrawText(text, r, flags);
}

}  // namespace TFlatButtonUnit

using namespace TFlatButtonUnit;

namespace TFlatButtonUnit {

// Counts the users; the first one creates the timer, which stays off until a control is tracked.
void THotTracker::Attach() {
  if (users_++ > 0) return;
  timer_ = new TTimer(nullptr);
  timer_->SetEnabled(false);
  timer_->SetInterval(100);
  timer_->OnTimer = [this](TObject*) { Tick(); };
}

void THotTracker::Detach(TControl* control) {
  // Forgetting comes first, so the callback, which may capture the departing control, is dropped
  // without being run.
  Forget(control);
  if (--users_ > 0) return;
  delete timer_;
  timer_ = nullptr;
}

// Makes the control the tracked one and answers whether it is. The control tracked before gets its
// end callback even when the new one is then refused because there is no timer or the application
// is not active.
bool THotTracker::Track(TControl* control, std::function<void()> endHot) {
  if (tracked_ == control) return true;
  if (tracked_) {
    // The callback is moved out because Forget clears it, and it runs after Forget so that it
    // finds the tracker already empty.
    auto end = std::move(endHot_);
    Forget(tracked_);
    if (end) end();
  }
  if (!timer_ || !Application || !Application->Active()) return false;
  tracked_ = control;
  endHot_ = std::move(endHot);
  // Off and on again starts a full new interval for the new control.
  timer_->SetEnabled(false);
  timer_->SetEnabled(true);
  return true;
}

void THotTracker::Forget(TControl* control) {
  // A control can only end its own tracking; a call from one that is no longer tracked leaves the
  // current one alone.
  if (tracked_ != control || !control) return;
  if (timer_) timer_->SetEnabled(false);
  tracked_ = nullptr;
  endHot_ = nullptr;
}

bool THotTracker::Running() const { return timer_ && timer_->Enabled(); }

void THotTracker::Tick() {
  if (!tracked_) {
    timer_->SetEnabled(false);
    return;
  }
  // The timer looks at the control under the cursor instead of waiting for a leave message; the
  // hot state can thus outlast the mouse by up to about one interval.
  if (FindDragTarget(MouseCursorPos(), true) == tracked_) return;
  auto end = std::move(endHot_);
  Forget(tracked_);
  if (end) end();
}

// The two trackers are separate objects with their own timer, user count and tracked control, each
// created at its first use.
THotTracker& ButtonTracker() {
  static THotTracker tracker;
  return tracker;
}

THotTracker& SpeedButtonTracker() {
  static THotTracker tracker;
  return tracker;
}

}  // namespace TFlatButtonUnit

namespace {

bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

TFlatButton::TFlatButton(TComponent* AOwner) : TFlatFace(AOwner) {
  ButtonTracker().Attach();
  // With csCaptureMouse a pressed button goes on receiving moves and the release outside its
  // bounds, which MouseMove and MouseUp rely on.
  controlStyle_ = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
  width_ = 25;
  height_ = 25;
  tabStop_ = true;
}

TFlatButton::~TFlatButton() {
  // The timer must never tick for a button that is gone.
  ButtonTracker().Detach(this);
}

// ---- Writers ----------------------------------------------------------------------------------------

void TFlatButton::SetUseAdvColors(bool v) {
  if (v == useAdvColors_) return;
  useAdvColors_ = v;
  SetParentColor(v);
  UpdateColors();
  Invalidate();
}

void TFlatButton::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  if (HandleAllocated())
    if (TCustomForm* form = GetParentForm(this))
      form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  Invalidate();
}

void TFlatButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  // A button that is down cannot be released here unless the group allows all up; it then comes up
  // only when another member goes down, through CM_BUTTONPRESSED.
  if (v == down_ || (down_ && !allowAllUp_)) return;
  down_ = v;
  if (v) {
    state_ = bsExclusive;
    Invalidate();
    // Comes after down_ is set, since the receiving buttons test the sender's down_ before they
    // release themselves.
    BroadcastGroup();
  } else {
    state_ = bsUp;
    Repaint();
  }
}

void TFlatButton::SetVKKey(const AnsiString& v) {
  vkKey_ = v;
  Invalidate();
}

void TFlatButton::SetRound(int v) {
  v = std::clamp(v, 0, 100);
  if (v == round_) return;
  round_ = v;
  Invalidate();
}

void TFlatButton::Loaded() {
  TCustomControl::Loaded();
  Invalidate();
}

void TFlatButton::SetBounds(int l, int t, int w, int h) {
  TCustomControl::SetBounds(l, t, w, h);
  // A transparent face shows the parent's image at the button's position, so even a move without a
  // new size makes the picture stale.
  if (transparentMode_ != tmNone) Invalidate();
}

// ---- Hot state ----------------------------------------------------------------------------------------

bool TFlatButton::MouseOver() { return FindDragTarget(MouseCursorPos(), true) == this; }


void TFlatButton::EndHot() {
  ButtonTracker().Forget(this);
  // The focus keeps a button hot after the mouse has left.
  SetHot(focused_);
}

// ---- Paint ----------------------------------------------------------------------------------------------

void TFlatButton::UpdateRegion() {
  if (!HandleAllocated()) return;
  if (round_ > 0) {
    // Paint calls this every time, so a region is built only when the rounding or the size differs
    // from the one last set.
    if (regionSet_ && regionRound_ == round_ && regionSize_ == Point(width_, height_)) return;
    // The window owns the region after this call, so it is not deleted here. FALSE asks for no
    // redraw, as painting is already under way.
    SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, width_, height_, round_, round_), FALSE);
    regionSet_ = true;
    regionRound_ = round_;
    regionSize_ = Point(width_, height_);
  } else if (regionSet_) {
    SetWindowRgn(Handle(), nullptr, FALSE);
    regionSet_ = false;
  }
}

void TFlatButton::Paint() {
  if (OnOwnerDraw) {
    bool handled = false;
    // The handler sees state_ as it was before the enabled check below; when it reports the
    // drawing handled, region and state are left as they are.
    OnOwnerDraw(this, Canvas(), handled, hot_, state_);
    if (handled) return;
  }
  UpdateRegion();
  if (!Enabled()) {
    state_ = bsDisabled;
    pressed_ = false;
  } else if (state_ == bsDisabled) {
    // Leaving the disabled state restores the look from down_, so a group member that was down
    // shows as down again.
    state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
  }
  const TRect client = ClientRect();
  // Without an area there is nothing to paint and no bitmap to create.
  if (RectWidth(client) <= 0 || RectHeight(client) <= 0) return;
  TBitmap buffer(RectWidth(client), RectHeight(client));
  TCanvas* c = buffer.Canvas();
  c->SetFont(font_);
  // A pressed or exclusive button moves its glyph and caption one pixel right and down.
  const TPoint offset = state_ == bsDown || state_ == bsExclusive ? Point(1, 1) : Point(0, 0);
  CalcButtonLayout(c, client, offset, Caption(), numGlyphs_, &glyph_, margin_, spacing_, layout_, glyphPos_,
                   textBounds_);

  TFlatColors colors = colors_;
  // The face uses the control's own colour, put into a copy so that the stored set stays
  // unchanged.
  colors.Color = color_;
  const TFace face = FaceFor(transparentMode_, state_, hot_, colors, false);
  if (face.Fill == ffParent) {
    DrawParentImage(this, c);
  } else if (face.Fill == ffColor) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(face.Color);
    c->FillRect(client);
  }
  DrawFlatFrame(c, client, FrameFor(state_, hot_, default_, round_), colors);
  DrawFlatGlyph(c, &glyph_, numGlyphs_, GlyphFor(numGlyphs_, state_), glyphPos_);

  if (!vkKey_.empty()) {
    TPoint shift{0, 0};
    switch (layout_) {
      case blGlyphLeft:
        // The key text is centred in the shifted rectangle, so its middle lands about 10 pixels
        // from the left at any width: a width of 100 shifts by -40, giving -40 to 60.
        shift = Point(10 - width_ / 2, 0);
        break;
      case blGlyphRight:
        shift = Point(30, 20);
        break;
      case blGlyphTop:
        shift = Point(14, -20);
        break;
      case blGlyphBottom:
        shift = Point(-20, 20);
        break;
    }
    TRect r = client;
    OffsetRect(&r, shift.x, shift.y);
    // Only the bottom keeps the vertical shift. At height 25 a shift of 20 gives 1 to 45, so the
    // text centres at 23, half the shift lower.
    r.top = 1;
    c->Font()->SetName("TAHOMA");
    c->Font()->SetHeight(-11);
    c->Font()->SetStyle({});
    c->Font()->SetColor(state_ == bsDisabled ? clGray : clBlack);
    c->Brush()->SetStyle(bsClear);
    c->DrawText(vkKey_, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The caption is drawn with the canvas's current font, so the button's font must be back
    // first.
    c->SetFont(font_);
  }
  DrawFlatCaption(c, Caption(), textBounds_, state_ != bsDisabled);
  BitBlt(Canvas()->Handle(), 0, 0, RectWidth(client), RectHeight(client), c->Handle(), 0, 0, SRCCOPY);
}

// ---- Mouse ----------------------------------------------------------------------------------------------

void TFlatButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  // A button held down by its group keeps its exclusive look while it is pressed.
  if (!down_) state_ = bsDown;
  pressed_ = true;
  if (CanFocus()) SetFocus();
  Repaint();
}

void TFlatButton::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // Track answers false while the application is inactive, and the button then stays cold. The
  // callback need not call Forget, because the tracker has already let go when it runs.
  if (ButtonTracker().Tracked() != this && ButtonTracker().Track(this, [this] { SetHot(focused_); }))
    SetHot(true);
  if (pressed_) {
    const bool inside = Between(x, 0, ClientWidth() - 1) && Between(y, 0, ClientHeight() - 1);
    // Dragging out of the button lifts it and dragging back presses it again; with a client width
    // of 25, x = 24 is still inside and x = 25 is not.
    const TButtonState next = down_ ? bsExclusive : inside ? bsDown : bsUp;
    if (next != state_) {
      state_ = next;
      Repaint();
    }
  }
}

void TFlatButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  // A release counts only after a press that began on this button.
  if (button != mbLeft || !pressed_) return;
  pressed_ = false;
  const bool inside = Between(x, 0, ClientWidth() - 1) && Between(y, 0, ClientHeight() - 1);
  if (inside) {
    if (groupIndex_ == 0) {
      state_ = bsUp;
      hot_ = false;
    } else {
      SetDown(!down_);
      // SetDown can refuse the change, so the state follows what down_ really holds.
      state_ = down_ ? bsExclusive : bsUp;
    }
  } else {
    if (groupIndex_ != 0 && down_) state_ = bsExclusive;
    EndHot();
  }
  hot_ = MouseOver() || focused_;
  Repaint();
  if (inside) Click();  // last: a click may free the button
}

void TFlatButton::Click() {
  if (!Enabled() || !Visible()) return;
  bool clicked = true;
  if (OnBeforeClick) OnBeforeClick(this, clicked);
  if (!clicked) return;
  // Set before the click event, so that a handler can still replace the modal result.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  // The menu and its place, the button's lower left corner, are read before the click event
  // because the handler may free the button.
  TPopupMenu* menu = PopupMenu();
  const TPoint at = ClientToScreen(Point(0, height_));
  TCustomControl::Click();
  if (menu) menu->Popup(at.x, at.y);
}

// ---- Keys and the walk ------------------------------------------------------------------------------

TWinControl* TFlatButton::FindNextControl(TWinControl* cur, bool forward, bool sameParent,
                                          bool checkTabStop) {
  // The walk follows the tab order of the owner, not of the parent; an owner without a window ends
  // it with no target.
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  if (!owner) return nullptr;
  std::vector<TWinControl*> list;
  owner->GetTabOrderList(list);
  return FindNextInCycle(list, cur, forward, [&](TWinControl* c) {
    return c->CanFocus() && (!checkTabStop || c->TabStop()) && (!sameParent || c->Parent() == this);
  });
}

void TFlatButton::SelectNext(TWinControl* cur, bool forward, Word keyCode) {
  TWinControl* next = FindNextControl(cur, forward, false, true);
  if (!next) return;
  TWinControl* source = cur;
  TWinControl* dest = next;
  bool accept = true;
  // The handler may choose another target, clear it or refuse the move, so the target is tested
  // again afterwards.
  if (OnSelectNext) OnSelectNext(source, dest, keyCode, accept);
  if (accept && dest && dest->CanFocus()) dest->SetFocus();
}

void TFlatButton::CNKeyDown(TMessage& m) {
  const Word key = static_cast<Word>(m.WParam);
  if (key == VK_RETURN) {
    // Enter walks; neither the form's key preview nor a default button sees it.
    SelectNext(this, GetKeyState(VK_SHIFT) >= 0, VK_RETURN);
    m.Result = 1;
    return;
  }
  // The range runs from the digits (48 to 57) to the letters (65 to 90) and includes the codes
  // between them; the key is then handled as usual.
  if (key >= 48 && key <= 90 && OnAlpha) OnAlpha(this, key);
  TCustomControl::CNKeyDown(m);
}

void TFlatButton::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_SPACE && Enabled()) {
    if (groupIndex_ != 0) {
      SetDown(!down_);
    } else if (state_ != bsDown) {
      state_ = bsDown;
      Repaint();
    }
  }
  TCustomControl::KeyDown(key, shift);
}

void TFlatButton::KeyUp(Word& key, TShiftState shift) {
  // A key handler may change the key, so the test below uses the value that arrived.
  const Word original = key;
  TCustomControl::KeyUp(key, shift);
  if (original == VK_SPACE && groupIndex_ == 0 && Enabled()) {
    state_ = bsUp;
    Repaint();
    // Stays last, after the button is drawn up again, because a click may free it.
    Click();
  }
}

// ---- Messages ------------------------------------------------------------------------------------------

void TFlatButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN: {
      const Word key = static_cast<Word>(m.WParam);
      if (key == VK_BACK) SelectNext(this, false, VK_BACK);
      if (key != VK_ESCAPE && key != VK_RETURN && OnSelectNext) {
        TWinControl* source = nullptr;
        TWinControl* dest = nullptr;
        bool accept = true;
        // The handler starts with neither source nor target here, and the focus moves only if it
        // supplies a target that can take it.
        OnSelectNext(source, dest, key, accept);
        if (accept && dest && dest->CanFocus()) dest->SetFocus();
      }
      TCustomControl::Dispatch(m);
      return;
    }
    case CM_WANTSPECIALKEY:
      switch (m.WParam) {
        case VK_LEFT:
        case VK_RIGHT:
          if (OnLeftRightKeyPressed) OnLeftRightKeyPressed(this, m.WParam == VK_RIGHT);
          m.Result = 1;  // no arrow walk of the form; the key arrives as a normal key
          return;
        case VK_UP:
        case VK_DOWN: {
          auto& event = m.WParam == VK_UP ? OnUp : OnDown;
          bool accept = true;
          if (event) event(this, accept);
          // 0 leaves the arrow to the form's own walk, which is also the result without a handler;
          // 1 claims the key for the button.
          m.Result = accept ? 0 : 1;
          return;
        }
      }
      TCustomControl::Dispatch(m);
      return;
    case CM_DIALOGCHAR:
      // Bit 29 of LParam tells that Alt was down when the key message was made, which counts even
      // if Alt is up by now.
      if ((GetKeyState(VK_MENU) < 0 || (m.LParam & (1 << 29))) &&
          IsAccel(static_cast<WORD>(m.WParam), Caption()) && Enabled() && Visible() && CanFocus()) {
        if (groupIndex_ != 0) SetDown(true);
        m.Result = 1;
        Click();
        return;
      }
      TCustomControl::Dispatch(m);
      return;
    case WM_LBUTTONDBLCLK:
      TCustomControl::Dispatch(m);
      if (down_) DblClick();
      return;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      if (Enabled()) {
        focused_ = true;
        SetHot(true);
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      focused_ = false;
      // With the mouse still over it the button stays hot, and the tracker ends that later.
      if (!MouseOver()) EndHot();
      return;
    case CM_ENABLEDCHANGED:
      // Tracking is dropped without its callback, and the hot flag is cleared even for a focused
      // button.
      ButtonTracker().Forget(this);
      hot_ = false;
      TCustomControl::Dispatch(m);
      Invalidate();
      return;
    case CM_BUTTONPRESSED: {
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      auto* other = dynamic_cast<TFlatButton*>(sender);
      if (static_cast<int>(m.WParam) == groupIndex_ && other && other != this) {
        if (other->down_ && down_) {
          // Written directly, because SetDown would refuse to release a button whose group does
          // not allow all up. If two buttons of group 3 are down, the one receiving the message
          // comes up and the sender stays down.
          down_ = false;
          state_ = bsUp;
          Invalidate();
        }
        // Taking over the sender's setting keeps allowAllUp_ the same throughout the group.
        allowAllUp_ = other->allowAllUp_;
      }
      return;
    }
    case CM_SYSCOLORCHANGE:
    case CM_PARENTCOLORCHANGED:
    case CM_COLORCHANGED:
      TCustomControl::Dispatch(m);
      UpdateColors();
      return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      Invalidate();
      return;
    default:
      TCustomControl::Dispatch(m);
  }
}

// ---- Registration ------------------------------------------------------------------------------------

namespace TFlatButtonUnit {

void Initialize() {
  TClassBuilder<TFlatButton> button("TFlatButton", "TCustomControl");
  // The properties shared by the flat faces are published by the helper; the chain adds the two
  // that belong to this button.
  PublishFlatFace(button.Creatable())
      .Bool(
          "Default", [](TFlatButton* o) { return o->Default(); },
          [](TFlatButton* o, bool v) { o->SetDefault(v); })
      .Str(
          "VKKey", [](TFlatButton* o) { return o->VKKey(); },
          [](TFlatButton* o, const AnsiString& v) { o->SetVKKey(v); });
}

// Nothing is left to undo here: a tracker's timer goes with the last button that detaches.
void Finalize() {}

}  // namespace TFlatButtonUnit
