/*
 * Encodes variants into a stream as little-endian integers and length-prefixed texts, and decodes
 * them again. Each variant starts with its type code, which decides what follows: nothing, a text,
 * or array bounds with the elements. Arrays and their elements call each other recursively, with a
 * depth count limiting the reader. Lengths and bounds are compared with the bytes left before
 * memory is claimed for them. Everything happens at the stream's current position, so reads must
 * mirror the order of the writes. A memory stream that grows with spare room is here too.
 */
#include "hostlink/UVariantStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- TFastMemoryStream ----------------------------------------------------------------

void TFastMemoryStream::SetCapacity(Int64 NewCapacity) {
  // Growth gets a reserve so that many small writes do not each reallocate: half the current
  // capacity, or 1 MiB once that has reached 1 MiB. A capacity of 1000 asked to hold 1200 becomes
  // 1700. Requests that do not grow are passed on exactly.
  Int64 current = Capacity();
  if (NewCapacity > current) {
    NewCapacity += current > 1048575 ? 1048576 : current / 2;
  }
  TMemoryStream::SetCapacity(NewCapacity);
}

// ---- TVariant2StreamConverter ------------------------------------------------------------

namespace {

// Raises the error of the depth guard and undoes its count when the reader leaves.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) {
    if (++depth_ > TVariant2StreamConverter::MaxDepth) {
      // A constructor that throws gets no destructor call, so the count must be taken back here,
      // or the converter would stay one level too deep.
      --depth_;
      throw EVariantStreamError("ReadVariant: arrays nested deeper than " +
                                IntToStr(TVariant2StreamConverter::MaxDepth) + " levels.");
    }
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

// A number text of a body: infinity and NaN have no text that a reader takes back, so
// they are neither written nor accepted (nor numbers beyond a double, such as "1,E455").
double FiniteFromText(const AnsiString& text) {
  const double v = static_cast<double>(StrToFloat(text));
  // Tested after the cast, so that a number lost in the narrowing to double is caught as well as
  // one parsed as infinite.
  if (!std::isfinite(v)) throw EVariantStreamError("ReadVariant: '" + text + "' is not a finite number.");
  return v;
}

void CheckFinite(long double v) {
  if (!std::isfinite(v)) throw EVariantError("WriteVariant: a number that is not finite cannot be written.");
}

}  // namespace

Int64 TVariant2StreamConverter::BytesLeft() {
  Int64 left = stream_->Size() - stream_->Position();
  // A position behind the end counts as nothing left, so the length checks never compare with a
  // negative number.
  return left < 0 ? 0 : left;
}

void TVariant2StreamConverter::WriteInt(Integer Value) {
  // The bytes are taken from an unsigned copy, lowest first, so the result does not depend on the
  // machine: -2 is written as FE FF FF FF.
  uint32_t u = static_cast<uint32_t>(Value);
  uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                  static_cast<uint8_t>(u >> 24)};
  stream_->WriteBuffer(b, 4);
}

