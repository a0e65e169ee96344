// Runs every fuzz target over its seeds and its regression inputs: the faults that fuzzing
// once found stay found by the unit tests of every build, the Windows one included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, TFuzzTarget>& Targets() {
  static std::map<std::string, TFuzzTarget> targets;
  return targets;
}

std::vector<fs::path> Inputs(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool RegisterFuzzTarget(const char* name, TFuzzTarget target) {
  Targets()[name] = target;
  return true;
}

TEST(FuzzRegressions, EveryTargetIsBuiltIntoTheReplay) {
  for (const auto& entry : fs::directory_iterator(GLAS_FUZZ_DIR)) {
    const std::string name = entry.path().filename().string();
#ifdef GLAS_WIN_FUZZ_TARGETS
    // Built for Windows only.
    if (std::string(GLAS_WIN_FUZZ_TARGETS).find(" " + name + " ") != std::string::npos) continue;
#endif
    if (entry.is_directory() && fs::exists(entry.path() / (name + ".cpp"))) {
      EXPECT_EQ(Targets().count(name), 1u) << name;
    }
  }
  EXPECT_GE(Targets().size(), 10u);
}

TEST(FuzzRegressions, SeedsAndFoundInputsRunCleanly) {
  for (const auto& [name, target] : Targets()) {
    const fs::path folder = fs::path(GLAS_FUZZ_DIR) / name;
    std::vector<fs::path> files = Inputs(folder / "seeds");
    const std::vector<fs::path> found = Inputs(folder / "regressions");
    files.insert(files.end(), found.begin(), found.end());
    EXPECT_FALSE(files.empty()) << name << " has no seeds";
    for (const fs::path& file : files) {
      // A fault aborts the test; the last line printed names the input.
      std::fprintf(stderr, "%s: %s\n", name.c_str(), file.filename().string().c_str());
      const std::string bytes = ReadAll(file);
      EXPECT_EQ(target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << file.string();
    }
  }
}
