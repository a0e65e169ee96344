// The demo database made once for a test suite in the temporary folder, and a fresh copy of it
// for each case, so that no case sees what another one wrote.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tools/demodata/DemoData.h"

class TDemoDatabaseCopies {
 public:
  explicit TDemoDatabaseCopies(const std::string& Prefix) {
    static int suites = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    base_ = std::filesystem::path(temp) /
            (Prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++suites));
    MakeDemoData(base_ / "pristine", 0);
  }
  ~TDemoDatabaseCopies() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  TDemoDatabaseCopies(const TDemoDatabaseCopies&) = delete;
  TDemoDatabaseCopies& operator=(const TDemoDatabaseCopies&) = delete;

  // A new copy of the demo database for one case.
  std::filesystem::path NewCase() {
    const std::filesystem::path folder = base_ / ("case" + std::to_string(++cases_));
    std::filesystem::copy(base_ / "pristine", folder, std::filesystem::copy_options::recursive);
    return folder;
  }

 private:
  std::filesystem::path base_;
  int cases_ = 0;
};
