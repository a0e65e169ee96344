// Price groups read from the settings table (held in memory, and in a real database file),
// their formulas and markups.
#include <gtest/gtest.h>

#include <cmath>

#include "core/IniTestSupport.h"
#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "platform/db/AdsTable.h"
#include "platform/db/MemTable.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Runs a test in one number mode and restores the process's settings afterwards.
class NumberModeTest : public testing::Test {
 protected:
  void SetUp() override {
    savedDecimal_ = DecimalSeparator;
    savedDecimalsMode_ = DecimalsMode;
    // The separator is only saved here. Tests whose result depends on it set it themselves, a
    // comma for euro mode and a point for Swiss mode, before they load or calculate.
    DecimalsMode = 0;
  }
  void TearDown() override {
    DecimalSeparator = savedDecimal_;
    DecimalsMode = savedDecimalsMode_;
  }

 private:
  char savedDecimal_ = ',';
  Integer savedDecimalsMode_ = 0;
};

// The suite's "Setup" table as the module opens it: searched by item number.
class SetupTable {
 public:
  SetupTable() {
    table.FieldDefs().Add("IDENT", ftInteger);
    table.FieldDefs().Add("StringItem", ftString, 250);
    table.FieldDefs().Add("MemoItem", ftMemo);
    // Fields and index are defined before Open, and the index is selected after it.
    table.AddIndex("IDENT", "IDENT");
    table.Open();
    table.SetIndexName("IDENT");
    // An unrelated item first, so that a search must skip records.
    Text(12, "1");
  }
  // Text and Memo each append one record and fill just one of the two value columns. A second call
  // with the same number adds a second record instead of replacing the first.
  void Text(Integer item, const AnsiString& value) {
    table.Append();
    table.FieldByName("IDENT")->SetAsInteger(item);
    table.FieldByName("StringItem")->SetAsString(value);
    table.Post();
  }
  void Memo(Integer item, const AnsiString& value) {
    table.Append();
    table.FieldByName("IDENT")->SetAsInteger(item);
    table.FieldByName("MemoItem")->SetAsString(value);
    table.Post();
  }
  TkbmMemTable table{nullptr};
};

struct GroupRow {
  AnsiString name, mode, formula, lines;
  Integer index;
};

// Compares the groups by position and checks Index as a value of its own, because the look-ups go
// by Index and not by position.
void ExpectGroups(const TPartsGroup& g, const std::vector<GroupRow>& rows) {
  ASSERT_EQ(g.Count(), static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const TPartGroup* p = g.Items(static_cast<int>(i));
    EXPECT_EQ(p->Name, rows[i].name);
    EXPECT_EQ(p->Mode, rows[i].mode);
    EXPECT_EQ(p->Formula, rows[i].formula);
    EXPECT_EQ(p->Lines.Text(), rows[i].lines);
    EXPECT_EQ(p->Index, rows[i].index);
  }
}

using PriceGroupLoad = NumberModeTest;

TEST_F(PriceGroupLoad, NoItemsGiveTheDefaultGroup) {
  DecimalSeparator = ',';
  SetupTable s;
  TPartsGroup g;
  // Old values and an old group are put in first, to show that a load without items resets all of
  // them. The group "Alle" made in this case keeps an empty formula, unlike a group from the name
  // list, whose missing formula becomes "VKEK".
  g.Percent = 40;
  g.Kind = 2;
  g.Mode = "x";
  g.AddGroup()->Name = "Alt";
  g.LoadFromSettingsTable(&s.table);
  ExpectGroups(g, {{"Alle", "2", "", "", 0}});
  EXPECT_EQ(g.Percent, 100);
  EXPECT_EQ(g.Kind, 0);
  EXPECT_EQ(g.Mode, "2");
}

