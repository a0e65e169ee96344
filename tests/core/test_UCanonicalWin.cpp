// The canonical setup file in a client root of the test's own: the one-time take-over from
// "Okavi.INI", saving, and a start-up that goes on whatever the files and folders are like.
#include <gtest/gtest.h>

#include "core/FastIniFile.h"
#include "core/UCanonical.h"
#include "core/UFileTools.h"
#include "platform/win/FileStream.h"
#include "platform/win/Files.h"
#include "platform/win/TestFolder.h"

namespace {

using TTexts = std::array<std::array<AnsiString, 3>, 2>;

TTexts TextsOf(const TCanonical& c) {
  TTexts t;
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) t[s][k] = c.Values(s, k);
  return t;
}

const TTexts kNone{};
const TTexts kLegacy{{{"Netto 30 Tage", "Gruß", "c"}, {"", "Zahlbar bis [Datum]", "f"}}};
const AnsiString kLegacyFile =
    "; Altbestand\r\n[Canonical.0]\r\n0=Netto 30 Tage\r\n1=Gruß\r\n2=c\r\n[Canonical.1]\r\n0=\r\n"
    "1=Zahlbar bis [Datum]\r\n2=f\r\n";

// The client root lives below the test's folder; "Okavi.INI" beside the test program is the
// test's while it runs.
class CanonicalTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    savedRetry_ = TFileStreamEx::RetryTimeout;
    failures_ = IniSaveFailureCount();
    SharedDocumentsFolderProc = [this] { return Folder() + "docs"; };
    DeleteFile(LegacyCanonicalIniPath());
  }
  void TearDown() override {
    UCanonical::Finalize();
    DeleteFile(LegacyCanonicalIniPath());
    SharedDocumentsFolderProc = nullptr;
    TFileStreamEx::RetryTimeout = savedRetry_;
    // No save failed behind the caller's back (the program would show it in a message box).
    EXPECT_EQ(IniSaveFailureCount(), failures_);
    TempFolderTest::TearDown();
  }
  AnsiString Root() const { return Folder() + "docs\\QX-ClientRoot\\default\\"; }
  AnsiString ClientFile() const { return Root() + "canonical\\canonicalsetup.ini"; }
  static void WriteLegacy(const AnsiString& bytes) { SaveFileBytes(LegacyCanonicalIniPath(), bytes); }
  static TTexts LoadedAtStartUp() {
    UCanonical::Finalize();
    UCanonical::Initialize();
    EXPECT_NE(Canonical, nullptr);
    return Canonical ? TextsOf(*Canonical) : TTexts{};
  }

  Cardinal savedRetry_ = 0, failures_ = 0;
};

