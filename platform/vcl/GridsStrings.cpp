// TDrawGrid, the string lists of a grid's columns and rows, and TStringGrid.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/GridsInternal.h"

using namespace gridaxis;
using namespace gridsunit;

// ---- TDrawGrid ----------------------------------------------------------------------------------

void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// ---- TGridLineStrings and TStringGridStrings ----------------------------------------------------

void TGridLineStrings::CellOf(int i, int& col, int& row) const {
  // The sign of index_ tells columns from rows, and the offset of one leaves room for index 0 on
  // both sides: Cols(2) passes 3 and gives column 2, Rows(2) passes -3 and gives row 3 - 1 = 2.
  // The position i then runs along the other axis.
  if (index_ > 0) {
    col = index_ - 1;
    row = i;
  } else {
    col = i;
    row = -index_ - 1;
  }
}

int TGridLineStrings::Add(const AnsiString& s) {
  // The list has a fixed length: Add fills the first empty place.
  for (int i = 0; i < GetCount(); ++i) {
    // A place is free only without text and without object. Adding an empty string therefore
    // leaves its place free, and the next Add returns the same index.
    if (Get(i).empty() && GetObject(i) == nullptr) {
      Put(i, s);
      return i;
    }
  }
  throw EInvalidGridOperation("Das Gitter hat keinen freien Platz für einen weiteren Eintrag");
}

void TGridLineStrings::Insert(int, const AnsiString&) {
  throw EInvalidGridOperation(
      "Zeilen und Spalten eines Gitters haben eine feste Länge; Einfügen ist nicht möglich");
}

void TGridLineStrings::Delete(int) {
  throw EInvalidGridOperation(
      "Zeilen und Spalten eines Gitters haben eine feste Länge; Löschen ist nicht möglich");
}

void TGridLineStrings::Clear() {
  // The cells are emptied, but GetCount() stays as it is, since the length belongs to the grid.
  for (int i = 0; i < GetCount(); ++i) {
    Put(i, AnsiString());
    PutObject(i, nullptr);
  }
}

void TGridLineStrings::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TStrings*>(source);
  if (!src) {
    TStrings::Assign(source);
    return;
  }
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    // The length of the line decides: with five cells, a source of three leaves cells 3 and 4
    // empty, and a source of eight loses its entries 5 to 7.
    if (i < src->Count()) {
      Put(i, src->Strings(i));
      PutObject(i, src->Objects(i));
    } else {
      Put(i, AnsiString());
      PutObject(i, nullptr);
    }
  }
}

AnsiString TGridLineStrings::Get(int i) const {
  int col, row;
  CellOf(i, col, row);
  return CellText(col, row);
}

void TGridLineStrings::Put(int i, const AnsiString& s) {
  int col, row;
  CellOf(i, col, row);
  SetCellText(col, row, s);
}

TObject* TGridLineStrings::GetObject(int i) const {
  int col, row;
  CellOf(i, col, row);
  return CellObject(col, row);
}

void TGridLineStrings::PutObject(int i, TObject* o) {
  int col, row;
  CellOf(i, col, row);
  SetCellObject(col, row, o);
}

// A column has one entry per row, a row one per column. The grid is asked each time, so a view
// kept across a resize reports the new length.
int TStringGridStrings::GetCount() const { return index_ > 0 ? grid_->RowCount() : grid_->ColCount(); }
AnsiString TStringGridStrings::CellText(int c, int r) const { return grid_->Cells(c, r); }
void TStringGridStrings::SetCellText(int c, int r, const AnsiString& s) { grid_->SetCells(c, r, s); }
TObject* TStringGridStrings::CellObject(int c, int r) const { return grid_->Objects(c, r); }
void TStringGridStrings::SetCellObject(int c, int r, TObject* o) { grid_->SetObjects(c, r, o); }

