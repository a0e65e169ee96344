// Article cell texts over an in-memory article table, in euro and Swiss mode.
#include <gtest/gtest.h>

#include "core/UArticleCellTexts.h"
#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "platform/db/MemTable.h"
#include "platform/rtl/SysUtils.h"

namespace {

// One record's values, the numbers as texts with the decimal comma. A case names just the fields
// it is about and leaves the rest at these defaults, which give a price of 10 net and, at 19
// percent, 11,90 gross.
struct Article {
  const char* vkeu = "10";
  const char* ekeu = "6";
  const char* mwst = "19";
  bool laart = true;
  const char* bst = "5";
  int grup = 3;
  bool dm = false;
  const char* matrix = "";
};

// Every test starts in euro mode, without alternative currency, with groups 1 "Glas" and
// 3 "Spiegel", and gets the process state back.
class CellTexts : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = FormatSettings;
    DecimalsMode = 0;
    CurrencySetup = TQXCurrencySetup();
    Euro();
    // Index stays at its default here; the case with GRUP 0 in GroupsStockAndStockFlag relies on
    // this group answering to 0.
    groups_.AddGroup()->Name = "Alle";
    TPartGroup* g = groups_.AddGroup();
    g->Name = "Glas";
    g->Index = 1;
    g = groups_.AddGroup();
    g->Name = "Spiegel";
    g->Index = 3;
    PartsDataDrawingSetup = TPartsDataDrawingSetup();
    // Differs from the default, which equals the suffix for converted prices, so that the expected
    // texts tell the two suffixes apart.
    PartsDataDrawingSetup.GrossPriceSuffix = " br.";
    PartsDataDrawingSetup.Groups = &groups_;

    table.FieldDefs().Add("VKEU", ftFloat);
    table.FieldDefs().Add("EKEU", ftFloat);
    table.FieldDefs().Add("MWST", ftFloat);
    table.FieldDefs().Add("LAART", ftBoolean);
    table.FieldDefs().Add("BST", ftFloat);
    table.FieldDefs().Add("GRUP", ftInteger);
    table.FieldDefs().Add("DataGrid_DM", ftBoolean);
    table.FieldDefs().Add("MATRIX", ftMemo);
    // Put does not fill this field: its cell text is computed from VKEU and EKEU.
    table.FieldDefs().Add("MATCH2", ftString, 20);
    table.Open();
  }
  void TearDown() override {
    // The setup is global and points to groups_, which dies with the fixture, so the pointer has
    // to go here.
    PartsDataDrawingSetup = TPartsDataDrawingSetup();
    SwissMode = false;
    CurrencySetup = TQXCurrencySetup();
    FormatSettings = saved_;
  }
  // Put needs this mode, because the texts it stores use the decimal comma. "\x80" is the euro
  // sign in code page 1252.
  static void Euro() {
    SwissMode = false;
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    CurrencyString = " \x80";
  }
  static void Swiss() {
    SwissMode = true;
    DecimalSeparator = '.';
    ThousandSeparator = '\'';
    CurrencyString = " CHF";
  }
  // Keeps the table at one record: the first call appends it, later calls overwrite it. The
  // current record is therefore the one the cell texts read their other fields from.
  void Put(const Article& a) {
    if (table.RecordCount() == 0)
      table.Append();
    else
      table.Edit();
    table.FieldByName("VKEU")->SetAsString(a.vkeu);
    table.FieldByName("EKEU")->SetAsString(a.ekeu);
    table.FieldByName("MWST")->SetAsString(a.mwst);
    table.FieldByName("LAART")->SetAsBoolean(a.laart);
    table.FieldByName("BST")->SetAsString(a.bst);
    table.FieldByName("GRUP")->SetAsInteger(a.grup);
    table.FieldByName("DataGrid_DM")->SetAsBoolean(a.dm);
    table.FieldByName("MATRIX")->SetAsString(a.matrix);
    table.Post();
  }
  // The text of a field (nil: the column without field) as the finder draws it.
  AnsiString Cell(const char* field, bool net = true, bool alt = false, bool withCurrency = true,
                  bool hint = false, TStrings* percentages = nullptr) {
    // The text goes in as the field's stored string and is changed in place by ArticleCellText.
    // Without a field it goes in empty, so the price shown has to come from the record.
    TField* f = field ? table.FieldByName(field) : nullptr;
    AnsiString text = f ? f->AsString() : AnsiString();
    ArticleCellText(hint, percentages, &table, alt, withCurrency, net, text, f);
    return text;
  }

  TkbmMemTable table{nullptr};

 private:
  TFormatSettings saved_;
  TPartsGroup groups_;
};