TEST_F(CanonicalTest, TakeOverMakesAFileOnlyForValuesThatAreNotEmpty) {
  const struct {
    const char* what;
    bool legacyExists;
    AnsiString legacy;
    TTexts texts;
    bool fileMade;
  } cases[] = {
      {"neither file", false, "", kNone, false},
      {"legacy without values", true,
       "[Canonical.0]\r\n0=\r\n1=\r\n[Canonical.1]\r\n2=\r\n[Andere]\r\nx=1\r\n", kNone, false},
      {"one value", true, "[Canonical.1]\r\n2=Gruß\r\n", TTexts{{{"", "", ""}, {"", "", "Gruß"}}}, true},
      {"all values", true, kLegacyFile, kLegacy, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(Folder() + "docs");
    DeleteFile(LegacyCanonicalIniPath());
    if (c.legacyExists) WriteLegacy(c.legacy);
    EXPECT_EQ(LoadedAtStartUp(), c.texts);
    EXPECT_EQ(FileExists(ClientFile()), c.fileMade);
    EXPECT_EQ(DirectoryExists(Root() + "canonical"), c.fileMade);
    if (c.legacyExists) EXPECT_EQ(LoadFileBytes(LegacyCanonicalIniPath()), c.legacy);
    // Taken over once: later starts read the client file alone.
    if (c.fileMade) {
      WriteLegacy("[Canonical.0]\r\n0=anders\r\n");
      EXPECT_EQ(LoadedAtStartUp(), c.texts);
    }
  }
}

TEST_F(CanonicalTest, AClientFileLeavesOkaviUnread) {
  WriteLegacy(kLegacyFile);
  const AnsiString client = "[Canonical.1]\r\n; vom Benutzer\r\n0=eigen\r\n";
  ForceDirectoriesEx(Root() + "canonical");
  SaveFileBytes(ClientFile(), client);
  EXPECT_EQ(LoadedAtStartUp(), (TTexts{{{"", "", ""}, {"eigen", "", ""}}}));
  EXPECT_EQ(LoadFileBytes(ClientFile()), client);
  EXPECT_EQ(LoadFileBytes(LegacyCanonicalIniPath()), kLegacyFile);
}

TEST_F(CanonicalTest, SavedTextsComeBackWholeAndTheFileKeepsWhatElseItHolds) {
  ForceDirectoriesEx(Root() + "canonical");
  SaveFileBytes(ClientFile(), "; Kopf\r\n[Canonical.0]\r\n0=alt\r\n[Eigenes]\r\nx=1\r\n");
  TCanonical saved;
  saved.SetValues(0, 0, "Netto 30 Tage; 2 % Skonto");  // a semicolon is text, not a comment
  saved.SetValues(0, 2, "\"zitiert\"");
  saved.SetValues(1, 1, "Grüße");
  saved.LoadOrSave(true);
  TCanonical loaded;
  loaded.Load();
  EXPECT_EQ(TextsOf(loaded), TextsOf(saved));
  const AnsiString bytes = LoadFileBytes(ClientFile());
  EXPECT_EQ(bytes.find("; Kopf\r\n"), 0u) << bytes;
  EXPECT_NE(bytes.find("[Eigenes]\r\nx=1\r\n"), AnsiString::npos) << bytes;
  EXPECT_THROW(saved.Values(2, 0), ERangeError);
  EXPECT_THROW(saved.SetValues(0, 3, ""), ERangeError);
}

TEST_F(CanonicalTest, NoClientRootLeavesTheTextsEmpty) {
  WriteLegacy(kLegacyFile);
  SharedDocumentsFolderProc = []() -> AnsiString { throw EOSError("Systemfehler:\r\nkein Ordner"); };
  EXPECT_EQ(LoadedAtStartUp(), kNone);
  TCanonical direct;
  EXPECT_THROW(direct.LoadOrSave(false), EOSError);
  EXPECT_EQ(LoadFileBytes(LegacyCanonicalIniPath()), kLegacyFile);
}

TEST_F(CanonicalTest, ARootThatCannotBeMadeWritesNothing) {
  WriteLegacy(kLegacyFile);
  // A file where the folder of the client root would go.
  WriteFile("docs", "kein Ordner");
  // The texts read before the failed save stay; nothing is written anywhere.
  EXPECT_EQ(LoadedAtStartUp(), kLegacy);
  EXPECT_EQ(ReadFile("docs"), "kein Ordner");
  EXPECT_EQ(LoadFileBytes(LegacyCanonicalIniPath()), kLegacyFile);
  TCanonical direct;
  EXPECT_THROW(direct.LoadOrSave(false), Exception);
  direct.SetValues(0, 0, "x");
  EXPECT_THROW(direct.LoadOrSave(true), Exception);
}

TEST_F(CanonicalTest, AClientFileHeldElsewhereIsNeitherReadNorWritten) {
  WriteLegacy(kLegacyFile);
  const AnsiString client = "[Canonical.0]\r\n0=eigen\r\n";
  ForceDirectoriesEx(Root() + "canonical");
  SaveFileBytes(ClientFile(), client);
  TFileStreamEx::RetryTimeout = 200;
  {
    LockingProcess holder(ClientFile(), Path("ready"), 20000);
    // Start-up goes on: the file counts as present, so "Okavi.INI" is not taken over.
    EXPECT_EQ(LoadedAtStartUp(), kNone);
    TCanonical saving;
    saving.SetValues(0, 0, "neu");
    EXPECT_THROW(saving.LoadOrSave(true), EFCreateError);
  }
  EXPECT_EQ(LoadFileBytes(ClientFile()), client);
  EXPECT_EQ(LoadedAtStartUp(), (TTexts{{{"eigen", "", ""}, {"", "", ""}}}));
}

}  // namespace
