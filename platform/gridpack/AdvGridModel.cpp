/*
 * Holds the grid's content apart from the window: one sparse map of cells per row keyed by column,
 * a list of merged blocks and a set of hidden columns. Cells are stored by their own indices, and
 * Cells, SetCells and ClearRect redirect a cell inside a block to the block's top left cell.
 * Changing the size or the rows also adjusts the blocks. Mutators notify through Changed as their
 * last step, so a handler sees the finished state: agcCells for texts and objects, agcShape for
 * counts, rows, blocks and hidden columns.
 */
#include "platform/gridpack/AdvGridModel.h"

#include <algorithm>

// colCount_ has to be 0 before SetColCount runs, because that method compares the new count with
// it.
TAdvGridModel::TAdvGridModel(int AColCount, int ARowCount) : colCount_(0) {
  SetColCount(AColCount);
  SetRowCount(ARowCount);
}

void TAdvGridModel::Changed(TAdvGridChange Change) {
  if (OnChange) OnChange(Change);
}

// ---- Checks ------------------------------------------------------------------------------

void TAdvGridModel::CheckCol(int ACol) const {
  if (ACol < 0) throw EAdvGridError(Format("Ungültige Spalte %d", {ACol}));
}

// Only the row has an upper bound here; a column at or past the column count passes, as the maps
// can hold any key. The row check is what makes the unchecked indexing of rows_ in OwnText and
// SetOwnText valid.
void TAdvGridModel::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= RowCount())
    throw EAdvGridError(Format("Zelle (%d, %d) liegt außerhalb der Tabelle (%d Zeilen)", {ACol, ARow, RowCount()}));
}

// Unlike a single cell, a block must lie inside the column count as well.
void TAdvGridModel::CheckBlock(const TCellBlock& b) const {
  if (b.Left < 0 || b.Top < 0 || b.Right < b.Left || b.Bottom < b.Top || b.Right >= colCount_ ||
      b.Bottom >= RowCount())
    throw EAdvGridError(Format("Zellen (%d, %d) bis (%d, %d) können nicht verbunden werden: außerhalb der Tabelle",
                               {b.Left, b.Top, b.Right, b.Bottom}));
}

// ---- Size --------------------------------------------------------------------------------

void TAdvGridModel::SetColCount(int v) {
  if (v < 0) throw EAdvGridError(Format("Ungültige Spaltenzahl %d", {v}));
  if (v == colCount_) return;
  if (v < colCount_) {
    for (Row& row : rows_) row.erase(row.lower_bound(v), row.end());
    // Blocks starting in the removed columns go first, so every block left has Left < v and
    // clipping cannot turn it inside out. With v = 4, a block over columns 2 to 5 is cut to 2 to
    // 3.
    merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [v](const TCellBlock& b) { return b.Left >= v; }),
                  merges_.end());
    for (TCellBlock& b : merges_) b.Right = std::min(b.Right, v - 1);
    // A block clipped down to one cell is no longer a merge, and IsMergedCell would still report
    // it if it stayed in the list.
    merges_.erase(std::remove_if(merges_.begin(), merges_.end(),
                                 [](const TCellBlock& b) { return b.SpanX() == 1 && b.SpanY() == 1; }),
                  merges_.end());
    hidden_.erase(hidden_.lower_bound(v), hidden_.end());
  }
  colCount_ = v;
  Changed(agcShape);
}

void TAdvGridModel::SetRowCount(int v) {
  if (v < 0) throw EAdvGridError(Format("Ungültige Zeilenzahl %d", {v}));
  if (v == RowCount()) return;
  if (v < RowCount()) {
    // Same order as for columns: drop the blocks that start below the new end, clip the rest, then
    // drop those reduced to one cell.
    merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [v](const TCellBlock& b) { return b.Top >= v; }),
                  merges_.end());
    for (TCellBlock& b : merges_) b.Bottom = std::min(b.Bottom, v - 1);
    merges_.erase(std::remove_if(merges_.begin(), merges_.end(),
                                 [](const TCellBlock& b) { return b.SpanX() == 1 && b.SpanY() == 1; }),
                  merges_.end());
  }
  rows_.resize(static_cast<size_t>(v));
  Changed(agcShape);
}

