/*
 * Asks the user for a file or an answer through the system's own dialogs, or through
 * ExecuteOpenDialogProc and MessageDlgProc, whose answers go back to the caller unchanged. Both
 * dialogs belong to the active form of Screen and do without an owner when that form has no
 * window. TOpenDialog keeps its settings in fields between calls and stores the chosen name there,
 * while MessageDlg works from its parameters alone.
 */
#include "platform/vcl/Dialogs.h"

#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/FaultPlan.h"
#include "platform/win/Files.h"

std::function<bool(TOpenDialog* Dialog)> ExecuteOpenDialogProc;
std::function<int(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)>
    MessageDlgProc;

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

// On the system's path fileName_ is both the proposal and the answer: it is replaced only after
// GetOpenFileNameW succeeds, so cancelling keeps the earlier name.
bool TOpenDialog::Execute() {
  if (ExecuteOpenDialogProc) return ExecuteOpenDialogProc(this);
  // The filter's '|' become the NULs the system reads; the list ends with two.
  std::wstring filter = ToWidePath(filter_);
  // "Text|*.txt" becomes Text, NUL, *.txt; the two NULs appended below then end the last pattern
  // and the list.
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring initial = ToWidePath(fileName_);
  // At most 32767 characters are copied into the zero-filled buffer, so the proposed name stays
  // terminated however long it is.
  initial.copy(file.data(), std::min(initial.size(), file.size() - 1));
  const std::wstring dir = ToWidePath(initialDir_), title = ToWidePath(title_);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()
                      ? Screen->ActiveForm()->Handle()
                      : nullptr;
  // The structure holds bare pointers into the local strings and the buffer, so these must live
  // until GetOpenFileNameW returns.
  ofn.lpstrFilter = filter_.empty() ? nullptr : filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return false;
  fileName_ = FromWidePath(file.data());
  return true;
}

// ---- Message dialog ----------------------------------------------------------------------------

namespace {

// Compares whole sets, so the order of the buttons does not matter, but [mbYes] alone matches no
// entry and raises.
UINT MessageBoxButtons(TMsgDlgButtons buttons) {
  const struct {
    TMsgDlgButtons set;
    UINT flags;
  } boxes[] = {
      {{mbOK}, MB_OK},
      {{mbOK, mbCancel}, MB_OKCANCEL},
      {{mbYes, mbNo}, MB_YESNO},
      {{mbYes, mbNo, mbCancel}, MB_YESNOCANCEL},
      {{mbRetry, mbCancel}, MB_RETRYCANCEL},
      {{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE},
  };
  for (const auto& b : boxes)
    if (b.set == buttons) return b.flags;
  throw EInvalidOperation("Diese Schaltflächen kann das Meldungsfenster nicht zeigen");
}

}  // namespace

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  if (MessageDlgProc) return MessageDlgProc(Msg, DlgType, Buttons, HelpCtx);
  // An unsupported set raises here, before anything is shown; with MessageDlgProc set this line is
  // not reached and any set is accepted.
  UINT flags = MessageBoxButtons(Buttons) | MB_DEFBUTTON1;
  AnsiString caption;
  switch (DlgType) {
    case mtWarning:
      flags |= MB_ICONWARNING;
      caption = "Warnung";
      break;
    case mtError:
      flags |= MB_ICONERROR;
      caption = "Fehler";
      break;
    case mtInformation:
      flags |= MB_ICONINFORMATION;
      caption = "Information";
      break;
    case mtConfirmation:
      flags |= MB_ICONQUESTION;
      caption = "Bestätigen";
      break;
    case mtCustom:
      caption = Application ? Application->Title() : AnsiString();
      break;
  }
  HWND owner = Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()
                   ? Screen->ActiveForm()->Handle()
                   : nullptr;
  // Without an owner the box disables every window of the thread, as a modal form does.
  if (!owner) flags |= MB_TASKMODAL;
#ifdef GLAS_FAULTS
  // An answer other than 0 takes the place of the box; 0 lets the real one appear.
  if (const int logged = faults::MessageBoxAnswer(caption, Msg, flags)) return logged;
#endif
  const WideString text = AnsiToWide(Msg), title = AnsiToWide(caption);
  // The box's answer is returned unconverted, so the modal result constants must have the same
  // numbers as IDOK, IDCANCEL, IDYES and the rest.
  const int answer = MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text.c_str()),
                                 reinterpret_cast<LPCWSTR>(title.c_str()), flags);
  // Only a box that could not be made answers 0: nothing was confirmed.
  return answer == 0 ? mrCancel : answer;
}