TEST_F(PriceGroupLoad, GroupsTakeTheirLineOfEveryListInEuroMode) {
  DecimalSeparator = ',';
  SetupTable s;
  // The expectations below show what each item feeds: 964 the mode, 219 the kind, 661 the
  // percentage, 650 the names, 651 the group modes, 660 the formulas and 663 the texts. Line n of
  // each list belongs to group n, so a blank line has to stay in its place or later groups would
  // get the wrong values.
  s.Text(964, "3");
  s.Text(219, "2");
  s.Text(661, "35");
  s.Memo(650, "#12Glas\r\nSpiegel\r\n#12\r\nglas\r\n");
  // Fewer modes, formulas and text lines than names: the rest is padded empty.
  s.Memo(651, "+10,5 %\r\n20\r\n-1.25\r\n");
  s.Memo(660, "vk*1,5\r\n\r\n*2\r\n");
  s.Memo(663, "Zeile 1\tZeile 2\r\n\r\nNur eine\r\n");
  TPartsGroup g;
  g.LoadFromSettingsTable(&s.table);
  // Traced: "20" has no sign and becomes "*20", "-1.25" takes the decimal comma, and "*2" names no
  // price and gets VKEK in front. The name "#12" stays whole because nothing would be left of it,
  // and the tab in the first text separates two lines.
  ExpectGroups(g, {{"Glas", "+10,5", "VK*1,5", "Zeile 1\r\nZeile 2\r\n", 0},
                   {"Spiegel", "*20", "VKEK", "", 1},
                   {"#12", "-1,25", "VKEK*2", "Nur eine\r\n", 2},
                   {"glas", "", "VKEK", "", 3}});
  EXPECT_EQ(g.Mode, "3");
  EXPECT_EQ(g.Kind, 2);
  EXPECT_EQ(g.Percent, 35);

  // Look-ups by name are case-sensitive and give the Index; by Index the first match.
  EXPECT_EQ(g.GroupIndexOfName("glas"), 3);
  EXPECT_EQ(g.GroupIndexOfName("Glas"), 0);
  EXPECT_EQ(g.GroupIndexOfName("#12Glas"), -1);
  EXPECT_EQ(g.GroupNameOfIndex(1), "Spiegel");
  EXPECT_EQ(g.GroupNameOfIndex(4), "");
  EXPECT_EQ(g.FindByIndex(2), g.Items(2));
  EXPECT_EQ(g.FindByIndex(-1), nullptr);
  EXPECT_EQ(g.FormulaOfIndex(0), "VK*1,5");
  EXPECT_EQ(g.FormulaOfIndex(9), "");
  // Access by position throws outside the list, whereas the look-ups above answer with -1, an
  // empty string or nullptr.
  EXPECT_THROW(g.Items(4), EListError);

  g.Clear();
  EXPECT_EQ(g.Count(), 0);
  EXPECT_EQ(g.Percent, 100);
}

TEST_F(PriceGroupLoad, FormulasKeepTheirDecimalsInSwissMode) {
  DecimalSeparator = '.';
  SetupTable s;
  s.Memo(650, "A\r\nB\r\n");
  // The second value shows both repairs at once: "2.5.1" keeps its first separator and loses the
  // second, and the missing sign becomes "*", which gives "*2.51".
  s.Memo(651, "+10,5 %\r\n2.5.1\r\n");
  s.Memo(660, "vk*1,5\r\n(vk + 2.25) * 1,1\r\n");
  TPartsGroup g;
  g.LoadFromSettingsTable(&s.table);
  ExpectGroups(g, {{"A", "+10.5", "VK*1.5", "", 0}, {"B", "*2.51", "(VK + 2.25) * 1.1", "", 1}});
}

