// The controls' layout: bounds and constraints, client areas, alignment, anchors and AutoSize.
#include "platform/vcl/ControlsInternal.h"
// after the library's headers: its macros would rename their functions
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

using namespace controls::internal;

// The default accepts every size. CheckNewSize asks here before it applies the constraints; false
// drops the whole change of bounds, and a size altered through the references is still limited
// afterwards.
bool TControl::CanResize(int&, int&) { return true; }

void TControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
  if (OnConstrainedResize) OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
}

void TControl::ScaleBy(int m, int d) {
  // MulDiv answers -1 for a zero divisor, which would end up as a size.
  if (m == d || d == 0) return;
  ChangeScale(m, d);
}

void TControl::ChangeScale(int m, int d) {
  // A font taken from the parent is not scaled here, or it would be scaled once more than the
  // parent's.
  if (!parentFont_) font_.SetHeight(MulDiv(font_.Height(), m, d));
  // Without a parent it is the client area that is scaled, since the window's frame does not grow
  // with m / d.
  if (!parent_) {
    // A top-level window stays where it is.
    SetClientWidth(MulDiv(ClientWidth(), m, d));
    SetClientHeight(MulDiv(ClientHeight(), m, d));
    return;
  }
  // The edges are scaled and the size is their difference, so controls that touched still touch.
  // At 3/2, left 3 and width 3 give edges 5 and 9, hence width 4; scaling the width alone would
  // give 5 and overlap a neighbour that moved from 6 to 9.
  const int l = MulDiv(left_, m, d), t = MulDiv(top_, m, d);
  SetBounds(l, t, MulDiv(left_ + width_, m, d) - l, MulDiv(top_ + height_, m, d) - t);
}

