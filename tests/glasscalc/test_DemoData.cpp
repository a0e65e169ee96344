// The demo database folder: what the module reads from it (price groups, number mode, the
// article fields, default articles that name real articles) and that it is the same bytes
// every time.
#include <gtest/gtest.h>

#include <set>

#include "core/IniTestSupport.h"
#include "core/UParts.h"
#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcTakeOver.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/db/AdsTable.h"
#include "tests/glasscalc/test_CalcSupport.h"
#include "tools/demodata/DemoData.h"

namespace {

using initest::ReadBytes;
using initest::TempFolder;

class DemoData : public testing::Test {
 protected:
  void Open(const TempFolder& folder) {
    conn.SetConnectPath(folder.Root().string());
    conn.Connect();
    setup.SetAdsConnection(&conn);
    setup.SetTableName("Setup");
    setup.Open();
    setup.SetIndexName("IDENT");
    art.SetAdsConnection(&conn);
    art.SetTableName("Artikelmain.ADT");
    art.Open();
  }
  TAdsConnection conn{nullptr};
  TAdsTable setup{nullptr}, art{nullptr};
};

TEST_F(DemoData, TheModuleFindsWhatItReads) {
  TempFolder folder;
  const int count = MakeDemoData(folder.Root(), 0);
  Open(folder);
  ASSERT_GT(count, 50);
  EXPECT_EQ(art.RecordCount(), count);

  // Number mode euro without 0.05 rounding, as the module seeks it.
  ASSERT_TRUE(setup.FindKey({"12"}));
  EXPECT_EQ(setup.FieldByName("stringItem")->AsString(), "100");

  TPartsGroup groups;
  groups.LoadFromSettingsTable(&setup);
  ASSERT_GE(groups.Count(), 6);
  EXPECT_EQ(groups.Items(0)->Name, "Floatglas");
  EXPECT_EQ(groups.Kind, 1);
  EXPECT_EQ(groups.Percent, 100);

  // The fields the module reads, each there.
  for (const char* name :
       {"ID",   "ARTN", "BZK",   "BZL", "MEM",  "EINH",   "VKEU",   "EKEU", "MIDDEK", "EU_",
        "MWST", "GRUP", "LAART", "BST", "BSTN", "MATCH0", "MATCH2", "GR",   "MATRIX", "DataGrid_DM"})
    EXPECT_NE(art.FindField(name), nullptr) << name;

  // Every article belongs to a group, has a unique number and a selling price above its
  // purchase price.
  std::set<AnsiString> numbers;
  std::set<int> usedGroups;
  for (art.First(); !art.Eof(); art.Next()) {
    SCOPED_TRACE(art.FieldByName("ARTN")->AsString());
    EXPECT_TRUE(numbers.insert(art.FieldByName("ARTN")->AsString()).second);
    EXPECT_NE(groups.FindByIndex(art.FieldByName("GRUP")->AsInteger()), nullptr);
    usedGroups.insert(art.FieldByName("GRUP")->AsInteger());
    EXPECT_GT(art.FieldByName("VKEU")->AsFloat(), art.FieldByName("EKEU")->AsFloat());
    EXPECT_FALSE(art.FieldByName("BZK")->AsString().empty());
  }
  EXPECT_EQ(static_cast<int>(usedGroups.size()), groups.Count());

  // The finder's group filter of the glass row leaves the float glass.
  TLocalSetup local;
  local.SettingsFolder = (folder.Path("Glass.Setup") / "").string();
  LoadLocalSetup(local);
  ASSERT_TRUE(local.Loaded);
  ASSERT_GT(local.dcc_a_glas, 0);
  const TPartGroup* glass = groups.Items(local.dcc_a_glas - 1);
  art.SetFilter("GRUP=" + IntToStr(glass->Index));
  art.SetFiltered(true);
  EXPECT_GT(art.RecordCount(), 5);
  EXPECT_TRUE(art.Locate("BZK", "floatglas klar 4", loCaseInsensitivePartial));
  art.SetFiltered(false);

  // Each default article names a record of the table with the same texts.
  for (int n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) {
    SCOPED_TRACE(n);
    const TDefaultArticle& d = local.DefaultArticle(n);
    ASSERT_TRUE(art.Locate("ID", d.ID));
    EXPECT_EQ(art.FieldByName("ARTN")->AsString(), d.ARTN);
    EXPECT_EQ(art.FieldByName("BZK")->AsString(), d.BZK);
    EXPECT_EQ(art.FieldByName("EINH")->AsString(), d.EINH);
    EXPECT_EQ(art.FieldByName("MEM")->AsString(), d.MEM);
    EXPECT_EQ(FormatFloat("###.##", art.FieldByName("VKEU")->AsFloat()), d.VKEU);
  }
}

// The demo document's calculation file loads into its two pages, and their take-over gives
// the rows the examples of the take-over state.
TEST_F(DemoData, TheDemoDocumentsPagesTakeOverAsTheExamplesSay) {
  TempFolder folder;
  MakeDemoData(folder.Root(), 0);
  calctest::ScopedMode euro(calctest::Mode::Euro);
  TLocalSetup local;
  local.SettingsFolder = (folder.Path("Glass.Setup") / "").string();
  LoadLocalSetup(local);
  TLocalSetup* saved = LocalSetup;
  LocalSetup = &local;

  TCalcFileTable file;
  ASSERT_EQ(file.ReadCalcTable(ReadBytes(folder.Path(CalcFilesFolderName) / "4711.CALC")), cfsLoaded);
  calctest::TestOwner owner;
  calctest::TestPages pages(&owner);
  file.ReadPages(pages);
  ASSERT_EQ(pages.PageCount(), 2);
  EXPECT_FALSE(pages.SfullMod);
  EXPECT_EQ(file.GetCalcValue("BasisParameter.CP_AdressID"), IntToStr(DemoAdressID));

  calctest::RowGrid grid;
  FormatAmountColumns(false, true, &grid);
  AddTakeOverRows(grid, pages);
  LocalSetup = saved;
  const struct {
    const char* text;
    const char* quantity;
    const char* single;
    const char* tax;
  } rows[] = {
      {"Floatglas klar 4 mm", "2", "22,00", "19,00"},
      {"Kante poliert 6 mm", "1", "18,00", "19,00"},
      {"Nicht festgelegt", "2", "", ""},
      {"ESG klar 4 mm", "1", "70,00", "19,00"},
      {"Silikon transparent", "2", "15,00", "19,00"},
      {"Rabatt", "1", "-10,00", "19,00"},
      {"Nicht festgelegt", "1", "", ""},
      {"Energiekostenzuschuß", "1", "6,40", "19,00"},
  };
  ASSERT_EQ(grid.RowCount(), 1 + static_cast<int>(std::size(rows)));
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(grid.FieldText(i + 1, "Bezeichnung1"), rows[i].text);
    EXPECT_EQ(grid.FieldText(i + 1, "Stueck"), rows[i].quantity);
    EXPECT_EQ(grid.FieldText(i + 1, "Einzelbetrag"), rows[i].single);
    EXPECT_EQ(grid.FieldText(i + 1, "Steuer"), rows[i].tax);
  }
  // The subtotal rows carry the long text of the template.
  EXPECT_NE(grid.rows[3].longText.find("Floatglas klar 4 mm"), AnsiString::npos) << grid.rows[3].longText;
}

TEST_F(DemoData, TheSameArgumentsGiveTheSameBytes) {
  TempFolder a, b;
  EXPECT_EQ(MakeDemoData(a.Root(), 1000), 1000);
  EXPECT_EQ(MakeDemoData(b.Root(), 1000), 1000);
  EXPECT_EQ(ReadBytes(a.Path(AdsDatabaseFileName)), ReadBytes(b.Path(AdsDatabaseFileName)));
  EXPECT_EQ(ReadBytes(a.Path("Glass.Setup") / "Zepta1.INI"), ReadBytes(b.Path("Glass.Setup") / "Zepta1.INI"));
  // Made again over what is there.
  EXPECT_EQ(MakeDemoData(a.Root(), 1000), 1000);
  EXPECT_EQ(ReadBytes(a.Path(AdsDatabaseFileName)), ReadBytes(b.Path(AdsDatabaseFileName)));

  Open(a);
  EXPECT_EQ(art.RecordCount(), 1000);
  std::set<AnsiString> numbers;
  for (art.First(); !art.Eof(); art.Next()) numbers.insert(art.FieldByName("ARTN")->AsString());
  EXPECT_EQ(numbers.size(), 1000u);
}

}  // namespace
