// The windowless twin of the Flat button: no focus and no keys, painted straight on its
// parent, with an action and a hot-tracking timer of its own.
#pragma once

#include <memory>

#include "look/TFlatButtonUnit.h"
#include "platform/vcl/ActnList.h"

class TFlatSpeedButton : public TGraphicControl {
 public:
  explicit TFlatSpeedButton(TComponent* AOwner);
  ~TFlatSpeedButton() override;
  AnsiString ClassName() const override { return "TFlatSpeedButton"; }

  TColor ColorFocused() const { return colors_.Focused; }
  void SetColorFocused(TColor v);
  TColor ColorDown() const { return colors_.Down; }
  void SetColorDown(TColor v);
  TColor ColorBorder() const { return colors_.Border; }
  void SetColorBorder(TColor v);
  TColor ColorHighLight() const { return colors_.HighLight; }
  void SetColorHighLight(TColor v);
  TColor ColorShadow() const { return colors_.Shadow; }
  void SetColorShadow(TColor v);
  bool UseAdvColors() const { return useAdvColors_; }
  void SetUseAdvColors(bool v);
  int AdvColorFocused() const { return advFocused_; }
  void SetAdvColorFocused(int v);
  int AdvColorDown() const { return advDown_; }
  void SetAdvColorDown(int v);
  int AdvColorBorder() const { return advBorder_; }
  void SetAdvColorBorder(int v);
  FlatUtilitys::TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(FlatUtilitys::TTransparentMode v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  TBitmap* Glyph() { return &glyph_; }
  void SetGlyph(TBitmap* v);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs v);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  int Margin() const { return margin_; }
  void SetMargin(int v);
  int Spacing() const { return spacing_; }
  void SetSpacing(int v);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  // Clamped to 0..100; at run time each change also grows the button by one pixel each way.
  int Round() const { return round_; }
  void SetRound(int v);
  TBasicAction* Action() const { return actionLink_.Action(); }
  void SetAction(TBasicAction* v) { actionLink_.SetAction(v); }

  TButtonState State() const { return state_; }
  bool Hot() const { return hot_; }

  void Click() override;
  void Dispatch(TMessage& Message) override;
  TOwnerDraw OnOwnerDraw;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The action's caption, state and hint; an empty glyph from the action list's image.
  virtual void ActionChange(TBasicAction* Sender);

 private:
  void UpdateColors();
  void SetHot(bool v);
  void BroadcastGroup();
  TFlatButtonUnit::TFlatColors colors_{clBtnFace, 14805739, 12965593, 8623776, clWhite, clBlack};
  bool useAdvColors_ = false;
  int advFocused_ = 10, advDown_ = 10, advBorder_ = 50;
  FlatUtilitys::TTransparentMode transparentMode_ = FlatUtilitys::tmNone;
  bool down_ = false, allowAllUp_ = false, hot_ = false, pressed_ = false;
  int groupIndex_ = 0, margin_ = -1, spacing_ = 4, round_ = 0;
  TBitmap glyph_;
  TNumGlyphs numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphTop;
  TModalResult modalResult_ = mrNone;
  TButtonState state_ = bsUp;
  TActionLink actionLink_;
};

namespace TFlatSpeedButtonUnit {
void Initialize();
void Finalize();
}  // namespace TFlatSpeedButtonUnit
