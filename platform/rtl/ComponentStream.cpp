/*
 * Reads a component stored in the binary TPF0 format into a tree of plain values, without creating
 * the component or mapping its identifiers. ReadComponentStream collects the rest of a stream in
 * memory and hands it to ReadComponentBytes, which runs a Parser over it. The parser moves one
 * cursor forward and descends by recursion: a property list holds values, and a list or collection
 * value holds further values or property lists. Truncated or unsupported input ends in an
 * EReadError, so the caller gets no partial tree.
 */
#include "platform/rtl/ComponentStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Raw copies the ten stored bytes straight into a long double, which only works where its mantissa
// has 64 bits.
static_assert(std::numeric_limits<long double>::digits == 64, "extended values need the 80-bit format");

namespace {

// The cursor never passes end_: reads are checked by Need, and the bare steps over an end mark
// follow a Peek that has seen the byte. The input is not owned and must outlive the parser.
class Parser {
 public:
  Parser(const char* data, size_t size) : p_(reinterpret_cast<const uint8_t*>(data)), end_(p_ + size) {}

  TStreamComponent Component() {
    if (!HasComponentSignature(reinterpret_cast<const char*>(p_), Left()))
      throw EReadError("Invalid stream format");
    p_ += 4;
    // A filer prefix (inherited, inline, child position) belongs to forms made by a designer.
    if (Left() > 0 && (*p_ & 0xF0) == 0xF0) throw EReadError("Component prefixes are not supported");
    TStreamComponent c;
    c.ClassName = ShortText();
    c.Name = ShortText();
    c.Properties = Properties(0);
    // What follows the properties is the list of child components, which must be empty.
    if (Byte() != vaNull) throw EReadError("Child components are not supported");
    return c;
  }

 private:
  size_t Left() const { return static_cast<size_t>(end_ - p_); }

  void Need(size_t n) const {
    if (Left() < n) throw EReadError("Stream read error");
  }

  uint8_t Byte() {
    Need(1);
    return *p_++;
  }

  uint8_t Peek() const {
    Need(1);
    return *p_;
  }

  // Puts the lowest byte first whatever the machine's own order: the bytes 34 12 give 0x1234. The
  // result has room for 4 bytes, so n must not be larger.
  uint32_t Unsigned(size_t n) {
    Need(n);
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
    p_ += n;
    return v;
  }

  Int64 Signed64() {
    const uint64_t low = Unsigned(4);
    const uint64_t high = Unsigned(4);
    return static_cast<Int64>(low | (high << 32));
  }

  // Floating values are little-endian IEEE numbers, as on every platform we run on.
  template <class T>
  T Raw(size_t n) {
    Need(n);
    // Zeroed because a long double takes more room than the ten bytes copied into it.
    T v{};
    std::memcpy(&v, p_, n);
    p_ += n;
    return v;
  }

