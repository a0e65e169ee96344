#include "glasscalc/UCalcModuleForm.h"

THostDataView::THostDataView(TComponent* AOwner) : TWinControl(AOwner) {
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
  tabStop_ = true;
}

void THostDataView::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, L"EDIT");
  Params.Style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

TFCalcModule::TFCalcModule(TComponent* AOwner) : TCustomCalc(AOwner) {
  SetCaption("Glas");
  SetBounds(0, 0, 420, 240);
  HostDataView = new THostDataView(this);
  HostDataView->SetParent(this);
  HostDataView->SetAlign(alClient);
}

AnsiString TFCalcModule::GetPlacementSection() { return "Glas"; }

void TFCalcModule::ProcessHostData(Integer Mode) {
  TCustomCalc::ProcessHostData(Mode);
  HostDataView->SetText(HostDataList->Text());
}
