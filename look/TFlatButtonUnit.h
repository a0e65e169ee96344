// The Flat push button: flat, windowed and focusable, with up to four glyph images, captions
// on several lines, a key label, round corners, toggle groups, a pop-up menu on click and a
// keyboard walk (Enter and Backspace move the focus; arrows and letters reach the form
// through events).
#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include "look/FlatUtilitys.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

class TPopupMenu;

using TBeforeClick = std::function<void(TObject* Sender, bool& Clicked)>;
using TSelectNext =
    std::function<void(TWinControl*& SourceControl, TWinControl*& DestControl, Word CharCode, bool& Accept)>;
using TLeftRightKeyPressed = std::function<void(TObject* Sender, bool Right)>;
using TUpPressed = std::function<void(TObject* Sender, bool& Accept)>;
using TDownPressed = std::function<void(TObject* Sender, bool& Accept)>;
using TAlphaKeyPressed = std::function<void(TObject* Sender, Word Key)>;
using TOwnerDraw =
    std::function<void(TObject* Sender, TCanvas* Canvas, bool& Handled, bool Hot, TButtonState State)>;

namespace TFlatButtonUnit {

// The face colours of a Flat button or speed button.
struct TFlatColors {
  TColor Color, Focused, Down, Border, HighLight, Shadow;
};

// What the face is filled with: nothing, the parent's background, or Color.
enum TFaceFill { ffNothing, ffParent, ffColor };
struct TFace {
  TFaceFill Fill = ffNothing;
  TColor Color = clNone;
};
// The fill of a windowed Flat button (SpeedButton false) or a speed button.
TFace FaceFor(FlatUtilitys::TTransparentMode Mode, TButtonState State, bool Hot, const TFlatColors& Colors,
              bool SpeedButton);

enum TFrameKind { fkNone, fkBorder, fkDefaultBorder, fkSunken, fkRaised };
TFrameKind FrameFor(TButtonState State, bool Hot, bool Default, int Round);

// Which of the glyph's images a state shows; Disabled: the disabled form of that image.
struct TGlyphChoice {
  int Index = 0;
  bool DisabledForm = false;
};
TGlyphChoice GlyphFor(TNumGlyphs NumGlyphs, TButtonState State);

// Draws the frame of kind into r.
void DrawFlatFrame(TCanvas* Canvas, const TRect& R, TFrameKind Kind, const TFlatColors& Colors);
// Draws image Choice of Glyph at Pos, masked with the image's bottom-left pixel colour.
void DrawFlatGlyph(TCanvas* Canvas, TBitmap* Glyph, TNumGlyphs NumGlyphs, TGlyphChoice Choice, TPoint Pos);
// The caption word-wrapped and centred in r; disabled: embossed in the button colours.
void DrawFlatCaption(TCanvas* Canvas, const AnsiString& Caption, TRect R, bool Enabled);

// A process-wide 100 ms hot-tracking timer of one kind of Flat control: made by the first
// control, freed by the last; every tick it ends the tracked control's hot state once the
// mouse is elsewhere. A control freed while tracked is forgotten first.
class THotTracker {
 public:
  void Attach();
  void Detach(TControl* Control);
  // Ends the former control's hot state; with an active application tracks Control (true).
  bool Track(TControl* Control, std::function<void()> EndHot);
  // Stops the timer when it works for Control.
  void Forget(TControl* Control);
  TControl* Tracked() const { return tracked_; }
  bool Running() const;

 private:
  void Tick();
  TTimer* timer_ = nullptr;
  TControl* tracked_ = nullptr;
  std::function<void()> endHot_;
  int users_ = 0;
};
// The Flat buttons' tracker and the speed buttons' own one.
THotTracker& ButtonTracker();
THotTracker& SpeedButtonTracker();

// What the Flat button and the speed button have in common, on the windowed or windowless
// control they stand on: the face colours, the glyph and its layout, the toggle group and the
// hot state. Writers repaint; a group change tells the parent's other buttons.
template <typename Base>
class TFlatFace : public Base {
 public:
  explicit TFlatFace(TComponent* AOwner) : Base(AOwner) {
    glyph_.OnChange = [this](TObject*) { this->Invalidate(); };
  }

