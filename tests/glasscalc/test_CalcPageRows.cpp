// The page's sheet without its window: layout of a fresh page, the growing and shrinking
// row ranges, the value rules on leaving a cell, which cells can be edited and the article
// group of a look-up.
#include <gtest/gtest.h>

#include "glasscalc/UCalcPricing.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using calctest::CellText;
using calctest::Mode;
using calctest::ScopedMode;

// Inclusive first and last rows of the three variable ranges: other areas, articles and holders.
// They lie directly below one another, so growing one moves those beneath it. The defaulted
// comparison covers all six numbers, which lets one expectation check every range at once.
struct Bounds {
  int fb, fe, sb, se, hb, he;
  bool operator==(const Bounds&) const = default;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages, so
// a mismatch reads like "7..8 9..9 10..10" instead of raw bytes. It must stay in the same
// namespace as Bounds.
void PrintTo(const Bounds& b, std::ostream* os) {
  *os << b.fb << ".." << b.fe << " " << b.sb << ".." << b.se << " " << b.hb << ".." << b.he;
}
Bounds RangesOf(const TCalcPageContent& p) {
  return {p.fla_begin, p.fla_end, p.sons_begin, p.sons_end, p.halt_begin, p.halt_end};
}

// Gives each test a freshly laid out page with an owner and default articles. GoogleTest builds a
// new fixture object per test, so rows added in one test do not show up in the next.
class CalcPageRows : public testing::Test {
 protected:
  CalcPageRows() : page_(&sheet_) {
    page_.BuildLayout();
    // Without an owner the page prices nothing and leaves typed values as they are, so the link
    // must be in place before a test relies on either.
    page_.Calc = &owner_;
  }
  Bounds Ranges() const { return RangesOf(page_); }

