// Helpers of the end-to-end tests, which run real processes: the module's executable, the
// relay "pipesrv.exe" and the host simulator (in the test process or as glashost.exe).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostlink/UKexonPipeConnect.h"
#include "platform/win/Files.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace e2e {

std::wstring Wide(const AnsiString& s);
AnsiString Narrow(const std::wstring& s);
AnsiString WindowsPath(AnsiString path);
// The folder of the build's programs, ending in '\\'.
AnsiString BinFolder();
size_t LineCount(const AnsiString& text);
// The whole file, read while others may write it; empty when it cannot be opened.
AnsiString ReadWholeFile(const AnsiString& path);
bool SuitePipeServed();
// When a process was created, 0 when it cannot be asked.
ULONGLONG ProcessCreated(DWORD Id);
// The processes a running process has started (not those of an earlier process of its id).
std::vector<DWORD> ChildProcesses(DWORD ParentId);
AnsiString ProcessImage(DWORD Id);
void EndProcess(DWORD Id);
// Ends every process whose program lies in Folder and waits for it.
void EndProcessesFrom(const AnsiString& Folder);
// Removes Folder (ends in '\\') with everything in it.
void RemoveFolderTree(const AnsiString& Folder);
// The visible top-level windows of a process.
std::vector<HWND> ProcessWindows(DWORD Id);
AnsiString WindowText(HWND w);
// The caption of the module's main window; "<kein Fenster>" while it has none.
AnsiString ModuleCaption(DWORD ModuleId);
// The first window below Parent (at any depth) whose text is Text; null when there is none.
HWND ChildWithText(HWND Parent, const AnsiString& Text);
// Brings Window's top-level window to the foreground and clicks at Client (in Window's client
// area) with the real mouse. The input is only queued: the caller's message loop goes on.
void ClickOnScreen(HWND Window, POINT Client);
// The time a file was last written, 0 when it cannot be read.
ULONGLONG LastWrite(const AnsiString& path);

// A host window number that is never this simulator's: messages stamped with it come
// from another host window.
inline constexpr Integer kForeignHostWnd = 4;

// The caption before and after the demo document has arrived.
inline const char* const kCaptionWithout = "Glaser-Kalkulation";
inline const char* const kCaptionWithDocument = "Zuvize-Zude:  Glaserei Muster GmbH";

// A close whose messages cannot leave: at most the reconnection pause after the break
// (1 s) and the close wait's own bound, far less than the 5 s wait itself when the pipe
// is known to be gone.
inline constexpr ULONGLONG kCloseBoundMs = 8000;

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
    areaAtStart_ = host.AreaAtStart();
    areaAfterRun_ = host.AreaAfterRun();
    mapResult_ = host.MapResult();
    return result;
  }

  std::vector<Integer> Kinds() const {
    std::vector<Integer> kinds;
    for (const Received& r : received_) kinds.push_back(r.Message.Kind);
    return kinds;
  }

  AnsiString folder_;
  AnsiString mapName_;
  AnsiString areaAtStart_, areaAfterRun_;
  TMapResult mapResult_;
  std::vector<Received> received_;
  std::vector<AnsiString> log_;
  Integer window_ = 0;
};

// Heartbeats since the last message of Kind (all of them when there is none).
size_t HeartbeatsSince(const std::vector<Received>& r, Integer Kind);

// glashost.exe running with its standard output read as it comes.
class THostProgram {
 public:
  THostProgram() = default;
  // A host still running at the end is ended.
  ~THostProgram();
  THostProgram(const THostProgram&) = delete;
  THostProgram& operator=(const THostProgram&) = delete;

  bool Start(const std::vector<AnsiString>& Args);
  // Takes the whole lines printed so far into Lines.
  void Drain();
  // Reads on until the host has ended or Ms have passed; true when it ended.
  bool WaitFor(ULONGLONG Ms);
  // The exit status once ended, 1002 before.
  DWORD ExitStatus() const;
  void Kill();
  DWORD ProcessId() const { return processId_; }
  // The rest of the first line that starts with Prefix; empty when there is none.
  AnsiString LineStarting(const AnsiString& Prefix) const;

  std::vector<AnsiString> Lines;

 private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HANDLE readEnd_ = nullptr;
  std::string pending_;
};

// Runs glashost.exe with Args and answers its exit status and the lines of standard output
// that report suite messages. Lines about the shared order map ("map: ...", "row: ...") go
// to MapLines, those of its acting as the user ("user: ...") to UserLines, when given.
DWORD RunHostProgram(const std::vector<AnsiString>& Args, std::vector<AnsiString>& Lines,
                     std::vector<AnsiString>* MapLines = nullptr,
                     std::vector<AnsiString>* UserLines = nullptr);

// The build folder's "screenshots", made when missing, ending in '\\'.
AnsiString ShotFolder();

// The rows of a position-row text after its column line.
std::vector<AnsiString> RowsAfterColumnLine(const AnsiString& Text);

// The rows of the demo pages as they come back (the demo settings replace the document's
// rows), each a line of the position-row text.
extern const std::vector<AnsiString> kDemoRowsBack;

}  // namespace e2e