  TColor ColorFocused() const { return colors_.Focused; }
  void SetColorFocused(TColor v) { SetFaceColor(colors_.Focused, v); }
  TColor ColorDown() const { return colors_.Down; }
  void SetColorDown(TColor v) { SetFaceColor(colors_.Down, v); }
  TColor ColorBorder() const { return colors_.Border; }
  void SetColorBorder(TColor v) { SetFaceColor(colors_.Border, v); }
  TColor ColorHighLight() const { return colors_.HighLight; }
  void SetColorHighLight(TColor v) { SetFaceColor(colors_.HighLight, v); }
  TColor ColorShadow() const { return colors_.Shadow; }
  void SetColorShadow(TColor v) { SetFaceColor(colors_.Shadow, v); }
  bool UseAdvColors() const { return useAdvColors_; }
  int AdvColorFocused() const { return advFocused_; }
  void SetAdvColorFocused(int v) { SetAdvColor(advFocused_, v); }
  int AdvColorDown() const { return advDown_; }
  void SetAdvColorDown(int v) { SetAdvColor(advDown_, v); }
  int AdvColorBorder() const { return advBorder_; }
  void SetAdvColorBorder(int v) { SetAdvColor(advBorder_, v); }
  FlatUtilitys::TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(FlatUtilitys::TTransparentMode v) {
    transparentMode_ = v;
    this->Invalidate();
  }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v) {
    if (v == groupIndex_) return;
    groupIndex_ = v;
    BroadcastGroup();
  }
  bool Down() const { return down_; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v) {
    if (v == allowAllUp_) return;
    allowAllUp_ = v;
    BroadcastGroup();
  }
  TBitmap* Glyph() { return &glyph_; }
  void SetGlyph(TBitmap* v) {
    glyph_.Assign(v);
    // Images side by side: as many as fit the height, when that is a whole number up to 4.
    const int w = glyph_.Width(), h = glyph_.Height();
    if (w > 0 && h > 0 && w % h == 0) numGlyphs_ = w / h > 4 ? 1 : w / h;
    this->Invalidate();
  }
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs v) {
    numGlyphs_ = std::clamp(v, 1, 4);
    this->Invalidate();
  }
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v) {
    layout_ = v;
    this->Invalidate();
  }
  int Margin() const { return margin_; }
  void SetMargin(int v) {
    if (v < -1) return;
    margin_ = v;
    this->Invalidate();
  }
  int Spacing() const { return spacing_; }
  void SetSpacing(int v) {
    spacing_ = v;
    this->Invalidate();
  }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  int Round() const { return round_; }

  TButtonState State() const { return state_; }
  bool Hot() const { return hot_; }

 protected:
  // With advanced colours, the focused, down and border colours follow Color.
  void UpdateColors() {
    if (!useAdvColors_) return;
    colors_.Focused = ::AdvancedColor(this->color_, colors_.Focused, advFocused_, false);
    colors_.Down = ::AdvancedColor(this->color_, colors_.Down, advDown_, true);
    colors_.Border = ::AdvancedColor(this->color_, colors_.Border, advBorder_, true);
    this->Invalidate();
  }
  // Tells the parent's controls that this button's group changed.
  void BroadcastGroup() {
    if (groupIndex_ == 0 || !this->parent_) return;
    TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
    this->parent_->Broadcast(m);
  }
  void SetHot(bool v) {
    if (v == hot_) return;
    hot_ = v;
    this->Invalidate();
  }

  TFlatColors colors_{clBtnFace, 14805739, 12965593, 8623776, clWhite, clBlack};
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

 private:
  void SetFaceColor(TColor& Field, TColor v) {
    Field = v;
    this->Invalidate();
  }
  void SetAdvColor(int& Field, int v) {
    Field = std::clamp(v, 0, 255);
    UpdateColors();
  }
};

