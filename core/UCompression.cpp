#include "core/UCompression.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kBufferSize = 65536;

int LevelValue(TCompressionLevel level) {
  switch (level) {
    case clNone: return 0;
    case clFastest: return 1;
    case clMax: return 9;
    default: return -1;
  }
}

int WindowBits(TCompressionFormat format) {
  switch (format) {
    case cfGzip: return 31;
    case cfRaw: return -15;
    default: return 15;
  }
}

// Ends a deflate or inflate stream on every way out.
struct DeflateEnd {
  z_stream* z;
  ~DeflateEnd() { deflateEnd(z); }
};
struct InflateEnd {
  z_stream* z;
  ~InflateEnd() { inflateEnd(z); }
};

}  // namespace

int CompressCheck(int Code) {
  if (Code < 0) throw ECompressionError("error");
  return Code;
}

int DecompressCheck(int Code) {
  if (Code < 0) throw EDecompressionError("error");
  return Code;
}

bool IsMemoryStream(TStream* Stream) {
  return dynamic_cast<TCustomMemoryStream*>(Stream) || dynamic_cast<TStringStream*>(Stream);
}

const void* StreamMemoryPointer(TStream* Stream, Int64& Avail) {
  Avail = 0;
  const char* base = nullptr;
  if (auto* m = dynamic_cast<TCustomMemoryStream*>(Stream)) base = static_cast<const char*>(m->Memory());
  else if (auto* s = dynamic_cast<TStringStream*>(Stream)) base = s->DataString().data();
  else return nullptr;
  Int64 pos = Stream->Position();
  Avail = std::max<Int64>(0, Stream->Size() - pos);
  return base ? base + pos : nullptr;
}

void CompressStreamTo(TStream* Source, TStream* Dest, TCompressionLevel Level, TCompressionFormat Format) {
  CompressStream(Source, Dest, Level, true, Format);
}

void CompressStream(TStream* Source, TStream* Dest, TCompressionLevel Level, bool DirectDest,
                    TCompressionFormat Format) {
  z_stream z{};
  CompressCheck(deflateInit2(&z, LevelValue(Level), Z_DEFLATED, WindowBits(Format), 9, Z_DEFAULT_STRATEGY));
  DeflateEnd end{&z};

  Int64 inAvail = 0;
  const void* inPlace = StreamMemoryPointer(Source, inAvail);
  const bool bufferedIn = inPlace == nullptr && !IsMemoryStream(Source);
  std::vector<unsigned char> inBuf;
  if (bufferedIn) {
    inBuf.resize(kBufferSize);
  } else {
    // zlib's counters are 32-bit; a memory source is fed in pieces of at most 1 GB.
    z.next_in = static_cast<Bytef*>(const_cast<void*>(inPlace));
  }
  Int64 inLeft = bufferedIn ? 0 : inAvail;
  Int64 consumedInPlace = 0;

  auto* memDest = DirectDest ? dynamic_cast<TMemoryStream*>(Dest) : nullptr;
  std::vector<unsigned char> outBuf;
  Int64 destPos = memDest ? memDest->Position() : 0;
  auto setOutput = [&]() {
    if (memDest) {
      if (memDest->Size() - destPos < 1) memDest->SetSize(destPos + kBufferSize);
      z.next_out = static_cast<Bytef*>(memDest->Memory()) + destPos;
      z.avail_out = static_cast<uInt>(std::min<Int64>(memDest->Size() - destPos, 1 << 30));
    } else {
      z.next_out = outBuf.data();
      z.avail_out = kBufferSize;
    }
  };
  // Hands on what zlib produced since the last call.
  auto flushOutput = [&]() {
    if (memDest) {
      destPos = static_cast<Bytef*>(z.next_out) - static_cast<Bytef*>(memDest->Memory());
    } else {
      Integer produced = kBufferSize - static_cast<Integer>(z.avail_out);
      if (produced > 0) Dest->WriteBuffer(outBuf.data(), produced);
    }
    setOutput();
  };
  if (!memDest) outBuf.resize(kBufferSize);
  setOutput();

  auto refill = [&]() {
    if (bufferedIn) {
      if (z.avail_in == 0) {
        z.next_in = inBuf.data();
        z.avail_in = static_cast<uInt>(std::max<Integer>(0, Source->Read(inBuf.data(), kBufferSize)));
      }
    } else if (z.avail_in == 0 && inLeft > 0) {
      uInt piece = static_cast<uInt>(std::min<Int64>(inLeft, 1 << 30));
      z.avail_in = piece;
      inLeft -= piece;
    }
  };

  for (;;) {
    refill();
    if (z.avail_in == 0) break;
    if (z.avail_out == 0) flushOutput();
    uInt before = z.avail_in;
    CompressCheck(deflate(&z, Z_NO_FLUSH));
    if (!bufferedIn) consumedInPlace += before - z.avail_in;
  }
  for (;;) {
    if (z.avail_out == 0) flushOutput();
    int rc = CompressCheck(deflate(&z, Z_FINISH));
    if (rc == Z_STREAM_END) break;
  }
  flushOutput();
  if (memDest) {
    memDest->SetSize(destPos);
    memDest->SetPosition(destPos);
  }
  if (bufferedIn) {
    if (z.avail_in > 0) Source->Seek(-static_cast<Int64>(z.avail_in), soFromCurrent);
  } else {
    Source->Seek(consumedInPlace, soFromCurrent);
  }
}

