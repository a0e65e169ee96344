// The road's faults that need the fault-injection build: the module's suite messages as it
// queued and sent them (GLAS_SUITE_LOG), its message boxes logged and answered
// (GLAS_FAULT_LOG), file faults and pause points from the plan (GLAS_FAULT_PLAN). Real
// processes: the module's executable in a folder of its own, the relay, the host simulator.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "core/UCanonical.h"
#include "hostlink/UKexonPipeConnect.h"
#include "platform/rtl/FileNames.h"
#include "tests/e2e/RoadSupport.h"

namespace {

using namespace e2e;

// FNV-1a over the bytes, as the suite log writes it: 8 hex digits.
AnsiString Fnv1a(const AnsiString& Bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : Bytes) {
    hash ^= c;
    hash *= 16777619u;
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08x", hash);
  return AnsiString(text);
}

// The lines of a log that start with Prefix, without it.
std::vector<AnsiString> LogLines(const AnsiString& Log, const AnsiString& Prefix) {
  TStringList lines;
  lines.SetText(Log);
  std::vector<AnsiString> found;
  for (int i = 0; i < lines.Count(); ++i)
    if (lines.Strings(i).rfind(Prefix, 0) == 0) found.push_back(lines.Strings(i).substr(Prefix.size()));
  return found;
}

class RoadFaultPlan : public ModuleRun {
 protected:
  void SetUp() override {
    ModuleRun::SetUp();
    faultLog_ = folder_ + "faults.log";
    suiteLog_ = folder_ + "suite.log";
    SetEnvironmentVariableW(L"GLAS_FAULT_LOG", Wide(faultLog_).c_str());
    SetEnvironmentVariableW(L"GLAS_SUITE_LOG", Wide(suiteLog_).c_str());
  }
  void TearDown() override {
    for (const wchar_t* name :
         {L"GLAS_FAULT_LOG", L"GLAS_SUITE_LOG", L"GLAS_FAULT_PLAN", L"GLAS_FAULT_MSGBOX"})
      SetEnvironmentVariableW(name, nullptr);
    ModuleRun::TearDown();
  }
  AnsiString CalcFile() const { return folder_ + "GLASERCALCMODULEFILES\\4711.CALC"; }