// ---- Texts and objects ---------------------------------------------------------------------

const TCellBlock* TAdvGridModel::BlockAt(int ACol, int ARow) const {
  // Blocks never overlap, since MergeCells removes those it meets, so the first hit is the only
  // one. The pointer goes into merges_ and holds only until that list changes.
  for (const TCellBlock& b : merges_)
    if (b.Contains(ACol, ARow)) return &b;
  return nullptr;
}

AnsiString TAdvGridModel::OwnText(int ACol, int ARow) const {
  const Row& row = rows_[static_cast<size_t>(ARow)];
  auto it = row.find(ACol);
  return it == row.end() ? AnsiString() : it->second.Text;
}

void TAdvGridModel::SetOwnText(int ACol, int ARow, const AnsiString& Value) {
  Row& row = rows_[static_cast<size_t>(ARow)];
  auto it = row.find(ACol);
  if (it == row.end()) {
    // An empty text for an absent cell creates no entry, which keeps the maps sparse.
    if (Value.empty()) return;
    row[ACol].Text = Value;
    return;
  }
  it->second.Text = Value;
  // The entry must stay while it still carries an object.
  if (Value.empty() && it->second.Object == nullptr) row.erase(it);
}

AnsiString TAdvGridModel::Cells(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  if (const TCellBlock* b = BlockAt(ACol, ARow)) return OwnText(b->Left, b->Top);
  return OwnText(ACol, ARow);
}

void TAdvGridModel::SetCells(int ACol, int ARow, const AnsiString& Value) {
  CheckCell(ACol, ARow);
  if (const TCellBlock* b = BlockAt(ACol, ARow)) {
    ACol = b->Left;
    ARow = b->Top;
  }
  // Writing the same text again sends no notification, which spares the listener needless work.
  if (OwnText(ACol, ARow) == Value) return;
  SetOwnText(ACol, ARow, Value);
  Changed(agcCells);
}

// Reads the cell's own text even under a block; a covered cell may still hold the text it had
// before the merge.
AnsiString TAdvGridModel::OwnCell(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  return OwnText(ACol, ARow);
}

TObject* TAdvGridModel::Objects(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  const Row& row = rows_[static_cast<size_t>(ARow)];
  auto it = row.find(ACol);
  return it == row.end() ? nullptr : it->second.Object;
}

// Objects belong to the cell addressed and are not redirected to a block's first cell, unlike
// texts.
void TAdvGridModel::SetObjects(int ACol, int ARow, TObject* Value) {
  CheckCell(ACol, ARow);
  Row& row = rows_[static_cast<size_t>(ARow)];
  auto it = row.find(ACol);
  if (it == row.end()) {
    if (Value == nullptr) return;
    row[ACol].Object = Value;
  } else {
    it->second.Object = Value;
    if (Value == nullptr && it->second.Text.empty()) row.erase(it);
  }
  Changed(agcCells);
}

void TAdvGridModel::ClearAll() {
  for (Row& row : rows_) row.clear();
  Changed(agcCells);
}

// Drops texts and objects but leaves blocks in place. A block that starts above the cleared rows
// keeps its text, which is stored in its first row.
void TAdvGridModel::ClearRows(int ARow, int Count) {
  if (Count <= 0) return;
  CheckCell(0, ARow);
  int last = std::min(RowCount(), ARow + Count);
  for (int r = ARow; r < last; ++r) rows_[static_cast<size_t>(r)].clear();
  Changed(agcCells);
}

