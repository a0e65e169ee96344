/*
 * Checks the path helpers, a message pump limited to painting, and the start of child processes.
 * The pump test counts paints through an int whose address the window carries in GWLP_USERDATA.
 * The process tests steer the echo program through environment variables: it writes the arguments
 * it received to the file named in GLAS_ECHO_OUT, and ReadEcho turns those bytes back into a list
 * to compare.
 */
#include <gtest/gtest.h>

#include "core/UFileTools.h"
#include "core/UProcessTools.h"
#include "platform/win/TestFolder.h"

namespace {

// The lone "d" is taken as a drive and becomes "d:\", whereas "ä" just gets the backslash. "D:"
// stays as it is.
TEST(ProcessTools, TrailingBackslashAndModuleFolder) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"d", "d:\\"},
      {"D:", "D:"},
      {"C:\\Suite\\", "C:\\Suite\\"},
      {"C:\\Suite", "C:\\Suite\\"},
      {"ä", "ä\\"},
      {"12", "12\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddTrailingBackslash(c.in), c.out) << c.in;
  EXPECT_EQ(ModuleExeFolder(), ExtractFilePath(ModuleFileName()));
  EXPECT_EQ(ModuleExeFolder().back(), '\\');
}

// BeginPaint and EndPaint validate the window; without them WM_PAINT would be generated again and
// again. The counter's address has to be stored before the first paint, so the test sets it ahead
// of ShowWindow.
LRESULT CALLBACK CountPaints(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(wnd, &ps);
    EndPaint(wnd, &ps);
    auto* count = reinterpret_cast<int*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    ++*count;
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

TEST(ProcessTools, PumpPaintMessagesPaintsOnlyAndKeepsTheQuit) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountPaints;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"GlasPaintCounter";
  RegisterClassW(&wc);
  HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  int paints = 0;
  SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&paints));
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  PumpPaintMessages();
  InvalidateRect(wnd, nullptr, TRUE);
  const int before = paints;
  PostMessageW(wnd, WM_USER + 7, 0, 0);
  PumpPaintMessages();
  EXPECT_EQ(paints, before + 1);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, wnd, WM_USER + 7, WM_USER + 7, PM_REMOVE)) << "other messages stay queued";

  InvalidateRect(wnd, nullptr, TRUE);
  // PeekMessage can return WM_QUIT even when filtered for paint messages, so the pump has to hand
  // it back, exit code 3 included.
  PostQuitMessage(3);
  PumpPaintMessages();
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(wnd);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

using RunProcessTest = TempFolderTest;

// Each argument is UTF-16 with the low byte first, ended by a zero unit, so an empty argument is a
// zero unit alone. The casts to uint8_t keep bytes from 0x80 up from being sign-extended over the
// other half.
std::vector<AnsiString> ReadEcho(const AnsiString& file) {
  const AnsiString bytes = LoadFileBytes(file);
  std::vector<AnsiString> args;
  WideString current;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c =
        static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    if (c == 0) {
      args.push_back(WideToAnsi(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return args;
}

TEST_F(RunProcessTest, ParametersArriveAsOneArgumentAndWaitWaits) {
  const struct {
    AnsiString parameters;
    std::vector<AnsiString> seen;
  } cases[] = {
      {"", {}},
      {"C:\\Suite Ordner\\", {"C:\\Suite Ordner\\"}},
      {"a \"b\" & del *.*", {"a \"b\" & del *.*"}},
  };
  for (const auto& c : cases) {
    const AnsiString out = Path("echo.bin");
    // Otherwise the file of the case before could pass for this one's.
    DeleteFile(out);
    ScopedEnv env("GLAS_ECHO_OUT", out);
    EXPECT_NE(RunProcess(EchoArgsExe(), c.parameters, true), 0u);
    EXPECT_EQ(ReadEcho(out), c.seen) << c.parameters;  // written before RunProcess returned
  }
  const AnsiString out = Path("list.bin");
  ScopedEnv env("GLAS_ECHO_OUT", out);
  // In the list form an empty text is an argument of its own, whereas the empty parameter string
  // above passes none.
  EXPECT_NE(RunProcess(EchoArgsExe(), std::vector<AnsiString>{"x y", ""}, true), 0u);
  EXPECT_EQ(ReadEcho(out), (std::vector<AnsiString>{"x y", ""}));
}

TEST_F(RunProcessTest, WithoutWaitItReturnsAtOnceWithTheProcessId) {
  ScopedEnv sleep("GLAS_ECHO_SLEEP", "20000");
  const DWORD start = GetTickCount();
  const Cardinal id = RunProcess(EchoArgsExe(), "", false);
  EXPECT_LT(GetTickCount() - start, 5000u);
  ASSERT_NE(id, 0u);
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still running";
  // The child would otherwise go on sleeping after the test.
  TerminateProcess(h, 0);
  WaitForSingleObject(h, 10000);
  CloseHandle(h);
  EXPECT_EQ(RunProcess(Path("missing.exe"), "", false), 0u);
  EXPECT_EQ(RunProcess("", "", true), 0u);
}

}  // namespace
