/*
 * Keeps integer settings in the MODE section of an INI file and looks after two things that last
 * for one program run. The setting functions open the file anew for each call and swallow errors:
 * a failed read returns the defaults, a failed write is dropped. Initialize makes the run's id
 * and, under a debugger, takes the drop-target properties off another program's windows; Finalize
 * puts them back and deletes the run's temporary folder.
 */
#include "core/UUserMode.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/UFileTools.h"
#include "core/UProcessTools.h"
#include "core/Ustrutils.h"

AnsiString UserModeFolder;
AnsiString UserModeFileName = "UserMode.INI";
AnsiString RunId;
AnsiString RunTempFolder;
Byte DebugHook = 0;

namespace {

const char kSection[] = "MODE";
const wchar_t kDropTargetProp[] = L"OleDropTargetInterface";

// (window, stored property value); made on first use.
std::unique_ptr<std::vector<std::pair<HWND, HANDLE>>> g_dropTargets;

void TakeDropTarget(HWND wnd) {
  // The value is fetched before the property is removed, because the list needs it for putting the
  // property back later.
  HANDLE value = GetPropW(wnd, kDropTargetProp);
  if (!value) return;
  RemovePropW(wnd, kDropTargetProp);
  if (!g_dropTargets) g_dropTargets = std::make_unique<std::vector<std::pair<HWND, HANDLE>>>();
  g_dropTargets->emplace_back(wnd, value);
}

// Frees the engine; a save that fails on the way is dropped like every other failure.
void FreeQuietly(TFastIniFile* ini) {
  try {
    delete ini;
  } catch (...) {
  }
}

}  // namespace

TFastIniFile* OpenUserModeIni(const AnsiString& folder) {
  // The folder passed in wins, then UserModeFolder, then the program's own folder. The caller owns
  // the returned object and must free it.
  AnsiString dir = !folder.empty() ? folder : !UserModeFolder.empty() ? UserModeFolder : ExeFolder();
  return new TFastIniFile(AddTrailingBackslash(dir) + UserModeFileName);
}

void WriteUserModes(const std::vector<std::pair<AnsiString, Integer>>& values, const AnsiString& folder) {
  TFastIniFile* ini = nullptr;
  try {
    ini = OpenUserModeIni(folder);
    for (const auto& [name, value] : values)
      if (!name.empty()) ini->WriteInteger(kSection, name, value);
    ini->UpdateFile();
  } catch (...) {
    if (ini) ini->Clear();  // nothing left to save on the way out
  }
  FreeQuietly(ini);
}

void WriteUserMode(const AnsiString& name, Integer value, const AnsiString& folder) {
  if (!name.empty()) WriteUserModes({{name, value}}, folder);
}

void ReadUserModes(std::vector<std::pair<AnsiString, Integer>>& values, const AnsiString& folder) {
  TFastIniFile* ini = nullptr;
  // Works on a copy, so an error halfway through leaves all of the caller's defaults unchanged
  // instead of a mixture.
  std::vector<std::pair<AnsiString, Integer>> read = values;
  try {
    ini = OpenUserModeIni(folder);
    for (auto& [name, value] : read)
      if (!name.empty()) value = ini->ReadInteger(kSection, name, value);
  } catch (...) {
    // A failed read answers the defaults and leaves the file alone.
    FreeQuietly(ini);
    return;
  }
  FreeQuietly(ini);
  values = std::move(read);
}

Integer ReadUserMode(const AnsiString& name, Integer def, const AnsiString& folder, bool writeBack) {
  if (name.empty()) return def;
  Integer value = def;
  TFastIniFile* ini = nullptr;
  try {
    ini = OpenUserModeIni(folder);
    value = ini->ReadInteger(kSection, name, def);
  } catch (...) {
    // A failed read answers the default and leaves the file alone.
    FreeQuietly(ini);
    return def;
  }
  FreeQuietly(ini);
  // Runs after the first object is freed, so two are not open on the same file. A missing entry is
  // thereby created with the default; a failed read has already returned.
  if (writeBack) WriteUserMode(name, value, folder);
  return value;
}

void RunTempFolderInit() {
  RunTempFolder.clear();
  RunId = SanitizeFileName(NewGUIDText(), true);
}

void RunTempFolderDone() {
  if (!RunTempFolder.empty()) {
    // Errors are swallowed so that a folder that cannot be deleted does not stop the exit.
    try {
      DeleteFolderTree(RunTempFolder, true);
    } catch (...) {
    }
  }
  RunId.clear();
  RunTempFolder.clear();
}

void DebuggerDropTargetsInit() {
  if (DebugHook == 0) return;
  HWND builder = FindWindowW(L"TAppBuilder", nullptr);
  if (!builder) return;
  TakeDropTarget(builder);
  // Visits nested child windows too; returning TRUE keeps the enumeration going.
  EnumChildWindows(
      builder,
      [](HWND w, LPARAM) -> BOOL {
        TakeDropTarget(w);
        return TRUE;
      },
      0);
}

void DebuggerDropTargetsDone() {
  if (!g_dropTargets) return;
  // A window may have closed in the meantime, so each handle is checked first.
  for (const auto& [wnd, value] : *g_dropTargets)
    if (IsWindow(wnd)) SetPropW(wnd, kDropTargetProp, value);
  g_dropTargets.reset();
}

int DebuggerDropTargetCount() { return g_dropTargets ? static_cast<int>(g_dropTargets->size()) : 0; }

namespace uusermode {
void Initialize() {
  RunTempFolderInit();
  DebuggerDropTargetsInit();
}
void Finalize() {
  // Undoes the steps of Initialize in reverse order.
  DebuggerDropTargetsDone();
  RunTempFolderDone();
}
}  // namespace uusermode
