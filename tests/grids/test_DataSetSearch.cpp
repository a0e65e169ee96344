// Key navigation, sorting by index and the typed quick search, over an article table in a
// real SQLite file and over the in-memory table, with the data-aware grid on a real window:
// which filter a typed value sets (and that it is never read as filter text), which index a
// search seeks on, the result flags and caption, and what is restored after an error.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/IniTestSupport.h"
#include "core/UKexonSetup.h"
#include "core/UQXCurrencySetup.h"
#include "grids/UDataSetSearch.h"
#include "platform/db/MemTable.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using IDBGrids::idxAscending;
using IDBGrids::idxDescending;
using IDBGrids::idxNone;
using IDBGrids::TColumn;
using IDBGrids::TI_DBGrid;
using vcltest::Pump;

// The separators the texts below are written in, kept while a test runs.
class GermanNumbers {
 public:
  // The initializer copies the whole FormatSettings before the body changes anything, so the
  // destructor can put back every format setting at once. Anything that reads or writes numbers or
  // dates as text must run while such an object lives: "12,5" is twelve and a half only with these
  // separators.
  GermanNumbers() : saved_(FormatSettings) {
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    DateSeparator = '.';
    ShortDateFormat = "dd.mm.yyyy";
    CurrencyDecimals = 2;
  }
  ~GermanNumbers() { FormatSettings = saved_; }

 private:
  TFormatSettings saved_;
};

// Numbers and dates are kept as text in the German notation, because MakeArticles hands them to
// SetAsString. The expected results in the tests depend on these exact values, so a changed row
// means recalculating the cases that name it.
struct Article {
  const char* artn;
  const char* bzk;
  const char* laart;
  int grup;
  const char* ekeu;  // float
  const char* vkeu;  // currency
  const char* bst;   // float
  const char* gr;    // info text, no index
  const char* match;
  bool aktiv;
  const char* datum;
};

// Stored order.
const Article kArticles[] = {
    {"A-1", "Floatglas 4 mm", "GLAS", 5, "89,5", "12,5", "7", "50*50 Raster", "m", true, "17.12.2026"},
    {"A-2", "floatglas 6 mm", "GLAS", 5, "90", "18,75", "6", "50x50 Raster", "b", true, ""},
    {"A-3", "Ätzglas satiniert", "GLAS", 2, "100", "48", "8", "", "x", false, "01.02.2025"},
    {"A-4", "Antikglas", "GLAS", 2, "109,99", "33", "6,5", "6\" Rohr", "c", true, ""},
    {"A-5", "Spiegel 4 mm", "SPIEGEL", 3, "110", "55", "-7", "", "a", false, ""},
    {"A-6", "Zubehör Halter", "ZUBEHOER", 9, "60", "60", "20", "", "z", true, ""},
};

