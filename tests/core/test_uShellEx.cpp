#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <sddl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "core/UFileTools.h"
#include "core/Ustrutils.h"
#include "core/uShellEx.h"
#include "platform/rtl/FileNames.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Shell.h"
#include "platform/win/TestFolder.h"

namespace {

// Records what reaches the shell; answers associations from a fixed table.
class ShellRecorder : public TShellFace {
 public:
  struct Call {
    AnsiString operation, file, parameters;
  };
  intptr_t Execute(HWND, const AnsiString& operation, const AnsiString& file, const AnsiString& parameters,
                   const AnsiString&, int) override {
    std::lock_guard<std::mutex> guard(lock);
    executed.push_back({operation, file, parameters});
    return 42;
  }
  intptr_t AssociatedProgram(const AnsiString& file, AnsiString& program) override {
    ++lookups;
    program = AnsiLowerCase(ExtractFileExt(file)) == ".txt" ? association : AnsiString();
    return program.empty() ? 31 : 42;
  }
  bool OpenFolderAndSelect(const AnsiString& path) override {
    selected.push_back(path);
    return true;
  }
  std::vector<Call> Executed() {
    std::lock_guard<std::mutex> guard(lock);
    return executed;
  }

  AnsiString association = "  C:\\Programme\\Editor\\editor.exe ";
  int lookups = 0;
  std::vector<AnsiString> selected;

 private:
  std::mutex lock;
  std::vector<Call> executed;
};

// Holds the right Ctrl key down for GetKeyState while it lives.
class RightCtrlHeld {
 public:
  RightCtrlHeld() { Set(0x80); }
  ~RightCtrlHeld() { Set(0); }

 private:
  static void Set(BYTE value) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_RCONTROL] = value;
    SetKeyboardState(state);
  }
};

// A client root of its own, the recorder as the shell, and a dialog that counts its calls.
class ShellOpenTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    savedClient_ = ClientName;
    ClientName = "shelltest" + IntToStr(NewGUIDHash());
    root_ = ClientRootFolder();
    SetShellFace(&shell_);
    ExecuteOpenDialogProc = [this](TOpenDialog* dialog) {
      ++dialogs_;
      dialogFilter_ = dialog->Filter();
      dialogPreset_ = dialog->FileName();
      dialogFolder_ = dialog->InitialDir();
      if (dialogAnswer_.empty()) return false;
      dialog->SetFileName(dialogAnswer_);
      return true;
    };
  }
  void TearDown() override {
    uShellEx::Finalize();
    FileSecurityProc = nullptr;
    ShellLogProc = nullptr;
    ProgramChooserHook = nullptr;
    ExecuteOpenDialogProc = nullptr;
    SetShellFace(nullptr);
    DeleteFolderTree(root_, true);
    ClientName = savedClient_;
    TempFolderTest::TearDown();
  }
  void WriteList(const AnsiString& text) { SaveFileBytes(root_ + "OpenFileEx.txt", text); }
  AnsiString ReadList() { return LoadFileBytes(root_ + "OpenFileEx.txt"); }
  // An existing program file (its content does not matter to the resolution).
  AnsiString MakeProgram(const AnsiString& name) {
    WriteFile(name, "MZ");
    return Path(name);
  }

  ShellRecorder shell_;
  AnsiString root_, savedClient_;
  int dialogs_ = 0;
  AnsiString dialogAnswer_, dialogFilter_, dialogPreset_, dialogFolder_;
};

}  // namespace

