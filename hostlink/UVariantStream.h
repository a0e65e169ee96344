// The byte-level encoding of variants between the module and the relay, and the
// memory stream outgoing messages are built in.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

// A body that cannot be decoded safely (lengths, bounds or nesting that the bytes
// cannot back).
GLAS_DECLARE_EXCEPTION(EVariantStreamError, EStreamError);

// A memory stream that grows by half its capacity (at most 1 MB) beyond what a write
// needs, so large bodies are built with few reallocations.
class TFastMemoryStream : public TMemoryStream {
 public:
  AnsiString ClassName() const override { return "TFastMemoryStream"; }

 protected:
  void SetCapacity(Int64 NewCapacity) override;
  // The growth above is the whole growth; the base stream's doubling does not apply.
  Int64 Grown(Int64 NewCapacity) const override { return NewCapacity; }
};

class TVariant2StreamConverter : public TObject {
 public:
  // The stream is not owned.
  explicit TVariant2StreamConverter(TStream* Stream) : stream_(Stream) {}
  AnsiString ClassName() const override { return "TVariant2StreamConverter"; }

  // Deepest nesting of arrays a body may carry.
  static constexpr int MaxDepth = 32;

  void WriteVariant(const Variant& Value);
  void WriteVariantArray(const Variant& Array);
  void WriteVariantByteArray(const Variant& Array);
  Variant ReadVariant();
  Variant ReadVariantArray();
  Variant ReadVariantByteArray();

  void WriteInt(Integer Value);
  void WriteString(const AnsiString& Value);
  void WriteFloat(Double Value);
  void WriteDateTime(TDateTime Value);
  void WriteWideString(const WideString& Value);
  Integer ReadInt();
  AnsiString ReadString();
  Double ReadFloat();
  TDateTime ReadDateTime();
  WideString ReadWideString();

 private:
  Int64 BytesLeft();
  void ReadBounds(const char* who, Int64 elementSize, Integer& low, Integer& high);

  TStream* stream_;
  int depth_ = 0;
};
