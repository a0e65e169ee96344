// A stream over a mapped view of a named file mapping: the shared order map that the host
// creates and fills is read and written back through it.
#pragma once

#include <windows.h>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

class TMemoryMappedFileStream : public TStream {
 public:
  // Opens the existing mapping Name. Mode: 2 read/write, 1 write, 0 read-only; 65535
  // (create) is refused. A mapping whose view is smaller than Size is refused as well.
  TMemoryMappedFileStream(const AnsiString& Name, Int64 Size, Word Mode);
  ~TMemoryMappedFileStream() override;
  AnsiString ClassName() const override { return "TMemoryMappedFileStream"; }

  Integer Read(void* Buffer, Integer Count) override;
  // Writes past the size grow the stream up to the capacity; beyond, the mapping would have
  // to be re-created, which a mapping opened by name cannot.
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, int Origin) override;
  Int64 Size() override { return size_; }
  void SetSize(Int64 NewSize) override;
  // The view itself from the position on: a table is read from the shared area in place.
  const char* DirectMemory(Int64& Count) override;

  virtual void Flush();
  void CloseMapping();
  void Remap(Int64 NewSize);

  void* Memory() const { return view_; }
  Int64 Capacity() const { return capacity_; }
  const AnsiString& MappingName() const { return mapName_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  AnsiString fileName_;
  char* view_ = nullptr;
  Int64 capacity_ = 0;
  Int64 size_ = 0;
  Int64 position_ = 0;
  DWORD desiredAccess_ = 0, shareMode_ = 0, protect_ = 0, mapAccess_ = 0, viewAccess_ = 0;
  AnsiString mapName_;
  Int64 reserve_ = 0;
};
