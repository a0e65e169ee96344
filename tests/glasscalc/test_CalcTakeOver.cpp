// The rows a take-over writes, on pages of bare sheets into a grid of position rows kept in
// memory (the amount columns formatted by the number mode as at start-up): priced lines,
// discount and subtotal rows, the long-text template, further costs by weight, and where
// the rows land among the host's.
#include <gtest/gtest.h>

#include <map>

#include "core/UQXMoney.h"
#include "glasscalc/UCalcTakeOver.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using calctest::CellText;
using calctest::Mode;
using calctest::RowGrid;
using calctest::ScopedMode;
using calctest::TestPages;

// A row as expected: state, description, quantity, unit, single amount, tax, long text.
struct Expected {
  const char* state;
  const char* text;
  const char* quantity;
  const char* unit;
  const char* single;
  const char* tax;
  const char* longText = "";
};

class CalcTakeOver : public testing::Test {
 protected:
  CalcTakeOver() {
    setup->us_zs = setup->us_zsnot = setup->us_longtext = setup->us_glasaszstext = false;
    setup->dcc_zs_caption = "Nicht festgelegt";
    setup->PH = "";
    setup->PH2 = "[F_BREIT] x [F_HOCH]";
  }
  // A page priced with only what the cells give: the default articles keep their texts but
  // lose their prices.
  TCalcPageContent& Page(const std::vector<CellText>& cells) {
    TCalcPageContent& p = *pages.AddPage();
    TAdvGridModel& g = pages.Sheet(pages.PageCount() - 1);
    for (int r = 2; r <= 10; ++r) g.SetCells(7, r, "");
    calctest::Fill(g, cells);
    p.Recalculate();
    return p;
  }
  // The grid after the take-over, formatted as the module formats it at start-up.
  void TakeOver() {
    FormatAmountColumns(false, true, &grid);
    AddTakeOverRows(grid, pages);
  }
  void ExpectRows(const std::vector<Expected>& expected, int from = 1) {
    ASSERT_EQ(grid.RowCount(), from + static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(from + i));
      const RowGrid::Row& r = grid.rows[from + i];
      const Expected& e = expected[i];
      EXPECT_EQ(r.state, e.state);
      EXPECT_EQ(grid.FieldText(from + i, "Bezeichnung1"), e.text);
      EXPECT_EQ(grid.FieldText(from + i, "Stueck"), e.quantity);
      EXPECT_EQ(grid.FieldText(from + i, "Einheit"), e.unit);
      EXPECT_EQ(grid.FieldText(from + i, "Einzelbetrag"), e.single);
      EXPECT_EQ(grid.FieldText(from + i, "Steuer"), e.tax);
      EXPECT_EQ(r.longText, e.longText);
    }
  }

  calctest::ScopedLocalSetup setup;
  calctest::TestOwner owner;
  TestPages pages{&owner};
  RowGrid grid;
};

// Two panes of 1000 x 500 mm at 44 per m² (44.00), and the 2B2H edge at 3 per metre
// (18.00).
const std::vector<CellText> kGlassAndEdge = {
    {1, 0, "Floatglas 4 mm"}, {1, 1, "2"}, {3, 1, "1000"}, {5, 1, "500"}, {7, 1, "44"}, {7, 2, "3"}};

TEST_F(CalcTakeOver, GlassAndEdgeWithTheirSubtotal) {
  for (Mode mode : {Mode::Euro, Mode::Swiss}) {
    SCOPED_TRACE(calctest::ModeName(mode));
    ScopedMode scoped(mode);
    const bool euro = mode == Mode::Euro;
    pages.FreeAllPages();
    grid.rows.resize(2);
    grid.rows[1] = {};
    Page(kGlassAndEdge);
    TakeOver();
    ExpectRows({
        {"  ", "Floatglas 4 mm", "2", "Stück", euro ? "22,00" : "22.00", euro ? "19,00" : "19.00"},
        {"* ", "Artikel 2", "1", "Stück", euro ? "18,00" : "18.00", euro ? "19,00" : "19.00"},
        {"t", "Nicht festgelegt", "2", "", "", ""},
    });
    EXPECT_EQ(grid.FieldText(2, "ID_Artikel"), "102");
    EXPECT_EQ(grid.FieldText(2, "Artikelnummer"), "A2");
  }
}