Integer TVariant2StreamConverter::ReadInt() {
  uint8_t b[4];
  stream_->ReadBuffer(b, 4);
  // Each byte is widened to unsigned before the shift; a top byte of 128 or more shifted as an int
  // would run into the sign bit.
  return static_cast<Integer>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

void TVariant2StreamConverter::WriteString(const AnsiString& Value) {
  // The length prefix is a signed 32-bit integer, so a longer text has no valid prefix. An empty
  // text is just the prefix 0.
  if (Value.size() > static_cast<size_t>(INT32_MAX)) throw EWriteError("WriteString: text too long.");
  WriteInt(static_cast<Integer>(Value.size()));
  if (!Value.empty()) stream_->WriteBuffer(Value.data(), static_cast<Integer>(Value.size()));
}

AnsiString TVariant2StreamConverter::ReadString() {
  Integer len = ReadInt();
  if (len < 0) throw EVariantStreamError("ReadString: negative length " + IntToStr(len) + ".");
  Int64 left = BytesLeft();
  // Checked before the string is allocated: a prefix of 2000000000 with 10 bytes left raises here
  // instead of claiming that memory.
  if (len > left) {
    throw EVariantStreamError("ReadString: length " + IntToStr(len) + " exceeds the " + IntToStr(left) +
                              " bytes left.");
  }
  AnsiString s(static_cast<size_t>(len), '\0');
  if (len > 0) stream_->ReadBuffer(s.data(), len);
  return s;
}

void TVariant2StreamConverter::WriteFloat(Double Value) {
  // Comes before the write, so a refused number leaves the stream untouched.
  CheckFinite(Value);
  WriteString(FloatToStr(Value));
}
Double TVariant2StreamConverter::ReadFloat() { return FiniteFromText(ReadString()); }
void TVariant2StreamConverter::WriteDateTime(TDateTime Value) { WriteString(DateTimeToStr(Value)); }
TDateTime TVariant2StreamConverter::ReadDateTime() { return StrToDateTime(ReadString()); }
void TVariant2StreamConverter::WriteWideString(const WideString& Value) { WriteString(WideToAnsi(Value)); }
WideString TVariant2StreamConverter::ReadWideString() { return AnsiToWide(ReadString()); }

void TVariant2StreamConverter::WriteVariantArray(const Variant& Array) {
  if (VarArrayDimCount(Array) != 1) throw EVariantError("WriteVariantArray writes arrays of one dimension only.");
  Integer low = VarArrayLowBound(Array, 1);
  Integer high = VarArrayHighBound(Array, 1);
  // The number of dimensions, which ReadBounds requires to be 1. An array 0..2 is written as 1, 0,
  // 2 and then three variants.
  WriteInt(1);
  WriteInt(low);
  WriteInt(high);
  // The counter is 64 bits wide because high may be the largest Integer, where a 32-bit counter
  // would overflow before the loop ended.
  for (Int64 i = low; i <= high; ++i) WriteVariant(Array.GetElement({static_cast<int32_t>(i)}));
}

void TVariant2StreamConverter::WriteVariantByteArray(const Variant& Array) {
  if (VarArrayDimCount(Array) != 1) {
    throw EVariantError("WriteVariantByteArray writes arrays of one dimension only.");
  }
  const VarArrayData& data = Array.ArrayData();
  WriteInt(1);
  WriteInt(data.bounds[0].first);
  WriteInt(data.bounds[0].second);
  // The bytes follow raw, without a type code for each, which is why the reader counts 1 byte per
  // element here and 4 for variants.
  if (!data.bytes.empty()) stream_->WriteBuffer(data.bytes.data(), static_cast<Integer>(data.bytes.size()));
}

void TVariant2StreamConverter::WriteVariant(const Variant& Value) {
  TVarType type = VarType(Value);
  // The code goes out before the value is examined, so an error raised further down leaves it in
  // the stream.
  WriteInt(type);
  if (type & varArray) {
    if ((type & varTypeMask) == varByte) {
      WriteVariantByteArray(Value);
    } else {
      WriteVariantArray(Value);
    }
    return;
  }
  switch (type) {
    case varEmpty:
    case varNull:
      return;
    case varSingle:
    case varDouble:
    case varCurrency:
      CheckFinite(Value.AsDouble());
      // Carries 15 significant digits; a double that needs 16 or 17 comes back slightly changed.
      WriteString(FloatToStrF(static_cast<long double>(Value.AsDouble()), ffGeneral, 15, 0));
      return;
    case varDate:
      WriteString(DateTimeToStr(Value.AsDate()));
      return;
    case varOleStr:
      WriteString(WideToAnsi(Value.AsOleStr()));
      return;
    default:
      // Other types travel as their text, and the type code lets ReadVariant convert it back.
      WriteString(Value.AsString());
  }
}

void TVariant2StreamConverter::ReadBounds(const char* who, Int64 elementSize, Integer& low, Integer& high) {
  Integer dims = ReadInt();
  if (dims != 1) throw EVariantError(AnsiString(who) + " only supports one dimension.");
  low = ReadInt();
  high = ReadInt();
  // Computed in 64 bits, since the full Integer range has 4294967296 elements. Bounds 0..-1 give
  // 0, a valid empty array; 5..2 give -2 and are refused.
  Int64 count = static_cast<Int64>(high) - low + 1;
  if (count < 0) {
    throw EVariantStreamError(AnsiString(who) + ": bounds " + IntToStr(low) + ".." + IntToStr(high) + " are invalid.");
  }
  Int64 left = BytesLeft();
  // With 4 bytes per element, bounds 0..9 need at least 40 bytes left.
  if (count * elementSize > left) {
    throw EVariantStreamError(AnsiString(who) + ": " + IntToStr(count) + " elements exceed the " + IntToStr(left) +
                              " bytes left.");
  }
}

Variant TVariant2StreamConverter::ReadVariantArray() {
  // Counts this array until the function is left, by return or exception. The outermost array is
  // level 1; byte arrays hold no variants and need no guard.
  DepthGuard guard(depth_);
  Integer low, high;
  // Every element carries at least its 4-byte type code.
  ReadBounds("ReadVariantArray", 4, low, high);
  // Elements are added as they are read, so that memory follows the bytes that really
  // came and nested arrays cannot each claim the whole rest of the body up front.
  VarArrayData data;
  // Whatever element type the code named, the result is an array of variants, as each element
  // brings its own type.
  data.elemType = varVariant;
  data.bounds.emplace_back(low, high);
  Int64 count = static_cast<Int64>(high) - low + 1;
  data.items.reserve(static_cast<size_t>(std::min<Int64>(count, 1024)));
  for (Int64 i = 0; i < count; ++i) data.items.push_back(ReadVariant());
  return Variant::MakeArray(std::move(data));
}

Variant TVariant2StreamConverter::ReadVariantByteArray() {
  Integer low, high;
  ReadBounds("ReadVariantByteArray", 1, low, high);
  // Allocated in full at once, which is bounded because ReadBounds has found that many bytes in
  // the stream.
  Variant result = VarArrayCreate({low, high}, varByte);
  VarArrayData& data = result.ArrayData();
  if (!data.bytes.empty()) stream_->ReadBuffer(data.bytes.data(), static_cast<Integer>(data.bytes.size()));
  return result;
}

Variant TVariant2StreamConverter::ReadVariant() {
  Integer code = ReadInt();
  TVarType type = static_cast<TVarType>(code);
  // The narrowed type may be used only after this test: 65539 cut to 16 bits would pass as 3.
  if (code < 0 || code > 0xFFFF) {
    throw EVariantStreamError("ReadVariant: type code " + IntToStr(code) + " is invalid.");
  }
  if (type & varArray) {
    if ((type & varTypeMask) == varByte) return ReadVariantByteArray();
    return ReadVariantArray();
  }
  switch (type) {
    case varEmpty:
      // Empty and Null consist of the type code alone, the 4-byte minimum that ReadVariantArray
      // counts on.
      return Unassigned();
    case varNull:
      return Null();
    case varSingle:
    case varDouble:
    case varCurrency:
      // All three types come back as a double; single and currency are not restored.
      return Variant(FiniteFromText(ReadString()));
    case varDate:
      return Variant(VarDateTime{StrToDateTime(ReadString())});
    case varOleStr:
      return Variant(AnsiToWide(ReadString()));
    default:
      // The counterpart of the default case in WriteVariant: an integer 42 arrives as the text
      // "42" and is converted to the type its code names.
      return VarAsType(Variant(ReadString()), type);
  }
}