void TAdvGridModel::ClearRect(int ALeft, int ATop, int ARight, int ABottom) {
  CheckCell(ALeft, ATop);
  CheckCell(ARight, ABottom);
  for (int r = ATop; r <= ABottom; ++r)
    for (int c = ALeft; c <= ARight; ++c) {
      // A rectangle that touches any part of a block clears the block's text, even if its first
      // cell lies outside the rectangle. Objects stay, because SetOwnText changes only the text.
      int bc = c, br = r;
      BaseCell(c, r, bc, br);
      SetOwnText(bc, br, AnsiString());
    }
  Changed(agcCells);
}

// ---- Merged blocks -------------------------------------------------------------------------

void TAdvGridModel::MergeCells(int ACol, int ARow, int SpanX, int SpanY) {
  if (SpanX < 1 || SpanY < 1) throw EAdvGridError(Format("Ungültige Spannweite %d x %d", {SpanX, SpanY}));
  TCellBlock block{ACol, ARow, ACol + SpanX - 1, ARow + SpanY - 1};
  CheckBlock(block);
  // Any block the new one touches is dissolved whole, which keeps blocks free of overlaps. Texts
  // of covered cells are not erased and show again after a split.
  merges_.erase(std::remove_if(merges_.begin(), merges_.end(),
                               [&block](const TCellBlock& b) { return b.Intersects(block); }),
                merges_.end());
  // A span of 1 x 1 adds nothing, so such a call only dissolves the block over that cell.
  if (SpanX > 1 || SpanY > 1) merges_.push_back(block);
  Changed(agcShape);
}

void TAdvGridModel::SplitCells(int ACol, int ARow) {
  auto it = std::find_if(merges_.begin(), merges_.end(),
                         [ACol, ARow](const TCellBlock& b) { return b.Contains(ACol, ARow); });
  if (it == merges_.end()) return;
  merges_.erase(it);
  Changed(agcShape);
}

void TAdvGridModel::SplitAllCells() {
  if (merges_.empty()) return;
  merges_.clear();
  Changed(agcShape);
}

bool TAdvGridModel::IsMergedCell(int ACol, int ARow) const { return BlockAt(ACol, ARow) != nullptr; }

bool TAdvGridModel::IsBaseCell(int ACol, int ARow) const {
  const TCellBlock* b = BlockAt(ACol, ARow);
  return b == nullptr || (b->Left == ACol && b->Top == ARow);
}

void TAdvGridModel::BaseCell(int ACol, int ARow, int& BaseCol, int& BaseRow) const {
  const TCellBlock* b = BlockAt(ACol, ARow);
  BaseCol = b ? b->Left : ACol;
  BaseRow = b ? b->Top : ARow;
}

TCellBlock TAdvGridModel::CellSpan(int ACol, int ARow) const {
  if (const TCellBlock* b = BlockAt(ACol, ARow)) return *b;
  return TCellBlock{ACol, ARow, ACol, ARow};
}

// ---- Rows ----------------------------------------------------------------------------------

void TAdvGridModel::InsertRows(int ARow, int Count) {
  if (Count <= 0) return;
  // ARow equal to the row count is allowed and appends.
  if (ARow < 0 || ARow > RowCount())
    throw EAdvGridError(Format("Zeilen können nicht vor Zeile %d eingefügt werden (%d Zeilen)", {ARow, RowCount()}));
  rows_.insert(rows_.begin() + ARow, static_cast<size_t>(Count), Row());
  for (TCellBlock& b : merges_) {
    // A block at or below the insertion point moves down; one that the point cuts through grows.
    // Inserting 2 rows into a block over rows 2 to 4 gives 4 to 6 at row 2, and 2 to 6 at row 3.
    if (b.Top >= ARow) {
      b.Top += Count;
      b.Bottom += Count;
    } else if (b.Bottom >= ARow) {
      b.Bottom += Count;
    }
  }
  Changed(agcShape);
}