// Converted prices end in a suffix instead of the currency: " 2.W." under a field, " br." in the
// column without field. At rate 1.5 the net 10 becomes 15,00 and the gross 11,90 becomes 17,85. A
// record with DataGrid_DM set gets the suffix with its price unconverted, even when withCurrency
// is off.
TEST_F(CellTexts, PricesNetGrossConvertedAndMasked) {
  struct {
    bool swiss;
    const char* field;  // nullptr: the column without field
    Article a;
    bool net, alt, withCurrency;
    AnsiString shown;
  } cases[] = {
      {false, "VKEU", {}, true, false, true, "10,00 \x80"},
      {false, "VKEU", {.vkeu = "1234,5"}, true, false, true, "1.234,50 \x80"},
      {false, "VKEU", {}, false, false, true, "11,90 \x80"},
      {false, "VKEU", {}, true, true, true, "15,00 2.W."},    // rate 1.5
      {false, "VKEU", {}, false, true, true, "17,85 2.W."},   // gross, then converted
      {false, "VKEU", {}, true, false, false, "10,00 \x80"},  // no conversion without currency
      {false, "VKEU", {.dm = true}, true, true, false, "10,00 2.W."},
      {false, "EKEU", {}, true, false, true, "6,00 \x80"},
      {false, nullptr, {}, true, false, true, "11,90 \x80"},  // always gross
      {false, nullptr, {}, true, true, true, "17,85 br."},
      {false, nullptr, {.dm = true}, true, false, false, "11,90 br."},
      {true, "VKEU", {.mwst = "7,7"}, true, false, true, "10.00 CHF"},
      {true, "VKEU", {.mwst = "7,7"}, false, false, true, "10.75 CHF"},  // 10.77 to 0.05
      {true, "VKEU", {.vkeu = "1234,5"}, true, false, true, "1'234.50 CHF"},
      {true, nullptr, {.mwst = "7,7"}, true, false, true, "10.75 CHF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.c_str());
    Put(c.a);  // stored with the decimal comma
    CurrencySetup.AlterCurrency.ExchangeRate = c.alt ? 1.5 : 0;
    // Has to come after Put, since a text such as "7,7" is stored with the decimal comma; Euro()
    // at the end of the loop body brings the comma back for the next record.
    if (c.swiss) Swiss();
    EXPECT_EQ(Cell(c.field, c.net, c.alt, c.withCurrency), c.shown);
    Euro();
  }
}

// The data-aware grid hands over a field's display text; a money field's shows currency and
// thousands separators, and the price must still be the field's.
TEST_F(CellTexts, PricesFromAMoneyFieldsDisplayText) {
  TkbmMemTable money{nullptr};
  money.FieldDefs().Add("VKEU", ftCurrency);
  money.FieldDefs().Add("MWST", ftFloat);
  money.Open();
  money.Append();
  money.FieldByName("VKEU")->SetAsFloat(1234.5);
  money.FieldByName("MWST")->SetAsFloat(19);
  money.Post();
  CurrencySetup.AlterCurrency.ExchangeRate = 0;
  TField* f = money.FieldByName("VKEU");
  // The gross case is 1234,5 * 1,19 = 1469,055, shown rounded as 1.469,06.
  struct {
    bool net;
    AnsiString shown;
  } cases[] = {{true, "1.234,50 \x80"}, {false, "1.469,06 \x80"}};
  for (const auto& c : cases) {
    AnsiString text = f->DisplayText();
    // Guards the test itself: with a plain number as display text, both cases could pass without a
    // money text ever being handed over.
    ASSERT_NE(text, "1234,5");  // shown as money, not as a plain number
    ArticleCellText(false, nullptr, &money, false, true, c.net, text, f);
    EXPECT_EQ(text, c.shown);
  }
}

// Covers both ways to hide a purchase price. MIDDEK is masked by the setup's switch although the
// last argument is false; EU_ is masked by that argument alone, with the switch off. VKEU keeps
// its text in either case.
TEST_F(CellTexts, PurchasePricesAreMaskedWhenHidden) {
  Put({});
  PartsDataDrawingSetup.HidePurchasePrices = true;
  EXPECT_EQ(Cell("EKEU"), "*");
  EXPECT_EQ(Cell("VKEU"), "10,00 \x80");
  AnsiString text = "12";
  MaskPurchasePrice("MIDDEK", text, false);
  EXPECT_EQ(text, "*");
  PartsDataDrawingSetup.HidePurchasePrices = false;
  text = "12";
  MaskPurchasePrice("EU_", text, false);
  EXPECT_EQ(text, "12");
  MaskPurchasePrice("EU_", text, true);
  EXPECT_EQ(text, "*");
  // The assignment inside the call refills the variable, which the mask before may have left as
  // "*", and hands over that same variable.
  MaskPurchasePrice("VKEU", text = "12", true);
  EXPECT_EQ(text, "12");
}

TEST_F(CellTexts, GroupsStockAndStockFlag) {
  // The position in the list is the group number: group 1 finds "5" and group 3 finds "12,5".
  TStringList percentages;
  for (const char* p : {"0", "5", "x", "12,5"}) percentages.Add(p);
  // 65539 is 65536 + 3, so its low 16 bits name group 3. For the stock, a negative number gets
  // "!!", while 0 and the tiny 0,0005 both show as "--". With LAART false the stored 7 is not
  // shown at all.
  struct {
    Article a;
    const char* field;
    bool withList;
    AnsiString shown;
  } cases[] = {
      {{.grup = 3}, "GRUP", false, "Spiegel"},
      {{.grup = 9}, "GRUP", false, ""},
      {{.grup = 65539}, "GRUP", false, "Spiegel"},  // a 16-bit number
      {{.grup = 3}, "GRUP", true, "Spiegel R:12,5%"},
      {{.grup = 1}, "GRUP", true, "Glas R:5%"},
      {{.grup = 0}, "GRUP", true, "Alle"},  // entry 0 is no percentage above 0
      {{.grup = -1}, "GRUP", true, ""},     // outside the list
      {{.bst = "-2"}, "BST", false, "-2,00 !!"},
      {{.bst = "0"}, "BST", false, "--"},
      {{.bst = "0,0005"}, "BST", false, "--"},
      {{.bst = "1234,5"}, "BST", false, "1.234,50"},
      {{.laart = false, .bst = "7"}, "BST", false, "|---|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.c_str());
    Put(c.a);
    EXPECT_EQ(Cell(c.field, true, false, true, false, c.withList ? &percentages : nullptr), c.shown);
  }
  // Without a group list there is no name to look up, and the stored number stays as the text.
  PartsDataDrawingSetup.Groups = nullptr;
  Put({.grup = 3});
  EXPECT_EQ(Cell("GRUP"), "3");
}

// The text handed in decides, not the record: LAART is true in the table throughout, yet only the
// exact "Wahr" gives "JA". The comparison is case-sensitive, as "wahr" shows.
TEST_F(CellTexts, StockFlagText) {
  struct {
    AnsiString stored, shown;
  } cases[] = {{"Wahr", "JA"}, {"True", "NEIN"}, {"wahr", "NEIN"}, {"", "NEIN"}};
  Put({});
  for (const auto& c : cases) {
    AnsiString text = c.stored;
    ArticleCellText(false, nullptr, &table, false, true, true, text, table.FieldByName("LAART"));
    EXPECT_EQ(text, c.shown) << c.stored;
  }
}

// The first number relates the difference to EKEU, the one in brackets to VKEU: 50 of 100 is
// 50,00%, 50 of 150 is 33,33. With VKEU 0 the second would divide by zero and the first would be
// -100, but both are expected as 00,00.
TEST_F(CellTexts, MarkupAndMargin) {
  Put({.vkeu = "150", .ekeu = "100", .grup = 3});
  EXPECT_EQ(Cell("MATCH2"), "50,00% (33,33)");
  Put({.vkeu = "0", .ekeu = "100"});
  EXPECT_EQ(Cell("MATCH2"), "00,00% (00,00)");
  // The prices are still in the record, but without a group list this cell stays empty.
  PartsDataDrawingSetup.Groups = nullptr;
  EXPECT_EQ(Cell("MATCH2"), "");
}

TEST_F(CellTexts, Matrix) {
  // Longer than a cell may show: the expected text is 398 characters plus "..", 400 in all.
  AnsiString long450(450, 'x');
  // The cell shows what stands between the two markers. Without a complete pair it says just
  // "Vorhanden", or "Leer" for an empty memo. A text from "begin" to "end." runs as a script with
  // OrgPrice taken from VKEU, and its Result is shown: 100 * 1.1 gives 110. A script that sets no
  // Result, uses an unknown name or would loop forever shows its source instead, as does one with
  // an upper-case BEGIN. Hints keep line breaks, cells turn them into blanks.
  struct {
    AnsiString matrix;
    const char* vkeu;
    bool hint;
    AnsiString shown;
  } cases[] = {
      {"{Infobegin Preis auf Anfrage Infoend}", "10", false, "Preis auf Anfrage"},
      {"Notiz", "10", false, "Vorhanden"},
      {"", "10", false, "Leer"},
      {"{Infobegin nur Anfang", "10", false, "Vorhanden"},
      {"Infoend} davor {Infobegin", "10", false, ""},
      {"{Infobegin a<BR>b   c Infoend}", "10", false, "a b c"},
      {"{Infobegin a<br>b Infoend}", "10", true, "a\r\nb"},
      {"{Infobegin begin Result := OrgPrice * 1.1; end. Infoend}", "100", false, "110"},
      {"{Infobegin begin Result := OrgPrice * 1.1; end. Infoend}", "12,5", false, "13,75"},
      {"{Infobegin begin Result := 'a' + #13#10 + 'b'; end. Infoend}", "1", false, "a b"},
      {"{Infobegin begin Result := 'a' + #13#10 + 'b'; end. Infoend}", "1", true, "a\r\nb"},
      {"{Infobegin begin end. Infoend}", "1", false, "begin end."},  // Result unset
      {"{Infobegin begin Result := OrgPrce; end. Infoend}", "1", false, "begin Result := OrgPrce; end."},
      {"{Infobegin begin while True do ; end. Infoend}", "1", false, "begin while True do ; end."},
      {"{Infobegin BEGIN Result := 1; END. Infoend}", "1", false, "BEGIN Result := 1; END."},
      {"{Infobegin " + long450 + " Infoend}", "1", false, AnsiString(398, 'x') + ".."},
  };
  for (const auto& c : cases) {
    // Shortened so that the 450-character case does not flood the failure output.
    SCOPED_TRACE(c.matrix.substr(0, 60).c_str());
    Put({.vkeu = c.vkeu, .matrix = c.matrix.c_str()});
    EXPECT_EQ(Cell("MATRIX", true, false, true, c.hint), c.shown);
  }
  // In Swiss mode the script reads and prints with the decimal point.
  Put({.vkeu = "12,5", .matrix = "{Infobegin begin Result := OrgPrice * 1.1; end. Infoend}"});
  // Switched after Put, which stored 12,5 with the decimal comma; the same product then prints as
  // 13.75.
  Swiss();
  EXPECT_EQ(Cell("MATRIX"), "13.75");
  // Running a script must leave the process's separator as it was.
  EXPECT_EQ(DecimalSeparator, '.');
}

TEST(CellTextRecords, FormatAndColumn) {
  Integer saved = DecimalsMode;
  TLocalCurrencyInfo info;
  // In mode 1 the flag chooses between three decimals (true) and two (false).
  DecimalsMode = 1;
  LocalCurrencyFormat(true, info);
  EXPECT_EQ(info.Format, ",#############0.000");
  LocalCurrencyFormat(false, info);
  EXPECT_EQ(info.Format, ",#############0.00");
  DecimalsMode = saved;
  TStringList owner;
  // Starts with a field name, so that the test can see InitExColumn clear it.
  TExColumn column{&owner, nullptr, "VKEU"};
  InitExColumn(column);
  EXPECT_EQ(column.Column, nullptr);
  EXPECT_EQ(column.FieldName, "");
  TPartsDataDrawingSetup setup;
  EXPECT_FALSE(setup.HidePurchasePrices);
  EXPECT_EQ(setup.ConvertedPriceSuffix, " 2.W.");
  EXPECT_EQ(setup.GrossPriceSuffix, " 2.W.");
  EXPECT_EQ(setup.Color1, 65480);
  EXPECT_EQ(setup.Color2, 8422504);
}

// A record lacking the fields the texts read shows them as empty; a field that cannot be
// read keeps the stored text.
TEST(CellTextRecords, MissingAndUnreadableFields) {
  // This test runs without the fixture, so it sets the euro formats itself and has to restore them
  // at the end.
  TFormatSettings saved = FormatSettings;
  DecimalSeparator = ',';
  ThousandSeparator = '.';
  CurrencyString = " \x80";
  TkbmMemTable t{nullptr};
  t.FieldDefs().Add("VKEU", ftFloat);
  t.FieldDefs().Add("BST", ftFloat);
  t.FieldDefs().Add("MATRIX", ftMemo);
  t.Open();
  t.Append();
  t.FieldByName("VKEU")->SetAsString("10");
  t.FieldByName("BST")->SetAsString("3");
  t.FieldByName("MATRIX")->SetAsString("{Infobegin begin Result := OrgPrice + 1; end. Infoend}");
  t.Post();
  auto cell = [&](TField* f, bool net) {
    AnsiString text = f ? f->AsString() : AnsiString();
    ArticleCellText(false, nullptr, &t, false, true, net, text, f);
    return text;
  };
  EXPECT_EQ(cell(t.FieldByName("VKEU"), false), "10,00 \x80");  // no rate: gross is net
  EXPECT_EQ(cell(nullptr, true), "10,00 \x80");
  EXPECT_EQ(cell(t.FieldByName("BST"), true), "|---|");  // no stock flag
  // The script adds 1 to the 10 in VKEU.
  EXPECT_EQ(cell(t.FieldByName("MATRIX"), true), "11");

  // Here MWST exists but holds "abc". The gross price asked for below needs it as a number, so the
  // text stays "10", without decimals or currency.
  TkbmMemTable bad{nullptr};
  bad.FieldDefs().Add("VKEU", ftString, 10);
  bad.FieldDefs().Add("MWST", ftString, 10);
  bad.Open();
  bad.Append();
  bad.FieldByName("VKEU")->SetAsString("10");
  bad.FieldByName("MWST")->SetAsString("abc");
  bad.Post();
  AnsiString text = "10";
  ArticleCellText(false, nullptr, &bad, false, true, false, text, bad.FieldByName("VKEU"));
  EXPECT_EQ(text, "10");
  FormatSettings = saved;
}

}  // namespace
