// glashost: stands in for the suite's host application. Starts the relay when none runs,
// starts the module with the host's command line, sends the host data when the module
// announces itself and writes every suite message received as one line on standard output.
//
//   glashost.exe --module PATH [--address TEXT] [--mode N] [--monitor N] [--handle-text TEXT | --no-args]
//                [--data TEXT] [--data-wnd N] [--close-after MS] [--timeout MS | --no-timeout]
//                [--relay PATH | --no-relay] [--keep-relay]
//                [--document FILE | --demo-document DBFOLDER] [--compress 0|1] [--dump FILE]
//                [--take-over | --cancel] [--screenshot FILE] [--map-size BYTES] [--raw-map FILE]
//                [--relay-arg ARG]...
//
// Argument 1 is the host window's handle unless --handle-text gives another text;
// --no-args starts the module without any argument. --data takes the escapes \r \n \t
// \b \\ \xNN. Exit status: 0 the module said 6070 and ended, 1 the run could not be set
// up, 2 time-out (or the module ended without 6070), 3 the module said 6070 but did not end.
//
// --document (a document file, see LoadHostDocument) or --demo-document (the demo order on
// the database folder DBFOLDER) hand the document over in a shared order map of its own:
// 6066 carries the map's name ("map: name=..." is printed once the map is made), and once
// the module said 6070 and ended the area is read back: "map: ACTION=...", "map: CalcFileName=..." and the
// returned rows ("row: ...") are printed (every line in UTF-8), --dump writes the whole area into FILE.
// --compress sets "CANCOMPRESS". Exit status then: 0 the result was written, 4 closed without result, 5
// protocol error; 1, 2 and 3 as above.
//
// With a document the simulator can act as the user once the module's window caption shows
// the document's customer: --screenshot writes that window as a bitmap into FILE, then
// --take-over presses F3 or --cancel closes the window; without either the user works and
// ends the module. Lines "user: ..." say what it did and when.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "core/UProcessTools.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Thread.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

void Usage() {
  std::fputs(
      "glashost --module PATH [--address TEXT] [--mode N] [--monitor N] [--handle-text TEXT | --no-args] "
      "[--data TEXT]\n"
      "         [--data-wnd N] [--close-after MS] [--timeout MS | --no-timeout] [--relay PATH | --no-relay] "
      "[--keep-relay]\n"
      "         [--document FILE | --demo-document DBFOLDER] [--compress 0|1] [--dump FILE]\n"
      "         [--take-over | --cancel] [--screenshot FILE] [--map-size BYTES] [--raw-map FILE]\n"
      "         [--relay-arg ARG]...\n",
      stderr);
}

// One line of the program's own code page on Stream as UTF-8, so that a terminal shows
// "Stück" and not its Windows-1252 bytes.
void PrintLine(FILE* Stream, const AnsiString& Text) {
  std::fputs((AnsiToUtf8(Text) + "\n").c_str(), Stream);
  std::fflush(Stream);
}

// Prints what the module left in the shared order map, and dumps the area when asked.
void ReportMap(const THostSimulator& host, const AnsiString& dumpFile) {
  auto line = [](const AnsiString& text) { PrintLine(stdout, text); };
  const TMapResult& r = host.MapResult();
  if (!host.AreaAfterRun().empty()) {
    if (r.Readable) {
      line("map: ACTION=" + (r.HasAction ? r.Action : AnsiString("(keine)")));
      line("map: CalcFileName=" + (r.HasCalcFileName ? r.CalcFileName : AnsiString("(keine)")));
      if (r.HasData) {
        line(AnsiString("map: DATA ") + (r.RowsCompressed ? "gepackt" : "ungepackt"));
        TStringList rows;
        rows.SetText(r.Rows);
        for (int i = 0; i < rows.Count(); ++i) line("row: " + rows.Strings(i));
      }
    }
    if (!dumpFile.empty()) {
      const WideString w = AnsiToWide(dumpFile);
      FILE* f = _wfopen(std::wstring(w.begin(), w.end()).c_str(), L"wb");
      const AnsiString& area = host.AreaAfterRun();
      if (!f || std::fwrite(area.data(), 1, area.size(), f) != area.size())
        PrintLine(stderr, "glashost: " + dumpFile + " kann nicht geschrieben werden");
      if (f) std::fclose(f);
    }
  }
  std::fflush(stdout);
}

