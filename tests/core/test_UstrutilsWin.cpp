// The Windows routines of Ustrutils: retrying string-list files, GUIDs, the message pump.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <set>

#include "core/IniTestSupport.h"
#include "core/Ustrutils.h"
#include "platform/win/Files.h"
#include "platform/win/TestFolder.h"

namespace {

using initest::ReadBytes;
using initest::TempFolder;
using initest::WriteBytes;

// The retry settings are globals shared by the whole program. They are made small here so that a
// failing case ends quickly, and the former values come back afterwards.
class StringListRetryTest : public testing::Test {
 protected:
  void SetUp() override {
    attempts_ = StringListRetryAttempts;
    delay_ = StringListRetryDelay;
    StringListRetryAttempts = 3;
    StringListRetryDelay = 10;
  }
  void TearDown() override {
    StringListRetryAttempts = attempts_;
    StringListRetryDelay = delay_;
  }

  TempFolder temp_;
  int attempts_ = 0;
  Cardinal delay_ = 0;
};

TEST_F(StringListRetryTest, SavesIntoNewFoldersAndOverReadOnlyHiddenFiles) {
  TStringList list;
  list.SetText("eins\nzwei");
  // The test creates neither "a" nor "b", so the save has to.
  const AnsiString nested = (temp_.Path("a") / "b" / "list.txt").string();
  SaveStringListRetry(&list, nested);
  EXPECT_EQ(ReadBytes(std::filesystem::path(nested)), "eins\r\nzwei\r\n");

  const AnsiString file = temp_.Name("locked.txt");
  WriteBytes(temp_.Path("locked.txt"), "old");
  // Windows refuses to open a read-only file for writing, so the save must get round the mark and
  // still leave both marks on the file.
  ASSERT_EQ(FileSetAttr(file, faReadOnly | faHidden), 0);
  SaveStringListRetry(&list, file);
  EXPECT_EQ(ReadBytes(temp_.Path("locked.txt")), "eins\r\nzwei\r\n");
  EXPECT_EQ(FileGetAttr(file) & (faReadOnly | faHidden), faReadOnly | faHidden);
  FileSetAttr(file, faNormal);
}

TEST_F(StringListRetryTest, AFailedSaveKeepsTheOldFile) {
  const AnsiString file = temp_.Name("held.txt");
  WriteBytes(temp_.Path("held.txt"), "old content\r\n");
  // Sharing is limited to reading, so nobody can write, delete or replace the file until this
  // handle closes.
  HANDLE reader = CreateFileW(ToWidePath(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  TStringList list;
  list.SetText("new");
  EXPECT_THROW(SaveStringListRetry(&list, file), EFCreateError);
  CloseHandle(reader);
  EXPECT_EQ(ReadBytes(temp_.Path("held.txt")), "old content\r\n");
  // Just the old file is there; the failed save leaves no temporary file beside it.
  EXPECT_EQ(temp_.FileCount(), 1);
}

TEST_F(StringListRetryTest, LoadKeepsTheListWhenTheFileIsMissing) {
  TStringList list;
  list.SetText("keep");
  // A missing file is no error for the load: it returns and leaves the list as it was.
  LoadStringListRetry(&list, temp_.Name("missing.txt"));
  EXPECT_EQ(list.Text(), "keep\r\n");
  WriteBytes(temp_.Path("there.txt"), "a\r\nb");
  LoadStringListRetry(&list, temp_.Name("there.txt"));
  EXPECT_EQ(list.Text(), "a\r\nb\r\n");
}

// A second process holds the file; the routines retry until it lets go or give up after
// the last attempt with that attempt's failure.
TEST_F(StringListRetryTest, RetriesWhileAnotherProcessHoldsTheFile) {
  using Clock = std::chrono::steady_clock;
  // The ready files get a folder of their own, or they would count in the check of
  // temp_.FileCount() below.
  TempFolder signals;
  // The first two rows allow enough attempts to outlast a hold of 500 ms. The last two give up
  // after 3 attempts, long before the 20 seconds are over.
  const struct {
    const char* what;
    bool save;
    uint32_t holdMs;
    int attempts;
    bool succeeds;
  } cases[] = {
      {"load waits", false, 500, 200, true},
      {"save waits", true, 500, 200, true},
      {"load gives up", false, 20000, 3, false},
      {"save gives up", true, 20000, 3, false},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AnsiString file = temp_.Name("list.txt");
    WriteBytes(temp_.Path("list.txt"), "alt\r\n");
    StringListRetryAttempts = c.attempts;
    TStringList list;
    list.SetText("neu");
    bool raised = false;
    // A fresh signal name per round keeps the ready file of an earlier round from being taken for
    // this one.
    LockingProcess holder(file, signals.Name("ready" + std::to_string(++round)), c.holdMs);
    const auto start = Clock::now();
    try {
      if (c.save)
        SaveStringListRetry(&list, file);
      else
        LoadStringListRetry(&list, file);
    } catch (const EFOpenError&) {
      // The kind of exception matters: a load has to fail with EFOpenError and a save with
      // EFCreateError. The wrong kind leaves raised false, and a row that should give up then
      // fails.
      raised = !c.save;
    } catch (const EFCreateError&) {
      raised = c.save;
    }
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(raised, !c.succeeds);
    if (c.succeeds) {
      // Only possible once the holder had let go, some 500 ms after it took the file.
      EXPECT_GE(elapsed, std::chrono::milliseconds(200));
    } else {
      // Far less than the holder's 20 seconds, so the routine gave up and did not simply wait for
      // the file.
      EXPECT_LT(elapsed, std::chrono::milliseconds(5000));
    }
    // The file can be read back only after the holder lets go, which in the last two rows would
    // otherwise take 20 seconds.
    holder.Release();
    // A successful save changes the file alone and a successful load the list alone; after a
    // failure both keep their content.
    const AnsiString expectedFile = c.save && c.succeeds ? "neu\r\n" : "alt\r\n";
    const AnsiString expectedList = !c.save && c.succeeds ? "alt\r\n" : "neu\r\n";
    EXPECT_EQ(ReadBytes(temp_.Path("list.txt")), expectedFile);
    EXPECT_EQ(list.Text(), expectedList);
    EXPECT_EQ(temp_.FileCount(), 1) << "temporary files left";
  }
}

TEST(NewGUIDText, ThirtySixCharactersAndFresh) {
  std::set<AnsiString> seen;
  for (int i = 0; i < 20; ++i) {
    const AnsiString text = NewGUIDText();
    ASSERT_EQ(text.size(), 36u) << text;
    for (size_t p = 0; p < text.size(); ++p) {
      // Dashes stand after 8, 4, 4 and 4 digits, with 12 digits at the end and no braces around.
      if (p == 8 || p == 13 || p == 18 || p == 23)
        EXPECT_EQ(text[p], '-') << text;
      else
        EXPECT_TRUE(isxdigit(static_cast<unsigned char>(text[p])) &&
                    !islower(static_cast<unsigned char>(text[p])))
            << text;
    }
    seen.insert(text);
    // The same 28-bit bound holds as for HashText.
    EXPECT_LT(NewGUIDHash(), 1u << 28);
  }
  EXPECT_EQ(seen.size(), 20u);
}

// A global, because the window procedure is a plain function and cannot reach the locals of the
// test.
int g_received = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    // Adding up wParam shows that both messages came: 2 + 3 = 5.
    g_received += static_cast<int>(wParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PumpMessagesFor, DispatchesForTheTimeAndLeavesQuitToTheMainLoop) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"UstrutilsPumpTest";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND window =
      CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  g_received = 0;
  // Posted messages stay in this thread's queue until someone pumps them.
  PostMessageW(window, WM_APP, 2, 0);
  PostMessageW(window, WM_APP, 3, 0);
  const auto start = std::chrono::steady_clock::now();
  PumpMessagesFor(100);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(g_received, 5);
  // The 5 ms of slack allow for a coarse timer.
  EXPECT_GE(elapsed, std::chrono::milliseconds(95));

  // A waiting WM_QUIT must end the pump early, well before its 2000 ms.
  PostQuitMessage(7);
  const auto quitStart = std::chrono::steady_clock::now();
  PumpMessagesFor(2000);
  EXPECT_LT(std::chrono::steady_clock::now() - quitStart, std::chrono::milliseconds(1000));
  MSG msg;
  // The quit message has to be in the queue again with its exit code 7. If the pump swallowed it,
  // the main loop would never learn that it should end.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);

  // A window class can be unregistered only after its windows are gone.
  DestroyWindow(window);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

}  // namespace
