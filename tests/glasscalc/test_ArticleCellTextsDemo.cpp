// The article cell texts over the demo database's article table, as the finder draws them.
#include <gtest/gtest.h>

#include <map>

#include "core/IniTestSupport.h"
#include "core/UArticleCellTexts.h"
#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "platform/db/AdsTable.h"
#include "platform/rtl/SysUtils.h"
#include "tools/demodata/DemoData.h"

namespace {

using initest::TempFolder;

// Builds a demo database in a temporary folder, walks its article table and passes fields through
// ArticleCellText, checking group name, price and match text row by row. Matrix texts are
// collected by article number and compared after the loop.
TEST(DemoArticleCellTexts, EveryArticleDrawsItsCells) {
  TFormatSettings saved = FormatSettings;
  // Fixed separators and currency keep the expected texts independent of the machine's locale.
  DecimalSeparator = ',';
  ThousandSeparator = '.';
  CurrencyString = " \x80";
  DecimalsMode = 0;
  SwissMode = false;
  // Declared before the connection and tables, so it is destroyed after them.
  TempFolder folder;
  MakeDemoData(folder.Root(), 0);
  TAdsConnection conn{nullptr};
  conn.SetConnectPath(folder.Root().string());
  conn.Connect();
  TAdsTable setup{nullptr}, art{nullptr};
  setup.SetAdsConnection(&conn);
  setup.SetTableName("Setup");
  setup.Open();
  setup.SetIndexName("IDENT");
  art.SetAdsConnection(&conn);
  art.SetTableName("Artikelmain.ADT");
  art.Open();
  TPartsGroup groups;
  groups.LoadFromSettingsTable(&setup);
  PartsDataDrawingSetup.Groups = &groups;

  // Starts from the field's raw text, which ArticleCellText then changes in place.
  auto cell = [&](const char* field, bool hint = false) {
    TField* f = art.FieldByName(field);
    AnsiString text = f->AsString();
    ArticleCellText(hint, nullptr, &art, false, true, true, text, f);
    return text;
  };
  std::map<AnsiString, AnsiString> matrices;
  for (art.First(); !art.Eof(); art.Next()) {
    const AnsiString artn = art.FieldByName("ARTN")->AsString();
    SCOPED_TRACE(artn.c_str());
    EXPECT_EQ(cell("GRUP"), groups.FindByIndex(art.FieldByName("GRUP")->AsInteger())->Name);
    const AnsiString price = cell("VKEU");
    // Without this guard the unsigned subtraction below could wrap around.
    ASSERT_GT(price.size(), CurrencyString.size());
    EXPECT_EQ(price.substr(price.size() - CurrencyString.size()), CurrencyString);
    // Thousand separators go before parsing: "1.234,50" becomes "1234,50". The tolerance allows
    // half a cent of rounding.
    EXPECT_NEAR(static_cast<double>(StrToFloat(StringReplace(
                    price.substr(0, price.size() - CurrencyString.size()), ".", "", rfReplaceAll))),
                static_cast<double>(art.FieldByName("VKEU")->AsFloat()), 0.005);
    EXPECT_NE(cell("MATCH2").find("% ("), AnsiString::npos);
    matrices[artn] = cell("MATRIX");
  }
  // An article not in the table would yield an empty string here and fail.
  EXPECT_EQ(matrices["SF-ZU"], "Preis auf Anfrage");
  EXPECT_EQ(matrices["BO-12"], "Leer");
  // The loop left the cursor at the end, so the record is sought again for its price; at 100 the
  // matrix text must read 110.
  ASSERT_TRUE(art.Locate("ARTN", AnsiString("ESG-S6")));
  const double vk = static_cast<double>(art.FieldByName("VKEU")->AsFloat());
  EXPECT_NEAR(static_cast<double>(StrToFloat(matrices["ESG-S6"])), vk * 1.1, 1e-9) << matrices["ESG-S6"];

  // Groups points to a local object, so the global setup drops it before the test returns.
  PartsDataDrawingSetup = TPartsDataDrawingSetup();
  FormatSettings = saved;
}

}  // namespace
