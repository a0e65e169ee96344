/*
 * Checks path handling, stream copying, and the creating, deleting and saving of files on a real
 * disk. FileToolsTest shortens the two global retry delays and restores them afterwards; its Names
 * helper lists a folder, so tests can show that no temporary files remain. Files held open by a
 * stream of this process or by a LockingProcess bring about the retry and fallback paths. The
 * saving tests look at bytes, attributes and the name used, after failures as well as after
 * success.
 */
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <stdexcept>

#include "core/UFileTools.h"
#include "platform/win/TestFolder.h"

namespace {

TEST(FileToolsPaths, DelimitersAndCleanNames) {
  const struct {
    const char* in;
    const char* add;
    const char* include;
    const char* exclude;
  } cases[] = {
      {"", "", "\\", ""},
      {"c", "c:\\", "c\\", "c"},
      {"Z", "Z:\\", "Z\\", "Z"},
      {"1", "1\\", "1\\", "1"},
      {"C:", "C:", "C:\\", "C:"},
      {"C:\\a\\", "C:\\a\\", "C:\\a\\", "C:\\a"},
      {"C:\\a", "C:\\a\\", "C:\\a\\", "C:\\a"},
      {"ab", "ab\\", "ab\\", "ab"},
  };
  // AddPathDelimiter takes a single letter for a drive, so "c" becomes "c:\", while "1" becomes
  // "1\". It leaves "C:" as it is, where IncludeBackslash makes "C:\". For an empty path it adds
  // nothing, but IncludeBackslash gives "\".
  for (const auto& c : cases) {
    EXPECT_EQ(AddPathDelimiter(c.in), c.add) << c.in;
    EXPECT_EQ(IncludeBackslash(c.in), c.include) << c.in;
    EXPECT_EQ(ExcludePathDelimiter(c.in), c.exclude) << c.in;
  }
  const struct {
    const char* in;
    bool removeBlanks;
    const char* out;
  } names[] = {
      {"a:b/c\td", false, "abcd"},
      {" Mein <Bericht> *1*?.txt ", false, "Mein Bericht 1.txt"},
      {" Mein Bericht.txt", true, "MeinBericht.txt"},
      {"\"x|y\\z\"", false, "xyz"},
      {"Größe\x01\x1f", false, "Größe"},
  };
  // Forbidden and control characters are dropped and not replaced. Blanks at both ends go in
  // either mode, inner ones only with removeBlanks, and umlauts stay.
  for (const auto& n : names) EXPECT_EQ(SanitizeFileName(n.in, n.removeBlanks), n.out) << n.in;
}

TEST(FileToolsPaths, AlternativeNamesCountUpInTheSameFolder) {
  // The caller owns the counter, and each call raises it before use, so 0 leads to [1]. It does
  // not start over when the folder changes, which is why the third call gives [3].
  int counter = 0;
  AnsiString name;
  AlternativeFileName(counter, "C:\\dir\\x.ani", name);
  EXPECT_EQ(name, "C:\\dir\\[1]x.ani");
  AlternativeFileName(counter, "C:\\dir\\x.ani", name);
  EXPECT_EQ(name, "C:\\dir\\[2]x.ani");
  EXPECT_EQ(counter, 2);
  AlternativeFileName(counter, "C:\\x.ani", name);
  EXPECT_EQ(name, "C:\\[3]x.ani");
}

TEST(FileToolsStreams, CopyStreamChunksCopiesFromThePositionOrAll) {
  TMemoryStream source;
  AnsiString bytes;
  // i * 7 alone would repeat every 256 bytes; adding i / 256 changes the pattern from one such
  // block to the next.
  for (int i = 0; i < 150000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  source.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  const struct {
    Int64 position, size;
    AnsiString expected;
  } cases[] = {
      {100, 0, bytes},  // 0 means all, from the start
      {10, 5, bytes.substr(10, 5)},
      {1000, 130000, bytes.substr(1000, 130000)},
  };
  for (const auto& c : cases) {
    TStringStream dest("");
    source.SetPosition(c.position);
    CopyStreamChunks(&source, &dest, c.size);
    EXPECT_TRUE(dest.DataString() == c.expected) << c.position << "/" << c.size;
  }
  // Only 10 bytes are left from here, so asking for 100 has to raise instead of delivering a short
  // copy.
  source.SetPosition(149990);
  TStringStream dest("");
  EXPECT_THROW(CopyStreamChunks(&source, &dest, 100), EReadError);
}

TEST(FileToolsFolders, SystemFoldersAreFoundOrRaised) {
  AnsiString path;
  EXPECT_THROW(SpecialFolder(0x7F, path), EOSError);  // no such CSIDL: no process exit
  SpecialFolder(CSIDL_COMMON_DOCUMENTS, path);
  EXPECT_TRUE(IsDirectory(path)) << path;
  const AnsiString root = ClientRootFolder();
  EXPECT_EQ(root, AddPathDelimiter(path) + "QX-ClientRoot\\default\\");
  // Asking for the root is enough: the folder must exist by the time its name is returned.
  EXPECT_TRUE(DirectoryExistsEx(root));
  EXPECT_EQ(ExeFolder(), ExtractFilePath(ModuleFileName()));
  EXPECT_EQ(TempBaseFolder(), GetTempPath());
}

class FileToolsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    savedSave_ = SaveRetryDelay;
    savedCopy_ = CopyRetryDelay;
    // Both delays are globals. This one keeps the test with 100 failing attempts short; the copy
    // delay must stay long enough that a briefly held target comes free before the attempts run
    // out.
    SaveRetryDelay = 1;
    CopyRetryDelay = 20;
  }
  void TearDown() override {
    SaveRetryDelay = savedSave_;
    CopyRetryDelay = savedCopy_;
    TempFolderTest::TearDown();
  }
  // sub needs a trailing backslash, because the mask is appended directly. Hidden and system files
  // and folders are included, and sorting makes the result independent of the order on disk.
  std::vector<AnsiString> Names(const AnsiString& sub = "") {
    std::vector<AnsiString> names;
    TSearchRec f;
    // A folder that is missing gives an empty list, and FindClose is called only after a search
    // that was opened.
    if (FindFirst(Path(sub + "*"), faHidden | faSysFile | faDirectory, f) == 0) {
      do
        if (f.Name != "." && f.Name != "..") names.push_back(f.Name);
      while (FindNext(f) == 0);
      FindClose(f);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  Cardinal savedSave_ = 0, savedCopy_ = 0;
};

TEST_F(FileToolsTest, ExistenceCountsLockedFilesAndTellsFilesFromFolders) {
  WriteFile("a.txt", "x");
  CreateDir(Path("dir"));
  const struct {
    AnsiString name;
    bool file, dir;
  } cases[] = {
      {Path("a.txt"), true, false},       {Path("dir"), false, true},        {Path("missing"), false, false},
      {Path("missing\\x"), false, false}, {Path("bad<name>"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExistsEx(c.name), c.file) << c.name;
    EXPECT_EQ(FileExistsOpt(c.name, false), c.file) << c.name;
    EXPECT_EQ(DirectoryExistsEx(c.name), c.dir) << c.name;
    EXPECT_EQ(IsDirectory(c.name), c.dir) << c.name;
    EXPECT_EQ(FileExistsLockedOrShared(c.name), c.file) << c.name;
  }

  // Nothing was written under this name before, so the helper process creates the file as well as
  // holding it.
  LockingProcess holder(Path("locked.bin"), Path("ready"), 20000);
  EXPECT_TRUE(FileExistsEx(Path("locked.bin")));
  // The whole process's FileExists answers the same once the unit has started.
  EXPECT_FALSE(FileExists(Path("dir")));
  UFileTools::Initialize();
  EXPECT_TRUE(FileExists(Path("locked.bin")));
  EXPECT_FALSE(FileExists(Path("dir")));
  EXPECT_FALSE(FileExists(Path("missing")));
  // Paired with Initialize, because that call reaches beyond this test to the whole process.
  UFileTools::Finalize();
  holder.Release();
}

TEST_F(FileToolsTest, ForceDirectoriesEx) {
  // A bare drive leaves nothing to create and counts as success, as does a folder that is already
  // there.
  EXPECT_TRUE(ForceDirectoriesEx("C:"));
  EXPECT_TRUE(ForceDirectoriesEx(Folder()));
  EXPECT_TRUE(ForceDirectoriesEx(Path("a\\b\\c\\")));
  EXPECT_TRUE(IsDirectory(Path("a\\b\\c")));
  WriteFile("file", "");
  // A plain file stands where the parent folder would have to be, which gives false. An empty
  // name, by contrast, raises.
  EXPECT_FALSE(ForceDirectoriesEx(Path("file\\sub")));
  try {
    ForceDirectoriesEx("");
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Verzeichnis kann nicht erstellt werden");
    // 3 is the Windows code for a path that was not found.
    EXPECT_EQ(e.ErrorCode(), 3);
  }
  // The last part is taken as a file name, so the folders end at x\y.
  EnsureFileFolder(Path("x\\y\\z.ini"));
  EXPECT_TRUE(IsDirectory(Path("x\\y")));
  // This folder lies outside the fixture's own, so the test has to delete it itself. The fixture
  // folder's name in it keeps it apart from those of other tests.
  const AnsiString temp = TempSubFolder("glas-test-" + ExtractFileName(ExcludePathDelimiter(Folder())));
  EXPECT_EQ(temp.rfind(GetTempPath() + "QXTempDir\\glas-test-", 0), 0u) << temp;
  EXPECT_TRUE(IsDirectory(temp));
  EXPECT_TRUE(DeleteFolderTree(temp, true));
  EXPECT_FALSE(IsDirectory(temp));
}

TEST_F(FileToolsTest, Deleting) {
  WriteFile("ro.txt", "1");
  FileSetAttr(Path("ro.txt"), faReadOnly);
  // Windows refuses to delete a read-only file, so the attribute has to be lifted first.
  EXPECT_TRUE(DeleteFileForced(Path("ro.txt")));
  EXPECT_FALSE(FileExistsEx(Path("ro.txt")));
  // A file that is not there counts as deleted, here and in the next call.
  EXPECT_TRUE(DeleteFileForced(Path("none.txt")));
  EXPECT_TRUE(DeleteFileIfExists(Path("none.txt")));
  {
    // A file held open without sharing stays, with its attributes.
    WriteFile("held.txt", "1");
    FileSetAttr(Path("held.txt"), faReadOnly);
    TFileStream held(Path("held.txt"), fmOpenRead | fmShareExclusive);
    EXPECT_FALSE(DeleteFileForced(Path("held.txt")));
    // Read-only has to be lifted before the attempt, so a failed delete must set it again.
    EXPECT_EQ(FileGetAttr(Path("held.txt")) & faReadOnly, faReadOnly);
  }
  FileSetAttr(Path("held.txt"), faNormal);
  DeleteFile(Path("held.txt"));

  ForceDirectoriesEx(Path("t\\a\\b"));
  WriteFile("t\\top.dat", "");
  WriteFile("t\\keep.txt", "");
  WriteFile("t\\a\\x.dat", "");
  WriteFile("t\\a\\b\\y.txt", "");
  WriteFile("t\\hidden.dat", "");
  FileSetAttr(Path("t\\hidden.dat"), faHidden);
  EXPECT_TRUE(DeleteFilesByMask(Path("t"), "*.dat"));
  // Hidden files are not listed, so they stay.
  EXPECT_EQ(Names("t\\"), (std::vector<AnsiString>{"a", "hidden.dat", "keep.txt"}));
  // Removed by hand, as it would otherwise stay among the root's files and appear in the next
  // listing.
  FileSetAttr(Path("t\\hidden.dat"), faNormal);
  DeleteFile(Path("t\\hidden.dat"));
  EXPECT_TRUE(DeleteFolderTree(Path("t"), false));  // sub-folders go, the root's files stay
  EXPECT_EQ(Names("t\\"), (std::vector<AnsiString>{"keep.txt"}));
  EXPECT_TRUE(DeleteFolderTree(Path("t"), true));
  EXPECT_FALSE(IsDirectory(Path("t")));
  CreateDir(Path("e"));
  WriteFile("e\\f", "");
  // The folder still holds a file, and Windows removes only empty folders, so the content has to
  // go first.
  EXPECT_TRUE(DeleteFolder(Path("e")));
  EXPECT_FALSE(IsDirectory(Path("e")));
  EXPECT_TRUE(DeleteAllFiles(""));
}

TEST_F(FileToolsTest, BetterFileStreamWritesOverReadOnlyAndHidden) {
  const int both = faReadOnly | faHidden;
  const struct {
    int mode;
    const char* expected;
  } cases[] = {{0, "NEWxxx"}, {1, "NEW"}};
  // Mode 0 writes into the existing file, so NEW over oldxxx leaves NEWxxx. Mode 1 empties the
  // file first and leaves NEW.
  for (const auto& c : cases) {
    WriteFile("p.txt", "oldxxx");
    FileSetAttr(Path("p.txt"), both);
    {
      TBetterFileStream s(Path("p.txt"), true, c.mode);
      EXPECT_TRUE(s.AttributesChanged());
      EXPECT_EQ(FileGetAttr(Path("p.txt")) & both, 0);
      s.WriteBuffer("NEW", 3);
    }
    // The stream's block has ended, and with it the stream has to give both attributes back.
    EXPECT_EQ(FileGetAttr(Path("p.txt")) & both, both);
    EXPECT_EQ(ReadFile("p.txt"), c.expected) << c.mode;
    // Read-only must be cleared, or the next round could not write its starting content.
    FileSetAttr(Path("p.txt"), faNormal);
  }
  {
    TBetterFileStream fresh(Path("fresh.txt"), true, 0);
    // There was no file before, so there were no attributes to lift and none to restore.
    EXPECT_FALSE(fresh.AttributesChanged());
  }
  EXPECT_TRUE(FileExistsEx(Path("fresh.txt")));
  // A failed open gives the attributes back before it raises.
  FileSetAttr(Path("p.txt"), both);
  // Exclusive sharing shuts out a second open even from the same process, so no helper process is
  // needed here.
  TFileStream held(Path("p.txt"), fmOpenRead | fmShareExclusive);
  try {
    TBetterFileStream s(Path("p.txt"), true, 1);
    FAIL() << "opened a file held exclusively";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Datei " + Path("p.txt") + " kann nicht erstellt werden");
  }
  EXPECT_EQ(FileGetAttr(Path("p.txt")) & both, both);
}

TEST_F(FileToolsTest, SavesKeepAttributesAndNeverLoseTheOldFile) {
  WriteFile("r.bin", "old");
  FileSetAttr(Path("r.bin"), faReadOnly | faHidden);
  TStringStream data("Größe\r\n");
  // Moved off the start on purpose: the whole stream must be saved, not just the bytes from 3 on.
  data.SetPosition(3);
  SaveResourceStream(&data, Path("r.bin"));
  EXPECT_EQ(ReadFile("r.bin"), "Größe\r\n");
  EXPECT_EQ(FileGetAttr(Path("r.bin")) & (faReadOnly | faHidden), faReadOnly | faHidden);

  TStringList list;
  list.Add("a");
  list.Add("b");
  try {
    // The missing folder is not created here, unlike in SaveResourceToFile, so the save has to
    // raise and name the full path.
    SaveStringListStream(&list, Path("sub\\l.txt"));  // no folder
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Datei " + Path("sub\\l.txt") + " kann nicht erstellt werden");
  }
  EXPECT_FALSE(FileExistsEx(Path("sub\\l.txt")));
  SaveStringListStream(&list, Path("l.txt"));
  EXPECT_EQ(ReadFile("l.txt"), "a\r\nb\r\n");

  LockingProcess holder(Path("l.txt"), Path("ready"), 20000);
  EXPECT_THROW(SaveStringListStream(&list, Path("l.txt")), EFCreateError);
  holder.Release();
  // Saving must not touch the old file until the new content can take its place, so the failed
  // attempt leaves the earlier lines intact.
  EXPECT_EQ(ReadFile("l.txt"), "a\r\nb\r\n");
  // The file "ready" comes from the LockingProcess; anything else beside the two saved files would
  // be left over from a save.
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"l.txt", "r.bin", "ready"})) << "temporary files left";
}

