// File access of the INI engine in the native build of the portable units: the C++ library,
// with the same retries; there are no share modes to honour.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "core/FastIniFile.h"

namespace {

// All eight high bits must be set for a create; a mode with only some of them counts as an open.
constexpr Word kCreate = 0xFF00;

AnsiString CreateText(const AnsiString& fileName) {
  return "Datei " + fileName + " kann nicht erstellt werden";
}

AnsiString OpenText(const AnsiString& fileName) {
  return "Datei " + fileName + " kann nicht geöffnet werden";
}

// The clock starts after the first failure and is read only after a further attempt, so a failing
// call makes at least two attempts whatever the time-out. The calling thread sleeps in between.
bool RetryFor(const std::function<bool()>& attempt) {
  if (attempt()) return true;
  const auto first = std::chrono::steady_clock::now();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() - first > std::chrono::milliseconds(TFileStreamEx::RetryTimeout))
      return false;
  }
}

FILE* File(void* handle) { return static_cast<FILE*>(handle); }

}  // namespace

Cardinal TFileStreamEx::RetryTimeout = 10000;

// Modes 1 and 2 both open as "r+b", since "wb" would empty an existing file. Low bits above 2 and
// an empty name fail at once; other failures, a missing file included, are retried until
// RetryTimeout before EFCreateError comes.
TFileStreamEx::TFileStreamEx(const AnsiString& fileName, Word mode) : fileName_(fileName) {
  const bool create = (mode & kCreate) == kCreate;
  const unsigned open = mode & 0x0F;
  const char* how = create ? "w+b" : open == 0 ? "rb" : open <= 2 ? "r+b" : nullptr;
  FILE* f = nullptr;
  if (how && !fileName.empty()) RetryFor([&] { return (f = std::fopen(fileName.c_str(), how)) != nullptr; });
  if (!f) throw EFCreateError(create ? CreateText(fileName) : OpenText(fileName));
  handle_ = f;
}

TFileStreamEx::~TFileStreamEx() {
  if (handle_) std::fclose(File(handle_));
}

Integer TFileStreamEx::Read(void* buffer, Integer count) {
  // A negative count would turn into a huge size_t below, so it ends here.
  if (count <= 0) return 0;
  return static_cast<Integer>(std::fread(buffer, 1, static_cast<size_t>(count), File(handle_)));
}

Integer TFileStreamEx::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  return static_cast<Integer>(std::fwrite(buffer, 1, static_cast<size_t>(count), File(handle_)));
}

Int64 TFileStreamEx::Seek(Int64 offset, int origin) {
  const int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
  if (std::fseek(File(handle_), static_cast<long>(offset), whence) != 0) return -1;
  return std::ftell(File(handle_));
}

// Buffered bytes go out first; written after the resize they could lengthen the file again. The
// resize works on the name, not on the handle.
void TFileStreamEx::SetSize(Int64 newSize) {
  std::fflush(File(handle_));
  std::error_code error;
  std::filesystem::resize_file(fileName_, static_cast<std::uintmax_t>(newSize), error);
  if (error) throw EOSError(error.message());
  Seek(newSize, soFromBeginning);
}

namespace fastini {

bool FileExistsForLoad(const AnsiString& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}

void ForceFileFolder(const AnsiString& fileName) {
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
}

std::unique_ptr<TStream> OpenForLoad(const AnsiString& fileName) {
  return std::make_unique<TFileStreamEx>(fileName, 0);
}

// The target keeps its old content until the rename, so an exception from the write callback
// leaves it as it was. The temporary file stands in the target's own folder, so the rename stays
// within it.
void SaveReplacing(const AnsiString& fileName, const std::function<void(TStream&)>& write) {
  if (fileName.empty()) throw EFCreateError(CreateText(fileName));
  // A new file of an unpredictable name beside the target, made exclusively so that no
  // existing file is ever taken over.
  std::random_device random;
  AnsiString temp;
  FILE* created = nullptr;
  // Only a name already taken is worth another try; other errors, such as a missing folder, would
  // come back for the next name too.
  for (int attempt = 0; attempt < 100 && !created; ++attempt) {
    const AnsiString name = fileName + ".~" + std::to_string(random()) + std::to_string(random()) + ".tmp";
    if ((created = std::fopen(name.c_str(), "w+bx")) != nullptr)
      temp = name;
    else if (errno != EEXIST)
      break;
  }
  if (!created) throw EFCreateError(CreateText(fileName));
  try {
    {
      // Written through the exclusive create's own handle, never reopened by name.
      TFileStreamEx stream(temp, static_cast<void*>(created));
      write(stream);
      // The destructor drops the result of fclose, so a full disk has to show up here, before the
      // rename.
      if (std::fflush(File(stream.Handle())) != 0) throw EWriteError("Stream-Schreibfehler");
    }
    std::error_code error;
    if (!RetryFor([&] {
          std::filesystem::rename(temp, fileName, error);
          return !error;
        }))
      throw EFCreateError(CreateText(fileName));
  } catch (...) {
    // A separate error value keeps a failed removal from replacing the exception that is passed
    // on.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace fastini
