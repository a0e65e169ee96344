/*
 * Wraps the Windows file, folder, search and command-line calls behind functions that take and
 * return AnsiString. Names are widened by ToWidePath on the way into the system and narrowed by
 * FromWidePath on the way out. Most failures come back as a plain result with the reason left in
 * the thread's last error, so a caller reads that before making another system call. In the fault
 * build, opening, writing, flushing, deleting and renaming ask the plan first, and a planned
 * failure looks like one from the system. A search keeps its state in a TSearchRec, from FindFirst
 * through FindNext to FindClose.
 */
#include "platform/win/Files.h"

#include <aclapi.h>

#include <atomic>

#include "platform/win/FaultPlan.h"

// Both character types are 16 bits wide on Windows, so the units are copied one by one and
// surrogate pairs stay intact.
std::wstring ToWidePath(const AnsiString& name) {
  const WideString w = AnsiToWide(name);
  return std::wstring(w.begin(), w.end());
}

// Reads up to the first null character, so name must be terminated and not null.
AnsiString FromWidePath(const wchar_t* name) {
  WideString w;
  for (; *name; ++name) w.push_back(static_cast<char16_t>(*name));
  return WideToAnsi(w);
}

// ---- Errors ---------------------------------------------------------------------------

AnsiString SysErrorMessage(uint32_t errorCode) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence the
  // cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such as %1 as they are,
  // since there are no arguments to fill them.
  const DWORD len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                   nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A code without a system text gives an empty string; WithReason in FileStream.cpp then leaves
  // the reason out.
  if (len == 0 || buffer == nullptr) return AnsiString();
  // Copied first, because the system's buffer is released before the text is trimmed. The trimming
  // removes the final period and line break, so callers can put the text into their own sentences.
  std::wstring text(buffer, len);
  LocalFree(buffer);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return FromWidePath(text.c_str());
}

// The code is fetched before the message is built, as building it makes system calls that can
// change the last error.
void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(uint32_t errorCode) {
  AnsiString message = "Systemfehler. Code: " + IntToStr(errorCode) + ".\r\n" + SysErrorMessage(errorCode);
  throw EOSError(message);
}

// ---- Existence, folders, files ----------------------------------------------------------

namespace {
std::atomic<TFileExistsHook> fileExistsHook{nullptr};

DWORD Attributes(const AnsiString& name) { return GetFileAttributesW(ToWidePath(name).c_str()); }

TDateTime FileTimeToDateTime(const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME st;
  // A time that cannot be converted gives 0, which as a date is 1899-12-30. The SYSTEMTIME is
  // needed for this check only; the result comes from the ticks.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  // Days since 1899-12-30 from the 100 ns ticks since 1601-01-01.
  ULARGE_INTEGER ticks;
  ticks.LowPart = local.dwLowDateTime;
  ticks.HighPart = local.dwHighDateTime;
  constexpr double ticksPerDay = 864000000000.0;
  constexpr double daysFrom1601To1899 = 109205.0;
  // For 1970-01-01 00:00 the ticks make 134774 days, and 134774 - 109205 = 25569. The time of day
  // is the fraction.
  return static_cast<double>(ticks.QuadPart) / ticksPerDay - daysFrom1601To1899;
}
}  // namespace

