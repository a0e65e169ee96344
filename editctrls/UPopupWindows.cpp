/*
 * Shows windows that float above the rest without taking the focus: plain pop-ups, a drop-down
 * list and a message balloon. CalcPopupPosition finds the place and PlacePopup shows the window
 * there; the size is set beforehand. TPopupBaseT keeps the wanted place in popupRect_ and the
 * state in popupShown_, which the derived Popup methods use and set. The balloon sizes itself in
 * Relayout and fits its window region to the outline. Two families share the templates, with
 * F::IFamily choosing between their behaviours. TI_PopupWindow adds a drag loop for moving and
 * resizing.
 */
#include "editctrls/UPopupWindows.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "editctrls/UMarkupWin.h"

namespace {
constexpr UINT_PTR kHideTimer = 1;

// Pop-ups float above everything: a tool window (no taskbar button), topmost, saving the
// screen under it. Without a parent control the window is top-level from the start.
void PopupParams(TCreateParams& p, bool hasParent) {
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WindowClass.style |= CS_SAVEBITS;
  if (!hasParent) p.Style = (p.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP;
}

// Lifts the window in the z-order; it stays inactive.
void LiftWindow(HWND h) { SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

void HideWindowQuietly(HWND h) {
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

// The work area of the monitor the owner is on.
TRect OwnerWorkArea(TControl* owner) {
  TPoint o = owner->ClientToScreen(Point(0, 0));
  TMonitor* m = Screen->MonitorFromRect(Bounds(o.x, o.y, owner->Width(), owner->Height()), mdNearest);
  return m ? m->WorkareaRect() : Screen->WorkAreaRect();
}
}  // namespace

// ---- Placement -----------------------------------------------------------------------------------

int CalcPopupPosition(Byte placement, const TRect& r, TControl* owner, bool keep, bool bottomOnly,
                      TPoint& pos) {
  // Sets pos in every case, to the rectangle's own corner at first. The result is -1 when there is
  // no owner or the placement is outside 1..4; otherwise it is what KeepPopupOnDesktop returned,
  // or 0 when keep is off. On -1 the pop-up windows leave their placement flags alone.
  const int w = r.right - r.left, h = r.bottom - r.top;
  pos = Point(r.left, r.top);
  if (!owner) {
    if (keep) {
      TMonitor* m = Screen->MonitorFromRect(r, mdNearest);
      TRect area = m ? m->BoundsRect() : Rect(0, 0, Screen->Width(), Screen->Height());
      // The right limit is applied before the left one, so a window wider than the area starts at
      // its left edge. With an area of 0..1920 and a width of 300, x 1800 becomes 1620.
      if (!bottomOnly) pos.x = std::max<int>(area.left, std::min<int>(pos.x, area.right - w));
      if (pos.y + h > area.bottom) pos.y = area.bottom - h;
      if (!bottomOnly) pos.y = std::max<int>(pos.y, area.top);
    }
    return -1;
  }
  if (placement < 1 || placement > 4) return -1;
  const int ow = owner->Width(), oh = owner->Height();
  const int cw = owner->ClientWidth(), ch = owner->ClientHeight();
  int result = 0;
  TRect desk = OwnerWorkArea(owner);
  switch (placement) {
    case 1:
    case 2:
      // Bottom-left outer corner of the owner, written in its client coordinates. With equal
      // borders, an owner 100 by 24 with a client area of 96 by 20 gives (-2, 22). Placement 2
      // shifts this so that the right edges meet.
      pos = owner->ClientToScreen(Point((cw - ow) / 2, (oh - ch) / 2 + ch));
      if (placement == 2) pos.x += ow - w;
      if (keep)
        result = KeepPopupOnDesktop(pos, w, h, Point(0, desk.top + RectHeight(desk) + oh - pos.y), &desk);
      break;
    case 3:
      pos = owner->ClientToScreen(Point(r.left, r.top));
      if (keep) result = KeepPopupOnDesktop(pos, w, h, Point(0, 0), &desk);
      break;
    case 4:
      pos = owner->ClientToScreen(Point(cw, -(oh - ch) / 2));
      if (keep)
        result = KeepPopupOnDesktop(
            pos, w, h, Point(desk.left + RectWidth(desk) + cw + (ow - cw) / 2 - pos.x, 0), &desk);
      break;
    default:
      return -1;
  }
  return keep ? result : 0;
}

int PlacePopup(HWND handle, Byte placement, const TRect& r, TControl* owner, bool keep, bool bottomOnly,
               UINT showFlags) {
  TPoint pos;
  const int result = CalcPopupPosition(placement, r, owner, keep, bottomOnly, pos);
  // A shown pop-up already in place and above every other window is left as it is (a balloon
  // that follows typing is placed again for every key).
  RECT now{};
  if (IsWindowVisible(handle) && GetWindowRect(handle, &now) && now.left == pos.x && now.top == pos.y &&
      !GetWindow(handle, GW_HWNDPREV))
    return result;
  SetWindowPos(handle, HWND_TOP, pos.x, pos.y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | showFlags);
  return result;
}

// ---- What the pop-ups share ----------------------------------------------------------------------

template <class Base>
TPopupBaseT<Base>::TPopupBaseT(TComponent* owner) : Base(owner), popupOwner_(owner) {
  this->controlStyle_ =
      this->controlStyle_ + TControlStyle{csAcceptsControls, csNoDesignVisible, csReplicatable};
  this->visible_ = false;
}

template <class Base>
void TPopupBaseT<Base>::CreateParams(TCreateParams& p) {
  Base::CreateParams(p);
  PopupParams(p, this->parent_ != nullptr);
}

template <class Base>
void TPopupBaseT<Base>::CreateWnd() {
  Base::CreateWnd();
  // A window with a parent starts as a child and becomes top-level here; the topmost place is set
  // after that, on the window in its final form.
  if (this->parent_) this->TurnTopLevel();
  SetWindowPos(this->handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The window's own procedure believes it has the focus (a list draws its selection as
  // focused and takes clicks); the focus stays where it is.
  CallWindowProcW(this->defWndProc_, this->handle_, WM_SETFOCUS, 0, 0);
}

// Every call also moves popupRect_, so new bounds are where the next Popup goes.
// ResizeKeepingPlace serves a change of size that must leave the wanted corner alone.
template <class Base>
void TPopupBaseT<Base>::SetBounds(int l, int t, int w, int h) {
  Base::SetBounds(l, t, w, h);
  popupRect_ = Rect(l, t, l + w, t + h);
}

template <class Base>
void TPopupBaseT<Base>::SetPlacement(Byte mode) {
  placement_ = mode;
  if (popupShown_ && this->handle_) Popup();
}

template <class Base>
void TPopupBaseT<Base>::HidePopup() {
  // Nothing to hide without a window (the DC family would make one only to hide it,
  // which a control being freed must not do).
  if (this->handle_) HideWindowQuietly(this->handle_);
  popupShown_ = false;
}

template <class Base>
void TPopupBaseT<Base>::CMShowingChanged(TMessage&) {
  // The Visible property shows and hides the way Popup and HidePopup do.
  if (this->showing_)
    Popup();
  else
    HidePopup();
}

// The deletion is posted, so a handler of this window that is still running can finish first.
// Without a window there is no queue to post to, and the object is deleted at once; the caller
// must not use it after the call.
template <class Base>
void TPopupBaseT<Base>::Release() {
  HidePopup();
  if (this->HandleAllocated())
    PostMessageW(this->handle_, CM_RELEASE, 0, 0);
  else
    delete this;
}

template <class Base>
void TPopupBaseT<Base>::Dispatch(TMessage& m) {
  // A click raises the pop-up but does not activate it; MA_NOACTIVATE still lets the mouse message
  // through.
  if (m.Msg == WM_MOUSEACTIVATE) {
    LiftWindow(this->handle_);
    m.Result = MA_NOACTIVATE;
    return;
  }
  if (m.Msg == CM_RELEASE) {
    delete this;
    return;
  }
  Base::Dispatch(m);
}

template class TPopupBaseT<TCustomControl>;
template class TPopupBaseT<TCustomListBox>;

// ---- Pop-up window -------------------------------------------------------------------------------

template <class F>
TPopupWindowT<F>::TPopupWindowT(TComponent* owner) : TPopupBaseT(owner) {
  controlStyle_.Include(csOpaque);
  brush_.SetStyle(bsClear);
}

template <class F>
TPopupWindowT<F>::~TPopupWindowT() = default;

// popupRect_ can differ from left_ and top_, as with a placement relative to an owner. The base
// SetBounds is called past TPopupBaseT's, which would overwrite the wanted corner with the current
// one.
template <class F>
void TPopupWindowT<F>::ResizeKeepingPlace(int w, int h) {
  TCustomControl::SetBounds(left_, top_, w, h);
  popupRect_.right = popupRect_.left + w;
  popupRect_.bottom = popupRect_.top + h;
}

template <class F>
void TPopupWindowT<F>::Popup() {
  HandleNeeded();
  int flags = -1;
  if constexpr (F::IFamily) {
    flags = PlacePopup(handle_, placement_, popupRect_, dynamic_cast<TControl*>(popupOwner_), keepOnDesktop_,
                       true, showFlags_);
  } else {
    try {
      flags = PlacePopup(handle_, placement_, popupRect_, dynamic_cast<TControl*>(popupOwner_),
                         keepOnDesktop_, false, showFlags_);
    } catch (...) {
      flags = -1;
    }
  }
  if (flags != -1) SetPlacementFlags(flags);
  popupShown_ = true;
}

template <class F>
void TPopupWindowT<F>::Dispatch(TMessage& m) {
  if (m.Msg == WM_NCPAINT) {
    m.Result = 0;
    return;
  }
  TPopupBaseT::Dispatch(m);
}

template class TPopupWindowT<TDCPopupFamily>;
template class TPopupWindowT<TIPopupFamily>;

// Height comes before width here. Only the wanted place changes; the window itself keeps its size.
void TI_PopupWindow::SetPopupRect(int x, int y, int height, int width) {
  popupRect_ = Rect(x, y, x + width, y + height);
  if (popupShown_ && handle_) Popup();
}

// ---- Drop-down list ------------------------------------------------------------------------------

template <class F>
TPopupListBoxT<F>::TPopupListBoxT(TComponent* owner) : TPopupBaseT(owner) {
  tabStop_ = false;
  SetBorderStyle(bsNone);
  SetStyle(lbOwnerDrawVariable);
}

// The kind, held to 0..2, is also the border's width in pixels on each side. WM_NCCALCSIZE takes
// that width off the client area, so the window is made again to have it measured anew.
template <class F>
void TPopupListBoxT<F>::SetBorderKind(Byte kind) {
  if (kind > 2) kind = 2;
  borderKind_ = kind;
  borderWidth_ = kind;
  RecreateWnd();
}

template <class F>
void TPopupListBoxT<F>::UpdateItemHeight() {
  const int h = GetFontHeight(Handle(), Font());
  if (h > 0) SetItemHeight(h + 3);
}

template <class F>
void TPopupListBoxT<F>::SizeToRows(int extra) {
  const int count = Items()->Count();
  const int rows = count < dropDownCount_ ? count + extra : count;
  int height = ItemHeight() * rows;
  if (rows < 1)
    height = ItemHeight();
  else if (rows > dropDownCount_)
    height = ItemHeight() * dropDownCount_;
  height += 2 * borderWidth_;
  if constexpr (!F::IFamily) height = std::min(height, Screen->Height() / 2);
  SetBounds(popupRect_.left, popupRect_.top, popupRect_.right - popupRect_.left, height);
}

template <class F>
void TPopupListBoxT<F>::Popup() {
  HandleNeeded();
  // The height must be set before placing, as PlacePopup works with popupRect_, which SizeToRows
  // updates through SetBounds.
  SizeToRows(0);
  PlacePopup(handle_, placement_, popupRect_, dynamic_cast<TControl*>(popupOwner_), keepOnDesktop_,
             F::IFamily);
  popupShown_ = true;
}

template <class F>
void TPopupListBoxT<F>::CNDrawItem(TMessage& m) {
  // The list never has the real focus: no focus rectangle.
  PaintItem(reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam), false);
  m.Result = 1;
}

// One wheel notch, 120, moves one row, and smaller steps round to none. The check keeps a full
// page in view: with 20 items and 8 rows, top ends at 12. The result is true even when nothing
// moved.
template <class F>
bool TPopupListBoxT<F>::ListWheel(int delta) {
  const int top = TopIndex() - delta / 120;
  if (top >= 0 && Items()->Count() >= top + dropDownCount_) SetTopIndex(top);
  return true;
}

template <class F>
void TPopupListBoxT<F>::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE:
      TCustomListBox::Dispatch(m);
      if (borderWidth_ > 0) {
        auto* r = reinterpret_cast<RECT*>(m.LParam);  // the first rectangle in either form
        InflateRect(r, -borderWidth_, -borderWidth_);
      }
      return;
    case WM_NCPAINT: {
      TCustomListBox::Dispatch(m);
      if (borderKind_ == 0) return;
      HDC dc = GetWindowDC(handle_);
      TRect r{0, 0, width_, height_};
      if (borderKind_ == 1) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      } else {
        DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
        InflateRect(&r, -1, -1);
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      }
      ReleaseDC(handle_, dc);
      return;
    }
    case WM_MOUSEMOVE: {
      TCustomListBox::Dispatch(m);
      const int i = ItemAtPos(Point(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)), true);
      // The row under the mouse becomes the selected one; the comparison saves setting it again
      // for each move within the same row.
      if (i >= 0 && i != ItemIndex()) SetItemIndex(i);
      return;
    }
    case WM_FONTCHANGE:
    case CM_FONTCHANGED:
      TCustomListBox::Dispatch(m);
      UpdateItemHeight();
      return;
    default:
      TPopupBaseT::Dispatch(m);
  }
}

