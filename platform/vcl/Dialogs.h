// The platform's common dialogs: the file-open dialog.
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