bool FileExistsPlain(const AnsiString& fileName) {
  const DWORD attr = Attributes(fileName);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Returns the previous hook, so that a caller can put it back later; nullptr restores the plain
// check.
TFileExistsHook SetFileExistsHook(TFileExistsHook hook) { return fileExistsHook.exchange(hook); }

bool FileExists(const AnsiString& fileName) {
  // Loaded once into a local: another thread may clear the hook between the test and the call.
  if (TFileExistsHook hook = fileExistsHook.load()) return hook(fileName);
  return FileExistsPlain(fileName);
}

bool DirectoryExists(const AnsiString& directory) {
  const DWORD attr = Attributes(directory);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDir(const AnsiString& dir) { return CreateDirectoryW(ToWidePath(dir).c_str(), nullptr) != 0; }

bool RemoveDir(const AnsiString& dir) { return RemoveDirectoryW(ToWidePath(dir).c_str()) != 0; }

bool ForceDirectories(const AnsiString& dir) {
  if (dir.empty()) throw EInOutError("Verzeichnis kann nicht erstellt werden", ERROR_PATH_NOT_FOUND);
  const AnsiString path = ExcludeTrailingPathDelimiter(ExpandFileName(dir));
  // A bare drive such as "C:" has two characters and ends the recursion, as does the first folder
  // that exists.
  if (path.size() < 3 || DirectoryExists(path)) return true;
  const AnsiString parent = ExtractFilePath(path);
  if (parent == path) return true;
  // Parents are made first. The second DirectoryExists covers a folder that another process made
  // in the meantime, where CreateDir fails although the goal is reached.
  return ForceDirectories(parent) && (CreateDir(path) || DirectoryExists(path));
}

#ifdef GLAS_FAULTS
namespace {
// The seam: true when the plan fails this call (the error is then the last error).
bool Faulted(faults::TFaultOp op, const AnsiString& fileName) {
  // Keeps the allocations for expanding the name out of the plan's alloc counts.
  faults::TSeamWork seam;
  const uint32_t error = faults::FileFault(op, ExpandFileName(fileName));
  if (error != 0) SetLastError(error);
  return error != 0;
}

// The full name of the file a handle is open on, as the system gives it.
AnsiString HandleFileName(HANDLE handle) {
  wchar_t name[MAX_PATH + 8];
  const DWORD len = GetFinalPathNameByHandleW(handle, name, MAX_PATH + 8, FILE_NAME_NORMALIZED);
  // A buffer that is too small also gives a nonzero length, the size needed, so both cases must be
  // ruled out before name is read. The subject is then empty.
  if (len == 0 || len >= MAX_PATH + 8) return AnsiString();
  const wchar_t* start = name;
  // The system puts "\\?\" before the name; without it "\\?\C:\a.tmp" becomes "C:\a.tmp", the form
  // that Faulted passes for the same file.
  if (wcsncmp(start, L"\\\\?\\", 4) == 0) start += 4;
  return FromWidePath(start);
}
}  // namespace
#endif

HANDLE OpenFileHandle(const AnsiString& fileName, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
#ifdef GLAS_FAULTS
  // Dispositions that can make or empty a file count as writing even when only read access is
  // asked for.
  const bool writes = (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0 ||
                      disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
                      disposition == OPEN_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (Faulted(writes ? faults::TFaultOp::Create : faults::TFaultOp::Open, fileName))
    return INVALID_HANDLE_VALUE;
#endif
  return CreateFileW(ToWidePath(fileName).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool WriteFileHandle(HANDLE handle, const void* data, DWORD count, DWORD& done) {
  done = 0;
#ifdef GLAS_FAULTS
  uint32_t allowed = count;
  faults::TSeamWork seam;
  if (const uint32_t error = faults::WriteFault(HandleFileName(handle), count, &allowed)) {
    SetLastError(error);
    return false;
  }
  count = allowed;
  // Nothing is allowed through: the call succeeds with done at 0, and THandleStream::Write returns
  // 0 without recording a write error.
  if (count == 0) return true;
#endif
  return WriteFile(handle, data, count, &done, nullptr) != 0;
}

bool FlushFileHandle(HANDLE handle) {
#ifdef GLAS_FAULTS
  faults::TSeamWork seam;
  if (const uint32_t error = faults::FileFault(faults::TFaultOp::Flush, HandleFileName(handle))) {
    SetLastError(error);
    return false;
  }
#endif
  // SaveReplacingFile relies on this before its rename: the contents should be on the disk before
  // the new file takes the old one's name.
  return FlushFileBuffers(handle) != 0;
}

bool DeleteFile(const AnsiString& fileName) {
#ifdef GLAS_FAULTS
  if (Faulted(faults::TFaultOp::Delete, fileName)) return false;
#endif
  return DeleteFileW(ToWidePath(fileName).c_str()) != 0;
}

// Unlike ReplaceFileWith, fails when newName already exists.
bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
#ifdef GLAS_FAULTS
  if (Faulted(faults::TFaultOp::Replace, newName)) return false;
#endif
  return MoveFileW(ToWidePath(oldName).c_str(), ToWidePath(newName).c_str()) != 0;
}

bool ReplaceFileWith(const AnsiString& source, const AnsiString& dest) {
#ifdef GLAS_FAULTS
  if (Faulted(faults::TFaultOp::Replace, dest)) return false;
#endif
  const std::wstring from = ToWidePath(source), to = ToWidePath(dest);
  // Read before the move, since afterwards the old file and its attributes are gone.
  const DWORD attr = GetFileAttributesW(to.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // The new file takes the old one's access rules before it takes its place: a plain
    // move would give the file those of whoever saves it, in a folder that others share.
    // (ReplaceFileW would do it too, but leaves helper files behind where it fails.)
    PACL dacl = nullptr;
    // dacl points into this block, so it is freed only after the rules have been set on the new
    // file.
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(to.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) == ERROR_SUCCESS) {
      SECURITY_DESCRIPTOR_CONTROL control = 0;
      DWORD revision = 0;
      GetSecurityDescriptorControl(sd, &control, &revision);
      // Carries over whether the old file inherits rules from its folder: a protected list stays
      // cut off from inheritance, an unprotected one goes on inheriting.
      const SECURITY_INFORMATION what =
          DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
      // Where the file system keeps no access rules, the move below is all there is.
      SetNamedSecurityInfoW(const_cast<wchar_t*>(from.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr, dacl,
                            nullptr);
      LocalFree(sd);
    }
  }
  // One rename over the old file; its visible attributes are carried over.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;
  constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & kept) != 0) {
    const DWORD now = GetFileAttributesW(to.c_str());
    // Only the kept bits come from the old file. If it was hidden (0x02) and the new one has the
    // archive bit (0x20), the result is 0x22.
    if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(to.c_str(), (now & ~kept) | (attr & kept));
  }
  // The contents are in place by now, so access rules or attributes that could not be carried over
  // do not turn the save into a failure.
  return true;
}

// Gives -1 on failure, as INVALID_FILE_ATTRIBUTES has all bits set; test for that before testing
// single bits.
int FileGetAttr(const AnsiString& fileName) { return static_cast<int>(Attributes(fileName)); }

int FileSetAttr(const AnsiString& fileName, int attr) {
  if (SetFileAttributesW(ToWidePath(fileName).c_str(), static_cast<DWORD>(attr))) return 0;
  return static_cast<int>(GetLastError());
}

// Gives the last write time in local time. A folder or a missing file returns false and leaves
// fileDateTime untouched.
bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ToWidePath(fileName).c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  fileDateTime = FileTimeToDateTime(data.ftLastWriteTime);
  return true;
}

int64_t FileSize(const AnsiString& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ToWidePath(fileName).c_str(), GetFileExInfoStandard, &data)) return -1;
  // Widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 0 give
  // 4294967296 bytes.
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

