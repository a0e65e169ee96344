// The position-row text: the line-oriented, quoted, comma-separated text in which the
// order-position grid writes its rows and reads them back, and in which the host and the
// module exchange the document's rows. Pure bytes (Windows-1252, never converted) over a
// narrow row interface, so that it runs and is tested without windows.
//
// Layout, every line ended by CR LF:
//   "@@DATADEF START@@"
//   "<FieldName>"                  one line per column, column 0 included
//   "SecondField"
//   "@@DATADEF END@@"
//   "<name>",... "SecondField",    trimmed FieldName, "TColumn" when empty
//   "<cell>",... "<second line>",  one line per row FixedRows .. RowCount-1
// Cells and second lines are escaped (EscapeDataDefText); every field has its double
// quotes doubled.
#pragma once

#include "editctrls/UEditTools.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

namespace DataGrid {

// Column index of a row's second line in Cell and SetCell.
constexpr int kSecondLineCol = -2;

// The rows the text is written from and read into. The order-position grid implements it
// (directly or through a small adapter); the tests use one in memory.
class IDataDefRows {
 public:
  virtual ~IDataDefRows() = default;

  virtual int ColumnCount() const = 0;
  virtual AnsiString FieldName(int Col) const = 0;
  virtual int FixedRows() const = 0;
  virtual int RowCount() const = 0;
  // Col kSecondLineCol: the row's second line as the grid gives it (no final line break).
  virtual AnsiString Cell(int Col, int Row) const = 0;
  // The first column whose FieldName equals Name without regard to case; -1 when none.
  virtual int ColumnIndexByFieldName(const AnsiString& Name) const = 0;
  // deFloat and deCurrency columns get their decimal separator rewritten on reading.
  virtual TEditDataType_ NumericKind(int Col) const = 0;

  // Adds rows so that Row exists (nothing when it does already).
  virtual void EnsureRow(int Row) = 0;
  // Col kSecondLineCol stores the row's second line. The grid's own checks and events run.
  virtual void SetCell(int Col, int Row, const AnsiString& Text) = 0;
};

// NUL, LF, CR and '%' become "%0", "%n", "%c" and "%%"; every other byte stays.
AnsiString EscapeDataDefText(const AnsiString& Text);
// The reverse. A '%' before another character yields that character; a '%' at the very
// end is dropped.
AnsiString UnescapeDataDefText(const AnsiString& Text);

// Writes the whole text at the stream's position. A stream that cannot take the bytes
// raises (EWriteError or what the stream raises); nothing is caught here.
void WriteDataDefText(const IDataDefRows& Rows, TStream& Stream);

struct TDataDefReadResult {
  // The row after the last row read (FixedRows when none was); the caller empties the rows
  // from here on and sets RowCount to it, also after a failure.
  int NextRow = 0;
  // False for a stream that has bytes (line ends alone included) but no "@@DATADEF START@@"
  // line before its first other line (then no row is touched),
  // and when an Exception was raised while reading (then the rows read so far stay).
  bool Ok = true;
  // The message of that Exception; empty otherwise.
  AnsiString Error;
};

// Reads from the stream's position to its end into Rows, starting at row FixedRows.
// Only the columns named in the marker block are written; the field at the position of
// the "SecondField" entry becomes the second line. In deFloat and deCurrency columns every
// ',' becomes DecimalSeparator and, when that changed the text, every '.' as well.
// Exceptions of class Exception (from the stream or from Rows) end the reading and are
// answered in the result; other exceptions pass on. Reads the stream in blocks, never past
// its end; memory stays linear in the longest line.
TDataDefReadResult ReadDataDefText(IDataDefRows& Rows, TStream& Stream, char DecimalSeparator);

}  // namespace DataGrid