TEST(ShellTextsTest, UrlsQuotesAndExtensions) {
  const struct {
    const char* text;
    bool url;
  } urls[] = {
      {"http://example.com", true},
      {"HTTPS://x", true},
      {"ftp.example.com", true},
      {"www.x.de", true},
      {"MailTo:a@b.de", true},
      {"news:comp", true},
      {"hans@example.de", true},
      {"C:\\a@b\\c.txt", false},
      {"C:\\Daten\\Brief.doc", false},
      {"wwwx.de", false},
      {"", false},
      {"prospero:x", true},
  };
  for (const auto& c : urls) EXPECT_EQ(IsURL(c.text), c.url) << c.text;

  const struct {
    const char* in;
    const char* out;
  } quotes[] = {{"\"a\"", "a"},         {"\"\"", "\"\""}, {"\"ab", "\"ab"},
                {"\"a b c\"", "a b c"}, {"x", "x"},       {"\"x\"\"", "x\""}};
  for (const auto& c : quotes) EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;

  const struct {
    const char* in;
    const char* ext;
  } exts[] = {{"C:\\A\\Brief.DOC", ".doc"},
              {"\"C:\\A B\\x.Pdf\"", ".pdf"},
              {"C:\\A.B\\noext", ""},
              {"ÄRGER.TXT", ".txt"}};
  for (const auto& c : exts) EXPECT_EQ(FileExtLower(c.in), c.ext) << c.in;
}

namespace {

// Associations of the current user's own, as the system's other types are registered.
class UserAssociations {
 public:
  UserAssociations() {
    Set(".glasrun", "", "GlasRunFile");
    Set("GlasRunFile\\shell\\open\\command", "", "\"%1\" %*");
    Set(".glasgo", "", "GlasGoFile");
    Set("GlasGoFile\\shell", "", "go");
    Set("GlasGoFile\\shell\\go\\command", "", "%1");
    Set(".glaslink", "", "GlasLinkFile");
    Set("GlasLinkFile", "IsShortcut", "");
    Set(".glasdoc", "", "GlasDocFile");
    Set("GlasDocFile\\shell\\open\\command", "", "\"C:\\Programme\\Viewer\\viewer.exe\" \"%1\"");
  }
  ~UserAssociations() {
    for (const char* key : {".glasrun", "GlasRunFile", ".glasgo", "GlasGoFile", ".glaslink", "GlasLinkFile",
                            ".glasdoc", "GlasDocFile"})
      RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + ToWidePath(key)).c_str());
  }

 private:
  static void Set(const AnsiString& key, const AnsiString& name, const AnsiString& value) {
    const std::wstring path = L"Software\\Classes\\" + ToWidePath(key);
    const std::wstring v = ToWidePath(value);
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name.empty() ? nullptr : ToWidePath(name).c_str(),
                        REG_SZ, v.c_str(), static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS)
        << key;
  }
};

}  // namespace

