/*
 * Draws buttons straight into a host control's window and handles their mouse input; the buttons
 * have no windows of their own. TI_EditButtons subclasses the host, lets it handle most messages
 * first, and turns each mouse point into button coordinates. Every button then runs its own small
 * state machine, where 0 is idle, 1 pressed and 2 under the mouse, and repaints or clicks. Bounds
 * are relative to the window's outer corner, so buttons can sit in the border. Initialize must run
 * first, because measuring captions needs the shared bitmap it creates.
 */
#include "editctrls/UEditButtons.h"

#include <algorithm>
#include <cstring>

#include "editctrls/UMarkupWin.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
// after windows.h
#include <commctrl.h>
#include <windowsx.h>

// Shared by the buttons for measuring captions and for double buffering, so its size and content
// last only for one call. While it is null, captions measure as 0 by 0 and Redraw paints directly.
TBitmap* ButtonPaintBitmap = nullptr;

void SetCheckerBrush(TCanvas* c, TColor a, TColor b) {
  TBitmap pattern(8, 8);
  // Neighbouring pixels alternate: (0,0) gets a, (1,0) gets b and (1,1) gets a again.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pattern.SetPixel(x, y, (x + y) % 2 ? b : a);
  c->Brush()->SetBitmap(&pattern);
}

namespace {

bool IsSilverLike(TColor c) { return c == clSilver || c == clBtnFace; }

// Border offset of the host: where its client area starts in window coordinates.
TPoint ClientOffset(HWND wnd) {
  RECT wr;
  GetWindowRect(wnd, &wr);
  POINT p{0, 0};
  ClientToScreen(wnd, &p);
  return Point(p.x - wr.left, p.y - wr.top);
}

void Edge(HDC dc, TRect r, UINT edge, UINT flags) { DrawEdge(dc, r, edge, flags); }

}  // namespace

// ---- TI_EditButton ----------------------------------------------------------------------------

TI_EditButton::TI_EditButton(TWinControl* host) : control_(host) {
  if (host) font_.Assign(*host->Font());
  try {
    glyph_.LoadFromResourceName(GetModuleHandleW(nullptr), "I_BTNPOPUP");
  } catch (const EResNotFound&) {
    // A missing glyph leaves the glyph empty.
  }
  glyph_.SetTransparent(true);
}

TI_EditButton::~TI_EditButton() {
  // The collection must not keep a pointer to a deleted button. Clear has already cut the link, so
  // this serves a button deleted on its own.
  if (Buttons && Buttons->HotButton() == this) Buttons->SetHotButton(nullptr);
}

// An exception from an event handler is reported and stops here, so the mouse handling that called
// it can finish its state changes.
void TI_EditButton::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TI_EditButton::SetCaption(const AnsiString& v) {
  caption_ = v;
  MeasureCaption();
}

void TI_EditButton::SetWidth(int v) { width_ = v; }

void TI_EditButton::SetButtonStyle(TEditButtonStyle v) {
  style_ = v;
  // Style 5 is coloured by whether the host is the form's active control, so HookProc repaints
  // such buttons on a focus change.
  HighlightFocused = v == 5;
}

void TI_EditButton::SetGlyph(TBitmap* v) {
  glyph_.Assign(v);
  glyph_.SetTransparent(true);
  Repaint();
}

void TI_EditButton::SetImages(TCustomImageList* v) {
  images_ = v;
  // DrawMarkupText also gets the image list, so a markup caption can change its size with it.
  MeasureCaption();
  Repaint();
}

void TI_EditButton::SetImageIndex(int v) {
  imageIndex_ = v;
  Repaint();
}

void TI_EditButton::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Repaint();
}

void TI_EditButton::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // Redraw paints nothing for a hidden button, so the collection does the repainting where there
  // is one.
  if (Buttons)
    Buttons->Repaint();
  else
    Repaint();
}

void TI_EditButton::SetCaptionFont(TFont* v) {
  font_.Assign(*v);
  MeasureCaption();
}

void TI_EditButton::SetLayout(Byte v) {
  layout_ = v;
  Repaint();
}

void TI_EditButton::SetShowFrame(bool v) {
  showFrame_ = v;
  if (!v) state_ = 0;
}

void TI_EditButton::SetUseBackground(bool v) {
  useBackground_ = v;
  if (Buttons) Buttons->Repaint();
}

// Here the right and bottom of r carry width and height, while GetBoundsRect returns edges.
void TI_EditButton::SetBoundsRect(const TRect& r) {
  Left = r.left;
  Top = r.top;
  SetWidth(r.right);
  Height = r.bottom;
}

TRect TI_EditButton::GetBoundsRect() const { return Rect(Left, Top, Left + Width(), Top + Height); }

// The button's own glyph goes before the image list, which is used only while the glyph is empty.
bool TI_EditButton::UsesImageList() const { return images_ && glyph_.Empty(); }

int TI_EditButton::GlyphWidth() {
  if (UsesImageList() && imageIndex_ != -1) return images_->Width();
  return glyph_.Width();
}

int TI_EditButton::GlyphHeight() {
  if (UsesImageList() && imageIndex_ != -1) return images_->Height();
  return glyph_.Height();
}

// Expects the point in the coordinates of ButtonPoint. Right and bottom edges are outside: with
// Left 10 and width 20, x hits from 10 to 29. The handler has the last word and can turn the
// result either way.
bool TI_EditButton::HitTest(int x, int y) {
  bool hit = visible_ && enabled_ && x >= Left && y >= Top && x < Left + Width() && y < Top + Height;
  if (OnHitTest) RunHandler([&] { OnHitTest(this, x, y, hit); });
  return hit;
}

void TI_EditButton::SetState(Byte s) {
  // The handler runs before the comparison, so it is called even when the state stays the same.
  // HandleMouse compares state_ with its target afterwards and counts a click only if the target
  // was reached.
  if (OnStateChange) RunHandler([&] { OnStateChange(this, s); });
  if (s == state_) return;
  state_ = s;
  // A toggle button is held down only while its state is 1.
  if (Toggle && s != 1) Down = false;
}

