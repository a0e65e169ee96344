// Plays the host's side of the shared order map for the tests: creates the named mapping,
// puts a table stream at its start, tells the test it is ready, waits until the test is
// done, and answers through its exit code whether it sees what the test wrote back.
//   MapHost <mapping> <size> <ready event> <done event> <expected file>
// Exit codes: 0 seen as expected, 2 content differs, 3 bad use or setup failure.
// A second form puts the bytes of a file at the area's start instead and, once the test is
// done, writes the whole area into a file for the test to compare:
//   MapHost serve <mapping> <size> <table file> <ready event> <done event> <dump file>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string ReadFile(const wchar_t* name) {
  std::string out;
  FILE* f = _wfopen(name, L"rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

bool WriteWholeFile(const wchar_t* name, const char* data, size_t size) {
  FILE* f = _wfopen(name, L"wb");
  if (!f) return false;
  const bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

int Serve(wchar_t** argv) {
  const unsigned long size = wcstoul(argv[3], nullptr, 10);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, argv[2]);
  if (!mapping) return 3;
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return 3;
  const std::string table = ReadFile(argv[4]);
  if (table.size() > size) return 3;
  std::memcpy(view, table.data(), table.size());
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[5]);
  HANDLE done = OpenEventW(SYNCHRONIZE, FALSE, argv[6]);
  if (!ready || !done) return 3;
  SetEvent(ready);
  if (WaitForSingleObject(done, 60000) != WAIT_OBJECT_0) return 3;
  const bool written = WriteWholeFile(argv[7], view, size);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return written ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 8 && std::wstring(argv[1]) == L"serve") return Serve(argv);
  if (argc != 6) return 3;
  const unsigned long size = wcstoul(argv[2], nullptr, 10);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, argv[1]);
  if (!mapping) return 3;
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return 3;
  const char table[] = "\"Ident\",\"ValueA\",\"ValueB\",\r\n\"CPID\",,\"4711\",\r\n\"Netto\",,\"1\",\r\n";
  std::memcpy(view, table, sizeof table - 1);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
  HANDLE done = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
  if (!ready || !done) return 3;
  SetEvent(ready);
  if (WaitForSingleObject(done, 30000) != WAIT_OBJECT_0) return 3;
  const std::string expected = ReadFile(argv[5]);
  if (expected.empty() || expected.size() > size) return 3;
  if (std::memcmp(view, expected.data(), expected.size()) != 0) return 2;
  for (unsigned long i = static_cast<unsigned long>(expected.size()); i < size; ++i)
    if (view[i] != 0) return 2;
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return 0;
}
