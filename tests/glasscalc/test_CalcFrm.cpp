// The page form on a real window: its settings, the keys through real key messages ("+"
// and "-" of the numeric keypad in every range and at the limits, the cursor moves, Enter,
// F2), values normalised when the editor leaves a cell, the look-up message, hints, the
// special drawing and a screenshot of a priced page against a kept reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "glasscalc/UCalcFrm.h"
#include "platform/vcl/VclTestSupport.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using calctest::Mode;
using calctest::ScopedMode;
using vcltest::Pump;

struct Lookup {
  int row;
  AnsiString group;
};

class CalcFrm : public testing::Test {
 protected:
  CalcFrm() : mode_(Mode::Euro) {}
  void SetUp() override {
    setup_->dcc_a_glas = 2;
    setup_->dcc_a_sonst = 4;
    PickArticleIntoGrid = [this](TFCaclFrm* p, int row, TPoint) {
      lookups_.push_back({row, p->ADVC->Cells(16, row)});
      return false;
    };
    page_ = NewForm<TFCaclFrm>(nullptr);
    page_->Font()->SetName("Tahoma");
    page_->Font()->SetHeight(-11);
    page_->SetBounds(20, 20, 697, 419);
    page_->Calc = &owner_;
    page_->Recalculate();
    page_->Show();
    Pump();
    page_->ADVC->SetFocus();
    Pump();
  }
  void TearDown() override {
    delete page_;
    PickArticleIntoGrid = nullptr;
    Pump();
  }
  TAdvStringGrid* G() { return page_->ADVC; }
  int RC() { return G()->RowCount(); }
  // Cells that refuse the cursor lie between some cells, so both orders are tried.
  void Cursor(int col, int row) {
    G()->SetCol(col);
    G()->SetRow(row);
    if (G()->Col() != col || G()->Row() != row) {
      G()->SetRow(row);
      G()->SetCol(col);
    }
    Pump();
    ASSERT_EQ(G()->Col(), col);
    ASSERT_EQ(G()->Row(), row);
  }
  HWND Focus() { return GetFocus() ? GetFocus() : G()->Handle(); }
  void Press(WORD vk) { vcltest::PressKey(Focus(), vk); }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) PostMessageW(Focus(), WM_CHAR, static_cast<unsigned char>(*p), 1);
    Pump();
  }
  struct Ranges {
    int fb, fe, sb, se, hb, he;
    bool operator==(const Ranges&) const = default;
  };
  Ranges Now() const {
    return {page_->fla_begin, page_->fla_end,    page_->sons_begin,
            page_->sons_end,  page_->halt_begin, page_->halt_end};
  }

  ScopedMode mode_;
  calctest::ScopedLocalSetup setup_;
  calctest::TestOwner owner_;
  TFCaclFrm* page_ = nullptr;
  std::vector<Lookup> lookups_;
};

TEST_F(CalcFrm, FormAndSheetSettings) {
  EXPECT_EQ(page_->Caption(), "Glaser-Kalkulation");
  EXPECT_EQ(page_->BorderStyle(), bsNone);
  EXPECT_TRUE(page_->KeyPreview());
  EXPECT_EQ(G()->Width(), 616);
  EXPECT_EQ(G()->Align(), alLeft);
  EXPECT_EQ(G()->DefaultRowHeight(), 21);
  EXPECT_EQ(G()->FixedCols(), 1);
  EXPECT_EQ(G()->FixedRows(), 0);
  const int widths[] = {100, 35, 40, 45, 40, 45, 45, 55, 62, 59, 68};
  for (int c = 0; c < 11; ++c) EXPECT_EQ(G()->ColWidths(c), widths[c]) << c;
  for (int c = 11; c <= 15; ++c) EXPECT_TRUE(G()->IsHiddenColumn(c)) << c;
  EXPECT_EQ(G()->Cells(0, 0), "Glas:");
  EXPECT_EQ(G()->Cells(6, RC() - 4), "Zwischensumme:");
  // Shown: the cursor starts in the glass description.
  EXPECT_EQ(G()->Row(), 0);
  EXPECT_EQ(G()->Col(), 1);
}

