// The module's main road with real processes: the relay "pipesrv.exe", the host simulator
// and the module's executable, copied into a folder of its own for every case so that its
// relay file and its "UserMode.INI" belong to that case alone.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/calcfile/LargeDocument.h"
#include "core/UParts.h"
#include "core/UQXMoney.h"
#include "glasscalc/UCalcTakeOver.h"
#include "glasscalc/ULocalSetup.h"
#include "grids/DataGridText.h"
#include "hostlink/UKexonPipeConnect.h"
#include "platform/vcl/Controls.h"
#include "platform/win/Process.h"
#include "tests/glasscalc/test_CalcSupport.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

std::wstring Wide(const AnsiString& s) {
  const WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

AnsiString Narrow(const std::wstring& s) { return WideToAnsi(WideString(s.begin(), s.end())); }

AnsiString WindowsPath(AnsiString path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

AnsiString BinFolder() { return WindowsPath(GLAS_BIN_DIR) + "\\"; }

size_t LineCount(const AnsiString& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

AnsiString ReadWholeFile(const AnsiString& path) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return AnsiString();
  AnsiString text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(f);
  return text;
}

bool SuitePipeServed() { return WaitNamedPipeW(L"\\\\.\\pipe\\KexonPipeServer001", 1) != 0; }

// When a process was created, 0 when it cannot be asked.
ULONGLONG ProcessCreated(DWORD Id) {
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (!p) return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  ULONGLONG tick = 0;
  if (GetProcessTimes(p, &created, &exited, &kernel, &user)) {
    tick = (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  }
  CloseHandle(p);
  return tick;
}

// The processes a running process has started. Process ids are soon used again, so a
// process that names ParentId as its parent but is older than the parent was started by
// an earlier process of the same id and is not counted.
std::vector<DWORD> ChildProcesses(DWORD ParentId) {
  std::vector<DWORD> ids;
  const ULONGLONG parentCreated = ProcessCreated(ParentId);
  if (parentCreated == 0) return ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != ParentId || entry.th32ProcessID == ParentId) continue;
    const ULONGLONG created = ProcessCreated(entry.th32ProcessID);
    if (created != 0 && created >= parentCreated) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

AnsiString ProcessImage(DWORD Id) {
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (!p) return AnsiString();
  wchar_t buffer[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  AnsiString image;
  if (QueryFullProcessImageNameW(p, 0, buffer, &size)) image = Narrow(std::wstring(buffer, size));
  CloseHandle(p);
  return image;
}

void EndProcess(DWORD Id) {
  if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, Id)) {
    TerminateProcess(p, 9);
    WaitForSingleObject(p, 5000);
    CloseHandle(p);
  }
}

// Ends every process whose program lies in Folder and waits for it.
void EndProcessesFrom(const AnsiString& Folder) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const AnsiString prefix = UpperCase(Folder);
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    if (UpperCase(ProcessImage(entry.th32ProcessID)).rfind(prefix, 0) != 0) continue;
    EndProcess(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
}

// Removes Folder (ends in '\\') with everything in it.
void RemoveFolderTree(const AnsiString& Folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Wide(Folder + "*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const AnsiString name = Narrow(data.cFileName);
      if (name == "." || name == "..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolderTree(Folder + name + "\\");
      else
        DeleteFileW(Wide(Folder + name).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(Wide(Folder).c_str());
}

// The visible top-level windows of a process.
std::vector<HWND> ProcessWindows(DWORD Id) {
  struct Search {
    DWORD id;
    std::vector<HWND> found;
  } search{Id, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == s->id && IsWindowVisible(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

AnsiString WindowText(HWND w) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
    return "<keine Antwort>";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      2000, &copied);
  text.resize(copied);
  return Narrow(text);
}

// The caption of the module's main window; "<kein Fenster>" while it has none.
AnsiString ModuleCaption(DWORD ModuleId) {
  const std::vector<HWND> windows = ProcessWindows(ModuleId);
  return windows.empty() ? AnsiString("<kein Fenster>") : WindowText(windows[0]);
}

// A host window number that is never this simulator's: messages stamped with it come
// from another host window.
constexpr Integer kForeignHostWnd = 4;

// The caption before and after the demo document has arrived.
const char* const kCaptionWithout = "Glaser-Kalkulation";
const char* const kCaptionWithDocument = "Zuvize-Zude:  Glaserei Muster GmbH";

// A close whose messages cannot leave: at most the reconnection pause after the break
// (1 s) and the close wait's own bound, far less than the 5 s wait itself when the pipe
// is known to be gone.
constexpr ULONGLONG kCloseBoundMs = 8000;

struct Received {
  THostSuiteMessage Message;
  ULONGLONG Tick;
};

class ModuleRun : public testing::Test {
 protected:
  void SetUp() override {
    // Without a window manager on the test display Wine waits for managed windows to be
    // unmapped; the module's windows are left unmanaged as the other window tests do.
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", REG_SZ, L"N", 4);
    ASSERT_FALSE(SuitePipeServed()) << "a relay of an earlier run still serves the suite's pipe";
    static int counter = 0;
    folder_ = GetTempPath() + "glas-e2e-" + IntToStr(static_cast<int32_t>(GetCurrentProcessId())) + "-" +
              IntToStr(++counter) + "\\";
    // Wine numbers processes anew with each server, so a run that ended early may have left a
    // folder of this very name in the prefix's temporary folder.
    EndProcessesFrom(folder_);
    RemoveFolderTree(folder_);
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_).c_str(), nullptr)) << folder_;
    ASSERT_TRUE(
        CopyFileW(Wide(BinFolder() + "glascalc.exe").c_str(), Wide(folder_ + "glascalc.exe").c_str(), FALSE));
    // The case's folder is the demo database the document names.
    MakeDemoData(std::filesystem::path(folder_.c_str()), 0);
  }

  void TearDown() override {
    // Whatever runs from the case's own folder (the module, the relays it started, the
    // stand-in) ends with the case: nothing of it may outlive the test and hold its output.
    EndProcessesFrom(folder_);
    RemoveFolderTree(folder_);
  }

  void PutRelayBesideModule() {
    ASSERT_TRUE(
        CopyFileW(Wide(BinFolder() + "pipesrv.exe").c_str(), Wide(folder_ + "pipesrv.exe").c_str(), FALSE));
  }

  THostOptions Options() {
    THostOptions o;
    o.ModulePath = folder_ + "glascalc.exe";
    o.RelayPath = BinFolder() + "pipesrv.exe";
    o.Address = "c:\\glas\\modul";
    o.TimeoutMs = 30000;
    return o;
  }

  // Runs the host until it ends; Script sees every message with the host and the messages
  // so far. Returns the run's result.
  THostResult RunHost(const THostOptions& options,
                      const std::function<void(THostSimulator&, const std::vector<Received>&)>& Script,
                      const std::function<void(THostSimulator&)>& OnTick = nullptr) {
    THostSimulator host(options);
    if (OnTick) host.OnTick = [&](ULONGLONG) { OnTick(host); };
    window_ = host.WindowNumber();
    host.OnSuiteMessage = [&](const THostSuiteMessage& m) {
      received_.push_back({m, GetTickCount64()});
      Script(host, received_);
    };
    host.OnLog = [&](const AnsiString& text) { log_.push_back(text); };
    const THostResult result = host.Run();
    mapName_ = host.MapName();
    return result;
  }

  std::vector<Integer> Kinds() const {
    std::vector<Integer> kinds;
    for (const Received& r : received_) kinds.push_back(r.Message.Kind);
    return kinds;
  }

  AnsiString folder_;
  AnsiString mapName_;
  std::vector<Received> received_;
  std::vector<AnsiString> log_;
  Integer window_ = 0;
};

// Heartbeats since the last message of Kind (all of them when there is none).
size_t HeartbeatsSince(const std::vector<Received>& r, Integer Kind) {
  size_t n = 0;
  for (const Received& x : r) {
    if (x.Message.Kind == Kind)
      n = 0;
    else if (x.Message.Kind == SUITEMSG_ALIVE)
      ++n;
  }
  return n;
}

TEST_F(ModuleRun, ShownHeartbeatHostDataAndClose) {
  struct Case {
    const char* name;
    AnsiString handleText;
    bool noArguments;
    AnsiString address;
  } cases[] = {
      {"window handle in argument 1", "", false, "C:\\GLAS\\MODUL\\"},
      // Only "INSTALL" in capitals is the installer.
      {"argument 1 not a number: window looked up by its class", "install", false, "C:\\GLAS\\MODUL\\"},
      {"no arguments at all: window looked up, no address", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received_.clear();
    DeleteFileW(Wide(folder_ + "UserMode.INI").c_str());
    THostOptions o = Options();
    o.HandleText = c.handleText;
    o.NoArguments = c.noArguments;
    // The simulator hands the map over as soon as the module is shown, stamped with another
    // host window: that message must change nothing. The script then names the same map
    // from this host's window.
    o.UseMap = true;
    o.Document = DemoDocument(folder_);
    o.DataHostWnd = kForeignHostWnd;
    enum { waitShown, foreignSent, ownSent, closing } step = waitShown;
    AnsiString shownAfterForeign;
    AnsiString shownAfterOwn;
    const THostResult result = RunHost(o, [&](THostSimulator& host, const std::vector<Received>& r) {
      const Integer kind = r.back().Message.Kind;
      if (step == waitShown && kind == SUITEMSG_SHOWN) {
        step = foreignSent;
      } else if (step == foreignSent && kind == SUITEMSG_ALIVE && HeartbeatsSince(r, SUITEMSG_SHOWN) >= 2) {
        shownAfterForeign = ModuleCaption(host.ModuleProcessId());
        host.SendHostData(host.MapName(), 0);
        step = ownSent;
      } else if (step == ownSent && kind == SUITEMSG_ALIVE) {
        shownAfterOwn = ModuleCaption(host.ModuleProcessId());
        if (shownAfterOwn == kCaptionWithDocument || HeartbeatsSince(r, SUITEMSG_SHOWN) >= 8) {
          host.CloseModule();
          step = closing;
        }
      }
    });
    // Closed by the user: no result in the map, and 6067 with the map's name.
    EXPECT_EQ(result, hrNoResult) << testing::PrintToString(log_);
    EXPECT_EQ(shownAfterForeign, kCaptionWithout);
    EXPECT_EQ(shownAfterOwn, kCaptionWithDocument);

    const std::vector<Integer> kinds = Kinds();
    ASSERT_GE(kinds.size(), 5u);
    EXPECT_EQ(kinds.front(), SUITEMSG_SHOWN);
    EXPECT_EQ(kinds.back(), SUITEMSG_CLOSING);
    size_t heartbeats = 0, finished = 0;
    for (size_t i = 1; i + 1 < kinds.size(); ++i) {
      EXPECT_TRUE(kinds[i] == SUITEMSG_ALIVE || kinds[i] == SUITEMSG_FINISHED) << i << ": " << kinds[i];
      heartbeats += kinds[i] == SUITEMSG_ALIVE;
      finished += kinds[i] == SUITEMSG_FINISHED;
    }
    EXPECT_EQ(finished, 1u);
    // One heartbeat a second: never faster than the clock allows.
    const ULONGLONG span = received_.back().Tick - received_.front().Tick;
    EXPECT_LE(heartbeats, span / 1000 + 2) << span;
    for (const Received& r : received_) {
      EXPECT_EQ(r.Message.Arg2 + "," + r.Message.Arg3 + "," + r.Message.Arg4, "0,0,0");
      EXPECT_EQ(r.Message.Data, r.Message.Kind == SUITEMSG_FINISHED ? mapName_ + "\r\n" : AnsiString())
          << r.Message.Kind;
      EXPECT_EQ(r.Message.Tag, 0);
      EXPECT_EQ(r.Message.Address, c.address);
      EXPECT_EQ(r.Message.HostWnd, IntToStr(window_));
    }

    // The placement is saved on closing, without ".Add0".
    const AnsiString ini = ReadWholeFile(folder_ + "UserMode.INI");
    EXPECT_NE(ini.find("[MODE]"), AnsiString::npos) << ini;
    for (const char* key : {"Glas.Width=", "Glas.Height=", "Glas.Left=", "Glas.Top="}) {
      EXPECT_NE(ini.find(key), AnsiString::npos) << key << "\n" << ini;
    }
    EXPECT_EQ(ini.find("Glas.Add0"), AnsiString::npos) << ini;
  }
}

TEST_F(ModuleRun, WithoutRelayFileAndServerTheModuleRunsSilentlyAndClosesAtOnce) {
  TChildProcess module;
  ASSERT_TRUE(module.Start(folder_ + "glascalc.exe", {"123", "2", "c:\\x", ""}));
  // Its one window comes up; no message dialog beside it.
  std::vector<HWND> windows;
  const ULONGLONG start = GetTickCount64();
  while (windows.empty() && GetTickCount64() - start < 15000) {
    Sleep(50);
    windows = ProcessWindows(module.ProcessId());
  }
  ASSERT_EQ(windows.size(), 1u);
  Sleep(1500);  // heartbeat ticks pass without a link
  windows = ProcessWindows(module.ProcessId());
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(WindowText(windows[0]), kCaptionWithout);
  // Its window carries the class library's control property, whose value is a pointer of the
  // module's process: this process finds no control of its own behind it.
  EXPECT_EQ(FindControl(windows[0]), nullptr);
  EXPECT_FALSE(SuitePipeServed());
  EXPECT_TRUE(ChildProcesses(module.ProcessId()).empty());

  const ULONGLONG closeTick = GetTickCount64();
  PostMessageW(windows[0], WM_CLOSE, 0, 0);
  ASSERT_TRUE(module.WaitFor(5000));
  EXPECT_LT(GetTickCount64() - closeTick, 4000u);
  EXPECT_EQ(module.ExitCode(), 0u);
  EXPECT_NE(ReadWholeFile(folder_ + "UserMode.INI").find("Glas.Width="), AnsiString::npos);
}

TEST_F(ModuleRun, InstallCopiesTheSelectedColourSchemeAndEndsWithoutAWindow) {
  // The module in "CalcIni" below the suite's folder, which holds the schemes and the choice.
  const AnsiString module = folder_ + "CalcIni\\";
  ASSERT_TRUE(CreateDirectoryW(Wide(module).c_str(), nullptr));
  ASSERT_TRUE(
      CopyFileW(Wide(folder_ + "glascalc.exe").c_str(), Wide(module + "glascalc.exe").c_str(), FALSE));
  auto write = [](const AnsiString& path, const AnsiString& bytes) {
    HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
    DWORD n = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
  };
  write(folder_ + "SHEMA.INI", "[ASHEMA]\r\nVALUE=Blau\r\n");
  write(folder_ + "COLORSHEMA_Blau.DAT", AnsiString("Blau\0\x01\xFF", 7));
  write(folder_ + "COLORSHEMA_Rot.DAT", "Rot");

  TChildProcess installer;
  ASSERT_TRUE(installer.Start(module + "glascalc.exe", {"INSTALL"}));
  bool windowSeen = false;
  const ULONGLONG start = GetTickCount64();
  while (!installer.WaitFor(20) && GetTickCount64() - start < 30000) {
    windowSeen = windowSeen || !ProcessWindows(installer.ProcessId()).empty();
  }
  ASSERT_TRUE(installer.WaitFor(0)) << "the installer did not end";
  EXPECT_EQ(installer.ExitCode(), 0u);
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(ReadWholeFile(module + "glascalc.exe.SKM"), AnsiString("Blau\0\x01\xFF", 7));
  // No host link was opened and no placement saved.
  EXPECT_FALSE(SuitePipeServed());
  EXPECT_EQ(ReadWholeFile(module + "UserMode.INI"), "");
}

TEST_F(ModuleRun, RelayKilledTheModuleStartsItsOwnAndCarriesOn) {
  PutRelayBesideModule();
  ULONGLONG killTick = 0;
  AnsiString restartedImage;
  AnsiString shown;
  size_t beatsAfterKill = 0;
  bool dataSent = false;
  // The map goes out at once from another host window (ignored); this host names it only
  // after its relay was killed.
  THostOptions o = Options();
  o.UseMap = true;
  o.Document = DemoDocument(folder_);
  o.DataHostWnd = kForeignHostWnd;
  const THostResult result = RunHost(o, [&](THostSimulator& host, const std::vector<Received>& r) {
    const Integer kind = r.back().Message.Kind;
    if (kind != SUITEMSG_ALIVE) return;
    if (killTick == 0) {
      ASSERT_TRUE(host.KillRelay());
      killTick = GetTickCount64();
      return;
    }
    ++beatsAfterKill;
    if (restartedImage.empty()) {
      for (DWORD child : ChildProcesses(host.ModuleProcessId())) restartedImage = ProcessImage(child);
    }
    if (!dataSent) {
      host.SendHostData(host.MapName(), 0);
      dataSent = true;
      return;
    }
    shown = ModuleCaption(host.ModuleProcessId());
    if (shown == kCaptionWithDocument || beatsAfterKill >= 8) host.CloseModule();
  });
  EXPECT_EQ(result, hrNoResult) << testing::PrintToString(log_);
  EXPECT_GT(killTick, 0u);
  EXPECT_GE(beatsAfterKill, 2u);
  EXPECT_TRUE(dataSent);
  EXPECT_EQ(shown, kCaptionWithDocument);
  // Started by the absolute path in the module's own folder.
  EXPECT_EQ(UpperCase(restartedImage), UpperCase(folder_ + "pipesrv.exe"));
  ASSERT_FALSE(received_.empty());
  EXPECT_EQ(received_.back().Message.Kind, SUITEMSG_CLOSING);
}

TEST_F(ModuleRun, RelayGoneForGoodTheCloseStillEndsInBoundedTime) {
  // No relay file beside the module: once the host's relay is gone none comes back.
  ULONGLONG closeTick = 0;
  const THostResult result = RunHost(Options(), [&](THostSimulator& host, const std::vector<Received>& r) {
    if (r.back().Message.Kind != SUITEMSG_ALIVE || closeTick != 0) return;
    ASSERT_TRUE(host.KillRelay());
    Sleep(200);
    host.CloseModule();
    closeTick = GetTickCount64();
  });
  const ULONGLONG endTick = GetTickCount64();
  // The module ended without a closing message reaching anybody.
  EXPECT_EQ(result, hrTimeout);
  ASSERT_GT(closeTick, 0u);
  EXPECT_LT(endTick - closeTick, kCloseBoundMs) << testing::PrintToString(log_);
  for (const Received& r : received_) EXPECT_NE(r.Message.Kind, SUITEMSG_CLOSING);
  EXPECT_FALSE(SuitePipeServed());
}

TEST_F(ModuleRun, RelayThatNeverServesIsStartedOnceAndHoldsNothingUp) {
  ASSERT_TRUE(
      CopyFileW(Wide(WindowsPath(GLAS_RELAY_STANDIN)).c_str(), Wide(folder_ + "pipesrv.exe").c_str(), FALSE));
  ULONGLONG killTick = 0;
  ULONGLONG closeTick = 0;
  size_t messagesAfterKill = 0;
  AnsiString caption;
  ULONGLONG answerMs = 0;
  size_t startsBeforeClose = 0;
  const THostResult result = RunHost(
      Options(),
      [&](THostSimulator& host, const std::vector<Received>& r) {
        if (killTick != 0) {
          ++messagesAfterKill;
        } else if (r.back().Message.Kind == SUITEMSG_ALIVE) {
          ASSERT_TRUE(host.KillRelay());
          killTick = GetTickCount64();
        }
      },
      [&](THostSimulator& host) {
        // Well inside the ten seconds the module gives the relay it has started.
        if (killTick == 0 || closeTick != 0 || GetTickCount64() - killTick < 4000) return;
        const std::vector<HWND> windows = ProcessWindows(host.ModuleProcessId());
        const ULONGLONG asked = GetTickCount64();
        if (!windows.empty()) caption = WindowText(windows[0]);
        answerMs = GetTickCount64() - asked;
        startsBeforeClose = LineCount(ReadWholeFile(folder_ + "starts.txt"));
        host.CloseModule();
        closeTick = GetTickCount64();
      });
  const ULONGLONG endTick = GetTickCount64();
  // The closing message had no way out, so the module ended without it reaching the host.
  EXPECT_EQ(result, hrTimeout) << testing::PrintToString(log_);
  ASSERT_GT(closeTick, 0u);
  // Waiting for its relay, the module still answers its window messages at once ...
  EXPECT_EQ(caption, kCaptionWithout);
  EXPECT_LT(answerMs, 1000u);
  // ... has started the relay once, skipping the heartbeats meanwhile ...
  EXPECT_EQ(startsBeforeClose, 1u);
  EXPECT_EQ(messagesAfterKill, 0u);
  // ... and its close neither starts another nor waits for the one in flight.
  EXPECT_LT(endTick - closeTick, 4000u);
  EXPECT_EQ(LineCount(ReadWholeFile(folder_ + "starts.txt")), 1u);
}

TEST(HostLine, OneLinePerMessageWithTheDataEscapedAndReadBack) {
  struct Case {
    AnsiString data;
    AnsiString shown;
  } cases[] = {
      {"", ""},
      {"MAP1\r\n", "MAP1\\r\\n"},
      {"a\x08"
       "b",
       "a\\bb"},
      {"\"C:\\X\"\t\x01", "\\\"C:\\\\X\\\"\\t\\x01"},
      {"Gr\xF6\xDF"
       "e",
       "Gr\xF6\xDF"
       "e"},
  };
  for (const Case& c : cases) {
    THostSuiteMessage m;
    m.Kind = 6067;
    m.Arg2 = "1";
    m.Arg3 = "-2";
    m.Arg4 = "x";
    m.HostWnd = "4711";
    m.Tag = 3;
    m.Address = "C:\\MOD\\";
    m.Data = c.data;
    EXPECT_EQ(FormatHostLine(m),
              "kind=6067 args=1,-2,x hostwnd=4711 tag=3 address=\"C:\\MOD\\\" data=\"" + c.shown + "\"");
    EXPECT_EQ(UnescapeHostText(c.shown), c.data);
  }
  // Escapes given on the command line that the line never writes.
  EXPECT_EQ(UnescapeHostText("\\x4"), "\\x4");
  EXPECT_EQ(UnescapeHostText("ab\\"), "ab\\");
  EXPECT_EQ(UnescapeHostText("\\q"), "q");
}

// Runs glashost.exe with Args and answers its exit status and the lines of standard output
// that report suite messages. Lines about the shared order map ("map: ...", "row: ...") go
// to MapLines, those of its acting as the user ("user: ...") to UserLines, when given.
DWORD RunHostProgram(const std::vector<AnsiString>& Args, std::vector<AnsiString>& Lines,
                     std::vector<AnsiString>* MapLines = nullptr,
                     std::vector<AnsiString>* UserLines = nullptr) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1000;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring command = Wide(BuildCommandLine(BinFolder() + "glashost.exe", Args));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return 1001;
  }
  CloseHandle(pi.hThread);
  // Programs the host starts may hold the pipe's other end: read what is there until the
  // host has ended instead of waiting for the end of the pipe.
  std::string output;
  auto drain = [&] {
    DWORD available = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string chunk(available, '\0');
      DWORD n = 0;
      if (!ReadFile(readEnd, chunk.data(), available, &n, nullptr)) return;
      output.append(chunk, 0, n);
    }
  };
  const ULONGLONG start = GetTickCount64();
  bool ended = false;
  while (!ended && GetTickCount64() - start < 60000) {
    ended = WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0;
    drain();
  }
  drain();
  DWORD status = 1002;
  if (ended)
    GetExitCodeProcess(pi.hProcess, &status);
  else
    TerminateProcess(pi.hProcess, 1002);
  CloseHandle(pi.hProcess);
  CloseHandle(readEnd);
  size_t from = 0;
  while (from < output.size()) {
    size_t to = output.find('\n', from);
    if (to == std::string::npos) to = output.size();
    // The program prints UTF-8, so that a terminal shows the rows' umlauts.
    AnsiString line = Utf8ToAnsi(output.substr(from, to - from));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("kind=", 0) == 0)
      Lines.push_back(line);
    else if (MapLines && (line.rfind("map: ", 0) == 0 || line.rfind("row: ", 0) == 0))
      MapLines->push_back(line);
    else if (UserLines && line.rfind("user: ", 0) == 0)
      UserLines->push_back(line);
    from = to + 1;
  }
  return status;
}

