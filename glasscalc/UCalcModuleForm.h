// The module's window until the main dialog takes its place: the document modules' base
// form (host link, shared order map, document context), with the document context and the
// host's position rows shown as text.
#pragma once

#include "hostlink/UCalcBasisPipeClass.h"
#include "platform/vcl/Controls.h"

// A read-only multi-line text field over the system's edit control.
class THostDataView : public TWinControl {
 public:
  explicit THostDataView(TComponent* AOwner);
  AnsiString ClassName() const override { return "THostDataView"; }

 protected:
  void CreateParams(TCreateParams& Params) override;
};

// The document context as lines of text ("Key: value", CR LF after each).
AnsiString DocumentContextText(const TBasisParameter& P);

class TFCalcModule : public TCalcBasisPipeClass {
 public:
  explicit TFCalcModule(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFCalcModule"; }

  void FormCreate(TObject* Sender) override;
  AnsiString GetPlacementSection() override;
  // The base behaviour; once the document was read whole, its context and the map's rows
  // ("DATA", decompressed when the host packed it) in the text field.
  void ProcessHostData(Integer Mode) override;

  THostDataView* HostDataView = nullptr;
};