template class TPopupListBoxT<TDCPopupFamily>;
template class TPopupListBoxT<TIPopupFamily>;

// ---- Message balloon -----------------------------------------------------------------------------

TBalloonOutline BalloonOutline(int flags, const TRect& c, int p) {
  TBalloonOutline o;
  o.Body = c;
  if (flags & 1) {
    // Above its owner: no pointer, the body shortened by it.
    o.Body.bottom -= p;
    return o;
  }
  // Below its owner the pointer takes the top strip. With c at 0,0 and 100 wide, p 8 and no flags,
  // the triangle is (8,8), (8,0), (16,8); flag 2 mirrors it to (92,8), (92,0), (84,8). Flag 4
  // centres it and wins over flag 2.
  o.Body.top += p;
  const int mid = (c.left + c.right) / 2;
  if (flags & 4)
    o.Pointer = {{mid - 4, c.top + p}, {mid, c.top}, {mid + 4, c.top + p}};
  else if (flags & 2)
    o.Pointer = {{c.right - 8, c.top + p}, {c.right - 8, c.top}, {c.right - p - 8, c.top + p}};
  else
    o.Pointer = {{c.left + 8, c.top + p}, {c.left + 8, c.top}, {c.left + p + 8, c.top + p}};
  return o;
}

template <class F>
TMessageWindowT<F>::TMessageWindowT(TComponent* owner) : F::PopupWindow(owner) {
  buttons_ = std::make_unique<TI_EditButtons>(this);
  buttons_->DefaultAnchor = 0;
  buttons_->SetButtonColor(clBtnFace);
  this->parentColor_ = false;
  this->color_ = static_cast<TColor>(0xEFFFFF);
}

