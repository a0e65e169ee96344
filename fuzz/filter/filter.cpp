// The data-set filter parser on arbitrary texts, and the filters it accepts run on a small
// table of the database: a filter is refused with EFilterError or selects records, and
// never fails later when it runs.
#include <filesystem>
#include <memory>
#include <random>

#include "fuzz/FuzzTarget.h"
#include "platform/db/AdsTable.h"

namespace {

struct TFixture {
  std::filesystem::path folder;
  TAdsConnection connection{nullptr};
  TAdsTable table{nullptr};

  TFixture() {
    folder = std::filesystem::temp_directory_path() /
             ("glas_fuzz_filter_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    connection.SetConnectPath(folder.string());
    connection.CreateDatabase();
    connection.Connect();
    TAdsTable maker(nullptr);
    maker.SetAdsConnection(&connection);
    maker.SetTableName("Artikelmain.ADT");
    maker.FieldDefs().Add("ID", ftAutoInc);
    maker.FieldDefs().Add("ARTN", ftString, 20);
    maker.FieldDefs().Add("VKEU", ftCurrency);
    maker.FieldDefs().Add("GRUP", ftInteger);
    maker.FieldDefs().Add("BST", ftFloat);
    maker.FieldDefs().Add("MEM", ftMemo);
    maker.FieldDefs().Add("AKTIV", ftBoolean);
    maker.FieldDefs().Add("DATUM", ftDate);
    maker.FieldDefs().Add("BILD", ftBlob);
    maker.IndexDefs().Add("ARTN", "ARTN", TIndexOptions{false, true, false, false, false});
    maker.CreateTable();
    maker.Open();
    const char* const artn[] = {"A-1", "a-2", "Ä-3", ""};
    for (int i = 0; i < 4; ++i) {
      maker.Append();
      maker.FieldByName("ARTN")->SetAsString(artn[i]);
      maker.FieldByName("VKEU")->SetAsString(i % 2 ? "12,5" : "-3");
      maker.FieldByName("GRUP")->SetAsInteger(i - 1);
      maker.FieldByName("BST")->SetAsFloat(i * 0.5L);
      maker.FieldByName("AKTIV")->SetAsBoolean(i % 2);
      if (i) maker.FieldByName("DATUM")->SetAsString("17.12.2026");
      maker.Post();
    }
    table.SetAdsConnection(&connection);
    table.SetTableName("Artikelmain.ADT");
    table.Open();
  }
};

TFixture& Fixture() {
  // Kept for the whole run; the folder is the process's own.
  static TFixture* fixture = new TFixture();
  return *fixture;
}

}  // namespace

GLAS_FUZZ_TARGET(filter) {
  TAdsTable& t = Fixture().table;
  TFuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  const AnsiString text = in.Rest();
  t.SetFiltered(false);
  t.SetIndexName(flags & 1 ? "ARTN" : "");
  try {
    t.SetFilter(text);
  } catch (const EFilterError&) {
    return 0;
  }
  // Accepted: running it must work.
  t.SetFiltered(true);
  int seen = 0;
  for (t.First(); !t.Eof(); t.Next()) ++seen;
  FUZZ_CHECK(seen == t.RecordCount() && seen <= 4);
  return 0;
}