// Alignment is held while the children and then the control itself are scaled, so the layout runs
// once at the end instead of after each move. The exception path releases it too, otherwise the
// level would never return to zero.
void TWinControl::ChangeScale(int m, int d) {
  DisableAlign();
  try {
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(m, d);
    TControl::ChangeScale(m, d);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// Adjusts w and h in place; false means the change is refused. The handler of OnConstrainedResize
// works on copies of the limits, so what it sets holds for this call only.
bool TControl::CheckNewSize(int& w, int& h) {
  if (!CanResize(w, h)) return false;
  int minW = constraints_.MinWidth(), minH = constraints_.MinHeight();
  int maxW = constraints_.MaxWidth(), maxH = constraints_.MaxHeight();
  ConstrainedResize(minW, minH, maxW, maxH);
  // A limit of 0 means none: with a minimum of 50 and no maximum, 30 becomes 50 and 400 stays. The
  // minimum is tested first and wins over a smaller maximum.
  auto limit = [](int v, int lo, int hi) {
    if (lo > 0 && v < lo) return lo;
    if (hi > 0 && v > hi) return hi;
    return v;
  };
  w = std::max(0, limit(w, minW, maxW));
  h = std::max(0, limit(h, minH, maxH));
  return true;
}

void TControl::SetBounds(int l, int t, int w, int h) {
  if (!CheckNewSize(w, h)) return;
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  // The old place must be invalidated while the fields still hold it; the Invalidate below covers
  // the new one.
  InvalidateControl(visible_, false);
  bool sized = w != width_ || h != height_;
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  Invalidate();
  RequestAlign();
  UpdateAnchorRules();
  if (sized && !ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::ClientRect() { return Rect(0, 0, width_, height_); }

// The difference between outer and client width is the frame, and it is kept: outer 300 and client
// 284 with v = 400 give 416.
void TControl::SetClientWidth(int v) { SetWidth(width_ - ClientWidth() + v); }
void TControl::SetClientHeight(int v) { SetHeight(height_ - ClientHeight() + v); }

// A control with a window asks the system. One without adds its position to its parent's origin,
// up to the first parent that has a window or to the top of the chain.
TPoint TControl::ClientOrigin() {
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->handle_) {
    POINT p{0, 0};
    ::ClientToScreen(w->handle_, &p);
    return p;
  }
  if (!parent_) return Point(left_, top_);
  TPoint p = parent_->ClientOrigin();
  return Point(p.x + left_, p.y + top_);
}

TPoint TControl::ClientToScreen(TPoint p) {
  TPoint o = ClientOrigin();
  return Point(p.x + o.x, p.y + o.y);
}

TPoint TControl::ScreenToClient(TPoint p) {
  TPoint o = ClientOrigin();
  return Point(p.x - o.x, p.y - o.y);
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  RequestAlign();
  UpdateAnchorRules();
}

// Nothing moves here; the present position becomes the starting point for the new anchors.
void TControl::SetAnchors(TAnchors v) {
  if (v == anchors_) return;
  anchors_ = v;
  UpdateAnchorRules();
}

namespace {
const TAnchors kDefaultAnchors{akLeft, akTop};

TPoint ParentSize(TWinControl* parent, bool client) {
  if (!client) return Point(parent->Width(), parent->Height());
  TRect r = parent->ClientRect();
  return Point(RectWidth(r), RectHeight(r));
}
}  // namespace

// Records the position and the parent's size that AnchorToParent later works from. While that
// method moves the control the record stays as it is, so rounding does not add up over many
// resizes.
void TControl::UpdateAnchorRules() {
  if (anchorMoveLevel_ > 0 || ComponentState().Contains(csLoading)) return;
  if (!parent_ || anchors_ == kDefaultAnchors || align_ != alNone) {
    // A zero size marks that there is nothing to follow; AnchorToParent returns on it. Left and
    // top need no record, since child coordinates already count from the parent's top left corner.
    originalParentSize_ = Point(0, 0);
    return;
  }
  auto rule = [](bool nearEdge, bool farEdge, int pos, int size) {
    if (farEdge) return nearEdge ? size : pos;
    return pos + size / 2;  // no anchor on this axis: the centre keeps its relative place
  };
  anchorRules_.x = rule(anchors_.Contains(akLeft), anchors_.Contains(akRight), left_, width_);
  anchorRules_.y = rule(anchors_.Contains(akTop), anchors_.Contains(akBottom), top_, height_);
  // Before the parent has a window its client area is unknown; its outer size changes by
  // as much, and is taken over into client terms once the window exists.
  anchoredToClient_ = parent_->HandleAllocated();
  originalParentSize_ = ParentSize(parent_, anchoredToClient_);
}

// Computes the bounds from the recorded sizes and not from the last step. A width squeezed to 0 by
// a small parent therefore comes back when the parent grows again.
void TControl::AnchorToParent() {
  if (!parent_ || align_ != alNone || anchors_ == kDefaultAnchors) return;
  if (originalParentSize_.x <= 0 && originalParentSize_.y <= 0) return;
  if (!anchoredToClient_ && parent_->HandleAllocated()) {
    TPoint outer = ParentSize(parent_, false), client = ParentSize(parent_, true);
    // The record was taken in outer size, so the frame is taken off once: recorded 216, now outer
    // 316 and client 300, gives 200.
    originalParentSize_.x -= outer.x - client.x;
    originalParentSize_.y -= outer.y - client.y;
    anchoredToClient_ = true;
  }
  TPoint size = ParentSize(parent_, anchoredToClient_);
  int l = left_, t = top_, w = width_, h = height_;
  // For a parent going from 200 to 260: right only, at left 150, moves to 260 - (200 - 150) = 210;
  // left and right, at width 180, stretches to 240; neither, at left 80 and width 40, has its
  // centre go from 100 to 130 and so its left to 110.
  auto follow = [](bool nearEdge, bool farEdge, int rule, int original, int now, int& pos, int& extent) {
    if (farEdge) {
      if (nearEdge)
        extent = std::max(0, now - (original - rule));
      else
        pos = now - (original - rule);
    } else if (!nearEdge && original > 0) {
      pos = MulDiv(rule, now, original) - extent / 2;
    }
  };
  follow(anchors_.Contains(akLeft), anchors_.Contains(akRight), anchorRules_.x, originalParentSize_.x, size.x,
         l, w);
  follow(anchors_.Contains(akTop), anchors_.Contains(akBottom), anchorRules_.y, originalParentSize_.y, size.y,
         t, h);
  // Keeps UpdateAnchorRules, which SetBounds calls, from replacing the record. It must come down
  // after an exception too, or the rules would never be taken again.
  ++anchorMoveLevel_;
  try {
    SetBounds(l, t, w, h);
  } catch (...) {
    --anchorMoveLevel_;
    throw;
  }
  --anchorMoveLevel_;
}

// Takes the fields over from the real window. A child's rectangle is turned from screen
// coordinates into those of its parent's client area; a top-level window keeps screen coordinates.
void TWinControl::UpdateBounds() {
  if (!handle_) return;
  TRect r{};
  GetWindowRect(handle_, &r);
  if (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD) {
    HWND p = GetParent(handle_);
    if (p) MapWindowPoints(nullptr, p, reinterpret_cast<POINT*>(&r), 2);
  }
  bool sized = RectWidth(r) != width_ || RectHeight(r) != height_;
  left_ = r.left;
  top_ = r.top;
  width_ = RectWidth(r);
  height_ = RectHeight(r);
  if (sized) RequestAlign();
}

void TWinControl::SetBounds(int l, int t, int w, int h) {
  if (!CheckNewSize(w, h)) return;
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  bool sized = w != width_ || h != height_;
  // With a normal window the fields are not written here: the messages sent during SetWindowPos
  // bring them up to date through UpdateBounds, and WMSize calls Resize.
  if (handle_ && !IsIconic(handle_)) {
    SetWindowPos(handle_, nullptr, l, t, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window may have refused part of it; WM_WINDOWPOSCHANGED read it back.
  } else {
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    // No WM_SIZE comes on this path, without a window or with a minimized one, so the anchored
    // children and Resize are served here.
    if (sized) AnchorControls();
    if (sized && !ComponentState().Contains(csLoading)) Resize();
  }
  RequestAlign();
  UpdateAnchorRules();
}

void TWinControl::AnchorControls() {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->AnchorToParent();
}

TRect TWinControl::ClientRect() {
  TRect r{};
  GetClientRect(Handle(), &r);
  return r;
}

void TWinControl::SetBorderWidth(int v) {
  if (v == borderWidth_) return;
  borderWidth_ = v;
  if (handle_) {
    Realign();
    Invalidate();
  }
}

// Calls pair with DisableAlign and may nest. Only the last one lays out, and only if AlignControl
// was asked for it meanwhile.
void TWinControl::EnableAlign() {
  if (--alignLevel_ == 0 && controlState_.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::AlignControl(TControl* c) {
  if (!handle_ || ComponentState().Contains(csDestroying)) return;
  if (alignLevel_ != 0) {
    controlState_.Include(csAlignmentNeeded);
    return;
  }
  // The children's SetBounds ask for alignment again; with the level raised those requests only
  // set the flag instead of starting a nested pass.
  DisableAlign();
  TRect r = ClientRect();
  try {
    AlignControls(c, r);
  } catch (...) {
    controlState_.Exclude(csAlignmentNeeded);
    --alignLevel_;
    throw;
  }
  // Requests raised by the pass's own moves are dropped. Left set, the flag would make the next
  // EnableAlign lay out once more.
  controlState_.Exclude(csAlignmentNeeded);
  --alignLevel_;
  // Only after the level is down again, so that a change of size made here can lay out the
  // children anew.
  if (autoSize_) AdjustSize();
}

void TWinControl::AdjustSize() {
  if (!autoSize_ || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  DoAutoSize();
}

void TWinControl::DoAutoSize() {
  // SetBounds below can lead through the alignment back to here, and the flag ends that round. A
  // control without children keeps its size.
  if (autoSizing_ || ControlCount() == 0) return;
  // Free children give their bounding box; aligned ones add their size across the stack:
  // top and bottom ones their height, left and right ones their width.
  bool anyFree = false;
  int minL = 0, minT = 0, maxR = 0, maxB = 0, stackW = 0, stackH = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->visible_) continue;
    switch (c->align_) {
      case alTop:
      case alBottom:
        stackH += c->height_;
        break;
      case alLeft:
      case alRight:
        stackW += c->width_;
        break;
      // Such a child fills whatever is left, so its size tells nothing about the space needed.
      case alClient:
        break;
      default:
        if (!anyFree) {
          // The first free child sets the box. Starting from zero instead would always count the
          // empty space up to the origin as content.
          minL = c->left_;
          minT = c->top_;
          maxR = c->left_ + c->width_;
          maxB = c->top_ + c->height_;
          anyFree = true;
        } else {
          minL = std::min(minL, c->left_);
          minT = std::min(minT, c->top_);
          maxR = std::max(maxR, c->left_ + c->width_);
          maxB = std::max(maxB, c->top_ + c->height_);
        }
    }
  }
  if (!anyFree && stackW == 0 && stackH == 0) return;
  TRect client = handle_ ? ClientRect() : Rect(0, 0, width_, height_);
  TRect inner = client;
  AdjustClientRect(inner);
  // All that lies outside the children's area, borders included: width 200, client 196 and a
  // border of 3 leave 190 inside, so the frame is 10 and a content of 120 gives 130.
  int frameW = width_ - RectWidth(inner), frameH = height_ - RectHeight(inner);
  int dx = 0, dy = 0;
  if (anyFree && stackW == 0 && stackH == 0) {
    // Only free children: the empty margin goes, and so that they keep their place on the
    // screen the control moves by what they move back.
    dx = minL - inner.left;
    // With the inner area starting at 3 and the topmost child at 23, dy is 20: the children go up
    // to 3 and the control goes down by 20.
    dy = minT - inner.top;
  }
  int contentW, contentH;
  if (stackW == 0 && stackH == 0) {
    contentW = maxR - minL;
    contentH = maxB - minT;
  } else {
    // Free children stand where they are, beside or below the aligned ones.
    contentW = std::max<int>(stackW, anyFree ? maxR - inner.left : 0);
    contentH = std::max<int>(stackH, anyFree ? maxB - inner.top : 0);
  }
  // A direction without content keeps its size: with only top-aligned children stackW is 0, so the
  // width stays and the height follows the stack.
  int w = contentW > 0 ? frameW + contentW : width_;
  int h = contentH > 0 ? frameH + contentH : height_;
  // The parent decides the side an alignment stretches.
  if (align_ == alTop || align_ == alBottom || align_ == alClient) {
    w = width_;
    dx = 0;
  }
  if (align_ == alLeft || align_ == alRight || align_ == alClient) {
    h = height_;
    dy = 0;
  }
  autoSizing_ = true;
  try {
    if (dx != 0 || dy != 0) {
      DisableAlign();
      for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->align_ == alNone || c->align_ == alCustom)
          c->SetBounds(c->left_ - dx, c->top_ - dy, c->width_, c->height_);
      }
      EnableAlign();
    }
    SetBounds(left_ + dx, top_ + dy, w, h);
  } catch (...) {
    autoSizing_ = false;
    throw;
  }
  autoSizing_ = false;
}

// Both AlignControls and DoAutoSize take the children's area from here, so layout and measuring
// agree about the border.
void TWinControl::AdjustClientRect(TRect& r) { InflateRect(&r, -borderWidth_, -borderWidth_); }

// Anchored children move first, then each alignment takes its strip off rect in a fixed order. Top
// and bottom thus span the whole width, and left and right share the height between them. In 300 x
// 200, a top control of 30 and a left one of 80 leave 220 x 170 for alClient.
void TWinControl::AlignControls(TControl* aControl, TRect& rect) {
  AnchorControls();
  AdjustClientRect(rect);
  // Controls of one alignment are stacked from their edge inwards by where they stand now, so
  // moving one past another changes their order. For bottom and right the outermost edge comes
  // first.
  auto before = [](TControl* a, TControl* b, TAlign al) {
    switch (al) {
      case alTop:
        return a->top_ < b->top_;
      case alBottom:
        return a->top_ + a->height_ >= b->top_ + b->height_;
      case alLeft:
        return a->left_ < b->left_;
      case alRight:
        return a->left_ + a->width_ >= b->left_ + b->width_;
      default:
        return false;
    }
  };
  for (TAlign al : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    if (aControl && aControl->visible_ && aControl->align_ == al) list.push_back(aControl);
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c == aControl || c->align_ != al || !c->visible_) continue;
      size_t j = 0;
      while (j < list.size() && !before(c, list[j], al)) ++j;
      list.insert(list.begin() + j, c);
    }
    for (TControl* c : list) {
      int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
      switch (al) {
        case alTop:
          l = rect.left;
          t = rect.top;
          w = RectWidth(rect);
          break;
        case alBottom:
          l = rect.left;
          t = rect.bottom - h;
          w = RectWidth(rect);
          break;
        case alLeft:
          l = rect.left;
          t = rect.top;
          h = RectHeight(rect);
          break;
        case alRight:
          l = rect.right - w;
          t = rect.top;
          h = RectHeight(rect);
          break;
        case alClient:
          l = rect.left;
          t = rect.top;
          w = RectWidth(rect);
          h = RectHeight(rect);
          break;
        default:
          break;
      }
      // Once the strips need more than there is, rect has a negative extent, which must not become
      // a size.
      c->SetBounds(l, t, std::max(0, w), std::max(0, h));
      // Constraints may have refused part of it; the rest is laid out from what it took.
      switch (al) {
        case alTop:
          rect.top += c->height_;
          break;
        case alBottom:
          rect.bottom -= c->height_;
          break;
        case alLeft:
          rect.left += c->width_;
          break;
        case alRight:
          rect.right -= c->width_;
          break;
        // alClient takes nothing off, so several such controls lie on the same remaining area.
        default:
          break;
      }
    }
  }
}