TEST_F(FileToolsTest, SaveResourceToFileFallsBackToAlternativeNames) {
  TStringStream data("cursor");
  AnsiString used;
  SaveResourceToFile(&data, Path("new\\c.ani"), used);  // the folder is made
  EXPECT_EQ(used, Path("new\\c.ani"));
  LockingProcess holder(Path("new\\c.ani"), Path("ready"), 20000);
  TStringStream other("other");
  // The wanted name is held by another process, so the save moves on to the first alternative in
  // the same folder. The caller has to go by the name returned in used, not by the one it asked
  // for.
  SaveResourceToFile(&other, Path("new\\c.ani"), used);
  EXPECT_EQ(used, Path("new\\[1]c.ani"));
  EXPECT_EQ(ReadFile("new\\[1]c.ani"), "other");
}

// A source stream that fails in the middle with something other than a file error.
class FailingStream : public TStringStream {
 public:
  FailingStream() : TStringStream("abc") {}
  Integer Read(void*, Integer) override { throw std::length_error("kaputt"); }
};

TEST_F(FileToolsTest, SaveResourceToFileGivesUpAfterTheLastAttempt) {
  // The folder is a file: no name in it can ever be written.
  WriteFile("file", "");
  TStringStream data("cursor");
  AnsiString used = "unchanged";
  const auto start = GetTickCount64();
  EXPECT_THROW(SaveResourceToFile(&data, Path("file\\c.ani"), used), EFCreateError);
  // The name is handed out only on success, so after a failure the caller's variable keeps its old
  // value.
  EXPECT_EQ(used, "unchanged");
  // 100 attempts with the shortened pause of 1 ms.
  EXPECT_GE(GetTickCount64() - start, 99u);

  // A failure that is no platform error is raised at once, with nothing left behind.
  FailingStream failing;
  EXPECT_THROW(SaveResourceToFile(&failing, Path("d.ani"), used), std::length_error);
  EXPECT_EQ(used, "unchanged");
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"file"}));
}