// ---- TStringGrid --------------------------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {
  // Virtual calls made by the base constructors do not reach this class, so the cells get their
  // first size here and not through SizeChanged.
  cells_.assign(RowCount(), std::vector<CellData>(ColCount()));
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SizeChanged(int, int) {
  // Cells inside both the old and the new size keep their text and object. Rows added here have no
  // columns until the loop below gives them some.
  cells_.resize(RowCount());
  for (auto& row : cells_) row.resize(ColCount());
  // Views of lines that no longer exist go.
  for (auto it = cols_.begin(); it != cols_.end();)
    it = it->first >= ColCount() ? cols_.erase(it) : std::next(it);
  for (auto it = rows_.begin(); it != rows_.end();)
    it = it->first >= RowCount() ? rows_.erase(it) : std::next(it);
}

AnsiString TStringGrid::Cells(int ACol, int ARow) const {
  // Reading outside the grid gives empty text, while writing goes through CheckCell. The row is
  // tested first because cells_[ARow] is read for its width.
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    return AnsiString();
  return cells_[ARow][ACol].Text;
}

void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    GridIndexError(ACol, ARow);
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& value) {
  CheckCell(ACol, ARow);
  if (cells_[ARow][ACol].Text == value) return;
  cells_[ARow][ACol].Text = value;
  InvalidateCell(ACol, ARow);
  // A change from code reaches an open editor of that cell; the editor's own changes do not
  // come back to it.
  if (editUpdate_ == 0 && inplaceEdit_ && inplaceCol_ == ACol && inplaceRow_ == ARow)
    inplaceEdit_->UpdateContents();
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    return nullptr;
  return cells_[ARow][ACol].Object;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* value) {
  CheckCell(ACol, ARow);
  // The pointer is only stored: the object it replaces is not freed, and the cell is not
  // repainted.
  cells_[ARow][ACol].Object = value;
}

TStrings* TStringGrid::Cols(int index) {
  // Tested before cols_[index], which adds an entry for an index it does not know. The grid owns
  // the view, so the pointer is good until SizeChanged drops that column or the grid is freed.
  if (index < 0 || index >= ColCount()) GridIndexError(index, 0);
  auto& view = cols_[index];
  if (!view) view = std::make_unique<TStringGridStrings>(this, index + 1);
  return view.get();
}

TStrings* TStringGrid::Rows(int index) {
  if (index < 0 || index >= RowCount()) GridIndexError(0, index);
  auto& view = rows_[index];
  if (!view) view = std::make_unique<TStringGridStrings>(this, -index - 1);
  return view.get();
}

void TStringGrid::SetCols(int index, TStrings* value) { Cols(index)->Assign(value); }
void TStringGrid::SetRows(int index, TStrings* value) { Rows(index)->Assign(value); }

void TStringGrid::ColumnMoved(int from, int to) {
  // Views need no change, as they hold an index and no cells: Cols(1) shows whichever column now
  // stands there.
  for (auto& row : cells_) MoveItem(row, from, to);
  TDrawGrid::ColumnMoved(from, to);
}

void TStringGrid::RowMoved(int from, int to) {
  MoveItem(cells_, from, to);
  TDrawGrid::RowMoved(from, to);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  // The text goes first, so that OnDrawCell, called by the base class, can paint over it.
  if (DefaultDrawing()) Canvas()->TextRect(ARect, ARect.left + 2, ARect.top + 2, Cells(ACol, ARow));
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

AnsiString TStringGrid::GetEditText(int ACol, int ARow) {
  AnsiString value = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TStringGrid::SetEditText(int ACol, int ARow, const AnsiString& value) {
  // Raised around the write so that SetCells leaves the editor alone. The handler below lowers it
  // again on an exception, since a count left above zero would cut the editor off from later
  // changes by code.
  ++editUpdate_;
  try {
    if (value != Cells(ACol, ARow)) SetCells(ACol, ARow, value);
  } catch (...) {
    --editUpdate_;
    throw;
  }
  --editUpdate_;
  TDrawGrid::SetEditText(ACol, ARow, value);
}