template <class F>
TMessageWindowT<F>::~TMessageWindowT() {
  StopHideTimer();
  buttons_.reset();
}

// Applied in both Relayout and Paint; if only one did it, the text would be measured in another
// size than it is drawn.
template <class F>
void TMessageWindowT<F>::SetFont8(TFont* font) {
  if constexpr (F::IFamily) font->SetSize(8);
}

template <class F>
void TMessageWindowT<F>::Relayout() {
  if (LayoutLock != 0 || this->ComponentState().Contains(csDestroying)) return;
  // The canvas that measures is kept: a balloon that follows typing lays out for every key.
  if (measure_.Empty()) measure_.SetSize(1, 1);
  TCanvas* c = measure_.Canvas();
  TFont font;
  font.Assign(*this->Font());
  SetFont8(&font);
  c->Font()->Assign(font);  // the same face keeps its GDI font
  const AnsiString text = this->Caption();
  TPoint ext{0, 0};
  // First pass without wrapping, to learn the natural width. The 2 added below is spare width
  // beside the text.
  DrawMarkupText(c, text, Rect(0, 0, 32000, 32000), ext, nullptr, DT_END_ELLIPSIS, false);
  int tw = ext.x + 2, th = ext.y;
  const bool hasButtons = buttons_->GetCount() > 0;
  TRect br = buttons_->GetButtonsRect();
  OffsetRect(&br, -br.left, -br.top);
  if (hasButtons) {
    th += RectHeight(br) + 5;
    tw = std::max<int>(tw, RectWidth(br));
  }
  // Too wide: the text is measured again, wrapped at MaxWidth. Buttons move left by the excess, so
  // with 260 against a limit of 200 each goes 60 to the left.
  if (MaxWidth > 0 && tw > MaxWidth) {
    const int excess = tw - MaxWidth;
    for (int i = 0; i < buttons_->GetCount(); ++i) buttons_->GetItem(i)->Left -= excess;
    DrawMarkupText(c, text, Rect(0, 0, MaxWidth, 500), ext, nullptr, DT_END_ELLIPSIS | DT_WORDBREAK, false);
    tw = ext.x + 2;
    th = ext.y;
    if (hasButtons) {
      th += RectHeight(br) + 5;
      tw = std::max<int>(tw, RectWidth(br));
    }
  }
  // Rounds the width up in steps, so that small changes of text often leave size and region as
  // they are. With a step of 20, 103 becomes 120, or 110 if MaxWidth is 110; the result is never
  // narrower than the text.
  if (WidthStep > 0) {
    const int stepped = (tw + WidthStep - 1) / WidthStep * WidthStep;
    tw = MaxWidth > 0 ? std::max(tw, std::min(stepped, MaxWidth)) : stepped;
  }
  int w = tw + MarginLeft + MarginRight, h = th + MarginTop + MarginBottom;
  // Kind 0 shows no glyph, kind 1 loads the family's own glyph again at each layout, and other
  // kinds keep the bitmap in glyph_.
  if (glyphKind_ == 0) {
    this->color_ = static_cast<TColor>(0xEFFFFF);
    showGlyph_ = false;
  } else {
    if (glyphKind_ == 1) {
      this->color_ = static_cast<TColor>(0xEFFFFF);
      try {
        glyph_.LoadFromResourceName(GetModuleHandleW(nullptr), F::InvalidValueGlyph);
      } catch (const Exception&) {
        glyph_.SetSize(0, 0);  // a missing resource leaves no glyph
      }
    }
    if (showGlyph_) {
      w = glyph_.Width() + tw + MarginLeft + MarginRight + GlyphSpacing;
      h = std::max(th, glyph_.Height()) + MarginTop + MarginBottom;
    }
  }
  // Room for the frame: one pixel per side for the plain edge, or CornerRadius - 3 per side for
  // the rounded shapes, so a radius of 10 adds 14 in each direction. Paint offsets the text with
  // the same r - 3.
  if (frameShape_ == 0) {
    w += 2;
    h += 2;
  } else {
    w += 2 * CornerRadius - 6;
    h += 2 * CornerRadius - 6 + (frameShape_ == 2 ? PointerSize : 0);
  }
  this->ResizeKeepingPlace(w, h);
  HookButtons();
  // A new size or shape repaints the whole window; the same one only its content (a hidden
  // window is painted whole when it shows).
  if (!ApplyRegion() && this->handle_ && IsWindowVisible(this->handle_)) this->Invalidate();
}