AnsiString ExpandFileName(const AnsiString& fileName) {
  if (fileName.empty()) return AnsiString();
  const std::wstring wide = ToWidePath(fileName);
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    wchar_t* filePart = nullptr;
    const DWORD len =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), &filePart);
    if (len == 0) return fileName;
    // On success the length leaves out the terminator and is below the buffer size; otherwise it
    // is the size needed, and the loop tries again with that much room. The loop also copes with a
    // current folder that changes between two calls.
    if (len < buffer.size()) return FromWidePath(buffer.c_str());
    buffer.assign(len + 1, L'\0');
  }
}

AnsiString GetCurrentDir() {
  // Asked with no buffer, the system returns the size needed. If that fails, one null character
  // remains and the result is empty.
  std::wstring buffer(GetCurrentDirectoryW(0, nullptr) + 1, L'\0');
  GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  return FromWidePath(buffer.c_str());
}

AnsiString GetTempPath() {
  std::wstring buffer(MAX_PATH + 2, L'\0');
  const DWORD len = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (len == 0 || len >= buffer.size()) return AnsiString();
  return IncludeTrailingPathDelimiter(FromWidePath(buffer.c_str()));
}

// ---- Searching --------------------------------------------------------------------------

namespace {
// Skips entries whose special attributes were not asked for; 0 or the error code.
int FindMatching(TSearchRec& f) {
  // Starts with the entry already in FindData, so FindFirst and FindNext both fetch one before
  // calling. On an error the handle stays open and Name, Size, Attr and TimeStamp keep their
  // former values.
  while ((f.FindData.dwFileAttributes & static_cast<DWORD>(f.ExcludeAttr)) != 0) {
    if (!FindNextFileW(f.FindHandle, &f.FindData)) return static_cast<int>(GetLastError());
  }
  f.TimeStamp = FileTimeToDateTime(f.FindData.ftLastWriteTime);
  f.Size = (static_cast<int64_t>(f.FindData.nFileSizeHigh) << 32) | f.FindData.nFileSizeLow;
  f.Attr = static_cast<int>(f.FindData.dwFileAttributes);
  f.Name = FromWidePath(f.FindData.cFileName);
  return 0;
}
}  // namespace

