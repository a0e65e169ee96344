#include "look/sTrans.h"

TsTransControl::TsTransControl(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_.Exclude(csOpaque);
}

void TsTransControl::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  stale_ = true;
  Invalidate();
}

void TsTransControl::SetBounds(int l, int t, int w, int h) {
  if (l != left_ || t != top_ || w != width_ || h != height_) stale_ = true;
  TCustomControl::SetBounds(l, t, w, h);
}

void TsTransControl::SnapshotParent() {
  if (!parent_ || width_ <= 0 || height_ <= 0) return;
  // The parent's window may have a border: its client area starts that far in.
  HWND ph = parent_->Handle();
  POINT origin{0, 0};
  ::ClientToScreen(ph, &origin);
  RECT wr;
  GetWindowRect(ph, &wr);
  const int dx = origin.x - wr.left, dy = origin.y - wr.top;
  TBitmap whole(std::max(1, parent_->Width()), std::max(1, parent_->Height()));
  HDC dc = whole.Canvas()->Handle();
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, dx + left_ - 1, dy + top_ - 1, dx + left_ + width_ + 1, dy + top_ + height_ + 1);
  // This control is left out of the copy: its place shows what lies under it.
  const bool wasVisible = visible_;
  visible_ = false;
  try {
    parent_->PaintTo(dc, 0, 0);
  } catch (...) {
    visible_ = wasVisible;
    RestoreDC(dc, saved);
    throw;
  }
  visible_ = wasVisible;
  RestoreDC(dc, saved);
  if (snapshot_.Width() != width_ || snapshot_.Height() != height_) snapshot_.SetSize(width_, height_);
  BitBlt(snapshot_.Canvas()->Handle(), 0, 0, width_, height_, dc, dx + left_, dy + top_, SRCCOPY);
  GdiFlush();
  stale_ = false;
}

void TsTransControl::PaintBackground(TCanvas* canvas, const TRect& r) {
  if (transparent_ && !snapshot_.Empty()) {
    BitBlt(canvas->Handle(), r.left, r.top, RectWidth(r), RectHeight(r), snapshot_.Canvas()->Handle(), r.left,
           r.top, SRCCOPY);
    return;
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(color_);
  canvas->FillRect(r);
}

void TsTransControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      if (transparent_) {
        m.Result = 1;
        return;
      }
      break;
    case WM_PAINT:
      // Nothing is painted while the parent paints this control as a copy (the snapshot).
      if (controlState_.Contains(csPaintCopy)) {
        if (m.WParam == 0 && handle_) ValidateRect(handle_, nullptr);
        return;
      }
      if (transparent_ && m.WParam == 0 && handle_ && !GetUpdateRect(handle_, nullptr, FALSE)) return;
      break;
    case WM_WINDOWPOSCHANGED:
      stale_ = true;
      break;
    case CM_PARENTCOLORCHANGED:
      TCustomControl::Dispatch(m);
      if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying) && parent_) {
        if (!transparent_) SetColor(parent_->Color());
        // The height down and up again: a new snapshot of the parent.
        SetHeight(height_ - 1);
        SetHeight(height_ + 1);
      }
      return;
  }
  TCustomControl::Dispatch(m);
}
