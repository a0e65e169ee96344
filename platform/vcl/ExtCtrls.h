// The timer, the panel and the helper window behind them.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/vcl/Controls.h"
#include "platform/win/UtilWindow.h"

// A hidden window whose messages go to Proc as TMessage; DeallocateHWnd frees it.
HWND AllocateHWnd(std::function<void(TMessage&)> Proc);

// Calls OnTimer repeatedly from the message loop while Enabled is true and Interval is not 0.
// Ticks arrive as window messages, so none come while the thread handles no messages.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  AnsiString ClassName() const override { return "TTimer"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal v);
  std::function<void(TObject*)> OnTimer;

 protected:
  // Runs once per tick and calls OnTimer. An override that does not call it suppresses the event;
  // exceptions from either are reported with this timer as sender.
  virtual void Timer();

 private:
  void UpdateTimer();
  HWND window_ = nullptr;
  // enabled_ is what the caller asked for, running_ whether a system timer exists. They differ at
  // interval 0 or after SetTimer failed.
  bool enabled_ = true, running_ = false;
  // In milliseconds, as SetTimer expects.
  Cardinal interval_ = 1000;
};

// The values index the table of text flags in TCustomPanel::Paint; reordering them changes how
// captions are aligned.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// taLeftJustify or taRightJustify only: the side of a check box's box.
using TLeftRight = TAlignment;
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
using TBevelCut = TPanelBevel;

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  AnsiString ClassName() const override { return "TCustomPanel"; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TPanelBevel BevelInner() const { return bevelInner_; }
  void SetBevelInner(TPanelBevel v);
  TPanelBevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TPanelBevel v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool v);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void Dispatch(TMessage& m) override;

 private:
  TAlignment alignment_ = taCenter;
  TPanelBevel bevelInner_ = bvNone, bevelOuter_ = bvRaised;
  // Applies to the inner and the outer bevel alike.
  int bevelWidth_ = 1;
  bool showCaption_ = true;
};

class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
  AnsiString ClassName() const override { return "TPanel"; }
};

namespace extctrls {
void Initialize();
void Finalize();
}  // namespace extctrls