int FindFirst(const AnsiString& path, int attr, TSearchRec& f) {
  constexpr int faSpecial = faHidden | faSysFile | faDirectory;
  // Holds the special attributes the caller did not ask for. With attr = faDirectory, hidden and
  // system entries are skipped, while folders and ordinary files are both returned.
  f.ExcludeAttr = ~attr & faSpecial;
  f.FindHandle = FindFirstFileW(ToWidePath(path).c_str(), &f.FindData);
  if (f.FindHandle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  const int result = FindMatching(f);
  // Nothing matched, so the caller has no search to close. After a success the caller must call
  // FindClose, also once FindNext has reported the end.
  if (result != 0) FindClose(f);
  return result;
}

int FindNext(TSearchRec& f) {
  if (!FindNextFileW(f.FindHandle, &f.FindData)) return static_cast<int>(GetLastError());
  return FindMatching(f);
}

void FindClose(TSearchRec& f) {
  if (f.FindHandle != INVALID_HANDLE_VALUE) {
    ::FindClose(f.FindHandle);
    // Makes a second FindClose on the same record do nothing.
    f.FindHandle = INVALID_HANDLE_VALUE;
  }
}

// ---- The program ------------------------------------------------------------------------

AnsiString ModuleFileName() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD len = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (len == 0) return AnsiString();
    // A result that fills the buffer means the name was cut off. This call does not tell the size
    // needed, so the buffer is doubled, from 260 to 520 and so on.
    if (len < buffer.size()) return FromWidePath(buffer.c_str());
    buffer.assign(buffer.size() * 2, L'\0');
  }
}

// Quotes group blanks and are dropped, also in the middle of an item: /f"x y"z becomes the one
// item /fx yz.
std::vector<AnsiString> SplitCommandLine(const AnsiString& commandLine) {
  std::vector<AnsiString> items;
  // A signed char would make bytes from 0x80 up, such as umlauts, negative and so count them as
  // blanks.
  const auto uc = [](char c) { return static_cast<unsigned char>(c); };
  size_t p = 0;
  const size_t n = commandLine.size();
  for (;;) {
    // Blanks and empty "" pairs between items are skipped, as the platform does.
    for (;;) {
      while (p < n && uc(commandLine[p]) <= ' ') ++p;
      // An empty pair standing alone yields no item: a "" b gives just a and b.
      if (p + 1 < n && commandLine[p] == '"' && commandLine[p + 1] == '"') {
        p += 2;
      } else {
        break;
      }
    }
    if (p >= n) break;
    AnsiString item;
    while (p < n && uc(commandLine[p]) > ' ') {
      if (commandLine[p] == '"') {
        ++p;
        while (p < n && commandLine[p] != '"') item += commandLine[p++];
        // Steps over the closing quote. Where it is missing, the item runs to the end of the line;
        // a single quote as the last character gives an empty item.
        if (p < n) ++p;
      } else {
        item += commandLine[p++];
      }
    }
    items.push_back(item);
  }
  return items;
}

int ParamCount() {
  // The first item is the program itself and is not counted; an empty command line would give -1,
  // hence the floor of 0.
  const int count = static_cast<int>(SplitCommandLine(FromWidePath(GetCommandLineW())).size()) - 1;
  return count < 0 ? 0 : count;
}

AnsiString ParamStr(int index) {
  // Asked of the system, because the first item of the command line is whatever the starting
  // process wrote there and need not be a full path.
  if (index == 0) return ModuleFileName();
  const auto items = SplitCommandLine(FromWidePath(GetCommandLineW()));
  if (index < 0 || index >= static_cast<int>(items.size())) return AnsiString();
  return items[index];
}