bool ParseOptions(THostOptions& o, AnsiString& dumpFile) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return false;
  std::vector<AnsiString> args;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    args.push_back(WideToAnsi(WideString(a.begin(), a.end())));
  }
  LocalFree(argv);
  o.RelayPath = ModuleExeFolder() + "pipesrv.exe";
  AnsiString compress;
  for (size_t i = 0; i < args.size(); ++i) {
    const AnsiString& a = args[i];
    auto value = [&](AnsiString& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    auto number = [&](int32_t& out) {
      AnsiString text;
      return value(text) && TryStrToInt(text, out);
    };
    int32_t n = 0;
    if (a == "--module") {
      if (!value(o.ModulePath)) return false;
    } else if (a == "--address") {
      if (!value(o.Address)) return false;
    } else if (a == "--mode") {
      if (!value(o.Mode)) return false;
    } else if (a == "--monitor") {
      if (!value(o.Monitor)) return false;
    } else if (a == "--handle-text") {
      if (!value(o.HandleText)) return false;
    } else if (a == "--no-args") {
      o.NoArguments = true;
    } else if (a == "--data") {
      AnsiString text;
      if (!value(text)) return false;
      o.SendData = true;
      o.Data = UnescapeHostText(text);
    } else if (a == "--data-wnd") {
      if (!number(n)) return false;
      o.DataHostWnd = n;
    } else if (a == "--close-after") {
      if (!number(n) || n < 0) return false;
      o.CloseAfterMs = n;
    } else if (a == "--timeout") {
      if (!number(n) || n <= 0) return false;
      o.TimeoutMs = static_cast<Cardinal>(n);
    } else if (a == "--no-timeout") {
      o.TimeoutMs = 0;
    } else if (a == "--relay") {
      if (!value(o.RelayPath)) return false;
    } else if (a == "--no-relay") {
      o.RelayPath.clear();
    } else if (a == "--keep-relay") {
      o.KeepRelay = true;
    } else if (a == "--document" || a == "--demo-document") {
      AnsiString path;
      if (!value(path)) return false;
      try {
        o.Document = a == "--document" ? LoadHostDocument(path) : DemoDocument(path);
      } catch (const std::exception& e) {
        PrintLine(stderr, AnsiString("glashost: ") + e.what());
        return false;
      }
      o.UseMap = true;
    } else if (a == "--compress") {
      if (!value(compress) || (compress != "0" && compress != "1")) return false;
    } else if (a == "--dump") {
      if (!value(dumpFile)) return false;
    } else if (a == "--take-over" || a == "--cancel") {
      if (o.UserAction != THostOptions::uaWait) return false;
      o.UserAction = a == "--take-over" ? THostOptions::uaTakeOver : THostOptions::uaCancel;
    } else if (a == "--screenshot") {
      if (!value(o.ScreenshotFile)) return false;
    } else if (a == "--map-size") {
      if (!number(n) || n <= 0) return false;
      o.MapSize = static_cast<Cardinal>(n);
    } else if (a == "--raw-map") {
      AnsiString path;
      if (!value(path)) return false;
      try {
        TMemoryStream bytes;
        bytes.LoadFromFile(path);
        o.MapBytes.assign(static_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size()));
      } catch (const std::exception& e) {
        PrintLine(stderr, AnsiString("glashost: ") + e.what());
        return false;
      }
      o.RawMap = true;
      o.UseMap = true;
    } else if (a == "--relay-arg") {
      AnsiString arg;
      if (!value(arg)) return false;
      o.RelayArgs.push_back(arg);
    } else {
      return false;
    }
  }
  if (!compress.empty()) o.Document.Set("CANCOMPRESS", compress);
  // Acting as the user needs a document whose caption to wait for.
  if ((o.UserAction != THostOptions::uaWait || !o.ScreenshotFile.empty()) && !o.UseMap) return false;
  return !o.ModulePath.empty();
}

}  // namespace

int main() {
  rtl::Initialize();
  Thread::Initialize();
  int status = hrSetupFailed;
  THostOptions options;
  AnsiString dumpFile;
  if (!ParseOptions(options, dumpFile)) {
    Usage();
  } else {
    try {
      THostSimulator host(options);
      host.OnSuiteMessage = [](const THostSuiteMessage& m) { PrintLine(stdout, FormatHostLine(m)); };
      host.OnUser = [](const AnsiString& text) { PrintLine(stdout, "user: " + text); };
      host.OnMapCreated = [](const AnsiString& name) { PrintLine(stdout, "map: name=" + name); };
      host.OnLog = [](const AnsiString& text) { PrintLine(stderr, "glashost: " + text); };
      status = host.Run();
      if (options.UseMap) ReportMap(host, dumpFile);
    } catch (const std::exception& e) {
      PrintLine(stderr, AnsiString("glashost: ") + e.what());
    }
  }
  Thread::Finalize();
  rtl::Finalize();
  return status;
}