// Members are destroyed in reverse order of declaration, so the connection goes before the folder
// holding its database, and the number formats are restored last. Table, source and form are raw
// pointers that TearDown must delete.
class DataSetSearchTest : public testing::Test {
 protected:
  // The order matters: the database must exist before Connect, and MakeArticles must have created
  // and filled the table before table_ opens it by name.
  void SetUp() override {
    conn_.SetConnectPath(folder_.Root().string());
    conn_.CreateDatabase();
    conn_.Connect();
    MakeArticles();
    table_ = new TAdsTable(nullptr);
    table_->SetAdsConnection(&conn_);
    table_->SetTableName("Artikelmain.ADT");
    table_->Open();
    source_ = new TDataSource(nullptr);
    source_->SetDataSet(table_);
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(30, 30, 640, 320);
    // The form owns the grid, so TearDown deletes only the form and grid_ must not be deleted
    // separately.
    grid_ = new TI_DBGrid(form_);
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, 620, 200);
    // DEZ gets a column although MakeArticles creates no field of that name; the gross amount
    // cases search in it and expect a filter on VKEU. Search looks its column up here, so a field
    // used in a new case needs an entry.
    for (const char* f : {"ARTN", "BZK", "LAART", "GRUP", "EKEU", "VKEU", "DEZ", "BST", "GR", "MATCH0",
                          "MENGE", "DICKE", "AKTIV", "DATUM", "MEM"})
      grid_->Columns()->Add()->SetFieldName(f);
    grid_->SetDataSource(source_);
    form_->Show();
    Pump();
    // An exception that reaches the application's handler during message processing becomes a test
    // failure with its text, instead of a message box that would stall the run.
    Application->OnException = [](TObject*, const std::exception& e) { ADD_FAILURE() << e.what(); };
    // These settings are global and change how a search text or price is treated, so each test
    // starts from neutral values: no capitalizing, no tax, no exchange rate.
    GetSettings()->CapitalizeSearch = false;
    GetSettings()->DefaultTaxRate = 0;
    CurrencySetup.AlterCurrency.ExchangeRate = 0;
  }
  void TearDown() override {
    Application->OnException = nullptr;
    GetSettings()->CapitalizeSearch = false;
    GetSettings()->DefaultTaxRate = 0;
    CurrencySetup.AlterCurrency.ExchangeRate = 0;
    // The grid goes with the form first, then the data source it reads from, then the table the
    // source points to, so nothing is left holding a deleted object while messages are pumped.
    delete form_;
    Pump();
    delete source_;
    delete table_;
  }

  // Uses a table object of its own, which is gone when the method returns, so table_ opens a
  // finished file. ID is never assigned because it is an auto-increment field.
  void MakeArticles() {
    TAdsTable maker(nullptr);
    maker.SetAdsConnection(&conn_);
    maker.SetTableName("Artikelmain.ADT");
    maker.FieldDefs().Add("ID", ftAutoInc);
    maker.FieldDefs().Add("ARTN", ftString, 20);
    maker.FieldDefs().Add("BZK", ftString, 40);
    maker.FieldDefs().Add("LAART", ftString, 20);
    maker.FieldDefs().Add("GRUP", ftInteger);
    maker.FieldDefs().Add("EKEU", ftFloat);
    maker.FieldDefs().Add("VKEU", ftCurrency);
    maker.FieldDefs().Add("BST", ftFloat);
    maker.FieldDefs().Add("GR", ftString, 40);
    maker.FieldDefs().Add("MATCH0", ftString, 20);
    maker.FieldDefs().Add("MENGE", ftInteger);
    maker.FieldDefs().Add("DICKE", ftFloat);
    maker.FieldDefs().Add("AKTIV", ftBoolean);
    maker.FieldDefs().Add("DATUM", ftDate);
    maker.FieldDefs().Add("MEM", ftMemo);
    // The compound index led by another field comes before the one led by BZK.
    maker.IndexDefs().Add("ARTN", "ARTN", TIndexOptions{false, true, false, false, false});
    maker.IndexDefs().Add("GRUPBZK", "GRUP;BZK", TIndexOptions{false, false, false, true, false});
    maker.IndexDefs().Add("BEZEICHNUNG", "BZK", TIndexOptions{false, false, false, true, false});
    // The third flag makes this index descending, which the title sort test expects to see as
    // idxDescending.
    maker.IndexDefs().Add("MATCH_AB", "MATCH0", TIndexOptions{false, false, true, false, false});
    maker.CreateTable();
    maker.Open();
    int n = 0;
    for (const Article& a : kArticles) {
      maker.Append();
      maker.FieldByName("ARTN")->SetAsString(a.artn);
      maker.FieldByName("BZK")->SetAsString(a.bzk);
      maker.FieldByName("LAART")->SetAsString(a.laart);
      maker.FieldByName("GRUP")->SetAsInteger(a.grup);
      maker.FieldByName("EKEU")->SetAsString(a.ekeu);
      maker.FieldByName("VKEU")->SetAsString(a.vkeu);
      maker.FieldByName("BST")->SetAsString(a.bst);
      maker.FieldByName("GR")->SetAsString(a.gr);
      maker.FieldByName("MATCH0")->SetAsString(a.match);
      // The counter is raised here and used again in the next statement, so the order of the two
      // lines counts: A-1 gets MENGE 1 and DICKE 4, A-2 gets MENGE 2 and DICKE 5, which is why
      // DICKE=5 finds A-2.
      maker.FieldByName("MENGE")->SetAsInteger(++n);
      maker.FieldByName("DICKE")->SetAsInteger(n + 3);
      maker.FieldByName("AKTIV")->SetAsBoolean(a.aktiv);
      // Articles without a date keep DATUM unset, as an empty text is no date to convert.
      if (*a.datum) maker.FieldByName("DATUM")->SetAsString(a.datum);
      maker.FieldByName("MEM")->SetAsString("Notiz");
      maker.Post();
    }
  }

  // ARTN of every record seen, in order; the cursor comes back.
  std::string Seen() {
    // Walks the table as it currently shows itself, so an active filter limits the result and an
    // active index orders it. The walk fires the table's scroll events. If the bookmark is no
    // longer valid, the cursor stays at the end.
    std::string out;
    TBookmark b = table_->GetBookmark();
    for (table_->First(); !table_->Eof(); table_->Next())
      out += (out.empty() ? "" : " ") + table_->FieldByName("ARTN")->AsString();
    if (b && table_->BookmarkValid(b)) table_->GotoBookmark(b);
    return out;
  }
  std::string Current() { return table_->FieldByName("ARTN")->AsString(); }
  // Compares names without regard to case, which the "laart" case needs. Returns nullptr for an
  // unknown field, and callers such as Search dereference the result unchecked.
  TColumn* ColumnOf(const char* field) {
    for (int i = 0; i < grid_->Columns()->Count(); ++i)
      if (SameText(grid_->Columns()->Items(i)->FieldName(), field)) return grid_->Columns()->Items(i);
    return nullptr;
  }

  struct Outcome {
    TLocateResult result;
    AnsiString caption;
    bool locate = false;
  };
  // The grid's typed search in the column of field hands value to the handler.
  Outcome Search(const char* field, const Variant& value, const char* caption = "typed",
                 bool byRate = false) {
    // The field is given twice, as the grid's selected column and as the last argument, to match
    // what the grid does when a user types in that column.
    grid_->SetSelectedIndex(ColumnOf(field)->Index());
    Outcome o;
    o.caption = caption;
    // Caption and flags start with junk so that the exact comparisons in the tests fail if the
    // handler leaves them alone or merely adds its own bits to them.
    o.result.Caption = "stale";
    o.result.Flags = 0xF0;
    QuickSearchLocate(grid_, byRate, table_, o.result, o.caption, o.locate, value, field);
    return o;
  }

  GermanNumbers numbers_;
  initest::TempFolder folder_;
  TAdsConnection conn_{nullptr};
  TAdsTable* table_ = nullptr;
  TDataSource* source_ = nullptr;
  TForm* form_ = nullptr;
  TI_DBGrid* grid_ = nullptr;
};

// ---- Filters from typed values ------------------------------------------------------------------

