// The sheet's model: merged blocks and their first-cell rule, rows inserted and removed
// under blocks, hidden columns and the columns beyond ColCount.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gridpack/AdvGridModel.h"

namespace {

// The layout of a fifteen-row sheet of sixteen columns with its fixed merges: a title
// row, single-row blocks in columns 1 to 5, a four-row block at the bottom and the label
// blocks beside it.
void BuildSheet(TAdvGridModel& m) {
  // The size comes first, because merging outside the sheet raises an error.
  m.SetColCount(16);
  m.SetRowCount(15);
  m.HideColumns(11, 15);
  int rc = m.RowCount();
  m.MergeCells(1, 0, 9, 1);
  // With 15 rows this makes blocks in rows 2 to 13. The four-row block that follows covers rows 11
  // to 14 and replaces those in rows 11 to 13. In the other order the single-row blocks would
  // break it up again.
  for (int r = 2; r <= rc - 2; ++r) m.MergeCells(1, r, 5, 1);
  m.MergeCells(1, rc - 4, 5, 4);
  m.MergeCells(6, rc - 4, 4, 1);
  // Three columns here and in the next row, against four in the rows above and below, leave column
  // 9 as a cell of its own.
  m.MergeCells(6, rc - 3, 3, 1);
  m.MergeCells(6, rc - 2, 3, 1);
  m.MergeCells(6, rc - 1, 4, 1);
}

TEST(AdvGridModel, EveryCellOfABlockReadsAndWritesItsFirstCell) {
  TAdvGridModel m;
  BuildSheet(m);
  // The text is written at one cell of a block and must be stored in the block's first cell;
  // alsoReads lists further cells that must show it.
  struct Case {
    int writeCol, writeRow;
    int baseCol, baseRow;
    std::vector<std::pair<int, int>> alsoReads;
  };
  const Case cases[] = {
      {9, 11, 6, 11, {{7, 11}, {8, 11}}},          // a label written at the block's end
      {1, 14, 1, 11, {{5, 12}, {3, 13}, {5, 14}}},  // the summary written in the last row
      {5, 0, 1, 0, {{2, 0}, {9, 0}}},               // title row block
      {3, 7, 1, 7, {{4, 7}}},                        // single-row block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write at " << c.writeCol << "," << c.writeRow);
    AnsiString text = "T" + IntToStr(c.writeCol) + "/" + IntToStr(c.writeRow);
    m.SetCells(c.writeCol, c.writeRow, text);
    EXPECT_EQ(m.OwnCell(c.baseCol, c.baseRow), text);
    EXPECT_EQ(m.Cells(c.baseCol, c.baseRow), text);
    for (auto [col, row] : c.alsoReads) EXPECT_EQ(m.Cells(col, row), text);
    int bc = -1, br = -1;
    m.BaseCell(c.writeCol, c.writeRow, bc, br);
    EXPECT_EQ(bc, c.baseCol);
    EXPECT_EQ(br, c.baseRow);
    // When the write went to another cell than the first, that cell's own text must stay empty:
    // writing at (9,11) stores in (6,11) and nothing in (9,11).
    if (c.writeCol != c.baseCol || c.writeRow != c.baseRow) {
      EXPECT_EQ(m.OwnCell(c.writeCol, c.writeRow), "");
    }
  }
  // Cells next to the blocks keep their own texts.
  m.SetCells(10, 11, "Summe");
  m.SetCells(9, 12, "10");
  EXPECT_EQ(m.Cells(10, 11), "Summe");
  EXPECT_EQ(m.Cells(9, 12), "10");
  // The "10" in column 9 must not show in the block over columns 6 to 8 beside it.
  EXPECT_EQ(m.Cells(6, 12), "");
}

TEST(AdvGridModel, ANewBlockReplacesTheBlocksItOverlapsAndSplittingBringsBackOwnTexts) {
  TAdvGridModel m(6, 6);
  m.SetCells(1, 2, "eins");
  m.SetCells(3, 3, "drei");
  m.MergeCells(1, 2, 3, 1);
  m.MergeCells(1, 3, 3, 1);
  m.MergeCells(1, 2, 3, 2);  // covers both single-row blocks
  ASSERT_EQ(m.MergedBlocks().size(), 1u);
  // MergeCells takes a first cell and a size, while TCellBlock holds both corners, inclusive:
  // three columns from 1 end at 3, two rows from 2 end at 3.
  EXPECT_EQ(m.MergedBlocks()[0], (TCellBlock{1, 2, 3, 3}));
  // The cell reads the block's text while its own "drei" stays stored underneath; splitting brings
  // it back below.
  EXPECT_EQ(m.Cells(3, 3), "eins");
  EXPECT_FALSE(m.IsBaseCell(3, 3));
  EXPECT_TRUE(m.IsBaseCell(1, 2));
  // A block can be split through any of its cells, here its last one.
  m.SplitCells(2, 3);
  EXPECT_FALSE(m.IsMergedCell(1, 2));
  EXPECT_EQ(m.Cells(3, 3), "drei");
  m.MergeCells(0, 0, 2, 2);
  m.MergeCells(4, 4, 2, 2);
  m.SplitAllCells();
  EXPECT_TRUE(m.MergedBlocks().empty());
  EXPECT_EQ(m.CellSpan(5, 5), (TCellBlock{5, 5, 5, 5}));
}

TEST(AdvGridModel, InsertingRowsMovesOrGrowsBlocks) {
  // Rows inserted at or above the block's first row move it, and rows inserted further in, up to
  // its last row, make it longer. Below it nothing changes. Two rows at 4 turn rows 3 to 5 into 3
  // to 7.
  struct Case {
    const char* name;
    int at, count;
    TCellBlock expected;
  };
  // Block over rows 3 to 5, columns 1 to 2, in a sheet of 10 rows.
  const Case cases[] = {
      {"above", 1, 2, {1, 5, 2, 7}},
      {"at its first row", 3, 1, {1, 4, 2, 6}},
      {"inside", 4, 2, {1, 3, 2, 7}},
      {"at its last row", 5, 1, {1, 3, 2, 6}},
      {"below", 6, 3, {1, 3, 2, 5}},
      {"appended", 10, 1, {1, 3, 2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAdvGridModel m(4, 10);
    m.MergeCells(1, 3, 2, 3);
    m.SetCells(2, 4, "Block");
    m.SetCells(0, 5, "unten");
    m.InsertRows(c.at, c.count);
    EXPECT_EQ(m.RowCount(), 10 + c.count);
    ASSERT_EQ(m.MergedBlocks().size(), 1u);
    EXPECT_EQ(m.MergedBlocks()[0], c.expected);
    EXPECT_EQ(m.Cells(c.expected.Right, c.expected.Bottom), "Block");
    // The mark in row 5 moves when the insertion is at row 5 or above: one row at 5 puts it in row
    // 6, three at 6 leave it in place.
    int unten = c.at <= 5 ? 5 + c.count : 5;
    EXPECT_EQ(m.Cells(0, unten), "unten");
    for (int r = c.at; r < c.at + c.count; ++r) EXPECT_EQ(m.OwnCell(0, r), "");
  }
}

TEST(AdvGridModel, RemovingRowsMovesShrinksOrDropsBlocks) {
  // The block keeps the rows that survive, moved up by the rows removed above them. In "cut from
  // above", rows 2 to 4 go, so the old rows 5 and 6 become rows 2 and 3.
  struct Case {
    const char* name;
    int at, count;
    bool kept;
    TCellBlock expected;
  };
  // Block over rows 3 to 6, columns 1 to 2, in a sheet of 10 rows; its text "Block".
  const Case cases[] = {
      {"above", 0, 2, true, {1, 1, 2, 4}},
      {"its first row", 3, 1, true, {1, 3, 2, 5}},
      {"cut from above", 2, 3, true, {1, 2, 2, 3}},
      {"inside", 4, 2, true, {1, 3, 2, 4}},
      {"cut below", 5, 5, true, {1, 3, 2, 4}},
      {"all of it", 3, 4, false, {}},
      {"beyond it", 1, 9, false, {}},
      {"below", 8, 2, true, {1, 3, 2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAdvGridModel m(4, 10);
    m.MergeCells(1, 3, 2, 4);
    m.SetCells(2, 6, "Block");
    m.RemoveRows(c.at, c.count);
    EXPECT_EQ(m.RowCount(), 10 - std::min(c.count, 10 - c.at));
    if (!c.kept) {
      EXPECT_TRUE(m.MergedBlocks().empty());
      continue;
    }
    ASSERT_EQ(m.MergedBlocks().size(), 1u);
    EXPECT_EQ(m.MergedBlocks()[0], c.expected);
    // The text must survive even where the first row, which stored it, was removed: it passes to
    // the block's new first cell.
    EXPECT_EQ(m.Cells(c.expected.Left, c.expected.Top), "Block");
    EXPECT_EQ(m.Cells(c.expected.Right, c.expected.Bottom), "Block");
  }
  // A two-row block that loses one row is a single cell again, with the block's text.
  TAdvGridModel m(3, 4);
  m.MergeCells(0, 1, 1, 2);
  m.SetCells(0, 2, "oben");
  // This removes the row that holds the text. The remaining row moves up from 2 to 1 and takes the
  // text over.
  m.RemoveRows(1, 1);
  EXPECT_TRUE(m.MergedBlocks().empty());
  EXPECT_EQ(m.Cells(0, 1), "oben");
}

TEST(AdvGridModel, HiddenColumnsAndColumnsBeyondTheCountTravelWithTheirRows) {
  TAdvGridModel m;
  BuildSheet(m);
  for (int r = 0; r < m.RowCount(); ++r) {
    m.SetCells(0, r, "Z" + IntToStr(r));
    m.SetCells(15, r, "ID" + IntToStr(r));
    // Columns run from 0 to 15, so 16 is the first beyond the count. Its texts have to move with
    // the rows like the others.
    m.SetCells(16, r, "Gruppe" + IntToStr(r));
  }
  // The old rows 7 to 14 become 8 to 15, so "ID7" is found in row 8 and "Gruppe14" in row 15.
  m.InsertRows(7, 1);
  m.MergeCells(1, 7, 5, 1);
  EXPECT_EQ(m.Cells(15, 7), "");
  EXPECT_EQ(m.Cells(16, 7), "");
  EXPECT_EQ(m.Cells(15, 8), "ID7");
  EXPECT_EQ(m.Cells(16, 8), "Gruppe7");
  EXPECT_EQ(m.Cells(16, 15), "Gruppe14");
  // The bottom block moved down with its rows.
  EXPECT_EQ(m.CellSpan(3, 14), (TCellBlock{1, 12, 5, 15}));
  // Rows 3 and 4 go, so the old row 5 becomes row 3 and the bottom block moves from rows 12 to 15
  // up to 10 to 13.
  m.RemoveRows(3, 2);
  EXPECT_EQ(m.Cells(0, 3), "Z5");
  EXPECT_EQ(m.Cells(16, 3), "Gruppe5");
  EXPECT_EQ(m.CellSpan(1, 13), (TCellBlock{1, 10, 5, 13}));
  // Hiding is by column and does not move with rows.
  for (int c = 11; c <= 15; ++c) EXPECT_TRUE(m.IsHiddenColumn(c)) << c;
  EXPECT_FALSE(m.IsHiddenColumn(10));
  EXPECT_EQ(m.VisibleColCount(), 11);
}

TEST(AdvGridModel, ShownPositionsSkipHiddenColumns) {
  TAdvGridModel m(8, 2);
  m.HideColumn(2);
  // Both ends are included, so columns 2, 5 and 6 are now hidden and 0, 1, 3, 4 and 7 are shown.
  // Position 2 is therefore column 3, and position 5 does not exist and gives -1.
  m.HideColumns(5, 6);
  struct Case {
    int display, real;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 7}, {5, -1}, {-1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(m.RealColIndex(c.display), c.real) << c.display;
    if (c.real >= 0) {
      EXPECT_EQ(m.DisplayColIndex(c.real), c.display) << c.real;
    }
  }
  // A hidden column has no shown position, nor has one at or beyond the count.
  EXPECT_EQ(m.DisplayColIndex(2), -1);
  EXPECT_EQ(m.DisplayColIndex(8), -1);
  m.UnHideColumn(2);
  EXPECT_EQ(m.RealColIndex(2), 2);
  m.UnHideColumnsAll();
  EXPECT_EQ(m.VisibleColCount(), 8);
}

TEST(AdvGridModel, ShrinkingClipsBlocksTextsAndHiddenMarks) {
  TAdvGridModel m(6, 6);
  m.MergeCells(1, 3, 2, 3);  // rows 3..5
  m.MergeCells(3, 0, 3, 1);  // columns 3..5
  m.MergeCells(0, 5, 1, 1);  // a single cell makes no block
  m.HideColumn(5);
  m.SetCells(4, 1, "weg");
  m.SetCells(9, 1, "jenseits");
  // Rows 0 to 3 remain. The first block keeps its row 3 over two columns and so stays a block.
  m.SetRowCount(4);
  // The block over columns 3 to 5 is cut to column 3 alone, and a single cell is no block.
  m.SetColCount(4);
  ASSERT_EQ(m.MergedBlocks().size(), 1u);
  EXPECT_EQ(m.MergedBlocks()[0], (TCellBlock{1, 3, 2, 3}));
  EXPECT_FALSE(m.IsMergedCell(3, 0));
  EXPECT_FALSE(m.IsHiddenColumn(5));
  // Growing again shows that the texts cut off are gone and not just out of reach, even the one in
  // column 9, which was beyond the count from the start.
  m.SetColCount(10);
  EXPECT_EQ(m.Cells(4, 1), "");
  EXPECT_EQ(m.Cells(9, 1), "");
}

TEST(AdvGridModel, CellsOutsideTheSheetRaise) {
  TAdvGridModel m(4, 3);
  EXPECT_THROW(m.Cells(0, 3), EAdvGridError);
  EXPECT_THROW(m.SetCells(-1, 0, "x"), EAdvGridError);
  EXPECT_THROW(m.Objects(0, -1), EAdvGridError);
  // Two columns from column 3 would need a column 4, but the last one is 3. The next line goes
  // over the last row in the same way.
  EXPECT_THROW(m.MergeCells(3, 0, 2, 1), EAdvGridError);
  EXPECT_THROW(m.MergeCells(0, 2, 1, 2), EAdvGridError);
  EXPECT_THROW(m.MergeCells(0, 0, 0, 1), EAdvGridError);
  // Row 3 would append to the three rows; 4 lies beyond that and raises.
  EXPECT_THROW(m.InsertRows(4, 1), EAdvGridError);
  EXPECT_THROW(m.RemoveRows(3, 1), EAdvGridError);
  EXPECT_THROW(m.SetRowCount(-1), EAdvGridError);
  try {
    m.Cells(1, 7);
    FAIL();
  } catch (const EAdvGridError& e) {
    // The message names column before row. The literal is split because the "e" after \xDF is a
    // hex digit and would be taken into the escape.
    EXPECT_EQ(e.Message(), "Zelle (1, 7) liegt au\xDF" "erhalb der Tabelle (3 Zeilen)");
  }
  // Any column beyond the count is kept.
  m.SetCells(40, 2, "weit");
  EXPECT_EQ(m.Cells(40, 2), "weit");
}

TEST(AdvGridModel, ClearingRowsKeepsBlocksAndObjectsStayWithTheirCell) {
  TAdvGridModel m(6, 4);
  TObject marker;
  m.MergeCells(1, 1, 3, 1);
  m.SetCells(2, 1, "Text");
  m.SetCells(16, 1, "Gruppe");
  // Unlike texts, objects are not passed on to the block's first cell: this one is found at (3,1),
  // and (1,1) has none.
  m.SetObjects(3, 1, &marker);
  EXPECT_EQ(m.Objects(3, 1), &marker);
  EXPECT_EQ(m.Objects(1, 1), nullptr);
  m.SetCells(3, 1, "");  // clears the block's text, not the object
  EXPECT_EQ(m.Objects(3, 1), &marker);
  m.SetCells(1, 1, "wieder");
  // Clearing a row takes its texts, also beyond the column count, and its objects, but leaves the
  // block merged.
  m.ClearRows(1, 1);
  EXPECT_EQ(m.Cells(1, 1), "");
  EXPECT_EQ(m.Cells(16, 1), "");
  EXPECT_EQ(m.Objects(3, 1), nullptr);
  EXPECT_TRUE(m.IsMergedCell(3, 1));
  m.SetCells(0, 0, "a");
  m.SetCells(2, 1, "b");
  // The four numbers are corners, both included: row 1 is cleared too, which empties the block
  // there.
  m.ClearRect(0, 0, 3, 1);
  EXPECT_EQ(m.Cells(0, 0), "");
  EXPECT_EQ(m.Cells(1, 1), "");
}

TEST(AdvGridModel, TellsTextChangesApartFromShapeChanges) {
  TAdvGridModel m(4, 4);
  std::vector<TAdvGridChange> seen;
  m.OnChange = [&seen](TAdvGridChange c) { seen.push_back(c); };
  m.SetCells(1, 1, "x");
  m.SetCells(1, 1, "x");  // unchanged: nothing told
  m.MergeCells(0, 0, 2, 1);
  m.InsertRows(1, 1);
  m.HideColumn(3);
  m.HideColumn(3);
  // Six calls, four notices: the repeated text and the repeated hiding change nothing and stay
  // silent, while merging, inserting and the first hiding each report a change of shape.
  EXPECT_EQ(seen, (std::vector<TAdvGridChange>{agcCells, agcShape, agcShape, agcShape}));
}

}  // namespace