// Lets go of a pressed button and takes the idle or hot state from the real cursor position. A
// drop-down button without AutoRelease keeps its state. state_ is set directly, so OnStateChange
// is not fired.
void TI_EditButton::ResetState() {
  if (!AutoRelease && EventStyle == UEditTools::esDropDown) return;
  bool over = false;
  if (control_ && control_->HandleAllocated()) {
    POINT p;
    GetCursorPos(&p);
    TPoint w = Buttons ? Buttons->ButtonPoint(this, p.x, p.y) : Point(p.x, p.y);
    over = w.x >= Left && w.y >= Top && w.x < Left + Width() && w.y < Top + Height;
  }
  state_ = over ? 2 : 0;
  Tracking = false;
  Down = false;
  Repaint();
}

void TI_EditButton::Click() {
  if (Buttons) Buttons->SetHotButton(this);
  if (OnClick) RunHandler([&] { OnClick(this); });
}

// Feeds one mouse event to the state machine; the result says whether the button repainted, not
// whether it was clicked. In the normal style a press gives state 1 and sets Tracking, and a
// release over the button gives state 2 and clicks. Dragged off, the state drops to 0 but Tracking
// stays, so coming back with the button held presses it again; a release outside clears Tracking
// without a click.
bool TI_EditButton::HandleMouse(int x, int y, bool isMove, bool buttonDown) {
  const Byte old = state_;
  const bool hit = HitTest(x, y);
  bool click = false;
  const bool release = !isMove && !buttonDown;
  const bool press = !isMove && buttonDown;
  if (!enabled_) {
    SetState(hit ? 2 : 0);
  } else if (EventStyle == UEditTools::esNormal) {
    if (!hit) {
      SetState(0);
    } else if (isMove) {
      if (buttonDown && Tracking) {
        SetState(1);
      } else {
        SetState(2);
        Tracking = false;
      }
    } else if (release) {
      SetState(2);
      // The state must really have changed, so a release over a button that is already hot does
      // not click.
      click = state_ != old && (Tracking || ClicksOnRelease());
    } else {
      SetState(1);
      Tracking = true;
    }
    if (release) Tracking = false;
  } else if (EventStyle == UEditTools::esDropDown && Toggle) {
    if (hit && isMove) {
      if ((buttonDown && Tracking) || Down) {
        SetState(1);
      } else {
        SetState(buttonDown ? 0 : 2);
        Tracking = false;
      }
    } else if (hit && release) {
      if (Tracking || ClicksOnRelease()) {
        const bool wasDown = Down;
        // Toggles on release: the first click leaves Down true with state 1, the next one Down
        // false with state 2. Down is set before SetState, which clears it for states other than
        // 1; if the handler kept the state from reaching the target, the old value is put back.
        Down = !Down;
        const Byte target = wasDown ? 2 : 1;
        SetState(target);
        if (state_ == target)
          click = true;
        else
          Down = wasDown;
      }
    } else if (hit && press) {
      SetState(1);
      Tracking = true;
    } else if (!hit) {
      // A button that is down stays pressed when the mouse leaves. One being dragged off shows as
      // hot, others go idle.
      SetState(Down ? 1 : (Tracking && isMove) ? 2 : 0);
    }
    if (release) Tracking = false;
  } else if (EventStyle == UEditTools::esDropDown) {
    // Without Toggle the button switches on the press, from 1 to 2 or from any other state to 1,
    // and both ways click. The pressed state survives the mouse leaving until the next press or
    // ResetState.
    if (!hit) {
      if (state_ != 1) SetState(0);
    } else if (press) {
      const Byte target = state_ == 1 ? 2 : 1;
      SetState(target);
      click = state_ == target;
    } else if (state_ != 1) {
      SetState(2);
    }
  }
  bool repainted = false;
  if (state_ != old) {
    // Going between idle and hot needs a repaint only where it can be seen: style 0 has no hot
    // look, and a button with a permanent frame already shows it.
    if (old == 1 || state_ == 1 || (style_ != 0 && !showFrame_)) {
      Repaint();
      repainted = true;
    }
  }
  // Comes after the repaint, so the new face is visible while the handler runs.
  if (click) Click();
  return repainted;
}

// Places the glyph inside the button, with a margin of 3 and a gap of 3 to the caption. Layout 0
// is left, 1 right, 2 centred together with the caption, 3 above the caption, others below it. For
// layout 2 with width 80, glyph 16 and caption 30, b is 9 and left becomes (80 - 16 - 30 - 9) / 2
// + 3 = 15. Without a glyph the rectangle is empty.
TRect TI_EditButton::CalcContentRect() {
  const int w = Width(), h = Height;
  const int gw = GlyphWidth(), gh = GlyphHeight();
  const int cw = ShowCaption && !caption_.empty() ? CaptionExtent.x : 0;
  const int ch = ShowCaption && !caption_.empty() ? CaptionExtent.y : 0;
  if (gw == 0 || gh == 0) return Rect(3, 3, 3, 3);
  const int g = cw && gw ? 3 : 0, b = g + 6;
  int left = 3, top = (h - gh) / 2;
  switch (layout_) {
    case 0:
      break;
    case 1:
      left = w - gw - 3;
      break;
    case 2:
      left = gw + cw + b < w ? (w - gw - cw - b) / 2 + 3 : 3;
      break;
    case 3:
      left = (w - gw - 6) / 2 + 3;
      top = (h - gh - ch - b) / 2 + 3;
      break;
    default:
      left = (w - gw - 6) / 2 + 3;
      top = (h - gh - ch - b) / 2 + g + ch + 3;
      break;
  }
  return Bounds(left, top, gw, gh);
}

