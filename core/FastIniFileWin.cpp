// File access of the INI engine on Windows: share modes and retries while another process
// holds the file.
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>

#include "core/FastIniFile.h"
#include "core/UFileTools.h"
#include "platform/win/FileStream.h"

namespace {

AnsiString CreateText(const AnsiString& fileName) {
  return "Datei " + fileName + " kann nicht erstellt werden";
}

AnsiString OpenText(const AnsiString& fileName) {
  return "Datei " + fileName + " kann nicht geöffnet werden";
}

HANDLE OpenOnce(const AnsiString& fileName, Word mode) {
  if ((mode & fmCreate) == fmCreate)
    return OpenFileHandle(fileName, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  const unsigned open = mode & 0x0F;
  if (open > 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return OpenFileHandle(fileName, access[open], ShareFlagsOfMode(mode), OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

// Retries every 10 ms until the time-out has passed since the first failure. The time is
// taken from the steady clock: the tick count moves in steps and may jump a step at once
// under load, which ended the wait before the time-out.
bool RetryFor(const std::function<bool()>& attempt) {
  if (attempt()) return true;
  const auto first = std::chrono::steady_clock::now();
  for (;;) {
    Sleep(10);
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() - first > std::chrono::milliseconds(TFileStreamEx::RetryTimeout))
      return false;
  }
}

}  // namespace

#ifdef GLAS_FAULTS
// The fault tests wait for the retries of every held file; a second shows the same.
Cardinal TFileStreamEx::RetryTimeout = 1000;
#else
Cardinal TFileStreamEx::RetryTimeout = 10000;
#endif

TFileStreamEx::TFileStreamEx(const AnsiString& fileName, Word mode)
    : fileName_(fileName), handle_(INVALID_HANDLE_VALUE) {
  HANDLE h = INVALID_HANDLE_VALUE;
  if (!fileName.empty()) RetryFor([&] { return (h = OpenOnce(fileName, mode)) != INVALID_HANDLE_VALUE; });
  if (h == INVALID_HANDLE_VALUE) {
    if ((mode & fmCreate) == fmCreate) throw EFCreateError(CreateText(fileName));
    throw EFCreateError(OpenText(fileName));
  }
  handle_ = h;
}

TFileStreamEx::~TFileStreamEx() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Reading, writing and positioning are those of any handle stream; only opening retries.
Integer TFileStreamEx::Read(void* buffer, Integer count) {
  return THandleStream(handle_).Read(buffer, count);
}

Integer TFileStreamEx::Write(const void* buffer, Integer count) {
  return THandleStream(handle_).Write(buffer, count);
}

Int64 TFileStreamEx::Seek(Int64 offset, int origin) { return THandleStream(handle_).Seek(offset, origin); }

void TFileStreamEx::SetSize(Int64 newSize) {
  Seek(newSize, soFromBeginning);
  if (!SetEndOfFile(handle_)) RaiseLastOSError();
}

namespace fastini {

// The process's FileExists is redirected to this one at start-up; asking it directly keeps
// the engine independent of that order.
bool FileExistsForLoad(const AnsiString& fileName) { return FileExistsEx(fileName); }

void ForceFileFolder(const AnsiString& fileName) {
  // A name without a folder lives in the current one, which exists.
  const AnsiString folder = ExtractFilePath(fileName);
  if (!folder.empty()) ForceDirectoriesEx(folder);
}

std::unique_ptr<TStream> OpenForLoad(const AnsiString& fileName) {
  return std::make_unique<TFileStreamEx>(fileName, fmOpenRead | fmShareDenyWrite);
}

void SaveReplacing(const AnsiString& fileName, const std::function<void(TStream&)>& write) {
  if (fileName.empty()) throw EFCreateError(CreateText(fileName));
  SaveReplacingFile(fileName, write, [&fileName](const AnsiString& temp) {
    // Readers keep writers out; the new file goes in once they have let go.
    if (!RetryFor([&] { return ReplaceFileWith(temp, fileName); })) throw EFCreateError(CreateText(fileName));
  });
}

}  // namespace fastini