// The caller owns the region returned. For the balloon it is the rounded body joined with the
// pointer; CombineRgn copies the shapes, so the pointer's region can be deleted at once.
template <class F>
HRGN TMessageWindowT<F>::CreateOutlineRegion() {
  const TRect c{0, 0, this->width_, this->height_};
  if (frameShape_ == 0) return CreateRectRgn(c.left - 1, c.top - 1, c.right + 1, c.bottom + 1);
  if (frameShape_ == 1)
    return CreateRoundRectRgn(c.left, c.top, c.right, c.bottom, CornerRadius, CornerRadius);
  TBalloonOutline o = BalloonOutline(this->placementFlags_, c, PointerSize);
  HRGN body =
      CreateRoundRectRgn(o.Body.left, o.Body.top, o.Body.right, o.Body.bottom, CornerRadius, CornerRadius);
  if (!o.Pointer.empty()) {
    HRGN pointer = CreatePolygonRgn(o.Pointer.data(), static_cast<int>(o.Pointer.size()), WINDING);
    CombineRgn(body, body, pointer, RGN_OR);
    DeleteObject(pointer);
  }
  return body;
}

// True only when a new region was set, which also repaints the window; Relayout then skips its own
// Invalidate. region_ is stored after success alone, so a failed attempt is made again next time.
template <class F>
bool TMessageWindowT<F>::ApplyRegion() {
  if (!this->handle_) return false;
  // The window keeps its region while the outline stays: setting it again costs a frame
  // change and a repaint of the whole window.
  const TOutlineKey key{this->width_,          this->height_, frameShape_,
                        this->placementFlags_, CornerRadius,  PointerSize};
  if (regionSet_ && key == region_) return false;
  HRGN rgn = CreateOutlineRegion();
  if (!rgn) return false;
  if (!SetWindowRgn(this->handle_, rgn, TRUE)) {
    DeleteObject(rgn);  // the window owns it once set
    return false;
  }
  region_ = key;
  regionSet_ = true;
  return true;
}

