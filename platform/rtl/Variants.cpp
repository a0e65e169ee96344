/*
 * Converts, indexes, combines and compares values that carry a type tag, with the payload in int_,
 * float_, str_, wstr_ or an owned array_. The As methods turn a scalar into a C++ value; VarAsType
 * builds on them to make a Variant of a requested type, and PutElement uses it to keep typed
 * arrays uniform. Operators settle Null, text and Boolean cases first, then reduce both sides to a
 * VarNumber and work in 64-bit integers or doubles. The members parse and print text without
 * settings, whereas the operators and one VarToStr take the caller's settings for floating-point
 * text.
 */
#include "platform/rtl/Variants.h"

#include <cstdint>
#include <cmath>
#include <limits>

#include "platform/rtl/Math.h"

namespace {

// A Currency payload in int_ counts ten-thousandths: 1.5 is stored as 15000.
constexpr double kCurrencyScale = 10000.0;

[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Variante des Typs (" + VarTypeAsText(from) + ") konnte nicht in Typ (" +
                              VarTypeAsText(to) + ") konvertiert werden");
}

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError("Überlauf bei der Konvertierung einer Variante des Typs (" + VarTypeAsText(from) +
                              ") in Typ (" + VarTypeAsText(to) + ")");
}

[[noreturn]] void BadIndex() {
  throw EVariantBadIndexError("Variant- oder sicherer Array-Index außerhalb des gültigen Bereichs");
}

[[noreturn]] void NotAnArray() { throw EVariantInvalidArgError("Variante ist kein Array"); }

// Types whose int_ is the plain number. Boolean and Currency use int_ as well but are left out,
// because True converts to -1 and Currency must be divided by its scale.
bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

// VarArrayCreate uses this to decide which element types a typed array may have; it excludes Empty
// and Null itself and admits varVariant separately.
bool IsSimpleType(TVarType t) {
  return t == varEmpty || t == varNull || IsIntegerType(t) || t == varSingle || t == varDouble || t == varCurrency ||
         t == varDate || t == varOleStr || t == varBoolean || t == varString;
}

// Rounds half to even, as the platform rounds floats into integers; false when the
// value is no finite number inside the 64-bit range.
bool RoundToInt64(double d, int64_t& out) {
  if (!std::isfinite(d)) return false;
  double r = std::nearbyint(d);  // default rounding mode is to nearest, ties to even
  // The upper limit is excluded because 2^63 itself does not fit, and no double lies between the
  // largest int64_t and it. Out stays untouched when the answer is false.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
  out = static_cast<int64_t>(r);
  return true;
}

// Types without a case, varInt64 among them, accept every value, so only integer types make sense
// here.
bool InRange(int64_t v, TVarType t) {
  switch (t) {
    case varSmallint:
      return v >= INT16_MIN && v <= INT16_MAX;
    case varInteger:
      return v >= INT32_MIN && v <= INT32_MAX;
    case varShortInt:
      return v >= INT8_MIN && v <= INT8_MAX;
    case varByte:
      return v >= 0 && v <= UINT8_MAX;
    case varWord:
      return v >= 0 && v <= UINT16_MAX;
    case varLongWord:
      return v >= 0 && v <= static_cast<int64_t>(UINT32_MAX);
    default:
      return true;
  }
}

// The cast selects the Variant constructor and with it the resulting type. It would silently drop
// high bits, so a caller must have checked the value with InRange.
Variant IntegerOfType(int64_t v, TVarType t) {
  switch (t) {
    case varSmallint:
      return Variant(static_cast<int16_t>(v));
    case varInteger:
      return Variant(static_cast<int32_t>(v));
    case varShortInt:
      return Variant(static_cast<int8_t>(v));
    case varByte:
      return Variant(static_cast<uint8_t>(v));
    case varWord:
      return Variant(static_cast<uint16_t>(v));
    case varLongWord:
      return Variant(static_cast<uint32_t>(v));
    default:
      return Variant(static_cast<int64_t>(v));
  }
}

