// Streams (memory and string) and the file access they load and save through.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "platform/rtl/Classes.h"
#include "platform/rtl/ClassesShared.h"

using namespace classes_shared;

namespace {

AnsiString DefaultLoadFile(const AnsiString& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFOpenError(Fill(kFOpenError, FileName));
  std::ostringstream buf;
  // An empty file puts nothing into buf and comes back as an empty string, not as an error. Binary
  // mode keeps the line ends as they are.
  buf << in.rdbuf();
  if (in.bad()) throw EFOpenError(Fill(kFOpenError, FileName));
  return buf.str();
}

// Writes a complete new file beside the target and only then puts it in the target's place,
// so that a failed save leaves the old file as it was.
void DefaultSaveFile(const AnsiString& FileName, const AnsiString& Bytes) {
  std::random_device rd;
  AnsiString temp;
  std::ofstream out;
  for (int attempt = 0; attempt < 16 && !out.is_open(); ++attempt) {
    // The name extends the target's, so both lie in the same directory and the rename below stays
    // there. Two random values, one shifted by 16 bits, give a number of 48 bits, which fits 12
    // hex digits.
    temp = FileName + ".~" + IntToHex(static_cast<int64_t>(rd()) << 16 ^ rd(), 12);
    std::ifstream probe(temp);
    if (probe) continue;
    out.open(temp, std::ios::binary | std::ios::trunc);
  }
  if (!out) throw EFCreateError(Fill(kFCreateError, FileName));
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Closing writes out what is still buffered, so a full disk may only show here. That is why the
  // state is tested after it, and a partial file is removed.
  out.close();
  if (!out) {
    std::remove(temp.c_str());
    throw EWriteError(kWriteError);
  }
  if (std::rename(temp.c_str(), FileName.c_str()) != 0) {
    // Some C libraries refuse to rename onto an existing file; anything but a file stays.
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(FileName), ec)) std::remove(FileName.c_str());
    if (std::rename(temp.c_str(), FileName.c_str()) != 0) {
      std::remove(temp.c_str());
      throw EFCreateError(Fill(kFCreateError, FileName));
    }
  }
}

TLoadFileFunc gLoadFile = DefaultLoadFile;
TSaveFileFunc gSaveFile = DefaultSaveFile;

}  // namespace

// ---- File access ------------------------------------------------------------------------

void SetClassesFileAccess(TLoadFileFunc Load, TSaveFileFunc Save) {
  // Each function is replaced on its own, and null brings its default back, so the two pointers
  // called below are never null.
  gLoadFile = Load ? Load : DefaultLoadFile;
  gSaveFile = Save ? Save : DefaultSaveFile;
}
AnsiString ClassesLoadFile(const AnsiString& FileName) { return gLoadFile(FileName); }
void ClassesSaveFile(const AnsiString& FileName, const AnsiString& Bytes) { gSaveFile(FileName, Bytes); }

// ---- TStream ------------------------------------------------------------------------------

AnsiString TStream::ClassName() const { return "TStream"; }

// Finds the size by seeking to the end and then back to where the stream stood. It relies on Seek
// returning the new position.
Int64 TStream::Size() {
  Int64 pos = Seek(0, soFromCurrent);
  Int64 size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* Buffer, Integer Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(kReadError);
}

void TStream::WriteBuffer(const void* Buffer, Integer Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(kWriteError);
}

