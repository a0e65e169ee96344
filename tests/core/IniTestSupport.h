// Real temporary folders and byte-exact file access for the string-list and INI tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/rtl/System.h"

namespace initest {

namespace fs = std::filesystem;

// Binary mode keeps CR LF and NUL bytes as stored. A file that can't be opened yields an empty
// string, just like an empty file.
inline AnsiString ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces existing content, but doesn't create missing parent folders.
inline void WriteBytes(const fs::path& file, const AnsiString& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline AnsiString Fixture(const std::string& name) {
  return ReadBytes(fs::path(GLAS_TEST_DATA_DIR) / "ini" / name);
}

// A fresh folder in the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    // The random number keeps test runs from sharing a folder.
    path_ = fs::temp_directory_path() / ("ini-test-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // Read-only files can resist deletion on Windows, so write permission is added to each entry
    // before remove_all.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  // A copy's destructor would remove the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Root() const { return path_; }
  // Only joins the names; nothing is created on disk.
  fs::path Path(const std::string& name) const { return path_ / name; }
  AnsiString Name(const std::string& name) const { return Path(name).string(); }
  int FileCount() const {
    int n = 0;
    // Counts regular files directly in the root; a subfolder and its contents add 0.
    for (const auto& entry : fs::directory_iterator(path_)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  }

 private:
  fs::path path_;
};

}  // namespace initest
