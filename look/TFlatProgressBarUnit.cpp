/*
 * Paints a position within a range as a continuous fill or as a row of 8-pixel blocks. Setters
 * store their value and ask for a repaint; Paint snaps the length to whole blocks, then draws
 * background, border and fill. BlockCount and FilledBlocks turn the length and the position into
 * numbers of blocks. The range must stay at least one wide because the fill divides by it, so
 * SetMin and SetMax both end in ApplyMaxRule.
 */
#include "look/TFlatProgressBarUnit.h"

#include <algorithm>
#include <cmath>

#include "platform/vcl/TypInfo.h"

TFlatProgressBar::TFlatProgressBar(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 147;
  height_ = 16;
  parentColor_ = true;
}

// Keeps max_ above min_, since Paint and FilledBlocks divide by the difference. A min of 100 with
// a max of 100 gives a max of 101.
void TFlatProgressBar::ApplyMaxRule() {
  if (max_ <= min_) max_ = min_ + 1;
}

void TFlatProgressBar::SetMin(int v) {
  min_ = v;  // the position stays where it is
  ApplyMaxRule();
  Invalidate();
}

void TFlatProgressBar::SetMax(int v) {
  max_ = v;
  if (max_ < position_) position_ = max_;
  ApplyMaxRule();
  Invalidate();
}

void TFlatProgressBar::SetPosition(int v) {
  // The inner std::max keeps the upper bound from falling below the lower one, as std::clamp
  // requires.
  v = std::clamp(v, min_, std::max(min_, max_));
  if (v == position_) return;
  const bool grows = v > position_;
  position_ = v;
  // Growing only adds to the bar: it is drawn at once without clearing.
  if (grows && parent_ && parent_->HandleAllocated())
    Repaint();
  else
    Invalidate();
}

void TFlatProgressBar::SetStep(int v) {
  step_ = v;
  Invalidate();
}

void TFlatProgressBar::SetSmooth(bool v) {
  smooth_ = v;
  Invalidate();
}

void TFlatProgressBar::SetOrientation(TProgressBarOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  if (!ComponentState().Contains(csLoading)) SetBounds(left_, top_, width_, height_);
  Invalidate();
}

void TFlatProgressBar::SetColorElement(TColor v) {
  colorElement_ = v;
  Invalidate();
}

void TFlatProgressBar::SetColorBorder(TColor v) {
  colorBorder_ = v;
  Invalidate();
}

// While useAdvColors_ is on, the border colour is recomputed here, so a value given to
// SetColorBorder lasts only until the next call.
void TFlatProgressBar::UpdateColors() {
  if (!useAdvColors_) return;
  colorBorder_ = AdvancedColor(color_, colorBorder_, advColorBorder_, true);
  Invalidate();
}

void TFlatProgressBar::SetUseAdvColors(bool v) {
  useAdvColors_ = v;
  SetParentColor(v);
  UpdateColors();
}

void TFlatProgressBar::SetAdvColorBorder(int v) {
  advColorBorder_ = std::clamp(v, 0, 255);
  UpdateColors();
}

void TFlatProgressBar::SetTransparent(bool v) {
  transparent_ = v;
  Invalidate();
}

void TFlatProgressBar::SetRightToLeft(bool v) {
  rightToLeft_ = v;
  Invalidate();
}

// A row of n blocks takes 9n + 3 pixels: two at each end and a one-pixel gap between neighbours.
// The default width of 147 gives 144 / 9 = 16 blocks.
int TFlatProgressBar::BlockCount() const {
  const int length = orientation_ == pbHorizontal ? width_ : height_;
  return std::max(0, (length - 3) / (BlockSize + 1));
}

int TFlatProgressBar::FilledBlocks() const {
  const int count = BlockCount();
  if (count == 0) return 0;
  // Painting keeps the position inside the range: no negative or oversized fill.
  const int pos = std::clamp(position_, min_, max_);
  const double perBlock = double(max_ - min_) / count;
  // The tiny addend keeps a quotient that floating point leaves just under a whole number from
  // losing a block. With 16 blocks over 0..100 each stands for 6.25, so position 6 fills none, 7
  // fills one and 50 fills eight.
  const int filled = static_cast<int>(std::trunc((pos - min_) / perBlock + 0.00000001));
  return std::clamp(filled, 0, count);
}

void TFlatProgressBar::SnapLength() {
  if (smooth_) return;
  // A length of 150 becomes 9 * 16 + 3 = 147, and one of 11 or less becomes 12, room for a single
  // block. A snapped length maps to itself, so later paints do not resize again.
  const int step = BlockSize + 1;
  if (orientation_ == pbHorizontal) {
    const int w = width_ > 11 ? step * ((width_ - 3) / step) + 3 : 12;
    if (w != width_) SetBounds(left_, top_, w, height_);
  } else {
    const int h = height_ > 11 ? step * ((height_ - 3) / step) + 3 : 12;
    if (h != height_) SetBounds(left_, top_, width_, h);
  }
}

