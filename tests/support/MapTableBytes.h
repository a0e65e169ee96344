// The key/value table of the shared order map written out by hand, for tests that compare
// an area with the bytes it must hold.
#pragma once

#include <zlib.h>

#include "platform/db/MemTable.h"

namespace maptable {

inline const AnsiString kHeader = "\"Ident\",\"ValueA\",\"ValueB\",\r\n";

// One row: Ident, then ValueA and ValueB as they stand in the table (empty for Null).
inline AnsiString Row(const AnsiString& ident, const AnsiString& a, const AnsiString& b) {
  return "\"" + ident + "\"," + a + "," + b + ",\r\n";
}
// A text value (no quotes or escapes inside).
inline AnsiString Text(const AnsiString& v) { return "\"" + v + "\""; }
// A blob value in the table's six-bit text, quoted (its quotes doubled).
inline AnsiString Blob(const AnsiString& bytes) {
  AnsiString out = "\"";
  for (char c : EncodeBlobText(bytes)) out += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
  return out + "\"";
}

// Bytes compressed by zlib itself at level 1, as the map's "DATA" is.
inline AnsiString Zlib1(const AnsiString& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  AnsiString out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 1);
  out.resize(size);
  return out;
}

}  // namespace maptable
