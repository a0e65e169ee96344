// Pricing of a whole page on the sheet's model: every row kind, the cm/3 option, discount,
// tax and total, the summary text, area, thickness and weight, in euro mode and in Swiss
// mode with and without the rounding of single amounts.
#include <gtest/gtest.h>

#include "glasscalc/UCalcPricing.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using calctest::CellText;
using calctest::Mode;
using calctest::ScopedMode;

// Every placeholder, twice in different case, so that each occurrence is replaced.
const char kSummaryTemplate[] =
    "B=[F_BREIT]|H=[F_HOCH]|F=[F_FLÄCHE]|G=[F_GESAMTFLAECHE]|L=[F_LAUFENDE_METER]|l=[f_laufende_meter]|f=[f_"
    "fläche]";

struct PricingCase {
  const char* name;
  Mode mode;
  bool cm3;
  bool dm;
  std::vector<CellText> inputs;
  std::vector<CellText> expected;
};

// A fresh page (15 rows): 0 glass, 1 dimensions, 2 to 6 edges, 7 other area, 8 article,
// 9 holder, 10 assembly, 11 subtotal, 12 discount, 13 tax, 14 total.
const PricingCase kCases[] = {
    {"EuroPaneWithSurcharge",
     Mode::Euro,
     false,
     false,
     {{1, 0, "Float 4 mm klar"}, {1, 1, "2"}, {3, 1, "1000"}, {5, 1, "500"}, {7, 1, "40"}, {9, 1, "10"}},
     {{10, 1, "44,00"},
      {10, 11, "44,00"},
      {10, 12, ",00"},  // no discount
      {10, 13, ",00"},  // no tax rate
      {10, 14, "44,00"},
      {0, 13, "1,00"},
      {0, 14, "4"},
      {0, 12, "10,000 kg"},
      {1, 11, "B=1000 mm|H=500 mm|F=0,50 m²|G=1,00 m²|L=6,00 m|l=6,00 m|f=0,50 m²"}}},
    {"Cm3RaisesTheDimensions",
     Mode::Euro,
     true,
     false,
     {{1, 0, "Float 4 mm"}, {1, 1, "2"}, {3, 1, "1000"}, {5, 1, "500"}, {7, 1, "40"}, {9, 1, "10"}},
     // A = 2 x 1.02 x 0.51 = 1.0404; 41.616 + 10 % = 45.7776.
     {{10, 1, "45,78"},
      {0, 13, "1,04"},
      {0, 12, "10,404 kg"},
      {1, 11, "B=1020 mm|H=510 mm|F=0,52 m²|G=1,04 m²|L=6,12 m|l=6,12 m|f=0,52 m²"}}},
    {"EveryLineKindInEuroMode",
     Mode::Euro,
     false,
     false,
     {{1, 1, "2"},
      {3, 1, "1000"},
      {5, 1, "500"},
      {7, 2, "3"},  // 2B2H: 3 x 3 m x 2 panes
      {7, 3, "2"},
      {9, 3, "50"},  // 1B: 3 x 1 m x 2
      {7, 4, "1"},   // 1B: 1 x 1 m x 2
      {7, 5, "4"},
      {9, 5, "25"},  // 1H: 5 x 0.5 m x 2
      {7, 6, "10"},  // 1H: 10 x 0.5 m x 2
      {7, 7, "20"},
      {9, 7, "10"},  // other area: 22 per m² over 1 m²
      {7, 8, "1,50"},
      {9, 8, "4"},  // article: 4 per pane x 1.50 x 2
      {7, 9, "2,5"},
      {9, 9, "3"},  // holder: 3 per pane x 2.50 x 2
      {7, 10, "35"},
      {9, 10, "2"}},  // assembly: 35 x 2, not per pane
     {{10, 1, ",00"},
      {10, 2, "18,00"},
      {10, 3, "6,00"},
      {10, 4, "2,00"},
      {10, 5, "5,00"},
      {10, 6, "10,00"},
      {10, 7, "22,00"},
      {10, 8, "12,00"},
      {10, 9, "15,00"},
      {10, 10, "70,00"},
      {10, 11, "160,00"},
      {10, 14, "160,00"},
      {0, 14, ""},  // no thickness in the (empty) glass text
      {0, 12, "0,000 kg"}}},
    {"DiscountTaxAndTotal",
     Mode::Euro,
     false,
     false,
     {{7, 10, "100"}, {9, 10, "1"}, {9, 12, "10"}, {9, 13, "19"}},
     {{10, 11, "100,00"}, {10, 12, "-10,00"}, {10, 13, "17,10"}, {10, 14, "107,10"}}},
    {"NegativeDiscountStillReduces",
     Mode::Euro,
     false,
     false,
     {{7, 10, "100"}, {9, 10, "1"}, {9, 12, "-10"}},
     {{10, 12, "-10,00"}, {10, 14, "90,00"}}},
    // A zero amount never reads as a negative one, whatever rounded it to zero.
    {"TinyNegativeDiscountShowsAZero",
     Mode::Euro,
     false,
     false,
     {{7, 10, "100"}, {9, 10, "1"}, {9, 12, "-0,001"}, {9, 13, "19"}},
     {{10, 11, "100,00"}, {10, 12, ",00"}, {10, 13, "19,00"}, {10, 14, "119,00"}}},
    {"TinyNegativeAmountsShowAsZeros",
     Mode::Euro,
     false,
     false,
     {{7, 10, "-0,004"}, {9, 10, "1"}, {9, 12, "10"}, {9, 13, "19"}},
     {{10, 10, ",00"}, {10, 11, ",00"}, {10, 12, ",00"}, {10, 13, ",00"}, {10, 14, "0,00"}}},
    {"TinyNegativeSizesInTheSummary",
     Mode::Euro,
     false,
     false,
     {{1, 1, "1"}, {3, 1, "-0,4"}, {5, 1, "1000"}, {7, 1, "10"}},
     {{10, 1, ",00"},
      {10, 14, "0,00"},
      {0, 13, "0,00"},
      {1, 11, "B=000 mm|H=1000 mm|F=0,00 m²|G=0,00 m²|L=1,999 m|l=1,999 m|f=0,00 m²"}}},
    {"SwissSingleAmountsRoundUp",
     Mode::Swiss,
     false,
     false,
     {{1, 1, "1"},
      {3, 1, "1000"},
      {5, 1, "1000"},
      {7, 1, "12.34"},
      {7, 2, "3.085"},  // 4 m of edge
      {7, 3, "12.34"},
      {7, 5, "12.34"},
      {7, 7, "12.34"},
      {7, 8, "12.34"},
      {9, 8, "1"},
      {7, 9, "12.34"},
      {9, 9, "1"},
      {7, 10, "12.34"},
      {9, 10, "1"}},
     {{10, 1, "12.35"},
      {10, 2, "12.35"},
      {10, 3, "12.35"},
      {10, 5, "12.35"},
      {10, 7, "12.35"},
      {10, 8, "12.35"},
      {10, 9, "12.35"},
      {10, 10, "12.35"},
      {10, 11, "98.80"},
      {0, 13, "1.00"}}},
    {"SwissRoundDownKeepsTheTextOfRangeRows",
     Mode::Swiss,
     false,
     false,
     {{1, 1, "1"},
      {3, 1, "1000"},
      {5, 1, "1000"},
      {7, 1, "12.31"},
      {7, 7, "12.31"},
      {7, 8, "12.31"},
      {9, 8, "1"},
      {7, 9, "12.31"},
      {9, 9, "1"},
      {7, 10, "12.31"},
      {9, 10, "1"}},
     {{10, 1, "12.30"},
      {10, 7, "12.3"},
      {10, 8, "12.3"},
      {10, 9, "12.3"},
      {10, 10, "12.3"},
      {10, 11, "61.50"}}},
    {"SwissExemptSingleAmountsButRoundedTotal",
     Mode::SwissExempt,
     false,
     false,
     {{1, 1, "1"},
      {3, 1, "1000"},
      {5, 1, "1000"},
      {7, 1, "12.34"},
      {7, 8, "12.31"},
      {9, 8, "1"},
      {9, 13, "7.7"}},
     // subtotal 24.65, tax 1.89805 -> 1.90, total 26.55 (already a multiple of 0.05)
     {{10, 1, "12.34"}, {10, 8, "12.31"}, {10, 11, "24.65"}, {10, 13, "1.90"}, {10, 14, "26.55"}}},
    {"SwissExemptTotalStillRoundsTo5",
     Mode::SwissExempt,
     false,
     false,
     {{7, 10, "10.01"}, {9, 10, "1"}, {9, 13, "7.7"}},
     // tax 0.77077 -> 0.77, total 10.78 -> 10.80
     {{10, 10, "10.01"}, {10, 13, ".77"}, {10, 14, "10.80"}}},
    {"AlternativeCurrencyLinesFollowTheirOwnSwitch",
     Mode::Swiss,
     false,
     true,
     {{7, 8, "12.34"}, {9, 8, "1"}, {1, 1, "1"}, {7, 10, "0.01"}, {9, 10, "1"}},
     // lines kept (the alternative currency does not round), the total rounds in Swiss mode
     {{10, 8, "12.34"}, {10, 10, ".01"}, {10, 11, "12.35"}, {10, 14, "12.35"}}},
    {"DiscountRoundedInSwissMode",
     Mode::Swiss,
     false,
     false,
     {{7, 10, "100"}, {9, 10, "1"}, {9, 12, "3.33"}, {9, 13, "8.1"}},
     // discount 3.33 -> 3.35; net 96.65; tax 7.82865 -> 7.85; total 104.50
     {{10, 12, "-3.35"}, {10, 13, "7.85"}, {10, 14, "104.50"}}},
    {"SwissTotalRoundedToZeroShowsNoSign",
     Mode::Swiss,
     false,
     false,
     {{7, 10, "0.01"}, {9, 10, "1"}, {9, 12, "200"}, {9, 13, "8.1"}},
     // net -0.01: no tax, and the total rounds to a zero of no sign
     {{10, 11, ".01"}, {10, 12, "-.02"}, {10, 13, ".00"}, {10, 14, "0.00"}}},
    {"NegativeWidthKeepsItsSignUnderCm3",
     Mode::Euro,
     true,
     false,
     {{1, 1, "1"}, {3, 1, "-1000"}, {5, 1, "1000"}, {7, 1, "10"}},
     // W = -1.02 m, H = 1.02 m: the area and the glass line turn negative
     {{10, 1, "-10,40"},
      {0, 13, "-1,04"},
      {1, 11, "B=-1020 mm|H=1020 mm|F=-1,04 m²|G=-1,04 m²|L=0,00 m|l=0,00 m|f=-1,04 m²"}}},
    {"UnreadableInputsPriceAtZero",
     Mode::Euro,
     false,
     false,
     {{1, 1, "zwei"}, {3, 1, "x"}, {5, 1, "500"}, {7, 1, "40"}, {7, 8, "abc"}, {9, 8, "3"}},
     {{10, 1, ",00"}, {10, 8, ",00"}, {10, 11, ",00"}, {10, 14, "0,00"}, {0, 13, "0,00"}}},
};

