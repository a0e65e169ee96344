/*
 * Puts four animated cursors from the program's resources into the screen's cursor table and
 * switches between the busy and the default cursor. Showing or hiding loads them first; each
 * resource goes through a short-lived file, because the Windows call used here loads a cursor from
 * a path. The flag g_loaded keeps this to one pass until Finalize empties the four entries.
 */
#include "core/UBusyCursors.h"

#include <windows.h>

#include "core/UFileTools.h"
#include "core/Ustrutils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Files.h"

namespace {

bool g_loaded = false;

const struct {
  const char* name;
  int id;
} kCursors[] = {{"crCursor_ajax01", crCursor_ajax01},
                {"crCursor_ajax02", crCursor_ajax02},
                {"crCursor_ajax03", crCursor_ajax03},
                {"crCursor_ajax04", crCursor_ajax04}};

// Writes bytes into a file that did not exist before; false when it did or on failure.
bool WriteNewFile(const AnsiString& fileName, const void* data, DWORD size) {
  const std::wstring name = ToWidePath(fileName);
  HANDLE file =
      CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data, size, &written, nullptr) && written == size;
  // The file was opened without sharing, so it has to be closed before it can be deleted here or
  // read by LoadCursorFromFileW.
  CloseHandle(file);
  if (!ok) DeleteFileW(name.c_str());
  return ok;
}

}  // namespace

void LoadAniCursorResource(const AnsiString& Name, int Id) {
  try {
    const std::wstring name = ToWidePath(Name);
    HRSRC info =
        FindResourceExW(nullptr, L"RT_ANICURSOR", name.c_str(), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    if (!info) return;
    HGLOBAL loaded = LoadResource(nullptr, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(nullptr, info);
    if (!data || size == 0) return;
    // A name of our own making; one that exists already (another process's) is not reused.
    for (int attempt = 0; attempt < 5; ++attempt) {
      const AnsiString fileName = TempSubFolder("XCURSOR") + IntToStr(NewGUIDHash()) + ".ani";
      // Only a failed write leads to another name, five tries at most; once written, the file is
      // loaded once and the loop ends even without a cursor.
      if (!WriteNewFile(fileName, data, size)) continue;
      const std::wstring wide = ToWidePath(fileName);
      HCURSOR cursor = LoadCursorFromFileW(wide.c_str());
      DeleteFileIfExists(fileName);
      if (cursor && Screen) Screen->SetCursors(Id, cursor);
      return;
    }
  } catch (...) {
    // Without its cursor the id shows the default one.
  }
}

void LoadBusyCursors() {
  if (g_loaded) return;
  // Set before loading, so a cursor that fails is not tried again on each call.
  g_loaded = true;
  for (const auto& c : kCursors) LoadAniCursorResource(c.name, c.id);
}

bool BusyCursorsLoaded() { return g_loaded; }

void ShowBusyCursor() {
  LoadBusyCursors();
  if (Screen) Screen->SetCursor(crBusyCursor);
}

void HideBusyCursor() {
  LoadBusyCursors();
  if (Screen) Screen->SetCursor(crDefault);
}

namespace UBusyCursors {

void Finalize() {
  if (!g_loaded) return;
  if (Screen)
    for (const auto& c : kCursors) Screen->SetCursors(c.id, nullptr);
  g_loaded = false;
}

}  // namespace UBusyCursors