TEST_F(ModuleRun, HostProgramPrintsEveryMessageAndSaysHowTheRunEnded) {
  const AnsiString module = folder_ + "glascalc.exe";
  struct Case {
    const char* name;
    std::vector<AnsiString> args;
    DWORD status;
    bool messages;
    bool ended;  // the module said 6070
  } cases[] = {
      {"closed after a while",
       {"--module", module, "--address", "c:\\x", "--close-after", "2500"},
       hrClosed,
       true,
       true},
      {"the demo document in a map, closed without result",
       {"--module", module, "--address", "c:\\x", "--demo-document", folder_, "--close-after", "3000"},
       hrNoResult,
       true,
       true},
      {"time-out without a close",
       {"--module", module, "--address", "c:\\x", "--timeout", "6000"},
       hrTimeout,
       true,
       false},
      {"module that cannot be started", {"--module", folder_ + "fehlt.exe"}, hrSetupFailed, false, false},
      {"unknown option", {"--module", module, "--unbekannt"}, hrSetupFailed, false, false},
  };
  for (const Case& c : cases) {
    std::vector<AnsiString> lines, mapLines;
    EXPECT_EQ(RunHostProgram(c.args, lines, &mapLines), c.status) << c.name;
    EXPECT_FALSE(SuitePipeServed()) << c.name << ": the relay it started has ended";
    if (!c.messages) {
      EXPECT_TRUE(lines.empty()) << c.name;
      continue;
    }
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines.front().rfind("kind=6065 args=0,0,0 hostwnd=", 0), 0u) << lines.front();
    EXPECT_NE(lines.front().find(" tag=0 address=\"C:\\X\\\" data=\"\""), AnsiString::npos) << lines.front();
    EXPECT_EQ(lines[1].rfind("kind=6068 args=0,0,0 hostwnd=", 0), 0u) << lines[1];
    EXPECT_EQ(lines.back().rfind("kind=6070 ", 0) == 0, c.ended) << lines.back();
    if (c.status != hrNoResult) {
      EXPECT_TRUE(mapLines.empty()) << c.name;
      continue;
    }
    // The close said 6067 with the map's name, and the host found no result in the map.
    ASSERT_GE(mapLines.size(), 2u);
    ASSERT_EQ(mapLines[0].rfind("map: name=GlasHostMap_", 0), 0u) << mapLines[0];
    const AnsiString name = mapLines[0].substr(std::string("map: name=").size());
    size_t finished = 0;
    for (const AnsiString& line : lines) {
      if (line.rfind("kind=6067 ", 0) != 0) continue;
      ++finished;
      EXPECT_NE(line.find(" data=\"" + name + "\\r\\n\""), AnsiString::npos) << line;
    }
    EXPECT_EQ(finished, 1u);
    EXPECT_EQ(mapLines[1], "map: ACTION=(keine)");
  }
}