// Gives the caption the room the glyph leaves, then centres it: vertically for layouts 0 to 2,
// horizontally for the others. A caption larger than its room keeps the whole room and is cut when
// drawn.
TRect TI_EditButton::CalcGlyphAndTextRects() {
  const int w = Width(), h = Height;
  const TRect glyph = CalcContentRect();
  const bool hasGlyph = GlyphWidth() && GlyphHeight();
  const int cw = ShowCaption && !caption_.empty() ? CaptionExtent.x : 0;
  const int ch = ShowCaption && !caption_.empty() ? CaptionExtent.y : 0;
  const int g = cw && hasGlyph ? 3 : 0;
  const int gr = hasGlyph ? glyph.right : 3, gl = hasGlyph ? glyph.left : w - 3;
  TRect r;
  switch (layout_) {
    case 0:
      r = Rect(gr + g, 0, gr + g + cw, h);
      break;
    case 1:
      r = Rect(3, 0, gl - g, h);
      break;
    case 2:
      r = Rect(gr + g, 0, w - 3, h);
      break;
    case 3:
      r = Rect(3, (hasGlyph ? glyph.bottom : 0) + g, w - 3, h);
      break;
    default:
      r = Rect(3, 0, w - 3, (hasGlyph ? glyph.top : h) - g);
      break;
  }
  if (layout_ <= 2) {
    if (RectHeight(r) > ch) {
      // With height 22 and a caption 13 high, top is 4 and bottom 17.
      r.top = (RectHeight(r) - ch) / 2;
      r.bottom = r.top + ch;
    }
  } else if (RectWidth(r) > cw) {
    r.left += (RectWidth(r) - cw) / 2;
    r.right = r.left + cw;
  }
  // Together the two calls leave left and top as they are and move right and bottom out by 2.
  OffsetRect(&r, 1, 1);
  InflateRect(&r, 1, 1);
  return r;
}

// Stores the caption's size for the layout methods, so it must run again whenever caption, font or
// image list changes. The fields are cleared first, and an empty caption keeps 0 by 0.
void TI_EditButton::MeasureCaption() {
  CaptionExtent = Point(0, 0);
  if (caption_.empty() || !ButtonPaintBitmap) return;
  // An empty bitmap gets one pixel, so there is a canvas to measure on.
  if (ButtonPaintBitmap->Empty()) ButtonPaintBitmap->SetSize(1, 1);
  TCanvas* c = ButtonPaintBitmap->Canvas();
  c->SetFont(font_);
  if (MarkupCaption) {
    TPoint e;
    DrawMarkupText(c, caption_, Rect(0, 0, 0, 0), e, images_, DT_END_ELLIPSIS, false);
    CaptionExtent = e;
  } else {
    TRect r = Rect(0, 0, 0, 0);
    c->DrawText(caption_, r, DT_CALCRECT);
    CaptionExtent = Point(RectWidth(r), RectHeight(r));
  }
}

// Only a pressed button of style 5 gets a bar behind its caption: in the highlight colours while
// the host is the active control, otherwise in the button face colour.
void TI_EditButton::PrepareCanvas(TCanvas* c, const TRect& rect) {
  if (style_ != 5 || EffectiveState() != 1) return;
  TCustomForm* form = control_ ? GetParentForm(control_) : nullptr;
  if (form && form->ActiveControl() == control_) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  } else {
    c->Brush()->SetColor(clBtnFace);
  }
  c->FillRect(rect);
  TRect f = rect;
  f.bottom -= 2;
  c->DrawFocusRect(f);
}

// Paints the button through the window DC, which covers the border as well as the client area. The
// caller's region is copied and stays the caller's, while a region from OnClipRegion is taken over
// and deleted here. A PaintLock above 0 on the collection holds the painting back.
void TI_EditButton::Redraw(HRGN region) {
  if (!visible_ || !control_ || !control_->HandleAllocated() || Width() < 0 || Height < 0) return;
  if (Buttons && Buttons->PaintLock > 0) return;
  HWND wnd = control_->Handle();
  HDC dc = GetWindowDC(wnd);
  if (!dc) return;
  HRGN clip = nullptr;
  try {
    if (region) {
      clip = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(clip, region, nullptr, RGN_COPY);
    }
    if (Buttons && Buttons->OnClipRegion) {
      HRGN extra = nullptr;
      Buttons->OnClipRegion(Buttons, extra);
      if (extra) {
        if (clip)
          CombineRgn(clip, clip, extra, RGN_AND);
        else
          clip = extra, extra = nullptr;
        if (extra) DeleteObject(extra);
      }
    }
    if (clip) SelectClipRgn(dc, clip);
    TRect r = GetBoundsRect();
    if (RectVisible(dc, &r)) {
      TCanvas target;
      target.SetHandle(dc);
      if (DoubleBuffered && ButtonPaintBitmap) {
        ButtonPaintBitmap->SetSize(std::max(1, Width()), std::max(1, Height));
        TCanvas* bc = ButtonPaintBitmap->Canvas();
        // The buffer starts at 0,0, whereas the direct way below draws at the button's place in
        // the window; DrawContent moves its rectangles by the corner it is given.
        DrawContent(bc, Rect(0, 0, Width(), Height));
        // Finishes the batched drawing before the buffer is copied.
        GdiFlush();
        BitBlt(dc, Left, Top, Width(), Height, bc->Handle(), 0, 0, SRCCOPY);
      } else {
        target.SetFont(font_);
        DrawContent(&target, r);
      }
      // The DC is released below, so the canvas has to let go of it first.
      target.SetHandle(nullptr);
    }
  } catch (...) {
    // The library's own painting never breaks the host.
  }
  ReleaseDC(wnd, dc);
  if (clip) DeleteObject(clip);
}

