// The mapped stream against real named mappings, one of them made by a second process as
// the host makes the shared order map.
#include "hostlink/MemoryMappedFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/db/MemTable.h"

namespace {

// Converts through AnsiToWide into the std::wstring that the Win32 wide calls take by c_str().
std::wstring Wide(const AnsiString& s) {
  WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

// Mapping and event names are visible to other processes of the session, so the process id and
// tick count keep one run apart from another. The word in the middle separates names made within
// the same tick, such as "map", "ready" and "done" in the host test.
AnsiString UniqueName(const char* what) {
  return AnsiString("GlasTest_") + what + "_" + IntToStr(GetCurrentProcessId()) + "_" + IntToStr(GetTickCount());
}

// A mapping made by this process, as small or large as a case needs.
class LocalMapping {
 public:
  LocalMapping(const AnsiString& name, DWORD size) {
    // INVALID_HANDLE_VALUE backs the mapping with the paging file instead of a disk file. A
    // failure leaves handle null, which each test checks before going on.
    handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, Wide(name).c_str());
  }
  ~LocalMapping() {
    if (handle) CloseHandle(handle);
  }
  HANDLE handle;
};

// Folds exception class and text into one string, so a single comparison checks both. Exceptions
// not derived from Exception pass through and fail the test.
AnsiString Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return AnsiString(e.ClassName()) + ": " + e.Message();
  }
  return "no exception";
}

TEST(MemoryMappedFileStream, OpeningErrors) {
  const AnsiString missing = UniqueName("missing");
  EXPECT_EQ(Message([&] { TMemoryMappedFileStream s(missing, 1000000, 2); }),
            "EFOpenError: Error opening file mapping object " + missing + "\r\nCode 2");

  const AnsiString small = UniqueName("small");
  LocalMapping m(small, 4096);
  ASSERT_NE(m.handle, nullptr);
  // The mapping exists but holds 4096 bytes, fewer than the 1000000 asked for. It has to fail in
  // the same form as a missing name, told apart only by the code.
  EXPECT_EQ(Message([&] { TMemoryMappedFileStream s(small, 1000000, 2); }),
            "EFOpenError: Error opening file mapping object " + small + "\r\nCode " + IntToStr(ERROR_BAD_LENGTH));
  // The size fits this time, so only the mode 65535 can be the reason for the refusal.
  EXPECT_EQ(Message([&] { TMemoryMappedFileStream s(small, 4096, 65535); }),
            "EFCreateError: Use \"Create\" constructor with fmCreate mode");
  // Asking for no more than the mapping holds is fine.
  TMemoryMappedFileStream ok(small, 4096, 2);
  EXPECT_EQ(ok.Size(), 4096);
}

