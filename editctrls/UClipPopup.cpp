/*
 * Draws the pop-up's frame, works out which part of it the mouse is over, and starts a move or
 * resize from there. The options and the border kind give the bands, and the bands in turn cut
 * down the client area, steer the drawing and split the hit zones. The zone found by WM_NCHITTEST
 * is kept in hitZone_ for the button press that follows it. A change of either setting recomputes
 * the bands before the window is made again, because the new window asks for its client area while
 * it is being created.
 */
#include "editctrls/UClipPopup.h"

#include <windowsx.h>

#include "editctrls/UMarkupWin.h"

namespace {
// The grip reserves 17 pixels at the bottom, but only the lowest 13 answer as grip; the 4 above
// them stay zone 2.
constexpr int kCaptionBand = 14, kGripBand = 17, kGripHit = 13, kGripCornerWidth = 14;
}

// With kind 2 and options 3 the result is top 14 and bottom 17; with kind 0 or 1 the options have
// no effect. Left and right stay 0.
TRect ClipPopupBands(Byte options, Byte borderKind) {
  TRect b{0, 0, 0, 0};
  if (borderKind == 2) {
    if (options & 1) b.top = kCaptionBand;
    if (options & 2) b.bottom = kGripBand;
  }
  return b;
}

// Later tests override earlier ones, so their order is the priority: the corner beats the grip
// band and a button beats everything. For a window from 0,0 to 200,100 with border 2 and both
// bands, point 190,90 first matches the grip band (y 85 to 98), then the corner (x 184 to 198),
// and ends as zone 0 with HTGROWBOX.
Byte ClipPopupHitZone(const TRect& windowRect, TPoint pt, int borderWidth, Byte, const TRect& bands,
                      bool overButton, LRESULT& answer) {
  Byte zone = 2;
  TRect r = windowRect;
  InflateRect(&r, -borderWidth, -borderWidth);
  auto in = [&](const TRect& a) { return PtInRect(&a, pt) != 0; };
  if (bands.top > 0 && in(Rect(r.left, r.top, r.right, r.top + kCaptionBand))) {
    zone = 1;
    answer = HTBORDER;
  }
  if (bands.bottom > 0 && in(Rect(r.left, r.bottom - kGripHit, r.right, r.bottom))) {
    zone = 5;
    answer = HTBORDER;
  }
  if (bands.bottom > 0 && in(Rect(r.right - kGripCornerWidth, r.bottom - kGripHit, r.right, r.bottom))) {
    zone = 0;
    answer = HTGROWBOX;
  }
  if (in(Rect(r.left + bands.left, r.top + bands.top, r.right - bands.right, r.bottom - bands.bottom)))
    zone = 3;
  if (overButton) {
    zone = 4;
    answer = HTBORDER;
  }
  return zone;
}

TI_ClipPopup::TI_ClipPopup(TComponent* owner) : TI_PopupWindow(owner) {
  buttons_ = std::make_unique<TI_EditButtons>(this);
  buttons_->DefaultAnchor = 0;
  buttons_->SetButtonColor(clBtnFace);
  parentColor_ = false;
  color_ = clBtnFace;
}

void TI_ClipPopup::Paint() {
  Canvas()->Brush()->SetColor(color_);
  Canvas()->FillRect(ClientRect());
}

// The buttons go first, while the window part of the pop-up in the base class still exists.
TI_ClipPopup::~TI_ClipPopup() { buttons_.reset(); }

void TI_ClipPopup::CalcNonClientBands() { bands_ = ClipPopupBands(options_, borderKind_); }

void TI_ClipPopup::SetOptions(Byte v) {
  options_ = v;
  CalcNonClientBands();
  RecreateWnd();
}

void TI_ClipPopup::SetBorderKind(Byte kind) {
  if (kind > 2) kind = 2;
  if (kind == borderKind_) return;
  borderKind_ = kind;
  // The kind doubles as the frame's thickness in pixels: 1 for the black line, 2 for the two
  // nested edges that DrawFrame draws.
  borderWidth_ = kind;
  CalcNonClientBands();
  RecreateWnd();
}

void TI_ClipPopup::CreateWnd() {
  TI_PopupWindow::CreateWnd();
  if (parent_) {
    // This runs again after RecreateWnd, so the earlier hook is taken off before the new one is
    // set.
    buttons_->UnhookControl();
    buttons_->HookControl();
  }
}

void TI_ClipPopup::Popup() {
  buttons_->ResetButtons();
  SetCapture(Handle());
  TI_PopupWindow::Popup();
}

void TI_ClipPopup::DrawFrame() {
  if (!handle_ || borderKind_ == 0) return;
  // A window DC starts at the window's corner, not the client area's, so the screen rectangle is
  // reduced to its size.
  HDC dc = GetWindowDC(handle_);
  RECT wr{};
  GetWindowRect(handle_, &wr);
  TRect r{0, 0, RectWidth(wr), RectHeight(wr)};
  if (borderKind_ == 1) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOPLEFT);
    InflateRect(&r, -1, -1);
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    DrawCaptionBar(dc);
    DrawSizeGrip(dc);
  }
  ReleaseDC(handle_, dc);
}

