// The sheet's content kept apart from its window: texts of every cell (also of hidden
// columns and of columns beyond ColCount, which are kept but never shown), per-cell
// objects, merged blocks and hidden columns. The sheet widget owns one and shows it; the
// pricing, the files and the take-over read and write it without painting anything.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/rtl/Classes.h"

GLAS_DECLARE_EXCEPTION(EAdvGridError, Exception);

// A rectangle of cells, both ends included.
struct TCellBlock {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int SpanX() const { return Right - Left + 1; }
  int SpanY() const { return Bottom - Top + 1; }
  bool Contains(int ACol, int ARow) const { return ACol >= Left && ACol <= Right && ARow >= Top && ARow <= Bottom; }
  bool Intersects(const TCellBlock& o) const {
    return Left <= o.Right && o.Left <= Right && Top <= o.Bottom && o.Top <= Bottom;
  }
};
inline bool operator==(const TCellBlock& a, const TCellBlock& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// What a change touched: texts or objects only, or the shape (counts, merges, hidden
// columns), after which a view recomputes its layout.
enum TAdvGridChange { agcCells, agcShape };

class TAdvGridModel {
 public:
  TAdvGridModel(int AColCount = 5, int ARowCount = 5);

  // ---- Size. ColCount counts hidden columns too. Shrinking drops the texts, objects,
  // merges and hidden marks that fall outside.
  int ColCount() const { return colCount_; }
  void SetColCount(int v);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  void SetRowCount(int v);

  // ---- Texts. Columns are counted over all columns (hidden ones included) and may lie at
  // or beyond ColCount; rows must lie below RowCount. A cell inside a merged block reads
  // and writes the block's first (top-left) cell.
  AnsiString Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const AnsiString& Value);
  // The text stored at the cell itself, merges ignored (what a split brings back).
  AnsiString OwnCell(int ACol, int ARow) const;
  // Objects belong to the cell itself (merges do not redirect them); not owned.
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);
  // Every text and object, merges and hidden columns kept.
  void ClearAll();
  // Texts and objects of rows ARow .. ARow + Count - 1, all columns; merges kept.
  void ClearRows(int ARow, int Count);
  // Texts of one rectangle; a block cell clears the block's first cell.
  void ClearRect(int ALeft, int ATop, int ARight, int ABottom);

  // ---- Merged blocks. A new block replaces every block it overlaps; the texts of the
  // covered cells stay stored and return when the block is split.
  void MergeCells(int ACol, int ARow, int SpanX, int SpanY);
  // Splits the block holding the cell; nothing when it holds none.
  void SplitCells(int ACol, int ARow);
  void SplitAllCells();
  bool IsMergedCell(int ACol, int ARow) const;
  // The first cell of the block: the cell itself outside blocks.
  bool IsBaseCell(int ACol, int ARow) const;
  void BaseCell(int ACol, int ARow, int& BaseCol, int& BaseRow) const;
  // The block holding the cell, or the cell alone.
  TCellBlock CellSpan(int ACol, int ARow) const;
  const std::vector<TCellBlock>& MergedBlocks() const { return merges_; }

  // ---- Rows. Inserting before ARow (ARow == RowCount appends) moves the rows from ARow
  // down; blocks below move with them and a block that the new rows fall into grows.
  // Removing drops blocks inside the removed rows, moves the ones below up and shrinks the
  // ones it cuts; a block that loses its first row keeps its text in its new first cell.
  // Every column moves with its row, hidden columns and those beyond ColCount included.
  void InsertRows(int ARow, int Count);
  void RemoveRows(int ARow, int Count);

  // ---- Hidden columns: kept, read and written like any other, never shown or printed.
  void HideColumn(int ACol);
  void HideColumns(int AFrom, int ATo);
  void UnHideColumn(int ACol);
  void UnHideColumnsAll();
  bool IsHiddenColumn(int ACol) const;
  int HiddenColCount() const { return static_cast<int>(hidden_.size()); }
  // Columns below ColCount that are not hidden, in order.
  int VisibleColCount() const { return colCount_ - HiddenColCount(); }
  // Shown position -> column, and column -> shown position (-1 when hidden or outside).
  int RealColIndex(int ADisplayCol) const;
  int DisplayColIndex(int ACol) const;

  // Told after every change; a view repaints (agcCells) or re-lays itself out (agcShape).
  std::function<void(TAdvGridChange)> OnChange;

 private:
  struct Cell {
    AnsiString Text;
    TObject* Object = nullptr;
  };
  using Row = std::map<int, Cell>;

  void CheckCol(int ACol) const;
  void CheckCell(int ACol, int ARow) const;
  void CheckBlock(const TCellBlock& b) const;
  const TCellBlock* BlockAt(int ACol, int ARow) const;
  AnsiString OwnText(int ACol, int ARow) const;
  void SetOwnText(int ACol, int ARow, const AnsiString& Value);
  void Changed(TAdvGridChange Change);

  int colCount_;
  std::vector<Row> rows_;
  std::vector<TCellBlock> merges_;
  std::set<int> hidden_;
};
