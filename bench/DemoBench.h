// What the benchmarks over the demo database share: the clock, the message pump, and the
// database's folder (given on the command line, or made for the run and removed after it).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "tools/demodata/DemoData.h"

namespace demobench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Every posted and paint message handled.
inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The folder of argv[1], or a temporary one holding a demo database of `articles` articles,
// made now and removed when this goes.
class TDemoFolder {
 public:
  TDemoFolder(int argc, char** argv, const char* name, int articles) {
    if (argc > 1) {
      folder_ = argv[1];
      return;
    }
    made_ = std::filesystem::temp_directory_path() /
            (std::string("bench-") + name + "-" + std::to_string(std::random_device()()));
    const auto start = Clock::now();
    MakeDemoData(made_, articles);
    folder_ = made_;
    std::printf("made the demo database with %d articles in %.1f s\n", articles, Since(start) / 1000);
  }
  ~TDemoFolder() {
    std::error_code ignored;
    if (!made_.empty()) std::filesystem::remove_all(made_, ignored);
  }
  TDemoFolder(const TDemoFolder&) = delete;
  TDemoFolder& operator=(const TDemoFolder&) = delete;
  const std::filesystem::path& Path() const { return folder_; }

 private:
  std::filesystem::path folder_, made_;
};

}  // namespace demobench