// The two values are handled differently. A percentage out of range moves to the nearer limit, 250
// to 100 and -5 to 0, while a kind outside 0 to 2 falls back to 0. Text that is no number gives
// the defaults, 100 and 0.
TEST_F(PriceGroupLoad, PercentAndKindAreHeldInRange) {
  struct Case {
    const char* percent;
    const char* kind;
    Integer wantPercent, wantKind;
  } cases[] = {
      {"250", "7", 100, 0}, {"-5", "-1", 0, 0}, {"0", "1", 0, 1}, {"abc", "x", 100, 0}, {" 60 ", "2", 60, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    // A new table for each case, because Text would append to the old one and the item of the
    // previous case would still be found.
    SetupTable s;
    s.Text(661, c.percent);
    s.Text(219, c.kind);
    TPartsGroup g;
    g.LoadFromSettingsTable(&s.table);
    EXPECT_EQ(g.Percent, c.wantPercent);
    EXPECT_EQ(g.Kind, c.wantKind);
  }
  EXPECT_EQ(PartsGroupKindLabel(0), "Aus");
  EXPECT_EQ(PartsGroupKindLabel(1), "VK/Fak berech.");
  EXPECT_EQ(PartsGroupKindLabel(2), "EK berechnen");
  EXPECT_EQ(PartsGroupKindLabel(3), "");
}

TEST_F(PriceGroupLoad, ATableWithoutTheItemFieldsIsAnError) {
  TkbmMemTable t(nullptr);
  t.FieldDefs().Add("IDENT", ftInteger);
  t.FieldDefs().Add("StringItem", ftString, 250);
  t.Open();
  // The table has an item 650 but no MemoItem column. A missing item is normal and leads to
  // defaults, whereas a missing column is an error that reaches the caller and leaves no groups.
  t.Append();
  t.FieldByName("IDENT")->SetAsInteger(650);
  t.Post();
  TPartsGroup g;
  EXPECT_THROW(g.LoadFromSettingsTable(&t), EDatabaseError);
  EXPECT_EQ(g.Count(), 0);
}

TEST_F(PriceGroupLoad, GroupsComeFromTheSuitesDatabaseTable) {
  DecimalSeparator = ',';
  initest::TempFolder folder;
  TAdsConnection conn(nullptr);
  conn.SetConnectPath(folder.Root().string());
  conn.CreateDatabase();
  conn.Connect();
  {
    // The inner block ends this table object, and with it its hold on the table, before the same
    // table is opened again below.
    TAdsTable make(nullptr);
    make.SetAdsConnection(&conn);
    make.SetTableName("Setup");
    make.FieldDefs().Add("IDENT", ftInteger, 0, true);
    make.FieldDefs().Add("StringItem", ftString, 250);
    make.FieldDefs().Add("MemoItem", ftMemo);
    make.IndexDefs().Add("IDENT", "IDENT", TIndexOptions{false, true, false, false, false});
    make.CreateTable();
    make.Open();
    // Stored out of item order, with neighbours of the items read.
    struct Item {
      Integer ident;
      const char* text;
      const char* memo;
    } items[] = {
        {663, nullptr, "Zeile 1\tZeile 2\r\n\r\nÄußeres\r\n"},
        {12, "100", nullptr},
        {660, nullptr, "vk*1.5\r\n\r\n(vk+ek)/2\r\n"},
        {650, nullptr, "#1Floatglas\r\nSonstige Flächen\r\nZubehör\r\n"},
        {651, nullptr, "+35 %\r\n\r\n-2,5\r\n"},
        {661, "80", nullptr},
        {964, "3", nullptr},
        {219, "1", nullptr},
        {6500, "falsch", "Falsch\r\n"},
    };
    // A nullptr leaves the column unset, so each record carries its value in one column only. The
    // item 6500 begins with the digits of 650: a search that compared just the beginning could
    // deliver "Falsch".
    for (const Item& item : items) {
      make.Append();
      make.FieldByName("IDENT")->SetAsInteger(item.ident);
      if (item.text) make.FieldByName("StringItem")->SetAsString(item.text);
      if (item.memo) make.FieldByName("MemoItem")->SetAsString(item.memo);
      make.Post();
    }
  }
  // Opened as the module opens it.
  TAdsTable settings(nullptr);
  settings.SetAdsConnection(&conn);
  settings.SetTableName("Setup");
  settings.Open();
  settings.SetIndexName("IDENT");
  TPartsGroup g;
  g.LoadFromSettingsTable(&settings);
  // The result follows the item numbers and not the order of storage. In the third formula the
  // lone "ek" is dropped, which turns "(vk+ek)/2" into "(VK+)/2".
  ExpectGroups(g, {{"Floatglas", "+35", "VK*1,5", "Zeile 1\r\nZeile 2\r\n", 0},
                   {"Sonstige Flächen", "", "VKEK", "", 1},
                   {"Zubehör", "-2,5", "(VK+)/2", "Äußeres\r\n", 2}});
  EXPECT_EQ(g.Mode, "3");
  EXPECT_EQ(g.Kind, 1);
  EXPECT_EQ(g.Percent, 80);
  EXPECT_EQ(g.GroupIndexOfName("Zubehör"), 2);

  // A table without the items gives the default group.
  settings.EmptyTable();
  // Loads into the object that still holds three groups; they have to make way for the default
  // one.
  g.LoadFromSettingsTable(&settings);
  ExpectGroups(g, {{"Alle", "2", "", "", 0}});
}

TEST(PriceGroupItems, ReadersTellAFoundItemFromAMissingOne) {
  SetupTable s;
  s.Text(964, "");
  s.Memo(650, "a\r\nb");
  AnsiString text = "old";
  // An item that exists but is empty counts as found and gives "", not the default. Only the
  // return value tells the two situations apart when the default is empty as well.
  EXPECT_TRUE(ReadSettingsItemText(&s.table, 964, text, "dflt"));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ReadSettingsItemText(&s.table, 965, text, "dflt"));
  EXPECT_EQ(text, "dflt");

  TStringList list;
  list.Add("stale");
  // The last argument decides what happens to the list when the item is missing: false leaves the
  // old line in it, true empties it.
  EXPECT_FALSE(ReadSettingsItemList(&s.table, 651, &list, false));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(ReadSettingsItemList(&s.table, 651, &list, true));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(ReadSettingsItemList(&s.table, 650, &list, true));
  EXPECT_EQ(list.Text(), "a\r\nb\r\n");
}