// Paints from back to front: ground, edges, glyph, caption. The ground is the captured host
// background, a gradient or the brush, which holds a checker pattern for some styles and states.
void TI_EditButton::DrawContent(TCanvas* c, const TRect& rect) {
  TRect glyph = CalcContentRect(), text = CalcGlyphAndTextRects();
  OffsetRect(&glyph, rect.left, rect.top);
  OffsetRect(&text, rect.left, rect.top);
  text.right = std::min<int>(text.right, rect.left + Width());  // cut to the button
  const Byte st = EffectiveState();
  c->Brush()->SetBitmap(nullptr);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color);
  if (enabled_) {
    if (style_ == 3 && st != 0 && (Color == clWhite || (DitherDown && IsSilverLike(Color))))
      SetCheckerBrush(c, clWhite, clBtnFace);
    else if (style_ == 4 && EventStyle == UEditTools::esDropDown && st == 1 && Color == clBtnFace)
      SetCheckerBrush(c, clWhite, clBtnFace);
  } else if (DisabledStyle == 1 && style_ != 6) {
    SetCheckerBrush(c, static_cast<TColor>(0xE6E6E6), clBtnFace);
  }
  if (useBackground_ && Buttons && !Buttons->Background()->Empty()) {
    c->CopyRect(rect, Buttons->Background()->Canvas(), GetBoundsRect());
  } else if (GradientFace) {
    GradientFill(c, ButtonGradientFrom, ButtonGradientTo, false, rect, 20);
  } else {
    c->FillRect(rect);
  }
  // The pattern must be gone before DrawFace, which draws frames with the same brush.
  c->Brush()->SetBitmap(nullptr);
  DrawFace(c, rect);
  DrawGlyph(c, glyph);
  if (!caption_.empty() && ShowCaption) DrawCaption(c, text);
}

