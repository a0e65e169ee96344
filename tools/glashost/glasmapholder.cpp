// glasmapholder: keeps a host's shared order map alive after the host has gone, as a second
// program of the suite that has it open would, and writes the area into a file on cue.
//
//   glasmapholder.exe NAME SIZE DUMPFILE CUEFILE
//
// Opens the mapping NAME (read access, not inheritable), views SIZE bytes and creates
// DUMPFILE + ".held" to say so. Once CUEFILE exists it writes the area as it is then into
// DUMPFILE and ends with 0; 1 for wrong arguments, 2 when the map cannot be opened or
// viewed, 3 when DUMPFILE cannot be written.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

bool WriteFileBytes(const std::wstring& path, const void* data, DWORD size) {
  HANDLE f =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, data, size, &written, nullptr) && written == size;
  return CloseHandle(f) && ok;
}

}  // namespace

int wmain() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 5) return 1;
  const std::wstring name = argv[1], dump = argv[3], cue = argv[4];
  wchar_t* end = nullptr;
  const unsigned long size = wcstoul(argv[2], &end, 10);
  LocalFree(argv);
  if (!end || *end != 0 || size == 0) return 1;
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  if (!mapping) return 2;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  if (!view) return 2;
  if (!WriteFileBytes(dump + L".held", "", 0)) return 3;
  while (GetFileAttributesW(cue.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  const int status = WriteFileBytes(dump, view, size) ? 0 : 3;
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return status;
}