// Answers from the copy kept by WM_SETTEXT and CreateWnd, because layout and paint ask for the
// caption each time; without a window the base answers.
template <class F>
AnsiString TMessageWindowT<F>::GetText() const {
  return this->handle_ && textKnown_ ? windowText_ : F::PopupWindow::GetText();
}

template <class F>
void TMessageWindowT<F>::CreateWnd() {
  textKnown_ = false;
  F::PopupWindow::CreateWnd();
  windowText_ = F::PopupWindow::GetText();
  textKnown_ = true;
  regionSet_ = false;  // a new window has no region yet
  ApplyRegion();
  HookButtons();
}

template <class F>
void TMessageWindowT<F>::HookButtons() {
  // Only buttons need the window's messages: a hook on a balloon without them would make
  // every message to it go through the system's subclass chain for nothing.
  if (this->parent_ && this->handle_ && buttons_->GetCount() > 0) buttons_->HookControl();
}

template <class F>
void TMessageWindowT<F>::SetGlyphKind(Byte kind) {
  if (kind == glyphKind_) return;
  glyphKind_ = kind;
  showGlyph_ = true;
  Relayout();
}

template <class F>
void TMessageWindowT<F>::SetFrameShape(Byte shape) {
  this->HidePopup();
  frameShape_ = shape;
  Relayout();
}

template <class F>
void TMessageWindowT<F>::SetPlacementFlags(int flags) {
  if (flags == this->placementFlags_) return;
  this->placementFlags_ = flags;
  ApplyRegion();
}

// A balloon with buttons waits for the user and gets no timer. Delays below 1 count as 1.
template <class F>
void TMessageWindowT<F>::StartHideTimer(int ms) {
  if (buttons_->GetCount() > 0) {
    StopHideTimer();
    return;
  }
  // A running timer of the same id starts anew with the new delay.
  if (!SetTimer(this->Handle(), kHideTimer, static_cast<UINT>(std::max(1, ms)), nullptr)) {
    StopHideTimer();
    return;
  }
  timerRunning_ = true;
}

template <class F>
void TMessageWindowT<F>::StopHideTimer() {
  if (!timerRunning_) return;
  timerRunning_ = false;
  if (this->handle_) KillTimer(this->handle_, kHideTimer);
}

template <class F>
void TMessageWindowT<F>::HideTimerExpired() {
  StopHideTimer();
  // With an owner window the balloon stays shown here and leaves the rest to the posted message;
  // without one it hides itself.
  auto* owner = dynamic_cast<TWinControl*>(this->popupOwner_);
  if (owner && owner->HandleAllocated()) {
    // The owner frees the balloon; never from inside the balloon's own timer.
    PostMessageW(owner->Handle(), WM_EDIT_ERROR, 0, 0);
    return;
  }
  this->HidePopup();
  if constexpr (F::IFamily)
    if (this->parent_) this->parent_->Refresh();
}