namespace {

// Reads up to count bytes, calling Read until they came or the source ends.
size_t ReadSome(TStream* source, unsigned char* buffer, Integer count) {
  Integer got = 0;
  while (got < count) {
    Integer n = source->Read(buffer + got, count - got);
    if (n <= 0) break;
    got += n;
  }
  return static_cast<size_t>(got);
}

// Answers whether inflate with these window bits accepts the data's header.
bool HeaderFits(const unsigned char* data, size_t size, int windowBits) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return false;
  InflateEnd end{&z};
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(std::min<size_t>(size, 1 << 30));
  unsigned char scratch[256];
  z.next_out = scratch;
  z.avail_out = sizeof scratch;
  int rc = inflate(&z, Z_BLOCK);
  // Success means the header was read whole (and inflate stopped before the first block).
  return rc == Z_OK && z.total_in > 0 && (z.data_type & 128) != 0;
}

}  // namespace

bool HasCompressedHeader(const void* Data, size_t Size) {
  const auto* data = static_cast<const unsigned char*>(Data);
  return Size > 0 && (HeaderFits(data, Size, 15) || HeaderFits(data, Size, 31));
}

bool StreamHasCompressedHeader(TStream* Stream) {
  // Both headers fit in the first bytes: zlib's 2 (6 with a dictionary id), gzip's 10 plus
  // optional fields, which the check reads only as far as they are there.
  unsigned char head[4096];
  const Int64 at = Stream->Position();
  const Integer got = Stream->Read(head, sizeof head);
  Stream->SetPosition(at);
  return got > 0 && HasCompressedHeader(head, static_cast<size_t>(got));
}