void TI_ClipPopup::DrawCaptionBar(HDC dc) {
  if (bands_.top == 0) return;
  RECT wr{};
  GetWindowRect(handle_, &wr);
  TRect r{2, 2, RectWidth(wr) - 2, 2 + kCaptionBand};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The bar covers y 2 to 16 and the caption is drawn to 15, leaving one row of face colour below
  // it.
  r.bottom -= 1;
  DrawCaption(handle_, dc, &r, DC_ACTIVE | DC_SMALLCAP | DC_GRADIENT | DC_TEXT);
}

void TI_ClipPopup::DrawSizeGrip(HDC dc) {
  if (bands_.bottom == 0) return;
  RECT wr{};
  GetWindowRect(handle_, &wr);
  TRect r{2, RectHeight(wr) - 2 - kGripBand, RectWidth(wr) - 2, RectHeight(wr) - 2};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  TBitmap grip;
  try {
    grip.LoadFromResourceName(GetModuleHandleW(nullptr), "I_BTNSIZE");
  } catch (const Exception&) {
    return;  // no grip picture in this program
  }
  // The picture's top-left pixel gives the colour that is left transparent.
  const TColor key = grip.Pixel(0, 0);
  DrawTransparentBitmap(
      dc, &grip,
      Bounds(r.right - 2 - grip.Width(), r.bottom - 2 - grip.Height(), grip.Width(), grip.Height()), key,
      false);
}

void TI_ClipPopup::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(m.LParam);  // the first rectangle in either form
      // The base then works on the reduced rectangle. A 200 by 100 window at 0,0 with kind 2 and
      // both bands gets the client area 2,16 to 198,81.
      if (borderKind_ != 0) InflateRect(r, -borderWidth_, -borderWidth_);
      r->top += bands_.top;
      r->left += bands_.left;
      r->bottom -= bands_.bottom;
      r->right -= bands_.right;
      TI_PopupWindow::Dispatch(m);
      return;
    }
    case WM_NCPAINT:
      TI_PopupWindow::Dispatch(m);
      DrawFrame();
      return;
    case WM_PAINT:
      TI_PopupWindow::Dispatch(m);
      DrawFrame();
      NonClientChanged();
      return;
    case WM_SIZE:
      TI_PopupWindow::Dispatch(m);
      NonClientChanged();
      return;
    case WM_NCHITTEST: {
      // The base goes first so that m.Result already holds the inherited answer, which zones 2 and
      // 3 keep.
      TI_PopupWindow::Dispatch(m);
      RECT wr{};
      GetWindowRect(handle_, &wr);
      // The signed macros keep negative coordinates right on a monitor left of or above the
      // primary one.
      const TPoint pt{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      TI_EditButton* b = nullptr;
      hitZone_ = ClipPopupHitZone(wr, pt, borderWidth_, options_, bands_, buttons_->ButtonAt(pt.x, pt.y, b),
                                  m.Result);
      return;
    }
    case WM_SETCURSOR: {
      // The zone of where the cursor is now, not of the last hit test.
      RECT wr{};
      GetWindowRect(handle_, &wr);
      POINT pt{};
      GetCursorPos(&pt);
      TI_EditButton* b = nullptr;
      LRESULT answer = HTCLIENT;
      const Byte zone =
          ClipPopupHitZone(wr, pt, borderWidth_, options_, bands_, buttons_->ButtonAt(pt.x, pt.y, b), answer);
      if (zone == 3) {
        TI_PopupWindow::Dispatch(m);
        return;
      }
      ::SetCursor(Screen->Cursors(zone == 0 ? crSizeNWSE : crArrow));
      m.Result = 1;
      return;
    }
    case WM_NCLBUTTONDOWN:
      TI_PopupWindow::Dispatch(m);
      // Zone 0 resizes and zone 1 moves; a press in another zone gets the inherited handling
      // alone.
      if (hitZone_ == 0 || hitZone_ == 1)
        TrackMoveSize(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam), hitZone_ == 0 ? 0 : 1, 1);
      return;
    case CN_KEYDOWN: {
      const bool ctrl = GetKeyState(VK_CONTROL) < 0;
      // The four arrow codes are consecutive (left, up, right, down), so the difference from
      // VK_LEFT indexes both tables: Ctrl+Up gives 1, a move by 0,-10.
      if (bands_.top > 0 && ctrl && m.WParam >= VK_LEFT && m.WParam <= VK_DOWN) {
        static const int kDX[] = {-10, 0, 10, 0}, kDY[] = {0, -10, 0, 10};
        const size_t i = m.WParam - VK_LEFT;
        SetBounds(left_ + kDX[i], top_ + kDY[i], width_, height_);
        m.Result = 1;
        return;
      }
      TI_PopupWindow::Dispatch(m);
      return;
    }
    case WM_ACTIVATE: {
      TI_PopupWindow::Dispatch(m);
      // The form's caption stays lit while the pop-up is active.
      TCustomForm* form = GetParentForm(this);
      if (form && form->HandleAllocated()) {
        SendMessageW(form->Handle(), WM_NCACTIVATE, LOWORD(m.WParam) != WA_INACTIVE, 0);
        // LParam is the other window in the change; activation is handed to the form unless the
        // form is that window.
        if (reinterpret_cast<HWND>(m.LParam) != form->Handle()) SetActiveWindow(form->Handle());
      }
      return;
    }
    default:
      TI_PopupWindow::Dispatch(m);
  }
}