template <class F>
void TMessageWindowT<F>::Popup() {
  this->HandleNeeded();
  // Without buttons the mouse goes through the balloon to the window below. HTTRANSPARENT
  // alone reaches only windows of the thread the system itself passes on to; a layered
  // window that is transparent to the mouse is passed over by every hit test.
  const LONG_PTR ex = GetWindowLongPtrW(this->handle_, GWL_EXSTYLE);
  const LONG_PTR through = WS_EX_LAYERED | WS_EX_TRANSPARENT;
  const LONG_PTR want = buttons_->GetCount() == 0 ? ex | through : ex & ~through;
  if (want != ex) {
    SetWindowLongPtrW(this->handle_, GWL_EXSTYLE, want);
    // A window given the layered style shows nothing until its attributes are set; 255 keeps it
    // fully opaque.
    if (want & WS_EX_LAYERED) SetLayeredWindowAttributes(this->handle_, 0, 255, LWA_ALPHA);
  }
  HookButtons();
  // Without buttons neither the frame nor the background is drawn apart from the paint:
  // the showing leaves both to the paint message instead of sending them at once.
  this->showFlags_ = buttons_->GetCount() == 0 ? SWP_DEFERERASE : 0;
  F::PopupWindow::Popup();
  if (autoHide_) StartHideTimer(hideDelay_);
}

template <class F>
void TMessageWindowT<F>::HidePopup() {
  StopHideTimer();
  F::PopupWindow::HidePopup();
}

template <class F>
void TMessageWindowT<F>::Paint() {
  const int w = this->ClientWidth(), h = this->ClientHeight();
  if (w <= 0 || h <= 0) return;
  // Everything is drawn into a buffer and copied in one go, so no half-drawn state shows; this is
  // why WM_ERASEBKGND does nothing.
  TBitmap buffer;
  buffer.SetSize(w, h);
  TCanvas* c = buffer.Canvas();
  HDC dc = c->Handle();
  const TRect all{0, 0, w, h};
  if (frameShape_ == 0) {
    c->Brush()->SetColor(this->color_);
    c->FillRect(all);
    TRect e = all;
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_TOPLEFT);
    DrawEdge(dc, &e, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
  } else {
    c->Brush()->SetColor(this->Parent() ? this->Parent()->Color() : clBtnFace);
    c->FillRect(all);
    // Made afresh, as the system owns the region given to the window.
    HRGN rgn = CreateOutlineRegion();
    HBRUSH fill = CreateSolidBrush(ColorToRGB(this->color_));
    HBRUSH frame = CreateSolidBrush(ColorToRGB(clBtnShadow));
    FillRgn(dc, rgn, fill);
    FrameRgn(dc, rgn, frame, 1, 1);
    DeleteObject(fill);
    DeleteObject(frame);
    DeleteObject(rgn);
  }
  c->Font()->Assign(*this->Font());
  SetFont8(c->Font());
  c->Font()->SetColor(clInfoText);
  c->Brush()->SetStyle(bsClear);
  const int r = CornerRadius, p = PointerSize;
  TPoint origin{MarginLeft, MarginTop};
  if (frameShape_ == 1)
    origin = Point(r + MarginLeft / 2 - 3, r + MarginTop / 2 - 3);
  else if (frameShape_ == 2)
    origin = Point(r - 3 + MarginLeft / 2, r - 3 + MarginTop / 2);
  if (frameShape_ == 2 && (this->placementFlags_ & 1) == 0) origin.y += p;
  if (showGlyph_ && !glyph_.Empty()) {
    DrawTransparentBitmap(dc, &glyph_, Bounds(origin.x, origin.y, glyph_.Width(), glyph_.Height()), 0xFFFFFF,
                          false);
    origin.x += glyph_.Width() + GlyphSpacing;
  }
  bool doDefault = true;
  AnsiString text = this->Caption();
  TRect textRect{origin.x, origin.y, w, h};
  // The handler runs on the finished background; the text is drawn here only if doDefault is still
  // true afterwards.
  if (OnPaintText) OnPaintText(this, dc, doDefault, text, textRect);
  if (doDefault) {
    TPoint ext{0, 0};
    // Measuring runs the codes and leaves the font as they set it, so the font is put back before
    // drawing. With h 60, origin.y 10 and text 20 high, top becomes 25, halfway in the room of
    // 10..60.
    if (CenterText) {
      TFont keep;
      keep.Assign(*c->Font());
      DrawMarkupText(c, text, textRect, ext, nullptr, DT_WORDBREAK | DT_END_ELLIPSIS, false);
      c->Font()->Assign(keep);
      if (ext.y < h - origin.y) textRect.top = (h + origin.y - ext.y) / 2;
    }
    DrawMarkupText(c, text, textRect, ext, nullptr, DT_WORDBREAK | DT_END_ELLIPSIS, true);
  }
  this->Canvas()->Draw(0, 0, &buffer);
}