TEST_F(CalcFrm, CursorKeysJumpWhereThePageSays) {
  const struct {
    int col, row;  // row < 0: counted from the end
    WORD key;
    int toCol, toRow;
  } cases[] = {
      {9, -3, VK_LEFT, 1, 0},  {9, -3, VK_RIGHT, 1, 0}, {1, 0, VK_RIGHT, 1, 0},
      {1, 0, VK_LEFT, 1, 0},   {7, -5, VK_DOWN, 9, -3}, {9, -5, VK_DOWN, 9, -3},
      {9, -3, VK_DOWN, 9, -3}, {7, 2, VK_DOWN, 7, 3},  // elsewhere the sheet's own move
      {9, -2, VK_DOWN, 1, 0},  // the tax cell (its drop-down list keeps the arrows; see below)
  };
  for (const auto& c : cases) {
    const int row = c.row < 0 ? RC() + c.row : c.row;
    Cursor(c.col, row);
    // The tax cell's drop-down list uses the arrows itself; the key is given to the sheet.
    if (c.col == 9 && c.row == -2)
      vcltest::PressKey(G()->Handle(), c.key);
    else
      Press(c.key);
    EXPECT_EQ(G()->Col(), c.toCol) << c.col << "/" << c.row << " key " << c.key;
    EXPECT_EQ(G()->Row(), c.toRow < 0 ? RC() + c.toRow : c.toRow)
        << c.col << "/" << c.row << " key " << c.key;
  }
}

TEST_F(CalcFrm, EnterLeavesTheGlassRowsAndTheTaxCell) {
  Cursor(1, 0);
  Press(VK_RETURN);
  EXPECT_EQ(G()->Row(), 1);
  EXPECT_EQ(G()->Col(), 1);
  Cursor(9, RC() - 2);
  Press(VK_RETURN);
  EXPECT_EQ(G()->Row(), 0);
  EXPECT_EQ(G()->Col(), 1);
}

