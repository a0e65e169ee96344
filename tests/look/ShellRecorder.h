// A shell face for the look tests that records what it is asked to open or show.
#pragma once

#include <mutex>
#include <vector>

#include "platform/win/Shell.h"

namespace looktest {

class ShellRecorder : public TShellFace {
 public:
  intptr_t Execute(HWND, const AnsiString&, const AnsiString& file, const AnsiString&, const AnsiString&,
                   int) override {
    std::lock_guard<std::mutex> guard(lock);
    opened.push_back(file);
    return 42;
  }
  intptr_t AssociatedProgram(const AnsiString&, AnsiString& program) override {
    program = "";
    return 31;
  }
  bool OpenFolderAndSelect(const AnsiString& path) override {
    selected.push_back(path);
    return true;
  }
  std::vector<AnsiString> Opened() {
    std::lock_guard<std::mutex> guard(lock);
    return opened;
  }
  std::vector<AnsiString> selected;

 private:
  std::mutex lock;
  std::vector<AnsiString> opened;
};

}  // namespace looktest