// Draws only the edges. Style 0 always looks raised until pressed, 1 to 3 are flat until hot,
// pressed or given a permanent frame, and 5 and 6 have no edges.
void TI_EditButton::DrawFace(TCanvas* c, const TRect& rect) {
  HDC dc = c->Handle();
  const Byte st = EffectiveState();
  const bool silver = Color == clSilver;
  switch (style_) {
    case 0:
      if (st == 1) {
        c->Brush()->SetColor(clBtnShadow);
        c->FrameRect(rect);
      } else if (!enabled_) {
        Edge(dc, rect, BDR_RAISEDOUTER, BF_TOPLEFT);
        Edge(dc, rect, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
        TRect in = rect;
        InflateRect(&in, -1, -1);
        Edge(dc, in, BDR_RAISEDINNER, BF_TOPLEFT);
        Edge(dc, in, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
      } else {
        Edge(dc, rect, BDR_RAISEDOUTER, BF_RECT);
        TRect in = rect;
        InflateRect(&in, -1, -1);
        Edge(dc, in, BDR_RAISEDINNER, BF_RECT);
      }
      break;
    case 1:
    case 2:
      if (st == 1)
        Edge(dc, rect, BDR_SUNKENOUTER, BF_RECT);
      else if (st == 2 || showFrame_)
        Edge(dc, rect, BDR_RAISEDINNER, BF_RECT);
      else if (style_ == 2) {
        c->Brush()->SetColor(control_ ? control_->Color() : clWindow);
        // Style 2 paints its idle frame in the host's colour, so the edge seems to vanish.
        c->FrameRect(rect);
      }
      break;
    case 3:
      // On a grey face the button shadow would vanish: the edges take the dark shadow there.
      if (st == 1) {
        if (Color == clGray) {
          Edge(dc, rect, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
          Edge(dc, rect, BDR_SUNKENINNER, BF_TOPLEFT);
        } else {
          Edge(dc, rect, BDR_SUNKENOUTER, BF_RECT);
        }
      } else if (st == 2 || showFrame_) {
        if (Color == clGray) {
          Edge(dc, rect, BDR_RAISEDINNER, BF_TOPLEFT);
          Edge(dc, rect, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        } else {
          Edge(dc, rect, BDR_RAISEDINNER, BF_RECT);
        }
      }
      break;
    case 4:
      // With a glyph and normal events the frame goes round the glyph instead, and DrawGlyph draws
      // it.
      if ((EventStyle == UEditTools::esDropDown || glyph_.Empty()) && st != 0) {
        const bool down = st == 1;
        if (!silver) {
          Edge(dc, rect, down ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_TOPLEFT);
          Edge(dc, rect, down ? BDR_SUNKENOUTER : BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        } else {
          Edge(dc, rect, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
      }
      break;
    default:
      break;
  }
}

// A pressed button moves its glyph by one pixel down and right; styles 3, 5 and 6 show the press
// in other ways or not at all.
TPoint TI_EditButton::GetGlyphShift() {
  return EffectiveState() == 1 && style_ != 3 && style_ != 5 && style_ != 6 ? Point(1, 1) : Point(0, 0);
}

TPoint TI_EditButton::GetCaptionShift() {
  if (EffectiveState() != 1 || style_ == 3 || style_ == 5 || style_ == 6) return Point(0, 0);
  // Here only the glyph has a frame, so the caption stays in place.
  if (style_ == 4 && EventStyle != UEditTools::esDropDown) return Point(0, 0);
  return Point(1, 1);
}

void TI_EditButton::DrawGlyph(TCanvas* c, const TRect& glyphRect) {
  if (GlyphWidth() == 0 || GlyphHeight() == 0) return;
  const Byte st = EffectiveState();
  const bool useList = UsesImageList() && imageIndex_ != -1;
  if (!useList && glyph_.Empty()) return;
  // The glyph as a bitmap on a background (for the effects).
  auto asBitmap = [&](TColor background) {
    auto b = std::make_unique<TBitmap>(GlyphWidth(), GlyphHeight());
    b->Canvas()->Brush()->SetColor(background);
    b->Canvas()->FillRect(Rect(0, 0, b->Width(), b->Height()));
    if (useList)
      images_->Draw(b->Canvas(), 0, 0, imageIndex_);
    else
      b->Canvas()->Draw(0, 0, &glyph_);
    b->SetTransparent(true);
    b->SetTransparentColor(background);
    return b;
  };
  if ((!enabled_ && DisabledStyle != 2) || (style_ == 5 && st == 1 && !(DisabledStyle == 2 && !enabled_))) {
    // An enabled button of style 5 also enters the outer branch but leaves it here, is drawn
    // normally and then recoloured at the end.
    if (!enabled_ || style_ != 5) {
      auto b = asBitmap(clWhite);
      if (DisabledStyle == 0) {
        TBitmap mono;
        mono.AssignMonochrome(b.get());
        // The shadow colour where the glyph is dark (D = ((D ^ P) & S) ^ P).
        c->Brush()->SetColor(clBtnShadow);
        HGDIOBJ old = SelectObject(c->Handle(), c->Brush()->Handle());
        // Where the mono glyph is 0, the formula leaves P, the shadow brush; where it is 1, D ^ P
        // ^ P gives back D, so the ground stays.
        BitBlt(c->Handle(), glyphRect.left, glyphRect.top, mono.Width(), mono.Height(),
               mono.Canvas()->Handle(), 0, 0, 0x00B8074A);
        SelectObject(c->Handle(), old);
      } else if (DisabledStyle == 1) {
        TBitmap grey;
        RecolorGlyph(b.get(), &grey, 0, clWhite);
        DrawBitmapAt(c, &grey, glyphRect, true, false);
      } else {
        TBitmap faded;
        BlendGlyph(b.get(), nullptr, &faded, clWhite, 40);
        DrawBitmapAt(c, &faded, glyphRect, true, false);
      }
      return;
    }
  }
  const TPoint shift = GetGlyphShift();
  TRect r = glyphRect;
  OffsetRect(&r, shift.x, shift.y);
  if (useList)
    images_->Draw(c, r.left, r.top, imageIndex_);
  else
    DrawBitmapAt(c, &glyph_, r, true, true);
  // The frame lies 2 pixels outside the glyph's unshifted place, so it does not move when the
  // button is pressed.
  if (style_ == 4 && EventStyle == UEditTools::esNormal && enabled_ && st != 0) {
    TRect f = glyphRect;
    InflateRect(&f, 2, 2);
    const bool down = st == 1;
    if (Color != clSilver) {
      Edge(c->Handle(), f, down ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_TOPLEFT);
      Edge(c->Handle(), f, down ? BDR_SUNKENOUTER : BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
    } else {
      Edge(c->Handle(), f, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
  }
  if (style_ == 5 && enabled_ && st == 1) {
    auto b = asBitmap(useList ? clFuchsia : glyph_.TransparentColor());
    TBitmap hi;
    RecolorGlyph(b.get(), &hi, 5, 0xFFFFFF);
    DrawBitmapAt(c, &hi, glyphRect, true, false);
  }
}

void TI_EditButton::DrawCaption(TCanvas* c, const TRect& textRect) {
  const TPoint shift = GetCaptionShift();
  TRect r = textRect;
  OffsetRect(&r, shift.x, shift.y);
  UINT format = DT_END_ELLIPSIS | (layout_ >= 2 ? DT_CENTER : 0);
  c->SetFont(font_);
  // After SetFont, which would overwrite the highlight text colour, and before the brush is
  // cleared, which the bar still needs.
  PrepareCanvas(c, r);
  c->Brush()->SetStyle(bsClear);  // the text on the face, never on a box of the brush
  SetBkMode(c->Handle(), TRANSPARENT);
  auto draw = [&](TRect at, TColor color) {
    // clNone keeps the colour the font or PrepareCanvas has set.
    if (color != clNone) c->Font()->SetColor(color);
    if (MarkupCaption) {
      TPoint e;
      DrawMarkupText(c, caption_, at, e, images_, format, true);
    } else {
      c->DrawText(caption_, at, format);
    }
  };
  if (!enabled_ && DisabledStyle == 0) {
    // Engraved look: a copy in the window colour, one pixel down and right, with the
    // shadow-coloured text over it.
    TRect off = r;
    OffsetRect(&off, 1, 1);
    draw(off, clWindow);
    c->SetFont(font_);
    draw(r, clBtnShadow);
  } else if (!enabled_ && (DisabledStyle == 1 || DisabledStyle == 3)) {
    draw(r, clBtnShadow);
  } else {
    draw(r, clNone);
  }
}

// Compares caption and image index only; StoresData decides with it whether a list differs from
// its ancestor's.
bool TI_EditButton::SameAs(TI_EditButton* other) const {
  return other && other->caption_ == caption_ && other->imageIndex_ == imageIndex_;
}

namespace {
#pragma pack(push, 1)
// The packed fields are the stored format, so their order and sizes must stay: 2 + 4 + 4 + 8 + 4 +
// 2 + 4 + 2 = 30 bytes.
struct Record {
  uint16_t Layout;
  int32_t Tag;
  uint16_t Style, EventStyle;
  int16_t Top, Left, Height, Width;
  int32_t ImageIndex;
  uint8_t Enabled, CreatedByCollection;
  uint16_t Anchor, DisabledStyle;
  uint8_t WindowCoords, AutoRelease;
};
#pragma pack(pop)
static_assert(sizeof(Record) == 30, "the stream record has 30 bytes");

int32_t ReadInt(TStream* s) {
  int32_t v = 0;
  s->ReadBuffer(&v, 4);
  return v;
}
int64_t Remaining(TStream* s) { return s->Size() - s->Position(); }
}  // namespace

// Writes the record size, both text lengths in one number, the record, the caption and, if there
// is one, the hint. Lengths count the end byte: caption "OK" without a hint gives lengths 3 and 4
// + 4 + 30 + 3 = 41 bytes.
void TI_EditButton::WriteData(TStream* s) {
  const size_t hintLen = Hint.size();
  // Each length has 16 bits, so 65534 characters plus the end byte just fit. Checked before the
  // first write, so a refused button leaves nothing in the stream.
  if (caption_.size() >= 65535 || hintLen >= 65535)
    throw EWriteError("Beschriftung oder Hinweis des Schalters ist zu lang");
  int32_t size = 30;
  s->WriteBuffer(&size, 4);
  uint32_t lengths =
      static_cast<uint32_t>(caption_.size() + 1) | (hintLen ? static_cast<uint32_t>(hintLen + 1) << 16 : 0);
  s->WriteBuffer(&lengths, 4);
  Record r{};
  r.Layout = layout_;
  r.Tag = Tag;
  r.Style = style_;
  r.EventStyle = static_cast<uint16_t>(EventStyle);
  r.Top = static_cast<int16_t>(Top);
  r.Left = static_cast<int16_t>(Left);
  r.Height = static_cast<int16_t>(Height);
  r.Width = static_cast<int16_t>(width_);
  r.ImageIndex = imageIndex_;
  r.Enabled = enabled_;
  r.CreatedByCollection = CreatedByCollection;
  r.Anchor = Anchor;
  r.DisabledStyle = DisabledStyle;
  r.WindowCoords = WindowCoords;
  r.AutoRelease = AutoRelease;
  s->WriteBuffer(&r, 30);
  s->WriteBuffer(caption_.c_str(), static_cast<Integer>(caption_.size() + 1));
  if (hintLen) s->WriteBuffer(Hint.c_str(), static_cast<Integer>(hintLen + 1));
}

// Reads and checks everything into locals before the first setter runs, so damaged data throws and
// leaves the button as it was. The sizes are added in 64 bits, so a huge record size cannot wrap
// round the test against the remaining bytes.
void TI_EditButton::ReadData(TStream* s) {
  if (Remaining(s) < 8) throw EReadError("Schalterdaten sind unvollständig");
  const int32_t size = ReadInt(s);
  const uint32_t lengths = static_cast<uint32_t>(ReadInt(s));
  const uint32_t captionLen = lengths & 0xFFFF, hintLen = lengths >> 16;
  // A record shorter than 30 bytes is refused; bytes beyond 30 are skipped.
  if (size < 30 || int64_t(size) + captionLen + hintLen > Remaining(s) || captionLen == 0)
    throw EReadError("Schalterdaten sind beschädigt");
  Record r{};
  s->ReadBuffer(&r, 30);
  if (size > 30) s->Seek(size - 30, soFromCurrent);
  // Each length counts the text's end byte: a text that does not end within it is cut off
  // (and one of 65535 bytes could never be written again).
  auto readText = [s](uint32_t length) {
    AnsiString text(length, '\0');
    s->ReadBuffer(text.data(), static_cast<Integer>(length));
    // The text ends at its first zero byte; whatever follows within the length is dropped.
    const size_t end = strnlen(text.c_str(), length);
    if (end == length) throw EReadError("Schalterdaten sind beschädigt");
    text.resize(end);
    return text;
  };
  const AnsiString caption = readText(captionLen);
  const AnsiString hint = hintLen ? readText(hintLen) : AnsiString();
  SetImageIndex(r.ImageIndex);
  SetEnabled(r.Enabled != 0);
  SetWidth(r.Width);
  SetLayout(static_cast<Byte>(r.Layout & 0xFF));
  // Values out of range are brought into it: a style above 6 becomes 1, and below any event style
  // other than 0 becomes 1.
  SetButtonStyle(r.Style > 6 ? 1 : static_cast<Byte>(r.Style));
  Tag = r.Tag;
  EventStyle = static_cast<TEventStyle>((r.EventStyle & 0xFF) ? 1 : 0);
  Top = r.Top;
  Left = r.Left;
  Height = r.Height;
  CreatedByCollection = r.CreatedByCollection != 0;
  Anchor = static_cast<Byte>(r.Anchor & 0xFF);
  DisabledStyle = static_cast<Byte>(r.DisabledStyle & 0xFF);
  WindowCoords = r.WindowCoords != 0;
  AutoRelease = r.AutoRelease != 0;
  SetCaption(caption);
  Hint = hint;
}

// ---- TI_EditButtons ---------------------------------------------------------------------------

TI_EditButtons::TI_EditButtons(TWinControl* host) : control_(host) {}

TI_EditButtons::~TI_EditButtons() {
  // Unhooked first, so no message reaches the list while its buttons are being deleted.
  UnhookControl();
  Clear();
}

// Creates a button with the given maker, or a plain one, and the collection owns it until Clear.
// The index is appended to the name, so the third button's name ends in 2.
TI_EditButton* TI_EditButtons::AddButton(const TI_EditButtonClass& make) {
  TI_EditButton* b = make ? make(control_) : new TI_EditButton(control_);
  buttons_.push_back(b);
  const int index = GetCount() - 1;
  b->Name = Format("%s%d", {b->Name, index});
  TBitmap empty;
  // Empties the glyph the constructor may have loaded; otherwise it would hide the image list.
  b->GetGlyph()->Assign(&empty);
  b->CreatedByCollection = true;
  b->Anchor = DefaultAnchor;
  b->WindowCoords = DefaultWindowCoords;
  b->SetImages(Images);
  b->Index = index;
  b->Buttons = this;
  b->Color = buttonColor_;
  return b;
}

void TI_EditButtons::Clear() {
  hot_ = nullptr;
  for (TI_EditButton* b : buttons_) {
    // Cuts the link before the delete, so the button's destructor does not come back to this
    // collection.
    b->Buttons = nullptr;
    delete b;
  }
  buttons_.clear();
}

TI_EditButton* TI_EditButtons::FindButton(const AnsiString& name) const {
  for (TI_EditButton* b : buttons_)
    if (SameText(b->Name, name)) return b;
  return nullptr;
}

TRect TI_EditButtons::GetButtonsRect() const {
  TRect u = Rect(0, 0, 0, 0);
  for (TI_EditButton* b : buttons_) {
    if (!b->Visible()) continue;
    TRect r = b->GetBoundsRect();
    // UnionRect ignores an empty rectangle, so the starting value does not pull the corner 0,0
    // into the result.
    UnionRect(&u, &u, &r);
  }
  return u;
}

void TI_EditButtons::SetButtonColor(TColor v) {
  for (TI_EditButton* b : buttons_)
    if (b->Color == buttonColor_) b->Color = v;
  buttonColor_ = v;
  Repaint();
}

void TI_EditButtons::HookControl() {
  if (!control_) return;
  HWND wnd = control_->Handle();
  // When the host has a new window, the handles differ and the hook is set again.
  if (hook_.Hooked() && hook_.Window() == wnd) return;
  hook_.Hook(wnd, [this](UINT msg, WPARAM wp, LPARAM lp) { return HookProc(msg, wp, lp); });
}

void TI_EditButtons::UnhookControl() { hook_.Unhook(); }

// Turns a screen point into the coordinates of the button's bounds. With the window at 300,200 the
// screen point 310,205 becomes 10,5, border included.
TPoint TI_EditButtons::ButtonPoint(TI_EditButton* b, int x, int y) const {
  if (b->WindowCoords) return Point(x - control_->Left(), y - control_->Top());
  // Client point plus the border offset: the window rectangle's top-left.
  RECT wr{};
  if (control_->HandleAllocated()) GetWindowRect(control_->Handle(), &wr);
  return Point(x - wr.left, y - wr.top);
}

bool TI_EditButtons::ButtonAt(int x, int y, TI_EditButton*& button) {
  button = nullptr;
  for (TI_EditButton* b : buttons_) {
    TPoint p = ButtonPoint(b, x, y);
    if (b->HitTest(p.x, p.y)) {
      button = b;
      return true;
    }
  }
  return false;
}

// Every button gets the event, not just the one under the mouse, so that the one just left can
// drop its state.
bool TI_EditButtons::DispatchMouse(int x, int y, bool isMove, bool buttonDown) {
  if (buttons_.empty()) return false;
  TI_EditButton* previous = hot_;
  hot_ = nullptr;
  bool result = false;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    TI_EditButton* b = buttons_[i];
    TPoint p = ButtonPoint(b, x, y);
    if (b->HitTest(p.x, p.y)) hot_ = b;
    result = b->HandleMouse(p.x, p.y, isMove, buttonDown);
    if (i >= buttons_.size() || buttons_[i] != b) break;  // a handler changed the list
  }
  // OnHover gets false when a button becomes hot and true when the mouse has left for a place
  // without a button. Going straight from one button to another reports only the new one.
  if (hot_ && (!previous || previous->Index != hot_->Index)) {
    TI_EditButton* h = hot_;
    if (h->OnHover) h->RunHandler([&] { h->OnHover(h, false); });
  }
  // The old button is looked up before it is used, because a handler may have removed it.
  if (!hot_ && previous && std::find(buttons_.begin(), buttons_.end(), previous) != buttons_.end()) {
    if (previous->OnHover) previous->RunHandler([&] { previous->OnHover(previous, true); });
  }
  return result;
}

bool TI_EditButtons::ProcessMouse(int x, int y, bool isMove) {
  TI_EditButton* at = nullptr;
  const bool repainted = DispatchMouse(x, y, isMove, MouseDown);
  return repainted && ButtonAt(x, y, at);
}

// Takes the change of the host's size. For a host growing from 100 to 120, dx is 20: anchor 1
// moves the button by 20 with the right edge, anchor 4 widens it by 20, and anchor 9 moves it by
// 10. Halves are whole numbers, so a dx of 5 moves by 2.
void TI_EditButtons::AnchorButtons(int dx, int dy) {
  for (TI_EditButton* b : buttons_) {
    switch (b->Anchor) {
      case 1:
        b->Left += dx;
        break;
      case 2:
        b->Top += dy;
        break;
      case 3:
        b->Left += dx, b->Top += dy;
        break;
      case 4:
        b->SetWidth(b->GetWidth() + dx);
        break;
      case 5:
        b->Top += dy, b->SetWidth(b->GetWidth() + dx);
        break;
      case 6:
        b->Height += dy;
        break;
      case 7:
        b->Left += dx, b->Height += dy;
        break;
      case 8:
        b->SetWidth(b->GetWidth() + dx), b->Height += dy;
        break;
      case 9:
        b->Left += dx / 2;
        break;
      case 10:
        b->Left += dx, b->Top += dy / 2;
        break;
      default:
        break;
    }
    if (RedrawOnChange) b->Repaint();
  }
}

void TI_EditButtons::PaintButtons(HRGN region) {
  for (TI_EditButton* b : buttons_) b->Redraw(region);
}

void TI_EditButtons::ResetButtons() {
  for (TI_EditButton* b : buttons_) b->ResetState();
}

bool TI_EditButtons::FindAccelButton(char ch, TI_EditButton*& button) const {
  button = nullptr;
  const AnsiString key = AnsiUpperCase(AnsiString(1, ch));
  for (TI_EditButton* b : buttons_) {
    if (!b->Enabled() || !b->Visible()) continue;
    const AnsiString c = b->Caption();
    for (size_t i = 0; i + 1 < c.size(); ++i) {
      if (c[i] != '&') continue;
      // A doubled "&" is a plain character: in "A && &B" the pair is skipped and B is the key.
      if (c[i + 1] == '&') {
        ++i;
        continue;
      }
      if (AnsiUpperCase(AnsiString(1, c[i + 1])) == key) {
        button = b;
        return true;
      }
      // Only the first single "&" of a caption counts, so the search goes on with the next button.
      break;
    }
  }
  return false;
}

void TI_EditButtons::CaptureBackground() {
  if (!control_ || !control_->HandleAllocated()) return;
  HWND wnd = control_->Handle();
  RECT wr;
  GetWindowRect(wnd, &wr);
  background_.SetSize(wr.right - wr.left, wr.bottom - wr.top);
  if (background_.Empty()) return;
  HDC dc = GetWindowDC(wnd);
  BitBlt(background_.Canvas()->Handle(), 0, 0, background_.Width(), background_.Height(), dc, 0, 0, SRCCOPY);
  ReleaseDC(wnd, dc);
}

void TI_EditButtons::ExcludeButtonsFromDC(HDC dc) {
  if (!control_->HandleAllocated()) return;
  const TPoint off = ClientOffset(control_->Handle());
  for (TI_EditButton* b : buttons_) {
    // Buttons that show the background need the host's ground under them, so their place is still
    // erased.
    if (!b->Visible() || b->UseBackground()) continue;
    TRect r = b->GetBoundsRect();
    // Bounds count from the window's corner but the DC from the client area's: with a border of 2,
    // Left 10 becomes 8.
    ExcludeClipRect(dc, r.left - off.x, r.top - off.y, r.right - off.x, r.bottom - off.y);
  }
}

void TI_EditButtons::WriteData(TStream* s) {
  int32_t count = GetCount();
  s->WriteBuffer(&count, 4);
  for (TI_EditButton* b : buttons_) b->WriteData(s);
}

void TI_EditButtons::ReadData(TStream* s) {
  // The old buttons go before the data is checked, so damaged data leaves them removed. The count
  // is checked before any button is made.
  Clear();
  if (Remaining(s) < 4) throw EReadError("Schalterdaten sind unvollständig");
  const int32_t count = ReadInt(s);
  // Every button needs at least its 8 bytes of sizes and 30 of record.
  if (count < 0 || int64_t(count) * 38 > Remaining(s)) throw EReadError("Schalterdaten sind beschädigt");
  for (int32_t i = 0; i < count; ++i) Add()->ReadData(s);
}

bool TI_EditButtons::StoresData(const TI_EditButtons* ancestor) const {
  if (!ancestor) return !buttons_.empty();
  if (ancestor->GetCount() != GetCount()) return true;
  for (int i = 0; i < GetCount(); ++i)
    if (!buttons_[static_cast<size_t>(i)]->SameAs(ancestor->GetItem(i))) return true;
  return false;
}

LRESULT TI_EditButtons::HookProc(UINT msg, WPARAM wp, LPARAM lp) {
  bool passed = false;
  // Copied now, because WM_DESTROY unhooks before next uses the handle.
  const HWND wnd = hook_.Window();
  auto next = [&] {
    // Set before the call, so an exception from within it does not send the message to the host a
    // second time at the end.
    passed = true;
    return DefSubclassProc(wnd, msg, wp, lp);
  };
  auto screenPoint = [&](bool client) {
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (client) ClientToScreen(wnd, &p);
    return p;
  };
  // Client mouse messages carry client points, the non-client ones screen points already.
  const bool clientMsg = msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
  try {
    switch (msg) {
      case WM_DESTROY:
        UnhookControl();
        return next();
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        // The host goes first, so the focus has moved when the buttons choose their colours.
        LRESULT r = next();
        for (TI_EditButton* b : buttons_)
          if (b->HighlightFocused) b->Repaint();
        return r;
      }
      case WM_PAINT: {
        // The order matters: the host paints, its picture is captured without the newly drawn
        // buttons, then the buttons go on top.
        LRESULT r = next();
        CaptureBackground();
        PaintButtons(nullptr);
        return r;
      }
      case WM_ERASEBKGND:
        if (RedrawOnChange) ExcludeButtonsFromDC(reinterpret_cast<HDC>(wp));
        return next();
      case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (!(pos->flags & SWP_NOSIZE)) {
          // The control still has its old size here, so the difference is what the anchors need;
          // once the change is done it would be 0.
          const int dx = pos->cx - control_->Width(), dy = pos->cy - control_->Height();
          if (dx || dy) AnchorButtons(dx, dy);
        }
        return next();
      }
      case WM_WINDOWPOSCHANGED: {
        LRESULT r = next();
        // True when the window is shown and the remaining flags, such as SWP_NOSIZE, are all in
        // the masked set.
        if ((reinterpret_cast<WINDOWPOS*>(lp)->flags &
             ~(SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)) ==
            SWP_SHOWWINDOW)
          PaintButtons(nullptr);
        return r;
      }
      case WM_NCHITTEST: {
        TI_EditButton* b = nullptr;
        // A button in the border counts as client area, so the host gets client mouse messages for
        // it.
        if (ButtonAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), b)) return HTCLIENT;
        return next();
      }
      case WM_NCPAINT: {
        LRESULT r = next();
        // In WM_NCPAINT a wParam of 1 stands for the whole window and is not a region.
        if (RedrawOnChange) PaintButtons(wp == 1 ? nullptr : reinterpret_cast<HRGN>(wp));
        return r;
      }
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE: {
        LRESULT r = next();
        POINT p = screenPoint(clientMsg);
        ProcessMouse(p.x, p.y, true);
        return r;
      }
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK: {
        POINT p = screenPoint(clientMsg);
        TI_EditButton* b = nullptr;
        LRESULT r = 0;
        if (ButtonAt(p.x, p.y, b)) {
          // Set only for a press on a button and before the host handles it; ProcessMouse below
          // passes it on, so a press elsewhere does not press a button.
          MouseDown = true;
          r = next();
        } else {
          r = next();
        }
        ProcessMouse(p.x, p.y, false);
        return r;
      }
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP: {
        POINT p = screenPoint(clientMsg);
        // Cleared first, so ProcessMouse sees a release.
        MouseDown = false;
        LRESULT r = next();
        ProcessMouse(p.x, p.y, false);
        return r;
      }
      default:
        break;
    }
  } catch (...) {
    // Errors of the buttons' own painting and hit-testing never break the host.
  }
  return passed ? 0 : next();
}

namespace ueditbuttons {
void Initialize() {
  // "Data" as a byte string: what WriteData writes, read back through ReadData.
  TPropInfo data;
  data.Name = "Data";
  data.Kind = tkLString;
  data.TypeName = "RawByteString";
  data.Get = [](TObject* o) {
    TMemoryStream s;
    static_cast<TI_EditButtons*>(o)->WriteData(&s);
    // Built with an explicit size, because the record contains zero bytes that would end a plain C
    // string.
    return Variant(AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())));
  };
  data.Set = [](TObject* o, const Variant& v) {
    TStringStream s(v.AsString());
    static_cast<TI_EditButtons*>(o)->ReadData(&s);
  };
  TClassBuilder<TI_EditButtons>("TI_EditButtons", "TPersistent").Prop(std::move(data));
  if (!ButtonPaintBitmap) ButtonPaintBitmap = new TBitmap(1, 1);
  // Every date of the process: day, month, four-digit year in the current separator.
  ShortDateFormat = Format("dd%0:smm%0:syyyy", {AnsiString(1, DateSeparator)});
}
void Finalize() {
  delete ButtonPaintBitmap;
  // Cleared because MeasureCaption and Redraw test the pointer before they use it.
  ButtonPaintBitmap = nullptr;
  UnRegisterClass("TI_EditButtons");
}
}  // namespace ueditbuttons