// The default value an element of a new typed array holds.
Variant DefaultOfType(TVarType t) {
  // An element type without a case, such as varVariant, gets an unassigned Variant.
  if (IsIntegerType(t)) return IntegerOfType(0, t);
  switch (t) {
    case varSingle:
      return Variant(0.0f);
    case varDouble:
      return Variant(0.0);
    case varCurrency:
      return Variant(VarCurrency{0});
    case varDate:
      return Variant(VarDateTime{0});
    case varOleStr:
      return Variant(WideString());
    case varBoolean:
      return Variant(false);
    case varString:
      return Variant(AnsiString());
    default:
      return Variant();
  }
}

// Maps the indices to a position with the last one varying fastest. With bounds 1..2 and 0..2,
// indices (2, 1) give 1 and then 1 * 3 + 1 = 4. A dimension of length zero rejects every index.
size_t FlatIndex(const VarArrayData& a, std::initializer_list<int32_t> indices) {
  if (indices.size() != a.bounds.size()) BadIndex();
  size_t flat = 0;
  size_t dim = 0;
  for (int32_t i : indices) {
    auto [lo, hi] = a.bounds[dim++];
    if (i < lo || i > hi) BadIndex();
    // Widened before subtracting, since the distance between two int32_t bounds can exceed 32
    // bits.
    size_t extent = static_cast<size_t>(static_cast<int64_t>(hi) - lo + 1);
    flat = flat * extent + static_cast<size_t>(static_cast<int64_t>(i) - lo);
  }
  return flat;
}

}  // namespace

// ---- Variant ------------------------------------------------------------------------

Variant::Variant(const Variant& other)
    : type_(other.type_),
      int_(other.int_),
      float_(other.float_),
      str_(other.str_),
      wstr_(other.wstr_),
      array_(other.array_ ? std::make_unique<VarArrayData>(*other.array_) : nullptr) {}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // The copy, with its own array, is complete before *this changes, so a failed allocation
    // leaves the old value in place.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant Variant::MakeNull() {
  Variant v;
  v.type_ = varNull;
  return v;
}

Variant Variant::MakeArray(VarArrayData data) {
  Variant v;
  // Must be read before data is moved from in the next statement.
  v.type_ = data.elemType;
  v.array_ = std::make_unique<VarArrayData>(std::move(data));
  return v;
}

// An array reports its element type with the varArray flag, so comparing the result with a plain
// type such as varByte fails for an array of Byte.
TVarType Variant::VType() const { return array_ ? static_cast<TVarType>(array_->elemType | varArray) : type_; }

// Floats round half to even, so 2.5 gives 2 and 3.5 gives 4. Null has no case and ends in a cast
// error, while Empty counts as 0.
int64_t Variant::AsInt64() const {
  if (array_) CastError(VType(), varInt64);
  int64_t out = 0;
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      // True is -1, all bits set, as the bitwise operators expect.
      return int_ ? -1 : 0;
    case varCurrency:
      if (!RoundToInt64(static_cast<double>(int_) / kCurrencyScale, out)) OverflowError(type_, varInt64);
      return out;
    case varSingle:
    case varDouble:
    case varDate:
      if (!RoundToInt64(float_, out)) OverflowError(type_, varInt64);
      return out;
    case varString:
    case varOleStr: {
      AnsiString s = AsString();
      // Integer text is tried first because a detour through double would lose digits beyond 2^53.
      // Other numeric text is rounded, and one too large for 64 bits is an overflow rather than a
      // cast error.
      if (TryStrToInt64(s, out)) return out;
      Extended d = 0;
      if (TryStrToFloat(s, d)) {
        if (!RoundToInt64(static_cast<double>(d), out)) OverflowError(type_, varInt64);
        return out;
      }
      CastError(type_, varInt64);
    }
    default:
      if (IsIntegerType(type_)) return int_;
      CastError(type_, varInt64);
  }
}

int32_t Variant::AsInteger() const {
  int64_t v;
  // AsInt64 would name Int64 as the target in its message; catching and throwing again reports
  // Integer, the type the caller asked for.
  try {
    v = AsInt64();
  } catch (const EVariantTypeCastError&) {
    CastError(VType(), varInteger);
  } catch (const EVariantOverflowError&) {
    OverflowError(VType(), varInteger);
  }
  // A value such as 3000000000 passes AsInt64 and is only stopped here.
  if (!InRange(v, varInteger)) OverflowError(VType(), varInteger);
  return static_cast<int32_t>(v);
}