class CalcPricing : public testing::TestWithParam<PricingCase> {};

TEST_P(CalcPricing, WritesTheExpectedTexts) {
  const PricingCase& c = GetParam();
  ScopedMode mode(c.mode);
  calctest::ScopedLocalSetup setup;
  setup->PH2 = kSummaryTemplate;
  calctest::TestOwner owner;
  owner.cm3 = c.cm3;
  owner.dm = c.dm;
  TAdvGridModel sheet;
  TCalcPageContent page(&sheet);
  page.BuildLayout();
  page.Calc = &owner;
  calctest::Fill(sheet, c.inputs);
  page.Recalculate();
  for (const CellText& e : c.expected)
    EXPECT_EQ(sheet.Cells(e.col, calctest::RowOf(sheet, e.row)), e.text)
        << "column " << e.col << ", row " << e.row;
}

INSTANTIATE_TEST_SUITE_P(Cases, CalcPricing, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PricingCase>& info) {
                           return std::string(info.param.name);
                         });

class CalcPage : public testing::Test {
 protected:
  CalcPage() : mode_(Mode::Euro), page_(&sheet_) { page_.BuildLayout(); }
  void Link() { page_.Calc = &owner_; }

  ScopedMode mode_;
  calctest::ScopedLocalSetup setup_;
  calctest::TestOwner owner_;
  TAdvGridModel sheet_;
  TCalcPageContent page_;
};