// The whole road as the user walks it: the host program hands the demo document over, acts
// as the user once the dialog's caption shows the document, and prints what came back.
// The rows of the demo pages as they come back (the demo settings replace the document's
// rows), each a line of the position-row text.
const std::vector<AnsiString> kDemoRowsBack = {
    "\"* \",\"\",\"2\",\"St\xFC"
    "ck\",\"Floatglas klar 4 "
    "mm\",\"\",\"\",\"\",\"FL-4\",\"22,00\",\"19,00\",\"\",\"\",\"2\",\"\",\"\",\"\",",
    "\"* \",\"\",\"1\",\"St\xFC"
    "ck\",\"Kante poliert 6 "
    "mm\",\"\",\"\",\"\",\"KA-P6\",\"18,00\",\"19,00\",\"\",\"\",\"48\",\"\",\"\",\"\",",
    "\"t\",\"\",\"2\",\"\",\"Nicht "
    "festgelegt\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Ma\xDF"
    "e: Breite:1000 mm H\xF6"
    "he:500 mm%c%nFl\xE4"
    "che: 0,50 m\xB2"
    "%c%nGesamtfl\xE4"
    "che: 1,00 m\xB2"
    "%c%nLfd. Meter: 6,00 m%c%nFloatglas klar 4 mm%c%nKanten ges\xE4"
    "umt, nach DIN EN 572-2%c%n%c%n%c%nKante poliert 6 mm: Kantenbearbeitung poliert f\xFC"
    "r Glasdicke 6 mm     %c%n\",",
    "\"* \",\"\",\"1\",\"St\xFC"
    "ck\",\"ESG klar 4 mm\",\"\",\"\",\"\",\"ESG-4\",\"70,00\",\"19,00\",\"\",\"\",\"13\",\"\",\"\",\"\",",
    "\"* \",\"\",\"2\",\"Stk\",\"Silikon "
    "transparent\",\"\",\"\",\"\",\"ZU-SIL\",\"15,00\",\"19,00\",\"\",\"\",\"67\",\"\",\"\",\"\",",
    "\"  \",\"\",\"1\",\" "
    "\",\"Rabatt\",\"\",\"\",\"\",\"\",\"-10,00\",\"19,00\",\"\",\"\",\"\",\"\",\"\",\"\",",
    "\"t\",\"\",\"1\",\"\",\"Nicht "
    "festgelegt\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Ma\xDF"
    "e: Breite:1000 mm H\xF6"
    "he:1000 mm%c%nFl\xE4"
    "che: 1,00 m\xB2"
    "%c%nGesamtfl\xE4"
    "che: 1,00 m\xB2"
    "%c%nLfd. Meter: 4,00 m%c%nEinscheiben-Sicherheitsglas klar 4 mm%c%nnach DIN EN 12150, hei\xDF"
    "gelagert auf Anfrage%c%nSilikon transparent: Silikon transparent, Kartusche 310 ml%c%n%c%n     %c%n\",",
    "\"\",\"\",\"1\",\"\",\"Energiekostenzuschu\xDF"
    "\",\"\",\"\",\"\",\"\",\"6,40\",\"19,00\",\"\",\"\",\"\",\"\",\"\",\"\",",
};

