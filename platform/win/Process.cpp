#include "platform/win/Process.h"

AnsiString QuoteCommandLineArg(const AnsiString& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == AnsiString::npos) return arg;
  AnsiString quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they are literal.
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows: trailing backslashes are doubled so they stay literal.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

AnsiString BuildCommandLine(const AnsiString& program, const std::vector<AnsiString>& args) {
  // The program name is parsed by simpler rules (no escapes): quote it whole. A name
  // holding a quote cannot be a file name at all.
  AnsiString line = "\"" + program + "\"";
  for (const auto& arg : args) line += " " + QuoteCommandLineArg(arg);
  return line;
}

TChildProcess::~TChildProcess() { Close(); }

bool TChildProcess::Start(const AnsiString& program, const std::vector<AnsiString>& args,
                          const TProcessStartOptions& options) {
  Close();
  lastError_ = 0;
  if (program.empty() || program.find('"') != AnsiString::npos) {
    lastError_ = ERROR_INVALID_NAME;
    return false;
  }
  const AnsiString path = ExpandFileName(program);
  commandLine_ = BuildCommandLine(path, args);

  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (options.ShowWindow >= 0) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(options.ShowWindow);
  }
  PROCESS_INFORMATION pi{};
  const std::wstring app = ToWidePath(path);
  std::wstring line = ToWidePath(commandLine_);
  const std::wstring dir = ToWidePath(options.CurrentDir);
  // The application name is given, so the system never searches for the program.
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      options.CurrentDir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    lastError_ = GetLastError();
    return false;
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  processId_ = pi.dwProcessId;
  return true;
}

bool TChildProcess::WaitFor(uint32_t timeoutMs) {
  if (!process_) return true;
  return WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

bool TChildProcess::Running() { return process_ != nullptr && !WaitFor(0); }

uint32_t TChildProcess::ExitCode() {
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_, &code);
  return code;
}

bool TChildProcess::Terminate(uint32_t exitCode) {
  return process_ != nullptr && TerminateProcess(process_, exitCode) != 0;
}

void TChildProcess::Close() {
  if (process_) CloseHandle(process_);
  process_ = nullptr;
  processId_ = 0;
}
