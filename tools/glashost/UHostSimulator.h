// The host side of the suite messages, for running a module without the suite: a main
// window of the host's class, a client of the relay, the module started with the host's
// four command-line arguments, and every suite message received written as one line.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "hostlink/UNamepipes.h"
#include "platform/rtl/SysUtils.h"
#include "tools/glashost/UHostDocument.h"

// Exit states of a run: the module said 6070 and ended; the run could not be set up; the
// time ran out (or the module ended without 6070); the module said 6070 but did not end.
// With a document in the shared order map, a module that said 6070 and ended gives instead:
// the result written ("ACTION" = "WRITE"), closed without a result, or a protocol error
// (a 6067 without the area's name and CR LF, a close without result and without 6067, an
// area that cannot be read, an "ACTION" other than "WRITE").
enum THostResult : int {
  hrClosed = 0,
  hrSetupFailed = 1,
  hrTimeout = 2,
  hrNotEnded = 3,
  hrNoResult = 4,
  hrProtocolError = 5,
  hrResultWritten = 0,
};

struct THostOptions {
  AnsiString ModulePath;  // the module's executable (absolute)
  AnsiString RelayPath;   // the relay to start when none runs; empty: none is started
  AnsiString Address;     // argument 3
  AnsiString Mode = "2";  // argument 2
  AnsiString Monitor;     // argument 4
  // Argument 1 instead of this window's handle (a text that is not a number, such as
  // "INSTALL", makes the module look the window up by its class); empty: the handle.
  AnsiString HandleText;
  bool NoArguments = false;  // start the module with no arguments at all
  bool SendData = false;
  AnsiString Data;                    // the 6066 data text
  Integer DataHostWnd = 0;            // host window stamped on 6066; 0: this simulator's window
  Integer CloseAfterMs = -1;          // after 6065: close the module's windows; -1: never
  Cardinal TimeoutMs = 30000;         // the whole run; 0: no limit (a user ends the module)
  bool KeepRelay = false;             // leave a relay started here running
  std::vector<AnsiString> RelayArgs;  // the arguments of a relay started here
  // Hand Document over in a shared order map of its own (6066 then carries the map's name
  // instead of Data) and read the area back after the module ended.
  bool UseMap = false;
  THostDocument Document;
  // The map's size, and its bytes in place of the document's table when RawMap is set (cut
  // to the size either way): for handing over damaged areas.
  Cardinal MapSize = HostMapSize;
  bool RawMap = false;
  AnsiString MapBytes;
  // Acting as the user once the module's window caption shows the document (its
  // "ADRESSNAME"): a screenshot of that window into ScreenshotFile (a bitmap; empty: none),
  // then the action. With uaWait the user works and ends the module.
  enum TUserAction { uaWait, uaTakeOver, uaCancel };
  TUserAction UserAction = uaWait;
  AnsiString ScreenshotFile;
};

// One received suite message.
struct THostSuiteMessage {
  Integer Kind = 0;
  AnsiString Arg2, Arg3, Arg4;
  AnsiString Data;
  AnsiString Address;
  AnsiString HostWnd;
  Integer Tag = 0;
  AnsiString Bytes;  // the message as the pipe carried it
};

// "kind=6068 args=0,0,0 hostwnd=1234 address="C:\MOD\" data="..."": the data with
// backslash, quote and control characters escaped ("\r", "\n", "\b", "\xNN").
AnsiString FormatHostLine(const THostSuiteMessage& Message);
// The escapes of FormatHostLine read back ("\r", "\n", "\t", "\b", "\\", "\"", "\xNN").
AnsiString UnescapeHostText(const AnsiString& Text);
// The module's address as its suite connection keeps it.
AnsiString ModuleAddress(const AnsiString& Address);
// The window as it is on the screen, written as a 24-bit bitmap file. False when it cannot
// be captured or written.
bool SaveWindowShot(HWND Window, const AnsiString& FileName);

