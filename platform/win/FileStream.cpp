#include "platform/win/FileStream.h"

#include <ntsecapi.h>

#include <memory>

#include "platform/win/FaultPlan.h"

DWORD ShareFlagsOfMode(Word mode) {
  switch (mode & 0xF0) {
    case fmShareDenyWrite:
      return FILE_SHARE_READ;
    case fmShareDenyRead:
      return FILE_SHARE_WRITE;
    case fmShareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:  // compat and exclusive
      return 0;
  }
}

AnsiString THandleStream::ClassName() const { return "THandleStream"; }

Integer THandleStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  DWORD done = 0;
  if (!ReadFile(handle_, Buffer, static_cast<DWORD>(Count), &done, nullptr)) return 0;
  return static_cast<Integer>(done);
}

Integer THandleStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  DWORD done = 0;
  if (!WriteFileHandle(handle_, Buffer, static_cast<DWORD>(Count), done)) {
    writeError_ = GetLastError();
    return 0;
  }
  return static_cast<Integer>(done);
}

Int64 THandleStream::Seek(Int64 Offset, int Origin) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = Offset;
  const DWORD method = Origin == soFromCurrent ? FILE_CURRENT : Origin == soFromEnd ? FILE_END : FILE_BEGIN;
  if (!SetFilePointerEx(handle_, distance, &position, method)) return -1;
  return position.QuadPart;
}

void THandleStream::SetSize(Int64 NewSize) {
  const Int64 keep = Position();
  Seek(NewSize, soFromBeginning);
  const bool ok = SetEndOfFile(handle_) != 0;
  const DWORD error = GetLastError();
  Seek(keep < NewSize ? keep : NewSize, soFromBeginning);
  if (!ok) RaiseLastOSError(error);
}

namespace {
AnsiString WithReason(const AnsiString& text, DWORD error) {
  const AnsiString reason = SysErrorMessage(error);
  return reason.empty() ? text : text + ". " + reason;
}
}  // namespace

TFileStream::TFileStream(const AnsiString& AFileName, Word Mode)
    : THandleStream(INVALID_HANDLE_VALUE), fileName_(AFileName) {
  if ((Mode & fmCreate) == fmCreate) {
    handle_ = OpenFileHandle(AFileName, GENERIC_READ | GENERIC_WRITE, ShareFlagsOfMode(Mode), CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL);
    if (handle_ == INVALID_HANDLE_VALUE)
      throw EFCreateError(WithReason("Datei " + AFileName + " kann nicht erstellt werden", GetLastError()));
  } else {
    static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    const unsigned open = Mode & 0x0F;
    handle_ = open > 2 ? INVALID_HANDLE_VALUE
                       : OpenFileHandle(AFileName, access[open], ShareFlagsOfMode(Mode), OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL);
    if (handle_ == INVALID_HANDLE_VALUE) {
      const DWORD error = open > 2 ? ERROR_INVALID_PARAMETER : GetLastError();
      throw EFOpenError(WithReason("Datei " + AFileName + " kann nicht geöffnet werden", error));
    }
  }
}

TFileStream::~TFileStream() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

AnsiString TFileStream::ClassName() const { return "TFileStream"; }

AnsiString LoadFileBytes(const AnsiString& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  const Int64 size = stream.Size();
  AnsiString bytes(static_cast<size_t>(size), '\0');
  if (size > 0) stream.ReadBuffer(bytes.data(), static_cast<Integer>(size));
  return bytes;
}

