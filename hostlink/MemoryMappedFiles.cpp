/*
 * Gives stream access to the bytes of an existing named mapping through one mapped view. The
 * constructor opens the mapping, maps it and checks its length; reading, writing and seeking then
 * work on view_, position_ and size_ alone. A size change that the view cannot serve goes to
 * Remap, which closes the mapping first and raises an error when there is no file to build a new
 * one from. A closed stream has a null view and size 0, so reads return nothing.
 */
#include "hostlink/MemoryMappedFiles.h"

#include <algorithm>
#include <cstring>

namespace {

AnsiString WithCode(const AnsiString& text, DWORD code) { return text + "\r\nCode " + IntToStr(code); }

// Names go to the wide calls through the runtime's own table, never the ANSI code page.
std::wstring Wide(const AnsiString& s) {
  WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

}  // namespace

TMemoryMappedFileStream::TMemoryMappedFileStream(const AnsiString& Name, Int64 Size, Word Mode) {
  // The error code is tested below even when a handle comes back, so a code left by an earlier
  // call would refuse a good mapping.
  SetLastError(0);
  reserve_ = Size;
  mapName_ = Name;
  if (Mode == 65535) throw EFCreateError("Use \"Create\" constructor with fmCreate mode");
  // Bit 2 is tested before bit 1, so a mode of 3 counts as read/write. The sharing bits 16, 32 and
  // 64 are looked at separately.
  if (Mode & 2) {
    desiredAccess_ = GENERIC_READ | GENERIC_WRITE;
    protect_ = PAGE_READWRITE | SEC_COMMIT;
    // Reading and writing the view is all the stream does; a mapping shared with another
    // process grants no more than that.
    mapAccess_ = FILE_MAP_READ | FILE_MAP_WRITE;
    viewAccess_ = FILE_MAP_WRITE;
  } else if (Mode & 1) {
    desiredAccess_ = GENERIC_READ | GENERIC_WRITE;
    protect_ = PAGE_READWRITE | SEC_COMMIT;
    mapAccess_ = FILE_MAP_WRITE;
    viewAccess_ = FILE_MAP_WRITE;
  } else {
    desiredAccess_ = GENERIC_READ;
    protect_ = PAGE_READONLY;
    mapAccess_ = FILE_MAP_READ;
    // A read-only mapping cannot give a writable view.
    viewAccess_ = FILE_MAP_READ;
  }
  // The first match wins: 48 contains both 16 and 32 and therefore shares nothing.
  if (Mode & 16) shareMode_ = 0;
  else if (Mode & 32) shareMode_ = FILE_SHARE_READ;
  else if (Mode & 64) shareMode_ = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // Size and capacity are what the caller asked for, even if the mapping is longer; bytes past
  // Size are out of the stream's reach.
  capacity_ = size_ = Size;

  mapping_ = OpenFileMappingW(mapAccess_, FALSE, Wide(Name).c_str());
  DWORD error = GetLastError();
  if (!mapping_ || error != 0) {
    // No destructor runs for an object whose constructor throws, so each failing path here
    // releases what it has opened.
    if (mapping_) CloseHandle(mapping_);
    mapping_ = nullptr;
    throw EFOpenError(WithCode("Error opening file mapping object " + Name, error));
  }
  view_ = static_cast<char*>(MapViewOfFile(mapping_, viewAccess_, 0, 0, 0));
  if (!view_) {
    // The code is fetched before CloseHandle, which could replace it.
    error = GetLastError();
    CloseHandle(mapping_);
    mapping_ = nullptr;
    throw EFOpenError(WithCode("Error mapping file " + Name, error));
  }
  // The view covers the whole mapping: one smaller than asked for would fault on access.
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(view_, &info, sizeof info) == 0 || static_cast<Int64>(info.RegionSize) < Size) {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
    view_ = nullptr;
    mapping_ = nullptr;
    throw EFOpenError(WithCode("Error opening file mapping object " + Name, ERROR_BAD_LENGTH));
  }
  position_ = 0;
}

TMemoryMappedFileStream::~TMemoryMappedFileStream() {
  try {
    CloseMapping();
  } catch (const Exception&) {
    // A destructor cannot report; the handles are released regardless.
  }
}