// A shared order map of this process holding a document's table, for handing a document to
// a module's form in the same process (tests, benchmarks). EWriteError when it cannot be made.
class THostArea {
 public:
  explicit THostArea(const THostDocument& Document);
  ~THostArea();
  THostArea(const THostArea&) = delete;
  THostArea& operator=(const THostArea&) = delete;
  // The mapping's name, as the host data message carries it.
  const AnsiString& Name() const { return name_; }
  // What the area holds now.
  TMapResult Result() const;

 private:
  AnsiString name_;
  HANDLE handle_ = nullptr;
  char* view_ = nullptr;
};

class THostSimulator {
 public:
  explicit THostSimulator(const THostOptions& Options);
  ~THostSimulator();
  THostSimulator(const THostSimulator&) = delete;
  THostSimulator& operator=(const THostSimulator&) = delete;

  THostResult Run();
  HWND Window() const { return window_; }
  // The window handle as the module receives it in argument 1.
  Integer WindowNumber() const { return static_cast<Integer>(reinterpret_cast<intptr_t>(window_)); }
  DWORD ModuleProcessId() const { return moduleProcessId_; }
  // Sends 6066 with Data to the module's address, stamped with HostWnd (0: this window).
  bool SendHostData(const AnsiString& Data, Integer HostWnd);
  // Asks every visible window of the module to close.
  void CloseModule();
  // Ends the relay this run started; false when it started none.
  bool KillRelay();
  // Ends the run with the given result once the current message is handled.
  void Finish(THostResult Result);
  // Every received suite message, as it arrives.
  std::function<void(const THostSuiteMessage&)> OnSuiteMessage;
  // Every 50 ms while the run lasts, with the milliseconds since it started.
  std::function<void(ULONGLONG Elapsed)> OnTick;
  // The shared order map was made, with its name, before 6066 names it.
  std::function<void(const AnsiString& Name)> OnMapCreated;
  // Texts about the run itself (start failures, time-out).
  std::function<void(const AnsiString&)> OnLog;
  // What the simulator did as the user (the document shown, the screenshot, the key).
  std::function<void(const AnsiString&)> OnUser;
  // The module's visible top-level window whose caption holds Text; nullptr when none.
  HWND ModuleWindowWithCaption(const AnsiString& Text) const;

  // The shared order map of the run: its name, the area as the module left it (read once
  // the module ended) and what it says.
  const AnsiString& MapName() const { return mapName_; }
  const AnsiString& AreaAfterRun() const { return area_; }
  // The area as it was handed over, and as it is now (empty without a map).
  const AnsiString& AreaAtStart() const { return areaAtStart_; }
  AnsiString AreaNow() const { return mapView_ ? AnsiString(mapView_, options_.MapSize) : AnsiString(); }
  const TMapResult& MapResult() const { return mapResult_; }

 private:
  static LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  bool ConnectRelay();
  bool StartModule();
  void Tick();
  void PipeMessage(TStream* Stream);
  void Log(const AnsiString& Text);
  void User(const AnsiString& Text);
  // Once the document is shown: the screenshot and the user's action.
  void ActAsUser();
  // A fresh mapping of MapSize bytes with the document's table (or the raw bytes) at its start.
  bool CreateMap();
  THostResult ReadBackMap();

  THostOptions options_;
  HWND window_ = nullptr;
  TPipeClient* client_ = nullptr;
  HANDLE relayProcess_ = nullptr;
  HANDLE moduleProcess_ = nullptr;
  DWORD moduleProcessId_ = 0;
  AnsiString stamp_;
  ULONGLONG startTick_ = 0;
  ULONGLONG shownTick_ = 0;
  ULONGLONG closingTick_ = 0;
  bool shown_ = false;
  bool closeSent_ = false;
  bool closing_ = false;
  bool done_ = false;
  THostResult result_ = hrTimeout;
  HANDLE mapping_ = nullptr;
  char* mapView_ = nullptr;
  AnsiString mapName_;
  AnsiString area_;
  AnsiString areaAtStart_;
  TMapResult mapResult_;
  bool userActed_ = false;
  int count6067_ = 0;
  bool bad6067_ = false;
};