std::unique_ptr<TFileStream> CreateUniqueFileStream(const AnsiString& Folder, const AnsiString& Prefix,
                                                    const AnsiString& Ext) {
  const AnsiString base = Folder.empty() ? AnsiString() : IncludeTrailingPathDelimiter(Folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (!RtlGenRandom(random, sizeof(random)))
      throw EFCreateError("Zufallszahlen für einen temporären Dateinamen fehlen");
    AnsiString name = base + Prefix;
    for (unsigned char b : random) name += IntToHex(b, 2);
    name += Ext;
    // CREATE_NEW fails when the name exists: nobody else's file is ever taken over.
    const std::wstring wide = ToWidePath(name);
    HANDLE h = OpenFileHandle(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (h != INVALID_HANDLE_VALUE) {
      try {
        return std::make_unique<TFileStream>(name, h);
      } catch (...) {
        // Made but not handed over (no memory): not left behind.
        CloseHandle(h);
        DeleteFileW(wide.c_str());
        throw;
      }
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      throw EFCreateError(WithReason("Datei " + name + " kann nicht erstellt werden", error));
  }
  throw EFCreateError("Datei " + base + Prefix + "*" + Ext + " kann nicht erstellt werden");
}

AnsiString CreateUniqueFile(const AnsiString& Folder, const AnsiString& Prefix, const AnsiString& Ext) {
  return CreateUniqueFileStream(Folder, Prefix, Ext)->FileName();
}

namespace {
// Closes and removes the new file of a save that failed; never raises. The name is taken
// from the stream when it had not been copied yet (a copy that failed for want of memory).
void RemoveTemporary(std::unique_ptr<TFileStream>& stream, const AnsiString& temp) noexcept {
  try {
    const AnsiString name = !temp.empty() ? temp : stream ? stream->FileName() : AnsiString();
    stream.reset();
    if (!name.empty()) DeleteFile(name);
  } catch (...) {
    stream.reset();
  }
}
}  // namespace

void SaveReplacingFile(const AnsiString& FileName, const std::function<void(TStream&)>& write,
                       const std::function<void(const AnsiString& Temp)>& replace) {
  const AnsiString target = ExpandFileName(FileName);
  const AnsiString createText = "Datei " + FileName + " kann nicht erstellt werden";
  {
    GLAS_FAULT_SCOPE("save:" + target);
    std::unique_ptr<TFileStream> stream;
    try {
      stream = CreateUniqueFileStream(ExtractFilePath(target), "~", ".tmp");
    } catch (const EFCreateError&) {
      // The caller knows the target, not the name of the new file beside it.
      throw EFCreateError(createText);
    }
    AnsiString temp;
    try {
      temp = stream->FileName();
      GLAS_FAULT_PAUSE("save-created", target);
      // Written through the handle of the exclusive create, never reopened by name.
      write(*stream);
      if (!FlushFileHandle(stream->Handle())) RaiseLastOSError();
      stream.reset();
      GLAS_FAULT_PAUSE("save-written", target);
      if (replace)
        replace(temp);
      else if (!ReplaceFileWith(temp, FileName))
        throw EFCreateError(WithReason(createText, GetLastError()));
    } catch (const EFCreateError&) {
      RemoveTemporary(stream, temp);
      throw;
    } catch (const Exception& e) {
      // A write or flush that failed: the message names the file the user saved and, where
      // the system said why a write failed, its reason in place of the stream's general one.
      const DWORD writeError = stream ? stream->WriteError() : 0;
      RemoveTemporary(stream, temp);
      throw EFCreateError(writeError ? WithReason(createText, writeError) : createText + ". " + e.Message());
    } catch (...) {
      // Not a file failure (no memory, a fault of the writer): passed on as it is.
      RemoveTemporary(stream, temp);
      throw;
    }
  }
  GLAS_FAULT_PAUSE("save-replaced", target);
}

void SaveFileBytes(const AnsiString& FileName, const AnsiString& Bytes) {
  SaveReplacingFile(FileName, [&Bytes](TStream& out) {
    if (!Bytes.empty()) out.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
  });
}

namespace Files {
void Initialize() { SetClassesFileAccess(LoadFileBytes, SaveFileBytes); }
void Finalize() { SetClassesFileAccess(nullptr, nullptr); }
}  // namespace Files