void TFlatProgressBar::Paint() {
  // Snapping comes before ClientRect is read, so that frame and blocks use the final size.
  SnapLength();
  TCanvas* c = Canvas();
  const TRect client = ClientRect();
  const int w = RectWidth(client), h = RectHeight(client);
  c->Brush()->SetStyle(bsSolid);
  if (!transparent_) {
    c->Brush()->SetColor(color_);
    c->FillRect(client);
  }
  c->Brush()->SetColor(colorBorder_);
  c->FrameRect(client);
  c->Brush()->SetColor(colorElement_);
  const int pos = std::clamp(position_, min_, max_);
  if (smooth_) {
    if (pos <= min_) return;
    if (orientation_ == pbHorizontal) {
      // Integer division rounds the fill down: a width of 147 at position 50 of 0..100 gives 143 *
      // 50 / 100 = 71 pixels.
      c->FillRect(Rect(2, 2, 2 + (w - 4) * (pos - min_) / (max_ - min_), h - 2));
    } else {
      // A vertical bar grows upwards, so the top edge moves and the bottom stays.
      c->FillRect(Rect(2, h - 2 - (h - 4) * (pos - min_) / (max_ - min_), w - 2, h - 2));
    }
    return;
  }
  const int filled = FilledBlocks();
  for (int i = 0; i < filled; ++i) {
    const int offset = 2 + i * (BlockSize + 1);
    if (orientation_ == pbHorizontal) {
      // From the right, the first block of a 147-pixel bar starts at 147 - 2 - 8 = 137 and ends
      // two pixels before the edge.
      const int x = rightToLeft_ ? w - offset - BlockSize : offset;
      c->FillRect(Rect(x, 2, x + BlockSize, h - 2));
    } else {
      const int y = h - offset - BlockSize;
      c->FillRect(Rect(2, y, w - 2, y + BlockSize));
    }
  }
}

void TFlatProgressBar::Dispatch(TMessage& m) {
  TGraphicControl::Dispatch(m);
  if (m.Msg == CM_SYSCOLORCHANGE || m.Msg == CM_PARENTCOLORCHANGED || m.Msg == CM_COLORCHANGED)
    UpdateColors();
}

namespace TFlatProgressBarUnit {
void Initialize() {
  TClassBuilder<TFlatProgressBar>("TFlatProgressBar", "TGraphicControl")
      .Creatable()
      .Int(
          "Min", [](TFlatProgressBar* o) { return o->Min(); },
          [](TFlatProgressBar* o, int v) { o->SetMin(v); })
      .Int(
          "Max", [](TFlatProgressBar* o) { return o->Max(); },
          [](TFlatProgressBar* o, int v) { o->SetMax(v); })
      .Int(
          "Position", [](TFlatProgressBar* o) { return o->Position(); },
          [](TFlatProgressBar* o, int v) { o->SetPosition(v); })
      .Int(
          "Step", [](TFlatProgressBar* o) { return o->Step(); },
          [](TFlatProgressBar* o, int v) { o->SetStep(v); })
      .Bool(
          "Smooth", [](TFlatProgressBar* o) { return o->Smooth(); },
          [](TFlatProgressBar* o, bool v) { o->SetSmooth(v); })
      .Enum(
          "Orientation", "TProgressBarOrientation", {"pbHorizontal", "pbVertical"},
          [](TFlatProgressBar* o) { return o->Orientation(); },
          [](TFlatProgressBar* o, int v) { o->SetOrientation(static_cast<TProgressBarOrientation>(v)); })
      .Color(
          "ColorElement", [](TFlatProgressBar* o) { return o->ColorElement(); },
          [](TFlatProgressBar* o, TColor v) { o->SetColorElement(v); })
      .Color(
          "ColorBorder", [](TFlatProgressBar* o) { return o->ColorBorder(); },
          [](TFlatProgressBar* o, TColor v) { o->SetColorBorder(v); })
      .Bool(
          "UseAdvColors", [](TFlatProgressBar* o) { return o->UseAdvColors(); },
          [](TFlatProgressBar* o, bool v) { o->SetUseAdvColors(v); })
      .Int(
          "AdvColorBorder", [](TFlatProgressBar* o) { return o->AdvColorBorder(); },
          [](TFlatProgressBar* o, int v) { o->SetAdvColorBorder(v); }, "TAdvColors")
      .Bool(
          "Transparent", [](TFlatProgressBar* o) { return o->Transparent(); },
          [](TFlatProgressBar* o, bool v) { o->SetTransparent(v); });
}
void Finalize() {}
}  // namespace TFlatProgressBarUnit