// Follows the same cases as AsInt64 but without rounding to whole numbers. Integers beyond 2^53
// may lose their lowest digits.
double Variant::AsDouble() const {
  if (array_) CastError(VType(), varDouble);
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      return int_ ? -1 : 0;
    case varCurrency:
      return static_cast<double>(int_) / kCurrencyScale;
    case varSingle:
    case varDouble:
    case varDate:
      return float_;
    case varString:
    case varOleStr: {
      Extended d = 0;
      if (!TryStrToFloat(AsString(), d)) CastError(type_, varDouble);
      return static_cast<double>(d);
    }
    default:
      if (IsIntegerType(type_)) return static_cast<double>(int_);
      CastError(type_, varDouble);
  }
}

TDateTime Variant::AsDate() const {
  if (array_) CastError(VType(), varDate);
  // Text is read as a date, not as a number. Other types go through AsDouble and count as days.
  if (type_ == varString || type_ == varOleStr) {
    TDateTime d = 0;
    if (!TryStrToDateTime(AsString(), d)) CastError(type_, varDate);
    return d;
  }
  try {
    return AsDouble();
  } catch (const EVariantTypeCastError&) {
    CastError(type_, varDate);
  }
}

int64_t Variant::AsCurrencyScaled() const {
  // Returned as stored, since passing through double could change large amounts.
  if (type_ == varCurrency && !array_) return int_;
  double d;
  try {
    d = AsDouble();
  } catch (const EVariantTypeCastError&) {
    CastError(VType(), varCurrency);
  }
  int64_t out = 0;
  // Scaling comes before rounding, so four decimals survive: 1.5 becomes 15000. NaN, infinities
  // and results beyond 64 bits raise an overflow.
  if (!RoundToInt64(d * kCurrencyScale, out)) OverflowError(VType(), varCurrency);
  return out;
}

bool Variant::AsBoolean() const {
  if (array_) CastError(VType(), varBoolean);
  switch (type_) {
    case varEmpty:
      return false;
    case varCurrency:
      return int_ != 0;
    case varSingle:
    case varDouble:
    case varDate:
      return float_ != 0;
    case varBoolean:
      return int_ != 0;
    case varString:
    case varOleStr: {
      AnsiString s = AsString();
      // The two words are tried before the number, so "True" and "False" work as well as numeric
      // text, where anything but zero is true. Other text is a cast error.
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      Extended d = 0;
      if (TryStrToFloat(s, d)) return d != 0;
      CastError(type_, varBoolean);
    }
    default:
      if (IsIntegerType(type_)) return int_ != 0;
      CastError(type_, varBoolean);
  }
}

AnsiString Variant::AsString() const {
  if (array_) CastError(VType(), varString);
  switch (type_) {
    case varEmpty:
      return AnsiString();
    case varBoolean:
      return int_ ? "True" : "False";
    case varCurrency:
      // Divides in Extended, which where it is wider than double keeps digits of large amounts
      // that AsDouble would round away.
      return FloatToStr(static_cast<Extended>(int_) / 10000.0L);
    case varSingle:
    case varDouble:
      return FloatToStr(static_cast<Extended>(float_));
    case varDate:
      return DateTimeToStr(float_);
    case varString:
      return str_;
    case varOleStr:
      return WideToAnsi(wstr_);
    default:
      // Null arrives here and raises a cast error; VarToStr is the variant of this conversion that
      // accepts it.
      if (IsIntegerType(type_)) return IntToStr(int_);
      CastError(type_, varString);
  }
}

WideString Variant::AsOleStr() const {
  // Wide text must not take the path below, because AsString turns characters outside Windows-1252
  // into '?'.
  if (type_ == varOleStr && !array_) return wstr_;
  try {
    return AnsiToWide(AsString());
  } catch (const EVariantTypeCastError&) {
    CastError(VType(), varOleStr);
  }
}

const VarArrayData& Variant::ArrayData() const {
  // Both overloads throw for a scalar, so callers use the reference without testing. It lasts only
  // while this Variant keeps its array.
  if (!array_) NotAnArray();
  return *array_;
}

