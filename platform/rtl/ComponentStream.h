// Reader and writer of the class library's binary component stream (signature "TPF0"):
// one component with its published properties, as a neutral tree. No object is created
// and no class is looked up: the caller takes from the tree what it knows.
//
// Taken: 8, 16, 32 and 64-bit integers, short and long texts (wide and UTF-8 ones
// converted to Windows-1252), identifiers (the names the platform writes for enumeration
// values and component references, e.g. taRightJustify), false and true, sets (a list of
// identifiers), plain lists of values, floating values (extended, double, single, date) and
// currency, and collections (items of properties, each optionally after an integer index).
// Anything else fails with EReadError: an empty identifier, other value kinds (binary,
// nil, null), child components, a filer prefix, lengths beyond the bytes left, lists and
// collections nested deeper than MaxComponentStreamDepth.
//
// The writer writes a tree back in the platform's encoding: each integer in the smallest
// of the 8, 16 and 32-bit kinds, texts up to 255 characters short and longer ones long,
// every other value in the kind the tree names. What the reader reads, the writer writes
// back to a stream that reads as the same tree.
#pragma once

#include <vector>

#include "platform/rtl/Classes.h"

// The value kinds of the stream, with the platform's numbers.
enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// Lists and collections inside each other, counted from the component's own properties.
constexpr int MaxComponentStreamDepth = 16;

struct TStreamProperty;

struct TStreamCollectionItem {
  bool HasIndex = false;
  Integer Index = 0;
  std::vector<TStreamProperty> Properties;
};

struct TStreamValue {
  enum TKind {
    svInteger,
    svString,
    svIdent,
    svBoolean,
    svCollection,
    svInt64,
    svFloat,
    svCurrency,
    svSet,
    svList
  };
  TKind Kind = svInteger;
  Integer IntValue = 0;
  Int64 Int64Value = 0;  // svInt64; svCurrency: the amount times 10000
  // svFloat: the value and the kind it is stored as (vaExtended, vaDouble, vaSingle or vaDate).
  long double FloatValue = 0;
  TValueType FloatType = vaExtended;
  AnsiString Text;  // svString, svIdent
  bool BoolValue = false;
  std::vector<AnsiString> Names;     // svSet: the identifiers of the elements, in stream order
  std::vector<TStreamValue> Values;  // svList
  std::vector<TStreamCollectionItem> Items;
};

struct TStreamProperty {
  AnsiString Name;
  TStreamValue Value;
};

struct TStreamComponent {
  AnsiString ClassName;
  AnsiString Name;
  std::vector<TStreamProperty> Properties;
};

// Answers whether Data begins with the signature "TPF0".
bool HasComponentSignature(const char* Data, size_t Size);
// Reads the component from the stream's position to its end; the signature comes first.
TStreamComponent ReadComponentStream(TStream* Stream);
TStreamComponent ReadComponentBytes(const char* Data, size_t Size);

// Writes the component at the stream's position. A name, class name or identifier longer
// than 255 characters, an empty one where the stream has no room for it, or a tree nested
// deeper than the reader takes raises EWriteError; nothing is written then.
void WriteComponentStream(TStream* Stream, const TStreamComponent& Component);
AnsiString WriteComponentBytes(const TStreamComponent& Component);
