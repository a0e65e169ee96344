/*
 * Runs TFileStream and the helpers built around it against real files in the fixture's folder, so
 * that sharing conflicts and error codes come from the system. Most tests prepare a file with
 * WriteFile or a stream, act on it, and read it back through a separate open. Streams sit in inner
 * blocks where their handle must be closed before the next step. Failures are checked by exception
 * type and, where the text matters, by the German message with the system's reason behind it.
 */
#include <gtest/gtest.h>

#include "platform/win/FileStream.h"
#include "platform/win/TestFolder.h"

namespace {

using FileStreamTest = TempFolderTest;

// The system checks both directions: the second open's access against the first one's sharing, and
// the first one's access against the second one's sharing. That is why fmOpenReadWrite |
// fmShareDenyNone followed by fmOpenRead | fmShareDenyWrite fails, although the first handle
// shares everything. fmShareCompat, and fmCreate without a share flag, shut out the second open
// just as fmShareExclusive does.
TEST_F(FileStreamTest, ShareModesAreTheSystemsOwn) {
  WriteFile("s.bin", "data");
  const struct {
    Word first, second;
    bool secondOpens;
  } cases[] = {
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},  // writer already there
      {fmOpenWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
      {fmCreate | fmShareDenyNone, fmOpenRead | fmShareDenyNone, true},
      {fmCreate, fmOpenRead | fmShareDenyNone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    // Has to stay open until the second attempt is over. The file itself exists from the start, as
    // most rows open it without creating it.
    TFileStream first(Path("s.bin"), c.first);
    bool opened = true;
    try {
      TFileStream second(Path("s.bin"), c.second);
    } catch (const EFOpenError& e) {
      opened = false;
      // rfind with position 0 is a test for the beginning of the text; the system's reason after
      // it is left open.
      EXPECT_EQ(e.Message().rfind("Datei " + Path("s.bin") + " kann nicht geöffnet werden. ", 0), 0u)
          << e.Message();
    }
    EXPECT_EQ(opened, c.secondOpens);
  }
}

TEST_F(FileStreamTest, ReadsWritesSeeksAndResizes) {
  {
    TFileStream s(Path("rw.bin"), fmCreate);
    s.WriteBuffer("abcdef", 6);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Seek(-2, soFromEnd), 4);
    // Overwrites "ef" at position 4, giving "abcdXY" with the position at 6. Cutting to 3 bytes
    // then pulls the position back to the new end.
    s.WriteBuffer("XY", 2);
    s.SetSize(3);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 3);
  }
  EXPECT_EQ(ReadFile("rw.bin"), "abc");
  TFileStream r(Path("rw.bin"), fmOpenRead);
  char buffer[8] = {};
  EXPECT_EQ(r.Read(buffer, 8), 3);
  EXPECT_EQ(r.Read(buffer, 8), 0);
  r.SetPosition(1);
  // From position 1 only "bc" is left. Read would return the short count 2, whereas ReadBuffer
  // throws when it cannot deliver all 3 bytes.
  EXPECT_THROW(r.ReadBuffer(buffer, 3), EReadError);
  EXPECT_EQ(r.Write("z", 1), 0);  // opened for reading only
}

TEST_F(FileStreamTest, FailuresNameTheFileAndTheReason) {
  // The folder "no" does not exist, so creating the file fails as well as opening it, and both
  // report the missing path and not a missing file.
  const AnsiString missing = Path("no\\such.bin");
  try {
    TFileStream s(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(),
              "Datei " + missing + " kann nicht geöffnet werden. " + SysErrorMessage(ERROR_PATH_NOT_FOUND));
  }
  try {
    TFileStream s(missing, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(),
              "Datei " + missing + " kann nicht erstellt werden. " + SysErrorMessage(ERROR_PATH_NOT_FOUND));
  }
}

TEST_F(FileStreamTest, SaveReplacesOnlyAfterTheNewFileIsComplete) {
  WriteFile("keep.txt", "old content");
  SaveFileBytes(Path("keep.txt"), "new");
  EXPECT_EQ(ReadFile("keep.txt"), "new");
  {
    // Held open without sharing: the replace fails and the old file must survive whole.
    TFileStream holder(Path("keep.txt"), fmOpenRead | fmShareExclusive);
    EXPECT_THROW(SaveFileBytes(Path("keep.txt"), "lost?"), EFCreateError);
  }
  EXPECT_EQ(ReadFile("keep.txt"), "new");
  TSearchRec f;
  std::vector<AnsiString> names;
  // faHidden makes the listing include hidden files, so that a hidden leftover would be noticed
  // too.
  if (FindFirst(Path("*"), faHidden, f) == 0) {
    do names.push_back(f.Name);
    while (FindNext(f) == 0);
    FindClose(f);
  }
  EXPECT_EQ(names, std::vector<AnsiString>{"keep.txt"}) << "a temporary file was left behind";
}

TEST_F(FileStreamTest, StringListsUseTheWindowsFileAccess) {
  TStringList list;
  list.Add("Größe");
  list.Add("€");
  list.SaveToFile(Path("Liste ä.txt"));
  // The last line ends with a line break as well, and the umlauts survive in both the name and the
  // content.
  EXPECT_EQ(ReadFile("Liste ä.txt"), "Größe\r\n€\r\n");
  TStringList back;
  back.LoadFromFile(Path("Liste ä.txt"));
  EXPECT_EQ(back.Text(), list.Text());
  EXPECT_THROW(back.LoadFromFile(Path("missing.txt")), EFOpenError);
}

TEST_F(FileStreamTest, UniqueFilesAreNewAndUnpredictable) {
  const AnsiString a = CreateUniqueFile(Folder(), "t", ".tmp");
  const AnsiString b = CreateUniqueFile(Folder(), "t", ".tmp");
  EXPECT_NE(a, b);
  EXPECT_EQ(ExtractFilePath(a), Folder());
  EXPECT_TRUE(FileExists(a));
  // One character of prefix, 16 generated ones and the 4 of ".tmp".
  EXPECT_EQ(ExtractFileName(a).size(), 1 + 16 + 4u);
}

}  // namespace
