// Keeps the desktop of a test run's Wine prefix up. Wine starts the desktop process with the
// first program that needs a window, and that process keeps the program's output open for as
// long as any program uses the desktop: a test that happened to be first would make the test
// runner wait for its output to end until the whole run is over. Started once by the run's
// set-up, with its output elsewhere, this program brings the desktop up itself, tells so by
// creating the file named by its argument, and stays a user of the desktop until the run's
// Wine server is stopped.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  if (!GetDesktopWindow()) return 1;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv && argc > 1) {
    HANDLE ready =
        CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  }
  Sleep(INFINITE);
  return 0;
}