TEST_F(DataSetSearchTest, TypedValuesFilterByTheColumnsType) {
  struct Case {
    const char* name;
    const char* field;
    Variant value;
    const char* filter;  // the filter's text afterwards
    const char* seen;
    // A filter that leaves records gives lrFiltered, one that leaves none gives lrEmpty instead;
    // lrHandled is set in both cases.
    uint8_t flags;
  };
  // A price or stock value becomes a range of ten percent either way, with both bounds rounded to
  // whole numbers and excluded. For 100 the bounds are 90 and 110, so A-2 at 90 and A-5 at 110
  // drop out while A-4 at 109,99 stays. For 55 they are 49.5 and 60.5, and rounding halves to the
  // even number gives 50 and 60, so A-6 at exactly 60 is not found.
  const std::vector<Case> cases{
      {"price around the typed amount", "EKEU", Variant(100.0), "EKEU>90 and EKEU<110", "A-3 A-4",
       lrFiltered | lrHandled},
      {"stock: 6.3 and 7.7 rounded", "BST", Variant(7.0), "BST>6 and BST<8", "A-1 A-4",
       lrFiltered | lrHandled},
      {"negative stock: bounds in order", "BST", Variant(-7.0), "BST>-8 and BST<-6", "A-5",
       lrFiltered | lrHandled},
      {"exact half of 55 x 1.1 goes to the even 60", "EKEU", Variant(55.0), "EKEU>50 and EKEU<60", "",
       lrHandled | lrEmpty},
      {"currency with its two decimals", "VKEU", Variant(AnsiString("12,5")), "VKEU>11 and VKEU<14", "A-1",
       lrFiltered | lrHandled},
      {"other float field: equal to the number", "DICKE", Variant(AnsiString("5")), "DICKE=5", "A-2",
       lrFiltered | lrHandled},
      {"integer field without index", "MENGE", Variant(int32_t{3}), "MENGE=3", "A-3", lrFiltered | lrHandled},
      {"Boolean", "AKTIV", Variant(false), "AKTIV=FALSE", "A-3 A-5", lrFiltered | lrHandled},
      {"date read as a date", "DATUM", Variant(AnsiString("17.12.26")), "DATUM=17.12.2026", "A-1",
       lrFiltered | lrHandled},
      {"text without index: begins with", "GR", Variant(AnsiString("50x")), "GR=\"50x*\"", "A-2",
       lrFiltered | lrHandled},
      {"a text's own '*' is a character", "GR", Variant(AnsiString("50*5")), "GR=\"50?5*\"", "A-1",
       lrFiltered | lrHandled},
      {"a quote stays a quote", "GR", Variant(AnsiString("6\"")), "GR=\"6\"\"*\"", "A-4",
       lrFiltered | lrHandled},
      {"a pasted condition stays text", "GR", Variant(AnsiString("x\" or BZK=\"")),
       "GR=\"x\"\" or BZK=\"\"*\"", "", lrHandled | lrEmpty},
      {"trailing '*' in an indexed column filters as typed", "BZK", Variant(AnsiString("FLOAT*")),
       "BZK=\"FLOAT*\"", "A-1 A-2", lrFiltered | lrHandled},
      {"a word for LAART is no expression: begins with", "LAART", Variant(AnsiString("spieg")),
       "LAART=\"spieg*\"", "A-5", lrFiltered | lrHandled},
  };
  for (const Case& c : cases) {
    table_->SetFiltered(false);
    table_->SetFilter("");
    // With no index active beforehand, the check below shows that a filtering search never
    // switches one on, even for BZK, which has an index but is filtered because of the trailing
    // '*'.
    table_->SetIndexName("");
    Outcome o = Search(c.field, c.value);
    EXPECT_EQ(table_->Filter(), c.filter) << c.name;
    EXPECT_TRUE(table_->Filtered()) << c.name;
    EXPECT_EQ(Seen(), c.seen) << c.name;
    EXPECT_EQ(o.result.Flags, c.flags) << c.name;
    // After a filter search the result caption is the value as it was typed, not the pattern built
    // from it: the filter says 50?5* while the caption still says 50*5.
    EXPECT_EQ(o.result.Caption, VarToStr(c.value)) << c.name;
    EXPECT_EQ(table_->IndexName(), "") << c.name;
    EXPECT_TRUE(o.locate) << c.name;
  }
}

TEST_F(DataSetSearchTest, ValuesThatDoNotFitTheFieldKeepTheFilterAndSwitchItOn) {
  struct Case {
    const char* name;
    const char* field;
    Variant value;
  };
  // Each value fails the conversion its field type asks for, for instance "31.02.2026" names a day
  // that does not exist. The memo is the exception: its text is fine, but the field type gets no
  // condition.
  const std::vector<Case> cases{
      {"no integer", "MENGE", Variant(AnsiString("3x"))},
      {"no Boolean", "AKTIV", Variant(AnsiString("ja"))},
      {"currency with three decimals", "VKEU", Variant(AnsiString("12,555"))},
      {"no number", "DICKE", Variant(AnsiString("dick"))},
      {"no date", "DATUM", Variant(AnsiString("31.02.2026"))},
      {"a memo has no filter of its own", "MEM", Variant(AnsiString("Notiz"))},
  };
  for (const Case& c : cases) {
    table_->SetFiltered(false);
    // The filter is stored but switched off, so a search that cannot build a condition has
    // something to keep and to switch on. GRUP=2 leaves A-3 and A-4, hence lrFiltered in the
    // flags.
    table_->SetFilter("GRUP=2");
    Outcome o = Search(c.field, c.value);
    EXPECT_EQ(table_->Filter(), "GRUP=2") << c.name;
    EXPECT_TRUE(table_->Filtered()) << c.name;
    EXPECT_EQ(Seen(), "A-3 A-4") << c.name;
    EXPECT_EQ(o.result.Flags, lrFiltered | lrHandled) << c.name;
  }
}

