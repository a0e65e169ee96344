// The platform's Variant: a value tagged with its VARTYPE code, variant arrays with
// bounds (byte arrays included), and the conversions between them and texts, which
// follow the process's number and date settings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

using TVarType = uint16_t;

// VARTYPE codes as the platform numbers them.
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

GLAS_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
GLAS_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
GLAS_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
GLAS_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);
GLAS_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);

// Currency travels inside a Variant as the platform stores it: an integer scaled by 10,000.
struct VarCurrency {
  int64_t scaled = 0;
};

// Marker for the date type, so that a TDateTime (a double) can be told from a Double.
struct VarDateTime {
  TDateTime value = 0;
};

class Variant;

// The body of a variant array: its bounds per dimension and the elements, stored in
// row order. Byte arrays keep their elements as raw bytes.
struct VarArrayData {
  TVarType elemType = varVariant;
  std::vector<std::pair<int32_t, int32_t>> bounds;  // (low, high) per dimension
  std::vector<Variant> items;                        // every element type but varByte
  std::vector<uint8_t> bytes;                        // varByte
};

class Variant {
 public:
  Variant() = default;
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept = default;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept = default;
  ~Variant() = default;

  Variant(bool v) : type_(varBoolean), int_(v ? 1 : 0) {}
  Variant(int8_t v) : type_(varShortInt), int_(v) {}
  Variant(uint8_t v) : type_(varByte), int_(v) {}
  Variant(int16_t v) : type_(varSmallint), int_(v) {}
  Variant(uint16_t v) : type_(varWord), int_(v) {}
  Variant(int32_t v) : type_(varInteger), int_(v) {}
  Variant(uint32_t v) : type_(varLongWord), int_(v) {}
  Variant(int64_t v) : type_(varInt64), int_(v) {}
  Variant(float v) : type_(varSingle), float_(v) {}
  Variant(double v) : type_(varDouble), float_(v) {}
  Variant(VarCurrency v) : type_(varCurrency), int_(v.scaled) {}
  Variant(VarDateTime v) : type_(varDate), float_(v.value) {}
  Variant(const char* v) : type_(varString), str_(v) {}
  Variant(AnsiString v) : type_(varString), str_(std::move(v)) {}
  Variant(WideString v) : type_(varOleStr), wstr_(std::move(v)) {}

  static Variant MakeNull();
  static Variant MakeArray(VarArrayData data);

  // VarType: the type code, with varArray for arrays.
  TVarType VType() const;
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsArray() const { return static_cast<bool>(array_); }

  // Conversions with the platform's rules; a value that cannot convert raises
  // EVariantTypeCastError, one out of range EVariantOverflowError.
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  TDateTime AsDate() const;
  int64_t AsCurrencyScaled() const;
  bool AsBoolean() const;
  AnsiString AsString() const;
  WideString AsOleStr() const;

  // Array access (one index per dimension).
  const VarArrayData& ArrayData() const;
  VarArrayData& ArrayData();
  Variant GetElement(std::initializer_list<int32_t> indices) const;
  void PutElement(std::initializer_list<int32_t> indices, const Variant& value);
  Variant operator[](int32_t index) const { return GetElement({index}); }

 private:
  TVarType type_ = varEmpty;
  int64_t int_ = 0;    // integer kinds, boolean, currency (scaled)
  double float_ = 0;   // single, double, date
  AnsiString str_;     // varString
  WideString wstr_;    // varOleStr
  std::unique_ptr<VarArrayData> array_;
};

// Free functions with the platform's names.
Variant Null();
Variant Unassigned();
TVarType VarType(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsArray(const Variant& v);
// Text of a value; Null and Empty give the empty text.
AnsiString VarToStr(const Variant& v);
// The value converted to the given type (a simple type, not an array).
Variant VarAsType(const Variant& v, TVarType type);
// Name of a type as used in the conversion messages ("Integer", "String", "Array Byte" ...).
AnsiString VarTypeAsText(TVarType type);

// A one-dimensional array per (low, high) pair given; raises
// EVariantArrayCreateError for a bad element type or bounds.
Variant VarArrayCreate(std::initializer_list<int32_t> bounds, TVarType elemType);
Variant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elemType);
// A variant array of element type variant, bounds 0..n-1.
Variant VarArrayOf(std::initializer_list<Variant> values);
int VarArrayDimCount(const Variant& v);
int32_t VarArrayLowBound(const Variant& v, int dim);
int32_t VarArrayHighBound(const Variant& v, int dim);
Variant VarArrayGet(const Variant& v, std::initializer_list<int32_t> indices);
void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int32_t> indices);

// ---- Arithmetic and comparison with explicit number settings ----------------------------
// A text operand reads as a number with the settings' decimal separator (EConvertError when
// it is none); '+' joins two texts; Null in arithmetic gives Null; Empty is 0 or ''.
// Integers stay integers (EIntOverflow beyond 64 bits); '/' always gives a double; div and
// mod truncate (EDivByZero for 0); and/or/xor are logical on two Booleans, bitwise otherwise.
enum class TVarOp { Add, Subtract, Multiply, Divide, IntDivide, Modulus, And, Or, Xor, Shl, Shr };
Variant VarBinaryOp(const Variant& a, const Variant& b, TVarOp op, const TFormatSettings& settings);
Variant VarNegate(const Variant& v, const TFormatSettings& settings);
Variant VarNot(const Variant& v, const TFormatSettings& settings);

// Text against number compares as numbers, two texts by bytes; Null equals only Null and
// has no order (vrNotEqual).
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b, const TFormatSettings& settings);

// Text of a value with the settings' separators for reals; Null and Empty give ''.
AnsiString VarToStr(const Variant& v, const TFormatSettings& settings);