TEST(MemoryMappedFileStream, ReadWriteSeekWithinTheView) {
  const AnsiString name = UniqueName("rw");
  LocalMapping m(name, 8192);
  ASSERT_NE(m.handle, nullptr);
  TMemoryMappedFileStream s(name, 8192, 2);
  EXPECT_EQ(s.Write("abcdef", 6), 6);
  // Six bytes written leave the position at 6, and 6 - 2 = 4 is where "ef" begins. The read that
  // follows still returns all 16 bytes, since the view goes on past the text.
  EXPECT_EQ(s.Seek(-2, soFromCurrent), 4);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 16), 16);
  EXPECT_EQ(AnsiString(buf, 2), "ef");
  EXPECT_EQ(s.Seek(-1, soFromEnd), 8191);
  // From 8191 one byte is left of 8192, so a request for 16 is cut to 1 and raises nothing.
  EXPECT_EQ(s.Read(buf, 16), 1);
  EXPECT_EQ(s.Seek(9000, soFromBeginning), 9000);  // not clamped
  EXPECT_EQ(s.Read(buf, 16), 0);
  s.SetSize(8192);  // within the capacity: only the size changes
  EXPECT_EQ(s.Size(), 8192);
  s.SetPosition(0);
  EXPECT_EQ(s.Read(buf, 6), 6);
  EXPECT_EQ(AnsiString(buf, 6), "abcdef");

  // Growing past the capacity would need a re-created mapping, which one opened by name
  // cannot have; afterwards the stream holds nothing and reads answer 0.
  s.SetPosition(8190);
  // 8190 + 3 = 8193, one byte more than the capacity.
  EXPECT_EQ(Message([&] { s.Write("xyz", 3); }), "EFOpenError: Cannot change size of an open mapping object " + name);
  s.SetPosition(0);
  EXPECT_EQ(s.Read(buf, 6), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryMappedFileStream, HostMappingReadWholeAndWrittenBack) {
  constexpr int kSize = 1000000;
  const AnsiString name = UniqueName("map"), readyName = UniqueName("ready"), doneName = UniqueName("done");
  // Both events are manual-reset and start unset, so a signal given before the other side waits is
  // not lost. They exist before the child starts, which is told only their names.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, Wide(readyName).c_str());
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, Wide(doneName).c_str());
  ASSERT_TRUE(ready && done);

  // The expected bytes reach the host side through a file.
  wchar_t tempDir[MAX_PATH];
  GetTempPathW(MAX_PATH, tempDir);
  std::wstring expectedFile = std::wstring(tempDir) + Wide(UniqueName("expected")) + L".txt";

  // The two paths are quoted because they may contain spaces. CreateProcessW may write into its
  // command line, hence a modifiable string and cmd.data().
  std::wstring cmd = L"\"" + Wide(GLAS_MAPHOST_EXE) + L"\" " + Wide(name) + L" " +
                     std::to_wstring(kSize) + L" " + Wide(readyName) + L" " + Wide(doneName) +
                     L" \"" + expectedFile + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);

  AnsiString written;
  {
    // The stream goes at the end of this block, before the host is signalled, so the bytes have to
    // stay readable through the host's own mapping.
    TMemoryMappedFileStream view(name, kSize, 2);
    TMemoryStream copy;
    copy.CopyFrom(&view, 0);
    ASSERT_EQ(copy.Size(), kSize);
    // Copying leaves the position at the end; without this step the table would load from there
    // and find nothing.
    copy.SetPosition(0);
    TkbmMemTable map(nullptr);
    map.FieldDefs().Add("Ident", ftString, 200);
    map.FieldDefs().Add("ValueA", ftBlob);
    map.FieldDefs().Add("ValueB", ftString, 200);
    map.Open();
    map.LoadFromStream(copy);
    // The copy is the full 1000000 bytes, so whatever follows the table's text must not be counted
    // as further records.
    ASSERT_EQ(map.RecordCount(), 2);
    ASSERT_TRUE(map.Locate("Ident", "CPID"));
    EXPECT_EQ(map.FieldByName("ValueB")->AsString(), "4711");

    // Written back as the take-over does: zeros over the whole view, then the table.
    map.Append();
    map.FieldByName("Ident")->SetAsString("ACTION");
    map.FieldByName("ValueB")->SetAsString("WRITE");
    map.Post();
    TStringStream table;
    map.SaveToStream(table);
    written = table.DataString();
    // A table shorter than the one before would otherwise leave the old tail behind its own text.
    std::vector<char> zeros(kSize, 0);
    view.SetPosition(0);
    // Exactly kSize bytes from position 0 end at the capacity and need no growth, which a mapping
    // opened by name refuses.
    view.WriteBuffer(zeros.data(), kSize);
    view.SetPosition(0);
    view.WriteBuffer(written.data(), static_cast<Integer>(written.size()));
  }
  HANDLE f = CreateFileW(expectedFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(f, written.data(), static_cast<DWORD>(written.size()), &n, nullptr);
  CloseHandle(f);

  SetEvent(done);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  // Starts at a value other than 0, so an exit code that could not be fetched does not pass for
  // success.
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u) << "the host side did not see the written table";
  // Every field is followed by a comma and an empty one has no quotes: CPID with no ValueA gives
  // "CPID",,"4711", and the appended record comes last.
  EXPECT_EQ(written, "\"Ident\",\"ValueA\",\"ValueB\",\r\n\"CPID\",,\"4711\",\r\n\"Netto\",,\"1\",\r\n\"ACTION\",,\"WRITE\",\r\n");
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(ready);
  CloseHandle(done);
  DeleteFileW(expectedFile.c_str());
}

}  // namespace
