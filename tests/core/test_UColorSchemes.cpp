/*
 * Checks that colour scheme files are listed, matched against the name selected in an ini file,
 * and copied to a target folder under the running program's name. A test first puts
 * COLORSHEMA_*.DAT files into the temporary folder, then writes SHEMA.INI through Select, and the
 * functions under test read both from there. The bytes in each scheme file act as a marker, so
 * reading the copied .SKM file back tells which source was taken.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/UColorSchemes.h"
#include "core/UFileTools.h"
#include "core/UInstallModule.h"
#include "platform/win/TestFolder.h"

namespace {

class ColorSchemeTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The delay is a global, so the old value is kept and put back in TearDown; otherwise later
    // tests in the same program would run with 5.
    saved_ = CopyRetryDelay;
    CopyRetryDelay = 5;
  }
  void TearDown() override {
    CopyRetryDelay = saved_;
    TempFolderTest::TearDown();
  }
  // The installed copy's name for this program.
  AnsiString SkmName() const { return ExtractFileName(ModuleFileName()) + ".SKM"; }
  // The folder is put straight before the file name, so it must be empty or end in a backslash.
  void Select(const AnsiString& folder, const AnsiString& name) {
    WriteFile(folder + "SHEMA.INI", "; Farbschema der Suite\r\n[ASHEMA]\r\nVALUE=" + name + "\r\n");
  }
  std::vector<AnsiString> Schemes(const AnsiString& folder) {
    TStringList list;
    ListColorSchemes(&list, folder);
    std::vector<AnsiString> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    // The first entry stays out of the sort because its place at the top is part of what is
    // checked, while the order of the files found is left open. The check for an empty list keeps
    // begin() + 1 within the range.
    if (!names.empty()) std::sort(names.begin() + 1, names.end());
    return names;
  }

 private:
  Cardinal saved_ = 0;
};

TEST_F(ColorSchemeTest, ListsTheSchemeFilesAfterNoScheme) {
  WriteFile("COLORSHEMA_Blau.DAT", "b");
  WriteFile("colorshema_Rot Grün.dat", "r");
  WriteFile("OTHER.DAT", "");
  WriteFile("COLORSHEMA_Gelb.TXT", "");
  EXPECT_EQ(Schemes(Folder()), (std::vector<AnsiString>{"Kein Farbschema", "Blau", "Rot Grün"}));
  EXPECT_EQ(Schemes(Path("missing\\")), (std::vector<AnsiString>{"Kein Farbschema"}));
}

TEST_F(ColorSchemeTest, TheSelectedSchemeIsFoundWithoutRegardToCase) {
  WriteFile("COLORSHEMA_Blau.DAT", "b");
  WriteFile("COLORSHEMA_Rot.DAT", "r");
  TStringList list;
  ListColorSchemes(&list, Folder());
  const struct {
    const char* value;  // nullptr: no SHEMA.INI at all
    const char* expected;
  } cases[] = {{"BLAU", "Blau"},
               {"rot", "Rot"},
               {"Grün", "Kein Farbschema"},
               {"", "Kein Farbschema"},
               {nullptr, "Kein Farbschema"}};
  for (const auto& c : cases) {
    // Without this the nullptr case would read the empty value written in the round before it
    // instead of finding no file.
    DeleteFile(Path("SHEMA.INI"));
    if (c.value) Select("", c.value);
    // Looking the index up in the list keeps the check free of the order in which the files were
    // found.
    EXPECT_EQ(list[CurrentColorSchemeIndex(&list, Folder())], c.expected) << (c.value ? c.value : "(none)");
  }
}

TEST_F(ColorSchemeTest, InstallCopiesTheSelectedSchemeOnly) {
  ForceDirectoriesEx(Path("target"));
  const AnsiString target = Path("target\\");
  WriteFile("COLORSHEMA_Blau.DAT", "blue scheme \x01\x02");
  Select("", "blau");
  EXPECT_TRUE(InstallColorScheme(Folder(), target));
  EXPECT_EQ(ReadFile("target\\" + SkmName()), "blue scheme \x01\x02");

  // A selection without a file and a missing folder change nothing and raise nothing.
  Select("", "Grün");
  EXPECT_FALSE(InstallColorScheme(Folder(), target));
  EXPECT_FALSE(InstallColorScheme(Path("none\\"), target));
  EXPECT_EQ(ReadFile("target\\" + SkmName()), "blue scheme \x01\x02");
  // A target that cannot be made is reported, not raised.
  WriteFile("file", "");
  Select("", "Blau");
  EXPECT_FALSE(InstallColorScheme(Folder(), Path("file\\sub\\")));
}

TEST_F(ColorSchemeTest, InstallModuleTakesTheSchemeFromTheSuiteFolder) {
  const AnsiString module = Path("Suite\\calcINI\\");
  ForceDirectoriesEx(module);
  WriteFile("Suite\\COLORSHEMA_Nacht.DAT", "night");
  // A scheme of the same name with other bytes lies in the module folder, so a lookup in the wrong
  // place shows in the copy.
  WriteFile("Suite\\calcINI\\COLORSHEMA_Nacht.DAT", "wrong folder");
  Select("Suite\\", "Nacht");
  // The folder is spelled calcINI on disk and CalcIni here, so the name has to match without
  // regard to case.
  InstallModuleFrom(module, "CalcIni\\");
  EXPECT_EQ(ReadFile("Suite\\calcINI\\" + SkmName()), "night");
}

TEST_F(ColorSchemeTest, InstallModuleRemovesOnlyTheLastFolderOfThatName) {
  // Each folder holds a scheme of its own name; the copy tells which folder was taken.
  const char* const folders[] = {"CalcIni\\", "CalcIni\\Suite\\", "CalcIni\\Suite\\CalcIni\\",
                                 "CalcIni\\Suite\\MyCalcIni\\", "CalcIni\\Suite\\CalcIni\\Sub\\"};
  for (const char* folder : folders) {
    ForceDirectoriesEx(Path(folder));
    WriteFile(AnsiString(folder) + "COLORSHEMA_S.DAT", folder);
    Select(folder, "S");
  }
  const struct {
    const char* module;
    const char* schemes;
  } cases[] = {
      {"CalcIni\\Suite\\CalcIni\\", "CalcIni\\Suite\\"},
      {"CalcIni\\Suite\\MyCalcIni\\", "CalcIni\\Suite\\MyCalcIni\\"},
      {"CalcIni\\Suite\\CalcIni\\Sub\\", "CalcIni\\Suite\\CalcIni\\Sub\\"},
  };
  for (const auto& c : cases) {
    InstallModuleFrom(Path(c.module), "CalcIni\\");
    EXPECT_EQ(ReadFile(AnsiString(c.module) + SkmName()), c.schemes) << c.module;
  }
}

}  // namespace