TEST_F(CalcPage, NothingIsPricedWithoutOwnerOrWhileLoading) {
  calctest::Fill(sheet_, {{1, 1, "1"}, {3, 1, "1000"}, {5, 1, "1000"}, {7, 1, "40"}});
  page_.Recalculate();
  EXPECT_EQ(sheet_.Cells(10, 1), "");
  Link();
  page_.Loading = true;
  page_.Recalculate();
  EXPECT_EQ(sheet_.Cells(10, 1), "");
  EXPECT_EQ(page_.EffectiveWidth, 0);
  page_.Loading = false;
  page_.Recalculate();
  EXPECT_EQ(sheet_.Cells(10, 1), "40,00");
}

TEST_F(CalcPage, EffectiveDimensionsFollowTheCm3Option) {
  Link();
  calctest::Fill(sheet_, {{3, 1, "1000"}, {5, 1, "994"}});
  page_.Recalculate();
  EXPECT_EQ(page_.EffectiveWidth, 1.0L);
  EXPECT_EQ(page_.EffectiveHeight, 0.994L);
  owner_.cm3 = true;
  page_.Recalculate();
  EXPECT_EQ(page_.EffectiveWidth, 1.02L);
  EXPECT_EQ(page_.EffectiveHeight, 0.99L);
}

