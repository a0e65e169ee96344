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
#include "tests/e2e/RoadSupport.h"
#include "tests/glasscalc/test_CalcSupport.h"
#include "tools/demodata/DemoData.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using namespace e2e;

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

}  // namespace