// A Count of zero means the whole source from its start; a positive one copies from where the
// source stands. The bytes pass through a buffer of at most 0xF000 bytes: 100000 bytes go as 61440
// and then 38560. If a chunk fails, those before it stay written.
Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const Int64 kChunk = 0xF000;
  std::vector<char> buffer(static_cast<size_t>(std::min(Count, kChunk)));
  Int64 left = Count;
  while (left > 0) {
    Integer n = static_cast<Integer>(std::min(left, kChunk));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

// ---- TCustomMemoryStream, TMemoryStream ---------------------------------------------------

AnsiString TCustomMemoryStream::ClassName() const { return "TCustomMemoryStream"; }

// Delivers what is left when fewer bytes remain than asked for: with size 10 and position 7, a
// Count of 5 gives 3. Before the start or behind the end nothing is read.
Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  if (position_ < 0 || Count <= 0) return 0;
  Int64 n = std::min<Int64>(size_ - position_, Count);
  if (n <= 0) return 0;
  std::memcpy(Buffer, static_cast<char*>(memory_) + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

// The position is not held within the content, since TMemoryStream::Write may start behind the end
// and fills the gap. An offset from the end is added, so -4 stands four bytes before it.
Int64 TCustomMemoryStream::Seek(Int64 Offset, int Origin) {
  switch (Origin) {
    case soFromBeginning:
      position_ = Offset;
      break;
    case soFromCurrent:
      position_ += Offset;
      break;
    case soFromEnd:
      position_ = size_ + Offset;
      break;
  }
  return position_;
}

// Lends the bytes from the position to the end without copying them or moving the position. The
// pointer holds only until the memory is resized or freed; with nothing left it is null.
const char* TCustomMemoryStream::DirectMemory(Int64& Count) {
  Count = position_ >= 0 && position_ < size_ ? size_ - position_ : 0;
  return Count ? static_cast<const char*>(memory_) + position_ : nullptr;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (size_ == 0) return;
  const char* p = static_cast<const char*>(memory_);
  Int64 left = size_;
  while (left > 0) {
    Integer n = static_cast<Integer>(std::min<Int64>(left, std::numeric_limits<Integer>::max()));
    Stream->WriteBuffer(p, n);
    p += n;
    left -= n;
  }
}

void TCustomMemoryStream::SaveToFile(const AnsiString& FileName) {
  ClassesSaveFile(FileName, AnsiString(static_cast<const char*>(memory_), static_cast<size_t>(size_)));
}

// Only records the block: the one held before is not freed, and the position stays, even if it now
// lies behind the end. Allocating and freeing are up to the descendant.
void TCustomMemoryStream::SetPointer(void* Ptr, Int64 Size) {
  memory_ = Ptr;
  size_ = Size;
}

TMemoryStream::~TMemoryStream() { std::free(Memory()); }
AnsiString TMemoryStream::ClassName() const { return "TMemoryStream"; }

Int64 TMemoryStream::Grown(Int64 NewCapacity) const { return std::max(NewCapacity, 2 * capacity_); }

// Returns the block for the wanted capacity and sets NewCapacity to what was really taken;
// SetCapacity records both. A first write of 10 bytes takes 8192, and going from 8192 to 8193
// takes 16384. A capacity equal to the current size is taken exactly, which trims the spare room.
void* TMemoryStream::Realloc(Int64& NewCapacity) {
  // Memory grows at least to double its capacity, so that a stream written piece by piece
  // copies its bytes only a few times, and in blocks of 8 KB, as the platform's does.
  const Int64 kDelta = 0x2000;
  if (NewCapacity > capacity_) NewCapacity = Grown(NewCapacity);
  if (NewCapacity > 0 && NewCapacity != Size()) NewCapacity = (NewCapacity + (kDelta - 1)) & ~(kDelta - 1);
  void* memory = Memory();
  if (NewCapacity == capacity_) return memory;
  if (NewCapacity == 0) {
    std::free(memory);
    return nullptr;
  }
  // Bytes beyond the size are never shown before they are written or cleared (Write and
  // SetSize clear what they uncover), so new memory is not cleared here.
  void* grown = std::realloc(memory, static_cast<size_t>(NewCapacity));
  // A failed std::realloc keeps the old block, and nothing has been recorded yet, so the stream
  // still has its content after this exception.
  if (grown == nullptr) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  return grown;
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  void* memory = Realloc(NewCapacity);
  capacity_ = NewCapacity;
  SetPointer(memory, std::min(Size(), NewCapacity));
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (position_ < 0 || Count < 0) return 0;
  if (Count == 0) return 0;
  Int64 end = position_ + Count;
  if (end > Size()) {
    // With size 4 and position 6, writing 2 bytes clears bytes 4 and 5 and makes the size 8.
    // Memory() is asked for again after SetCapacity, because the block may have moved.
    Int64 oldSize = Size();
    if (end > capacity_) SetCapacity(end);
    // A write behind the end shows zeros between, never bytes of an earlier content.
    if (position_ > oldSize)
      std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<size_t>(position_ - oldSize));
    SetPointer(Memory(), end);
  }
  std::memcpy(static_cast<char*>(Memory()) + position_, Buffer, static_cast<size_t>(Count));
  position_ = end;
  return Count;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) NewSize = 0;
  Int64 oldPosition = position_;
  Int64 oldSize = Size();
  SetCapacity(NewSize);
  // Shrinking and growing again must not bring old bytes back.
  if (NewSize > oldSize)
    std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<size_t>(NewSize - oldSize));
  SetPointer(Memory(), NewSize);
  if (oldPosition > NewSize) Seek(0, soFromEnd);
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  SetPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // Takes the whole source, wherever it stood. The position of this stream is not set to the
  // start, unlike in LoadFromFile.
  Stream->SetPosition(0);
  Int64 count = Stream->Size();
  SetSize(count);
  char* p = static_cast<char*>(Memory());
  Int64 left = count;
  while (left > 0) {
    Integer n = static_cast<Integer>(std::min<Int64>(left, std::numeric_limits<Integer>::max()));
    Stream->ReadBuffer(p, n);
    p += n;
    left -= n;
  }
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
  // The file is read completely before the size changes, so a failed load leaves the stream as it
  // was.
  AnsiString bytes = ClassesLoadFile(FileName);
  SetSize(static_cast<Int64>(bytes.size()));
  if (!bytes.empty()) std::memcpy(Memory(), bytes.data(), bytes.size());
  position_ = 0;
}

