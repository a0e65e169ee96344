// Tokeniser of comma-separated text held in a stream, the percent-escape codec that lets
// line breaks, NUL and '%' travel inside one field or INI value, and the quoting of a
// field for writing.
#pragma once

#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

class TCSVReader : public TObject {
 public:
  // Copies the rest of Stream (its position moves to the end). A NUL Separator takes
  // the list separator of the format settings.
  TCSVReader(TStream* Stream, char Separator);
  ~TCSVReader() override;
  AnsiString ClassName() const override { return "TCSVReader"; }

  void Reset();
  // Reset, then Next: the first row is current.
  void First();
  // Reads the next row; raises Exception "Try to read past eof" once Eof was reached.
  void Next();
  // The one reading loop for callers: moves to the next row (the first after creation
  // or Reset) and answers whether there is one. Unlike "First; while not Eof", it also
  // yields a last row that has no line end; the empty rest after a final line end is no
  // row.
  bool ReadRow();

  bool Eof() const { return eof_; }
  int FieldCount() const { return static_cast<int>(fieldCount_); }
  // The text of a field of the current row; empty outside 0 .. FieldCount-1.
  AnsiString Fields(int Index) const;
  int RowIndex() const { return rowIndex_; }
  char Separator() const { return separator_; }

 private:
  struct TFieldPos {
    size_t Start;
    size_t Length;
  };
  void StoreField(size_t start, size_t end);
  // Steps from the opening quote at pos past the closing one; false at the buffer's end.
  bool SkipQuoted(size_t& pos) const;

  std::vector<char> buffer_;  // the stream's rest, then CR and NUL
  size_t rowStart_ = 0;
  size_t bufferEnd_ = 0;  // position of the closing NUL
  TStream* source_;       // not owned
  char quoteChar_ = '"';
  char separator_;
  bool atEnd_ = false;
  bool eof_ = false;
  std::vector<TFieldPos> fields_;
  size_t fieldCount_ = 0;
  int rowIndex_ = -1;
};

// NUL, LF, CR and '%' become "%0", "%n", "%c" and "%%".
AnsiString EncodePercentEscapes(const AnsiString& Text);
// The reverse; a '%' at the very end is dropped, and '%' before any other character
// yields that character.
AnsiString DecodePercentEscapes(const AnsiString& Text);
// QuoteChar NUL: Text as it is; else Text in double quotes with its double quotes
// doubled.
AnsiString QuoteCSVField(const AnsiString& Text, char QuoteChar);