  AnsiString faultLog_, suiteLog_;
};

// The relay stops reading while the module has priced pages open and keeps sending; it is
// then killed with a message of the module half taken. The module starts its own relay and
// joins it within 15 s; every message it queued reaches the host once, in the order queued,
// and the take-over afterwards brings the pages' rows and 6070.
TEST_F(RoadFaultPlan, FrozenRelayKilledTheModuleRestartsItAndEveryQueuedMessageArrivesOnce) {
  PutRelayBesideModule();
  const AnsiString freeze = folder_ + "freeze.cue";
  THostOptions o = Options();
  o.RelayPath = folder_ + "pipesrv.exe";
  o.RelayArgs = {"--freeze-on", freeze};
  o.UseMap = true;
  o.Document = DemoDocument(folder_);
  o.TimeoutMs = 90000;
  enum { waitDocument, frozen, killed, rejoined, tookOver } step = waitDocument;
  ULONGLONG frozenTick = 0, killTick = 0, restartTick = 0, rejoinTick = 0;
  size_t beatsAtRejoin = 0;
  AnsiString restartedImage;
  // Only the module logs its messages: the log's name leaves this process's environment once
  // the module has started with it, before the host sends anything.
  const THostResult result = RunHost(
      o,
      [](THostSimulator&, const std::vector<Received>&) {
        SetEnvironmentVariableW(L"GLAS_SUITE_LOG", nullptr);
      },
      [&](THostSimulator& host) {
        const DWORD module = host.ModuleProcessId();
        const ULONGLONG now = GetTickCount64();
        switch (step) {
          case waitDocument:
            if (ModuleCaption(module) == kCaptionWithDocument &&
                HeartbeatsSince(received_, SUITEMSG_SHOWN) >= 1) {
              CloseHandle(
                  CreateFileW(Wide(freeze).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
              frozenTick = now;
              step = frozen;
            }
            break;
          case frozen:
            // Heartbeats pile up meanwhile.
            if (now - frozenTick >= 3500) {
              DeleteFileW(Wide(freeze).c_str());
              ASSERT_TRUE(host.KillRelay());
              killTick = GetTickCount64();
              step = killed;
            }
            break;
          case killed:
            if (restartTick == 0) {
              for (DWORD child : ChildProcesses(module)) {
                restartedImage = ProcessImage(child);
                if (!restartedImage.empty()) restartTick = now;
              }
            }
            if (restartTick != 0 && !received_.empty() && received_.back().Tick > restartTick) {
              rejoinTick = received_.back().Tick;
              beatsAtRejoin = received_.size();
              step = rejoined;
            }
            if (now - killTick > 20000) host.Finish(hrTimeout);
            break;
          case rejoined:
            // Two further heartbeats: what was queued has gone through.
            if (received_.size() >= beatsAtRejoin + 2) {
              if (HWND w = host.ModuleWindowWithCaption("Glaserei Muster GmbH")) {
                PostMessageW(w, WM_KEYDOWN, VK_F3, 1);
                PostMessageW(w, WM_KEYUP, VK_F3, 0xC0000001);
                step = tookOver;
              }
            }
            break;
          case tookOver:
            break;
        }
      });
  ASSERT_EQ(step, tookOver) << testing::PrintToString(log_);
  EXPECT_EQ(result, hrResultWritten) << testing::PrintToString(log_);
  EXPECT_LT(rejoinTick - killTick, 15000u);
  EXPECT_EQ(UpperCase(restartedImage), UpperCase(folder_ + "pipesrv.exe"));
  EXPECT_EQ(RowsAfterColumnLine(mapResult_.Rows), kDemoRowsBack);
  ASSERT_FALSE(received_.empty());
  EXPECT_EQ(received_.back().Message.Kind, SUITEMSG_CLOSING);
  // Each message queued arrived once, in the order queued.
  std::vector<AnsiString> arrived;
  for (const Received& r : received_)
    arrived.push_back(IntToStr(static_cast<Integer>(r.Message.Bytes.size())) + " " + Fnv1a(r.Message.Bytes));
  const std::vector<AnsiString> queued = LogLines(ReadWholeFile(suiteLog_), "queued ");
  EXPECT_EQ(arrived, queued);
}

void WriteBytes(const AnsiString& Path, const AnsiString& Bytes) {
  CreateDirectoryW(Wide(ExtractFilePath(Path)).c_str(), nullptr);
  HANDLE f = CreateFileW(Wide(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << Path;
  DWORD n = 0;
  WriteFile(f, Bytes.data(), static_cast<DWORD>(Bytes.size()), &n, nullptr);
  CloseHandle(f);
}

// A settings file that another program holds without sharing: the module starts on the
// defaults within the retry time (1 s in this build) and 5 s, and neither F7, F8, the settings
// dialog taken over nor the close with its placement save change a byte of it. The dialog
// writes only its own file: held, its taking over shows one error naming the file and the
// dialog stays until closed; any other held file shows nothing.
TEST_F(RoadFaultPlan, SettingsFileHeldByAnotherProgramTheModuleRunsOnDefaultsAndLeavesItAlone) {
  const AnsiString canonical = ClientRootIniPath();
  const AnsiString canonicalBefore = ReadWholeFile(canonical);
  const bool canonicalExisted = GetFileAttributesW(Wide(canonical).c_str()) != INVALID_FILE_ATTRIBUTES;
  struct Case {
    AnsiString path;
    AnsiString bytes;     // written first; empty: the file as it is
    bool dialogWritesIt;  // the settings dialog's taking over saves into it
  } cases[] = {
      {folder_ + "Glass.Setup\\Zepta1.INI", "", true},
      {folder_ + "UserMode.INI", "[MODE]\r\nGlas.Width=900\r\nGlas.Height=700\r\n; gehalten\r\n", false},
      {folder_ + "ALTEURO.INI", "[EURO]\r\nALTEURO=0\r\n; gehalten\r\n", false},
      {canonical, "[default]\r\nName=Glaserei Muster\r\n; gehalten\r\n", false},
  };
  const AnsiString settingsCaption = "Glaser-Kalkulation";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    received_.clear();
    log_.clear();
    if (!c.bytes.empty()) WriteBytes(c.path, c.bytes);
    const AnsiString before = ReadWholeFile(c.path);
    ASSERT_FALSE(before.empty());
    HANDLE held = CreateFileW(Wide(c.path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    THostOptions o = Options();
    o.UseMap = true;
    o.Document = DemoDocument(folder_);
    o.TimeoutMs = 60000;
    const ULONGLONG start = GetTickCount64();
    ULONGLONG shownAfter = 0, actedTick = 0;
    enum { f7, f8, link, dialogShown, takenOver, dialogGone, closed } step = f7;
    bool dialogStayed = false;
    const THostResult result = RunHost(
        o, [](THostSimulator&, const std::vector<Received>&) {},
        [&](THostSimulator& host) {
          HWND w = host.ModuleWindowWithCaption("Glaserei Muster GmbH");
          if (!w) return;
          const ULONGLONG now = GetTickCount64();
          if (step == f7 && actedTick == 0) shownAfter = now - start;
          // Each action after the one before has been handled.
          if (actedTick != 0 && now - actedTick < 300) return;
          HWND dialog = nullptr;
          for (HWND top : ProcessWindows(host.ModuleProcessId()))
            if (WindowText(top) == settingsCaption) dialog = top;
          DWORD_PTR answer = 0;
          if (!SendMessageTimeoutW(dialog ? dialog : w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
            return;
          switch (step) {
            case f7:
            case f8: {
              const WPARAM key = step == f7 ? VK_F7 : VK_F8;
              PostMessageW(w, WM_KEYDOWN, key, 1);
              PostMessageW(w, WM_KEYUP, key, 0xC0000001);
              step = step == f7 ? f8 : link;
              break;
            }
            case link:
              // The link "Einstellen" on the bottom panel, beside the button "Abbrechen".
              if (HWND cancel = ChildWithText(w, "&Abbrechen")) {
                ClickOnScreen(GetParent(cancel), POINT{352 + 20, 17 + 8});
                step = dialogShown;
              }
              break;
            case dialogShown:
              if (!dialog) {
                if (now - actedTick > 10000) host.Finish(hrTimeout);
                return;
              }
              if (HWND ok = ChildWithText(dialog,
                                          "&\xDC"
                                          "bernehmen")) {
                RECT r{};
                GetClientRect(ok, &r);
                ClickOnScreen(ok, POINT{r.right / 2, r.bottom / 2});
                step = takenOver;
              }
              break;
            case takenOver:
              // A failed save leaves the dialog open with what was entered; the glazier closes it.
              if (dialog) {
                if (LogLines(ReadWholeFile(faultLog_), "msgbox ").empty()) {
                  if (now - actedTick > 10000) host.Finish(hrTimeout);
                  return;
                }
                dialogStayed = true;
                PostMessageW(dialog, WM_CLOSE, 0, 0);
                break;
              }
              step = dialogGone;
              break;
            case dialogGone:
              PostMessageW(w, WM_CLOSE, 0, 0);
              step = closed;
              break;
            case closed:
              return;
          }
          actedTick = now;
        });
    CloseHandle(held);
    const AnsiString faults = ReadWholeFile(faultLog_);
    EXPECT_EQ(result, hrNoResult) << testing::PrintToString(log_) << faults;
    EXPECT_EQ(step, closed) << faults;
    // From the module's start: the retry time (1 s) and 5 s.
    EXPECT_LT(shownAfter, 6000u);
    EXPECT_EQ(ReadWholeFile(c.path), before);
    const std::vector<AnsiString> boxes = LogLines(faults, "msgbox ");
    if (c.dialogWritesIt) {
      ASSERT_EQ(boxes.size(), 1u) << faults;
      EXPECT_NE(boxes[0].find("Einstellungen k\xF6nnen nicht gespeichert werden"), AnsiString::npos)
          << boxes[0];
      EXPECT_NE(UpperCase(boxes[0]).find(UpperCase(ExtractFileName(c.path))), AnsiString::npos) << boxes[0];
      EXPECT_TRUE(dialogStayed);
    } else {
      EXPECT_TRUE(boxes.empty()) << faults;
      EXPECT_FALSE(dialogStayed);
    }
    DeleteFileW(Wide(faultLog_).c_str());
  }
  if (canonicalExisted)
    WriteBytes(canonical, canonicalBefore);
  else
    DeleteFileW(Wide(canonical).c_str());
}

// The take-over meets a full disk or a write-protected one at a point of the calculation
// file's save: the old file stays byte for byte, the map as handed over, one error is shown
// and the dialog stays; with the fault gone, F3 again writes every row once.
TEST_F(RoadFaultPlan, DiskFullAtTakeOverLosesNothingAndTheNextF3WritesEachRowOnce) {
  struct Case {
    const char* name;
    const char* plan;
    const char* shot;  // the box shown and taken from the display into the build folder
  } cases[] = {
      {"no room for the new file", "create *\\GLASERCALCMODULEFILES\\~* 1 ERROR_DISK_FULL", nullptr},
      {"the disk full at the first write", "write *\\GLASERCALCMODULEFILES\\~* 1 ERROR_DISK_FULL",
       "disk-full-take-over.bmp"},
      {"write-protected at the replace", "replace *\\GLASERCALCMODULEFILES\\4711.CALC 1 ERROR_WRITE_PROTECT",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received_.clear();
    log_.clear();
    DeleteFileW(Wide(faultLog_).c_str());
    const AnsiString calcBefore = ReadWholeFile(CalcFile());
    SetEnvironmentVariableW(L"GLAS_FAULT_PLAN", Wide(c.plan).c_str());
    SetEnvironmentVariableW(L"GLAS_FAULT_MSGBOX", c.shot ? L"show" : nullptr);
    THostOptions o = Options();
    o.UseMap = true;
    o.Document = DemoDocument(folder_);
    o.TimeoutMs = 60000;
    int step = 0;
    ULONGLONG failedTick = 0;
    AnsiString calcAfterFailure, errors;
    bool areaKept = false, shot = false;
    auto pressF3 = [](HWND w) {
      PostMessageW(w, WM_KEYDOWN, VK_F3, 1);
      PostMessageW(w, WM_KEYUP, VK_F3, 0xC0000001);
    };
    const THostResult result = RunHost(
        o, [](THostSimulator&, const std::vector<Received>&) {},
        [&](THostSimulator& host) {
          HWND w = host.ModuleWindowWithCaption("Glaserei Muster GmbH");
          if (step == 0 && w) {
            pressF3(w);
            step = 1;
          } else if (step == 1) {
            if (c.shot) {
              HWND box = nullptr;
              for (HWND x : ProcessWindows(host.ModuleProcessId()))
                if (WindowText(x) != kCaptionWithDocument) box = x;
              if (!box) return;
              Sleep(300);  // drawn
              shot = SaveWindowShot(box, ShotFolder() + c.shot);
              PostMessageW(box, WM_CLOSE, 0, 0);
            }
            if (LogLines(ReadWholeFile(faultLog_), "msgbox ").empty()) return;
            failedTick = GetTickCount64();
            calcAfterFailure = ReadWholeFile(CalcFile());
            areaKept = host.AreaNow() == host.AreaAtStart();
            step = 2;
          } else if (step == 2 && w && GetTickCount64() - failedTick > 1000) {
            errors = ReadWholeFile(faultLog_);
            pressF3(w);
            step = 3;
          }
        });
    SetEnvironmentVariableW(L"GLAS_FAULT_PLAN", nullptr);
    SetEnvironmentVariableW(L"GLAS_FAULT_MSGBOX", nullptr);
    ASSERT_EQ(step, 3) << testing::PrintToString(log_) << ReadWholeFile(faultLog_);
    EXPECT_EQ(calcAfterFailure, calcBefore);
    EXPECT_TRUE(areaKept);
    EXPECT_EQ(LogLines(errors, "fault ").size(), 1u) << errors;
    const std::vector<AnsiString> boxes = LogLines(errors, "msgbox ");
    ASSERT_EQ(boxes.size(), 1u) << errors;
    // The save of the file fails before the write-back: the application's error display.
    EXPECT_NE(
        boxes[0].find("M\xF6glicher Fehler:</B><BR>Datei " + CalcFile() + " kann nicht erstellt werden."),
        AnsiString::npos)
        << boxes[0];
    if (c.shot) EXPECT_TRUE(shot);
    // The fault gone, the take-over brings every row once; the file is the new one.
    EXPECT_EQ(result, hrResultWritten) << testing::PrintToString(log_) << ReadWholeFile(faultLog_);
    EXPECT_EQ(RowsAfterColumnLine(mapResult_.Rows), kDemoRowsBack);
    EXPECT_NE(ReadWholeFile(CalcFile()), AnsiString());
    EXPECT_EQ(LogLines(ReadWholeFile(faultLog_), "msgbox ").size(), 1u);
  }
}

// The names of the files beside Path that a save left: "~*.tmp".
std::vector<AnsiString> LeftoverTemporaryFiles(const AnsiString& Path) {
  std::vector<AnsiString> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Wide(ExtractFilePath(Path) + "~*.tmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(Narrow(data.cFileName));
  while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// The module killed at each pause point of the calculation file's and the settings file's
// save: the file is the old one or the new one, whole; the next start loads it, and a
// temporary file left behind does not keep the next save from working.
TEST_F(RoadFaultPlan, ModuleKilledDuringASaveLeavesTheOldOrTheNewFileWhole) {
  struct Case {
    AnsiString file;
    UINT key;  // F3 saves the calculation file, F7 the settings
    const char* point;
  } cases[] = {
      {CalcFile(), VK_F3, "save-created"},
      {CalcFile(), VK_F3, "save-written"},
      {CalcFile(), VK_F3, "save-replaced"},
      {folder_ + "Glass.Setup\\Zepta1.INI", VK_F7, "save-created"},
      {folder_ + "Glass.Setup\\Zepta1.INI", VK_F7, "save-written"},
      {folder_ + "Glass.Setup\\Zepta1.INI", VK_F7, "save-replaced"},
  };
  auto pressKey = [](HWND w, UINT key) {
    PostMessageW(w, WM_KEYDOWN, key, 1);
    PostMessageW(w, WM_KEYUP, key, 0xC0000001);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.point);
    const AnsiString before = ReadWholeFile(c.file);
    ASSERT_FALSE(before.empty());
    const AnsiString plan = AnsiString("pause ") + c.point + ":*\\" + ExtractFileName(c.file) + " 1 WAIT";
    SetEnvironmentVariableW(L"GLAS_FAULT_PLAN", Wide(plan).c_str());
    DeleteFileW(Wide(faultLog_).c_str());
    received_.clear();
    THostOptions o = Options();
    o.UseMap = true;
    o.Document = DemoDocument(folder_);
    int step = 0;
    RunHost(
        o, [](THostSimulator&, const std::vector<Received>&) {},
        [&](THostSimulator& host) {
          HWND w = host.ModuleWindowWithCaption("Glaserei Muster GmbH");
          if (step == 0 && w) {
            pressKey(w, c.key);
            step = 1;
          } else if (step == 1 && !LogLines(ReadWholeFile(faultLog_), "pause ").empty()) {
            // Killed where it waits.
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, host.ModuleProcessId())) {
              TerminateProcess(p, 9);
              WaitForSingleObject(p, 5000);
              CloseHandle(p);
            }
            step = 2;
          }
        });
    SetEnvironmentVariableW(L"GLAS_FAULT_PLAN", nullptr);
    ASSERT_EQ(step, 2) << ReadWholeFile(faultLog_);
    const AnsiString after = ReadWholeFile(c.file);
    if (AnsiString(c.point) != "save-replaced") {
      // The target untouched; the temporary file beside it stays behind.
      EXPECT_EQ(after, before);
      EXPECT_FALSE(LeftoverTemporaryFiles(c.file).empty());
    }

    // The next start loads the file and saves again, past the temporary file left behind.
    received_.clear();
    log_.clear();
    o.UserAction = c.key == VK_F3 ? THostOptions::uaTakeOver : THostOptions::uaWait;
    step = 0;
    const THostResult again = RunHost(
        o, [](THostSimulator&, const std::vector<Received>&) {},
        [&](THostSimulator& host) {
          if (c.key == VK_F3) return;
          HWND w = host.ModuleWindowWithCaption("Glaserei Muster GmbH");
          if (!w) return;
          if (step == 0) pressKey(w, c.key);
          if (step == 1) PostMessageW(w, WM_CLOSE, 0, 0);
          ++step;
        });
    if (c.key == VK_F3) {
      EXPECT_EQ(again, hrResultWritten) << testing::PrintToString(log_);
      EXPECT_EQ(RowsAfterColumnLine(mapResult_.Rows), kDemoRowsBack);
    } else {
      EXPECT_EQ(again, hrNoResult) << testing::PrintToString(log_);
      EXPECT_NE(ReadWholeFile(c.file), after);
      EXPECT_NE(ReadWholeFile(c.file).find("sc_fullreplace="), AnsiString::npos);
    }
  }
}

}  // namespace
