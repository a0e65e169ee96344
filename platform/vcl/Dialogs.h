// The platform's common dialogs: the file-open dialog and the message dialog.
#pragma once

#include <functional>

#include "platform/rtl/Classes.h"

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  AnsiString ClassName() const override { return "TOpenDialog"; }

  // "text|patterns|text|patterns", patterns separated by ';'.
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& v) { filter_ = v; }
  const AnsiString& FileName() const { return fileName_; }
  void SetFileName(const AnsiString& v) { fileName_ = v; }
  const AnsiString& InitialDir() const { return initialDir_; }
  void SetInitialDir(const AnsiString& v) { initialDir_ = v; }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& v) { title_ = v; }

  // Shows the dialog (GetOpenFileNameW, or ExecuteOpenDialogProc when set); true when the
  // user chose a file, which is then FileName.
  virtual bool Execute();

 private:
  AnsiString filter_, fileName_, initialDir_, title_;
};

// Tests answer the dialog here instead of showing it.
extern std::function<bool(TOpenDialog* Dialog)> ExecuteOpenDialogProc;

// ---- Message dialog ----------------------------------------------------------------------------

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = TSmallSet<TMsgDlgBtn>;

// Asks Msg with the buttons in the system's message box (owned by the active form) and
// returns the modal result of the button chosen (mrOk, mrCancel, mrYes ...); closing the box
// answers as its cancel button. The box's caption names the type ("Bestätigen" ...; the
// application's title for mtCustom), the first button is the default. The box offers the
// sets [mbOK], [mbOK, mbCancel], [mbYes, mbNo], [mbYes, mbNo, mbCancel], [mbRetry, mbCancel]
// and [mbAbort, mbRetry, mbIgnore]; another set raises EInvalidOperation. HelpCtx is kept
// for the callers' sake; no help is shown.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// Tests answer the dialog here instead of showing it.
extern std::function<int(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)>
    MessageDlgProc;