TEST_F(CalcTakeOver, APageWithAmountsTheHostCannotHoldStopsItBeforeAnyRow) {
  ScopedMode euro(Mode::Euro);
  const struct {
    int row;
    const char* text;
  } cases[] = {{1, "INF"}, {2, "NAN"}, {14, "2,4E3998"}, {3, "1000000000000000,00"}, {8, "12x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pages.FreeAllPages();
    Page(kGlassAndEdge);
    Page(kGlassAndEdge);
    pages.Sheet(1).SetCells(10, c.row, c.text);
    EXPECT_EQ(FirstUntakeablePage(pages), 1);
    grid.rows.resize(2);
    grid.rows[1] = {};
    try {
      TakeOver();
      ADD_FAILURE() << "taken over";
    } catch (const Exception& e) {
      EXPECT_EQ(AnsiString(e.what()).rfind("Seite 2:", 0), 0u) << e.what();
    }
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FieldText(1, "Bezeichnung1"), "");
  }
  // Amounts as large as the host holds still go over.
  pages.Sheet(1).SetCells(10, 8, "99999999999999,00");
  EXPECT_EQ(FirstUntakeablePage(pages), -1);
}

TEST_F(CalcTakeOver, OnlyTheSubtotalShownHidesTheDetails) {
  ScopedMode euro(Mode::Euro);
  setup->us_zs = true;
  setup->us_zsnot = true;
  setup->us_longtext = true;
  Page(kGlassAndEdge);
  TakeOver();
  ExpectRows({
      {" h", "Floatglas 4 mm", "2", "Stück", "22,00", "19,00"},
      {"*h", "Artikel 2", "1", "Stück", "18,00", "19,00"},
      {"t", "Nicht festgelegt", "2", "", "", ""},
  });
}

TEST_F(CalcTakeOver, QuantitiesDiscountsAndLongTexts) {
  ScopedMode euro(Mode::Euro);
  setup->us_longtext = true;
  setup->us_glasaszstext = true;
  // Two panes of 0.5 m² at 100 per m² (100.00); article row 8 at 10 with 1.5 per pane
  // (30.00), holder row 9 at 10 with 0.1 per pane (2.00), assembly 2.5 at 5 (12.50); 10 %
  // discount on 144.50.
  Page({{1, 0, "ESG 6 mm"},
        {1, 1, "2"},
        {3, 1, "1000"},
        {5, 1, "500"},
        {7, 1, "100"},
        {7, 8, "10"},
        {9, 8, "1,5"},
        {7, 9, "10"},
        {9, 9, "0,1"},
        {7, 10, "5"},
        {9, 10, "2,5"},
        {9, 12, "10"}});
  TakeOver();
  ExpectRows({
      {"  ", "ESG 6 mm", "2", "Stück", "50,00", "19,00"},
      {"* ", "Artikel 8", "2", "Stk", "15,00", "19,00", "Langtext 8"},
      // 0.1 rounds to no quantity: one piece with the whole amount.
      {"* ", "Artikel 9", "1", "Stück", "2,00", "19,00", "Langtext 9"},
      // "###" rounds 2.5 away from zero: 12.50 / 3.
      {"* ", "Artikel 10", "3", "Stk", "4,17", "19,00", "Langtext 10"},
      {"  ", "Rabatt", "1", " ", "-14,45", "19,00"},
      {"t", "ESG 6 mm", "2", "", "", ""},
  });
}

