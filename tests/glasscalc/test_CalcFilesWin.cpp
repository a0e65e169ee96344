// Calculation files on the file system: which file a document finds, the names new files
// claim, files that do not load kept as ".bak", and a file another workstation holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "core/IniTestSupport.h"
#include "glasscalc/UCalcFiles.h"
#include "platform/win/Files.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using initest::ReadBytes;
using initest::TempFolder;
using initest::WriteBytes;
namespace fs = std::filesystem;

class CalcFilesWin : public testing::Test {
 protected:
  CalcFilesWin() : folder(CalcFilesFolder(db.Root().string())) {
    pages.AddPage();
    pages.Sheet(0).SetCells(1, 0, "Floatglas 4 mm");
  }
  fs::path Calc(const std::string& name) const { return db.Path(CalcFilesFolderName) / name; }
  // A calculation file of one page whose glass names the file.
  void MakeCalc(const std::string& name) {
    calctest::TestPages p(&owner);
    p.AddPage();
    p.Sheet(0).SetCells(1, 0, name);
    TCalcFileTable file;
    file.WritePages(p, {});
    WriteBytes(Calc(name), file.CalcTableBytes());
  }
  // The glass of the first page of what was loaded.
  AnsiString LoadedGlass(TCalcFileTable& file) {
    calctest::TestPages p(&owner);
    file.ReadPages(p);
    return p.Sheet(0).Cells(1, 0);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(db.Path(CalcFilesFolderName)))
      names.insert(e.path().filename().string());
    return names;
  }

  TempFolder db;
  AnsiString folder;
  calctest::ScopedLocalSetup setup;
  calctest::TestOwner owner;
  calctest::TestPages pages{&owner};
};

TEST_F(CalcFilesWin, TheFolderIsMadeInTheDatabaseFolder) {
  EXPECT_EQ(folder, AnsiString(db.Root().string()) + "\\GLASERCALCMODULEFILES\\");
  EXPECT_TRUE(fs::is_directory(db.Path(CalcFilesFolderName)));
}

// Which file a document finds: the host's name, then the document id, then the linked
// documents in their order; the last name tried when none is there.
TEST_F(CalcFilesWin, TheDocumentFindsItsFile) {
  for (const char* name : {"1.CALC", "4711.CALC", "20.CALC"}) MakeCalc(name);
  const AnsiString root = db.Root().string();
  WriteBytes(db.Path("elsewhere.CALC"), "nicht lesen");
  const struct {
    const char* what;
    AnsiString host;
    Integer cpid;
    std::vector<Integer> infoLines;
    const char* name;  // in the folder; empty: none
    TCalcFileState state;
  } cases[] = {
      {"host name before the id", "1.CALC", 4711, {}, "1.CALC", cfsLoaded},
      {"host name as written back", folder + "1.CALC", 0, {}, "1.CALC", cfsLoaded},
      {"another drive letter", "Q:\\Daten\\GLASERCALCMODULEFILES\\1.CALC", 0, {}, "1.CALC", cfsLoaded},
      {"folders and ..", "..\\..\\1.CALC", 0, {}, "1.CALC", cfsLoaded},
      {"the id", "", 4711, {}, "4711.CALC", cfsLoaded},
      {"a host name not there", "815.CALC", 4711, {}, "4711.CALC", cfsLoaded},
      {"no file for the id", "", 4712, {}, "4712.CALC", cfsNone},
      {"the second info line", "", 4712, {10, 20}, "20.CALC", cfsLoaded},
      {"no info line's file", "", 0, {10, 30}, "30.CALC", cfsNone},
      {"nothing to try", "", 0, {}, "", cfsNone},
      {"a file elsewhere", root + "\\elsewhere.CALC", 0, {}, "elsewhere.CALC", cfsNone},
      {"not a calculation name", root + "\\Datenbank.sqlite", 0, {}, "", cfsNone},
      {"a device", "CON.CALC", 0, {}, "", cfsNone},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TCalcFileTable file;
    EXPECT_EQ(file.FindAndLoadCalcFile(folder, k.host, k.cpid, k.infoLines), k.state);
    EXPECT_EQ(file.CalcFileName, *k.name ? folder + k.name : AnsiString());
    if (k.state == cfsLoaded) {
      EXPECT_EQ(LoadedGlass(file), k.name);
    }
  }
  EXPECT_EQ(ReadBytes(db.Path("elsewhere.CALC")), "nicht lesen");
}

TEST_F(CalcFilesWin, ASaveWritesTheNameFoundOrClaimsANewOne) {
  // The document id's name, written through a new file that replaces it.
  TCalcFileTable byId;
  ASSERT_EQ(byId.FindAndLoadCalcFile(folder, "", 4711, {}), cfsNone);
  byId.SaveCalcFile(folder, pages, {"Kunde", 17});
  EXPECT_EQ(byId.CalcFileName, folder + "4711.CALC");
  EXPECT_EQ(Files(), std::set<std::string>{"4711.CALC"});

  // Without a name: counting down from the largest number past the names taken.
  for (const char* taken : {"2147483647.CALC", "2147483646.CALC"}) WriteBytes(Calc(taken), "");
  TCalcFileTable fresh;
  ASSERT_EQ(fresh.FindAndLoadCalcFile(folder, "", 0, {}), cfsNone);
  fresh.SaveCalcFile(folder, pages, {});
  EXPECT_EQ(fresh.CalcFileName, folder + "2147483645.CALC");
  EXPECT_EQ(ClaimNewCalcFile(folder), folder + "2147483644.CALC");  // claimed, so taken now

  // Saved again to the same name; what is read back is what was saved.
  pages.Sheet(0).SetCells(1, 0, "ESG 6 mm");
  fresh.SaveCalcFile(folder, pages, {});
  TCalcFileTable again;
  ASSERT_EQ(again.FindAndLoadCalcFile(folder, fresh.CalcFileName, 0, {}), cfsLoaded);
  EXPECT_EQ(LoadedGlass(again), "ESG 6 mm");
  EXPECT_EQ(Files(), (std::set<std::string>{"4711.CALC", "2147483647.CALC", "2147483646.CALC",
                                            "2147483645.CALC", "2147483644.CALC"}));
}

