// Decompression of arbitrary bytes, from a memory stream and from a source that answers
// each read with fewer bytes than asked (as a pipe or a file on a share may); both must give
// the same answer and the same bytes. Compressed data always comes back as it was.
#include <vector>

#include "core/UCompression.h"
#include "fuzz/FuzzTarget.h"

namespace {

// Reads in pieces whose sizes come from the input; never more than the data holds.
class TShortReadStream : public TStream {
 public:
  TShortReadStream(const AnsiString& bytes, std::vector<uint8_t> pieces)
      : bytes_(bytes), pieces_(std::move(pieces)) {}
  Integer Read(void* Buffer, Integer Count) override {
    Integer piece = pieces_.empty() ? Count : 1 + pieces_[next_++ % pieces_.size()] * 97;
    Integer n = static_cast<Integer>(std::min<Int64>({static_cast<Int64>(Count), piece, Size() - pos_}));
    if (n <= 0) return 0;
    std::memcpy(Buffer, bytes_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64 Offset, int Origin) override {
    Int64 base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? pos_ : Size();
    pos_ = std::clamp<Int64>(base + Offset, 0, Size());
    return pos_;
  }
  Int64 Size() override { return static_cast<Int64>(bytes_.size()); }

 private:
  const AnsiString& bytes_;
  std::vector<uint8_t> pieces_;
  size_t next_ = 0;
  Int64 pos_ = 0;
};

AnsiString Bytes(TMemoryStream& s) {
  return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

}  // namespace

GLAS_FUZZ_TARGET(decompress) {
  TFuzzInput in(data, size);
  std::vector<uint8_t> pieces;
  for (uint8_t n = in.Byte() % 8; n > 0; --n) pieces.push_back(in.Byte());
  const bool roundTrip = in.Byte() & 1;
  const AnsiString bytes = in.Rest();

  TMemoryStream source;
  if (!bytes.empty()) source.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  if (roundTrip) {
    TMemoryStream packed, unpacked;
    FUZZ_CHECK(CompressStreamFast(&source, &packed));
    FUZZ_CHECK(DecompressStreamOrCopy(&packed, &unpacked));
    FUZZ_CHECK(Bytes(unpacked) == bytes);
    return 0;
  }
  TMemoryStream fromMemory;
  const bool memoryAnswer = DecompressStreamOrCopy(&source, &fromMemory);
  TShortReadStream shortSource(bytes, pieces);
  TMemoryStream fromShortReads;
  const bool shortAnswer = DecompressStreamOrCopy(&shortSource, &fromShortReads);
  FUZZ_CHECK(memoryAnswer == shortAnswer);
  FUZZ_CHECK(Bytes(fromMemory) == Bytes(fromShortReads));
  // Not compressed: the bytes themselves, never an empty destination.
  if (!memoryAnswer) FUZZ_CHECK(Bytes(fromMemory) == bytes);
  return 0;
}