TEST(ShellTextsTest, TargetsThatWouldRunAProgramAreRefused) {
  UserAssociations associations;
  const struct {
    const char* target;
    bool refused;
  } cases[] = {
      {"http://example.com/a b?x=1&y=2", false},
      {"https://example.com/setup.exe", false},
      {"mailto:hans@example.de", false},
      {"C:\\Daten\\Brief.pdf", false},
      {"C:\\Daten\\Ordner", false},
      {"C:\\Daten\\tool.exe", true},
      {"C:\\Daten\\TOOL.Bat", true},
      {"C:\\Daten\\x.cmd", true},
      {"C:\\Daten\\x.lnk", true},
      {"C:\\Daten\\x.scr", true},
      {"C:\\Daten\\x.pif", true},
      {"C:\\Daten\\x.hta", true},
      {"C:\\Daten\\x.url", true},
      {"C:\\Daten\\tool.exe. ", true},
      {"C:\\Daten\\x.js", true},
      {"ftp://example.com/x", true},
      {"javascript://x", true},
      {"http://a\"b", true},
      {"http://a\nb", true},
      // the name the system will use decides, not the text
      {"C:\\Daten\\evil.exe\\.", true},
      {"C:\\Daten\\evil.exe/.", true},
      {"C:\\Daten\\evil.exe::$DATA", true},
      {"C:\\Daten\\brief.txt:evil.exe", true},
      {"C:\\Daten\\x\\..\\evil.exe", true},
      {"C:\\Daten\\evil.exe . .", true},
      {"C:\\Daten\\Brief.pdf\\..\\Plan.pdf", false},
      {"\\\\?\\C:\\Daten\\evil.exe.", true},
      {"\\\\.\\C:\\Daten\\Brief.pdf", true},
      {"//?/C:/Daten/Brief.pdf", true},
      {"notepad", true},
      {"", true},
      // only web pages and mail count as links
      {"search-ms:query=x&crumb=location:\\\\evil\\share", true},
      {"ms-msdt:/id PCWDiagnostic", true},
      {"shell:startup", true},
      {"ms-settings:", true},
      {"file:C:/Daten/Brief.pdf", true},
      {"file:///C:/Daten/Brief.pdf", true},
      {"javascript:alert(1)", true},
      {"vbscript:x", true},
      {"http:example.com", true},
      {"HTTPS://example.com", false},
      {"MAILTO:hans@example.de", false},
      // types whose opening runs code
      {"C:\\Daten\\x.cpl", true},
      {"C:\\Daten\\x.MSI", true},
      {"C:\\Daten\\x.msp", true},
      {"C:\\Daten\\x.reg", true},
      {"C:\\Daten\\x.jar", true},
      {"C:\\Daten\\x.chm", true},
      {"C:\\Daten\\x.application", true},
      {"C:\\Daten\\x.appref-ms", true},
      {"C:\\Daten\\x.settingcontent-ms", true},
      {"C:\\Daten\\x.scf", true},
      {"C:\\Daten\\x.msc", true},
      {"C:\\Daten\\x.vbs", true},
      {"C:\\Daten\\x.search-ms", true},
      {"C:\\Daten\\x.glasrun", true},
      {"C:\\Daten\\x.GlasGo", true},
      {"C:\\Daten\\x.glaslink", true},
      {"C:\\Daten\\x.glasdoc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRefusedShellTarget(c.target), c.refused) << c.target;
}

TEST_F(ShellOpenTest, HostileNamesOfARealProgramAreRefused) {
  CopyFileRetry(EchoArgsExe(), Path("evil.exe"));
  WriteFile("a long name.settingcontent-ms", "<xml/>");
  ForceDirectoriesEx(Path("sub"));
  wchar_t shortName[MAX_PATH];
  ASSERT_NE(GetShortPathNameW(ToWidePath(Path("a long name.settingcontent-ms")).c_str(), shortName, MAX_PATH),
            0u);
  const AnsiString names[] = {Path("evil.exe\\."),       Path("evil.exe/."),   Path("evil.exe::$DATA"),
                              Path("sub\\..\\evil.exe"), Path("evil.exe . ."), Path("evil"),
                              FromWidePath(shortName)};
  for (const AnsiString& name : names) EXPECT_TRUE(IsRefusedShellTarget(name)) << name;
  EXPECT_EQ(ShellTargetName(Path("evil.exe\\.")), Path("evil.exe"));
  EXPECT_EQ(ShellTargetName(Path("sub/../evil.exe . .")), Path("evil.exe"));
  EXPECT_EQ(ShellTargetName(Path("evil.exe::$DATA")), "");
  EXPECT_FALSE(IsRefusedShellTarget(Path("sub"))) << "a folder opens";

  // The proof that the names are hostile: the system's shell runs the program for one.
  SetShellFace(nullptr);
  const AnsiString out = Path("ran.bin");
  ScopedEnv env("GLAS_ECHO_OUT", out);
  ASSERT_GT(ShellFace().Execute(nullptr, "open", Path("evil.exe\\."), "", "", SW_SHOWNORMAL), 32);
  const ULONGLONG end = GetTickCount64() + 20000;
  while (!FileExists(out) && GetTickCount64() < end) Sleep(20);
  EXPECT_TRUE(FileExists(out)) << "the shell ran evil.exe for evil.exe\\.";
  uShellEx::Initialize();
  for (const AnsiString& name : names) EXPECT_EQ(ShellOpen("open", name, false), soNotOpened) << name;
  uShellEx::Finalize();
}

TEST_F(ShellOpenTest, AListedProgramCountsOnlyWhenItIsAnExistingAbsolutePath) {
  const AnsiString viewer = MakeProgram("viewer.exe");
  bool cancel = true;
  AnsiString program;
  const struct {
    AnsiString listed;
    AnsiString expected;
  } cases[] = {
      {viewer, viewer},
      {Path("missing.exe"), "C:\\Programme\\Editor\\editor.exe"},
      {"viewer.exe", "C:\\Programme\\Editor\\editor.exe"},
      {Folder(), "C:\\Programme\\Editor\\editor.exe"},
  };
  for (const auto& c : cases) {
    WriteList(".pdf=x\r\n.txt=" + c.listed + "\r\n");
    ResolveProgramForFile("C:\\Daten\\Brief.TXT", cancel, true, program, true);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(program, c.expected) << c.listed;
  }
  EXPECT_EQ(dialogs_, 0) << "right Ctrl up: nobody is asked";
  ResolveProgramForFile("C:\\Daten\\Brief.xyz", cancel, true, program, true);
  EXPECT_EQ(program, "") << "no association: the shell chooses";
}

TEST_F(ShellOpenTest, AMailAddressGoesToTheShellWithoutTheList) {
  WriteList(".de=" + MakeProgram("viewer.exe") + "\r\n");
  bool cancel = true;
  AnsiString program = "x";
  RightCtrlHeld ctrl;
  ResolveProgramForFile("hans@example.de", cancel, true, program, true);
  EXPECT_EQ(program, "");
  EXPECT_FALSE(cancel);
  EXPECT_EQ(shell_.lookups, 0);
  EXPECT_EQ(dialogs_, 0);
}

TEST_F(ShellOpenTest, WithRightCtrlTheDialogChoosesAndTheChoiceIsKept) {
  WriteList(".pdf=C:\\x.exe\r\n");
  const AnsiString chosen = MakeProgram("mein editor.exe");
  dialogAnswer_ = chosen;
  bool cancel = true;
  AnsiString program;
  {
    RightCtrlHeld ctrl;
    ResolveProgramForFile("\"C:\\Daten\\Brief.txt\"", cancel, true, program, true);
  }
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(dialogFilter_, "Ausführbare Dateien|*.exe;*.com;*.bat|Alle Dateien|*.*");
  EXPECT_EQ(dialogPreset_, "C:\\Programme\\Editor\\editor.exe");
  EXPECT_FALSE(cancel);
  EXPECT_EQ(program, chosen);
  EXPECT_EQ(ReadList(), ".pdf=C:\\x.exe\r\n.txt=" + chosen + "\r\n");
  // Without the rule the dialog comes without the key; for a file the system knows nothing
  // of it starts in the folder of the program so far.
  dialogAnswer_ = "";
  ResolveProgramForFile("C:\\Daten\\Plan.pdf", cancel, true, program, false);
  EXPECT_EQ(dialogs_, 2);
  EXPECT_EQ(dialogPreset_, "");
  EXPECT_TRUE(cancel);
  // Not asked at all without Ask.
  ResolveProgramForFile("C:\\Daten\\Plan.pdf", cancel, false, program, false);
  EXPECT_EQ(dialogs_, 2);
  EXPECT_FALSE(cancel);
}

TEST_F(ShellOpenTest, TheChooserHookSeesTheListedProgramsAndReplacesThem) {
  WriteList(".pdf=C:\\A.exe\r\n.txt=C:\\T.exe\r\n.PDF=C:\\B.exe\r\n");
  std::vector<AnsiString> seen;
  AnsiString seenExt, seenFile;
  bool answer = true;
  ProgramChooserHook = [&](TStrings* programs, const AnsiString& ext, AnsiString& program,
                           const std::function<bool(const AnsiString&)>& openFolder, const AnsiString& file) {
    seen.clear();
    for (int i = 0; i < programs->Count(); ++i) seen.push_back(programs->Strings(i));
    seenExt = ext;
    seenFile = file;
    openFolder("C:\\Daten\\Plan.pdf");
    programs->Clear();
    programs->Add("C:\\D.exe");
    programs->Add("C:\\E.exe");
    program = "C:\\D.exe";
    return answer;
  };
  bool cancel = true;
  AnsiString program;
  RightCtrlHeld ctrl;
  ResolveProgramForFile("\"C:\\Daten\\Plan.pdf\"", cancel, true, program, true);
  EXPECT_EQ(seen, (std::vector<AnsiString>{"C:\\A.exe", "C:\\B.exe"}));
  EXPECT_EQ(seenExt, ".pdf");
  EXPECT_EQ(seenFile, "C:\\Daten\\Plan.pdf");
  EXPECT_EQ(shell_.selected, std::vector<AnsiString>{"C:\\Daten\\Plan.pdf"});
  EXPECT_FALSE(cancel);
  EXPECT_EQ(program, "C:\\D.exe");
  EXPECT_EQ(ReadList(), ".txt=C:\\T.exe\r\n.pdf=C:\\D.exe\r\n.pdf=C:\\E.exe\r\n");
  EXPECT_EQ(dialogs_, 0);

  answer = false;
  ResolveProgramForFile("C:\\Daten\\Plan.pdf", cancel, true, program, true);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(ReadList(), ".txt=C:\\T.exe\r\n.pdf=C:\\D.exe\r\n.pdf=C:\\E.exe\r\n") << "kept as it was";
}

TEST_F(ShellOpenTest, AnOldListInThePluginFolderMovesToTheClientRoot) {
  const AnsiString plugins = ExeFolder() + "PLUGINS\\";
  ForceDirectoriesEx(plugins);
  SaveFileBytes(plugins + "OpenFileEx.txt", ".doc=C:\\W.exe\r\n");
  EXPECT_EQ(OpenFileExListPath(), root_ + "OpenFileEx.txt");
  EXPECT_FALSE(FileExists(plugins + "OpenFileEx.txt"));
  EXPECT_EQ(ReadList(), ".doc=C:\\W.exe\r\n");
  RemoveDirectoryW(ToWidePath(plugins).c_str());
}

TEST_F(ShellOpenTest, ShellOpenHandsTheTargetToAWorkerOrRefusesIt) {
  EXPECT_EQ(ShellOpen("open", "\"http://example.com/a b\"", true), soNotOpened) << "no pool yet";
  uShellEx::Initialize();
  EXPECT_EQ(ShellOpen("open", "\"http://example.com/a b\"", true), soHandedToWorker);
  EXPECT_EQ(ShellOpen("open", "C:\\Daten\\tool.exe", true), soNotOpened);
  EXPECT_EQ(ShellOpen("open", "\"C:\\Daten\\x.lnk\"", true), soNotOpened);
  {
    RightCtrlHeld ctrl;
    EXPECT_EQ(ShellOpen("open", "C:\\Daten\\Brief.txt", true), soCancelled);
  }
  EXPECT_EQ(ShellOpen("open", "mailto:hans@example.de", true), soHandedToWorker);
  const ULONGLONG end = GetTickCount64() + 20000;
  while (shell_.Executed().size() < 2 && GetTickCount64() < end) Sleep(5);
  uShellEx::Finalize();
  const auto calls = shell_.Executed();
  ASSERT_EQ(calls.size(), 2u);
  // Two workers may run them in either order.
  std::vector<AnsiString> files{calls[0].file, calls[1].file};
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<AnsiString>{"http://example.com/a b", "mailto:hans@example.de"}));
  for (const auto& c : calls) {
    EXPECT_EQ(c.operation, "open");
    EXPECT_EQ(c.parameters, "");
  }
  EXPECT_EQ(dialogs_, 1);
}

