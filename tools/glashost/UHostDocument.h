// The document the host simulator hands over in the shared order map: the key/value table
// with the document context, and the reading of the area once the module is done.
#pragma once

#include <vector>

#include "platform/rtl/Classes.h"

// The area's size and the position-row columns, as host and module agree on them.
constexpr Integer HostMapSize = 1000000;
extern const char* const PositionRowColumns[16];

struct THostMapRow {
  AnsiString Ident;
  bool HasA = false;  // ValueA is Null otherwise
  AnsiString ValueA;
  bool HasB = false;  // ValueB is Null otherwise
  AnsiString ValueB;
};

class THostDocument {
 public:
  // Sets ValueB of Ident, appending the row when there is none.
  void Set(const AnsiString& Ident, const AnsiString& ValueB);
  // Sets ValueA of Ident (the bytes as they are), appending the row when there is none.
  void SetBlob(const AnsiString& Ident, const AnsiString& ValueA);
  const THostMapRow* Find(const AnsiString& Ident) const;
  bool CanCompress() const;

  // The table as the area holds it: "DATA" zlib-compressed (level 1) when "CANCOMPRESS"
  // is "1". EWriteError when it does not fit the area.
  AnsiString TableBytes() const;

  std::vector<THostMapRow> Rows;
  // "DATA" goes in as it is, also when "CANCOMPRESS" is "1" (for handing over damaged data).
  bool DataAsIs = false;
};

// The position-row text of the exchange grid, written by the grid's own writer: the 16
// columns (and "SecondField"), then one line per row of up to 16 cells and a second line.
struct TPositionRow {
  std::vector<AnsiString> Cells;  // by column, missing ones empty
  AnsiString SecondLine;
};
AnsiString PositionRowsText(const std::vector<TPositionRow>& Rows);

// A document of a demo order whose database folder is ConnectPath.
THostDocument DemoDocument(const AnsiString& ConnectPath);
// A document file: one item per line, "Key=Text" for ValueB (with the escapes of
// UnescapeHostText) and "Key@=File" for ValueA taken from a file's bytes (relative to the
// document's folder); empty lines and lines starting with ';' are skipped. "DATA" holds
// the plain position-row text; it is compressed on writing when "CANCOMPRESS" is "1".
// EReadError or EFOpenError with the line or file at fault.
THostDocument LoadHostDocument(const AnsiString& FileName);

// What the module left in the area.
struct TMapResult {
  bool Readable = false;
  AnsiString Error;  // why the area could not be read
  bool HasAction = false;
  AnsiString Action;
  bool HasCalcFileName = false;
  AnsiString CalcFileName;
  bool HasData = false;
  AnsiString Rows;  // "DATA", decompressed when it was compressed
  bool RowsCompressed = false;
  AnsiString RowsError;  // "DATA" begins as compressed data but does not decode
};
TMapResult ReadMapResult(const AnsiString& Area);
