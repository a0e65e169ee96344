// A flat progress bar, drawn smooth or in blocks, horizontal or vertical.
#pragma once

#include "look/FlatUtilitys.h"

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TFlatProgressBar : public TGraphicControl {
 public:
  explicit TFlatProgressBar(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFlatProgressBar"; }

  int Min() const { return min_; }
  void SetMin(int v);
  int Max() const { return max_; }
  void SetMax(int v);
  int Position() const { return position_; }
  void SetPosition(int v);
  int Step() const { return step_; }
  void SetStep(int v);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool v);
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation v);
  TColor ColorElement() const { return colorElement_; }
  void SetColorElement(TColor v);
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor v);
  bool UseAdvColors() const { return useAdvColors_; }
  void SetUseAdvColors(bool v);
  int AdvColorBorder() const { return advColorBorder_; }
  void SetAdvColorBorder(int v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  // Right-to-left blocks start at the right.
  bool RightToLeft() const { return rightToLeft_; }
  void SetRightToLeft(bool v);
  static constexpr int BlockSize = 8;

  // Blocks of a bar of length and how many of them Position fills.
  int BlockCount() const;
  int FilledBlocks() const;
  void Dispatch(TMessage& Message) override;

 protected:
  void Paint() override;

 private:
  void ApplyMaxRule();
  void UpdateColors();
  // The length snapped to whole blocks in block mode.
  void SnapLength();
  int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
  bool smooth_ = false, useAdvColors_ = false, transparent_ = false, rightToLeft_ = false;
  TProgressBarOrientation orientation_ = pbHorizontal;
  TColor colorElement_ = 10053171, colorBorder_ = 8623776;
  int advColorBorder_ = 50;
};

namespace TFlatProgressBarUnit {
void Initialize();
void Finalize();
}  // namespace TFlatProgressBarUnit
