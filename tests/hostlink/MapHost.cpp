// Plays the host's side of the shared order map for the tests: creates the named mapping,
// puts a table stream at its start, tells the test it is ready, waits until the test is
// done, and answers through its exit code whether it sees what the test wrote back.
//   MapHost <mapping> <size> <ready event> <done event> <expected file>
// Exit codes: 0 seen as expected, 2 content differs, 3 bad use or setup failure.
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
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