// ---- TStringStream ------------------------------------------------------------------------

AnsiString TStringStream::ClassName() const { return "TStringStream"; }

Integer TStringStream::Read(void* Buffer, Integer Count) {
  Int64 n = std::min<Int64>(static_cast<Int64>(data_.size()) - position_, Count);
  if (n <= 0) return 0;
  std::memcpy(Buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

const char* TStringStream::DirectMemory(Int64& Count) {
  Int64 size = static_cast<Int64>(data_.size());
  Count = position_ >= 0 && position_ < size ? size - position_ : 0;
  return Count ? data_.data() + position_ : nullptr;
}

Integer TStringStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  // The position lies within the data or at its end, so the string only grows at the end and no
  // gap arises.
  size_t end = static_cast<size_t>(position_) + static_cast<size_t>(Count);
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, Buffer, static_cast<size_t>(Count));
  position_ = static_cast<Int64>(end);
  return Count;
}

Int64 TStringStream::Seek(Int64 Offset, int Origin) {
  Int64 size = static_cast<Int64>(data_.size());
  switch (Origin) {
    case soFromBeginning:
      position_ = Offset;
      break;
    case soFromCurrent:
      position_ += Offset;
      break;
    case soFromEnd:
      position_ = size + Offset;
      break;
  }
  // Unlike the memory streams, a string stream holds its position within the data. Write counts on
  // it, and so does ReadString, whose substr would throw behind the end.
  position_ = std::clamp<Int64>(position_, 0, size);
  return position_;
}

void TStringStream::SetSize(Int64 NewSize) {
  data_.resize(static_cast<size_t>(std::max<Int64>(NewSize, 0)));
  if (position_ > static_cast<Int64>(data_.size())) position_ = static_cast<Int64>(data_.size());
}

AnsiString TStringStream::ReadString(Integer Count) {
  Int64 n = std::clamp<Int64>(static_cast<Int64>(data_.size()) - position_, 0, std::max<Integer>(Count, 0));
  AnsiString s = data_.substr(static_cast<size_t>(position_), static_cast<size_t>(n));
  position_ += n;
  return s;
}

void TStringStream::WriteString(const AnsiString& AString) {
  if (!AString.empty()) Write(AString.data(), static_cast<Integer>(AString.size()));
}
