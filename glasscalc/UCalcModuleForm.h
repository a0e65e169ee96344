// The module's window until the main dialog takes its place: the base form's host link,
// with the host data shown as text.
#pragma once

#include "hostlink/UCustomCalc.h"
#include "platform/vcl/Controls.h"

// A read-only multi-line text field over the system's edit control.
class THostDataView : public TWinControl {
 public:
  explicit THostDataView(TComponent* AOwner);
  AnsiString ClassName() const override { return "THostDataView"; }

 protected:
  void CreateParams(TCreateParams& Params) override;
};

class TFCalcModule : public TCustomCalc {
 public:
  explicit TFCalcModule(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFCalcModule"; }

  AnsiString GetPlacementSection() override;
  // The base behaviour, then the lines of the host data in the text field.
  void ProcessHostData(Integer Mode) override;

  THostDataView* HostDataView = nullptr;
};
