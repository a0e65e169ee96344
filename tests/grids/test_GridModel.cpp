// The grid's model without a window: bounds, clamps, options, the layout lock, sizes,
// deletions, the column fitting and the cell store with its second lines. No test here
// may make a window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "grids/_sgrids.h"
#include "platform/vcl/TypInfo.h"

// Inside the unit's namespace: its option names shadow the platform grid's.
namespace _sgrids {

namespace {

const char* const kOutOfRange = "Gitterindex außerhalb des zulässigen Bereichs";

// Gives each test a fresh grid without an owner. TearDown reads the pointer, so a test that resets
// it has to put a new grid in its place before it ends.
struct Grid : public ::testing::Test {
  std::unique_ptr<T_StringGrid> grid = std::make_unique<T_StringGrid>(nullptr);
  void TearDown() override { EXPECT_FALSE(grid->HandleAllocated()) << "a model operation made a window"; }
};

// Turns a raised EInvalidGridOperation into its message, so that a test can compare the text.
// Other exceptions pass through and fail the test; the bracketed text marks a call that raised
// nothing.
template <typename F>
AnsiString RaisedText(F f) {
  try {
    f();
  } catch (const EInvalidGridOperation& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

}  // namespace

TEST_F(Grid, DefaultsAsBuilt) {
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->DefaultColWidth(), 64);
  EXPECT_EQ(grid->DefaultRowHeight(), 24);
  EXPECT_EQ(grid->Options(), (TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine}));
  EXPECT_EQ(grid->Width(), 5 * 64);
  EXPECT_EQ(grid->Height(), 5 * 24);
  EXPECT_TRUE(grid->TabStop());
  EXPECT_FALSE(grid->ParentColor());
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_NE(grid->InplaceEditor(iekSecond), nullptr);
  EXPECT_NE(grid->InplaceEditor(iekChoice), nullptr);
}

TEST_F(Grid, PublishedPropertiesAreRegisteredAndStored) {
  EXPECT_EQ(GetPropValue(grid.get(), "Options").AsString(),
            "[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine]");
  SetPropValue(grid.get(), "Options", "[goEditing,goRowSizing]");
  EXPECT_EQ(grid->Options(), (TGridOptions{goEditing, goRowSizing}));
  SetPropValue(grid.get(), "Ctl3D", false);
  SetEnumProp(grid.get(), "BiDiMode", "bdRightToLeft");
  SetEnumProp(grid.get(), "DragKind", "dkDock");
  SetPropValue(grid.get(), "UseSecondLine", true);
  EXPECT_FALSE(grid->Ctl3D());
  EXPECT_EQ(grid->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(grid->DragKind(), dkDock);
  EXPECT_TRUE(grid->UseSecondLine());
  for (const char* name : {"Anchors", "PopupMenu", "DragMode", "DragCursor", "ParentCtl3D", "ParentBiDiMode",
                           "SecondFont", "LeftStartSecond", "VisibleRowCount", "FixedColor", "TabStop"})
    EXPECT_TRUE(IsPublishedProp(grid.get(), name)) << name;
  EXPECT_FALSE(IsPublishedProp(grid.get(), "ScrollBars"));
  std::unique_ptr<TComponent> made(CreateComponent("T_StringGrid", nullptr));
  EXPECT_NE(dynamic_cast<T_StringGrid*>(made.get()), nullptr);
}

TEST_F(Grid, RowHeightsAreClampedAndIndicesChecked) {
  grid->SetRowHeights(2, 500);
  EXPECT_EQ(grid->RowHeights(2), 300);
  // Too small a height becomes 24, which is also the default height, while too large a one stops
  // at 300. The 40 below lies between them and is kept.
  grid->SetRowHeights(2, 3);
  EXPECT_EQ(grid->RowHeights(2), 24);
  grid->SetRowHeights(3, 40);
  EXPECT_EQ(grid->RowHeights(3), 40);
  // Out of range, negative ones too, raise and write nothing.
  std::vector<std::function<void()>> writes = {
      [&] { grid->SetRowHeights(grid->RowCount(), 20); },
      [&] { grid->SetRowHeights(-1, 30); },
      [&] { grid->SetColWidths(grid->ColCount(), 20); },
      [&] { grid->SetColWidths(-1, 20); },
      [&] { grid->MoveCursor(-1, 1, glFirst, true, true); },
      [&] { grid->MoveCursor(1, -3, glFirst, true, true); },
      [&] { grid->MoveCursor(grid->ColCount(), 1, glFirst, true, true); },
      [&] { grid->MoveCursor(1, grid->RowCount(), glFirst, true, true); }};
  for (size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(RaisedText(writes[i]), kOutOfRange) << "write " << i;
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->ColWidths(0), 64);
}

TEST_F(Grid, CountsHaveAMinimumAndFixedLinesFollow) {
  grid->SetRowCount(1);
  EXPECT_EQ(grid->RowCount(), 2);
  grid->SetColCount(-4);
  EXPECT_EQ(grid->ColCount(), 2);
  grid->SetRowCount(6);
  grid->SetFixedRows(4);
  // Four fixed rows don't fit into three: FixedRows drops to RowCount - 1 = 2, so that one
  // scrollable row remains, and the cursor ends on that row, index 2.
  grid->SetRowCount(3);
  EXPECT_EQ(grid->FixedRows(), 2);
  EXPECT_EQ(grid->Row(), 2);
  int heightEvents = 0;
  grid->OnUserHeigth = [&](TObject*) { ++heightEvents; };
  grid->SetRowCount(8);
  grid->SetRowHeights(5, 30);
  EXPECT_EQ(heightEvents, 2);
  // Between BeginUpdate and EndUpdate of the position grid the editor is not allowed: quiet.
  grid->SetEditorAllowed(false);
  grid->SetRowCount(9);
  grid->SetRowHeights(5, 40);
  EXPECT_EQ(heightEvents, 2);
}

TEST_F(Grid, OptionsAreNormalised) {
  grid->SetOptions({goRowSelect, goAlwaysShowEditor, goEditing});
  EXPECT_EQ(grid->Options(), (TGridOptions{goRowSelect, goEditing}));
  // With row selection the cursor sits in the first scrollable column, the anchor in the last.
  EXPECT_EQ(grid->Col(), grid->FixedCols());
  EXPECT_EQ(grid->Anchor().X, grid->ColCount() - 1);
  // The selection has to go on spanning the row: with 7 columns the anchor moves to column 6.
  grid->SetColCount(7);
  EXPECT_EQ(grid->Anchor().X, 6);
}

TEST_F(Grid, LayoutLockRemovesSizingAndMovingAndUnlockGivesBackRowMoving) {
  const TGridOptions all{goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing};
  grid->SetOptions(all);
  grid->SetLayoutLocked(true);
  EXPECT_TRUE(grid->LayoutLocked());
  EXPECT_EQ(grid->Options(), TGridOptions{goEditing});
  grid->SetLayoutLocked(false);
  EXPECT_EQ(grid->Options(), (TGridOptions{goEditing, goRowMoving}));
  // With this flag the unlock gives back sizing and column moving as well. The second lock starts
  // from goEditing and goRowMoving only, yet the full set comes back, so the result doesn't depend
  // on the options held just before that lock.
  grid->UnlockRestoresSizing = true;
  grid->SetLayoutLocked(true);
  grid->SetLayoutLocked(false);
  EXPECT_EQ(grid->Options(), all);
}

TEST_F(Grid, DefaultSizesDropIndividualOnes) {
  grid->SetColWidths(2, 100);
  grid->SetRowHeights(2, 60);
  grid->SetDefaultColWidth(70);
  grid->SetDefaultRowHeight(20);
  EXPECT_EQ(grid->ColWidths(2), 70);
  EXPECT_EQ(grid->RowHeights(2), 20);
  // The second line doubles the height of the scrollable rows from 20 to 40, while the fixed row 0
  // stays at 20.
  grid->SetSecondLine(true);
  EXPECT_EQ(grid->RowHeights(0), 20);
  for (int r = 1; r < grid->RowCount(); ++r) EXPECT_EQ(grid->RowHeights(r), 40) << r;
}

TEST_F(Grid, DeletingRowsAndColumnsMovesTheCells) {
  // Each cell holds its own column:row, so after a deletion the text tells where it came from.
  // Deleting row 2 brings 1:3 to cell (1, 2); deleting column 1 then brings 2:0 to cell (1, 0).
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) grid->SetCells(c, r, IntToStr(c) + ":" + IntToStr(r));
  grid->SetRowHeights(2, 50);
  grid->DeleteRow(2);
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Cells(1, 2), "1:3");
  EXPECT_EQ(grid->RowHeights(2), 24);
  grid->DeleteColumn(1);
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->Cells(1, 0), "2:0");
  EXPECT_EQ(RaisedText([&] { grid->DeleteRow(-1); }), kOutOfRange);
  grid->SetRowCount(2);
  grid->SetColCount(2);
  EXPECT_EQ(RaisedText([&] { grid->DeleteRow(1); }), "Zu viele Zeilen oder Spalten gelöscht");
  EXPECT_EQ(RaisedText([&] { grid->DeleteColumn(1); }), "Zu viele Zeilen oder Spalten gelöscht");
  EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(Grid, FittingWithoutAWindowUsesTheBounds) {
  grid->SetBounds(0, 0, 400, 120);
  grid->FitColumnsToClientWidth(-1, true);
  // Without a window: the bounds less the border, room kept for the vertical bar.
  int client = 400 - 2 * GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXVSCROLL);
  // A column takes its width plus one pixel of grid line. The sum has to meet the client width
  // exactly, so what rounding leaves over must end up in some column.
  int total = 0;
  for (int c = 0; c < grid->ColCount(); ++c) total += grid->ColWidths(c) + 1;
  EXPECT_EQ(total, client);
  EXPECT_EQ(grid->ColWidths(0), 64) << "the fixed column keeps its width";
  EXPECT_EQ(grid->ColWidths(1), 64) << "column FixedCols is not adjusted";
}

