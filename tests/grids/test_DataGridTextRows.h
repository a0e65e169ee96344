// Rows in memory behind the position-row text's row interface, for the tests, the fuzz
// target and the benchmark: columns with field names and kinds, cells per row and a second
// line per row, and a log of what the reader did to them.
#pragma once

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "grids/DataGridText.h"
#include "platform/rtl/SysUtils.h"

struct TDataDefColumn {
  AnsiString FieldName;
  TEditDataType_ Kind = UEditTools::deInteger;
};

class TMemoryDataDefRows : public DataGrid::IDataDefRows {
 public:
  // FixedRows rows above the data rows, and one data row, as a fresh grid has.
  explicit TMemoryDataDefRows(std::vector<TDataDefColumn> Columns, int Fixed = 1)
      : columns_(std::move(Columns)), fixed_(Fixed) {
    Resize(Fixed + 1);
  }

  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  AnsiString FieldName(int Col) const override { return columns_[Index(Col, columns_.size())].FieldName; }
  int FixedRows() const override { return fixed_; }
  int RowCount() const override { return static_cast<int>(cells_.size()); }
  AnsiString Cell(int Col, int Row) const override {
    const size_t row = Index(Row, cells_.size());
    if (Col == DataGrid::kSecondLineCol) return second_[row];
    return cells_[row][Index(Col, columns_.size())];
  }
  int ColumnIndexByFieldName(const AnsiString& Name) const override {
    for (size_t i = 0; i < columns_.size(); ++i)
      if (UpperCase(columns_[i].FieldName) == UpperCase(Name)) return static_cast<int>(i);
    return -1;
  }
  TEditDataType_ NumericKind(int Col) const override { return columns_[Index(Col, columns_.size())].Kind; }
  void EnsureRow(int Row) override {
    if (Row >= RowCount()) Resize(Row + 1);
  }
  void SetCell(int Col, int Row, const AnsiString& Text) override {
    const size_t row = Index(Row, cells_.size());
    ++Writes;
    if (BeforeSetCell) BeforeSetCell(Col, Row);
    if (Col == DataGrid::kSecondLineCol)
      second_[row] = Text;
    else
      cells_[row][Index(Col, columns_.size())] = Text;
  }

  // Test side.
  void Resize(int Rows) {
    cells_.resize(static_cast<size_t>(Rows), std::vector<AnsiString>(columns_.size()));
    second_.resize(static_cast<size_t>(Rows));
  }
  void Put(int Col, int Row, const AnsiString& Text) {
    EnsureRow(Row);
    if (Col == DataGrid::kSecondLineCol)
      second_[static_cast<size_t>(Row)] = Text;
    else
      cells_[static_cast<size_t>(Row)][static_cast<size_t>(Col)] = Text;
  }
  // Cells then second line of a row.
  std::vector<AnsiString> Row(int Row) const {
    std::vector<AnsiString> r = cells_[Index(Row, cells_.size())];
    r.push_back(second_[static_cast<size_t>(Row)]);
    return r;
  }

  int Writes = 0;
  std::function<void(int Col, int Row)> BeforeSetCell;  // may raise

 private:
  // The reader must never ask for a column or row that is not there.
  static size_t Index(int I, size_t Count) {
    if (I < 0 || static_cast<size_t>(I) >= Count) throw std::out_of_range("index out of range");
    return static_cast<size_t>(I);
  }

  std::vector<TDataDefColumn> columns_;
  int fixed_;
  std::vector<std::vector<AnsiString>> cells_;
  std::vector<AnsiString> second_;
};

// The 16 columns of the grid in which host and module exchange rows, with their kinds.
inline std::vector<TDataDefColumn> ExchangeColumns() {
  using namespace UEditTools;
  return {{"TColumn-1", deInteger},     {"Pos.", deInteger},         {"Stueck", deFloat},
          {"Einheit", deInteger},       {"Bezeichnung1", deInteger}, {"Bezeichnung2", deInteger},
          {"BestellNummer", deInteger}, {"Seriennummer", deInteger}, {"Artikelnummer", deInteger},
          {"Einzelbetrag", deCurrency}, {"Steuer", deFloat},         {"SummeBetrag", deCurrency},
          {"intern", deInteger},        {"ID_Artikel", deInteger},   {"benutzer", deInteger},
          {"Rabatt", deFloat}};
}

// A stream over bytes in memory that hands out at most Step bytes per read, so that every
// cut of the blocks is tried; it can also fail once Position reaches FailAt.
class TTrickleStream : public TStream {
 public:
  TTrickleStream(AnsiString Bytes, int Step) : bytes_(std::move(Bytes)), step_(Step) {}
  Integer Read(void* Buffer, Integer Count) override {
    if (FailAt >= 0 && pos_ >= static_cast<size_t>(FailAt)) throw EReadError("Stream read error");
    if (pos_ >= bytes_.size()) ++ReadsAtEnd;
    size_t n = std::min({static_cast<size_t>(Count), static_cast<size_t>(step_), bytes_.size() - pos_});
    std::copy_n(bytes_.data() + pos_, n, static_cast<char*>(Buffer));
    pos_ += n;
    return static_cast<Integer>(n);
  }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64 Offset, int Origin) override {
    if (Origin == soFromBeginning)
      pos_ = static_cast<size_t>(Offset);
    else if (Origin == soFromEnd)
      pos_ = bytes_.size() + static_cast<size_t>(Offset);
    else
      pos_ += static_cast<size_t>(Offset);
    return static_cast<Int64>(pos_);
  }

  long FailAt = -1;
  int ReadsAtEnd = 0;

 private:
  AnsiString bytes_;
  size_t pos_ = 0;
  int step_;
};