VarArrayData& Variant::ArrayData() {
  if (!array_) NotAnArray();
  return *array_;
}

Variant Variant::GetElement(std::initializer_list<int32_t> indices) const {
  const VarArrayData& a = ArrayData();
  size_t i = FlatIndex(a, indices);
  // Byte arrays keep their elements in bytes and leave items empty; other element types do the
  // reverse. PutElement must make the same choice.
  if (a.elemType == varByte) return Variant(a.bytes[i]);
  return a.items[i];
}

void Variant::PutElement(std::initializer_list<int32_t> indices, const Variant& value) {
  VarArrayData& a = ArrayData();
  size_t i = FlatIndex(a, indices);
  if (a.elemType == varByte) {
    // The conversion finishes before the store, so a value like 300, which overflows a Byte,
    // leaves the old element in place.
    a.bytes[i] = static_cast<uint8_t>(VarAsType(value, varByte).AsInt64());
  } else if (a.elemType == varVariant) {
    // Elements of type Variant take the value unconverted, including Null or another array.
    a.items[i] = value;
  } else {
    a.items[i] = VarAsType(value, a.elemType);
  }
}

// ---- Free functions -----------------------------------------------------------------

Variant Null() { return Variant::MakeNull(); }
Variant Unassigned() { return Variant(); }
TVarType VarType(const Variant& v) { return v.VType(); }
bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
bool VarIsNull(const Variant& v) { return v.IsNull(); }
bool VarIsArray(const Variant& v) { return v.IsArray(); }

AnsiString VarToStr(const Variant& v) {
  // Null becomes empty text here, where AsString would throw.
  if (v.IsNull()) return AnsiString();
  return v.AsString();
}

// Returns a Variant of exactly the requested type or throws. varVariant means "any type" and hands
// the value back unchanged.
Variant VarAsType(const Variant& v, TVarType type) {
  if (v.IsArray()) {
    // An array is only returned as it is; its elements are not converted to another type.
    if (type == v.VType() || type == varVariant) return v;
    CastError(v.VType(), type);
  }
  if (type == varVariant || type == v.VType()) return v;
  // Among the other types, Null can only become Empty; a conversion to a value type is a cast
  // error.
  if (v.IsNull() && type != varEmpty) {
    if (type == varNull) return v;
    CastError(varNull, type);
  }
  if (IsIntegerType(type)) {
    int64_t i;
    // Errors are thrown again so that the message names the requested type instead of Int64.
    try {
      i = v.AsInt64();
    } catch (const EVariantTypeCastError&) {
      CastError(v.VType(), type);
    } catch (const EVariantOverflowError&) {
      OverflowError(v.VType(), type);
    }
    // AsInt64 only guarantees 64 bits, and IntegerOfType would cut the rest: 300 as varByte would
    // turn into 44 without this test.
    if (!InRange(i, type)) OverflowError(v.VType(), type);
    return IntegerOfType(i, type);
  }
  switch (type) {
    case varEmpty:
      return Variant();
    case varNull:
      return Null();
    case varSingle: {
      double d = v.AsDouble();
      // Only finite values can overflow, for example 1e39. Infinity and NaN exist in float too and
      // pass through.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) OverflowError(v.VType(), type);
      return Variant(static_cast<float>(d));
    }
    case varDouble:
      return Variant(v.AsDouble());
    case varCurrency:
      return Variant(VarCurrency{v.AsCurrencyScaled()});
    case varDate:
      return Variant(VarDateTime{v.AsDate()});
    case varOleStr:
      return Variant(v.AsOleStr());
    case varBoolean:
      return Variant(v.AsBoolean());
    case varString:
      return Variant(v.AsString());
    default:
      CastError(v.VType(), type);
  }
}