// The room is shared over the adjustable columns in proportion to their widths, from left to
// right. For the rounding case it is 74 - 20 - 3 lines = 51: the first column gets 51 * 25 / 50 =
// 25.5, rounded to 26, and the last one gets the remaining 25.
TEST(FitColumnWidths, Table) {
  struct Case {
    const char* name;
    std::vector<int> widths;
    int fixedCols, aCol;
    bool afterOnly;
    int client;
    // When this is false, the bar's width comes off the client width first: 240 - 17 = 223, less 3
    // lines and the 20 of column 0, leaves 200, or 100 for each of the two columns.
    bool barShown;
    int lineWidth;
    std::vector<int> expected;
  };
  // In the clamp case 174 - 20 - 4 leaves 150 for 10, 100 and 100. The first share, 150 * 10 / 210
  // = 7, is raised to 15, and sharing starts again with 135 for two columns: 68 and 67. In the
  // negative case 100 - 20 - 4 leaves 76, less than the 100 of ACol alone; the others are held at
  // 15 and ACol shrinks to 76 - 30 = 46.
  const std::vector<Case> cases = {
      {"already fitting", {20, 50, 50, 50, 50}, 0, -1, true, 225, true, 1, {20, 50, 50, 50, 50}},
      {"scaled up evenly", {20, 50, 50, 50, 50}, 0, -1, true, 325, true, 1, {20, 75, 75, 75, 75}},
      {"half rounds away from zero", {20, 25, 25}, 0, -1, true, 74, true, 1, {20, 26, 25}},
      {"clamp to 15 and restart", {20, 10, 100, 100}, 0, -1, true, 174, true, 1, {20, 15, 68, 67}},
      {"negative room with ACol", {20, 100, 50, 50}, 0, 1, true, 100, true, 1, {20, 46, 15, 15}},
      {"hidden columns stay hidden", {20, 50, -1, 50}, 0, -1, true, 223, true, 1, {20, 100, -1, 100}},
      {"column FixedCols stays", {20, 30, 50, 50}, 1, -1, true, 254, true, 1, {20, 30, 100, 100}},
      {"before ACol only", {20, 50, 50, 60}, 0, 3, false, 224, true, 1, {20, 70, 70, 60}},
      {"all clamped, ACol absorbs", {20, 40, 20, 20}, 0, 1, true, 84, true, 1, {20, 30, 15, 15}},
      {"all clamped without ACol ends", {20, 10, 10}, 0, -1, true, 40, true, 1, {20, 15, 15}},
      {"bar not shown takes its width", {20, 50, 50}, 0, -1, true, 240, false, 1, {20, 100, 100}},
      {"no grid lines", {20, 50, 50}, 0, -1, true, 220, true, 0, {20, 100, 100}},
      {"zero sum left gives 0, clamped", {20, 50, 0}, 0, -1, true, 100, true, 1, {20, 62, 15}},
      {"only zero widths: the rest to the last", {20, 0, 0}, 0, -1, true, 100, true, 1, {20, 0, 77}},
  };
  for (const Case& c : cases) {
    TFitColumnsInput in;
    in.Widths = c.widths;
    in.FixedCols = c.fixedCols;
    in.ACol = c.aCol;
    in.AfterOnly = c.afterOnly;
    in.ClientWidth = c.client;
    in.ScrollBarWidth = 17;
    in.ScrollBarShown = c.barShown;
    in.LineWidth = c.lineWidth;
    EXPECT_EQ(FitColumnWidths(in), c.expected) << c.name;
  }
}

