/*
 * Checks the command line, program and error text functions, then the file functions on real files
 * in a fresh folder per test. Expected values are fixed by tables or read back through a second
 * function, for example attributes set with FileSetAttr and read with FileGetAttr. Two tests
 * change state of the whole process, the FileExists hook and the current folder, and must restore
 * it before they end, because later tests and the fixture's clean-up depend on it. The access rule
 * test calls the Windows security API directly to prepare and compare the rules.
 */
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <string>

#include "platform/win/FileStream.h"
#include "platform/win/TestFolder.h"

namespace {

// These rules differ from those of CommandLineToArgvW, which the echo helper uses: there the line
// p "" x has three items, here it has two. Results of the two must not be compared for empty
// arguments or for backslashes before quotes.
TEST(CommandLine, SplitsWithThePlatformsRules) {
  const struct {
    const char* line;
    std::vector<AnsiString> items;
  } cases[] = {
      {"prog.exe a b", {"prog.exe", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\"  \"a b\"\tc", {"C:\\Program Files\\x.exe", "a b", "c"}},
      {"p \"\" x", {"p", "x"}},         // an empty pair between items is skipped
      {"p a\"b c\"d", {"p", "ab cd"}},  // quotes group inside an item and are dropped
      {"p \"unterminated rest", {"p", "unterminated rest"}},
      {"p C:\\dir\\", {"p", "C:\\dir\\"}},  // backslashes are plain characters
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.items) << c.line;
}

TEST(ProgramInfo, ParamStrZeroIsTheModuleFileName) {
  const AnsiString name = ModuleFileName();
  EXPECT_EQ(ParamStr(0), name);
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(AnsiUpperCase(ExtractFileExt(name)), ".EXE");
  // An index past the last argument gives an empty string and no error.
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
}

TEST(ProgramInfo, ErrorTextsComeFromTheSystem) {
  const AnsiString text = SysErrorMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  // The system's own texts end with a full stop and a line break; both are expected to be cut off,
  // so that callers can put the text into a sentence.
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
  try {
    RaiseLastOSError(ERROR_ACCESS_DENIED);
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Systemfehler. Code: 5.\r\n" + SysErrorMessage(ERROR_ACCESS_DENIED));
  }
}

using FilesTest = TempFolderTest;

TEST_F(FilesTest, ExistenceOfFilesAndFolders) {
  WriteFile("a.txt", "x");
  ASSERT_TRUE(CreateDir(Path("sub")));
  // A trailing backslash still names the folder, and a folder never counts as a file.
  const struct {
    AnsiString name;
    bool file, dir;
  } cases[] = {
      {Path("a.txt"), true, false},           {Path("sub"), false, true},
      {Path("sub\\"), false, true},           {Path("missing"), false, false},
      {Path("missing\\a.txt"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.name), c.file) << c.name;
    EXPECT_EQ(DirectoryExists(c.name), c.dir) << c.name;
  }
  EXPECT_EQ(FileSize(Path("a.txt")), 1);
  // TDateTime counts days from 30 December 1899, which puts day 40000 in July 2009.
  TDateTime age = 0;
  EXPECT_TRUE(FileAge(Path("a.txt"), age));
  EXPECT_GT(age, 40000);  // after 2009
  EXPECT_FALSE(FileAge(Path("sub"), age));
}

// A named function, so that its address can be compared with what SetFileExistsHook returns.
bool answerYes(const AnsiString&) { return true; }

TEST_F(FilesTest, FileExistsGoesThroughTheHook) {
  const AnsiString missing = Path("nothing.here");
  EXPECT_FALSE(FileExists(missing));
  // Setting a hook returns the one before it, which is kept here so that it can be put back;
  // otherwise every later FileExists in this process would answer true.
  const TFileExistsHook before = SetFileExistsHook(answerYes);
  EXPECT_TRUE(FileExists(missing));
  EXPECT_FALSE(FileExistsPlain(missing));
  EXPECT_EQ(SetFileExistsHook(before), answerYes);
  EXPECT_FALSE(FileExists(missing));
}

// Three levels are missing at first: "a", "b ä" and "c". The trailing backslash must not count as
// a further, empty level.
TEST_F(FilesTest, ForceDirectoriesCreatesEveryMissingLevel) {
  const AnsiString deep = Path("a\\b ä\\c\\");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // existing: still true
  EXPECT_THROW(ForceDirectories(""), EInOutError);
  WriteFile("blocker", "");
  EXPECT_FALSE(ForceDirectories(Path("blocker\\x")));  // a file is in the way
}

TEST_F(FilesTest, AttributesRenameAndDelete) {
  WriteFile("r.txt", "1");
  EXPECT_EQ(FileSetAttr(Path("r.txt"), faReadOnly | faHidden), 0);
  // Masked because the file system may set further attributes, such as the archive bit.
  EXPECT_EQ(FileGetAttr(Path("r.txt")) & (faReadOnly | faHidden), faReadOnly | faHidden);
  EXPECT_FALSE(DeleteFile(Path("r.txt")));  // read-only
  EXPECT_EQ(FileGetAttr(Path("none")), -1);
  EXPECT_NE(FileSetAttr(Path("none"), faNormal), 0);
  // The read-only attribute has to go first, or the final DeleteFile would fail as it did above.
  EXPECT_EQ(FileSetAttr(Path("r.txt"), faNormal), 0);
  EXPECT_TRUE(RenameFile(Path("r.txt"), Path("s.txt")));
  EXPECT_FALSE(FileExists(Path("r.txt")));
  EXPECT_EQ(ReadFile("s.txt"), "1");
  EXPECT_TRUE(DeleteFile(Path("s.txt")));
  EXPECT_FALSE(FileExists(Path("s.txt")));
}

// Only the target is hidden, so finding "fresh" in a hidden file shows that the content came from
// the new file and the attribute from the old one.
TEST_F(FilesTest, ReplaceKeepsTheTargetsAttributes) {
  WriteFile("target", "old");
  WriteFile("new", "fresh");
  ASSERT_EQ(FileSetAttr(Path("target"), faHidden), 0);
  EXPECT_TRUE(ReplaceFileWith(Path("new"), Path("target")));
  EXPECT_EQ(ReadFile("target"), "fresh");
  EXPECT_FALSE(FileExists(Path("new")));
  EXPECT_EQ(FileGetAttr(Path("target")) & faHidden, faHidden);
  WriteFile("second", "2");
  EXPECT_TRUE(ReplaceFileWith(Path("second"), Path("created")));  // no target yet
  EXPECT_EQ(ReadFile("created"), "2");
}

// The target gets a rule set unlike the one that new files in the folder receive. If the
// replacement simply took the target's name, it would bring its own rules along and the final
// comparison would fail.
TEST_F(FilesTest, ReplaceKeepsTheTargetsAccessRules) {
  WriteFile("guarded", "old");
  WriteFile("fresh", "new");
  // Only SYSTEM and the owner; not inherited from the folder.
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;OW)",
                                                                   SDDL_REVISION_1, &wanted, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL wantedDacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &wantedDacl, &defaulted));
  const std::wstring target = ToWidePath(Path("guarded"));
  // The PROTECTED flag keeps the folder's inheritable rules from being merged in.
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(target.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, wantedDacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  // wantedDacl points into this block, so it may be freed only after the rules have been applied.
  LocalFree(wanted);
  // Gives the rules as text, or an empty string when they cannot be read. dacl lies inside sd and
  // is not freed separately; the text s is a block of its own.
  auto daclText = [](const std::wstring& file) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    std::wstring text;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &sd) != ERROR_SUCCESS)
      return text;
    wchar_t* s = nullptr;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &s, nullptr)) {
      text = s;
      LocalFree(s);
    }
    LocalFree(sd);
    return text;
  };
  // Read back from the file and not taken from the string above, so that both sides of the
  // comparison have the form in which the system reports them.
  const std::wstring before = daclText(target);
  // Wine's files keep no access rules of their own: there the rule set cannot be told apart.
  if (before == daclText(ToWidePath(Path("fresh")))) GTEST_SKIP() << "the file system keeps no access rules";
  EXPECT_TRUE(ReplaceFileWith(Path("fresh"), Path("guarded")));
  EXPECT_EQ(ReadFile("guarded"), "new");
  EXPECT_EQ(daclText(target), before);
}