AnsiString VarTypeAsText(TVarType type) {
  // The array flag becomes a prefix and is masked off for the lookup, so an array of Byte reads
  // "Array Byte". Unlisted types print as '$' and four hex digits.
  AnsiString prefix = (type & varArray) ? "Array " : "";
  switch (type & varTypeMask) {
    case varEmpty: return prefix + "Empty";
    case varNull: return prefix + "Null";
    case varSmallint: return prefix + "Smallint";
    case varInteger: return prefix + "Integer";
    case varSingle: return prefix + "Single";
    case varDouble: return prefix + "Double";
    case varCurrency: return prefix + "Currency";
    case varDate: return prefix + "Date";
    case varOleStr: return prefix + "OleStr";
    case varDispatch: return prefix + "Dispatch";
    case varError: return prefix + "Error";
    case varBoolean: return prefix + "Boolean";
    case varVariant: return prefix + "Variant";
    case varUnknown: return prefix + "Unknown";
    case varShortInt: return prefix + "ShortInt";
    case varByte: return prefix + "Byte";
    case varWord: return prefix + "Word";
    case varLongWord: return prefix + "LongWord";
    case varInt64: return prefix + "Int64";
    case varString: return prefix + "String";
    default: return prefix + "$" + IntToHex(type & varTypeMask, 4);
  }
}

// Bounds come as low/high pairs, one per dimension: {0, 2, 1, 4} makes 3 * 4 = 12 elements. Each
// failed check throws the same creation error.
Variant VarArrayCreate(const std::vector<int32_t>& bounds, TVarType elemType) {
  const char* kCreateError = "Fehler beim Erzeugen eines Variant- oder sicheren Arrays";
  if (bounds.empty() || bounds.size() % 2 != 0) throw EVariantArrayCreateError(kCreateError);
  if (elemType != varVariant && (!IsSimpleType(elemType) || elemType == varEmpty || elemType == varNull)) {
    throw EVariantArrayCreateError(kCreateError);
  }
  VarArrayData data;
  data.elemType = elemType;
  int64_t total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    // Computed in 64 bits because the full int32_t range has 2^32 members. A high bound one below
    // the low one gives zero elements and is allowed.
    int64_t count = static_cast<int64_t>(bounds[i + 1]) - bounds[i] + 1;
    if (count < 0) throw EVariantArrayCreateError(kCreateError);
    total *= count;
    // Checking after every dimension keeps total below 2^31, so the next product with a count of
    // at most 2^32 still fits in int64_t.
    if (total > INT32_MAX) throw EVariantArrayCreateError(kCreateError);
    data.bounds.emplace_back(bounds[i], bounds[i + 1]);
  }
  if (elemType == varByte) {
    data.bytes.assign(static_cast<size_t>(total), 0);
  } else {
    data.items.assign(static_cast<size_t>(total), DefaultOfType(elemType));
  }
  return Variant::MakeArray(std::move(data));
}

Variant VarArrayCreate(std::initializer_list<int32_t> bounds, TVarType elemType) {
  return VarArrayCreate(std::vector<int32_t>(bounds), elemType);
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  VarArrayData data;
  data.elemType = varVariant;
  // Indices start at 0. An empty list gives the bounds 0..-1, and FlatIndex then rejects every
  // index.
  data.bounds.emplace_back(0, static_cast<int32_t>(values.size()) - 1);
  data.items.assign(values.begin(), values.end());
  return Variant::MakeArray(std::move(data));
}

// A scalar has 0 dimensions, whereas the two bound functions below throw for it.
int VarArrayDimCount(const Variant& v) { return v.IsArray() ? static_cast<int>(v.ArrayData().bounds.size()) : 0; }

int32_t VarArrayLowBound(const Variant& v, int dim) {
  const VarArrayData& a = v.ArrayData();
  // Dimensions are numbered from 1, hence the test against 1 and the subtraction when indexing.
  if (dim < 1 || static_cast<size_t>(dim) > a.bounds.size()) BadIndex();
  return a.bounds[dim - 1].first;
}

int32_t VarArrayHighBound(const Variant& v, int dim) {
  const VarArrayData& a = v.ArrayData();
  if (dim < 1 || static_cast<size_t>(dim) > a.bounds.size()) BadIndex();
  return a.bounds[dim - 1].second;
}

Variant VarArrayGet(const Variant& v, std::initializer_list<int32_t> indices) { return v.GetElement(indices); }

void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int32_t> indices) {
  v.PutElement(indices, value);
}

// ---- Arithmetic and comparison with explicit settings ----------------------------------

