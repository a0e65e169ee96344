/*
 * Passes shell requests to Windows through one replaceable object: ShellFace() gives the system's
 * implementation unless another is set. Names are widened first, and the calls that open documents
 * or folders set up COM around themselves. An index from FileIconIndex belongs to the list that
 * SystemImageList gives for the same size, and DrawImageListIcon can draw from that pair.
 */
#include "platform/win/Shell.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win/Files.h"

namespace {
TShellFace g_systemShell;
TShellFace* g_shell = &g_systemShell;

std::wstring Wide(const AnsiString& text) { return ToWidePath(text); }
}  // namespace

TShellFace& ShellFace() { return *g_shell; }
void SetShellFace(TShellFace* face) { g_shell = face ? face : &g_systemShell; }

intptr_t TShellFace::Execute(HWND parent, const AnsiString& operation, const AnsiString& file,
                             const AnsiString& parameters, const AnsiString& directory, int show) {
  const std::wstring op = Wide(operation), f = Wide(file), p = Wide(parameters), d = Wide(directory);
  // Shell extensions behind ShellExecute need COM on the calling thread.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const intptr_t result = reinterpret_cast<intptr_t>(ShellExecuteW(parent, op.empty() ? nullptr : op.c_str(),
                                                                   f.c_str(), p.empty() ? nullptr : p.c_str(),
                                                                   d.empty() ? nullptr : d.c_str(), show));
  // S_FALSE, meaning COM was already set up on this thread, also counts as success and needs its
  // own release; a refused change of threading mode must not be released.
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

intptr_t TShellFace::AssociatedProgram(const AnsiString& file, AnsiString& program) {
  wchar_t buffer[MAX_PATH] = {};
  const std::wstring f = Wide(file);
  const intptr_t result = reinterpret_cast<intptr_t>(FindExecutableW(f.c_str(), nullptr, buffer));
  program = result > 32 ? FromWidePath(buffer) : AnsiString();
  return result;
}

bool TShellFace::OpenFolderAndSelect(const AnsiString& path) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  const std::wstring p = Wide(path);
  if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(p.c_str())) {
    // With no child items given, the item itself is selected in its parent folder.
    ok = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
    ILFree(item);
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

int TShellFace::FileIconIndex(const AnsiString& path, bool large) {
  const std::wstring p = Wide(path);
  SHFILEINFOW info{};
  UINT flags = SHGFI_SYSICONINDEX | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
  DWORD attributes = GetFileAttributesW(p.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A name that does not exist gets the icon of its kind.
    flags |= SHGFI_USEFILEATTRIBUTES;
    // The name alone then decides: a missing report.txt gets the icon of text files.
    attributes = FILE_ATTRIBUTE_NORMAL;
  }
  if (!SHGetFileInfoW(p.c_str(), attributes, &info, sizeof(info), flags)) return -1;
  return info.iIcon;
}

HIMAGELIST TShellFace::SystemImageList(bool large) {
  SHFILEINFOW info{};
  const UINT flags =
      SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
  // With SHGFI_SYSICONINDEX the return value is the list itself; x.txt need not exist, because
  // only the given attributes are used.
  return reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"x.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), flags));
}

bool DrawImageListIcon(HDC dc, HIMAGELIST list, int index, int x, int y, int width, int height) {
  if (!list || index < 0) return false;
  // This makes a new icon, which is ours to destroy after drawing.
  HICON icon = ImageList_GetIcon(list, index, ILD_TRANSPARENT);
  if (!icon) return false;
  const bool ok = DrawIconEx(dc, x, y, icon, width, height, 0, nullptr, DI_NORMAL) != FALSE;
  DestroyIcon(icon);
  return ok;
}