ULONGLONG LastWrite(const AnsiString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

TEST_F(ModuleRun, TakeOverByF3BringsThePagesRowsBackAndRewritesTheFile) {
  const AnsiString calcFile = folder_ + "GLASERCALCMODULEFILES\\4711.CALC";
  for (const char* compress : {"0", "1"}) {
    SCOPED_TRACE(compress);
    // The file's time set back, so that its rewriting shows.
    HANDLE f = CreateFileW(Wide(calcFile).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FILETIME old{0x10000000, 0x01D00000};
    SetFileTime(f, nullptr, nullptr, &old);
    CloseHandle(f);
    const ULONGLONG before = LastWrite(calcFile);
    std::vector<AnsiString> lines, mapLines, userLines;
    const DWORD status =
        RunHostProgram({"--module", folder_ + "glascalc.exe", "--address", "c:\\x", "--demo-document",
                        folder_, "--compress", compress, "--take-over", "--timeout", "60000"},
                       lines, &mapLines, &userLines);
    EXPECT_EQ(status, static_cast<DWORD>(hrResultWritten));
    EXPECT_EQ(userLines, (std::vector<AnsiString>{"user: Dokument angezeigt", "user: F3"}));
    // The take-over's close says no 6067.
    for (const AnsiString& line : lines) EXPECT_NE(line.rfind("kind=6067 ", 0), 0u) << line;
    ASSERT_GE(mapLines.size(), 4u);
    EXPECT_EQ(mapLines[1], "map: ACTION=WRITE");
    EXPECT_EQ(UpperCase(mapLines[2]), UpperCase("map: CalcFileName=" + calcFile));
    EXPECT_EQ(mapLines[3], AnsiString("map: DATA ") + (*compress == '1' ? "gepackt" : "ungepackt"));
    std::vector<AnsiString> rows;
    bool inRows = false;
    for (size_t i = 4; i < mapLines.size(); ++i) {
      const AnsiString row = mapLines[i].substr(std::string("row: ").size());
      if (inRows) rows.push_back(row);
      if (row.rfind("\"TColumn-1\",", 0) == 0) inRows = true;
    }
    EXPECT_EQ(rows, kDemoRowsBack);
    EXPECT_GT(LastWrite(calcFile), before);
  }
}

TEST_F(ModuleRun, CancelLeavesTheDocumentAndItsFileAsTheyWere) {
  const AnsiString calcFile = folder_ + "GLASERCALCMODULEFILES\\4711.CALC";
  const AnsiString before = ReadWholeFile(calcFile);
  ASSERT_FALSE(before.empty());
  std::vector<AnsiString> lines, mapLines, userLines;
  const DWORD status = RunHostProgram({"--module", folder_ + "glascalc.exe", "--address", "c:\\x",
                                       "--demo-document", folder_, "--cancel", "--timeout", "60000"},
                                      lines, &mapLines, &userLines);
  EXPECT_EQ(status, static_cast<DWORD>(hrNoResult));
  EXPECT_EQ(userLines, (std::vector<AnsiString>{"user: Dokument angezeigt", "user: WM_CLOSE"}));
  ASSERT_GE(mapLines.size(), 2u);
  EXPECT_EQ(mapLines[1], "map: ACTION=(keine)");
  EXPECT_EQ(ReadWholeFile(calcFile), before);
}

TEST_F(ModuleRun, GrossDocumentIsRefusedWithAMessage) {
  THostOptions o = Options();
  o.UseMap = true;
  o.Document = DemoDocument(folder_);
  o.Document.Set("Netto", "0");
  const AnsiString calcFile = folder_ + "GLASERCALCMODULEFILES\\4711.CALC";
  const AnsiString before = ReadWholeFile(calcFile);
  // The message box comes up beside the dialog; the user closes it.
  bool boxSeen = false;
  const THostResult result = RunHost(
      o, [](THostSimulator&, const std::vector<Received>&) {},
      [&](THostSimulator& host) {
        for (HWND w : ProcessWindows(host.ModuleProcessId())) {
          const AnsiString caption = WindowText(w);
          if (caption == kCaptionWithout || caption == kCaptionWithDocument) continue;
          boxSeen = true;
          PostMessageW(w, WM_CLOSE, 0, 0);
        }
      });
  EXPECT_EQ(result, hrNoResult) << testing::PrintToString(log_);
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(ReadWholeFile(calcFile), before);
  ASSERT_FALSE(received_.empty());
  EXPECT_EQ(received_.back().Message.Kind, SUITEMSG_CLOSING);
}

// The fields of the rows of a position-row text, by column name, after its column line.
std::vector<std::map<AnsiString, AnsiString>> PositionRows(const AnsiString& Text) {
  TStringList lines;
  lines.SetText(Text);
  std::vector<AnsiString> names;
  std::vector<std::map<AnsiString, AnsiString>> rows;
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString line = lines.Strings(i);
    if (line.size() < 3 || line.front() != '"' || line.substr(line.size() - 2) != "\",") continue;
    std::vector<AnsiString> fields;
    for (size_t from = 1;;) {
      const size_t end = line.find("\",\"", from);
      if (end == AnsiString::npos) {
        fields.push_back(DataGrid::UnescapeDataDefText(line.substr(from, line.size() - 2 - from)));
        break;
      }
      fields.push_back(DataGrid::UnescapeDataDefText(line.substr(from, end - from)));
      from = end + 3;
    }
    if (fields.front() == "TColumn-1") {
      names = fields;
    } else if (!names.empty() && fields.size() == names.size()) {
      std::map<AnsiString, AnsiString>& row = rows.emplace_back();
      for (size_t c = 0; c < names.size(); ++c) row[names[c]] = fields[c];
    }
  }
  return rows;
}

TEST_F(ModuleRun, AHundredPagesOfAHundredRowsReachTheHostWhole) {
  // The largest document the module lets grow, as the demo order's calculation file, and the
  // rows its take-over gives, worked out here with the demo settings.
  AnsiString bytes;
  calctest::RowGrid expected;
  WithLargeDocumentPages(folder_, CalcMaxPages, [&](TSheetPages& pages) {
    TCalcFileTable file;
    file.WritePages(pages, {"Glaserei Muster GmbH", DemoAdressID});
    bytes = file.CalcTableBytes();
    FormatAmountColumns(false, true, &expected);
    ASSERT_TRUE(LocalSetup->sc_fullreplace);  // the module replaces the document's rows
    AddTakeOverRows(expected, pages);
  });
  std::FILE* out = _wfopen(Wide(folder_ + "GLASERCALCMODULEFILES\\4711.CALC").c_str(), L"wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);

  THostOptions o = Options();
  o.UseMap = true;
  o.Document = DemoDocument(folder_);
  o.UserAction = THostOptions::uaTakeOver;
  o.TimeoutMs = 180000;
  THostSimulator host(o);
  host.OnLog = [&](const AnsiString& text) { log_.push_back(text); };
  ASSERT_EQ(host.Run(), hrResultWritten) << testing::PrintToString(log_);
  const TMapResult& result = host.MapResult();
  ASSERT_TRUE(result.HasData);
  const auto rows = PositionRows(result.Rows);
  ASSERT_EQ(rows.size() + 1, expected.rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const calctest::RowGrid::Row& want = expected.rows[i + 1];
    const std::map<AnsiString, AnsiString>& got = rows[i];
    EXPECT_EQ(got.at("TColumn-1"), want.state) << "row " << i + 1;
    EXPECT_EQ(got.at("SecondField"), want.longText) << "row " << i + 1;
    for (const char* field :
         {"Bezeichnung1", "Stueck", "Einheit", "Einzelbetrag", "Steuer", "ID_Artikel", "Artikelnummer"}) {
      const auto w = want.fields.find(field);
      EXPECT_EQ(got.at(field), w == want.fields.end() ? AnsiString() : w->second)
          << "row " << i + 1 << " " << field;
    }
    if (HasFailure()) break;  // one row is enough to see what went wrong
  }
}

// Every program this test started, directly or through another, shares the test's output.
// One left running would keep the test runner waiting for that output to end long after the
// cases are done: at the end it is named and ended.
class EndLeftoverProcesses : public testing::Environment {
 public:
  void TearDown() override {
    std::vector<DWORD> family{GetCurrentProcessId()};
    for (size_t i = 0; i < family.size(); ++i) {
      for (DWORD child : ChildProcesses(family[i])) family.push_back(child);
    }
    for (size_t i = 1; i < family.size(); ++i) {
      std::printf("still running at the end, ended now: %s (%lu)\n", ProcessImage(family[i]).c_str(),
                  static_cast<unsigned long>(family[i]));
      EndProcess(family[i]);
    }
  }
};

const testing::Environment* const kEndLeftovers = testing::AddGlobalTestEnvironment(new EndLeftoverProcesses);

}  // namespace
