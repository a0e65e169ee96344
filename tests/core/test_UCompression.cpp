/*
 * Compresses and expands data between streams as zlib, gzip and raw deflate, and in some tests
 * lets zlib itself read or write the other side. The helpers Compress and Decompress work on
 * memory-backed streams, while PlainStream drives the buffered paths and can answer short, cut
 * writes off or drop the bytes. Sample makes repeatable input from a seed, so results of both
 * paths can be compared byte by byte. Further tests cover damaged input, the limit on expanded
 * size, the fallback that copies uncompressed data, and what a failed write leaves behind.
 */
#include "core/UCompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// A stream that is not a memory stream, so the buffered paths run; it can refuse writes
// past a limit, and can count bytes without keeping them.
class PlainStream : public TStream {
 public:
  explicit PlainStream(AnsiString data = {}) : data_(std::move(data)) {}
  // Below 0 there is no limit. Otherwise this is a position in the stream and not a number of
  // bytes to accept, so content already standing before the write position counts too.
  Int64 writeLimit = -1;
  bool discard = false;
  // Counts the bytes accepted, after any cut by writeLimit, and goes on counting when discard
  // drops them.
  Int64 written = 0;
  // Above 0: every read answers at most this many bytes, as a pipe or a share may.
  Integer readPiece = 0;
  Integer Read(void* buffer, Integer count) override {
    if (readPiece > 0) count = std::min(count, readPiece);
    // The lower bound of 0 makes a read at or behind the end answer 0 and not a negative count.
    Int64 n = std::clamp<Int64>(static_cast<Int64>(data_.size()) - pos_, 0, count);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return static_cast<Integer>(n);
  }
  Integer Write(const void* buffer, Integer count) override {
    // A write across the limit is shortened and not refused: with the limit at 1004 and the
    // position at 4, a request for 5000 bytes takes 1000, and the next one takes 0.
    if (writeLimit >= 0 && pos_ + count > writeLimit) count = static_cast<Integer>(std::max<Int64>(0, writeLimit - pos_));
    written += count;
    if (discard) return count;
    // The data grows only when the write passes its end, so a write in the middle overwrites and
    // keeps what follows.
    if (pos_ + count > static_cast<Int64>(data_.size())) data_.resize(static_cast<size_t>(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
  }
  Int64 Seek(Int64 offset, int origin) override {
    pos_ = (origin == soFromBeginning ? 0 : origin == soFromCurrent ? pos_ : static_cast<Int64>(data_.size())) + offset;
    return pos_;
  }
  // The position stays where it was, so whoever shrinks the stream has to seek as well.
  void SetSize(Int64 n) override { data_.resize(static_cast<size_t>(n)); }
  const AnsiString& Data() const { return data_; }

 private:
  AnsiString data_;
  Int64 pos_ = 0;
};

AnsiString MemoryText(TMemoryStream& m) {
  return AnsiString(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

AnsiString Sample(size_t n, unsigned seed) {
  // Text with repeats and noise, so it compresses but not to nothing.
  std::mt19937 rng(seed);
  AnsiString s;
  while (s.size() < n) {
    // Each round adds 17 bytes: these 15 fixed ones, which compress well, then a random letter and
    // a random byte, which do not.
    s += "Floatglas 4 mm;";
    s += static_cast<char>('A' + rng() % 26);
    s += static_cast<char>(rng() & 0xFF);
  }
  // The last round can overshoot, so the text is cut to exactly n. With n = 0 the loop does not
  // run and the text is empty.
  s.resize(n);
  return s;
}

AnsiString Compress(const AnsiString& data, TCompressionFormat format, TCompressionLevel level = clDefault) {
  TStringStream src(data);
  TMemoryStream dst;
  CompressStream(&src, &dst, level, true, format);
  return MemoryText(dst);
}

AnsiString Decompress(const AnsiString& packed) {
  TStringStream src(packed);
  TMemoryStream dst;
  DecompressStream(&src, &dst);
  return MemoryText(dst);
}

TEST(Compression, FastIsZlibLevelOneThatZlibReadsBack) {
  AnsiString data = Sample(200000, 1);
  TStringStream src(data);
  src.SetPosition(500);  // the whole source counts, whatever its position
  TMemoryStream dst;
  ASSERT_TRUE(CompressStreamFast(&src, &dst));
  // The result is left at its start, so dst can serve as the source of the next call below without
  // a seek.
  EXPECT_EQ(dst.Position(), 0);
  AnsiString packed = MemoryText(dst);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x78);
  EXPECT_EQ(static_cast<uint8_t>(packed[1]), 0x01);  // fastest level in the header
  // The buffer has exactly the length of the original, so one byte too many would fail with
  // Z_BUF_ERROR.
  std::vector<Bytef> out(data.size());
  uLongf outLen = static_cast<uLongf>(out.size());
  ASSERT_EQ(uncompress(out.data(), &outLen, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
  EXPECT_EQ(AnsiString(reinterpret_cast<char*>(out.data()), outLen), data);

  TMemoryStream back;
  EXPECT_TRUE(DecompressStreamOrCopy(&dst, &back));
  EXPECT_EQ(MemoryText(back), data);
}

TEST(Compression, EveryFormatRoundTripsThroughMemoryAndPlainStreams) {
  const AnsiString inputs[] = {AnsiString(), AnsiString("x"), Sample(1000, 2), Sample(300000, 3)};
  for (TCompressionFormat format : {cfZlib, cfGzip, cfRaw}) {
    for (const AnsiString& data : inputs) {
      SCOPED_TRACE(std::to_string(format) + "/" + std::to_string(data.size()));
      AnsiString packed = Compress(data, format);
      // Decompress is not told the format, so the choice between zlib, gzip and raw has to come
      // from the data itself.
      EXPECT_EQ(Decompress(packed), data);
      // The buffered paths give the same bytes.
      PlainStream plainSrc(data), plainDst;
      CompressStream(&plainSrc, &plainDst, clDefault, true, format);
      EXPECT_EQ(plainDst.Data(), packed);
      PlainStream packedSrc(packed), unpacked;
      DecompressStream(&packedSrc, &unpacked);
      EXPECT_EQ(unpacked.Data(), data);
    }
  }
}

TEST(Compression, FormatHeadersAreTheStandardOnes) {
  AnsiString z = Compress("abc", cfZlib), g = Compress("abc", cfGzip);
  EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78);
  EXPECT_EQ(static_cast<uint8_t>(g[0]), 0x1F);
  EXPECT_EQ(static_cast<uint8_t>(g[1]), 0x8B);
  // An empty source is a valid, empty zlib stream.
  AnsiString empty = Compress("", cfZlib);
  // One byte of room is offered although none is expected, so a surplus byte would show as outLen
  // 1 instead of 0.
  std::vector<Bytef> out(1);
  uLongf outLen = 1;
  EXPECT_EQ(uncompress(out.data(), &outLen, reinterpret_cast<const Bytef*>(empty.data()), empty.size()), Z_OK);
  EXPECT_EQ(outLen, 0u);
}

// When input is read in blocks, bytes of TAIL may already have been taken in by the time the data
// ends. The source then has to be set back to the first byte after the compressed part, so that a
// caller can go on reading there.
TEST(Compression, SourceStandsAfterTheCompressedData) {
  for (TCompressionFormat format : {cfZlib, cfGzip, cfRaw}) {
    AnsiString packed = Compress(Sample(5000, 4), format);
    TStringStream src(packed + "TAIL");
    TMemoryStream dst;
    DecompressStream(&src, &dst);
    EXPECT_EQ(src.Position(), static_cast<Int64>(packed.size())) << format;
    PlainStream plain(packed + "TAIL"), sink;
    DecompressStream(&plain, &sink);
    EXPECT_EQ(plain.Position(), static_cast<Int64>(packed.size())) << format;
  }
}

TEST(Compression, DamagedDataRaises) {
  AnsiString data = Sample(20000, 5);
  AnsiString zlib = Compress(data, cfZlib), gzip = Compress(data, cfGzip);
  // fromEnd counts from 1 for the last byte. The gzip trailer is 8 bytes, the CRC and then the
  // length with 4 each, so 8 hits the first CRC byte and 1 the last length byte.
  auto flipped = [](AnsiString s, size_t fromEnd) {
    s[s.size() - fromEnd] ^= 0x01;
    return s;
  };
  struct Case {
    const char* name;
    AnsiString packed;
  } cases[] = {
      {"zlib check value", flipped(zlib, 1)},
      {"gzip crc", flipped(gzip, 8)},
      {"gzip length", flipped(gzip, 1)},
      {"zlib truncated", zlib.substr(0, zlib.size() / 2)},
      {"gzip without trailer", gzip.substr(0, gzip.size() - 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Decompress(c.packed), EDecompressionError);
    // The convenience routine copies the bytes unchanged instead.
    TStringStream src(c.packed);
    TMemoryStream dst;
    // The failed attempt may already have moved src and written to dst, so the copy has to start
    // over on both sides.
    EXPECT_FALSE(DecompressStreamOrCopy(&src, &dst));
    EXPECT_EQ(MemoryText(dst), c.packed);
  }
}

TEST(Compression, ExpansionBeyondTheLimitRaises) {
  // Zero bytes past the limit, deflated piece by piece so the test holds little memory.
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  std::vector<Bytef> zeros(1 << 20, 0), out(1 << 16);
  AnsiString packed;
  // The loop still runs when done equals the limit, so the zeros add up to at least 1 byte and at
  // most 1 MiB more than is allowed.
  for (Int64 done = 0; done <= MaxDecompressedSize; done += static_cast<Int64>(zeros.size())) {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    // deflate stops with input left over when the output buffer is full, so it is called again
    // until it has taken in the whole block.
    while (z.avail_in > 0) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, Z_NO_FLUSH);
      packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    }
  }
  int rc;
  // Output can still be pending inside zlib after the last input. Z_STREAM_END is the sign that it
  // has been handed over together with the trailer.
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = deflate(&z, Z_FINISH);
    packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);

  TStringStream src(packed);
  PlainStream sink;
  // The expanded zeros are counted and not kept, as holding them would take about as much memory
  // as the limit itself.
  sink.discard = true;
  EXPECT_THROW(DecompressStream(&src, &sink), EDecompressionError);
  // Part of the output may have been written before the exception, but the total must stay within
  // the limit.
  EXPECT_LE(sink.written, MaxDecompressedSize);
}

TEST(Compression, UncompressedTextIsCopiedWithFalse) {
  const AnsiString text = "Pos.;Stueck;Einheit\r\n1;2;m²\r\n";
  // A memory destination is replaced whole.
  TStringStream src(text);
  TMemoryStream mem;
  // The position now stands at 11, behind the old content; both have to be gone after the copy.
  mem.WriteBuffer("OLD CONTENT", 11);
  EXPECT_FALSE(DecompressStreamOrCopy(&src, &mem));
  EXPECT_EQ(MemoryText(mem), text);
  EXPECT_EQ(mem.Position(), 0);
  // Any other destination is emptied first, so nothing stands in front of the copy.
  PlainStream plain("LEFTOVER BYTES FROM BEFORE, LONGER THAN THE TEXT ITSELF IS");
  plain.Seek(0, soFromEnd);
  // The same source is used a second time without a seek, so the routine has to read from its
  // start wherever the first copy left it.
  EXPECT_FALSE(DecompressStreamOrCopy(&src, &plain));
  EXPECT_EQ(plain.Data(), text);
  EXPECT_EQ(plain.Position(), 0);
}

TEST(Compression, ASourceAnsweringInShortPiecesIsReadWhole) {
  const AnsiString text = Sample(200000, 7);
  const struct {
    AnsiString input;
    bool compressed;
  } cases[] = {
      {Compress(text, cfZlib), true},
      {Compress(text, cfGzip), true},
      {Compress(text, cfRaw), true},
      {Compress("", cfZlib), true},
      {text, false},
      {"x", false},
      {"\x78", false},  // the first byte of a zlib header, and nothing after it
  };
  for (const auto& c : cases) {
    // With pieces of 1 even the two header bytes arrive in separate reads, so a short answer must
    // not be taken for the end of the source.
    for (Integer piece : {1, 2, 7, 4096}) {
      PlainStream source(c.input);
      source.readPiece = piece;
      TMemoryStream mem;
      EXPECT_EQ(DecompressStreamOrCopy(&source, &mem), c.compressed) << piece;
      // Uncompressed input comes back as it is. The packed empty text is the one compressed case
      // that expands to nothing instead of to text.
      EXPECT_EQ(MemoryText(mem),
                c.compressed ? (c.input == Compress("", cfZlib) ? AnsiString() : text) : c.input)
          << piece;
      PlainStream source2(c.input), plain;
      source2.readPiece = piece;
      EXPECT_EQ(DecompressStreamOrCopy(&source2, &plain), c.compressed) << piece;
      EXPECT_EQ(plain.Data(), MemoryText(mem)) << piece;
    }
  }
}

TEST(Compression, CompressedHeaderIsRecognisedOnZlibAndGzipOnly) {
  const AnsiString data = Sample(5000, 3);
  const AnsiString zlib = Compress(data, cfZlib), gzip = Compress(data, cfGzip), raw = Compress(data, cfRaw);
  // Only the opening bytes decide, so a cut or damaged zlib stream still counts as compressed,
  // while raw deflate has no header to recognise. The first two zlib bytes, read as one number,
  // must divide by 31: 0x789C is 30876 = 31 * 996, but 0x789D leaves a remainder of 1.
  struct {
    const char* name;
    AnsiString bytes;
    bool compressed;
  } cases[] = {
      {"zlib", zlib, true},
      {"gzip", gzip, true},
      {"zlib cut after its header", zlib.substr(0, 2), true},
      {"zlib with a broken trailer", zlib.substr(0, zlib.size() - 1) + "X", true},
      {"raw deflate", raw, false},
      {"position-row text", "@@DATADEF START@@\r\n", false},
      {"empty", "", false},
      {"zlib marker with a bad check", "\x78\x9D", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasCompressedHeader(c.bytes.data(), c.bytes.size()), c.compressed) << c.name;
    // Two bytes stand in front, so the check must look from the current position and return to it,
    // not to the start.
    TStringStream s("ab" + c.bytes);
    s.SetPosition(2);
    EXPECT_EQ(StreamHasCompressedHeader(&s), c.compressed) << c.name;
    EXPECT_EQ(s.Position(), 2) << c.name;
  }
}

TEST(Compression, FastReportsAFailedWriteAndLeavesNoPartialOutput) {
  AnsiString data = Sample(400000, 6);
  TStringStream src(data);
  PlainStream dst("HEAD");
  dst.Seek(0, soFromEnd);
  // The limit is a position: the 4 bytes of HEAD plus 1000 bytes of output.
  dst.writeLimit = 4 + 1000;  // the first output buffer is written only in part
  EXPECT_FALSE(CompressStreamFast(&src, &dst));
  // Comparing inside EXPECT_TRUE keeps a failure message down to the size instead of printing the
  // binary data.
  EXPECT_TRUE(dst.Data() == "HEAD") << dst.Data().size() << " bytes left";
  // The content is cut back to what stood there before the call, yet the position goes to 0 and
  // not back to 4.
  EXPECT_EQ(dst.Position(), 0);
}

TEST(Compression, ChecksMapNegativeCodesToTheirExceptions) {
  // Z_STREAM_END is positive and no error, so the code is handed back for the caller to act on.
  EXPECT_EQ(CompressCheck(Z_STREAM_END), Z_STREAM_END);
  EXPECT_EQ(DecompressCheck(Z_OK), Z_OK);
  EXPECT_THROW(CompressCheck(Z_STREAM_ERROR), ECompressionError);
  EXPECT_THROW(DecompressCheck(Z_DATA_ERROR), EDecompressionError);
  try {
    DecompressCheck(Z_MEM_ERROR);
  } catch (const EZlibError& e) {
    EXPECT_EQ(e.Message(), "error");
  }
}

}  // namespace