TEST_F(ShellOpenTest, AListedProgramStartsWithTheFileAsItsOneArgument) {
  const AnsiString out = Path("echo.bin");
  ScopedEnv env("GLAS_ECHO_OUT", out);
  const AnsiString document = Path("Brief & Co; x.txt");
  TShellThreadJob job(EchoArgsExe(), "\"" + document + "\"", "open");
  job.Execute();
  // The program runs on its own; its report is complete once it ends the list with a NUL.
  std::vector<AnsiString> seen;
  const ULONGLONG end = GetTickCount64() + 20000;
  while (seen.empty() && GetTickCount64() < end) {
    Sleep(20);
    try {
      seen = ReadEchoReport(out);
    } catch (const EFOpenError&) {
      // still being written
    }
  }
  EXPECT_EQ(seen, std::vector<AnsiString>{document});
  EXPECT_TRUE(shell_.Executed().empty()) << "no shell on the way";
}

namespace {

AnsiString OwnSidText() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> user(size);
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
  const AnsiString sid = FromWidePath(text);
  LocalFree(text);
  return sid;
}

const char kStranger[] = "S-1-5-21-1004336348-1177238915-682003330-1013";

}  // namespace

TEST(ProgramListSecurity, OnlyThisUserSystemAdministratorsAndTheInstallerMayWrite) {
  const AnsiString me = OwnSidText();
  const AnsiString mine = "O:" + me + "D:P(A;;FA;;;SY)(A;;FA;;;" + me + ")(A;;FA;;;BA)(A;;0x1200a9;;;WD)";
  const struct {
    AnsiString sddl;
    bool others;
  } cases[] = {
      {mine, false},
      {"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)", false},
      {"O:BAD:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)(A;;0x1200a9;;;BU)",
       false},
      {mine + "(A;OICIIO;FA;;;BU)", false},  // only handed down to new children
      {mine + "(D;;FA;;;WD)", false},
      {mine + "(A;;FA;;;WD)", true},
      {mine + "(A;;0x2;;;BU)", true},      // add a file to a folder
      {mine + "(A;;0x4;;;IU)", true},      // append, or add a folder
      {mine + "(A;;0x40;;;AU)", true},     // delete a child
      {mine + "(A;;0x10000;;;BU)", true},  // delete
      {mine + "(A;;WD;;;" + AnsiString(kStranger) + ")", true},
      {mine + "(A;;GW;;;BU)", true},
      {"O:" + AnsiString(kStranger) + "D:P(A;;FA;;;SY)(A;;FA;;;" + me + ")",
       true},             // the owner may rewrite it
      {"O:" + me, true},  // no DACL: open to everyone
      {"", true},
      {"nonsense", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SecurityLetsOthersWrite(c.sddl), c.others) << c.sddl;
  // The files of this test's own making are this user's alone.
  EXPECT_FALSE(SecurityLetsOthersWrite(FileSecurityText(ModuleFileName())));
}

TEST_F(ShellOpenTest, AListedProgramOthersCouldHaveChosenIsRefusedAndLogged) {
  const AnsiString viewer = MakeProgram("viewer.exe");
  const AnsiString list = root_ + "OpenFileEx.txt";
  WriteList(".txt=" + viewer + "\r\n");
  const AnsiString me = OwnSidText();
  const AnsiString safe = "O:" + me + "D:P(A;;FA;;;SY)(A;;FA;;;" + me + ")(A;;0x1200a9;;;WD)";
  std::map<AnsiString, AnsiString> security;
  FileSecurityProc = [&](const AnsiString& path) {
    const auto it = security.find(path);
    return it == security.end() ? safe : it->second;
  };
  std::vector<AnsiString> log;
  ShellLogProc = [&](const AnsiString& line) { log.push_back(line); };
  uShellEx::Initialize();
  const AnsiString hostile[] = {list, viewer, ExcludeTrailingPathDelimiter(Folder())};
  for (const AnsiString& path : hostile) {
    security = {{path, safe + "(A;;0x116;;;BU)"}};
    log.clear();
    EXPECT_EQ(ShellOpen("open", "C:\\Daten\\Brief.txt", true), soNotOpened) << path;
    ASSERT_EQ(log.size(), 1u) << path;
    EXPECT_EQ(log[0], "OpenFileEx.txt: " + viewer + " for .txt not started: " + path +
                          " can be written by other users");
  }
  // With every part this user's own the program is taken.
  security.clear();
  bool cancel = true, refused = true;
  AnsiString program;
  ResolveProgramForFile("C:\\Daten\\Brief.txt", cancel, false, program, true, &refused);
  EXPECT_EQ(program, viewer);
  EXPECT_FALSE(refused);
}