TEST_F(FilesTest, FindFirstListsWhatTheAttributesAskFor) {
  WriteFile("plain.dat", "12345");
  WriteFile("Größe.dat", "");
  WriteFile("hidden.dat", "");
  FileSetAttr(Path("hidden.dat"), faHidden);
  CreateDir(Path("folder.dat"));
  // The attributes widen the listing and do not filter it: ordinary files appear even for 0, while
  // faHidden and faDirectory add hidden files and folders.
  const auto list = [&](int attr) {
    std::vector<AnsiString> names;
    TSearchRec f;
    if (FindFirst(Path("*.dat"), attr, f) == 0) {
      do {
        names.push_back(f.Name);
        if (f.Name == "plain.dat") {
          EXPECT_EQ(f.Size, 5);
        }
      } while (FindNext(f) == 0);
      FindClose(f);
    }
    // The search order depends on the file system. Sorting goes by character codes, which puts the
    // capital G of "Größe.dat" before the lower-case names.
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(list(0), (std::vector<AnsiString>{"Größe.dat", "plain.dat"}));
  EXPECT_EQ(list(faHidden), (std::vector<AnsiString>{"Größe.dat", "hidden.dat", "plain.dat"}));
  EXPECT_EQ(list(faDirectory), (std::vector<AnsiString>{"Größe.dat", "folder.dat", "plain.dat"}));
  TSearchRec none;
  EXPECT_NE(FindFirst(Path("*.none"), faAnyFile, none), 0);
}

TEST_F(FilesTest, ExpandsRelativeNamesAgainstTheCurrentFolder) {
  const AnsiString before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDirectoryW(ToWidePath(Folder()).c_str()));
  // "x" need not exist, since ".." cancels it in the text alone. Case is ignored because the
  // system may report the folder in a different spelling.
  EXPECT_EQ(AnsiLowerCase(ExpandFileName("x\\..\\y.txt")), AnsiLowerCase(Path("y.txt")));
  // Besides affecting later tests, a current folder inside the test folder would keep TearDown
  // from removing it.
  SetCurrentDirectoryW(ToWidePath(before).c_str());
  const AnsiString temp = GetTempPath();
  // The index counts from 1, so the size is the position of the last character.
  EXPECT_TRUE(IsPathDelimiter(temp, static_cast<int>(temp.size())));
  EXPECT_TRUE(DirectoryExists(temp));
}

}  // namespace
