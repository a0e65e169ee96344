// Calculation file benchmark: a document of 100 pages of 100 rows, as large as the module
// lets a document grow. Start-up loads the file into the pages and prices them; the
// take-over builds the rows and writes the file. The floor is what any reader and writer of
// the same file must do: load its bytes into the in-memory table and save them again (as
// bench/tablestream does), measured in the same run. Best of several rounds each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "bench/calcfile/LargeDocument.h"
#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcSheetPages.h"
#include "glasscalc/UCalcTakeOver.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Position rows kept as plain texts.
struct Rows : IPositionRows {
  struct Row {
    AnsiString state, longText;
    std::map<AnsiString, AnsiString> fields;
  };
  std::vector<Row> rows = std::vector<Row>(2);
  int RowCount() const override { return static_cast<int>(rows.size()); }
  void AppendRow() override { rows.emplace_back(); }
  void Clear() override { rows.assign(2, Row{}); }
  AnsiString FieldText(int R, const AnsiString& F) const override {
    auto it = rows[R].fields.find(F);
    return it == rows[R].fields.end() ? AnsiString() : it->second;
  }
  void SetFieldText(int R, const AnsiString& F, const AnsiString& T) override { rows[R].fields[F] = T; }
  AnsiString LongText(int R) const override { return rows[R].longText; }
  void SetLongText(int R, const AnsiString& T) override { rows[R].longText = T; }
  void SetRowType(int R, const AnsiString& T) override { rows[R].state = T + rows[R].state.substr(1); }
  void SetRowFlagH(int R, bool V) override { rows[R].state = rows[R].state.substr(0, 1) + (V ? "h" : " "); }
  void SetRowState(int R, const AnsiString& S) override { rows[R].state = S; }
  AnsiString FieldEditMask(const AnsiString&) const override { return AmountFormatShort(); }
};



}  // namespace

int main(int argc, char** argv) {
  rtl::Initialize();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  TPartsGroup groups;
  TLocalSetup setup;
  setup.PartsGroup = &groups;
  setup.PH = DefaultPHTemplate();
  setup.PH2 = DefaultPH2Template();
  setup.FEE = "\"Energiekostenzuschuß\",\"0,32\"\r\n";
  LocalSetup = &setup;
  TPlainPageOwner owner;

  TSheetPages pages(&owner);
  MakeLargeDocumentPages(pages);
  TCalcFileTable file;
  file.WritePages(pages, {"Glaserei Muster", 1});
  const AnsiString bytes = file.CalcTableBytes();
  std::printf("%d pages, %d records, %zu bytes\n", pages.PageCount(), file.KM->RecordCount(), bytes.size());

  // Floor: the same bytes into the table and out again.
  const TTableStreamFloor floor = MeasureTableStreamFloor(bytes, rounds);
  const double loadFloor = floor.Load, saveFloor = floor.Save;

  // Start-up: the file read into the table, the pages built from it and priced.
  const double load = BestOf(rounds, [&] {
    TCalcFileTable table;
    TSheetPages loaded(&owner);
    if (table.ReadCalcTable(bytes) != cfsLoaded) std::abort();
    table.ReadPages(loaded);
  });
  ReportAgainstFloor("start-up: 100 pages loaded and priced", load, loadFloor);

  // Take-over: the rows, then the file's records and bytes.
  size_t rowCount = 0;
  const double rows = BestOf(rounds, [&] {
    Rows grid;
    AddTakeOverRows(grid, pages);
    rowCount = grid.rows.size();
  });
  const double save = BestOf(rounds, [&] {
    TCalcFileTable table;
    table.WritePages(pages, {"Glaserei Muster", 1});
    if (table.CalcTableBytes().size() != bytes.size()) std::abort();
  });
  ReportAgainstFloor("take-over: rows", rows, saveFloor);
  ReportAgainstFloor("take-over: file written", save, saveFloor);
  ReportAgainstFloor("take-over: rows and file", rows + save, saveFloor);
  std::printf("(%zu rows)\n", rowCount - 1);
  LocalSetup = nullptr;
  rtl::Finalize();
  return 0;
}
