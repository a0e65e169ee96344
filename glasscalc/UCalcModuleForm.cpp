#include "glasscalc/UCalcModuleForm.h"

TFCalcModule::TFCalcModule(TComponent* AOwner) : TCustomCalc(AOwner) {
  SetCaption("Glas");
  SetBounds(0, 0, 420, 240);
  LabelHostData = new TLabel(this);
  LabelHostData->SetParent(this);
  LabelHostData->SetAlign(alClient);
  LabelHostData->SetWordWrap(true);
  LabelHostData->SetCaption("Keine Auftragsdaten");
}

AnsiString TFCalcModule::GetPlacementSection() { return "Glas"; }

void TFCalcModule::ProcessHostData(Integer Mode) {
  TCustomCalc::ProcessHostData(Mode);
  hostDataSeen_ = true;
  LabelHostData->SetCaption(HostDataList->Text());
}

void TFCalcModule::FormCloseQuery(TObject* Sender, bool& CanClose) {
  if (hostDataSeen_) SendDone6067();
  TCustomCalc::FormCloseQuery(Sender, CanClose);
}