using PriceFormula = NumberModeTest;

// The stored form uses capitals and the current decimal separator, drops braces, the euro sign and
// a lone EK, and puts VKEK in front if no price is named: "ek * 2" becomes "VKEK * 2". For
// evaluation VK becomes 120,00 and VKEK the difference 120 - 100 = 20,00. VKEK has to be replaced
// as a whole, since replacing VK first would leave "120,00EK". Mode 2 writes "}" for VKEK and "{"
// for VK.
TEST_F(PriceFormula, NormalisedFormsInBothNumberModes) {
  struct Case {
    char decimal;
    const char* formula;
    Integer mode;
    const char* want;
  } cases[] = {
      {',', "vk*1,5", pfStored, "VK*1,5"},
      {',', "vk*1.5", pfStored, "VK*1,5"},
      {'.', "vk*1,5", pfStored, "VK*1.5"},
      {',', "", pfStored, "VKEK"},
      {',', "*2", pfStored, "VKEK*2"},
      {',', "ek * 2", pfStored, "VKEK * 2"},
      {',', "{vk}+vkek/2 €", pfStored, "VK+VKEK/2 "},
      {',', "Vk-VKEK", pfStored, "VK-VKEK"},
      {',', "VK*1,5", pfEvaluate, "120,00*1,5"},
      {'.', "VK*1,5", pfEvaluate, "120.00*1.5"},
      {',', "VKEK+(VK/2)", pfEvaluate, "20,00+(120,00/2)"},
      {',', "", pfEvaluate, ""},
      {',', "vkek*vk", 2, "}*{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    DecimalSeparator = c.decimal;
    // Filled beforehand so that the empty result of the empty formula must have been written by
    // the call.
    AnsiString result = "junk";
    NormalizePriceFormula(c.formula, c.mode, result, 120, 100);
    EXPECT_EQ(result, c.want);
  }
}

// The two functions work in sequence: the first trims and sets the decimal separator, the second
// drops everything but sign, digits and the first separator. So " +10,5 % " becomes "+10,5 %" and
// then "+10,5". Of two signs the later one stays, "+-3" giving "-3", and a number without a sign
// gets "*".
TEST_F(PriceFormula, ModeTextsAndNames) {
  struct Case {
    char decimal;
    const char* text;
    const char* normal;   // NormalizeDecimalText
    const char* cleaned;  // CleanGroupModeText of normal, with sign
    const char* bare;     // ... without sign
  } cases[] = {
      {',', " +10,5 % ", "+10,5 %", "+10,5", "10,5"},
      {',', "20", "20", "*20", "20"},
      {',', "", "", "", ""},
      {',', "-1.5", "-1,5", "-1,5", "1,5"},
      {',', "+-3", "+-3", "-3", "3"},
      {',', "1,2,3", "1,2,3", "*1,23", "1,23"},
      {'.', "1,5", "1.5", "*1.5", "1.5"},
      {',', "abc", "abc", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DecimalSeparator = c.decimal;
    EXPECT_EQ(NormalizeDecimalText(c.text), c.normal);
    EXPECT_EQ(CleanGroupModeText(c.normal, true), c.cleaned);
    EXPECT_EQ(CleanGroupModeText(c.normal, false), c.bare);
  }

  // The prefix is a "#" at the very start with the digits directly after it; the blank in "#3 4"
  // ends it. If nothing would remain, as with "#12" or "#", the text is left unchanged.
  struct NameCase {
    const char* text;
    const char* want;
  } names[] = {
      {"#12Glas", "Glas"}, {"#12", "#12"},       {"#", "#"}, {"#Glas", "Glas"},
      {"#3 4", " 4"},      {"Glas#1", "Glas#1"}, {"", ""},
  };
  for (const NameCase& n : names) EXPECT_EQ(StripNumberPrefix(n.text), n.want) << n.text;
}

// The first result is the formula's value as a percentage of EK, the second is 100 - EK / VK * 100
// and ignores the formula. For group 1 with VK 100 and EK 50 this gives 150 / 50 * 100 = 300 and
// 100 - 50 = 50. A divisor of 0 gives 0 in place of that quotient: EK 0 leaves a markup of 0 and a
// margin of 100, VK 0 a margin of 0.
TEST_F(PriceFormula, MarkupAndMargin) {
  DecimalSeparator = ',';
  TPartsGroup g;
  const char* formulas[] = {"VKEK", "VK*1,5", "VKEK/0", "VK*2-VKEK", "VK+"};
  for (int i = 0; i < 5; ++i) {
    TPartGroup* p = g.AddGroup();
    p->Index = i;
    // The formulas are set directly and not loaded, so they are already written in capitals and
    // with the decimal comma chosen above.
    p->Formula = formulas[i];
  }
  struct Case {
    Integer index;
    Extended vk, ek;
    Extended markup, margin;
    bool ok;
  } cases[] = {
      {9, 120, 100, 20, 100 - 100.0L / 120 * 100, true},  // no such group: VK - EK
      {0, 120, 100, 20, 100 - 100.0L / 120 * 100, true},
      {1, 100, 50, 300, 50, true},
      {1, 100, 0, 0, 100, true},
      {1, 0, 50, 0, 0, true},
      {2, 120, 100, 20, 100 - 100.0L / 120 * 100, false},  // 20/0 keeps the 20
      {3, 80, 100, 180, -25, true},                        // 160 - (-20)
      {4, 120, 100, 120, 100 - 100.0L / 120 * 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Starting from -1 shows that both results are written even when the function returns false. A
    // failed formula keeps the part worked out so far: "VK+" ends with 120.
    Extended r[2] = {-1, -1};
    EXPECT_EQ(CalcMarkupAndMargin(&g, c.index, r, c.vk, c.ek), c.ok);
    EXPECT_NEAR(static_cast<double>(r[0]), static_cast<double>(c.markup), 1e-9);
    EXPECT_NEAR(static_cast<double>(r[1]), static_cast<double>(c.margin), 1e-9);
  }
  Extended r[2] = {-1, -1};
  // Without a group list the call works as for an unknown index and uses VK - EK, which is 20.
  EXPECT_TRUE(CalcMarkupAndMargin(nullptr, 0, r, 120, 100));
  EXPECT_NEAR(static_cast<double>(r[0]), 20, 1e-9);
}

TEST(PriceGroup, FormulaTextBecomesLines) {
  TPartGroup p;
  EXPECT_EQ(p.Name, "Alle");
  EXPECT_EQ(p.Mode, "2");
  // Tabs separate the lines, so two in a row leave an empty line between "a" and "b". An empty
  // text gives no lines at all, not one empty line.
  p.SetFormulaText("a\t\tb");
  EXPECT_EQ(p.Lines.Text(), "a\r\n\r\nb\r\n");
  p.SetFormulaText("");
  EXPECT_EQ(p.Lines.Count(), 0);
}

}  // namespace
