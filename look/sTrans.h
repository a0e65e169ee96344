// A windowed control that can show its parent's painting under itself: a snapshot of the
// parent, taken when stale, is the background.
#pragma once

#include "platform/vcl/Controls.h"

class TsTransControl : public TCustomControl {
 public:
  explicit TsTransControl(TComponent* AOwner);
  AnsiString ClassName() const override { return "TsTransControl"; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool SnapshotStale() const { return stale_; }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Dispatch(TMessage& Message) override;

 protected:
  // Paints the whole parent into a bitmap clipped to this control plus one pixel and keeps
  // this control's part.
  void SnapshotParent();
  // The snapshot's part of r when transparent, else r filled with Color.
  void PaintBackground(TCanvas* Canvas, const TRect& R);

 private:
  bool transparent_ = false, stale_ = true;
  TBitmap snapshot_;
};