TEST_F(FileToolsTest, CopyFileRetryWaitsForAHeldTarget) {
  AnsiString big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
  WriteFile("src.bin", big);
  // The folder "deep" does not exist yet, so the copy has to create it.
  EXPECT_TRUE(CopyFileRetry(Path("src.bin"), Path("deep\\dst.bin")));
  EXPECT_TRUE(ReadFile("deep\\dst.bin") == big);
  // A missing source raises, whereas a target that stays held gives false, so a caller has to deal
  // with both.
  EXPECT_THROW(CopyFileRetry(Path("nothing.bin"), Path("x.bin")), EFOpenError);
  {
    // The source may be held by others for writing: it is opened sharing everything.
    TFileStream writer(Path("src.bin"), fmOpenReadWrite | fmShareDenyNone);
    EXPECT_TRUE(CopyFileRetry(Path("src.bin"), Path("copy2.bin")));
  }

  WriteFile("dst.bin", "old");
  {
    // This hold is short: the file comes free while the attempts are still going on, so the copy
    // succeeds late.
    LockingProcess holder(Path("dst.bin"), Path("ready1"), 150);
    EXPECT_TRUE(CopyFileRetry(Path("src.bin"), Path("dst.bin")));
  }
  EXPECT_TRUE(ReadFile("dst.bin") == big);

  WriteFile("dst2.bin", "old");
  {
    // This hold outlasts the attempts, so the copy gives up with false.
    LockingProcess holder(Path("dst2.bin"), Path("ready2"), 30000);
    EXPECT_FALSE(CopyFileRetry(Path("src.bin"), Path("dst2.bin")));
  }
  // The helper process is gone by now, so the file can be read, and the failed copy must have left
  // it as it was.
  EXPECT_EQ(ReadFile("dst2.bin"), "old");
  // Both "ready" files belong to the helper processes. x.bin is missing from the list because the
  // copy without a source must not create its target.
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"copy2.bin", "deep", "dst.bin", "dst2.bin", "ready1", "ready2",
                                              "src.bin"}))
      << "temporary files left";
}

}  // namespace
