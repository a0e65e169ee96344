#include "platform/vcl/Dialogs.h"

#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Files.h"

std::function<bool(TOpenDialog* Dialog)> ExecuteOpenDialogProc;

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
  if (ExecuteOpenDialogProc) return ExecuteOpenDialogProc(this);
  // The filter's '|' become the NULs the system reads; the list ends with two.
  std::wstring filter = ToWidePath(filter_);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring initial = ToWidePath(fileName_);
  initial.copy(file.data(), std::min(initial.size(), file.size() - 1));
  const std::wstring dir = ToWidePath(initialDir_), title = ToWidePath(title_);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()
                      ? Screen->ActiveForm()->Handle()
                      : nullptr;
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
