// A panel with a one-pixel two-colour frame, optionally showing its parent's background.
#pragma once

#include "look/FlatUtilitys.h"
#include "platform/vcl/ExtCtrls.h"

class TFlatPanel : public TCustomPanel {
 public:
  explicit TFlatPanel(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFlatPanel"; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor v);
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor v);
  void Dispatch(TMessage& Message) override;

 protected:
  // Draws background, frame and caption in this order, so that the caption lies on top of the
  // other two.
  void Paint() override;

 private:
  bool transparent_ = false;
  // Both frame colours start with the same value, so the frame looks single-coloured until one of
  // them is changed.
  TColor colorHighLight_ = 8623776, colorShadow_ = 8623776;
};

namespace TFlatPanelUnit {
void Initialize();
void Finalize();
}  // namespace TFlatPanelUnit