// Index 2 is the column in question; the columns after it are averaged and the three 64s play no
// part. Averages of 12 and 7.5 refuse the widening, a rounded 15 allows it.
TEST(ColumnWidening, AverageOfTheColumnsAfter) {
  EXPECT_FALSE(ColumnWideningAllowed({64, 64, 64, 12, 12, 12}, 2));  // average 12
  EXPECT_TRUE(ColumnWideningAllowed({64, 64, 64, 15, 15, 14}, 2));   // 14.67 rounds to 15
  EXPECT_FALSE(ColumnWideningAllowed({64, 64, 64, 16, -1}, 2));      // a hidden column counts -1: 7.5
  EXPECT_TRUE(ColumnWideningAllowed({64, 64, 64}, 2));               // the last column: nothing to divide
}

// The search starts after the current item, wraps around and tests the current one last. A match
// may lie inside the item and ignores case: from 3, 'a' finds Rahmen by its second letter. From 4,
// 'r' is in none of the others, so 4 itself comes back.
TEST(PickList, IncrementalSelection) {
  const std::vector<AnsiString> items = {"Kante", "", "Glas", "Übung", "Rahmen", "kopf"};
  struct Case {
    int current;
    char ch;
    int expected;
  };
  const std::vector<Case> cases = {
      {-1, 'k', 0},    // from the start
      {0, 'k', 5},     // the next one containing k or K
      {5, 'K', 0},     // wraps around to the first
      {2, ' ', 1},     // a blank matches the empty item
      {0, '\xFC', 3},  // "ü" finds "Übung" (Windows-1252)
      {3, 'a', 4},     // "Rahmen"
      {1, 'x', -1},    // no match: the caller opens the list
      {4, 'r', 4},     // the current item is found last
  };
  for (const Case& c : cases)
    EXPECT_EQ(PickListNextMatch(items, c.current, c.ch), c.expected) << c.current << c.ch;
  EXPECT_EQ(PickListNextMatch({}, -1, 'a'), -1);
}

