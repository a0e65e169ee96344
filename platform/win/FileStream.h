// Streams on Windows file handles, with the platform's open and share modes.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/win/Files.h"

// Open modes (low nibble) and share modes (high nibble) combine with '|'. fmCreate makes or
// truncates the file; it may be combined with a share mode (alone it is exclusive).
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

// The CreateFileW share flags of a mode's share part.
DWORD ShareFlagsOfMode(Word mode);

// A stream on a handle it does not own.
class THandleStream : public TStream {
 public:
  explicit THandleStream(HANDLE AHandle) : handle_(AHandle) {}
  AnsiString ClassName() const override;
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, int Origin) override;
  void SetSize(Int64 NewSize) override;
  HANDLE Handle() const { return handle_; }
  // The system's reason why the last write that failed wrote nothing (a full disk, a
  // write-protected one); 0 when none failed.
  DWORD WriteError() const { return writeError_; }

 protected:
  HANDLE handle_;

 private:
  DWORD writeError_ = 0;
};

// Opens (fmOpen... | fmShare...) or creates (fmCreate) the file; raises EFOpenError
// "Datei %s kann nicht geöffnet werden" / EFCreateError "Datei %s kann nicht erstellt
// werden", each followed by the system's reason. The handle is closed on destruction.
class TFileStream : public THandleStream {
 public:
  TFileStream(const AnsiString& AFileName, Word Mode);
  // Takes over a handle opened on AFileName; it is closed on destruction.
  TFileStream(const AnsiString& AFileName, HANDLE Owned) : THandleStream(Owned), fileName_(AFileName) {}
  ~TFileStream() override;
  AnsiString ClassName() const override;
  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;
};

// Reads a whole file (read access, others may read but not write); EFOpenError on failure.
AnsiString LoadFileBytes(const AnsiString& FileName);
// Writes Bytes into a new file beside FileName and then moves it over FileName, so a
// failure leaves the old file as it was. Raises EFCreateError or EWriteError.
void SaveFileBytes(const AnsiString& FileName, const AnsiString& Bytes);
// The replacing save every file of the program goes through: a new file "~<hex>.tmp" beside
// FileName (EFCreateError "Datei <FileName> kann nicht erstellt werden" when it cannot be
// made) is written by write through its exclusive handle, flushed, closed and put in
// FileName's place by replace (ReplaceFileWith when empty, raising EFCreateError with the
// system's reason). Whatever fails on the way, the new file is removed again and FileName
// stays as it was; an Exception of the writing comes out as EFCreateError "Datei <FileName>
// kann nicht erstellt werden. <its message>", anything else as it is.
void SaveReplacingFile(const AnsiString& FileName, const std::function<void(TStream&)>& write,
                       const std::function<void(const AnsiString& Temp)>& replace = nullptr);
// A new file in Folder named Prefix, random hex digits, Ext, created exclusively (it did not
// exist before) and open for reading and writing, shared with nobody. Write through this
// stream: the name alone could lead to a file that someone swapped in meanwhile.
std::unique_ptr<TFileStream> CreateUniqueFileStream(const AnsiString& Folder, const AnsiString& Prefix,
                                                    const AnsiString& Ext);
// The same file closed again: a name nobody else can take.
AnsiString CreateUniqueFile(const AnsiString& Folder, const AnsiString& Prefix, const AnsiString& Ext);

namespace Files {
// Routes the runtime's LoadFromFile/SaveToFile through LoadFileBytes/SaveFileBytes.
void Initialize();
void Finalize();
}  // namespace Files