namespace {

bool IsTextType(TVarType t) { return t == varString || t == varOleStr; }

// An operand reduced to a number: isInt tells whether i or d holds it. The defaults make an
// integer 0, which is what Empty counts as.
struct VarNumber {
  bool isInt = true;
  int64_t i = 0;
  double d = 0;
  double AsDouble() const { return isInt ? static_cast<double>(i) : d; }
};

// Callers deal with Null first, since it would reach AsDouble at the end and throw. Arrays take
// that way too and raise a cast error.
VarNumber NumberOf(const Variant& v, const TFormatSettings& settings) {
  const TVarType t = v.VType();
  if (t == varEmpty) return {};
  if (t == varBoolean) return {true, v.AsBoolean() ? -1 : 0, 0};
  if (IsIntegerType(t)) return {true, v.AsInt64(), 0};
  if (IsTextType(t)) {
    const AnsiString text = v.AsString();
    int64_t i = 0;
    // Whole-number text stays an integer, so "7" times 2 is computed exactly and gives Integer 14
    // rather than a Double.
    if (TryStrToInt64(text, i)) return {true, i, 0};
    // A text beyond the double range is no number a Variant can hold.
    return {false, 0, CheckedResult(static_cast<double>(StrToFloat(text, settings)))};
  }
  return {false, 0, v.AsDouble()};
}

[[noreturn]] void IntOverflow() { throw EIntOverflow("Integer-Überlauf"); }

// Sums are computed in 64 bits and then take the smallest of two types: 2147483647 + 1 returns an
// Int64, while a result within 32 bits returns an Integer.
Variant IntValue(int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
  return Variant(v);
}

int64_t IntOperand(const VarNumber& n) { return n.isInt ? n.i : static_cast<int64_t>(Round(n.d)); }

}  // namespace

Variant VarBinaryOp(const Variant& a, const Variant& b, TVarOp op, const TFormatSettings& settings) {
  // Null on either side wins over every other rule, even the text and zero-divisor cases below.
  if (a.IsNull() || b.IsNull()) return Null();
  const TVarType ta = a.VType(), tb = b.VType();
  // Joins only when both sides are text or Empty and at least one is text: "1" + "2" is "12", but
  // "1" + 2 is 3. Two Empty operands go on to the numbers and give 0.
  if (op == TVarOp::Add && (IsTextType(ta) || ta == varEmpty) && (IsTextType(tb) || tb == varEmpty) &&
      (IsTextType(ta) || IsTextType(tb)))
    return Variant(a.AsString() + b.AsString());
  // Two Booleans give a Boolean. If only one side is Boolean, the operation runs bitwise on
  // integers with True as -1.
  if ((op == TVarOp::And || op == TVarOp::Or || op == TVarOp::Xor) && ta == varBoolean && tb == varBoolean) {
    const bool x = a.AsBoolean(), y = b.AsBoolean();
    return Variant(op == TVarOp::And ? (x && y) : op == TVarOp::Or ? (x || y) : (x != y));
  }
  const VarNumber x = NumberOf(a, settings), y = NumberOf(b, settings);
  int64_t r = 0;
  switch (op) {
    case TVarOp::Add:
    case TVarOp::Subtract:
    case TVarOp::Multiply:
      // Exact integer arithmetic needs integers on both sides; a single double moves the whole
      // operation to the checked double functions.
      if (x.isInt && y.isInt) {
        const bool over = op == TVarOp::Add        ? __builtin_add_overflow(x.i, y.i, &r)
                          : op == TVarOp::Subtract ? __builtin_sub_overflow(x.i, y.i, &r)
                                                   : __builtin_mul_overflow(x.i, y.i, &r);
        if (over) IntOverflow();
        return IntValue(r);
      }
      if (op == TVarOp::Add) return Variant(CheckedAdd(x.AsDouble(), y.AsDouble()));
      if (op == TVarOp::Subtract) return Variant(CheckedSub(x.AsDouble(), y.AsDouble()));
      return Variant(CheckedMul(x.AsDouble(), y.AsDouble()));
    case TVarOp::Divide:
      // Divides as doubles even for two integers, so 7 / 2 is 3.5; IntDivide gives 3.
      return Variant(CheckedDiv(x.AsDouble(), y.AsDouble()));
    case TVarOp::IntDivide:
    case TVarOp::Modulus: {
      const int64_t p = IntOperand(x), q = IntOperand(y);
      if (q == 0) throw EDivByZero("Division durch Null");
      // This quotient is 2^63 and does not fit, and in C++ both / and % are undefined for the
      // pair. The remainder is therefore given as 0 and the quotient raises an overflow.
      if (p == INT64_MIN && q == -1) {
        if (op == TVarOp::Modulus) return IntValue(0);
        IntOverflow();
      }
      return IntValue(op == TVarOp::IntDivide ? p / q : p % q);
    }
    case TVarOp::And:
      return IntValue(IntOperand(x) & IntOperand(y));
    case TVarOp::Or:
      return IntValue(IntOperand(x) | IntOperand(y));
    case TVarOp::Xor:
      return IntValue(IntOperand(x) ^ IntOperand(y));
    case TVarOp::Shl:
    case TVarOp::Shr: {
      // Unsigned, so a right shift fills with zeros: -1 shifted right by 1 gives
      // 9223372036854775807, not -1.
      const uint64_t p = static_cast<uint64_t>(IntOperand(x));
      // Masking keeps the count within 0..63, as shifting a 64-bit value further is undefined in
      // C++. A count of 64 thus shifts by 0.
      const int count = static_cast<int>(IntOperand(y) & 63);
      return IntValue(static_cast<int64_t>(op == TVarOp::Shl ? p << count : p >> count));
    }
  }
  return Variant();
}