  AnsiString Bytes(size_t n) {
    Need(n);
    AnsiString s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

  AnsiString ShortText() { return Bytes(Byte()); }

  // A 32-bit length, refused when negative or beyond the bytes left (Unit bytes each).
  size_t Length(size_t unit) {
    const int32_t n = static_cast<int32_t>(Unsigned(4));
    // Dividing the rest avoids an overflowing product: with 5 bytes left and a unit of 2, a length
    // of 2 passes and 3 is refused. The test comes before memory is taken for the text.
    if (n < 0 || static_cast<size_t>(n) > Left() / unit) throw EReadError("Stream read error");
    return static_cast<size_t>(n);
  }

  std::vector<TStreamProperty> Properties(int depth) {
    std::vector<TStreamProperty> list;
    // The byte is either the end mark or the length of the next name, so it is only peeked at; the
    // step after the loop consumes the mark.
    while (Peek() != vaNull) {
      TStreamProperty prop;
      prop.Name = ShortText();
      if (prop.Name.empty()) throw EReadError("Invalid property name");
      prop.Value = Value(depth);
      list.push_back(std::move(prop));
    }
    ++p_;
    return list;
  }

  bool IsIntegerTag(uint8_t tag) const { return tag == vaInt8 || tag == vaInt16 || tag == vaInt32; }

  Integer IntegerOf(uint8_t tag) {
    switch (tag) {
      case vaInt8:
        // The signed casts carry the sign over: byte 0xFF gives -1, not 255.
        return static_cast<int8_t>(Byte());
      case vaInt16:
        return static_cast<int16_t>(Unsigned(2));
      default:
        return static_cast<int32_t>(Unsigned(4));
    }
  }

  TStreamValue Value(int depth) {
    TStreamValue v;
    const uint8_t tag = Byte();
    switch (tag) {
      case vaInt8:
      case vaInt16:
      case vaInt32:
        v.Kind = TStreamValue::svInteger;
        v.IntValue = IntegerOf(tag);
        break;
      case vaString:
        v.Kind = TStreamValue::svString;
        v.Text = ShortText();
        break;
      case vaLString:
        v.Kind = TStreamValue::svString;
        v.Text = Bytes(Length(1));
        break;
      case vaUTF8String:
        v.Kind = TStreamValue::svString;
        v.Text = Utf8ToAnsi(Bytes(Length(1)));
        break;
      case vaWString: {
        v.Kind = TStreamValue::svString;
        const size_t n = Length(2);
        WideString w(n, u'\0');
        for (size_t i = 0; i < n; ++i) w[i] = static_cast<char16_t>(Unsigned(2));
        v.Text = WideToAnsi(w);
        break;
      }
      case vaIdent:
        // Kept apart from texts: an identifier names a value, the reader of the tree maps it.
        v.Kind = TStreamValue::svIdent;
        v.Text = ShortText();
        if (v.Text.empty()) throw EReadError("Invalid identifier");
        break;
      case vaFalse:
      case vaTrue:
        v.Kind = TStreamValue::svBoolean;
        v.BoolValue = tag == vaTrue;
        break;
      case vaInt64:
        v.Kind = TStreamValue::svInt64;
        v.Int64Value = Signed64();
        break;
      case vaCurrency:
        v.Kind = TStreamValue::svCurrency;
        v.Int64Value = Signed64();
        break;
      case vaExtended:
        v.Kind = TStreamValue::svFloat;
        v.FloatValue = Raw<long double>(10);
        v.FloatType = vaExtended;
        break;
      case vaDouble:
      case vaDate:
        v.Kind = TStreamValue::svFloat;
        v.FloatValue = Raw<double>(8);
        // Dates are stored as doubles too; the kept tag lets the reader of the tree tell them
        // apart.
        v.FloatType = static_cast<TValueType>(tag);
        break;
      case vaSingle:
        v.Kind = TStreamValue::svFloat;
        v.FloatValue = Raw<float>(4);
        v.FloatType = vaSingle;
        break;
      case vaSet:
        v.Kind = TStreamValue::svSet;
        // Element names up to an empty one.
        for (AnsiString name = ShortText(); !name.empty(); name = ShortText()) v.Names.push_back(name);
        break;
      case vaList:
        v.Kind = TStreamValue::svList;
        // Tested before the recursion, so deeply nested input cannot exhaust the stack. Collection
        // items pass the same depth on to their properties, so mixed nesting is counted together.
        if (depth + 1 > MaxComponentStreamDepth) throw EReadError("Lists nested too deeply");
        while (Peek() != vaNull) v.Values.push_back(Value(depth + 1));
        ++p_;
        break;
      case vaCollection:
        v.Kind = TStreamValue::svCollection;
        if (depth + 1 > MaxComponentStreamDepth) throw EReadError("Collections nested too deeply");
        v.Items = Items(depth + 1);
        break;
      default:
        throw EReadError("Unsupported property value kind " + IntToStr(tag));
    }
    return v;
  }

  std::vector<TStreamCollectionItem> Items(int depth) {
    std::vector<TStreamCollectionItem> items;
    while (Peek() != vaNull) {
      TStreamCollectionItem item;
      const uint8_t tag = Byte();
      // An item is an optional index, the list tag and then its properties with their own end
      // mark; one more mark ends the collection.
      if (IsIntegerTag(tag)) {
        item.HasIndex = true;
        item.Index = IntegerOf(tag);
        if (Byte() != vaList) throw EReadError("Invalid stream format");
      } else if (tag != vaList) {
        throw EReadError("Invalid stream format");
      }
      item.Properties = Properties(depth);
      items.push_back(std::move(item));
    }
    ++p_;
    return items;
  }

  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

bool HasComponentSignature(const char* Data, size_t Size) {
  return Size >= 4 && std::memcmp(Data, "TPF0", 4) == 0;
}

TStreamComponent ReadComponentBytes(const char* Data, size_t Size) { return Parser(Data, Size).Component(); }

TStreamComponent ReadComponentStream(TStream* Stream) {
  const Int64 left = Stream->Size() - Stream->Position();
  if (left > INT32_MAX) throw EReadError("Stream read error");
  AnsiString bytes(static_cast<size_t>(std::max<Int64>(left, 0)), '\0');
  if (!bytes.empty()) {
    // A short read is no error yet: the bytes are cut to what came, and the parser reports what it
    // lacks.
    const Integer got = Stream->Read(bytes.data(), static_cast<Integer>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<Integer>(got, 0)));
  }
  return ReadComponentBytes(bytes.data(), bytes.size());
}