// A mask formats the value even when it is zero and empty zeros are asked for, and the text passed
// in is then unused. Without a mask the flag decides: a zero becomes empty when it is set, and
// other values still appear.
TEST(NumberEditor, MaskWinsThenEmptyZero) {
  EXPECT_EQ(InplaceNumberText(0, "#,##0.00", true, "x"), "0,00");
  EXPECT_EQ(InplaceNumberText(1234.5L, "#,##0.00", false, "x"), "1.234,50");
  EXPECT_EQ(InplaceNumberText(0, "", true, "0"), "");
  EXPECT_EQ(InplaceNumberText(0, "", false, "0"), "0");
  EXPECT_EQ(InplaceNumberText(2, "", true, "2"), "2");
}

// ---- The cell store ------------------------------------------------------------------------------

namespace {

// Counts what the grid does with its rows' line-2 data.
struct CountingData : public TCustomL2Data {
  // Static, because the grid makes and frees these objects itself and they may be gone when a test
  // looks. The counts would carry over from one test to the next, so the SetUp of CellStore zeroes
  // them.
  static inline int made = 0, released = 0, freed = 0, cleared = 0, assigned = 0;
  using TCustomL2Data::TCustomL2Data;
  ~CountingData() override { ++freed; }
  void Release() override { ++released; }
  void Clear() override { ++cleared; }
  void Assign(TCustomL2Data*) override { ++assigned; }
  bool HasContent() override { return true; }
};

struct CellStore : public Grid {
  std::vector<std::pair<int, int>> writes;
  void SetUp() override {
    CountingData::made = CountingData::released = CountingData::freed = CountingData::cleared =
        CountingData::assigned = 0;
    grid->L2DataClass = [](TComponent* owner) {
      ++CountingData::made;
      return std::make_unique<CountingData>(owner);
    };
    grid->SetUseSecondLine(true);
    grid->OnAfterCellWrite = [this](TObject*, int c, int r, const AnsiString&) { writes.push_back({c, r}); };
  }
};

}  // namespace

