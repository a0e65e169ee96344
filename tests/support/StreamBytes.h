// Builds the bytes of a binary stream piece by piece, little-endian, for tests of readers
// of binary formats (the component stream among them).
#pragma once

#include "platform/rtl/System.h"

struct StreamBytes {
  AnsiString s;
  StreamBytes& B(int b) {
    s += static_cast<char>(b);
    return *this;
  }
  StreamBytes& Raw(const AnsiString& t) {
    s += t;
    return *this;
  }
  // A length byte, then the text.
  StreamBytes& Short(const AnsiString& t) { return B(static_cast<int>(t.size())).Raw(t); }
  StreamBytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) B((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  // The component stream's signature, class name and object name.
  StreamBytes& Head(const AnsiString& cls = "TWrap", const AnsiString& name = "W") {
    return Raw("TPF0").Short(cls).Short(name);
  }
};
