// The module's window until the main dialog takes its place: the base form's host link,
// with the host data shown as text.
#pragma once

#include "hostlink/UCustomCalc.h"
#include "platform/vcl/StdCtrls.h"

class TFCalcModule : public TCustomCalc {
 public:
  explicit TFCalcModule(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFCalcModule"; }

  AnsiString GetPlacementSection() override;
  void ProcessHostData(Integer Mode) override;
  // Tells the host which data it worked on before saying it closes.
  void FormCloseQuery(TObject* Sender, bool& CanClose) override;

  TLabel* LabelHostData = nullptr;

 private:
  bool hostDataSeen_ = false;
};
