/*
 * Fills a read-only text window with the document context and the host's position rows. The
 * inherited form does the reading; ProcessHostData lets it finish and then writes the result as
 * one text, so the window changes only after the document was read.
 */
#include "glasscalc/UCalcModuleForm.h"

THostDataView::THostDataView(TComponent* AOwner) : TWinControl(AOwner) {
  controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
  tabStop_ = true;
}

void THostDataView::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Must follow the inherited call, which fills Params anew; the system's edit class and the
  // styles below then build on its values.
  CreateSubClass(Params, L"EDIT");
  Params.Style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

AnsiString DocumentContextText(const TBasisParameter& P) {
  AnsiString text;
  // A multi-line edit control breaks lines at CR LF, not at a lone LF.
  auto line = [&](const AnsiString& key, const AnsiString& value) { text += key + ": " + value + "\r\n"; };
  line("Karte", P.MapName);
  line("Vorgang", IntToStr(P.CPID) + (P.IDENTITY.empty() ? AnsiString() : " (" + P.IDENTITY + ")"));
  line("Kunde", P.ADRESSNAME + " (Adresse " + IntToStr(P.CPAdressID) + ")");
  line("Datum", P.DATE);
  line("Preise", AnsiString(P.Netto ? "netto" : "brutto") + (P.DM ? ", DM" : ""));
  line("Steuer", FloatToStr(P.CPSTEUERHIGH) + " / " + FloatToStr(P.CPSTEUERLOW));
  line("Datenbank", P.ConnectPath);
  line("Kalkulation", P.Browse ? "nur ansehen" : "bearbeiten");
  return text;
}

TFCalcModule::TFCalcModule(TComponent* AOwner) : TCalcBasisPipeClass(AOwner) {
  SetCaption("Glas");
  SetBounds(0, 0, 520, 360);
  HostDataView = new THostDataView(this);
  HostDataView->SetParent(this);
  HostDataView->SetAlign(alClient);
}

void TFCalcModule::FormCreate(TObject* Sender) {
  TCalcBasisPipeClass::FormCreate(Sender);
  // Rows keep their long texts only with the second line, which must be on before the rows
  // arrive.
  if (IPositionGrid* grid = OrderGrid()) grid->SetUseSecondLine(true);
}

AnsiString TFCalcModule::GetPlacementSection() { return "Glas"; }

void TFCalcModule::ProcessHostData(Integer Mode) {
  TCalcBasisPipeClass::ProcessHostData(Mode);
  if (!HostDataRead) return;
  AnsiString text = DocumentContextText(BasisParameter) + "Positionen:\r\n";
  // Locate must come first, as it puts the map on the row to read; without a DATA row the heading
  // stands alone.
  if (MapKM->Locate("Ident", "DATA")) text += BlobText(ReadBlob().get());
  HostDataView->SetText(text);
}
