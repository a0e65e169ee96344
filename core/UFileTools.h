// The system's file and folder primitives: an existence test that counts locked files as
// present, folder creation, forced deletion, a file stream that writes over read-only and
// hidden files, copies and saves that retry and never leave a half-written target, the
// client root folder and temporary sub-folders, and clean file names.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/win/FileStream.h"

// Process-wide: the client's name below the client root ("default").
extern AnsiString ClientName;

// ---- Existence and paths ----------------------------------------------------------------

bool FileExistsEx(const AnsiString& FileName);
bool FileExistsOpt(const AnsiString& FileName, bool FollowLink);
bool FileExistsLockedOrShared(const AnsiString& FileName);
bool DirectoryExistsEx(const AnsiString& Path);
bool DirectoryExistsOpt(const AnsiString& Path, bool FollowLink);
bool IsDirectory(const AnsiString& Path);
// The folder of the program's own file, with a trailing '\'.
AnsiString ExeFolder();
// "" stays ""; "X:" and "...\" stay; a lone drive letter gets ":\"; else "\" is added.
AnsiString AddPathDelimiter(const AnsiString& Path);
AnsiString IncludeBackslash(const AnsiString& Path);
AnsiString ExcludePathDelimiter(const AnsiString& Path);
// Removes control characters, \ ? | > < : / * " (and blanks when asked), then trims.
AnsiString SanitizeFileName(const AnsiString& Name, bool RemoveBlanks);

// ---- Folders ----------------------------------------------------------------------------

// An empty name raises EInOutError "Verzeichnis kann nicht erstellt werden" (code 3);
// every other failure is the result false.
bool ForceDirectoriesEx(const AnsiString& Folder);
void EnsureFileFolder(const AnsiString& FileName);
// The shell folder of a CSIDL. A folder the shell cannot name raises EOSError
// "Systemfehler:" CR LF and the system's reason.
void SpecialFolder(int CSIDL, AnsiString& Path);
// "<shared documents>\QX-ClientRoot\<ClientName>\", created. A folder that cannot be
// made is still answered; the first write into it fails.
AnsiString ClientRootFolder();
// Names the folder below which the client root lives; empty (the default) is the shell's
// shared documents folder. Tests put the client root into a folder of their own; a
// function that raises stands for a shell that names no shared documents folder.
extern std::function<AnsiString()> SharedDocumentsFolderProc;
AnsiString TempBaseFolder();
// "<temp>\QXTempDir\<Sub>\" (without Sub when empty), created.
AnsiString TempSubFolder(const AnsiString& Sub);

// ---- Deleting ---------------------------------------------------------------------------

bool DeleteFileForced(const AnsiString& FileName);
bool DeleteFileIfExists(const AnsiString& FileName);
// These answer false when something matching could not be deleted.
bool DeleteFilesByMask(const AnsiString& Folder, const AnsiString& Mask);
bool DeleteAllFiles(const AnsiString& Folder);
bool DeleteFolder(const AnsiString& Folder);
bool DeleteFolderTree(const AnsiString& Folder, bool DeleteRoot);

// ---- Streams, copies and saves ------------------------------------------------------------

// Mode 0 opens or creates, mode 1 creates or truncates. With ClearAttributes an existing
// file loses read-only and hidden while the stream is open and gets them back afterwards.
class TBetterFileStream : public THandleStream {
 public:
  TBetterFileStream(const AnsiString& AFileName, bool ClearAttributes, int Mode);
  ~TBetterFileStream() override;
  AnsiString ClassName() const override;
  const AnsiString& FileName() const { return fileName_; }
  Cardinal SavedAttributes() const { return savedAttributes_; }
  bool AttributesChanged() const { return attributesChanged_; }

 private:
  void RestoreAttributes();
  Cardinal savedAttributes_ = 0;
  bool attributesChanged_ = false;
  AnsiString fileName_;
};

// Saves go to a new file beside FileName that then replaces it; read-only and hidden on
// the old file are kept. A failure raises EFCreateError and leaves the old file untouched.
void SaveResourceStream(TStream* Stream, const AnsiString& FileName);
void SaveStringListStream(TStrings* List, const AnsiString& FileName);
// SaveResourceStream with up to 100 attempts, later ones under "[n]name" in the same folder.
void SaveResourceToFile(TStream* Stream, const AnsiString& FileName, AnsiString& UsedName);
void AlternativeFileName(int& Counter, const AnsiString& FileName, AnsiString& Result);
// Opens for reading, sharing everything; a failure is raised (EFOpenError).
bool OpenReadStream(const AnsiString& FileName, std::unique_ptr<TStream>& Stream);
// Size bytes from Source's position in chunks of at most 61440; 0 copies all from the start.
void CopyStreamChunks(TStream* Source, TStream* Dest, Int64 Size);
// Up to 10 attempts to replace Dest with a copy of Source; raises only when Source cannot
// be opened. On false the old Dest is still whole.
bool CopyFileRetry(const AnsiString& Source, const AnsiString& Dest);

// Pauses of the retrying routines in ms (tests shorten them).
extern Cardinal SaveRetryDelay;  // 100, between the attempts of SaveResourceToFile
extern Cardinal CopyRetryDelay;  // 100, grows by itself after each failed copy attempt

// Writes a file through write(stream) into a new file beside FileName that then replaces
// FileName; with KeepAttributes read-only and hidden of the old file survive.
void SaveFileReplacing(const AnsiString& FileName, bool KeepAttributes,
                       const std::function<void(TStream&)>& write);

namespace UFileTools {
// Makes FileExists of the whole process answer as FileExistsEx; Finalize restores it.
void Initialize();
void Finalize();
}  // namespace UFileTools
