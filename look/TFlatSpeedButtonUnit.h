// The windowless twin of the Flat button: no focus and no keys, painted straight on its
// parent, with an action and a hot-tracking timer of its own.
#pragma once

#include <memory>

#include "look/TFlatButtonUnit.h"
#include "platform/vcl/ActnList.h"

class TFlatSpeedButton : public TFlatButtonUnit::TFlatFace<TGraphicControl> {
 public:
  explicit TFlatSpeedButton(TComponent* AOwner);
  ~TFlatSpeedButton() override;
  AnsiString ClassName() const override { return "TFlatSpeedButton"; }

  void SetUseAdvColors(bool v);
  void SetDown(bool v);
  // Clamped to 0..100; at run time each change also grows the button by one pixel each way.
  void SetRound(int v);
  TBasicAction* Action() const { return actionLink_.Action(); }
  void SetAction(TBasicAction* v) { actionLink_.SetAction(v); }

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
  TActionLink actionLink_;
};

namespace TFlatSpeedButtonUnit {
void Initialize();
void Finalize();
}  // namespace TFlatSpeedButtonUnit
