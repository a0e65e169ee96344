// The stranger of the pipe_window fuzz target: another process that posts messages to the
// pipe client's window.
//   fuzz_pipe_poster.exe WINDOW MSG:WPARAM:LPARAM ...   (numbers in hex)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_pipe_poster WINDOW MSG:WPARAM:LPARAM ...\n");
    return 2;
  }
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[1], nullptr, 16)));
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const auto msg = static_cast<UINT>(std::strtoul(argv[i], &end, 16));
    if (*end != ':') return 2;
    const auto wParam = static_cast<WPARAM>(std::strtoull(end + 1, &end, 16));
    if (*end != ':') return 2;
    const auto lParam = static_cast<LPARAM>(std::strtoull(end + 1, &end, 16));
    PostMessageW(window, msg, wParam, lParam);
  }
  return 0;
}
