// Starting other programs: the program by its absolute path, every argument quoted by the
// rules of the system's command-line parser, never through a shell.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/Files.h"

// One argument as a command-line item that the system's parser (CommandLineToArgvW and
// the C runtimes) reads back unchanged: quoted when it is empty or holds blanks, tabs or
// quotes; backslashes doubled only where they precede a quote.
AnsiString QuoteCommandLineArg(const AnsiString& arg);
// The quoted program followed by the quoted arguments, separated by blanks.
AnsiString BuildCommandLine(const AnsiString& program, const std::vector<AnsiString>& args);

struct TProcessStartOptions {
  int ShowWindow = -1;    // SW_... for the first window; -1 leaves the default
  AnsiString CurrentDir;  // empty: the caller's
};

// A started child process. The destructor only closes the handles; the child runs on.
class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts program (made absolute against the current folder) with args. False when it
  // cannot be started; LastError() then holds the system's error code.
  bool Start(const AnsiString& program, const std::vector<AnsiString>& args,
             const TProcessStartOptions& options = {});
  // True when the process has ended within timeoutMs (INFINITE waits for good).
  bool WaitFor(uint32_t timeoutMs);
  bool Running();
  // The exit code after the process has ended; STILL_ACTIVE before.
  uint32_t ExitCode();
  bool Terminate(uint32_t exitCode);
  void Close();

  bool Started() const { return process_ != nullptr; }
  uint32_t ProcessId() const { return processId_; }
  HANDLE Handle() const { return process_; }
  uint32_t LastError() const { return lastError_; }
  const AnsiString& CommandLine() const { return commandLine_; }

 private:
  HANDLE process_ = nullptr;
  uint32_t processId_ = 0;
  uint32_t lastError_ = 0;
  AnsiString commandLine_;
};