TEST_F(CalcTakeOver, TheTemplateTakesThePagesTexts) {
  ScopedMode euro(Mode::Euro);
  setup->PH =
      "[Flächenangaben]|[GLASBESCHREIBUNG]|[SONSTIGEARTIKEL]|[SONSTIGEFLÄCHEN]|[2B/2H]|[1B_OBEN]|[MONTAGE]|"
      "[HALTERUNG]|[SONSTIGEARTIKEL]";
  TCalcPageContent& p = Page(kGlassAndEdge);
  p.InsertRangeRow(8);  // articles 8..9
  p.InsertRangeRow(8);  // articles 8..10
  TAdvGridModel& g = pages.Sheet(0);
  calctest::Fill(g, {{12, 1, "Klar, Kanten gesäumt"}, {1, 9, ""}, {12, 3, "ohne Text"}, {1, 3, ""}});
  p.Recalculate();
  const AnsiString expected =
      "1000 mm x 500 mm|Klar, Kanten gesäumt|Artikel 8: Langtext 8\r\nArtikel 8: Langtext 8|"
      "Artikel 7: Langtext 7|Artikel 2: Langtext 2||Artikel 10: Langtext 10|Artikel 9: Langtext 9|"
      "Artikel 8: Langtext 8\r\nArtikel 8: Langtext 8";
  EXPECT_EQ(PageLongText(p, setup->PH), expected);
  TakeOver();
  EXPECT_EQ(grid.rows.back().state, "t");
  EXPECT_EQ(grid.rows.back().longText, expected);
  // A range without a text gives nothing.
  for (int r = 8; r <= 10; ++r) g.SetCells(1, r, "");
  EXPECT_EQ(PageLongText(p, "<[SONSTIGEARTIKEL]>"), "<>");
}

TEST_F(CalcTakeOver, FurtherCostsFollowTheWeightOfAllPages) {
  ScopedMode euro(Mode::Euro);
  setup->us_zsnot = true;
  setup->FEE = "\"Energiekostenzuschuß\",\"0,32\"\r\n\"Bruchrisiko\",\"0\"\r\n";
  // Two pages of 4 mm glass, 1 m² each: 2 x 4 x 2.5 = 20 kg.
  const std::vector<CellText> glass = {{1, 0, "Floatglas 4 mm"}, {1, 1, "1"}, {3, 1, "1000"}, {5, 1, "1000"}};
  Page(glass);
  Page(glass);
  calctest::Fill(pages.Sheet(1), {{9, -2, "07,00"}});
  pages.Page(1)->Recalculate();
  EXPECT_EQ(PagesWeight(pages), 20);
  TakeOver();
  ExpectRows(
      {{"", "Energiekostenzuschuß", "1", "", "6,40", "07,00"}, {"", "Bruchrisiko", "1", "", "0,00", "07,00"}},
      2);

  // No glass thickness, no weight, no further costs.
  RowGrid none;
  pages.Sheet(0).SetCells(1, 0, "Floatglas");
  pages.Sheet(1).SetCells(1, 0, "Floatglas");
  pages.Page(0)->Recalculate();
  pages.Page(1)->Recalculate();
  EXPECT_EQ(PagesWeight(pages), 0);
  AddTakeOverRows(none, pages);
  EXPECT_EQ(none.RowCount(), 2);
}

// Where the rows land: into the one empty row of a document without positions, after the
// host's rows otherwise; a host row with only a long text is never written over.
TEST_F(CalcTakeOver, RowsLandAfterTheHostsRows) {
  ScopedMode euro(Mode::Euro);
  setup->us_zsnot = true;
  Page(kGlassAndEdge);
  const struct {
    const char* what;
    std::vector<RowGrid::Row> host;
    int firstNew;
  } cases[] = {
      {"one empty row", {{}, {}}, 1},
      {"one host row", {{}, {"", "", {{"Bezeichnung1", "Fenster"}}}}, 2},
      {"one row with a long text", {{}, {"", "Nur Text", {}}}, 2},
      {"two host rows", {{}, {"", "", {{"Bezeichnung1", "A"}}}, {"", "", {{"Bezeichnung1", "B"}}}}, 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    grid.rows = k.host;
    TakeOver();
    ASSERT_EQ(grid.RowCount(), k.firstNew + 2);
    for (int r = 1; r < k.firstNew; ++r) {
      EXPECT_EQ(grid.rows[r].longText, k.host[r].longText);
      EXPECT_EQ(grid.rows[r].fields, k.host[r].fields);
    }
    EXPECT_EQ(grid.FieldText(k.firstNew, "Bezeichnung1"), "Floatglas 4 mm");
    EXPECT_EQ(grid.FieldText(k.firstNew + 1, "Bezeichnung1"), "Artikel 2");
  }
}

}  // namespace
