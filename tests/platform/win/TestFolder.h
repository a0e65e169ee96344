// Shared fixtures of the file tests: a real temporary folder per test and a second
// process that holds a file open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/win/Process.h"

// A fresh folder below the user's temporary folder, removed with all its content at the end.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Folder with a trailing '\'.
  const AnsiString& Folder() const { return folder_; }
  AnsiString Path(const AnsiString& name) const { return folder_ + name; }
  void WriteFile(const AnsiString& name, const AnsiString& bytes) const;
  AnsiString ReadFile(const AnsiString& name) const;

 private:
  AnsiString folder_;
};

// Removes a folder tree (attributes cleared first); used by the fixture's clean-up.
void RemoveTree(const AnsiString& folder);

// Sets an environment variable for the lifetime of the object (the child inherits it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const AnsiString& value);
  ~ScopedEnv();

 private:
  std::wstring name_;
};

// The echo helper program's Windows path.
AnsiString EchoArgsExe();
// Runs the echo helper with args and answers the arguments it saw.
std::vector<AnsiString> EchoArgs(const std::vector<AnsiString>& args, uint32_t* exitCode = nullptr);
// The arguments the echo helper wrote to file (none while it has not written).
std::vector<AnsiString> ReadEchoReport(const AnsiString& file);

// A second process that holds fileName open until it is stopped or holdMs have passed,
// by default for reading and writing without any sharing.
class LockingProcess {
 public:
  // Returns once the lock is held (fails the test when it never is). share takes the
  // FILE_SHARE_... flags of the holder's handle; readOnly holds it for reading only.
  LockingProcess(const AnsiString& fileName, const AnsiString& readyFile, uint32_t holdMs, uint32_t share = 0,
                 bool readOnly = false);
  ~LockingProcess();
  void Release();
  TChildProcess& Process() { return process_; }
  // True when the holder ended by itself within timeoutMs (its hold time is over).
  bool Ended(uint32_t timeoutMs) { return process_.WaitFor(timeoutMs); }

 private:
  TChildProcess process_;
};