  // Members are built in this order and destroyed in reverse. The settings are therefore installed
  // before the page exists and restored after it is gone, and the sheet outlives the page that was
  // given its address.
  calctest::ScopedLocalSetup setup_;
  calctest::TestOwner owner_;
  TAdvGridModel sheet_;
  TCalcPageContent page_;
};

TEST_F(CalcPageRows, AFreshPageHasItsLabelsMergesAndHiddenColumns) {
  EXPECT_EQ(sheet_.ColCount(), 16);
  EXPECT_EQ(sheet_.RowCount(), 15);
  // The loop deliberately runs one past the last counted column: index 16 must not be reported as
  // hidden. The look-up test reads and writes the article group there.
  for (int c = 0; c <= 16; ++c) EXPECT_EQ(sheet_.IsHiddenColumn(c), c >= 11 && c <= 15) << c;
  const CellText labels[] = {
      {0, 0, "Glas:"},
      {10, 0, "Summen:"},
      {0, 1, "Maße: Menge:"},
      {2, 1, "Breite"},
      {4, 1, "Höhe:"},
      {6, 1, "Preis:"},
      {8, 1, "Zuschlag %"},
      {0, 2, "Bearbeitung:"},
      {6, 2, "2B2H:"},
      {8, 2, "Zuschlag %"},
      {6, 3, "1B:"},
      {6, 4, "1B:"},
      {6, 5, "1H:"},
      {6, 6, "1H:"},
      {0, 6, "Bearbeitung:"},
      {0, 7, "sonst. Flächen:"},
      {6, 7, "Preis:"},
      {8, 7, "Zuschlag%:"},
      {0, 8, "Artikel:"},
      {8, 8, "Menge:"},
      {0, 9, "Halterung:"},
      {8, 9, "Anzahl/pro:"},
      {0, 10, "Montage:"},
      {6, 10, "Preis:"},
      {8, 10, "Menge:"},
      {6, 11, "Zwischensumme:"},
      {9, 11, "Zwischensumme:"},
      {6, 12, "Rabatt%:"},
      {8, 12, "Rabatt%:"},
      {6, 13, "Steuer%:"},
      {6, 14, "Summe:"},
      {9, 14, "Summe:"},
  };
  for (const CellText& l : labels) EXPECT_EQ(sheet_.Cells(l.col, l.row), l.text) << l.col << "/" << l.row;
  // Blocks, by a cell inside each: the block it belongs to.
  const struct {
    int col, row;
    // Left column, top row, right column, bottom row, all inclusive. Cell 3/13 belongs to {1, 11,
    // 5, 14}, a block of columns 1 to 5 over rows 11 to 14, while {3, 1, 3, 1} is a cell that is
    // not merged.
    TCellBlock block;
  } spans[] = {
      {5, 0, {1, 0, 9, 0}},    {9, 0, {1, 0, 9, 0}},    {3, 1, {3, 1, 3, 1}},       {4, 2, {1, 2, 5, 2}},
      {2, 6, {1, 6, 5, 6}},    {5, 10, {1, 10, 5, 10}}, {3, 13, {1, 11, 5, 14}},    {1, 11, {1, 11, 5, 14}},
      {8, 11, {6, 11, 9, 11}}, {7, 12, {6, 12, 8, 12}}, {9, 12, {9, 12, 9, 12}},    {8, 13, {6, 13, 8, 13}},
      {9, 13, {9, 13, 9, 13}}, {9, 14, {6, 14, 9, 14}}, {10, 14, {10, 14, 10, 14}},
  };
  for (const auto& s : spans) EXPECT_EQ(sheet_.CellSpan(s.col, s.row), s.block) << s.col << "/" << s.row;
  EXPECT_EQ(Ranges(), (Bounds{7, 7, 8, 8, 9, 9}));
}

// A row inside one of the ranges extends that range by one and shifts the ranges below it; a fixed
// row is refused and leaves everything as it was. For row 8 the articles become 8..9 and the
// holder moves from 9 to 10.
TEST_F(CalcPageRows, PlusInsertsIntoTheRangeOfTheCursorRow) {
  const struct {
    int row;
    bool inserted;
    Bounds after;
    const char* label;  // column 0 of the new row
    const char* price;  // default article's price in column 7
  } cases[] = {
      {7, true, {7, 8, 9, 9, 10, 10}, "sonst.Flächen:", "75"},
      {8, true, {7, 7, 8, 9, 10, 10}, "Artikel:", "85"},
      {9, true, {7, 7, 8, 8, 9, 10}, "Halterung:", "95"},
      {0, false, {7, 7, 8, 8, 9, 9}, nullptr, nullptr},
      {1, false, {7, 7, 8, 8, 9, 9}, nullptr, nullptr},
      {6, false, {7, 7, 8, 8, 9, 9}, nullptr, nullptr},
      {10, false, {7, 7, 8, 8, 9, 9}, nullptr, nullptr},
      {14, false, {7, 7, 8, 8, 9, 9}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The expected texts depend on the number mode, so it is fixed here, and the earlier settings
    // return at the end of each pass. Sheet and page are also new per case because an insertion
    // changes them for good.
    ScopedMode mode(Mode::Euro);
    TAdvGridModel sheet;
    TCalcPageContent page(&sheet);
    page.BuildLayout();
    page.Calc = &owner_;
    calctest::Fill(sheet, {{1, c.row, "alt"}, {7, c.row, "12"}});
    EXPECT_EQ(page.InsertRangeRow(c.row), c.inserted) << c.row;
    EXPECT_EQ(RangesOf(page), c.after) << c.row;
    EXPECT_EQ(sheet.RowCount(), c.inserted ? 16 : 15);
    // Five fixed rows always follow the last holder: assembly, subtotal, discount, tax and total.
    // With 15 rows the holders end at 9, with 16 at 10, and the assembly row is the first of the
    // five.
    EXPECT_EQ(page.halt_end, sheet.RowCount() - 6);
    EXPECT_EQ(sheet.Cells(0, sheet.RowCount() - 5), "Montage:");
    if (!c.inserted) {
      EXPECT_EQ(sheet.Cells(7, c.row), "12");
      continue;
    }
    const int r = c.row;
    EXPECT_EQ(sheet.Cells(0, r), c.label);
    EXPECT_EQ(sheet.Cells(7, r), c.price);
    EXPECT_EQ(sheet.CellSpan(4, r), (TCellBlock{1, r, 5, r}));
    // Recovers the default article's number from its price, since the test settings build the
    // price as the number followed by 5. "75" gives 7, hence "Artikel 7", "A7" and the id "107".
    const int n = (c.price[0] - '0');
    const AnsiString k = std::to_string(n);
    EXPECT_EQ(sheet.Cells(1, r), "Artikel " + k);
    EXPECT_EQ(sheet.Cells(11, r), "A" + k);
    EXPECT_EQ(sheet.Cells(12, r), "Langtext " + k);
    EXPECT_EQ(sheet.Cells(13, r), "Stk");
    EXPECT_EQ(sheet.Cells(14, r), "Artikel " + k);
    EXPECT_EQ(sheet.Cells(15, r), "10" + k);
    // The old row moved down whole and the new one is priced already.
    EXPECT_EQ(sheet.Cells(1, r + 1), "alt");
    EXPECT_EQ(sheet.Cells(7, r + 1), "12");
    // The test never calls Recalculate, so a filled amount column shows that the insertion itself
    // triggers the pricing.
    EXPECT_NE(sheet.Cells(10, r), "");
  }
}

TEST_F(CalcPageRows, PlusStopsAtOneHundredRows) {
  while (sheet_.RowCount() < 100) ASSERT_TRUE(page_.InsertRangeRow(page_.sons_begin));
  // Starting from 15 rows, 85 insertions went into the article range. It now covers 8..93, which
  // leaves the only holder at 94 and the assembly row at 95.
  const Bounds full = Ranges();
  EXPECT_FALSE(page_.InsertRangeRow(page_.sons_begin));
  // The limit counts the rows of the whole sheet, so another range that still has a single row
  // cannot grow either.
  EXPECT_FALSE(page_.InsertRangeRow(page_.fla_begin));
  EXPECT_EQ(sheet_.RowCount(), 100);
  EXPECT_EQ(Ranges(), full);
  EXPECT_EQ(page_.halt_end, 94);
  EXPECT_EQ(sheet_.Cells(0, 95), "Montage:");
  // "-" takes the page below the limit again.
  EXPECT_TRUE(page_.RemoveOrClearRow(page_.sons_begin));
  EXPECT_TRUE(page_.InsertRangeRow(page_.fla_begin));
  EXPECT_EQ(sheet_.RowCount(), 100);
}

// A range with several rows loses the chosen one. The last row of a range is only emptied, because
// each range keeps at least one row, and so are the dimension, edge and assembly rows. The glass
// row and the summary rows ignore the call.
TEST_F(CalcPageRows, MinusRemovesClearsOrIgnoresByRowKind) {
  ASSERT_TRUE(page_.InsertRangeRow(7));  // other areas 7..8, articles 9, holders 10, assembly 11
  // Puts a text into every empty input cell so that clearing becomes visible. Only base cells are
  // written, as the other cells of a merged block are covered by it, and the default article's
  // texts in row 7 are kept.
  for (int r = 0; r < sheet_.RowCount(); ++r)
    for (int c : {1, 3, 5, 7, 9, 11, 12, 13, 14, 15, 16})
      if (sheet_.IsBaseCell(c, r) && sheet_.Cells(c, r).empty()) sheet_.SetCells(c, r, "v");
  const struct {
    int row;
    bool acted;
    int rows;  // RowCount afterwards
    Bounds after;
  } cases[] = {
      {8, true, 15, {7, 7, 8, 8, 9, 9}},     // one of two other-area rows
      {9, true, 16, {7, 8, 9, 9, 10, 10}},   // the only article row: emptied
      {10, true, 16, {7, 8, 9, 9, 10, 10}},  // the only holder row: emptied
      {1, true, 16, {7, 8, 9, 9, 10, 10}},   // dimensions: inputs emptied
      {4, true, 16, {7, 8, 9, 9, 10, 10}},   // edge
      {11, true, 16, {7, 8, 9, 9, 10, 10}},  // assembly
      {0, false, 16, {7, 8, 9, 9, 10, 10}},  {12, false, 16, {7, 8, 9, 9, 10, 10}},
      {15, false, 16, {7, 8, 9, 9, 10, 10}},
  };
  for (const auto& c : cases) {
    TAdvGridModel sheet;
    TCalcPageContent page(&sheet);
    page.BuildLayout();
    page.Calc = &owner_;
    ASSERT_TRUE(page.InsertRangeRow(7));
    for (int r = 0; r < sheet.RowCount(); ++r)
      for (int col : {1, 3, 5, 7, 9, 11, 12, 13, 14, 15, 16})
        if (sheet.IsBaseCell(col, r) && sheet.Cells(col, r).empty()) sheet.SetCells(col, r, "v");
    // Marks the second other-area row, so that after the removal it is clear which of the two
    // went: row 7 must still read "Artikel 7" and the article row must have moved up to 8.
    sheet.SetCells(1, 8, "zweite Fläche");
    const AnsiString before = sheet.Cells(1, c.row) + "|" + sheet.Cells(7, c.row);
    EXPECT_EQ(page.RemoveOrClearRow(c.row), c.acted) << c.row;
    EXPECT_EQ(sheet.RowCount(), c.rows) << c.row;
    EXPECT_EQ(RangesOf(page), c.after) << c.row;
    EXPECT_EQ(page.halt_end, sheet.RowCount() - 6);
    if (!c.acted) {
      EXPECT_EQ(sheet.Cells(1, c.row) + "|" + sheet.Cells(7, c.row), before) << c.row;
    } else if (c.rows == 15) {
      EXPECT_EQ(sheet.Cells(1, 7), "Artikel 7");  // the first other-area row stays
      EXPECT_EQ(sheet.Cells(0, 8), "Artikel:");
      EXPECT_EQ(sheet.Cells(1, 8), "v");
    } else {
      const int r = c.row;
      for (int col : {1, 7, 9, 11, 12, 13, 14, 15}) EXPECT_EQ(sheet.Cells(col, r), "") << col << "/" << r;
      // Emptying a row must not undo its merge: columns 1 to 5 stay one block, except in the
      // dimensions row, where count, width and height have cells of their own.
      EXPECT_EQ(sheet.CellSpan(3, r).SpanX(), r == 1 ? 1 : 5);
      EXPECT_NE(sheet.Cells(0, r), "");  // labels stay or are written again
      if (r == 1) {
        EXPECT_EQ(sheet.Cells(3, 1), "v");  // the width is no article input
      }
      if (r == 9 || r == 10) {
        EXPECT_EQ(sheet.Cells(16, r), "");
      }
    }
  }
  EXPECT_TRUE(page_.RemoveOrClearRow(9));
  EXPECT_EQ(sheet_.Cells(0, 9), "Artikel:");
  EXPECT_EQ(sheet_.Cells(6, 9), "Preis:");
  EXPECT_EQ(sheet_.Cells(8, 9), "Menge:");
  EXPECT_TRUE(page_.RemoveOrClearRow(8));
  EXPECT_TRUE(page_.RemoveOrClearRow(7));  // now the only other-area row: emptied, relabelled
  // The rewritten label has no blank after the point, like that of an inserted row, whereas the
  // fresh layout writes "sonst. Flächen:". The two texts are not interchangeable in expectations.
  EXPECT_EQ(sheet_.Cells(0, 7), "sonst.Flächen:");
  EXPECT_EQ(sheet_.Cells(8, 7), "Zuschlag%:");
}

// The rule depends on column and row. The pane count is cut towards zero and a zero becomes empty;
// width and height are rounded to whole millimetres and padded to three digits; prices get two
// decimals. Swiss mode also rounds prices to 0.05, so 12.34 becomes 12.35, unless single amounts
// are exempt or the alternative currency is on. Unreadable numbers count as zero.
TEST_F(CalcPageRows, LeavingACellNormalisesItsNumber) {
  const struct {
    Mode mode;
    bool dm;
    int col, row;
    const char* typed;
    const char* stored;
  } cases[] = {
      {Mode::Euro, false, 1, 1, "2,7", "2"},
      {Mode::Euro, false, 1, 1, "0", ""},
      {Mode::Euro, false, 1, 1, "-3,9", "-3"},
      {Mode::Euro, false, 1, 1, "zwei", ""},
      {Mode::Euro, false, 1, 8, "Schraube 2,7", "Schraube 2,7"},
      {Mode::Euro, false, 3, 1, "50", "050"},
      {Mode::Euro, false, 3, 1, "1234,6", "1235"},
      {Mode::Euro, false, 5, 1, "", "000"},
      {Mode::Euro, false, 3, 2, "50", "50"},
      {Mode::Swiss, false, 3, 1, "1234,6", "000"},
      {Mode::Swiss, false, 5, 1, "999.5", "1000"},
      {Mode::Euro, false, 7, 1, "12,345", "12,35"},
      {Mode::Euro, false, 7, 8, "3", "3,00"},
      {Mode::Euro, false, 7, 8, "0,5", ",50"},
      {Mode::Swiss, false, 7, 8, "12.34", "12.35"},
      {Mode::Swiss, false, 7, 8, "12.31", "12.30"},
      {Mode::SwissExempt, false, 7, 8, "12.34", "12.34"},
      {Mode::Swiss, true, 7, 8, "12.34", "12.34"},
      {Mode::Euro, false, 9, 1, "10", "10,0"},
      {Mode::Euro, false, 9, 13, "7,5", "7,5"},
      {Mode::Euro, false, 9, 12, "12,345", "12,35"},
      {Mode::Swiss, false, 9, 8, "3", "3.0"},
      {Mode::Euro, false, 2, 1, "Breite", "Breite"},
  };
  for (const auto& c : cases) {
    ScopedMode mode(c.mode);
    owner_.dm = c.dm;
    EXPECT_EQ(page_.NormalizedValue(c.col, c.row, c.typed), c.stored)
        << calctest::ModeName(c.mode) << " " << c.col << "/" << c.row << " \"" << c.typed << '"';
  }
  // With no owner the text comes back untouched, so the width stays "50" instead of becoming
  // "050".
  page_.Calc = nullptr;
  EXPECT_EQ(page_.NormalizedValue(3, 1, "50"), "50");
}

TEST_F(CalcPageRows, EditableCells) {
  const struct {
    int col, row;
    bool editable;
  } cases[] = {
      {1, 0, true},   {6, 1, false}, {8, 3, false}, {10, 0, false}, {10, 5, false},
      {2, 1, false},  {4, 1, false}, {3, 1, true},  {5, 1, true},   {1, 1, true},
      {7, 1, true},   {9, 1, true},  {2, 2, true},  {1, 10, true},  {1, 11, false},
      {1, 14, false}, {9, 12, true}, {9, 13, true}, {0, 5, true},   {7, 10, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_.IsEditableCell(c.col, c.row), c.editable) << c.col << "/" << c.row;
  // Editability follows the current ranges, not fixed row numbers: the extra article row moves
  // assembly from 10 to 11 and the read-only subtotal block from 11 to 12.
  ASSERT_TRUE(page_.InsertRangeRow(8));
  EXPECT_TRUE(page_.IsEditableCell(1, 11));  // the assembly row moved down
  EXPECT_FALSE(page_.IsEditableCell(1, 12));
}

// The settings hold one-based positions in the price group list, so 2 means "Glas" and 3 means
// "Kanten". Zero, negative and too large positions all give an empty name.
TEST_F(CalcPageRows, LookUpGroupsFollowTheRowKind) {
  setup_->dcc_a_glas = 2;
  setup_->dca_kante = 3;
  setup_->dcc_a_sonst = 4;
  setup_->dcc_a_flaeche = 1;
  setup_->dcc_a_halterung = 5;  // beyond the list
  setup_->dcc_a_work = 0;
  const struct {
    int row;
    const char* group;
  } cases[] = {{0, "Glas"}, {1, "Glas"},      {2, "Kanten"}, {6, "Kanten"},
               {7, "Alle"}, {8, "Sonstiges"}, {9, ""},       {10, ""}};
  for (const auto& c : cases) {
    // Resets the group column in every row, so that any row the call writes stands out against
    // "alt", including when it writes an empty name.
    for (int r = 0; r < sheet_.RowCount(); ++r) sheet_.SetCells(16, r, "alt");
    EXPECT_EQ(page_.PrepareLookupGroup(c.row), c.group) << c.row;
    EXPECT_EQ(sheet_.Cells(16, c.row), c.group) << c.row;
    // Glass and dimensions share one group: a look-up from either row writes both. From any other
    // row these two must keep their old text.
    EXPECT_EQ(sheet_.Cells(16, 0), c.row <= 1 ? AnsiString(c.group) : AnsiString("alt"));
    EXPECT_EQ(sheet_.Cells(16, 1), c.row <= 1 ? AnsiString(c.group) : AnsiString("alt"));
  }
  const struct {
    Integer slot;
    const char* name;
  } names[] = {{0, ""}, {1, "Alle"}, {2, "Glas"}, {4, "Sonstiges"}, {5, ""}, {-1, ""}};
  for (const auto& n : names) EXPECT_EQ(GroupNameByIndex(n.slot), n.name) << n.slot;
}

}  // namespace
