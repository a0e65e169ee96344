// The demo database folder: what the module reads from it (price groups, number mode, the
// article fields, default articles that name real articles) and that it is the same bytes
// every time.
#include <gtest/gtest.h>

#include <set>

#include "core/IniTestSupport.h"
#include "core/UParts.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/db/AdsTable.h"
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