TEST_F(CellStore, SecondLinesAreJoinedWithoutTheFinalBreak) {
  struct Case {
    AnsiString written, read;
  };
  const std::vector<Case> cases = {
      {"A\r\nB", "A\r\nB"}, {"A\r\n", "A"}, {"A\nB", "A\r\nB"}, {"", ""}, {"one", "one"}};
  for (const Case& c : cases) {
    // Column -2 addresses the row's second line, not a cell. Reading joins its lines with CR LF
    // and drops the last break, so a lone LF comes back as CR LF.
    grid->SetCell(-2, 2, c.written);
    EXPECT_EQ(grid->GetCell(-2, 2), c.read) << c.written;
  }
  EXPECT_EQ(grid->GetCell(-2, 3), "") << "a row without a long-text object";
  // The long-text object is the object of cell (0, row).
  EXPECT_EQ(grid->Objects(0, 2), grid->RowLongText(2));
  EXPECT_EQ(grid->LongTextCount(), 1);
}

TEST_F(CellStore, WritesAndTheirEvents) {
  grid->SetRowHeights(2, 60);
  // Column -1 raises nothing, but it also stores nothing and fires no event. The end of the test
  // shows that -3 is out of range.
  grid->SetCell(-1, 2, "ignored");
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(grid->GetCell(-1, 2), "");
  grid->SetCell(3, 2, "x");
  grid->SetCell(-2, 2, "long");
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{3, 2}, {-2, 2}}));
  EXPECT_EQ(grid->RowHeights(2), 60) << "a second line with text keeps the row's height";
  // Emptying the second line takes the row back to the one-line height of 24, even though 60 was
  // set explicitly.
  grid->SetCell(-2, 2, "");
  EXPECT_EQ(grid->RowHeights(2), 24);
  // Without UseSecondLine nothing is stored, the text stays and the row returns to one line.
  grid->SetCell(-2, 2, "kept");
  grid->SetRowHeights(2, 60);
  grid->SetUseSecondLine(false);
  grid->SetCell(-2, 2, "lost");
  EXPECT_EQ(grid->GetCell(-2, 2), "kept");
  EXPECT_EQ(grid->RowHeights(2), 24);
  // BeforeSetCell may change the text; out of range raises.
  EXPECT_EQ(RaisedText([&] { grid->SetCell(5, 1, "x"); }), kOutOfRange);
  EXPECT_EQ(RaisedText([&] { grid->SetCell(-3, 1, "x"); }), kOutOfRange);
}

