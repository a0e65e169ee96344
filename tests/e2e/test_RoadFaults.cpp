// The road's faults with real processes: the module's executable in a folder of its own per
// case, the relay and the host simulator. What must never be lost is the document (the
// map), its calculation file, the settings files and the messages the module has queued.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "core/URBTreeDictionarys.h"
#include "hostlink/UKexonPipeConnect.h"
#include "platform/win/Process.h"
#include "tests/e2e/RoadSupport.h"

namespace {

using namespace e2e;

// Fixed bytes that look like nothing in particular.
AnsiString RandomBytes(size_t Count, unsigned Seed) {
  std::mt19937 random(Seed);
  AnsiString bytes(Count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The texts of a window's child windows (a message box's text and buttons), joined by '|'.
AnsiString ChildTexts(HWND Window) {
  AnsiString texts;
  EnumChildWindows(
      Window,
      [](HWND child, LPARAM p) -> BOOL {
        auto* out = reinterpret_cast<AnsiString*>(p);
        const AnsiString text = WindowText(child);
        if (!text.empty()) *out += (out->empty() ? "" : "|") + text;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// The module's message box: a visible window with the box's "Schließen" and not the
// dialog's buttons.
HWND ModuleBox(DWORD ModuleId) {
  for (HWND w : ProcessWindows(ModuleId)) {
    const AnsiString texts = ChildTexts(w);
    if (texts.find("Schlie\xDF"
                   "en") != AnsiString::npos &&
        texts.find("&Drucken") == AnsiString::npos)
      return w;
  }
  return nullptr;
}

class RoadFaults : public ModuleRun {
 protected:
  AnsiString CalcFile() const { return folder_ + "GLASERCALCMODULEFILES\\4711.CALC"; }
  AnsiString SettingsFile() const { return folder_ + "Glass.Setup\\Zepta1.INI"; }
};

// What a damaged or missing map gives the user within 5 s of the host data: the document,
// or a message box with the failure. The user then cancels (answers the box, closes the
// dialog): the map, the calculation file and the settings stay as they were, no "ACTION".
TEST_F(RoadFaults, DamagedMapIsAClearFailureOrALoadedDocumentAndCancelLosesNothing) {
  struct Case {
    const char* name;
    std::function<void(THostOptions&)> setup;
    bool loads;        // the document shows; else the message box
    const char* shot;  // screenshot of the box into the build folder, or nullptr
  } cases[] = {
      {"no map of that name",
       [](THostOptions& o) {
         o.UseMap = false;
         o.SendData = true;
         o.Data = "GlasKeineSolcheKarte\r\n";
       },
       false, nullptr},
      {"a map of 4,096 bytes", [](THostOptions& o) { o.MapSize = 4096; }, false, nullptr},
      {"a map of 999,999 bytes", [](THostOptions& o) { o.MapSize = 999999; }, true, nullptr},
      {"random bytes",
       [](THostOptions& o) {
         o.RawMap = true;
         o.MapBytes = RandomBytes(HostMapSize, 1);
       },
       false, "damaged-map.bmp"},
      {"0xFF throughout",
       [](THostOptions& o) {
         o.RawMap = true;
         o.MapBytes = AnsiString(HostMapSize, '\xFF');
       },
       false, nullptr},
      {"random DATA, CANCOMPRESS 0",
       [](THostOptions& o) {
         o.Document.Set("CANCOMPRESS", "0");
         o.Document.SetBlob("DATA", RandomBytes(20000, 2));
       },
       false, nullptr},
      {"random DATA, CANCOMPRESS 1",
       [](THostOptions& o) {
         o.Document.Set("CANCOMPRESS", "1");
         o.Document.SetBlob("DATA", RandomBytes(20000, 3));
         o.Document.DataAsIs = true;
       },
       false, nullptr},
      {"ConnectPath names a file",
       [this](THostOptions& o) { o.Document.Set("ConnectPath", folder_ + "glascalc.exe"); }, false, nullptr},
  };
  const AnsiString calcBefore = ReadWholeFile(CalcFile());
  const AnsiString settingsBefore = ReadWholeFile(SettingsFile());
  ASSERT_FALSE(calcBefore.empty());
  ASSERT_FALSE(settingsBefore.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received_.clear();
    log_.clear();
    THostOptions o = Options();
    o.UseMap = true;
    o.Document = DemoDocument(folder_);
    c.setup(o);
    ULONGLONG shownTick = 0, outcomeTick = 0;
    bool loaded = false;
    AnsiString boxText;
    bool cancelled = false;
    const THostResult result = RunHost(
        o,
        [&](THostSimulator&, const std::vector<Received>& r) {
          if (r.back().Message.Kind == SUITEMSG_SHOWN && shownTick == 0) shownTick = GetTickCount64();
        },
        [&](THostSimulator& host) {
          if (shownTick == 0) return;
          const DWORD module = host.ModuleProcessId();
          if (HWND box = ModuleBox(module)) {
            if (outcomeTick == 0) {
              outcomeTick = GetTickCount64();
              boxText = ChildTexts(box);
              if (c.shot) SaveWindowShot(box, ShotFolder() + c.shot);
            }
            // The user answers the box.
            PostMessageW(box, WM_CLOSE, 0, 0);
            return;
          }
          if (outcomeTick == 0 && ModuleCaption(module) == kCaptionWithDocument) {
            outcomeTick = GetTickCount64();
            loaded = true;
          }
          // Then the user cancels, unless the failure closes the dialog by itself.
          if (outcomeTick != 0 && !cancelled && GetTickCount64() - outcomeTick > 500) {
            cancelled = true;
            host.CloseModule();
          }
        });
    EXPECT_TRUE(result == hrNoResult || result == hrClosed || result == hrProtocolError)
        << result << testing::PrintToString(log_);
    ASSERT_NE(outcomeTick, 0u) << testing::PrintToString(log_);
    EXPECT_LT(outcomeTick - shownTick, 5000u);
    EXPECT_EQ(loaded, c.loads) << boxText;
    // The box says what failed in its label, which only the screen shows; its button is
    // the message box's "Schließen".
    if (!c.loads) {
      EXPECT_EQ(boxText,
                "Panel1|Schlie\xDF"
                "en");
    }
    ASSERT_FALSE(received_.empty());
    EXPECT_EQ(received_.back().Message.Kind, SUITEMSG_CLOSING);
    EXPECT_EQ(ReadWholeFile(CalcFile()), calcBefore);
    EXPECT_EQ(ReadWholeFile(SettingsFile()), settingsBefore);
    // The area as it was handed over, to the byte; nothing says "WRITE".
    EXPECT_EQ(areaAfterRun_ == areaAtStart_, true) << mapResult_.Error;
    EXPECT_FALSE(mapResult_.HasAction);
  }
}

// The module's process among the host program's children, 0 until it runs.
DWORD ModuleOf(DWORD HostId) {
  for (DWORD child : ChildProcesses(HostId))
    if (UpperCase(ProcessImage(child)).find("GLASCALC.EXE") != AnsiString::npos) return child;
  return 0;
}

// Waits up to Ms for Done, 20 ms apart; true when it came.
bool WaitUntil(ULONGLONG Ms, const std::function<bool()>& Done) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (Done()) return true;
    if (GetTickCount64() - start >= Ms) return false;
    Sleep(20);
  }
}

// The host program dies once the pages show; another program of the suite still holds its
// map. The module works on, and its take-over saves the calculation file and writes the
// result into the kept map, then ends within the bound of a close.
TEST_F(RoadFaults, HostGoneTheModuleWorksOnAndTakesOverIntoTheKeptMap) {
  PutRelayBesideModule();
  const AnsiString dump = folder_ + "area.bin", cue = folder_ + "dump.cue";
  HANDLE f = CreateFileW(Wide(CalcFile()).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  FILETIME old{0x10000000, 0x01D00000};
  SetFileTime(f, nullptr, nullptr, &old);
  CloseHandle(f);
  const ULONGLONG calcWritten = LastWrite(CalcFile());

  THostProgram host;
  ASSERT_TRUE(host.Start({"--module", folder_ + "glascalc.exe", "--address", "c:\\x", "--demo-document",
                          folder_, "--relay", folder_ + "pipesrv.exe", "--timeout", "60000"}));
  AnsiString name;
  ASSERT_TRUE(WaitUntil(30000, [&] {
    host.Drain();
    name = host.LineStarting("map: name=");
    return !name.empty();
  })) << testing::PrintToString(host.Lines);
  TChildProcess holder;
  ASSERT_TRUE(holder.Start(BinFolder() + "glasmapholder.exe", {name, IntToStr(HostMapSize), dump, cue}));
  ASSERT_TRUE(WaitUntil(10000, [&] { return FileExists(dump + ".held") || !holder.Running(); }));
  ASSERT_TRUE(holder.Running()) << holder.ExitCode();

  DWORD module = 0;
  ASSERT_TRUE(WaitUntil(30000, [&] {
    host.Drain();
    module = module ? module : ModuleOf(host.ProcessId());
    return module && ModuleCaption(module) == kCaptionWithDocument;
  })) << testing::PrintToString(host.Lines);
  HANDLE moduleProcess = OpenProcess(SYNCHRONIZE, FALSE, module);
  ASSERT_NE(moduleProcess, nullptr);
  host.Kill();

  // Heartbeats go on without a host; the dialog answers at once and still shows the document.
  Sleep(2500);
  const std::vector<HWND> windows = ProcessWindows(module);
  ASSERT_EQ(windows.size(), 1u);
  DWORD_PTR answer = 0;
  const ULONGLONG asked = GetTickCount64();
  EXPECT_TRUE(SendMessageTimeoutW(windows[0], WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer));
  EXPECT_LT(GetTickCount64() - asked, 1000u);
  EXPECT_EQ(WindowText(windows[0]), kCaptionWithDocument);

  // The user takes over with F3.
  const ULONGLONG pressed = GetTickCount64();
  PostMessageW(windows[0], WM_KEYDOWN, VK_F3, 1);
  PostMessageW(windows[0], WM_KEYUP, VK_F3, 0xC0000001);
  const bool ended = WaitForSingleObject(moduleProcess, static_cast<DWORD>(kCloseBoundMs)) == WAIT_OBJECT_0;
  const ULONGLONG endedAfter = GetTickCount64() - pressed;
  CloseHandle(moduleProcess);
  EXPECT_TRUE(ended) << endedAfter;

  ASSERT_TRUE(CreateFileW(Wide(cue).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr) !=
              INVALID_HANDLE_VALUE);
  ASSERT_TRUE(holder.WaitFor(10000));
  EXPECT_EQ(holder.ExitCode(), 0u);
  const AnsiString area = ReadWholeFile(dump);
  ASSERT_EQ(area.size(), static_cast<size_t>(HostMapSize));
  const TMapResult result = ReadMapResult(area);
  ASSERT_TRUE(result.Readable) << result.Error;
  EXPECT_EQ(result.Action, "WRITE");
  EXPECT_EQ(UpperCase(result.CalcFileName), UpperCase(CalcFile()));
  EXPECT_EQ(RowsAfterColumnLine(result.Rows), kDemoRowsBack);
  EXPECT_GT(LastWrite(CalcFile()), calcWritten);
}

// The allowed ACEs of a kernel object's DACL for the groups that take in the machine's
// other users (Everyone, anonymous, the authenticated and the interactive users, the Users
// group), as "SID mask" texts; "<kein DACL>" for a null DACL, "<nicht lesbar>" when the
// security cannot be read. The object's security is read from where Wine keeps it.
std::vector<AnsiString> OpenToOthers(HANDLE Object) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(Object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                      &sd) != ERROR_SUCCESS)
    return {"<nicht lesbar>"};
  std::vector<AnsiString> found;
  if (!dacl) found.push_back("<kein DACL>");
  for (const wchar_t* group : {L"S-1-1-0", L"S-1-5-7", L"S-1-5-11", L"S-1-5-4", L"S-1-5-32-545"}) {
    PSID sid = nullptr;
    if (!dacl || !ConvertStringSidToSidW(group, &sid)) continue;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACE_HEADER* ace = nullptr;
      if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
        continue;
      auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
      if (EqualSid(&allowed->SidStart, sid))
        found.push_back(Narrow(group) + " " + IntToHex(static_cast<Int64>(allowed->Mask), 8));
    }
    LocalFree(sid);
  }
  LocalFree(sd);
  return found;
}

// The relay's pipe and the module's mutex, made by the running relay and module: nobody but
// their user (and SYSTEM) is let in; the mutex gives the groups of other users no more than
// an object of default security in this session.
TEST_F(RoadFaults, RelayPipeAndModuleMutexOfRunningProgramsAreOpenToNoOtherUsers) {
  std::vector<AnsiString> pipeOpen{"<nicht gelesen>"}, mutexOpen{"<nicht gelesen>"}, defaultOpen;
  bool read = false;
  HANDLE plain = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(plain, nullptr);
  defaultOpen = OpenToOthers(plain);
  CloseHandle(plain);
  // The reading sees an object that a careless program opened to everyone.
  PSECURITY_DESCRIPTOR openSd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                   &openSd, nullptr));
  SECURITY_ATTRIBUTES openToAll{sizeof openToAll, openSd, FALSE};
  HANDLE careless = CreateMutexW(&openToAll, FALSE, nullptr);
  ASSERT_NE(careless, nullptr);
  EXPECT_EQ(OpenToOthers(careless),
            std::vector<AnsiString>{"S-1-1-0 " + IntToHex(static_cast<Int64>(GENERIC_ALL), 8)});
  CloseHandle(careless);
  LocalFree(openSd);
  const THostResult result = RunHost(Options(), [&](THostSimulator& host, const std::vector<Received>& r) {
    if (r.back().Message.Kind != SUITEMSG_ALIVE || read) return;
    read = true;
    HANDLE mutex = OpenMutexW(READ_CONTROL, FALSE, Wide(ModuleMutexName).c_str());
    mutexOpen = mutex ? OpenToOthers(mutex) : std::vector<AnsiString>{"<kein Mutex>"};
    if (mutex) CloseHandle(mutex);
    // A client's end of the pipe carries the pipe's security.
    HANDLE pipe = CreateFileW(L"\\\\.\\pipe\\KexonPipeServer001", READ_CONTROL | GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    pipeOpen = pipe != INVALID_HANDLE_VALUE ? OpenToOthers(pipe) : std::vector<AnsiString>{"<keine Pipe>"};
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    host.CloseModule();
  });
  EXPECT_EQ(result, hrClosed) << testing::PrintToString(log_);
  EXPECT_EQ(pipeOpen, std::vector<AnsiString>{});
  for (const AnsiString& ace : mutexOpen)
    EXPECT_NE(std::find(defaultOpen.begin(), defaultOpen.end(), ace), defaultOpen.end())
        << ace << " beyond default security " << testing::PrintToString(defaultOpen);
}

}  // namespace