Integer TMemoryMappedFileStream::Read(void* Buffer, Integer Count) {
  if (position_ < 0 || Count < 0 || !view_) return 0;
  // Fewer bytes than asked for may be returned: with size 100 and position 90, a request for 30
  // gives 10 and the next one 0. A position past the end also gives 0.
  Int64 n = size_ - position_;
  if (n <= 0) return 0;
  n = std::min<Int64>(n, Count);
  std::memcpy(Buffer, view_ + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

// The position does not move, and the pointer is good only until the view is unmapped. At the end
// of the data, or on a closed stream, the result is null with Count 0.
const char* TMemoryMappedFileStream::DirectMemory(Int64& Count) {
  Count = view_ && position_ >= 0 && position_ < size_ ? size_ - position_ : 0;
  return Count ? view_ + position_ : nullptr;
}

Integer TMemoryMappedFileStream::Write(const void* Buffer, Integer Count) {
  if (position_ < 0 || Count < 0 || position_ + Count <= 0) return 0;
  Int64 end = position_ + Count;
  // A closed stream has size 0, so a write to it lands in this branch and meets the missing view
  // before any byte is copied.
  if (end > size_) {
    if (end > capacity_ || !view_) Remap(end);
    size_ = end;
  }
  std::memcpy(view_ + position_, Buffer, static_cast<size_t>(Count));
  position_ += Count;
  return Count;
}

// The position is not limited to the data; Read and Write check it when used. With size 100, an
// offset of -10 from the end gives 90, and an unknown origin leaves the position as it is.
Int64 TMemoryMappedFileStream::Seek(Int64 Offset, int Origin) {
  switch (Origin) {
    case soFromBeginning: position_ = Offset; break;
    case soFromCurrent: position_ += Offset; break;
    case soFromEnd: position_ = size_ + Offset; break;
    default: break;
  }
  return position_;
}

void TMemoryMappedFileStream::SetSize(Int64 NewSize) {
  // Shrinking goes through Remap as well. Size 0 merely flushes and keeps the view, while any
  // other smaller size closes the mapping.
  if (NewSize < size_) {
    Remap(NewSize);
  } else if (NewSize > capacity_) {
    Remap(NewSize);
    if (capacity_ >= NewSize) size_ = NewSize;
  } else {
    size_ = NewSize;
  }
}

void TMemoryMappedFileStream::Flush() {
  // A length of 0 flushes from the start to the end of the view; a closed stream has nothing to
  // flush.
  if (view_ && !FlushViewOfFile(view_, 0)) throw EStreamError(WithCode("Error flushing", GetLastError()));
}

void TMemoryMappedFileStream::Remap(Int64 NewSize) {
  if (NewSize == 0) {
    Flush();
    size_ = 0;
    capacity_ = 0;
    return;
  }
  // The mapping is given up before the file is checked, so after the error below the stream is
  // closed and empty.
  CloseMapping();
  if (file_ == INVALID_HANDLE_VALUE)
    throw EFOpenError("Cannot change size of an open mapping object " + mapName_);
  file_ = CreateFileW(Wide(fileName_).c_str(), desiredAccess_, shareMode_, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) throw EFOpenError(WithCode("Error opening " + fileName_, GetLastError()));
  capacity_ = NewSize + reserve_;
  mapping_ = CreateFileMappingW(file_, nullptr, protect_, static_cast<DWORD>(capacity_ >> 32),
                                static_cast<DWORD>(capacity_), Wide(mapName_).c_str());
  if (!mapping_) throw EFOpenError(WithCode("Error creating file mapping object " + mapName_, GetLastError()));
  view_ = static_cast<char*>(MapViewOfFile(mapping_, viewAccess_, 0, 0, 0));
  if (!view_) throw EFOpenError(WithCode("Error mapping file " + fileName_, GetLastError()));
  size_ = NewSize;
  position_ = 0;
}

void TMemoryMappedFileStream::CloseMapping() {
  // Once unmapped nothing may reach the old view: the stream then holds no bytes.
  if (view_) {
    char* view = view_;
    view_ = nullptr;
    size_ = capacity_ = 0;
    if (!FlushViewOfFile(view, 0)) {
      DWORD error = GetLastError();
      UnmapViewOfFile(view);
      throw EStreamError(WithCode("Error flushing", error));
    }
    if (!UnmapViewOfFile(view)) throw EStreamError(WithCode("Error unmapping view", GetLastError()));
  }
  if (mapping_) {
    // The member is cleared before the handle is closed, so a second call after an error does not
    // close the same handle again.
    HANDLE h = mapping_;
    mapping_ = nullptr;
    if (!CloseHandle(h)) throw EStreamError(WithCode("Error closing map " + mapName_, GetLastError()));
  }
  if (file_ != INVALID_HANDLE_VALUE) {
    HANDLE h = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) throw EStreamError(WithCode("Error closing file " + fileName_, GetLastError()));
  }
}
