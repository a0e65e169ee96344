// The position-row text reader on arbitrary bytes, into the exchange grid's 16 columns and
// into a small grid of other names: any cut of the stream's blocks reads the same, and what
// was read, written and read again writes the same bytes.
#include "fuzz/FuzzTarget.h"
#include "grids/DataGridText.h"
#include "tests/grids/test_DataGridTextRows.h"

GLAS_FUZZ_TARGET(datadef_text) {
  TFuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const int step = 1 + in.Byte() * 64;
  const char separator = (mode & 2) ? '.' : ',';
  const AnsiString text = in.Rest();
  auto columns = [&] {
    return (mode & 1) ? ExchangeColumns()
                      : std::vector<TDataDefColumn>{{"A"}, {"b", UEditTools::deFloat}, {"B"}, {""}};
  };

  TMemoryDataDefRows rows(columns());
  TStringStream whole(text);
  const DataGrid::TDataDefReadResult read = DataGrid::ReadDataDefText(rows, whole, separator);
  FUZZ_CHECK(read.NextRow >= rows.FixedRows() && read.NextRow <= rows.RowCount());
  // A refusal without a failure (a text without marker block) touches no cell.
  if (!read.Ok && read.Error.empty()) FUZZ_CHECK(rows.Writes == 0 && read.NextRow == rows.FixedRows());

  TMemoryDataDefRows cut(columns());
  TTrickleStream trickle(text, step);
  const DataGrid::TDataDefReadResult readCut = DataGrid::ReadDataDefText(cut, trickle, separator);
  FUZZ_CHECK(readCut.Ok == read.Ok && readCut.NextRow == read.NextRow);

  rows.Resize(read.NextRow);
  cut.Resize(read.NextRow);
  TStringStream first, firstCut;
  DataGrid::WriteDataDefText(rows, first);
  DataGrid::WriteDataDefText(cut, firstCut);
  FUZZ_CHECK(firstCut.DataString() == first.DataString());
  TMemoryDataDefRows again(columns());
  TStringStream firstIn(first.DataString());
  const DataGrid::TDataDefReadResult reread = DataGrid::ReadDataDefText(again, firstIn, ',');
  FUZZ_CHECK(reread.Ok && reread.NextRow == read.NextRow);
  again.Resize(reread.NextRow);
  TStringStream second;
  DataGrid::WriteDataDefText(again, second);
  FUZZ_CHECK(second.DataString() == first.DataString());
  return 0;
}