void DecompressStream(TStream* Source, TStream* Dest) {
  // Input: a memory source in place, any other through a 64 KB buffer; the first piece
  // decides the format.
  Int64 avail = 0;
  const void* inPlace = StreamMemoryPointer(Source, avail);
  std::vector<unsigned char> inBuf;
  const unsigned char* first = static_cast<const unsigned char*>(inPlace);
  size_t firstSize = static_cast<size_t>(avail);
  if (!inPlace) {
    if (IsMemoryStream(Source)) {
      firstSize = 0;  // an empty memory stream
    } else {
      // A pipe or a file on a share may answer with less than it has: read on until the
      // first piece is whole or the source ends, so that a header is never judged in part.
      inBuf.resize(kBufferSize);
      firstSize = ReadSome(Source, inBuf.data(), kBufferSize);
      first = inBuf.data();
    }
  }

  int windowBits = -15;
  if (firstSize > 0 && HeaderFits(first, firstSize, 15)) windowBits = 15;
  else if (firstSize > 0 && HeaderFits(first, firstSize, 31)) windowBits = 31;

  z_stream z{};
  DecompressCheck(inflateInit2(&z, windowBits));
  InflateEnd end{&z};
  z.next_in = const_cast<Bytef*>(first);
  Int64 inLeft = 0;
  if (inPlace) {
    uInt piece = static_cast<uInt>(std::min<Int64>(avail, 1 << 30));
    z.avail_in = piece;
    inLeft = avail - piece;
  } else {
    z.avail_in = static_cast<uInt>(firstSize);
  }
  const Bytef* inPlaceStart = static_cast<const Bytef*>(inPlace);

  std::vector<unsigned char> outBuf(kBufferSize);
  Int64 total = 0;
  for (;;) {
    if (z.avail_in == 0) {
      if (inPlace && inLeft > 0) {
        uInt piece = static_cast<uInt>(std::min<Int64>(inLeft, 1 << 30));
        z.avail_in = piece;
        inLeft -= piece;
      } else if (!inPlace && !inBuf.empty()) {
        z.next_in = inBuf.data();
        z.avail_in = static_cast<uInt>(ReadSome(Source, inBuf.data(), kBufferSize));
      }
    }
    z.next_out = outBuf.data();
    z.avail_out = kBufferSize;
    int rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR with no input left means the data end before the stream does.
    if (rc == Z_NEED_DICT || rc == Z_BUF_ERROR) throw EDecompressionError("error");
    DecompressCheck(rc);
    Integer produced = kBufferSize - static_cast<Integer>(z.avail_out);
    total += produced;
    if (total > MaxDecompressedSize)
      throw EDecompressionError("error: entpackte Daten größer als " + IntToStr(MaxDecompressedSize) + " Bytes");
    if (produced > 0 && Dest->Write(outBuf.data(), produced) != produced) throw EDecompressionError("error");
    if (rc == Z_STREAM_END) break;
  }
  // Source stands just after the compressed data.
  if (inPlace) {
    Int64 consumed = static_cast<const Bytef*>(z.next_in) - inPlaceStart;
    Source->Seek(consumed, soFromCurrent);
  } else if (z.avail_in > 0) {
    Source->Seek(-static_cast<Int64>(z.avail_in), soFromCurrent);
  }
}

bool CompressStreamFast(TStream* Source, TStream* Dest) {
  Int64 start = 0;
  bool ok = false;
  try {
    start = Dest->Position();
    Source->SetPosition(0);
    CompressStreamTo(Source, Dest, clFastest, cfZlib);
    ok = true;
  } catch (...) {
    try {
      Dest->SetSize(start);
    } catch (...) {
      // A stream that cannot be cut keeps what it has; the answer still reports the failure.
    }
  }
  try {
    Dest->SetPosition(0);
  } catch (...) {
  }
  return ok;
}

bool DecompressStreamOrCopy(TStream* Source, TStream* Dest) {
  bool ok = false;
  try {
    Source->SetPosition(0);
    DecompressStream(Source, Dest);
    ok = true;
  } catch (...) {
    try {
      // Nothing decoded so far may stay in front of the copy. The copy reads until the
      // source ends, so that a source answering in short pieces is copied whole.
      Source->SetPosition(0);
      Dest->SetPosition(0);
      Dest->SetSize(0);
      std::vector<unsigned char> buffer(kBufferSize);
      for (;;) {
        size_t n = ReadSome(Source, buffer.data(), kBufferSize);
        if (n == 0) break;
        Dest->WriteBuffer(buffer.data(), static_cast<Integer>(n));
      }
    } catch (...) {
    }
  }
  try {
    Dest->SetPosition(0);
  } catch (...) {
  }
  return ok;
}