TEST_F(DataSetSearchTest, PriceRangesFollowTheExchangeRateAndTheGrossAmount) {
  struct Case {
    const char* name;
    const char* field;
    const char* typed;
    bool byRate;
    double rate, tax;
    const char* filter;
  };
  // The typed amount is first converted to the stored one, then widened by ten percent. By a rate
  // of 2, 100 becomes 50 and the range 45 to 55. A gross 100 with 25 percent tax is 80 net, giving
  // 72 to 88; the rate then halves it to 40, giving 36 to 44. DEZ is filtered through VKEU, and a
  // rate or tax of 0 leaves the amount unchanged.
  const std::vector<Case> cases{
      {"own currency", "VKEU", "100", false, 2, 0, "VKEU>90 and VKEU<110"},
      {"by the exchange rate", "VKEU", "100", true, 2, 0, "VKEU>45 and VKEU<55"},
      {"purchase price by the rate", "EKEU", "30", true, 0.5, 0, "EKEU>54 and EKEU<66"},
      {"stock ignores the rate", "BST", "10", true, 2, 0, "BST>9 and BST<11"},
      {"gross amount without tax", "DEZ", "100", false, 0, 0, "VKEU>90 and VKEU<110"},
      {"gross amount with 25 %", "DEZ", "100", false, 0, 25, "VKEU>72 and VKEU<88"},
      {"gross amount, then the rate", "DEZ", "100", true, 2, 25, "VKEU>36 and VKEU<44"},
  };
  for (const Case& c : cases) {
    CurrencySetup.AlterCurrency.ExchangeRate = c.rate;
    GetSettings()->DefaultTaxRate = c.tax;
    table_->SetFiltered(false);
    Outcome o = Search(c.field, Variant(AnsiString(c.typed)), "typed", c.byRate);
    EXPECT_EQ(table_->Filter(), c.filter) << c.name;
    // Only the handled bit is compared, because some of these ranges match no article and would
    // carry lrEmpty instead of lrFiltered.
    EXPECT_TRUE(o.result.Flags & lrHandled) << c.name;
  }
}

TEST(PriceRanges, OnlyPriceAndStockFieldsHaveOne) {
  // This test has no fixture, so it sets the separators itself; "2,5" below must be read as two
  // and a half.
  GermanNumbers numbers;
  EXPECT_FALSE(BuildPriceRangeFilter("DICKE", false, "100").has_value());
  auto range = BuildPriceRangeFilter("ekeu", false, "abc");
  ASSERT_TRUE(range.has_value());
  // Text that is no number counts as 0, so both bounds are 0 and the range can match nothing. The
  // field name appears in the condition just as the caller spelled it.
  EXPECT_EQ(range->Text(), "ekeu>0 and ekeu<0");
  // The bounds 2.25 and 2.75 round to 2 and 3.
  EXPECT_EQ(BuildPriceRangeFilter("BST", false, "2,5")->Text(), "BST>2 and BST<3");
}

// ---- Filter expressions of LAART and GRUP -------------------------------------------------------

TEST_F(DataSetSearchTest, ExpressionFieldsTakeTheValueAsAFilter) {
  struct Case {
    const char* name;
    const char* field;
    Variant value;
    const char* filter;
    const char* seen;
    uint8_t flags;
    const char* caption;
  };
  // For these two fields a valid expression becomes the filter unchanged, and the caption is the
  // one the caller passed in. If the expression cannot be applied, the value is treated like any
  // other text: NOPE=1 turns into a begins-with condition on LAART, and the caption becomes the
  // value itself.
  const std::vector<Case> cases{
      {"an expression for LAART", "LAART", Variant(AnsiString("LAART=\"spiegel\"")), "LAART=\"spiegel\"",
       "A-5", lrFiltered | lrHandled, "shown"},
      {"an expression leaving nothing", "laart", Variant(AnsiString("LAART=\"NOPE\"")), "LAART=\"NOPE\"", "",
       lrHandled | lrEmpty, "shown"},
      {"an expression handed over for GRUP", "GRUP", Variant(AnsiString("GRUP=5")), "GRUP=5", "A-1 A-2",
       lrFiltered | lrHandled, "shown"},
      {"a failing expression keeps the filter and searches on", "LAART", Variant(AnsiString("NOPE=1")),
       "LAART=\"NOPE=1*\"", "", lrHandled | lrEmpty, "NOPE=1"},
  };
  for (const Case& c : cases) {
    table_->SetFiltered(false);
    table_->SetFilter("");
    Outcome o = Search(c.field, c.value, "shown");
    EXPECT_EQ(table_->Filter(), c.filter) << c.name;
    EXPECT_EQ(Seen(), c.seen) << c.name;
    EXPECT_EQ(o.result.Flags, c.flags) << c.name;
    EXPECT_EQ(o.result.Caption, c.caption) << c.name;
  }
}

TEST_F(DataSetSearchTest, ApplyFilterForFieldsAnswers) {
  // The answer is 0 when nothing was applied, 3 when the new filter leaves records and 1 when it
  // leaves none. BZK is not in the list of fields, so even a valid expression is refused and the
  // filter stays off.
  EXPECT_EQ(ApplyFilterForFields("LAART,GRUP", table_, "BZK", Variant(AnsiString("GRUP=5"))), 0);
  EXPECT_FALSE(table_->Filtered());
  EXPECT_EQ(ApplyFilterForFields("LAART,GRUP", table_, "grup", Variant(AnsiString("GRUP=5"))), 3);
  EXPECT_EQ(Seen(), "A-1 A-2");
  // No article has GRUP 7, so this filter is applied but empty. It stays active on purpose: the
  // loop below checks that failed attempts leave exactly this filter in place.
  EXPECT_EQ(ApplyFilterForFields("LAART,GRUP", table_, "GRUP", Variant(AnsiString("GRUP=7"))), 1);
  // Not an expression, and a field the table lacks: the filter stays.
  for (const char* bad : {"5", "NOPE=1", "GRUP=\"x"}) {
    EXPECT_EQ(ApplyFilterForFields("LAART,GRUP", table_, "GRUP", Variant(AnsiString(bad))), 0) << bad;
    EXPECT_EQ(table_->Filter(), "GRUP=7") << bad;
    EXPECT_TRUE(table_->Filtered()) << bad;
    EXPECT_FALSE(table_->ControlsDisabled()) << bad;
  }
  TkbmMemTable mem(nullptr);
  mem.FieldDefs().Add("GRUP", ftInteger);
  mem.Open();
  // The in-memory table takes no filter, so the same valid expression is answered with 0.
  EXPECT_EQ(ApplyFilterForFields("LAART,GRUP", &mem, "GRUP", Variant(AnsiString("GRUP=5"))), 0);
}

