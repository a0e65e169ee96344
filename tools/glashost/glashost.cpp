// glashost: stands in for the suite's host application. Starts the relay when none runs,
// starts the module with the host's command line, sends the host data when the module
// announces itself and writes every suite message received as one line on standard output.
//
//   glashost.exe --module PATH [--address TEXT] [--mode N] [--monitor N] [--handle-text TEXT | --no-args]
//                [--data TEXT] [--data-wnd N] [--close-after MS] [--timeout MS]
//                [--relay PATH | --no-relay] [--keep-relay]
//
// Argument 1 is the host window's handle unless --handle-text gives another text;
// --no-args starts the module without any argument. --data takes the escapes \r \n \t
// \b \\ \xNN. Exit status: 0 the module said 6070 and ended, 1 the run could not be set
// up, 2 time-out (or the module ended without 6070), 3 the module said 6070 but did not end.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "core/UProcessTools.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Thread.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

void Usage() {
  std::fputs(
      "glashost --module PATH [--address TEXT] [--mode N] [--monitor N] [--handle-text TEXT | --no-args] [--data TEXT]\n"
      "         [--data-wnd N] [--close-after MS] [--timeout MS] [--relay PATH | --no-relay] [--keep-relay]\n",
      stderr);
}

bool ParseOptions(THostOptions& o) {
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
    } else if (a == "--relay") {
      if (!value(o.RelayPath)) return false;
    } else if (a == "--no-relay") {
      o.RelayPath.clear();
    } else if (a == "--keep-relay") {
      o.KeepRelay = true;
    } else {
      return false;
    }
  }
  return !o.ModulePath.empty();
}

}  // namespace

int main() {
  rtl::Initialize();
  Thread::Initialize();
  int status = hrSetupFailed;
  THostOptions options;
  if (!ParseOptions(options)) {
    Usage();
  } else {
    try {
      THostSimulator host(options);
      host.OnSuiteMessage = [](const THostSuiteMessage& m) {
        std::fputs((FormatHostLine(m) + "\n").c_str(), stdout);
        std::fflush(stdout);
      };
      host.OnLog = [](const AnsiString& text) {
        std::fputs(("glashost: " + text + "\n").c_str(), stderr);
        std::fflush(stderr);
      };
      status = host.Run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "glashost: %s\n", e.what());
    }
  }
  Thread::Finalize();
  rtl::Finalize();
  return status;
}
