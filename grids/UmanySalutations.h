// The dialog "Auswahl": a list of salutation lines to choose one from, sized to its lines.
#pragma once

// The system headers first: the string lists keep one name for GetObject in every unit.
#include <windows.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TFlatButton;

class TManySalutationsFrm : public TForm {
 public:
  explicit TManySalutationsFrm(TComponent* AOwner);
  AnsiString ClassName() const override { return "TManySalutationsFrm"; }

  TListBox* LB;
  TPanel* Panel1;
  TFlatButton* fclose;

  // Enter, a double click and "Einfügen" end the dialog with OK when a line is selected,
  // else with Cancel; Esc cancels.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void Choose(TObject* Sender);
};