// ---- Seeks on the index led by the column's field -----------------------------------------------

TEST_F(DataSetSearchTest, IndexedColumnsSeekOnTheIndexLedByTheirField) {
  struct Case {
    const char* name;
    const char* field;
    Variant value;
    const char* index;
    const char* current;
  };
  // The soft seek stops at the first key not less than the value. "Fz" sorts after both
  // "Floatglas" entries, so it lands on "Spiegel 4 mm". On the compound index only the leading
  // field is given: 3 finds A-5 without any text for BZK.
  const std::vector<Case> cases{
      {"text, without regard to case", "ARTN", Variant(AnsiString("a-4")), "ARTN", "A-4"},
      {"led by BZK, not the compound index naming it", "BZK", Variant(AnsiString("spie")), "BEZEICHNUNG",
       "A-5"},
      {"a number on the compound index", "GRUP", Variant(int32_t{3}), "GRUPBZK", "A-5"},
      {"a soft seek goes to the next key", "BZK", Variant(AnsiString("Fz")), "BEZEICHNUNG", "A-5"},
  };
  for (const Case& c : cases) {
    // Clearing the index forces the handler to choose one itself, and starting at the first record
    // makes the move visible.
    table_->SetIndexName("");
    table_->First();
    Outcome o = Search(c.field, c.value, "typed");
    EXPECT_EQ(table_->IndexName(), c.index) << c.name;
    EXPECT_EQ(Current(), c.current) << c.name;
    // A seek sets no filter, so neither lrFiltered nor lrEmpty appears, and the result caption is
    // emptied while the caller's own caption keeps its text.
    EXPECT_EQ(o.result.Flags, lrHandled) << c.name;
    EXPECT_EQ(o.result.Caption, "") << c.name;
    EXPECT_EQ(o.caption, "typed") << c.name;
    EXPECT_FALSE(table_->Filtered()) << c.name;
    EXPECT_TRUE(o.locate) << c.name;
  }
}

TEST_F(DataSetSearchTest, CapitalizedSearchTextsUpperCaseTheirFirstLetter) {
  GetSettings()->CapitalizeSearch = true;
  Outcome o = Search("BZK", Variant(AnsiString("ätz")));
  // The expected text uses the single byte C4, which is the capital Ä in the Western European
  // Windows code page, so the first letter must be raised by code page rules and not only for a to
  // z.
  EXPECT_EQ(o.caption, "\xC4tz");
  EXPECT_EQ(Current(), "A-3");
  // The text has 71 characters and comes back with 51, the raised first letter and 50 more, so
  // this also checks the length limit of the caption.
  const AnsiString longText = "z" + AnsiString(70, 'u');
  o = Search("BZK", Variant(longText));
  EXPECT_EQ(o.caption, "Z" + AnsiString(50, 'u'));
  EXPECT_EQ(Current(), "A-6");  // the soft seek passes the last key
}

TEST_F(DataSetSearchTest, NothingHappensWithoutAValue) {
  // The filter is stored but off, so the loop can tell a search that does nothing from one that
  // falls back to switching the present filter on.
  table_->SetFilter("GRUP=5");
  for (const Variant& v : {Null(), Unassigned()}) {
    Outcome o = Search("GR", v);
    EXPECT_EQ(o.result.Flags, 0);
    EXPECT_EQ(o.result.Caption, "");
    // The locate flag is true even though nothing was searched, which keeps the grid from starting
    // its own search; a missing data set is answered the same way below.
    EXPECT_TRUE(o.locate);
    EXPECT_FALSE(table_->Filtered());
  }
  TLocateResult r;
  AnsiString caption;
  bool locate = false;
  QuickSearchLocate(grid_, false, nullptr, r, caption, locate, Variant(AnsiString("x")), "GR");
  EXPECT_TRUE(locate);
  EXPECT_EQ(r.Flags, 0);
}

TEST_F(DataSetSearchTest, AFailingFilterReachesTheCallerWithEverythingRestored) {
  table_->SetFilter("GRUP=5");
  table_->SetFiltered(true);
  std::vector<TCursor> cursors;
  // Records the screen cursor at every scroll, which is the only moment a test can observe the
  // busy cursor while the search is still running.
  table_->AfterScroll = [&](TDataSet*) { cursors.push_back(Screen->Cursor()); };
  // A column whose field the table lacks: the built condition names no column of it.
  grid_->SetSelectedIndex(ColumnOf("GR")->Index());
  TLocateResult r;
  AnsiString caption = "typed";
  bool locate = false;
  EXPECT_THROW(
      QuickSearchLocate(grid_, false, table_, r, caption, locate, Variant(AnsiString("x")), "NOFIELD"),
      EFilterError);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_FALSE(table_->ControlsDisabled());
  EXPECT_EQ(table_->Filter(), "GRUP=5");
  EXPECT_EQ(Seen(), "A-1 A-2");
  // A search that runs shows the busy cursor while it moves the table.
  table_->SetFiltered(false);
  // The walk in Seen has scrolled the table too and recorded the normal cursor, so the list must
  // be emptied before the next search is observed.
  cursors.clear();
  Search("BZK", Variant(AnsiString("Spie")));
  ASSERT_FALSE(cursors.empty());
  EXPECT_NE(cursors.front(), crDefault);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // The handler holds a reference to the local list, and the table outlives this test body until
  // TearDown, so it has to be detached here.
  table_->AfterScroll = nullptr;
}

