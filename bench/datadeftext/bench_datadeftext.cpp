// Position-row text benchmark: loading a 1,000,000-byte text of the exchange grid's 16
// columns into rows in memory and saving those rows again, each against the floor of the
// same bytes split into lines (each line taken out into a text, as any line reader must),
// measured in the same run, best of several rounds taken in turns. The rows are made before
// each load, so the load pays for storing its cells but not for growing the row store.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grids/DataGridText.h"
#include "tests/grids/test_DataGridTextRows.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The floor: every line of the bytes into one reused text.
double SplitLines(const AnsiString& bytes, size_t& lines) {
  auto start = Clock::now();
  AnsiString line;
  lines = 0;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* e = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!e) e = end;
    line.assign(p, static_cast<size_t>(e - p));
    if (!line.empty()) ++lines;
    p = e + 1;
  }
  return Since(start);
}

void Report(const char* what, double ms, double floorMs) {
  std::printf("%-44s %9.3f ms   floor %8.3f ms   ratio %6.1f\n", what, ms, floorMs, ms / floorMs);
}

}  // namespace

int main(int argc, char** argv) {
  rtl::Initialize();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  // ---- Input: rows of a typical order until the text nearly holds 1,000,000 bytes; the last
  // row's "intern" cell makes up the rest.
  constexpr size_t kSize = 1000000;
  TMemoryDataDefRows source(ExchangeColumns());
  auto written = [&source] {
    TStringStream s;
    DataGrid::WriteDataDefText(source, s);
    return s.DataString();
  };
  AnsiString text;
  for (int row = 1;; ++row) {
    const AnsiString n = IntToStr(row);
    const AnsiString cells[16] = {"a",
                                  n,
                                  "2,5",
                                  "Stk",
                                  "Floatglas 4 mm \"klar\"",
                                  "Kante poliert",
                                  "B" + n,
                                  "",
                                  "A-" + n,
                                  "12,50",
                                  "19",
                                  "31,25",
                                  "",
                                  n,
                                  "",
                                  "0"};
    for (int col = 0; col < 16; ++col) source.Put(col, row, cells[col]);
    if (row % 4 == 0) source.Put(DataGrid::kSecondLineCol, row, "Langtext 50%\r\nzweite Zeile " + n);
    // Measured now and then, as the text nears its size more often.
    if (row % (text.size() > kSize - 100000 ? 16 : 512) != 0) continue;
    text = written();
    if (text.size() > kSize - 5000) {
      source.Put(12, row, AnsiString(kSize - text.size(), 'x'));
      text = written();
      break;
    }
  }
  std::printf("text: %zu bytes, %d rows\n", text.size(), source.RowCount() - 1);
  if (text.size() != kSize) return 1;

  double floorMs = 1e300, loadMs = 1e300, saveMs = 1e300;
  size_t lines = 0;
  TMemoryStream out;
  for (int r = 0; r < rounds; ++r) {
    floorMs = std::min(floorMs, SplitLines(text, lines));

    TMemoryDataDefRows rows(ExchangeColumns());
    rows.Resize(source.RowCount() + 1);
    TStringStream in(text);
    auto start = Clock::now();
    const DataGrid::TDataDefReadResult result = DataGrid::ReadDataDefText(rows, in, ',');
    loadMs = std::min(loadMs, Since(start));
    if (!result.Ok || result.NextRow != source.RowCount()) {
      std::printf("load failed: %s, %d rows\n", result.Error.c_str(), result.NextRow);
      return 1;
    }
    rows.Resize(result.NextRow);

    // Into a stream whose memory is there already.
    out.SetPosition(0);
    start = Clock::now();
    DataGrid::WriteDataDefText(rows, out);
    saveMs = std::min(saveMs, Since(start));
    if (out.Position() != static_cast<Int64>(text.size()) ||
        std::memcmp(out.Memory(), text.data(), text.size()) != 0) {
      std::printf("saved bytes differ\n");
      return 1;
    }
  }
  std::printf("floor: %zu lines split\n", lines);
  Report("load 1,000,000-byte position-row text", loadMs, floorMs);
  Report("save the same rows", saveMs, floorMs);
  return 0;
}