// The published properties the Flat button and the speed button share.
template <typename T>
TClassBuilder<T>& PublishFlatFace(TClassBuilder<T>& b) {
  using TFlatMode = FlatUtilitys::TTransparentMode;
  return b
      .Str(
          "Caption", [](T* o) { return o->Caption(); }, [](T* o, const AnsiString& v) { o->SetCaption(v); })
      .Color(
          "ColorFocused", [](T* o) { return o->ColorFocused(); },
          [](T* o, TColor v) { o->SetColorFocused(v); })
      .Color(
          "ColorDown", [](T* o) { return o->ColorDown(); }, [](T* o, TColor v) { o->SetColorDown(v); })
      .Color(
          "ColorBorder", [](T* o) { return o->ColorBorder(); }, [](T* o, TColor v) { o->SetColorBorder(v); })
      .Color(
          "ColorHighLight", [](T* o) { return o->ColorHighLight(); },
          [](T* o, TColor v) { o->SetColorHighLight(v); })
      .Color(
          "ColorShadow", [](T* o) { return o->ColorShadow(); }, [](T* o, TColor v) { o->SetColorShadow(v); })
      .Bool(
          "UseAdvColors", [](T* o) { return o->UseAdvColors(); }, [](T* o, bool v) { o->SetUseAdvColors(v); })
      .Int(
          "AdvColorFocused", [](T* o) { return o->AdvColorFocused(); },
          [](T* o, int v) { o->SetAdvColorFocused(v); }, "TAdvColors")
      .Int(
          "AdvColorDown", [](T* o) { return o->AdvColorDown(); }, [](T* o, int v) { o->SetAdvColorDown(v); },
          "TAdvColors")
      .Int(
          "AdvColorBorder", [](T* o) { return o->AdvColorBorder(); },
          [](T* o, int v) { o->SetAdvColorBorder(v); }, "TAdvColors")
      .Enum(
          "TransparentMode", "TTransparentMode", {"tmAlways", "tmNotFocused", "tmNone"},
          [](T* o) { return o->TransparentMode(); },
          [](T* o, int v) { o->SetTransparentMode(static_cast<TFlatMode>(v)); })
      .Int(
          "GroupIndex", [](T* o) { return o->GroupIndex(); }, [](T* o, int v) { o->SetGroupIndex(v); })
      .Bool(
          "Down", [](T* o) { return o->Down(); }, [](T* o, bool v) { o->SetDown(v); })
      .Bool(
          "AllowAllUp", [](T* o) { return o->AllowAllUp(); }, [](T* o, bool v) { o->SetAllowAllUp(v); })
      .Object("Glyph", "TBitmap", [](T* o) -> TObject* { return o->Glyph(); })
      .Int(
          "NumGlyphs", [](T* o) { return o->NumGlyphs(); }, [](T* o, int v) { o->SetNumGlyphs(v); },
          "TNumGlyphs")
      .Enum(
          "Layout", "TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"},
          [](T* o) { return o->Layout(); }, [](T* o, int v) { o->SetLayout(static_cast<TButtonLayout>(v)); })
      .Int(
          "Margin", [](T* o) { return o->Margin(); }, [](T* o, int v) { o->SetMargin(v); })
      .Int(
          "Spacing", [](T* o) { return o->Spacing(); }, [](T* o, int v) { o->SetSpacing(v); })
      .Int(
          "ModalResult", [](T* o) { return o->ModalResult(); }, [](T* o, int v) { o->SetModalResult(v); },
          "TModalResult")
      .Int(
          "Round", [](T* o) { return o->Round(); }, [](T* o, int v) { o->SetRound(v); });
}

void Initialize();
void Finalize();

}  // namespace TFlatButtonUnit

class TFlatButton : public TFlatButtonUnit::TFlatFace<TCustomControl> {
 public:
  explicit TFlatButton(TComponent* AOwner);
  ~TFlatButton() override;
  AnsiString ClassName() const override { return "TFlatButton"; }

  void SetUseAdvColors(bool v);
  bool Default() const { return default_; }
  void SetDefault(bool v);
  void SetDown(bool v);
  const AnsiString& VKKey() const { return vkKey_; }
  void SetVKKey(const AnsiString& v);
  void SetRound(int v);

  // Run-time state.
  TRect TextBounds() const { return textBounds_; }
  TPoint GlyphPos() const { return glyphPos_; }

  // The next control of the owner's tab order after (or before) CurControl, going round;
  // CurControl itself is the last candidate.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool SameParent, bool CheckTabStop);
  // Moves the focus to the next tab stop, as OnSelectNext allows.
  void SelectNext(TWinControl* CurControl, bool GoForward, Word KeyCode);

  void Click() override;
  void Loaded() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Dispatch(TMessage& Message) override;

  TBeforeClick OnBeforeClick;
  TSelectNext OnSelectNext;
  TLeftRightKeyPressed OnLeftRightKeyPressed;
  TUpPressed OnUp;
  TDownPressed OnDown;
  TAlphaKeyPressed OnAlpha;
  // Asked first on every paint; Handled skips the button's own drawing.
  TOwnerDraw OnOwnerDraw;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void CNKeyDown(TMessage& m) override;

 private:
  void EndHot();
  void UpdateRegion();
  bool MouseOver();

  bool default_ = false;
  AnsiString vkKey_;
  bool focused_ = false, regionSet_ = false;
  TPoint regionSize_{0, 0};
  int regionRound_ = 0;
  TRect textBounds_{};
  TPoint glyphPos_{};
};