// Real keys through the system's input queue to the page in front.
struct Cell {
  int col, row;
  bool operator==(const Cell&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Cell& c) { return o << "(" << c.col << "," << c.row << ")"; }

TEST_F(CalcFrm, EnterAndTabWalkEveryInputCellFromGlassToDiscount) {
  // Glass, panes, width, height, price, surcharge; then text, price and factor of every line
  // row down to the assembly; then the discount. Labels and sums are stepped over.
  std::vector<Cell> expected = {{1, 0}, {1, 1}, {3, 1}, {5, 1}, {7, 1}, {9, 1}};
  for (int row = 2; row <= RC() - 5; ++row)
    for (int col : {1, 7, 9}) expected.push_back({col, row});
  expected.push_back({9, RC() - 3});
  for (WORD key : {VK_RETURN, VK_TAB}) {
    SCOPED_TRACE(key);
    SetForegroundWindow(page_->Handle());
    Cursor(1, 0);
    std::vector<Cell> walked = {{G()->Col(), G()->Row()}};
    while (walked.size() < expected.size()) {
      vcltest::SendKey(key);
      walked.push_back({G()->Col(), G()->Row()});
    }
    EXPECT_EQ(walked, expected);
  }
  // Typed on the way, each value lands in its own cell.
  Cursor(1, 1);
  for (WORD key : {WORD('3'), WORD(VK_RETURN), WORD('1'), WORD('2'), WORD('0'), WORD('0'), WORD(VK_RETURN)})
    vcltest::SendKey(key);
  EXPECT_EQ(G()->Cells(1, 1), "3");
  EXPECT_EQ(G()->Cells(3, 1), "1200");
  // Shift+Tab walks back.
  {
    vcltest::KeyHeld shift(VK_SHIFT);
    Cursor(7, 2);
    vcltest::SendKey(VK_TAB);
  }
  EXPECT_EQ((Cell{G()->Col(), G()->Row()}), (Cell{1, 2}));
}

TEST_F(CalcFrm, ArrowsGoToTheNearestCellThatTakesTheCursor) {
  const struct {
    int col, row;  // row < 0: counted from the end
    WORD key;
    int toCol, toRow;
  } cases[] = {
      {1, 1, VK_RIGHT, 3, 1},  {3, 1, VK_RIGHT, 5, 1}, {5, 1, VK_LEFT, 3, 1},   {3, 1, VK_LEFT, 1, 1},
      {7, 2, VK_RIGHT, 9, 2},  {9, 2, VK_LEFT, 7, 2},  {7, 2, VK_LEFT, 1, 2},   {9, 1, VK_RIGHT, 9, 1},
      {7, 2, VK_UP, 7, 1},     {9, 3, VK_DOWN, 9, 4},  {1, -5, VK_DOWN, 1, -5}, {9, -3, VK_UP, 9, -5},
      {9, -3, VK_RIGHT, 1, 0},  // the page's own rule first
  };
  SetForegroundWindow(page_->Handle());
  for (const auto& c : cases) {
    const int row = c.row < 0 ? RC() + c.row : c.row;
    Cursor(c.col, row);
    vcltest::SendKey(c.key);
    EXPECT_EQ((Cell{G()->Col(), G()->Row()}), (Cell{c.toCol, c.toRow < 0 ? RC() + c.toRow : c.toRow}))
        << c.col << "/" << c.row << " key " << c.key;
  }  // Inside a typed text Left moves the caret; at its start it leaves the cell.
  Cursor(3, 1);
  vcltest::SendKey('4');
  vcltest::SendKey(VK_LEFT);
  EXPECT_EQ((Cell{G()->Col(), G()->Row()}), (Cell{3, 1}));
  vcltest::SendKey(VK_LEFT);
  EXPECT_EQ((Cell{G()->Col(), G()->Row()}), (Cell{1, 1}));
  EXPECT_EQ(G()->Cells(3, 1), "004");
}

TEST_F(CalcFrm, KeypadPlusAddsRowsToTheRangeOfTheCursor) {
  calctest::Fill(*G()->Model(), {{1, 1, "1"}, {3, 1, "1000"}, {5, 1, "1000"}});
  const struct {
    int row;
    Ranges after;
  } cases[] = {
      {7, {7, 8, 9, 9, 10, 10}},    // other areas
      {9, {7, 8, 9, 10, 11, 11}},   // articles
      {11, {7, 8, 9, 10, 11, 12}},  // holders
      {1, {7, 8, 9, 10, 11, 12}},   // no range: nothing
      {13, {7, 8, 9, 10, 11, 12}},  // assembly: nothing
  };
  for (const auto& c : cases) {
    Cursor(7, c.row);
    const AnsiString price = G()->Cells(7, c.row);
    Press(VK_ADD);
    EXPECT_EQ(Now(), c.after) << c.row;
    EXPECT_EQ(page_->halt_end, RC() - 6);
    // The character never reaches the cell.
    EXPECT_EQ(G()->Cells(7, c.row).find('+'), AnsiString::npos) << c.row;
    if (c.row == 1 || c.row == 13) {
      EXPECT_EQ(G()->Cells(7, c.row), price);
    }
  }
  EXPECT_EQ(RC(), 18);
  EXPECT_EQ(G()->Cells(0, 7), "sonst.Flächen:");
  EXPECT_EQ(G()->Cells(7, 7), "75");
  EXPECT_EQ(G()->Cells(10, 7), "75,00");  // priced at once: 75 per m² over 1 m²
}

TEST_F(CalcFrm, KeypadPlusStopsAtOneHundredRows) {
  Cursor(7, 8);
  while (RC() < 100) {
    const int before = RC();
    Press(VK_ADD);
    ASSERT_EQ(RC(), before + 1);
  }
  Press(VK_ADD);
  EXPECT_EQ(RC(), 100);
  EXPECT_EQ(page_->halt_end, 94);
  Press(VK_SUBTRACT);
  EXPECT_EQ(RC(), 99);
  Press(VK_ADD);
  EXPECT_EQ(RC(), 100);
}

TEST_F(CalcFrm, KeypadMinusRemovesEmptiesOrLeavesRows) {
  Cursor(7, 7);
  Press(VK_ADD);  // other areas 7..8
  ASSERT_EQ(RC(), 16);
  G()->SetCells(1, 9, "Schraube");
  G()->SetCells(9, 9, "4");
  G()->SetCells(7, 1, "40");
  G()->SetCells(3, 1, "1000");
  const struct {
    int col, row;
    int rows;                    // RowCount afterwards
    int emptiedCol, emptiedRow;  // -1: nothing emptied
  } cases[] = {
      {7, 8, 15, -1, -1},  // one of two other-area rows goes
      {9, 8, 15, 9, 8},    // the only article row is emptied
      {7, 1, 15, 7, 1},    // the glass price
      {1, 0, 15, -1, -1},  // nothing
  };
  for (const auto& c : cases) {
    Cursor(c.col, c.row);
    Press(VK_SUBTRACT);
    EXPECT_EQ(RC(), c.rows) << c.row;
    if (c.emptiedCol >= 0) {
      EXPECT_EQ(G()->Cells(c.emptiedCol, c.emptiedRow), "") << c.row;
    }
  }
  EXPECT_EQ(G()->Cells(0, 8), "Artikel:");
  EXPECT_EQ(G()->Cells(8, 8), "Menge:");
  EXPECT_EQ(G()->Cells(3, 1), "1000");  // the width is kept
  EXPECT_EQ(G()->Cells(1, 0).find('-'), AnsiString::npos);
}

TEST_F(CalcFrm, LeavingACellStoresTheNormalisedNumberAndReprices) {
  Cursor(1, 1);
  Type("2,7");
  Press(VK_RETURN);
  EXPECT_EQ(G()->Cells(1, 1), "2");
  Cursor(3, 1);
  Type("1234,6");
  Press(VK_RETURN);
  EXPECT_EQ(G()->Cells(3, 1), "1235");
  Cursor(5, 1);
  Type("50");
  Press(VK_RETURN);
  EXPECT_EQ(G()->Cells(5, 1), "050");
  Cursor(7, 1);
  Type("100");
  Press(VK_RETURN);
  EXPECT_EQ(G()->Cells(7, 1), "100,00");
  // 2 x 1.235 m x 0.05 m x 100 per m²
  EXPECT_EQ(G()->Cells(10, 1), "12,35");
  Cursor(1, 1);
  Type("0");
  Press(VK_RETURN);
  EXPECT_EQ(G()->Cells(1, 1), "");
  EXPECT_EQ(G()->Cells(10, 1), ",00");
}

TEST_F(CalcFrm, TheTaxCellOffersBothRatesAndTheDiscountAFloatEditor) {
  owner_.high = 7;
  owner_.low = 19;
  Cursor(9, RC() - 2);
  EXPECT_EQ(G()->EditorType(), edComboList);
  EXPECT_EQ(G()->ComboItems(), (std::vector<AnsiString>{"19,00", "07,00", ""}));
  Cursor(9, RC() - 3);
  EXPECT_EQ(G()->EditorType(), edFloat);
  Cursor(9, RC() - 5);
  EXPECT_EQ(G()->EditorType(), edFloat);
  Cursor(9, 8);
  EXPECT_EQ(G()->EditorType(), edNormal);
}

TEST_F(CalcFrm, LookUpOpensOnlyFromColumnZeroOrF2AboveTheSums) {
  Cursor(7, 1);
  Press(VK_F2);
  Cursor(9, 8);
  Press(VK_F2);
  Cursor(9, RC() - 3);
  Press(VK_F2);  // below the lines: nothing
  ASSERT_EQ(lookups_.size(), 2u);
  EXPECT_EQ(lookups_[0].row, 1);
  EXPECT_EQ(lookups_[0].group, "Glas");
  EXPECT_EQ(G()->Cells(16, 0), "Glas");
  EXPECT_EQ(lookups_[1].row, 8);
  EXPECT_EQ(lookups_[1].group, "Sonstiges");
  // A click in column 0 opens it, a click elsewhere only moves the cursor.
  TRect label = G()->CellRect(0, 8), price = G()->CellRect(7, 2);
  vcltest::Click(G()->Handle(), label.left + 10, label.top + 5);
  vcltest::Click(G()->Handle(), price.left + 10, price.top + 5);
  ASSERT_EQ(lookups_.size(), 3u);
  EXPECT_EQ(lookups_[2].row, 8);
  EXPECT_EQ(G()->Row(), 2);
  // F2 with a modifier, a message from a column other than 0 and a row of the sums open
  // nothing.
  {
    vcltest::KeyHeld shift(VK_SHIFT);
    Cursor(7, 1);
    Press(VK_F2);
  }
  PostMessageW(page_->Handle(), WM_LOOKUPARTICLE, 1, 3);
  PostMessageW(page_->Handle(), WM_LOOKUPARTICLE, RC() - 4, 0);
  Pump();
  EXPECT_EQ(lookups_.size(), 3u);
  PostMessageW(page_->Handle(), WM_LOOKUPARTICLE, RC() - 5, 0);
  Pump();
  EXPECT_EQ(lookups_.size(), 4u);
  // Without its owner the page opens nothing.
  page_->Calc = nullptr;
  PostMessageW(page_->Handle(), WM_LOOKUPARTICLE, 1, 0);
  Pump();
  EXPECT_EQ(lookups_.size(), 4u);
}

TEST_F(CalcFrm, ATakenArticleRepricesThePage) {
  PickArticleIntoGrid = [](TFCaclFrm* p, int row, TPoint) {
    p->ADVC->SetCells(1, row, "Montage pauschal");
    p->ADVC->SetCells(7, row, "80");
    p->ADVC->SetCells(9, row, "2");
    return true;
  };
  // The cursor stands in the row the finder fills, its editor open on the price.
  Cursor(7, RC() - 5);
  PostMessageW(page_->Handle(), WM_LOOKUPARTICLE, RC() - 5, 0);
  Pump();
  EXPECT_EQ(G()->Cells(10, RC() - 5), "160,00");
  EXPECT_EQ(G()->Cells(10, RC() - 1), "160,00");
  // Leaving the cell keeps what the finder wrote.
  Cursor(9, RC() - 3);
  EXPECT_EQ(G()->Cells(7, RC() - 5), "80");
  EXPECT_EQ(G()->Cells(10, RC() - 1), "160,00");
}

TEST_F(CalcFrm, HintsShowTheMillimetresActuallyPriced) {
  EXPECT_EQ(G()->CellHint(3, 1), "");
  G()->SetCells(3, 1, "1000");
  G()->SetCells(5, 1, "500");
  owner_.cm3 = true;
  page_->Recalculate();
  EXPECT_EQ(G()->CellHint(3, 1), "1020");
  EXPECT_EQ(G()->CellHint(5, 1), "510");
}

// Colour of the pixel in the middle of a cell's lower half.
TColor CellPixel(TBitmap& shot, TAdvStringGrid* g, int col, int row) {
  TRect r = g->CellRect(col, row);
  return shot.Pixel(r.left + 4, r.bottom - 3);
}

TEST_F(CalcFrm, MissingThicknessIsShownOnRed) {
  auto shot = vcltest::PaintToBitmap(G());
  EXPECT_EQ(CellPixel(*shot, G(), 0, RC() - 1), clRed);
  G()->SetCells(1, 0, "Float 4 mm");
  page_->Recalculate();
  Pump();
  shot = vcltest::PaintToBitmap(G());
  EXPECT_NE(CellPixel(*shot, G(), 0, RC() - 1), clRed);
  EXPECT_EQ(CellPixel(*shot, G(), 10, 5), static_cast<TColor>(15387318));
}

TEST_F(CalcFrm, AnAmountTooWideForItsCellStaysInIt) {
  G()->HideEditor();
  // The cells left of the glass row's sum: its surcharge and the label before it.
  auto leftOfTheSum = [&] {
    auto shot = vcltest::PaintToBitmap(G());
    const TRect from = G()->CellRect(8, 1), to = G()->CellRect(9, 1);
    std::vector<TColor> pixels;
    for (int y = from.top; y < from.bottom; ++y)
      for (int x = from.left; x < to.right; ++x) pixels.push_back(shot->Pixel(x, y));
    return pixels;
  };
  G()->SetCells(10, 1, "");
  const std::vector<TColor> before = leftOfTheSum();
  G()->SetCells(10, 1, "123456789012345678901234567890,00");
  EXPECT_TRUE(leftOfTheSum() == before);
}

// The kept reference was looked at by eye: a priced euro page of 2 panes 1000 x 500 mm with
// glass, an edge, an article, assembly, 10 % discount and 19 % tax; the sums column in
// light blue with the red-framed total, thickness and area with their units.
TEST_F(CalcFrm, ScreenshotOfAPricedPage) {
  G()->HideEditor();  // the editor of the glass description would write its empty text back
  calctest::Fill(*G()->Model(), {{1, 0, "Float 4 mm klar"},
                                 {1, 1, "2"},
                                 {3, 1, "1000"},
                                 {5, 1, "500"},
                                 {7, 1, "40,00"},
                                 {9, 1, "10,0"},
                                 {1, 2, "Kante geschliffen"},
                                 {7, 2, "3,00"},
                                 {1, 8, "Griffmuschel"},
                                 {7, 8, "1,50"},
                                 {9, 8, "4,0"},
                                 {1, 10, "Montage"},
                                 {7, 10, "35,00"},
                                 {9, 10, "2,0"},
                                 {9, 12, "10,0"},
                                 {9, 13, "19,00"}});
  setup_->PH2 = DefaultPH2Template();
  page_->Recalculate();
  Cursor(7, 8);
  auto shot = vcltest::PaintToBitmap(G());
  EXPECT_TRUE(vcltest::MatchesReference(*shot, "calc/priced_page.bmp"));
}

}  // namespace
