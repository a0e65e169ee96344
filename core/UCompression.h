// Stream compression over zlib: compresses one stream into another and decompresses a
// stream whatever its header (zlib, gzip or raw deflate). The host link packs the position
// rows of the shared order map with it.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

GLAS_DECLARE_EXCEPTION(EZlibError, Exception);
GLAS_DECLARE_EXCEPTION(ECompressionError, EZlibError);
GLAS_DECLARE_EXCEPTION(EDecompressionError, EZlibError);

// Passed to zlib as the levels 0, 1, -1 and 9.
enum TCompressionLevel { clNone, clFastest, clDefault, clMax };
// Passed to zlib as the window bits 15, 31 and -15.
enum TCompressionFormat { cfZlib, cfGzip, cfRaw };

// Decompressed data of one call are bounded: the host's area holds 1,000,000 bytes, and no
// content of it expands legitimately beyond 64 times that. Beyond, EDecompressionError.
constexpr Int64 MaxDecompressedSize = 64 * 1000000LL;

// Compresses the whole of Source (zlib, level 1) into Dest from Dest's position. Answers
// false when compression fails; Dest is then cut back to where it started, so no partial
// output is handed on. Dest's position is 0 afterwards in both cases.
bool CompressStreamFast(TStream* Source, TStream* Dest);
// Decompresses the whole of Source into Dest and answers true; when Source is not
// compressed data (or damaged), Dest is emptied and receives Source unchanged, and the
// answer is false. Dest's position is 0 afterwards. Never raises.
bool DecompressStreamOrCopy(TStream* Source, TStream* Dest);

// Answers whether Data begin with a zlib or gzip header that inflate accepts: the data
// claim to be compressed. Raw deflate has no header and is never recognised.
bool HasCompressedHeader(const void* Data, size_t Size);
// The same for the stream's bytes from its position, which is kept.
bool StreamHasCompressedHeader(TStream* Stream);

void CompressStreamTo(TStream* Source, TStream* Dest, TCompressionLevel Level, TCompressionFormat Format);
// From Source's position to its end into Dest from Dest's position; DirectDest lets zlib
// write straight into a memory stream's memory.
void CompressStream(TStream* Source, TStream* Dest, TCompressionLevel Level, bool DirectDest,
                    TCompressionFormat Format);
// From Source's position into Dest; zlib and gzip check values and lengths are verified.
// Source is left just after the compressed data.
void DecompressStream(TStream* Source, TStream* Dest);

int CompressCheck(int Code);
int DecompressCheck(int Code);
// For a memory or string stream the address of its data at its position and the bytes left;
// else nullptr and 0.
const void* StreamMemoryPointer(TStream* Stream, Int64& Avail);
bool IsMemoryStream(TStream* Stream);