// ---- The in-memory table: no filter, seeks by Locate --------------------------------------------

class MemTableSearch : public testing::Test {
 protected:
  // Only the two text fields are filled, so no number formats are needed. No index is active at
  // the end, which leaves the records in stored order, A-1 to A-6.
  void SetUp() override {
    t_.FieldDefs().Add("ARTN", ftString, 20);
    t_.FieldDefs().Add("BZK", ftString, 40);
    t_.Open();
    for (const Article& a : kArticles) {
      t_.Append();
      t_.FieldByName("ARTN")->SetAsString(a.artn);
      t_.FieldByName("BZK")->SetAsString(a.bzk);
      t_.Post();
    }
    // Named unlike its field.
    t_.AddIndex("BEZEICHNUNG", "BZK", TIndexOptions{false, false, false, true, false});
    t_.First();
  }
  std::string Current() { return t_.FieldByName("ARTN")->AsString(); }
  TkbmMemTable t_{nullptr};
};

TEST_F(MemTableSearch, LocateOnIndexUsesTheIndexsLeadingField) {
  struct Case {
    const char* name;
    const char* index;
    const char* value;
    // Mode 0 accepts the beginning of a key and mode 1 only the whole key, both ignoring which
    // field the index is named for; with another mode nothing is found and the cursor stays.
    int mode;
    bool found;
    const char* current;
  };
  const std::vector<Case> cases{
      {"partial, any case", "BEZEICHNUNG", "spie", 0, true, "A-5"},
      {"exact", "BEZEICHNUNG", "Spiegel 4 mm", 1, true, "A-5"},
      {"exact needs the whole key", "BEZEICHNUNG", "Spiegel", 1, false, "A-1"},
      {"other modes", "BEZEICHNUNG", "spie", 2, false, "A-1"},
      {"no current index", "", "spie", 0, false, "A-1"},
  };
  for (const Case& c : cases) {
    // The start position is found without an index and the index is set afterwards, so each case
    // begins on A-1 with only the tested index active. Both functions then run in turn and must
    // agree, the second starting where the first one stopped.
    t_.SetIndexName("");
    t_.Locate("ARTN", AnsiString("A-1"));
    t_.SetIndexName(c.index);
    EXPECT_EQ(LocateOnIndex(&t_, c.value, c.mode), c.found) << c.name;
    EXPECT_EQ(KeySearchText(&t_, c.value, c.mode), c.found) << c.name;
    EXPECT_EQ(Current(), c.current) << c.name;
  }
}

TEST_F(MemTableSearch, IndexAccessorsFollowWhatTheDataSetPublishes) {
  SetDataSetIndexName(&t_, "BEZEICHNUNG");
  EXPECT_EQ(t_.IndexName(), "BEZEICHNUNG");
  EXPECT_EQ(GetDataSetIndexName(&t_), "BEZEICHNUNG");
  ASSERT_NE(GetDataSetIndexDefs(&t_), nullptr);
  EXPECT_EQ(GetDataSetIndexDefs(&t_)->Find("bezeichnung")->Fields, "BZK");
  // A data set without named indexes: no name, no definitions, nothing set.
  class NoIndexes : public TkbmMemTable {
   public:
    using TkbmMemTable::TkbmMemTable;
    // Together with the next override this hides the index support, although an index is really
    // added below. The accessors must go by what the data set publishes, not by what it holds.
    TIndexDefs* PublishedIndexDefs() override { return nullptr; }
    bool HasIndexName() const override { return false; }
  };
  NoIndexes plain(nullptr);
  plain.FieldDefs().Add("BZK", ftString, 40);
  plain.AddIndex("BEZEICHNUNG", "BZK");
  plain.Open();
  SetDataSetIndexName(&plain, "BEZEICHNUNG");
  EXPECT_EQ(plain.IndexName(), "");
  EXPECT_EQ(GetDataSetIndexName(&plain), "");
  EXPECT_EQ(GetDataSetIndexDefs(&plain), nullptr);
  EXPECT_EQ(GetDataSetIndexName(nullptr), "");
  EXPECT_EQ(GetDataSetIndexDefs(nullptr), nullptr);
}

TEST_F(MemTableSearch, TypedSearchSeeksOrLeavesTheSearchToTheGrid) {
  TLocateResult r;
  AnsiString caption = "typed";
  bool locate = false;
  // An index led by the field: the search is done here.
  QuickSearchLocate(nullptr, false, &t_, r, caption, locate, Variant(AnsiString("zub")), "BZK");
  EXPECT_TRUE(locate);
  EXPECT_EQ(r.Flags, lrHandled);
  EXPECT_EQ(t_.IndexName(), "BEZEICHNUNG");
  EXPECT_EQ(Current(), "A-6");
  // No index and no filter to set: the grid's own search runs.
  QuickSearchLocate(nullptr, false, &t_, r, caption, locate, Variant(AnsiString("A-2")), "ARTN");
  // False hands the search back to the grid. The flags left from the search before are cleared and
  // the cursor does not move, although a record A-2 exists.
  EXPECT_FALSE(locate);
  EXPECT_EQ(r.Flags, 0);
  EXPECT_EQ(Current(), "A-6");
}