TEST_F(CalcPage, EveryRowOfEachRangeIsPricedAndSummed) {
  Link();
  calctest::Fill(sheet_, {{1, 1, "1"}, {3, 1, "1000"}, {5, 1, "1000"}});
  ASSERT_TRUE(page_.InsertRangeRow(7));   // other areas 7..8 (default price 75)
  ASSERT_TRUE(page_.InsertRangeRow(9));   // articles 9..10 (default price 85)
  ASSERT_TRUE(page_.InsertRangeRow(11));  // holders 11..12 (default price 95)
  ASSERT_EQ(sheet_.RowCount(), 18);
  calctest::Fill(
      sheet_,
      {{7, 8, "10"}, {9, 9, "1"}, {7, 10, "2"}, {9, 10, "3"}, {9, 11, "1"}, {7, 12, "4"}, {9, 12, "2"}});
  page_.Recalculate();
  const CellText expected[] = {{10, 7, "75,00"},  {10, 8, "10,00"}, {10, 9, "85,00"}, {10, 10, "6,00"},
                               {10, 11, "95,00"}, {10, 12, "8,00"}, {10, 13, ",00"},  {10, 14, "279,00"}};
  for (const CellText& e : expected) EXPECT_EQ(sheet_.Cells(e.col, e.row), e.text) << "row " << e.row;
}

TEST_F(CalcPage, SummaryLandsInTheBlockAndTheAreaWeightThicknessInColumnZero) {
  Link();
  setup_->PH2 = DefaultPH2Template();
  calctest::Fill(sheet_, {{1, 0, "VSG 4,5 mm"}, {1, 1, "3"}, {3, 1, "1200"}, {5, 1, "800"}});
  page_.Recalculate();
  EXPECT_EQ(sheet_.OwnCell(1, 11),
            "Maße: Breite:1200 mm Höhe:800 mm\r\nFläche: 0,96 m²\r\nGesamtfläche: 2,88 m²\r\n"
            "Lfd. Meter: 12,00 m");
  EXPECT_EQ(sheet_.OwnCell(1, 14), "");
  EXPECT_EQ(sheet_.Cells(0, 12), "32,400 kg");  // 4.5 x 2.5 x 2.88
  EXPECT_EQ(sheet_.Cells(0, 13), "2,88");
  EXPECT_EQ(sheet_.Cells(0, 14), "4,5");
}

}  // namespace