template <class F>
void TMessageWindowT<F>::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_NCHITTEST:
      // Without buttons the balloon lets the mouse through to the window below.
      if (buttons_->GetCount() == 0) {
        m.Result = HTTRANSPARENT;
        return;
      }
      F::PopupWindow::Dispatch(m);
      return;
    case WM_ERASEBKGND:
      m.Result = 1;
      return;
    case WM_TIMER:
      // A timer message can still be queued after KillTimer; the flag makes it count for nothing.
      if (m.WParam == kHideTimer && timerRunning_) HideTimerExpired();
      return;
    case CM_MOUSELEAVE:
      F::PopupWindow::Dispatch(m);
      buttons_->DispatchMouse(-1, -1, true, false);
      return;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(m.LParam);
      // Stored before the base acts, so GetText gives the new caption to whatever the base sets
      // off.
      windowText_ = text ? WideToAnsi(WideString(text)) : AnsiString();
      textKnown_ = true;
      F::PopupWindow::Dispatch(m);
      return;
    }
    case CM_TEXTCHANGED:
      // The new layout repaints the window (a new outline, or the content); a locked one
      // is only repainted.
      if (LayoutLock != 0 || this->ComponentState().Contains(csDestroying))
        F::PopupWindow::Dispatch(m);
      else
        Relayout();
      return;
    case WM_DESTROY:
      // The window's timer goes with it.
      timerRunning_ = false;
      F::PopupWindow::Dispatch(m);
      return;
    default:
      F::PopupWindow::Dispatch(m);
  }
}

template class TMessageWindowT<TDCPopupFamily>;
template class TMessageWindowT<TIPopupFamily>;

// A null bitmap keeps the present glyph and only shows it. What is set here lasts with glyph kinds
// above 1: the layout hides the glyph for kind 0 and loads another for kind 1.
void TI_MessageWindow::SetGlyph(TBitmap* bitmap) {
  if (bitmap && bitmap != &glyph_) glyph_.Assign(bitmap);
  showGlyph_ = true;
  Relayout();
}

void TI_MessageWindow::SetShowGlyph(bool flag) {
  if (flag == showGlyph_) return;
  showGlyph_ = flag;
  Relayout();
}

// ---- Moving and resizing by the user -------------------------------------------------------------

bool PopupTrackingActive = false;

void PopupProcessPaintMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
}

// Works out the next drag rectangle: mode 1 moves it, other modes pull its right and bottom edges.
TRect TrackMoveStep(Byte mode, int step, const TRect& rubber, int dx, int dy, int& collected, bool& snapped,
                    TPoint minSize) {
  TRect r = rubber;
  snapped = false;
  if (mode == 1) {
    OffsetRect(&r, dx, dy);
    return r;
  }
  r.right += dx;
  if (step <= 1) {
    // No grid to snap to: the bottom edge follows the mouse.
    r.bottom += dy;
  } else {
    // Vertical movement gathers until it reaches half a step. With step 20, 10 pixels give a move
    // of 20, and 45 give (45 + 10) / 20 * 20 = 40; -45 gives -40. The count then restarts at zero,
    // as the caller moves the cursor to the snapped edge.
    collected += dy;
    if (std::abs(collected) >= step / 2) {
      const int sign = collected < 0 ? -1 : 1;
      const int move =
          std::abs(collected) <= step ? sign * step : (collected + sign * step / 2) / step * step;
      r.bottom += move;
      collected = 0;
      snapped = true;
    }
  }
  // The border, the bands and a small client area always stay.
  r.right = std::max<int>(r.right, r.left + minSize.x);
  r.bottom = std::max<int>(r.bottom, r.top + minSize.y);
  return r;
}

// The frame's own size plus 16 by 16 of client area; a window 200 wide with a client width of 190
// gives 26.
TPoint TI_PopupWindow::MinTrackSize() {
  RECT wr{}, cr{};
  GetWindowRect(Handle(), &wr);
  GetClientRect(handle_, &cr);
  return Point(RectWidth(wr) - cr.right + 16, RectHeight(wr) - cr.bottom + 16);
}

void TI_PopupWindow::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_POPUP_PLACEMENT:
      SetPlacement(static_cast<Byte>(m.WParam & 0xFF));
      return;
    case WM_CAPTURECHANGED:
      if (tracking_) {
        // The drag loop waits for a message: wake it up to end the drag.
        trackingLost_ = true;
        PostMessageW(handle_, WM_NULL, 0, 0);
      }
      TPopupWindowT::Dispatch(m);
      return;
    default:
      TPopupWindowT::Dispatch(m);
  }
}