TEST_F(DataSetSearchTest, KeySearchOnTheTablesSeek) {
  struct Case {
    const char* name;
    const char* key;
    int mode;
    bool found;
    const char* current;
  };
  // Mode 1 is a hard seek that moves only on a match, mode 0 a soft one. A soft seek without a
  // match returns false and still moves: "B" lands on "Floatglas 4 mm", the next key. Unlike the
  // exact mode of the in-memory table, a hard seek here accepts the beginning of a key, so "zub"
  // finds "Zubehör Halter".
  const std::vector<Case> cases{
      {"hard, found", "zub", 1, true, "A-6"},
      {"hard, none: the cursor stays", "Zz", 1, false, "A-3"},
      {"soft, found", "FLOAT", 0, true, "A-1"},
      {"soft, none: the next key", "B", 0, false, "A-1"},
  };
  table_->SetIndexName("BEZEICHNUNG");
  for (const Case& c : cases) {
    table_->Locate("ARTN", AnsiString("A-3"));
    EXPECT_EQ(KeySearchText(table_, c.key, c.mode), c.found) << c.name;
    EXPECT_EQ(Current(), c.current) << c.name;
  }
  table_->Locate("ARTN", AnsiString("A-3"));
  EXPECT_TRUE(KeySearchValue(table_, Variant(AnsiString("spiegel")), 1));
  EXPECT_EQ(Current(), "A-5");
}

// ---- Sorting by a column's index ----------------------------------------------------------------

TEST_F(DataSetSearchTest, TitleSortChoosesTheIndexNamedForTheColumn) {
  struct Case {
    const char* name;
    const char* column;
    // One field=index pair on each line. A field without an entry falls back to an index that has
    // the field's own name.
    const char* fieldList;
    bool cycle;
    const char* index;  // chosen; "" none
    IDBGrids::TColumnIndexStyle style;
  };
  // The choice goes by name alone: BZK without an entry gets no index, although BEZEICHNUNG is led
  // by that field. With cycling on, the index is still set and the column marked as indexed, but
  // the style is left to the grid.
  const std::vector<Case> cases{
      {"named like the field", "ARTN", "", false, "ARTN", idxAscending},
      {"listed for the field, any case", "BZK", "ARTN=X\r\nbzk=bezeichnung", false, "BEZEICHNUNG",
       idxAscending},
      {"descending index", "MATCH0", "MATCH0=MATCH_AB", false, "MATCH_AB", idxDescending},
      {"compound index listed", "GRUP", "GRUP=GRUPBZK", false, "GRUPBZK", idxAscending},
      {"no index for the column", "BZK", "", false, "", idxNone},
      {"a list naming no index", "EKEU", "EKEU=NOPE", false, "", idxNone},
      {"the grid cycles markers itself", "ARTN", "", true, "ARTN", idxNone},
  };
  for (const Case& c : cases) {
    // A known index is active before each case, so a column without a usable index can be shown to
    // leave the table's order as it was.
    table_->SetIndexName("GRUPBZK");
    for (int i = 0; i < grid_->Columns()->Count(); ++i) {
      grid_->Columns()->Items(i)->SetIndexed(false);
      grid_->Columns()->Items(i)->SetIndexStyle(idxNone);
    }
    grid_->SetCycleIndexStyle(c.cycle);
    AnsiString chosen = "stale";
    ColumnTitleSortByIndex(ColumnOf(c.column), c.fieldList, chosen);
    EXPECT_EQ(chosen, c.index) << c.name;
    EXPECT_EQ(table_->IndexName(), *c.index ? c.index : "GRUPBZK") << c.name;
    EXPECT_EQ(ColumnOf(c.column)->Indexed(), *c.index != 0) << c.name;
    EXPECT_EQ(ColumnOf(c.column)->IndexStyle(), c.style) << c.name;
  }
  grid_->SetCycleIndexStyle(false);
}

TEST_F(DataSetSearchTest, AnIndexThatCannotBeSetBeepsAndChangesNothing) {
  std::vector<UINT> beeps;
  // The replacement records beeps in a local list, so it must be removed again before the test
  // ends.
  MessageBeepProc = [&](UINT type) { beeps.push_back(type); };
  // Known to the definitions, but led by a field the table lacks.
  table_->IndexDefs().Add("GR", "NOFIELD");
  AnsiString chosen = "stale";
  SelectIndexForColumn(ColumnOf("GR"), "", chosen);
  MessageBeepProc = nullptr;
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(table_->IndexName(), "");
  EXPECT_FALSE(ColumnOf("GR")->Indexed());
  EXPECT_EQ(beeps, std::vector<UINT>{MB_OK});
}

TEST_F(DataSetSearchTest, NoSortWithoutDataSetOrIndexDefinitions) {
  // A table that publishes no index definitions.
  class PlainTable : public TkbmMemTable {
   public:
    using TkbmMemTable::TkbmMemTable;
    // Unlike the table in the accessor test, this one still has an index name property; missing
    // definitions alone are enough to prevent the sort, even though an index called ARTN was
    // added.
    TIndexDefs* PublishedIndexDefs() override { return nullptr; }
  };
  PlainTable plain(nullptr);
  plain.FieldDefs().Add("ARTN", ftString, 20);
  plain.AddIndex("ARTN", "ARTN");
  plain.Open();
  AnsiString chosen = "stale";
  source_->SetDataSet(&plain);
  ColumnTitleSortByIndex(ColumnOf("ARTN"), "", chosen);
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(plain.IndexName(), "");
  // Covers the case without a data set, and also detaches the source from the local table before
  // that table is destroyed at the end of the test.
  source_->SetDataSet(nullptr);
  chosen = "stale";
  ColumnTitleSortByIndex(ColumnOf("ARTN"), "", chosen);
  EXPECT_EQ(chosen, "");
  EXPECT_FALSE(ColumnOf("ARTN")->Indexed());
  source_->SetDataSet(table_);
  chosen = "stale";
  ColumnTitleSortByIndex(nullptr, "", chosen);
  EXPECT_EQ(chosen, "");
}