void TAdvGridModel::RemoveRows(int ARow, int Count) {
  if (Count <= 0) return;
  if (ARow < 0 || ARow >= RowCount())
    throw EAdvGridError(Format("Zeile %d kann nicht entfernt werden (%d Zeilen)", {ARow, RowCount()}));
  int end = std::min(RowCount(), ARow + Count);  // first row kept after the removed ones
  int removed = end - ARow;
  // Blocks that lose their first row but survive carry their text to their new first cell.
  for (const TCellBlock& b : merges_) {
    // This has to run before the rows are erased, while the old indices still hold. Only the text
    // moves; the object of the removed first cell goes with its row.
    if (b.Top >= ARow && b.Top < end && b.Bottom >= end) {
      Cell& target = rows_[static_cast<size_t>(end)][b.Left];
      target.Text = OwnText(b.Left, b.Top);
    }
  }
  rows_.erase(rows_.begin() + ARow, rows_.begin() + end);
  std::vector<TCellBlock> kept;
  for (TCellBlock b : merges_) {
    if (b.Bottom < ARow) {
      kept.push_back(b);
      continue;
    }
    if (b.Top >= end) {
      b.Top -= removed;
      b.Bottom -= removed;
    } else {
      // Counts the block's rows among the removed ones. Removing rows 1 to 3 from a block over
      // rows 2 to 6 gives overlap 2 and span 5, so the block becomes rows 1 to 3, which are the
      // former rows 4 to 6.
      int overlap = std::min(b.Bottom, end - 1) - std::max(b.Top, ARow) + 1;
      int span = b.SpanY();
      if (overlap == span) continue;  // wholly removed
      // When the first row was removed, the surviving part moves up to ARow; otherwise Top lies
      // above the removal and stays.
      if (b.Top >= ARow) b.Top = ARow;
      b.Bottom = b.Top + span - overlap - 1;
    }
    if (b.SpanX() > 1 || b.SpanY() > 1) kept.push_back(b);
  }
  merges_ = std::move(kept);
  Changed(agcShape);
}

// ---- Hidden columns ------------------------------------------------------------------------

void TAdvGridModel::HideColumn(int ACol) {
  CheckCol(ACol);
  // A column past the end or already hidden is ignored without a notification; a negative one
  // throws.
  if (ACol >= colCount_ || !hidden_.insert(ACol).second) return;
  Changed(agcShape);
}

void TAdvGridModel::HideColumns(int AFrom, int ATo) {
  CheckCol(AFrom);
  bool any = false;
  // The |= evaluates the insert on every pass, so all columns of the range are hidden and a single
  // notification follows.
  for (int c = AFrom; c <= ATo && c < colCount_; ++c) any |= hidden_.insert(c).second;
  if (any) Changed(agcShape);
}

void TAdvGridModel::UnHideColumn(int ACol) {
  if (hidden_.erase(ACol) != 0) Changed(agcShape);
}

void TAdvGridModel::UnHideColumnsAll() {
  if (hidden_.empty()) return;
  hidden_.clear();
  Changed(agcShape);
}

bool TAdvGridModel::IsHiddenColumn(int ACol) const { return hidden_.count(ACol) != 0; }

int TAdvGridModel::RealColIndex(int ADisplayCol) const {
  if (ADisplayCol < 0) return -1;
  int shown = 0;
  // Counts shown columns until the wanted one: with columns 1 and 3 hidden, display index 2 is
  // column 4. The result is -1 when fewer columns are shown.
  for (int c = 0; c < colCount_; ++c) {
    if (hidden_.count(c)) continue;
    if (shown == ADisplayCol) return c;
    ++shown;
  }
  return -1;
}

int TAdvGridModel::DisplayColIndex(int ACol) const {
  if (ACol < 0 || ACol >= colCount_ || hidden_.count(ACol)) return -1;
  // Subtracts the hidden columns to the left. With 1 and 3 hidden, column 4 gives 4 - 2 = 2, the
  // inverse of RealColIndex.
  return ACol - static_cast<int>(std::distance(hidden_.begin(), hidden_.lower_bound(ACol)));
}
