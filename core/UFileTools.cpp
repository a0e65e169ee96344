/*
 * Builds folder creation, forced deletion and replacing saves on existence tests that go to Win32
 * directly. Saves run through SaveFileReplacing, which lifts blocking attributes, lets the
 * caller's function fill the new stream and puts the attributes back; SaveResourceToFile and
 * CopyFileRetry wrap it in loops with pauses. Deleting something already absent counts as success,
 * and a failed deletion does not stop the rest of a run. The client name, the delays and the
 * shared documents function are process-wide and unguarded. UFileTools::Initialize and Finalize
 * bracket the time in which FileExistsEx serves as the process's FileExists hook.
 */
#include "core/UFileTools.h"

#include <shlobj.h>

AnsiString ClientName = "default";
Cardinal SaveRetryDelay = 100;
Cardinal CopyRetryDelay = 100;

// ---- Existence and paths ----------------------------------------------------------------

bool FileExistsLockedOrShared(const AnsiString& FileName) {
  // The search reads the directory entry and never opens the file, so another process's exclusive
  // lock does not matter. Wildcards in the name would match too, so pass a plain name.
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(ToWidePath(FileName).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FindClose(h);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FileExistsOpt(const AnsiString& FileName, bool FollowLink) {
  const std::wstring name = ToWidePath(FileName);
  const DWORD attr = GetFileAttributesW(name.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // These errors settle that nothing is there; any other one goes on to the directory search.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
      return false;
    // Locked or access denied: the name may still be there.
    return FileExistsLockedOrShared(FileName);
  }
  if ((attr & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // Without following, the link itself is what is asked for, even if its target is gone.
  if (!FollowLink) return true;
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return false;
  // Opening follows the link, which proves that the target exists; the attributes above describe
  // only the link.
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  // A target that someone else holds open exclusively exists all the same.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool FileExistsEx(const AnsiString& FileName) { return FileExistsOpt(FileName, true); }

namespace {
// True when the target behind name can be opened. CreateFileW opens a directory only with
// FILE_FLAG_BACKUP_SEMANTICS, and access 0 asks for no read or write rights, so a folder in use
// still passes. Links are followed, hence a dangling one fails.
bool OpensWithBackupSemantics(const std::wstring& name) {
  HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}
}  // namespace

bool DirectoryExistsOpt(const AnsiString& Path, bool FollowLink) {
  const std::wstring name = ToWidePath(Path);
  const DWORD attr = GetFileAttributesW(name.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Other errors, such as access denied, count as an existing folder, so ForceDirectoriesEx does
    // not try to create it.
    return !(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_NETPATH ||
             error == ERROR_INVALID_NAME);
  }
  const bool isDir = (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((attr & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return isDir;
  // A directory link keeps its directory attribute when its target is gone, so the open has to
  // confirm the target.
  if (FollowLink) return OpensWithBackupSemantics(name) && isDir;
  if (isDir) return true;
  return !OpensWithBackupSemantics(name);
}

bool DirectoryExistsEx(const AnsiString& Path) { return DirectoryExistsOpt(Path, true); }

// Stricter than DirectoryExistsEx: any failure to read the attributes means false, and the target
// of a link is not checked.
bool IsDirectory(const AnsiString& Path) {
  const DWORD attr = GetFileAttributesW(ToWidePath(Path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

AnsiString ExeFolder() { return AddPathDelimiter(ExtractFilePath(ModuleFileName())); }

AnsiString AddPathDelimiter(const AnsiString& Path) {
  if (Path.empty()) return Path;
  const char last = Path.back();
  if (last == ':' || last == '\\') return Path;
  if (Path.size() == 1 && ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z'))) return Path + ":\\";
  return Path + "\\";
}

// Differs from AddPathDelimiter in two cases: "" becomes "\" and "C:" becomes "C:\". Callers for
// which an empty folder means nothing must test for it first.
AnsiString IncludeBackslash(const AnsiString& Path) {
  if (!Path.empty() && Path.back() == '\\') return Path;
  return Path + "\\";
}

AnsiString ExcludePathDelimiter(const AnsiString& Path) { return ExcludeTrailingPathDelimiter(Path); }

AnsiString SanitizeFileName(const AnsiString& Name, bool RemoveBlanks) {
  AnsiString result;
  for (char c : Name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 1 && u <= 31) continue;
    if (RemoveBlanks && c == ' ') continue;
    if (AnsiString("\\?|><:/*\"").find(c) != AnsiString::npos) continue;
    result += c;
  }
  return Trim(result);
}

// ---- Folders ----------------------------------------------------------------------------

bool ForceDirectoriesEx(const AnsiString& Folder) {
  if (Folder.empty()) throw EInOutError("Verzeichnis kann nicht erstellt werden", 3);
  // The delimiter has to go first: for "C:\a\" ExtractFilePath would return the same text, and the
  // parent test below would answer true with nothing created.
  const AnsiString path = ExcludePathDelimiter(Folder);
  // Ends the recursion at a drive such as "C:" or at the first folder that exists. For "C:\a\b"
  // with only the drive present, the calls go down to "C:\", then create "C:\a" and "C:\a\b" on
  // the way back.
  if (path.size() < 3 || DirectoryExistsEx(path)) return true;
  const AnsiString parent = ExtractFilePath(path);
  if (parent == path) return true;
  if (!parent.empty() && !ForceDirectoriesEx(parent)) return false;
  // Another process may have made it in the meantime: that counts as done too.
  return CreateDir(path) || DirectoryExistsEx(path);
}

// The result of the creation is dropped; a folder that could not be made shows when the file is
// written.
void EnsureFileFolder(const AnsiString& FileName) {
  const AnsiString folder = ExtractFilePath(FileName);
  // A bare file name lives in the current folder, which exists.
  if (!folder.empty() && !IsDirectory(folder)) ForceDirectoriesEx(folder);
}

void SpecialFolder(int CSIDL, AnsiString& Path) {
  Path.clear();
  PIDLIST_ABSOLUTE items = nullptr;
  // The item list belongs to the caller and is released with CoTaskMemFree. The path from this
  // branch gets no delimiter added, unlike the one from the fallback, so callers add it themselves
  // as ClientRootFolder does. The fallback runs only when no list was obtained, not when a list
  // has no path.
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL, &items)) && items != nullptr) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (SHGetPathFromIDListW(items, buffer)) Path = FromWidePath(buffer);
    CoTaskMemFree(items);
  } else {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPathW(nullptr, buffer, CSIDL, FALSE)) Path = FromWidePath(buffer);
    if (!Path.empty()) Path = AddPathDelimiter(Path);
  }
  // A library routine does not end the process: the caller decides what a missing
  // system folder means.
  if (Path.empty()) throw EOSError("Systemfehler:\r\n" + SysErrorMessage(GetLastError()));
}

std::function<AnsiString()> SharedDocumentsFolderProc;

AnsiString ClientRootFolder() {
  AnsiString documents;
  if (SharedDocumentsFolderProc)
    documents = SharedDocumentsFolderProc();
  else
    SpecialFolder(CSIDL_COMMON_DOCUMENTS, documents);
  // AddPathDelimiter accepts the documents folder with or without its trailing backslash.
  // ClientName is read on each call, so changing it moves the root for later calls only.
  const AnsiString folder = AddPathDelimiter(documents) + "QX-ClientRoot\\" + ClientName + "\\";
  ForceDirectoriesEx(folder);
  return folder;
}

AnsiString TempBaseFolder() { return GetTempPath(); }

AnsiString TempSubFolder(const AnsiString& Sub) {
  AnsiString folder = IncludeBackslash(TempBaseFolder()) + "QXTempDir\\";
  // Sub may hold several levels, since ForceDirectoriesEx creates each missing one.
  if (!Sub.empty()) folder += Sub + "\\";
  ForceDirectoriesEx(folder);
  return folder;
}

// ---- Deleting ---------------------------------------------------------------------------

bool DeleteFileForced(const AnsiString& FileName) {
  if (!FileExistsEx(FileName)) return true;
  // Remembered so that a file that resists deletion does not stay behind with changed attributes;
  // -1 means they could not be read.
  const int attr = FileGetAttr(FileName);
  // Windows refuses to delete a read-only file, so the attributes are reset first.
  FileSetAttr(FileName, faNormal);
  if (DeleteFile(FileName)) return true;
  if (attr != -1) FileSetAttr(FileName, attr);
  return false;
}

bool DeleteFileIfExists(const AnsiString& FileName) {
  if (!FileExistsEx(FileName)) return true;
  return DeleteFile(FileName);
}

bool DeleteFilesByMask(const AnsiString& Folder, const AnsiString& Mask) {
  const AnsiString base = IncludeBackslash(Folder);
  bool all = true;
  TSearchRec f;
  if (FindFirst(base + Mask, 0, f) == 0) {
    // The deletion stands left of && so that it still runs after an earlier failure; the other way
    // round, the first false would skip all remaining files.
    do all = DeleteFileForced(base + f.Name) && all;
    while (FindNext(f) == 0);
    FindClose(f);
  }
  return all;
}

bool DeleteAllFiles(const AnsiString& Folder) {
  // Without this test the empty name would become "\" and the mask would hit the root of the
  // current drive.
  if (Folder.empty()) return true;
  return DeleteFilesByMask(Folder, "*.*");
}

bool DeleteFolder(const AnsiString& Folder) {
  const bool files = DeleteAllFiles(Folder);
  // A folder that is already gone leaves the result to the file step.
  if (Folder.empty() || !IsDirectory(Folder)) return files;
  // RemoveDir takes only an empty folder, so a remaining file or sub-folder makes the result
  // false.
  return RemoveDir(Folder) && files;
}

// Works depth first: each sub-folder is emptied and removed before its parent, because RemoveDir
// needs an empty folder. Files go only through DeleteFolder, so with DeleteRoot false the files
// directly in Folder stay, while its sub-folders disappear.
bool DeleteFolderTree(const AnsiString& Folder, bool DeleteRoot) {
  if (Folder.empty()) return true;
  const AnsiString base = IncludeBackslash(Folder);
  bool all = true;
  TSearchRec f;
  if (FindFirst(base + "*.*", faDirectory, f) == 0) {
    do {
      // The search also returns plain files, and "." and ".." would lead the recursion back into
      // this folder or above it.
      if ((f.Attr & faDirectory) && f.Name != "." && f.Name != "..")
        all = DeleteFolderTree(base + f.Name, true) && all;
    } while (FindNext(f) == 0);
    // Closed before DeleteFolder runs, since an open search handle keeps the folder in use.
    FindClose(f);
  }
  if (DeleteRoot) all = DeleteFolder(Folder) && all;
  return all;
}

// ---- Streams, copies and saves ------------------------------------------------------------

TBetterFileStream::TBetterFileStream(const AnsiString& AFileName, bool ClearAttributes, int Mode)
    : THandleStream(INVALID_HANDLE_VALUE), fileName_(AFileName) {
  // Windows denies write access to a read-only file, and CREATE_ALWAYS with normal attributes
  // fails on a hidden one, so both flags are lifted before the open.
  if (ClearAttributes && FileExistsEx(AFileName)) {
    savedAttributes_ = static_cast<Cardinal>(FileGetAttr(AFileName));
    if (savedAttributes_ & faReadOnly) {
      FileSetAttr(AFileName, static_cast<int>(savedAttributes_ & ~faReadOnly));
      attributesChanged_ = true;
    }
    // Read afresh because the step above may have changed the attributes; savedAttributes_ keeps
    // the original set for the restore.
    const int now = FileGetAttr(AFileName);
    if (now != -1 && (now & faHidden)) {
      FileSetAttr(AFileName, now & ~faHidden);
      attributesChanged_ = true;
    }
  }
  handle_ = CreateFileW(ToWidePath(AFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, Mode == 0 ? OPEN_ALWAYS : CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    // No destructor runs for a failed construction: give the file its attributes back here.
    RestoreAttributes();
    throw EFCreateError("Datei " + AFileName + " kann nicht erstellt werden");
  }
}

TBetterFileStream::~TBetterFileStream() {
  // The handle is closed before the attributes return, so read-only comes back only once writing
  // is over.
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  RestoreAttributes();
}

void TBetterFileStream::RestoreAttributes() {
  if (attributesChanged_) FileSetAttr(fileName_, static_cast<int>(savedAttributes_));
  // Makes a second call harmless.
  attributesChanged_ = false;
}

AnsiString TBetterFileStream::ClassName() const { return "TBetterFileStream"; }

void SaveFileReplacing(const AnsiString& FileName, bool KeepAttributes,
                       const std::function<void(TStream&)>& write) {
  const AnsiString createText = "Datei " + FileName + " kann nicht erstellt werden";
  // Stays -1 when attributes are not to be kept or there is no old file; nothing is cleared or
  // restored then.
  const int saved = KeepAttributes ? FileGetAttr(FileName) : -1;
  constexpr int cleared = faReadOnly | faHidden;
  const bool clear = saved != -1 && (saved & faDirectory) == 0 && (saved & cleared) != 0;
  if (clear && FileSetAttr(FileName, saved & ~cleared) != 0) throw EFCreateError(createText);
  try {
    SaveReplacingFile(FileName, write);
  } catch (...) {
    // The old file is still in place after a failed save and gets its flags back before the error
    // travels on.
    if (clear) FileSetAttr(FileName, saved);
    throw;
  }
  // By now the name belongs to the new file, which takes over the old attributes.
  if (clear) FileSetAttr(FileName, saved);
}

void SaveResourceStream(TStream* Stream, const AnsiString& FileName) {
  // The copy rewinds the source, so a repeated attempt writes the whole content again.
  SaveFileReplacing(FileName, true, [&](TStream& out) {
    Stream->SetPosition(0);
    CopyStreamChunks(Stream, &out, 0);
  });
}

void SaveStringListStream(TStrings* List, const AnsiString& FileName) {
  SaveFileReplacing(FileName, true, [&](TStream& out) { List->SaveToStream(&out); });
}

// Counts up first, so a counter of 0 turns "C:\Out\a.txt" into "C:\Out\[1]a.txt".
void AlternativeFileName(int& Counter, const AnsiString& FileName, AnsiString& Result) {
  ++Counter;
  Result = ExcludeTrailingPathDelimiter(ExtractFilePath(FileName)) + "\\[" + IntToStr(Counter) + "]" +
           ExtractFileName(FileName);
}

void SaveResourceToFile(TStream* Stream, const AnsiString& FileName, AnsiString& UsedName) {
  AnsiString name = FileName;
  int counter = 0;
  for (int attempt = 1;; ++attempt) {
    try {
      EnsureFileFolder(name);
      SaveResourceStream(Stream, name);
      UsedName = name;
      return;
    } catch (const Exception&) {
      // Attempt 1 uses the wanted name and attempt 100 uses "[99]name"; its failure is passed on.
      // UsedName is set only on success.
      if (attempt >= 100) throw;
      // Built from FileName rather than from the last name, so prefixes do not pile up as
      // "[2][1]name".
      AlternativeFileName(counter, FileName, name);
      Sleep(SaveRetryDelay);
    }
  }
}

bool OpenReadStream(const AnsiString& FileName, std::unique_ptr<TStream>& Stream) {
  Stream = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
  return true;
}

// A size of 150000 is copied as 61440, 61440 and 27120 bytes. ReadBuffer raises when the source
// ends early, so a short source is not taken for a full copy.
void CopyStreamChunks(TStream* Source, TStream* Dest, Int64 Size) {
  constexpr Int64 chunk = 61440;
  if (Size == 0) {
    Source->SetPosition(0);
    Size = Source->Size();
  }
  std::unique_ptr<char[]> buffer(new char[chunk]);
  while (Size > 0) {
    const Integer n = static_cast<Integer>(Size < chunk ? Size : chunk);
    Source->ReadBuffer(buffer.get(), n);
    Dest->WriteBuffer(buffer.get(), n);
    Size -= n;
  }
}

bool CopyFileRetry(const AnsiString& Source, const AnsiString& Dest) {
  const AnsiString folder = ExtractFilePath(Dest);
  if (!folder.empty()) ForceDirectoriesEx(folder);
  std::unique_ptr<TStream> source;
  // Opened once, outside the loop: a source that cannot be opened raises at once instead of being
  // retried.
  OpenReadStream(Source, source);
  Cardinal pause = CopyRetryDelay;
  for (int attempt = 1; attempt <= 10; ++attempt) {
    try {
      // Size 0 rewinds the source, which a failed attempt may have left in the middle.
      SaveFileReplacing(Dest, false, [&](TStream& out) { CopyStreamChunks(source.get(), &out, 0); });
      return true;
    } catch (const std::exception&) {
      if (attempt == 10) break;
      Sleep(pause);
      // With the default delay the pauses run 100, 200 up to 900 ms, 4.5 seconds in all before the
      // result is false.
      pause += CopyRetryDelay;
    }
  }
  return false;
}

namespace UFileTools {
namespace {
TFileExistsHook previousHook = nullptr;
bool hooked = false;
}  // namespace

void Initialize() {
  // A second call would store FileExistsEx as the previous hook, and Finalize could no longer
  // bring back the original one.
  if (hooked) return;
  previousHook = SetFileExistsHook(FileExistsEx);
  hooked = true;
}

void Finalize() {
  if (!hooked) return;
  SetFileExistsHook(previousHook);
  previousHook = nullptr;
  hooked = false;
}
}  // namespace UFileTools