Variant VarNegate(const Variant& v, const TFormatSettings& settings) {
  if (v.IsNull()) return Null();
  const VarNumber n = NumberOf(v, settings);
  if (n.isInt) {
    // The smallest 64-bit integer has no positive counterpart, so negating it would overflow.
    if (n.i == INT64_MIN) IntOverflow();
    return IntValue(-n.i);
  }
  return Variant(-n.d);
}

Variant VarNot(const Variant& v, const TFormatSettings& settings) {
  if (v.IsNull()) return Null();
  // A Boolean is inverted logically and stays Boolean; numbers have all their bits flipped, so 5
  // becomes -6.
  if (v.VType() == varBoolean) return Variant(!v.AsBoolean());
  return IntValue(~IntOperand(NumberOf(v, settings)));
}

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b, const TFormatSettings& settings) {
  // Null equals only Null. Against anything else the answer is "not equal", with no order between
  // the two.
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
  const TVarType ta = a.VType(), tb = b.VType();
  auto order = [](auto x, auto y) { return x < y ? vrLessThan : y < x ? vrGreaterThan : vrEqual; };
  // Text is compared as text only with text or Empty, which counts as "". With a number on one
  // side both are compared as numbers, so "10" against 9 is greater.
  if ((IsTextType(ta) || ta == varEmpty) && (IsTextType(tb) || tb == varEmpty)) {
    const int c = CompareStr(a.AsString(), b.AsString());
    return order(c, 0);
  }
  const VarNumber x = NumberOf(a, settings), y = NumberOf(b, settings);
  // Integers are compared directly because large ones may become equal once converted to double.
  if (x.isInt && y.isInt) return order(x.i, y.i);
  return order(x.AsDouble(), y.AsDouble());
}

// Only floats, Currency and dates are formatted here with the given settings; the other types,
// Null included, go to the overload without settings.
AnsiString VarToStr(const Variant& v, const TFormatSettings& settings) {
  switch (v.VType()) {
    case varSingle:
    case varDouble:
      return FloatToStr(v.AsDouble(), settings);
    case varCurrency:
      return FloatToStr(static_cast<Extended>(v.AsCurrencyScaled()) / 10000.0L, settings);
    case varDate: {
      // Only days of the calendar's years have a date text.
      const TDateTime d = v.AsDate();
      // Both limits are exclusive, so the last day is still accepted with its time fraction.
      // Values outside print as plain numbers.
      if (d > -693594 && d < 2958466) return FormatDateTime("c", d, settings);
      return FloatToStr(d, settings);
    }
    default:
      return VarToStr(v);
  }
}