TEST_F(CalcFilesWin, AFileThatDidNotLoadIsKeptAsBak) {
  const AnsiString damaged = "\"@@TABLEDEF START@@\"\r\n\"KEY=Nonsense,100\"\r\n";
  TCalcFileTable unmarked;
  unmarked.PutCalcValue("2", "XCalcCount");
  for (const AnsiString& bytes : {damaged, unmarked.CalcTableBytes(), AnsiString("kein Inhalt")}) {
    WriteBytes(Calc("4711.CALC"), bytes);
    fs::remove(Calc("4711.CALC.bak"));
    TCalcFileTable file;
    ASSERT_EQ(file.FindAndLoadCalcFile(folder, "", 4711, {}), cfsUnreadable);
    file.SaveCalcFile(folder, pages, {});
    EXPECT_EQ(ReadBytes(Calc("4711.CALC.bak")), bytes);
    TCalcFileTable back;
    ASSERT_EQ(back.FindAndLoadCalcFile(folder, "", 4711, {}), cfsLoaded);
    // A file that loaded is replaced without a copy.
    fs::remove(Calc("4711.CALC.bak"));
    back.SaveCalcFile(folder, pages, {});
    EXPECT_FALSE(fs::exists(Calc("4711.CALC.bak")));
  }
}

// A file larger than the dialog holds loads cut; the take-over saves only what was loaded
// and keeps the whole file beside it.
TEST_F(CalcFilesWin, AFileCutWhileLoadingIsKeptAsBak) {
  MakeCalc("4711.CALC");
  TCalcFileTable big;
  ASSERT_EQ(big.ReadCalcTable(ReadBytes(Calc("4711.CALC"))), cfsLoaded);
  big.PutCalcValue("15", "ADVROWCOUNT-100");  // a record of a 101st page
  const AnsiString bytes = big.CalcTableBytes();
  WriteBytes(Calc("4711.CALC"), bytes);
  TCalcFileTable file;
  ASSERT_EQ(file.FindAndLoadCalcFile(folder, "", 4711, {}), cfsLoaded);
  EXPECT_EQ(LoadedGlass(file), "4711.CALC");
  ASSERT_TRUE(file.LoadedCuts.Any());
  file.SaveCalcFile(folder, pages, {});
  EXPECT_EQ(ReadBytes(Calc("4711.CALC.bak")), bytes);
  TCalcFileTable back;
  ASSERT_EQ(back.FindAndLoadCalcFile(folder, "", 4711, {}), cfsLoaded);
  EXPECT_EQ(back.GetCalcValue("XCalcCount"), "1");
}

// Another process holds the file: after the retries the file counts as held; the
// take-over fails while it is held and keeps a copy once it is free.
TEST_F(CalcFilesWin, AFileHeldByAnotherWorkstation) {
  MakeCalc("4711.CALC");
  const AnsiString before = ReadBytes(Calc("4711.CALC"));
  const int savedAttempts = CalcFileReadAttempts;
  const Cardinal savedDelay = CalcFileRetryDelay;
  CalcFileReadAttempts = 3;
  CalcFileRetryDelay = 20;

  const std::wstring id = std::to_wstring(GetCurrentProcessId());
  const std::wstring readyName = L"GlasCalcHolderReady" + id, releaseName = L"GlasCalcHolderRelease" + id;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
  ASSERT_TRUE(ready && release);
  std::wstring cmd = L"\"" + ToWidePath(GLAS_FILEHOLDER_EXE) + L"\" \"" +
                     ToWidePath(Calc("4711.CALC").string()) + L"\" " + readyName + L" " + releaseName;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  const bool held = WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
  EXPECT_TRUE(held);

  TCalcFileTable file;
  if (held) {
    EXPECT_EQ(file.FindAndLoadCalcFile(folder, "", 4711, {}), cfsHeld);
    EXPECT_EQ(file.CalcFileName, folder + "4711.CALC");
    EXPECT_NE(CalcFileHeldMessage(file.CalcFileName).find("4711.CALC.bak"), AnsiString::npos);
    EXPECT_THROW(file.SaveCalcFile(folder, pages, {}), Exception);
  }
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(ready);
  CloseHandle(release);
  EXPECT_EQ(ReadBytes(Calc("4711.CALC")), before);

  if (held) {
    file.SaveCalcFile(folder, pages, {});
    EXPECT_EQ(ReadBytes(Calc("4711.CALC.bak")), before);
    TCalcFileTable back;
    EXPECT_EQ(back.FindAndLoadCalcFile(folder, "", 4711, {}), cfsLoaded);
    EXPECT_EQ(LoadedGlass(back), "Floatglas 4 mm");
  }
  CalcFileReadAttempts = savedAttempts;
  CalcFileRetryDelay = savedDelay;
}

}  // namespace