// Runs its own message loop and returns when the drag ends. x and y are screen coordinates of the
// mouse at the start. Only the rubber rectangle follows the mouse; the window takes it over at the
// end, if the left button was released and the drag not cancelled.
void TI_PopupWindow::TrackMoveSize(int x, int y, Byte mode, int step) {
  if (tracking_) return;
  HWND self = Handle();
  TPoint last{x, y};
  RECT wr{};
  GetWindowRect(self, &wr);
  TRect rubber = wr;
  const TPoint minSize = MinTrackSize();
  PopupProcessPaintMessages();
  HWND locked = parent_ && parent_->HandleAllocated() ? parent_->Handle() : nullptr;
  // Keeps the parent from painting over the frame. The lock succeeds for one window at a time, so
  // it is undone only if it was gained here.
  const bool lockedNow = locked && LockWindowUpdate(locked);
  // DCX_LOCKWINDOWUPDATE lets this context draw on the screen despite that lock.
  HDC dc = GetDCEx(GetDesktopWindow(), nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  std::unique_ptr<TI_MessageWindow> indicator;
  TBitmap under;
  bool frameShown = false, apply = false;
  TRect indicatorRect{0, 0, 0, 0};
  auto saveUnder = [&] {
    PopupProcessPaintMessages();
    indicatorRect =
        Bounds(indicator->Left() + 1, indicator->Top() + 1, indicator->Width(), indicator->Height());
    under.SetSize(std::max(1, indicator->Width()), std::max(1, indicator->Height()));
    BitBlt(under.Canvas()->Handle(), 0, 0, indicator->Width(), indicator->Height(), dc, indicatorRect.left,
           indicatorRect.top, SRCCOPY);
  };
  auto updateIndicator = [&] {
    // Placed and written at every step; never shown, where it would fight the frame.
    indicator->SetBounds(rubber.left + 4, rubber.top + 4, indicator->Width(), indicator->Height());
    indicator->SetCaption(mode == 0 ? Format("%d x %d", {RectWidth(rubber), RectHeight(rubber)})
                                    : Format("%d, %d", {rubber.left, rubber.top}));
    saveUnder();
  };
  // Always, however the drag ends.
  auto finish = [&] {
    // Cleared before the capture is released, so that WM_CAPTURECHANGED does not take this for a
    // lost drag. The frame is wiped while the context and the lock still hold.
    tracking_ = false;
    if (GetCapture() == self) ReleaseCapture();
    if (frameShown) DrawDragFrame(dc, &rubber, nullptr, 2);
    frameShown = false;
    ReleaseDC(GetDesktopWindow(), dc);
    if (lockedNow) LockWindowUpdate(nullptr);
    indicator.reset();
    PopupTrackingActive = false;
  };
  tracking_ = true;
  trackingLost_ = false;
  try {
    indicator = std::make_unique<TI_MessageWindow>(nullptr);
    indicator->SetAutoHide(false);
    indicator->SetParent(this);
    indicator->SetPlacement(3);
    SetCapture(self);
    DrawDragFrame(dc, nullptr, &rubber, 2);
    frameShown = true;
    updateIndicator();
    PopupTrackingActive = true;
    int collected = 0;
    MSG msg;
    while (!trackingLost_ && GetCapture() == self) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
        break;
      }
      const UINT k = msg.message;
      if ((k == WM_KEYDOWN || k == WM_KEYUP) && msg.wParam == VK_ESCAPE) break;
      if (k >= WM_KEYFIRST && k <= WM_KEYLAST) continue;
      if (k == WM_RBUTTONDOWN || k == WM_RBUTTONUP || k == WM_RBUTTONDBLCLK || k == WM_MBUTTONDOWN ||
          k == WM_MBUTTONUP || k == WM_MBUTTONDBLCLK)
        continue;
      if (k == WM_LBUTTONDOWN || k == WM_LBUTTONDBLCLK) break;
      if (k == WM_LBUTTONUP) {
        apply = true;
        break;
      }
      if (k == WM_MOUSEMOVE) {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ::ClientToScreen(msg.hwnd, &p);
        bool snapped = false;
        TRect next =
            TrackMoveStep(mode, step, rubber, p.x - last.x, p.y - last.y, collected, snapped, minSize);
        if (!EqualRect(&next, &rubber)) {
          // The saved area was taken with the old frame on the screen, so it goes back before that
          // frame is replaced.
          BitBlt(dc, indicatorRect.left, indicatorRect.top, under.Width(), under.Height(),
                 under.Canvas()->Handle(), 0, 0, SRCCOPY);
          DrawDragFrame(dc, &rubber, &next, 2);
          rubber = next;
          updateIndicator();
        }
        last = p;
        // The cursor follows the edge to the grid and last.y with it, else the jump would count as
        // movement at the next message.
        if (snapped) {
          SetCursorPos(p.x, rubber.bottom);
          last.y = rubber.bottom;
        }
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (!apply) return;
  // Placement 0 makes popupRect_ count as a screen position, so the place chosen by the user is
  // kept.
  SendMessageW(self, WM_POPUP_PLACEMENT, 0, 0);
  TRect r = rubber;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  SetBounds(r.left, r.top, RectWidth(r), RectHeight(r));
}