TEST_F(CellStore, ViewsReadAndWriteCellsAndClearingARowRemovesItsSecondLine) {
  grid->SetCell(1, 2, "a");
  grid->SetCell(2, 2, "b");
  grid->SetCell(-2, 2, "long");
  TStrings* row = grid->Rows(2);
  EXPECT_EQ(row->Count(), 5);
  EXPECT_EQ(row->Strings(1), "a");
  EXPECT_EQ(grid->Cols(1)->Strings(2), "a");
  grid->Cols(3)->SetStrings(2, "c");
  EXPECT_EQ(grid->Cells(3, 2), "c");
  // Fixed length, as the platform's views.
  EXPECT_THROW(row->Insert(0, "x"), EInvalidGridOperation);
  EXPECT_THROW(row->Delete(0), EInvalidGridOperation);
  // Cell 0 is empty too, yet Add answers 4, the index after the filled cells 1 to 3.
  EXPECT_EQ(row->Add("d"), 4);
  row->Clear();
  for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->Cells(c, 2), "") << c;
  EXPECT_EQ(grid->GetCell(-2, 2), "");
  EXPECT_EQ(grid->Objects(0, 2), nullptr);
  EXPECT_EQ(grid->LongTextCount(), 0);
  // Release and destruction are counted apart: the grid has to call Release and also free the
  // object, once each.
  EXPECT_EQ(CountingData::released, 1);
  EXPECT_EQ(CountingData::freed, 1);
}

TEST_F(CellStore, EveryLongTextObjectIsReleasedAndFreedOnce) {
  grid->SetRowCount(6);
  for (int r = 1; r < 6; ++r) grid->SetCell(-2, r, "text " + IntToStr(r));
  EXPECT_EQ(CountingData::made, 5);
  // Copying hands the line-2 data over by its Assign; clearing asks its Clear.
  TLongTextObject2* a = grid->RowLongText(1);
  a->Assign(grid->RowLongText(2));
  EXPECT_EQ(a->Lines()->Text(), "text 2\r\n");
  EXPECT_EQ(CountingData::assigned, 1);
  a->Clear();
  EXPECT_EQ(CountingData::cleared, 1);
  grid->SetRowCount(4);  // rows 4 and 5 go with their objects
  EXPECT_EQ(CountingData::freed, 2);
  EXPECT_EQ(grid->LongTextCount(), 3);
  // Destroying the grid has to release the three objects it still holds; with the two dropped by
  // the smaller row count that makes 5.
  grid.reset();
  EXPECT_EQ(CountingData::released, 5);
  EXPECT_EQ(CountingData::freed, 5);
  // TearDown calls a method on the grid, so the pointer must not stay empty.
  grid = std::make_unique<T_StringGrid>(nullptr);
}

TEST_F(CellStore, MovedRowsAndColumnsTakeTheirCells) {
  grid->SetCell(1, 1, "r1");
  grid->SetCell(-2, 1, "second of r1");
  grid->MoveRow(1, 3);
  EXPECT_EQ(grid->Cells(1, 3), "r1");
  // The long text hangs on the row as the object of its column 0, so it has to move along with the
  // cells.
  EXPECT_EQ(grid->GetCell(-2, 3), "second of r1");
  EXPECT_EQ(grid->Row(), 3) << "the cursor follows its row";
  int moved = 0;
  grid->OnColumnMoved = [&](TObject*, int from, int to) { moved = from * 10 + to; };
  grid->MoveColumn(1, 4);
  EXPECT_EQ(grid->Cells(4, 3), "r1");
  EXPECT_EQ(moved, 14);
}

}  // namespace _sgrids
