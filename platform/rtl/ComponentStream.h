// Reader of the class library's binary component stream (signature "TPF0"): one component
// with its published properties, parsed into a neutral tree. No object is created and no
// class is looked up: the caller takes from the tree what it knows.
//
// Taken: 8, 16 and 32-bit integers, short and long texts (wide and UTF-8 ones converted to
// Windows-1252), identifiers (the names the platform writes for enumeration values and
// component references, e.g. taRightJustify), false and true, and collections (items of
// properties, each optionally after an integer index). Anything else fails with
// EReadError: an empty identifier, other value kinds, child components, a filer prefix,
// lengths beyond the bytes left, nesting deeper than MaxComponentStreamDepth.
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

// Collections inside collection items, counted from the component's own properties.
constexpr int MaxComponentStreamDepth = 16;

struct TStreamProperty;

struct TStreamCollectionItem {
  bool HasIndex = false;
  Integer Index = 0;
  std::vector<TStreamProperty> Properties;
};

struct TStreamValue {
  enum TKind { svInteger, svString, svIdent, svBoolean, svCollection };
  TKind Kind = svInteger;
  Integer IntValue = 0;
  AnsiString Text;  // svString, svIdent
  bool BoolValue = false;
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