TEST_F(DataSetSearchTest, ColumnMarkersAreSetByTheirPublishedNames) {
  TColumn* c = ColumnOf("MEM");
  MarkColumnIndexed(c);
  SetColumnIndexStyle(c, idxDescending);
  EXPECT_TRUE(c->Indexed());
  EXPECT_EQ(c->IndexStyle(), idxDescending);
  // An object without them is left alone.
  TStringList other;
  MarkColumnIndexed(&other);
  SetColumnIndexStyle(&other, idxAscending);
  MarkColumnIndexed(nullptr);
}

// ---- Keys of a search edit ----------------------------------------------------------------------

TEST_F(MemTableSearch, NavigationKeys) {
  struct Case {
    const char* name;
    Word key;
    TShiftState shift;
    const char* current;  // from A-3
    bool consumed;
  };
  // The page size is 2, so PgDn goes from A-3 to A-5. Up, Down and the page keys are consumed even
  // when a modifier prevents the move. Ctrl+Home and Ctrl+End move the table but are not consumed,
  // so an edit can still act on them.
  const std::vector<Case> cases{
      {"PgDn by the page", VK_NEXT, {}, "A-5", true},
      {"PgUp by the page, stops at the top", VK_PRIOR, {}, "A-1", true},
      {"Down", VK_DOWN, {}, "A-4", true},
      {"Up", VK_UP, {}, "A-2", true},
      {"Up with Shift: consumed, no move", VK_UP, {ssShift}, "A-3", true},
      {"PgDn with Ctrl: consumed, no move", VK_NEXT, {ssCtrl}, "A-3", true},
      {"Ctrl+Home", VK_HOME, {ssCtrl}, "A-1", false},
      {"Ctrl+Shift+End", VK_END, {ssCtrl, ssShift}, "A-6", false},
      {"Home alone", VK_HOME, {}, "A-3", false},
      {"End with Alt", VK_END, {ssAlt}, "A-3", false},
      {"another key", 'A', {ssCtrl}, "A-3", false},
  };
  for (const Case& c : cases) {
    t_.Locate("ARTN", AnsiString("A-3"));
    // The handler takes the key by reference and sets it to 0 when consumed, so it works on a copy
    // and the case keeps the original for comparison.
    Word key = c.key;
    DataSetNavigateByKey(&t_, 2, key, c.shift);
    EXPECT_EQ(Current(), c.current) << c.name;
    EXPECT_EQ(key, c.consumed ? 0 : c.key) << c.name;
  }
  // With a closed table, and below with none at all, the key must come back unchanged so that the
  // edit keeps it.
  t_.Close();
  Word key = VK_DOWN;
  DataSetNavigateByKey(&t_, 2, key, {});
  EXPECT_EQ(key, VK_DOWN);
  DataSetNavigateByKey(nullptr, 2, key, {});
  EXPECT_EQ(key, VK_DOWN);
}

// Real keys in a search edit that moves the table from its key-down handler.
TEST_F(MemTableSearch, SearchEditMovesTheTableAndKeepsItsOwnKeys) {
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(40, 40, 300, 100);
  TEdit* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 200, 24);
  edit->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
    // A page of 3 takes PgDn from A-3 to A-6. Setting Key to 0 here is what stops the edit from
    // moving its caret.
    DataSetNavigateByKey(&t_, 3, Key, Shift);
  };
  form->Show();
  // The key strokes go to the focused window of the foreground program, so both calls are needed
  // before any are sent.
  SetForegroundWindow(form->Handle());
  edit->SetFocus();
  edit->SetText("Spiegel");
  Pump();
  struct Case {
    const char* name;
    WORD modifier, key;
    const char* current;
    // Consumed keys leave the caret at 3. Ctrl+Home and Ctrl+End reach the edit as well, moving
    // the caret to 0 or to 7, the length of "Spiegel".
    int caret;  // from caret 3 on A-3
  };
  const std::vector<Case> cases{
      {"Down moves the table, not the caret", 0, VK_DOWN, "A-4", 3},
      {"Up moves the table, not the caret", 0, VK_UP, "A-2", 3},
      {"PgDn by the page", 0, VK_NEXT, "A-6", 3},
      {"Shift+Up selects nothing and moves nothing", VK_SHIFT, VK_UP, "A-3", 3},
      {"Ctrl+Home: first record, and the caret to the start", VK_CONTROL, VK_HOME, "A-1", 0},
      {"Ctrl+End: last record, and the caret to the end", VK_CONTROL, VK_END, "A-6", 7},
      {"Home alone is the edit's", 0, VK_HOME, "A-3", 0},
  };
  for (const Case& c : cases) {
    // Record, caret and selection are reset each time, because the strokes before may have moved
    // any of them.
    t_.Locate("ARTN", AnsiString("A-3"));
    edit->SetSelStart(3);
    edit->SetSelLength(0);
    vcltest::SendChord(c.modifier, c.key);
    EXPECT_EQ(Current(), c.current) << c.name;
    EXPECT_EQ(edit->SelStart(), c.caret) << c.name;
    EXPECT_EQ(edit->SelLength(), 0) << c.name;
    EXPECT_EQ(edit->GetText(), "Spiegel") << c.name;
  }
  // The edit goes with its form, and its handler refers to this fixture, so the form must be
  // deleted before the test ends.
  delete form;
  Pump();
}

}  // namespace
