// Writer of the binary component stream: the counterpart of the reader in ComponentStream.cpp.
#include <cstring>

#include "platform/rtl/ComponentStream.h"

namespace {

// Builds the whole stream in out_ and hands it over by move, so a tree that fails halfway raises
// EWriteError before any byte reaches the caller. Value, Properties and Nested carry the depth
// down the tree; the lists are closed by a zero byte, not preceded by a count.
class Writer {
 public:
  AnsiString Component(const TStreamComponent& c) {
    out_ = "TPF0";
    ShortText(c.ClassName, "class name");
    ShortText(c.Name, "component name");
    Properties(c.Properties, 0);
    Byte(vaNull);  // no child components
    return std::move(out_);
  }

 private:
  void Byte(int b) { out_ += static_cast<char>(b); }

  // Lowest byte first, whatever the byte order of the machine: 300 as two bytes gives 2C 01.
  void Unsigned(uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(static_cast<int>((v >> (8 * i)) & 0xFF));
  }

  // Takes the first n bytes as they lie in memory. For an extended n is 10, because the long
  // double may be padded to 12 or 16 bytes and the padding must stay out of the stream.
  template <class T>
  void Raw(T v, size_t n) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out_.append(bytes, n);
  }

  void ShortText(const AnsiString& t, const char* what) {
    if (t.size() > 255) throw EWriteError(AnsiString(what) + " longer than 255 characters");
    Byte(static_cast<int>(t.size()));
    out_ += t;
  }

  // Names that the reader would take for an end mark must not be empty.
  void Name(const AnsiString& t, const char* what) {
    // An empty name would be written as the length byte 0, the same byte that ends a property list
    // or a set, and the rest of the stream would be read out of step.
    if (t.empty()) throw EWriteError(AnsiString("Empty ") + what);
    ShortText(t, what);
  }

  // Picks the smallest signed kind that holds v: 127 becomes 02 7F, but 200 needs 03 C8 00. The
  // casts keep the two's complement bits, so -1 becomes 02 FF.
  void Integer32(Integer v) {
    if (v >= -128 && v <= 127) {
      Byte(vaInt8);
      Unsigned(static_cast<uint8_t>(v), 1);
    } else if (v >= -32768 && v <= 32767) {
      Byte(vaInt16);
      Unsigned(static_cast<uint16_t>(v), 2);
    } else {
      Byte(vaInt32);
      Unsigned(static_cast<uint32_t>(v), 4);
    }
  }

  void Properties(const std::vector<TStreamProperty>& list, int depth) {
    for (const TStreamProperty& p : list) {
      Name(p.Name, "property name");
      Value(p.Value, depth);
    }
    Byte(vaNull);
  }

  // The component's own properties are depth 0, so 16 levels of lists and collections pass and the
  // 17th raises.
  void Nested(int depth) {
    if (depth > MaxComponentStreamDepth) throw EWriteError("Lists or collections nested too deeply");
  }

  void Value(const TStreamValue& v, int depth) {
    switch (v.Kind) {
      case TStreamValue::svInteger:
        Integer32(v.IntValue);
        break;
      case TStreamValue::svString:
        if (v.Text.size() <= 255) {
          Byte(vaString);
          ShortText(v.Text, "text");
        } else {
          // The length field has four bytes but is held to the positive range of a signed 32-bit
          // integer.
          if (v.Text.size() > static_cast<size_t>(INT32_MAX)) throw EWriteError("Text too long");
          Byte(vaLString);
          Unsigned(v.Text.size(), 4);
          out_ += v.Text;
        }
        break;
      case TStreamValue::svIdent:
        Byte(vaIdent);
        Name(v.Text, "identifier");
        break;
      case TStreamValue::svBoolean:
        Byte(v.BoolValue ? vaTrue : vaFalse);
        break;
      case TStreamValue::svInt64:
      case TStreamValue::svCurrency:
        // Both kinds store the raw 64-bit number, without shrinking small ones; a currency of
        // 12.50 goes out as 125000.
        Byte(v.Kind == TStreamValue::svInt64 ? vaInt64 : vaCurrency);
        Unsigned(static_cast<uint64_t>(v.Int64Value), 8);
        break;
      case TStreamValue::svFloat:
        switch (v.FloatType) {
          case vaExtended:
            Byte(vaExtended);
            Raw(v.FloatValue, 10);
            break;
          case vaDouble:
          case vaDate:
            Byte(v.FloatType);
            Raw(static_cast<double>(v.FloatValue), 8);
            break;
          case vaSingle:
            Byte(vaSingle);
            Raw(static_cast<float>(v.FloatValue), 4);
            break;
          default:
            throw EWriteError("Invalid floating value kind " + IntToStr(v.FloatType));
        }
        break;
      case TStreamValue::svSet:
        Byte(vaSet);
        for (const AnsiString& name : v.Names) Name(name, "set element");
        // A zero length in place of the next element name ends the set.
        Byte(0);
        break;
      case TStreamValue::svList:
        Nested(depth + 1);
        Byte(vaList);
        for (const TStreamValue& item : v.Values) Value(item, depth + 1);
        Byte(vaNull);
        break;
      case TStreamValue::svCollection:
        Nested(depth + 1);
        Byte(vaCollection);
        for (const TStreamCollectionItem& item : v.Items) {
          // The index precedes the vaList that opens the item, so the kind byte tells a reader
          // whether one is present.
          if (item.HasIndex) Integer32(item.Index);
          Byte(vaList);
          Properties(item.Properties, depth + 1);
        }
        // Closes the collection; the zero that ends the last item's properties has already been
        // written by Properties.
        Byte(vaNull);
        break;
      default:
        throw EWriteError("Invalid value kind " + IntToStr(static_cast<int>(v.Kind)));
    }
  }

  AnsiString out_;
};

}  // namespace

AnsiString WriteComponentBytes(const TStreamComponent& Component) { return Writer().Component(Component); }

void WriteComponentStream(TStream* Stream, const TStreamComponent& Component) {
  // Encoding finishes before the stream is touched, which keeps the stream unchanged when the tree
  // is rejected.
  const AnsiString bytes = WriteComponentBytes(Component);
  Stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}
