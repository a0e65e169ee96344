// The flat hint: a component that, once on a form, replaces the application's hint window by
// a flat one with a border, a coloured strip and an arrow towards the mouse, placed in the
// quarter of the screen away from the screen's edges.
#pragma once

#include <memory>

#include "platform/vcl/Forms.h"

class TFlatHint : public TComponent {
 public:
  explicit TFlatHint(TComponent* AOwner);
  ~TFlatHint() override;
  AnsiString ClassName() const override { return "TFlatHint"; }

  TColor ColorBackground() const { return colorBackground_; }
  void SetColorBackground(TColor v) { colorBackground_ = v; }
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor v) { colorBorder_ = v; }
  TColor ColorArrowBackground() const { return colorArrowBackground_; }
  void SetColorArrowBackground(TColor v) { colorArrowBackground_ = v; }
  TColor ColorArrow() const { return colorArrow_; }
  void SetColorArrow(TColor v) { colorArrow_ = v; }
  int MaxHintWidth() const { return maxHintWidth_; }
  void SetMaxHintWidth(int v) { maxHintWidth_ = v; }
  TFont* Font() { return &font_; }
  void SetFont(TFont* v) { font_.Assign(*v); }
  std::function<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)> OnShowHint;

  // The newest flat hint still alive: the one the application's OnShowHint goes to.
  static TFlatHint* ShowHintTarget();

 private:
  TColor colorBackground_ = clWhite, colorBorder_ = clBlack, colorArrowBackground_ = 5493503,
         colorArrow_ = clBlack;
  int maxHintWidth_ = 200;
  TFont font_;
};

class TFlatHintWindow : public THintWindow {
 public:
  explicit TFlatHintWindow(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFlatHintWindow"; }
  void ActivateHint(TRect Rect, const AnsiString& Hint) override;
  // The flat hint whose settings apply: of the screen's forms, searched from the last to the
  // first, the first flat hint owned by each; the one found last wins.
  static TFlatHint* FindFlatHint();
  // The window's place for the mouse at Mouse: the quadrant (0 top right, 1 top left, 2 bottom
  // right, 3 bottom left of the screen) and the bounds, kept inside the nearest monitor.
  static TRect PlaceHint(TPoint Mouse, int Width, int Height, int& Quadrant);
  int Quadrant() const { return quadrant_; }
  TFlatHint* FlatHint() const { return flatHint_; }
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

 private:
  int quadrant_ = 1;
  TFlatHint* flatHint_ = nullptr;
};

namespace TFlatHintUnit {
void Initialize();
void Finalize();
}  // namespace TFlatHintUnit
