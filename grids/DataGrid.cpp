// The order-position grid: construction, its columns kept in step with the grid, row states,
// properties and the look pass's requests, cell hooks, batches and row operations, the
// position-row text, and the registry.
#include "grids/DataGrid.h"

#include <algorithm>
#include <cmath>

#include "core/UKexonSetup.h"
#include "editctrls/UEditToolsWin.h"
#include "grids/DataGridText.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace DataGrid {

using _sgrids::glFirst;
using _sgrids::goColSizing;
using _sgrids::goEditing;
using _sgrids::goFixedHorzLine;
using _sgrids::goFixedVertLine;
using _sgrids::goHorzLine;
using _sgrids::goVertLine;
using _sgrids::TGridOptions;

namespace {

// One value shared by all grids of the program; Initialize installs SetDataGridSetting as the hook
// that writes it.
int dataGridSetting = 0;

// Rounds towards minus infinity, where the cast alone would cut towards zero: -1.5 gives -2, not
// -1.
int FloorInt(long double v) { return static_cast<int>(std::floor(v)); }

// The row interface of the position-row text over a grid.
class GridRows : public IDataDefRows {
 public:
  explicit GridRows(TDataGrid* Grid) : grid_(Grid) {}
  int ColumnCount() const override { return grid_->ColumnCount(); }
  AnsiString FieldName(int Col) const override { return grid_->Columns()->Items(Col)->FieldName(); }
  int FixedRows() const override { return grid_->FixedRows(); }
  int RowCount() const override { return grid_->RowCount(); }
  AnsiString Cell(int Col, int Row) const override { return grid_->GetCell(Col, Row); }
  int ColumnIndexByFieldName(const AnsiString& Name) const override {
    return grid_->ColumnIndexByFieldName(Name);
  }
  TEditDataType_ NumericKind(int Col) const override { return grid_->Columns()->Items(Col)->NumericKind(); }
  void EnsureRow(int Row) override {
    // Row is an index, so row 5 needs a count of 6. The grid only grows here; rows beyond Row
    // stay.
    if (Row >= grid_->RowCount()) grid_->SetRowCount(Row + 1);
  }
  void SetCell(int Col, int Row, const AnsiString& Text) override { grid_->SetCell(Col, Row, Text); }

 private:
  TDataGrid* grid_;
};

}  // namespace

const std::vector<AnsiString> PositionFieldNames = {
    "SecondLineCol", "Stueck",        "Einheit",      "Bezeichnung1", "Bezeichnung2", "BestellNummer",
    "Seriennummer",  "Artikelnummer", "Einzelbetrag", "Steuer",       "SummeBetrag",  "intern",
    "ID_Artikel",    "benutzer",      "Pos.",         "Rabatt"};

void SetDataGridSetting(int Value) { dataGridSetting = Value; }
int DataGridSetting() { return dataGridSetting; }

// ---- Pure rules ----------------------------------------------------------------------------------

AnsiString RowKindOf(const AnsiString& RowState) {
  // The first character of the state text in column 0 is the row's kind, and a blank there means
  // none: "a  j" gives "a", " h" gives an empty string.
  if (RowState.empty() || RowState[0] == ' ') return AnsiString();
  return Trim(RowState.substr(0, 1));
}

bool IsFreeTextKind(const AnsiString& Kind) { return Kind == "-" || Kind == "a" || Kind == "\x81"; }

// ---- TDataGrid: construction ---------------------------------------------------------------------

TDataGrid::TDataGrid(TComponent* AOwner) : TDataGrid(AOwner, false) {}

// offscreen_ is set before Construct runs, because Construct reads it to decide whether the two
// pictures are fetched.
TDataGrid::TDataGrid(TComponent* AOwner, bool Offscreen) : T_StringGrid(AOwner), offscreen_(Offscreen) {
  Construct();
}

// The grid has no owner, so the caller must delete it. Painting is suppressed and the cell editor
// barred, which leaves a grid that serves as a store of rows.
TDataGrid* TDataGrid::CreateOffscreen() {
  auto* grid = new TDataGrid(nullptr, true);
  grid->SetEditorAllowed(false);
  grid->paintSuppressed_ = true;
  return grid;
}

// The columns are created after the options and then filled by SyncColumns, so that a new grid
// already has one column object for each grid column.
void TDataGrid::Construct() {
  SetDefaultRowHeight(17);
  if (!offscreen_) {
    clip_ = std::make_unique<TBitmap>();
    try {
      clip_->LoadFromResourceName(GetModuleHandleW(nullptr), "CLIP_G");
    } catch (const Exception&) {
      // A program whose resources lack the picture still gets a working grid.
      clip_.reset();
    }
  }
  SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goEditing});
  columns_.reset(CreateColumns());
  HideEditor();
  SyncColumns();
  // Last: a constructor that throws runs no destructor to release it.
  if (!offscreen_) dragPicture_ = AcquireDragPictureBitmap();
}

TDataGrid::~TDataGrid() {
  // Set first, so that ColumnChanged ignores the columns being freed below; the raised syncLock_
  // likewise keeps SyncColumns from adding new ones. A batch still open gives back its canvas
  // locks, and the shared drag picture is released only if this grid acquired it.
  destroying_ = true;
  if (updating_) Canvas()->UnlockAll();
  clip_.reset();
  ++syncLock_;
  columns_.reset();
  --syncLock_;
  bookmarks_.clear();
  if (dragPicture_) ReleaseDragPictureBitmap();
}

TDataGridColumns* TDataGrid::CreateColumns() { return new TDataGridColumns(this); }

void TDataGrid::Loaded() {
  T_StringGrid::Loaded();
  if (OnAfterloading) OnAfterloading(this);
}

void TDataGrid::SuppressPaint(bool Value) {
  paintSuppressed_ = Value;
  // Painting allowed again means an immediate repaint, since changes made meanwhile were not
  // drawn. Without a window there is nothing to repaint.
  if (!Value && HandleAllocated()) {
    InvalidateGrid();
    UpdateWindow(Handle());
  }
}

// ---- Columns -------------------------------------------------------------------------------------

void TDataGrid::SyncColumns() {
  // Here the grid leads and the columns follow: surplus ones are deleted from the end, lacking
  // ones appended. The lock stops ColumnChanged from answering each step. With 5 grid columns and
  // 3 column objects, the first Add would otherwise report 4 columns and shrink the grid to 4.
  // While loading, the columns come from the stream and are left alone.
  if (syncLock_ > 0 || !columns_ || ComponentState().Contains(csLoading)) return;
  ++syncLock_;
  try {
    while (columns_->Count() > ColCount()) delete columns_->Items(columns_->Count() - 1);
    while (columns_->Count() < ColCount()) columns_->Add();
  } catch (...) {
    // Without this an error would leave the lock raised, and grid and columns would no longer
    // follow each other.
    --syncLock_;
    throw;
  }
  --syncLock_;
}

void TDataGrid::ColumnChanged(TCollectionItem* Item) {
  if (!columns_ || destroying_) return;
  // No item means that the number of columns changed; an item means that one column changed its
  // settings. In the first case the columns lead and the grid follows, the opposite direction to
  // SyncColumns.
  if (!Item) {
    // Columns added or freed: the grid follows their number.
    if (syncLock_ == 0 && !ComponentState().Contains(csLoading) && columns_->Count() != ColCount()) {
      ++syncLock_;
      try {
        // SetColCount comes back through SizeChanged into SyncColumns, which the raised lock turns
        // into a no-op.
        SetColCount(columns_->Count());
      } catch (...) {
        --syncLock_;
        throw;
      }
      --syncLock_;
    }
    InvalidateGrid();
    return;
  }
  if (ComponentState().Contains(csDesigning))
    InvalidateGrid();
  else if (HandleAllocated())
    for (int r = 0; r < RowCount(); ++r) InvalidateCell(Col(), r);
}

void TDataGrid::SizeChanged(int OldColCount, int OldRowCount) {
  T_StringGrid::SizeChanged(OldColCount, OldRowCount);
  // A change of the row count alone does not touch the columns.
  if (OldColCount != ColCount()) SyncColumns();
}

void TDataGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // The column object moves along with the grid column, so that field name, masks and fonts stay
  // with their cells. Indexes beyond the collection are passed to the base only.
  if (columns_ && FromIndex < columns_->Count() && ToIndex < columns_->Count()) {
    ++syncLock_;
    columns_->Items(FromIndex)->SetIndex(ToIndex);
    --syncLock_;
  }
  T_StringGrid::ColumnMoved(FromIndex, ToIndex);
}

int TDataGrid::ColumnIndexByFieldName(const AnsiString& FieldName) const {
  // Case does not matter and the first match wins. An empty name finds the first column without a
  // field name, so callers should not take a result other than -1 as proof that a named field
  // exists.
  AnsiString key = AnsiUpperCase(FieldName);
  for (int i = 0; i < columns_->Count(); ++i)
    if (AnsiUpperCase(columns_->Items(i)->FieldName()) == key) return i;
  return -1;
}

// Answers 0 while the collection does not exist. The cell hooks below use this as their range
// test, so a call during construction finds no column instead of following a null pointer.
int TDataGrid::ColumnCount() const { return columns_ ? columns_->Count() : 0; }
AnsiString TDataGrid::ColumnFieldName(int Column) const { return columns_->Items(Column)->FieldName(); }
void TDataGrid::SetColumnTitleFontColor(int Column, Integer Color) {
  columns_->Items(Column)->Title()->Font()->SetColor(static_cast<TColor>(Color));
}
void TDataGrid::SetColumnDisplayMask(int Column, const AnsiString& Mask) {
  columns_->Items(Column)->SetDisplayMask(Mask);
}
void TDataGrid::SetColumnNumericDigits(int Column, int Digits) {
  columns_->Items(Column)->SetNumericDigits(Digits);
}
void TDataGrid::SetColumnEditMask(int Column, const AnsiString& Mask) {
  columns_->Items(Column)->SetEditMask(Mask);
}

// ---- Row state -----------------------------------------------------------------------------------

AnsiString TDataGrid::GetRowType(int ARow) const { return RowKindOf(GetCell(0, ARow)); }

void TDataGrid::SetRowType(int ARow, const AnsiString& TypeText) {
  // The state text has fixed places: the kind at index 0, 'h' at index 1, 'j' at index 3. Only
  // index 0 is replaced, so the flags survive: "a  j" set to "-" becomes "-  j". An empty type
  // blanks the kind, and a text of several characters leaves it as it was.
  AnsiString s = GetCell(0, ARow);
  if (s.empty()) s = " ";
  if (TypeText.empty())
    s[0] = ' ';
  else if (TypeText.size() == 1)
    s[0] = TypeText[0];
  SetCell(0, ARow, s);
}

void TDataGrid::SetRowFlagH(int ARow, bool Value) {
  // The flags 'h' and 'j' exclude each other. Setting 'h' on "a  j" gives "ah  "; clearing it
  // leaves a 'j' in place. A short text is padded with blanks first, so an empty state becomes "
  // h".
  AnsiString s = GetCell(0, ARow);
  if (s.size() < 2) s.resize(2, ' ');
  s[1] = Value ? 'h' : ' ';
  if (Value && s.size() >= 4 && s[3] == 'j') s[3] = ' ';
  SetCell(0, ARow, s);
  // Inside a batch the row is not redrawn singly, because EndUpdate invalidates the whole grid.
  if (!updating_) InvalidateRow(ARow);
}

void TDataGrid::SetRowFlagJ(int ARow, bool Value) {
  AnsiString s = GetCell(0, ARow);
  // Padding to four characters makes index 3 writable and also lets index 1 be read below without
  // a test: "ah" becomes "ah  " and then, with 'j' set, "a  j".
  if (s.size() < 4) s.resize(4, ' ');
  s[3] = Value ? 'j' : ' ';
  if (Value && s[1] == 'h') s[1] = ' ';
  SetCell(0, ARow, s);
  if (!updating_) InvalidateRow(ARow);
}

// ---- Properties ----------------------------------------------------------------------------------

void TDataGrid::SetRowCountMin(int v) {
  // A negative value counts as 0, which means no minimum. The grid is only ever enlarged here:
  // with 6 rows, a minimum of 10 gives 10 rows, while lowering it to 3 removes none.
  // DeleteCurrentRow keeps to the same minimum.
  rowCountMin_ = std::max(0, v);
  if (rowCountMin_ > 0 && RowCount() < rowCountMin_) SetRowCount(rowCountMin_);
  RowCountMinChanged();
}

void TDataGrid::SetEditorDataSet(TDataSet* v) {
  // The data set is not owned. The free notification makes Notification clear the pointer when the
  // data set is destroyed first, and it has to be withdrawn from the old one before the pointer
  // changes.
  if (editorDataSet_) editorDataSet_->RemoveFreeNotification(this);
  editorDataSet_ = v;
  if (v) v->FreeNotification(this);
}

void TDataGrid::SetMaxSecondHeight(int v) {
  // The height stays within 50 to 100. A value set from outside also becomes the base that
  // ApplyAdjustGrid scales; its own result does not, or repeated adjusting would multiply the
  // factor in again. With base 60 and factor 1.5, each run gives 90 instead of 90 and then 135.
  maxSecondHeight_ = std::clamp(v, 50, 100);
  if (!adjusting_) maxSecondBase_ = maxSecondHeight_;
}

void TDataGrid::Notification(TComponent* AComponent, TOperation Operation) {
  T_StringGrid::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == editorDataSet_) editorDataSet_ = nullptr;
  // A menu that goes is never shown again by a column.
  if (columns_)
    for (int i = 0; i < columns_->Count(); ++i)
      if (columns_->Items(i)->popupMenu_ == AComponent) columns_->Items(i)->popupMenu_ = nullptr;
}

void TDataGrid::SetAdjustGrid(const AnsiString& Value) {
  // The text is kept because SetGlobalFontName has to apply it again for the new font.
  adjustText_ = Value;
  ApplyAdjustGrid();
}

void TDataGrid::ApplyAdjustGrid() {
  // The text holds a size and a factor separated by blanks, such as "8 1.25". Runs of blanks count
  // as one and further words are ignored; with fewer than two words nothing happens. Both numbers
  // are read before the first change, so an unreadable text leaves the grid as it was.
  try {
    std::vector<AnsiString> words;
    for (size_t i = 0; i < adjustText_.size();) {
      size_t j = adjustText_.find(' ', i);
      if (j == AnsiString::npos) j = adjustText_.size();
      if (j > i) words.push_back(adjustText_.substr(i, j - i));
      i = j + 1;
    }
    if (words.size() < 2) return;
    const int size = StrToInt(words[0]);
    long double factor = 0;
    if (!TryStrToFloat(words[1], factor)) {
      // The factor may come with the other decimal separator.
      AnsiString other = words[1];
      // Both characters become the current separator, so "1.5" is read as "1,5" where the comma is
      // in use. If that fails too, StrToFloat raises and the handler at the end stops the
      // adjustment.
      for (char& ch : other)
        if (ch == '.' || ch == ',') ch = DecimalSeparator;
      factor = StrToFloat(other);
    }
    const long double ppi = Screen ? Screen->PixelsPerInch() : 96;
    // The size is a lower limit twice over. For "8 1.25" at 96 dpi this is max(8, floor(1.25 * 8))
    // = 10. At 120 dpi the inner floor(8 / 1.25) = 6 is lifted back to 8, so the result is 10
    // again. A factor below 1 never goes under the size: "8 0.5" stays 8.
    const int scaled = std::max(size, FloorInt(factor * std::max(size, FloorInt(size / (ppi / 96.0L)))));
    for (int i = 0; i < columns_->Count(); ++i) {
      TColumn* column = columns_->Items(i);
      if (i == 0) {
        // The text is measured on a bitmap, so the grid needs no window yet. The first column's
        // font at the unscaled size sets the row height for the whole grid: a text height of 13
        // gives ceil(1.6 * 13) = 21.
        TBitmap measure;
        measure.SetSize(8, 8);
        measure.Canvas()->SetFont(*column->Font());
        measure.Canvas()->Font()->SetSize(size);
        SetDefaultRowHeight(static_cast<int>(std::ceil(1.6L * measure.Canvas()->TextHeight("Wg"))));
      }
      column->Title()->Font()->SetSize(scaled);
      column->Font()->SetSize(scaled);
    }
    SecondFont()->SetSize(scaled);
    // Scaling starts from the base, not from the current value. Above 96 dpi the result is
    // doubled: 60 * 1.5 = 90 becomes 180, which SetMaxSecondHeight limits to 100. The cap of 1e6
    // keeps the conversion to int in range for a huge factor.
    long double maxSecond = std::floor(maxSecondBase_ * factor);
    if (ppi > 96) maxSecond *= 2;
    adjusting_ = true;
    SetMaxSecondHeight(static_cast<int>(std::min<long double>(maxSecond, 1e6L)));
    adjusting_ = false;
  } catch (const std::exception&) {
    // An error ends the adjustment silently. The flag has to fall here as well, or a later height
    // set from outside would not become the new base.
    adjusting_ = false;
  }
}

void TDataGrid::SetGlobalFontName(const AnsiString& Value) {
  if (Value == globalFontName_) return;
  globalFontName_ = Value;
  for (int i = 0; i < columns_->Count(); ++i) {
    columns_->Items(i)->Title()->Font()->SetName(Value);
    columns_->Items(i)->Font()->SetName(Value);
  }
  SecondFont()->SetName(Value);
  // The row height depends on the measured font, so the adjustment runs again once all fonts carry
  // the new name.
  if (!adjustText_.empty()) ApplyAdjustGrid();
}

// ---- Cell hooks ----------------------------------------------------------------------------------

void TDataGrid::BeforeSetCell(int ACol, int ARow, AnsiString& Text) {
  // The handler is asked only for columns of float or currency kind; integer columns and positions
  // outside the collection are written without it.
  if (ACol < 0 || ACol >= ColumnCount() || !OnBeforeSetcell) return;
  TColumn* column = columns_->Items(ACol);
  if (column->NumericKind() == deFloat || column->NumericKind() == deCurrency)
    OnBeforeSetcell(this, ACol, ARow, Text, column->FieldName());
}

void TDataGrid::DoAfterCellWrite(int ACol, int ARow, const AnsiString&) {
  // Column 0 holds the row state and is not reported as a cell of the user's. Writes during a
  // batch or while rows are shifted are not reported either, since they only move existing text.
  if (ACol <= 0 || updating_ || ShiftingRows() || Destroying()) return;
  AnsiString name = ACol < ColumnCount() ? columns_->Items(ACol)->FieldName() : AnsiString();
  // An error in a handler is swallowed here, so that it cannot break off the write that called it.
  try {
    T_StringGrid::DoAfterCellWrite(ACol, ARow, name);
  } catch (const std::exception&) {
  }
}

void TDataGrid::DoAfterCellEdit(int ACol, int ARow, bool Equal) {
  if (ACol <= 0 || updating_ || Destroying()) return;
  AnsiString name = ACol < ColumnCount() ? columns_->Items(ACol)->FieldName() : AnsiString();
  try {
    if (OnAfterCellEdit) OnAfterCellEdit(this, ACol, ARow, name, Equal);
  } catch (const std::exception&) {
  }
}

AnsiString TDataGrid::GetEditMask(int ACol, int ARow) {
  // The column's own mask is the starting value; a position without a column starts with an empty
  // one, and the handler is still asked.
  AnsiString value = ACol >= 0 && ACol < ColumnCount() ? columns_->Items(ACol)->EditMask() : AnsiString();
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, value);
  return value;
}

AnsiString TDataGrid::GetEditorMask(int, int) {
  // The position passed in is ignored: the mask belongs to the column being edited, and
  // OnGetEditMask is not asked.
  int col = editedColumn_;
  return col >= 0 && col < ColumnCount() ? columns_->Items(col)->EditMask() : AnsiString();
}

AnsiString TDataGrid::GetEditText(TGridLine Line, int ACol, int ARow) {
  // Only the first line of a known column, and only with numberText_ set, gets the number form of
  // its text. That path does not go through the base method, so it calls OnGetEditText itself.
  if (!numberText_ || Line != glFirst || ACol < 0 || ACol >= ColumnCount())
    return T_StringGrid::GetEditText(Line, ACol, ARow);
  AnsiString value = NumberEditorText(GetCell(ACol, ARow), columns_->Items(ACol)->EditMask());
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

// ---- Batches and rows ----------------------------------------------------------------------------

void TDataGrid::BeginUpdate() {
  // Batches do not nest: updating_ is a flag and not a counter, and EndUpdate releases all canvas
  // locks at once. Code that may run inside another batch must test updating_ first, as InsertRow
  // does.
  Canvas()->Lock();
  SetEditorAllowed(false);
  HideEditor();
  updating_ = true;
}

void TDataGrid::EndUpdate(bool ResetCursor) {
  // Without an open batch nothing happens, so a surplus call does not allow an editor that was
  // barred for another reason.
  if (!updating_) return;
  if (ResetCursor) {
    MoveCursor(Col(), 1, glFirst, true, true);
    MoveCursor(1, 1, glFirst, true, true);
  }
  SetEditorAllowed(true);
  Canvas()->UnlockAll();
  updating_ = false;
  // This one redraw stands in for those skipped during the batch, for example by SetRowFlagH.
  InvalidateGrid();
}

void TDataGrid::EmptyRow(int ARow, int FirstCol) {
  // Starting at column 0 also wipes the row state; DeleteCurrentRow passes FixedCols() where the
  // row stays, to spare the fixed columns. The long text object is emptied but not removed.
  for (int c = FirstCol; c < ColCount(); ++c) SetCell(c, ARow, AnsiString());
  if (_sgrids::TLongTextObject2* lt = LongTextOf(ARow)) {
    lt->Lines()->Clear();
    lt->Clear();
  }
  SetRowHeight(ARow, DefaultRowHeight());
}

void TDataGrid::CopyRow(int From, int To) {
  for (int c = 0; c < ColCount(); ++c) SetCell(c, To, GetCell(c, From));
  if (_sgrids::TLongTextObject2* source = LongTextOf(From)) {
    // A source without long text empties the target's, so that the old long text does not remain
    // beside the new cells.
    RowLongText(To)->Assign(source);
  } else if (_sgrids::TLongTextObject2* target = LongTextOf(To)) {
    target->Lines()->Clear();
    target->Clear();
  }
  SetRowHeight(To, RowHeights(From));
}

bool TDataGrid::Clear() {
  BeginUpdate();
  try {
    // One empty row always remains below the fixed ones, so one fixed row gives a row count of 2.
    // Texts and heights are reset while the old rows still exist, then the count is cut.
    bookmarks_.clear();
    MoveCursor(1, 1, glFirst, true, true);
    SetEditorAllowed(false);
    HideEditor();
    ClearRows(FixedRows());
    for (int r = FixedRows(); r < RowCount(); ++r) SetRowHeight(r, DefaultRowHeight());
    SetRowCount(FixedRows() + 1);
    MoveCursor(1, 1, glFirst, true, true);
    SetEditorAllowed(true);
  } catch (...) {
    // The batch must be closed before the error goes on, or canvas and editor would stay locked.
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
  return true;
}

void TDataGrid::FocusBack() {
  // Posted rather than sent, so the focus message is handled only after the current event has
  // finished.
  if (HandleAllocated()) PostMessageW(Handle(), WM_SETFOCUS, 0, 0);
}

void TDataGrid::AppendRow() {
  // Unlike InsertRow this does not look at the grid's options; a caller has to do so if they
  // matter.
  if (BeforeInsert) BeforeInsert(this);
  SetRowCount(RowCount() + 1);
  InvalidateRow(RowCount() - 1);
  SelectCell(glFirst, Col(), RowCount() - 1);
  if (AfterInsert) AfterInsert(this);
}

void TDataGrid::InsertRow(int ARow, bool Refocus) {
  // Both options are needed, because inserting first adds a row at the end and then shifts the
  // others down.
  if (!dataGridOptions_.Contains(dgoAppendRow) || !dataGridOptions_.Contains(dgoInsertRow)) return;
  if (BeforeInsert) BeforeInsert(this);
  const int col = Col();
  // Held until the new row has been emptied, so that DoAfterCellWrite does not report the moved
  // and cleared cells as user input. The batch alone would not do, as it ends before EmptyRow.
  ++shiftingRows_;
  try {
    SetRowCount(RowCount() + 1);
    const bool wasUpdating = updating_;
    if (!wasUpdating) {
      HideEditor();
      BeginUpdate();
    }
    // Runs from the bottom up, so each row is read before it is overwritten. With 6 rows after
    // growing and ARow 3, row 4 goes to 5 and 3 to 4, then row 3 is emptied. From the top down,
    // row 3 would be repeated to the end.
    for (int r = RowCount() - 1; r > ARow; --r) CopyRow(r - 1, r);
    if (!wasUpdating) {
      EndUpdate(false);
      HideEditor();
    }
    EmptyRow(ARow, 0);
  } catch (...) {
    --shiftingRows_;
    throw;
  }
  --shiftingRows_;
  MoveCursor(col, Row(), glFirst, true, true);
  MoveCursor(col, ARow, glFirst, true, true);
  ShowEditor();
  if (Refocus) FocusBack();
  if (AfterInsert) AfterInsert(this);
}

void TDataGrid::DeleteCurrentRow(int ARow, bool Refocus) {
  if (!dataGridOptions_.Contains(dgoDeleteRow)) return;
  try {
    // Stands inside the try, so a handler can stop the deletion by raising an Exception: its
    // message is shown and no row has been touched.
    if (BeforeDelete) BeforeDelete(this);
    const int col = Col();
    // The cursor goes to the row above, except from the first data row. With one fixed row,
    // deleting row 4 leads to 3 and deleting row 1 stays on 1.
    const int target = ARow == FixedRows() ? ARow : ARow - 1;
    // The last data row, or a grid already at its minimum, is emptied instead of removed, so the
    // row count stays the same.
    if (FixedRows() + 1 >= RowCount() || (rowCountMin_ > 0 && rowCountMin_ >= RowCount())) {
      HideEditor();
      EmptyRow(ARow, FixedCols());
      HideEditor();
    } else {
      HideEditor();
      BeginUpdate();
      ++shiftingRows_;
      try {
        // Runs from the top down, so each row is read before it is overwritten. With 6 rows and
        // ARow 3, row 4 goes to 3 and 5 to 4; row 5 is left over and is emptied and cut off below.
        for (int r = ARow; r < RowCount() - 1; ++r) CopyRow(r + 1, r);
      } catch (...) {
        --shiftingRows_;
        EndUpdate(false);
        throw;
      }
      --shiftingRows_;
      EndUpdate(false);
      HideEditor();
      EmptyRow(RowCount() - 1, 0);
      SetRowCount(RowCount() - 1);
      HideEditor();
    }
    SetEditorAllowed(true);
    // When the last row was removed, Row() may lie beyond the end, so it is limited to the last
    // remaining row.
    MoveCursor(col, std::min(Row(), RowCount() - 1), glFirst, true, true);
    MoveCursor(col, target, glFirst, true, true);
    ShowEditor();
    if (Refocus) FocusBack();
  } catch (const Exception& e) {
    ShowMessage(e.Message());
  }
}

// ---- Position-row text ---------------------------------------------------------------------------

bool TDataGrid::SaveToStream(TStream* Stream, int HookArg1, int HookArg2) {
  // The long text painter's hook runs only after the row text was written. On an Exception the
  // user sees a message and the caller gets false, and the stream may then hold part of the text;
  // other errors go on to the caller once the batch is closed.
  BeginUpdate();
  bool ok = true;
  try {
    GridRows rows(this);
    WriteDataDefText(rows, *Stream);
    if (_sgrids::TLongTextPainter* painter = LongTextPainter()) painter->AfterSave(this, HookArg1, HookArg2);
  } catch (const Exception& e) {
    ShowMessage("TDataGrid.SaveToStream " + e.Message());
    ok = false;
  } catch (...) {
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
  return ok;
}

bool TDataGrid::LoadFromStream(TStream* Stream, const AnsiString& HookText1, const AnsiString& HookText2) {
  // Editing is ended and the edited cell forgotten before the rows are replaced, so that no open
  // editor still refers to the old contents.
  if (SecondLineMode()) LeaveSecondLine(false);
  MoveCursor(1, 1, glFirst, true, true);
  SetEditorAllowed(false);
  HideEditor();
  ResetEditedCell();
  bookmarks_.clear();
  // Only the canvas is locked; updating_ is not raised here, so the hooks that test it are not
  // silenced by loading.
  Canvas()->Lock();
  // Every way out runs this once, which pairs the Unlock with the Lock above and allows the editor
  // again.
  auto finish = [&] {
    Canvas()->Unlock();
    MoveCursor(1, 1, glFirst, true, true);
    SetEditorAllowed(true);
    if (OnUserHeigth) OnUserHeigth(this);
  };
  bool ok = true;
  try {
    GridRows rows(this);
    TDataDefReadResult read = ReadDataDefText(rows, *Stream, DecimalSeparator);
    ok = read.Ok;
    // Rows after the text go, also after a failure: no stale row is written back later.
    ClearRows(read.NextRow);
    for (int r = read.NextRow; r < RowCount(); ++r) SetRowHeight(r, DefaultRowHeight());
    // Rows 0 to NextRow - 1 remain: with 10 rows and NextRow 5 the count becomes 5.
    SetRowCount(read.NextRow);
  } catch (const Exception&) {
    ok = false;
  } catch (...) {
    finish();
    throw;
  }
  // The hook texts are kept, and the painter's hook runs, even when the row text could not be
  // read. An Exception from that hook turns the result to false but leaves the loaded rows in
  // place.
  hookText1_ = HookText1;
  hookText2_ = HookText2;
  try {
    if (_sgrids::TLongTextPainter* painter = LongTextPainter())
      painter->AfterLoad(this, HookText1, HookText2);
  } catch (const Exception&) {
    ok = false;
  }
  finish();
  return ok;
}

// ---- Registry ------------------------------------------------------------------------------------

namespace {

// The position of a name is the value of the enumeration, since the setters below cast the index
// straight to TAlignment. The order must therefore follow that type.
const std::vector<AnsiString> kAlignmentNames{"taLeftJustify", "taRightJustify", "taCenter"};

// Each StoredIf or Default belongs to the property named just before it, so a new property must
// not be put between the two. A default should equal the value a new column starts with, because
// streaming in the VCL manner leaves out properties at their default.
void RegisterColumns() {
  TClassBuilder<TColumnTitle>("TColumnTitle", "TPersistent")
      .Str(
          "Caption", [](TColumnTitle* o) { return o->Caption(); },
          [](TColumnTitle* o, const AnsiString& v) { o->SetCaption(v); })
      .StoredIf([](TColumnTitle* o) { return o->CaptionStored(); })
      .Enum(
          "Alignment", "TAlignment", kAlignmentNames, [](TColumnTitle* o) { return o->Alignment(); },
          [](TColumnTitle* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .StoredIf([](TColumnTitle* o) { return o->AlignmentStored(); })
      .Object("Font", "TFont", [](TColumnTitle* o) -> TObject* { return o->Font(); })
      .StoredIf([](TColumnTitle* o) { return o->FontStored(); });

  // Built by hand with a getter only, so the property can be read by name but not set.
  TPropInfo internalCol;
  internalCol.Name = "InternalCol";
  internalCol.Kind = tkInteger;
  internalCol.TypeName = "Integer";
  internalCol.Get = [](TObject* o) {
    return Variant(static_cast<int32_t>(static_cast<TColumn*>(o)->InternalCol()));
  };
  TClassBuilder<TColumn>("TColumn", "TCollectionItem")
      .Str(
          "EditMask", [](TColumn* o) { return o->EditMask(); },
          [](TColumn* o, const AnsiString& v) { o->SetEditMask(v); })
      .Default(AnsiString())
      .Int(
          "MaxLength", [](TColumn* o) { return o->MaxLength(); },
          [](TColumn* o, int v) { o->SetMaxLength(v); })
      .Default(int32_t{0})
      .Bool(
          "LimitToList", [](TColumn* o) { return o->LimitToList(); },
          [](TColumn* o, bool v) { o->SetLimitToList(v); })
      .Default(true)
      .Enum(
          "Alignment", "TAlignment", kAlignmentNames, [](TColumn* o) { return o->Alignment(); },
          [](TColumn* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .StoredIf([](TColumn* o) { return o->AlignmentStored(); })
      .Enum(
          "ButtonStyle", "TColumnButtonStyle", {"cbsAuto", "cbsEllipsis", "cbsNone"},
          [](TColumn* o) { return o->ButtonStyle(); },
          [](TColumn* o, int v) { o->SetButtonStyle(static_cast<TColumnButtonStyle>(v)); })
      .Default(static_cast<int32_t>(cbsAuto))
      .Enum(
          "Format", "TColumnFormat", {"cfString", "cfNumber", "cfDate", "cfdblocate", "cfcombo", "cfcheck"},
          [](TColumn* o) { return o->Format(); },
          [](TColumn* o, int v) { o->SetFormat(static_cast<TColumnFormat>(v)); })
      .Default(static_cast<int32_t>(cfString))
      .Color(
          "Color", [](TColumn* o) { return o->Color(); }, [](TColumn* o, TColor v) { o->SetColor(v); })
      .StoredIf([](TColumn* o) { return o->ColorStored(); })
      .Int(
          "DropDownRows", [](TColumn* o) { return o->DropDownRows(); },
          [](TColumn* o, int v) { o->SetDropDownRows(static_cast<unsigned>(v)); }, "Cardinal")
      .Default(int32_t{7})
      .Object("Font", "TFont", [](TColumn* o) -> TObject* { return o->Font(); })
      .StoredIf([](TColumn* o) { return o->FontStored(); })
      .Object("PickList", "TStrings", [](TColumn* o) -> TObject* { return o->PickList(); })
      .Object("PopupMenu", "TPopupMenu", [](TColumn* o) -> TObject* { return o->PopupMenu(); })
      .StoredIf([](TColumn* o) { return o->PopupMenu() != nullptr; })
      .Bool(
          "ReadOnly", [](TColumn* o) { return o->ReadOnly(); }, [](TColumn* o, bool v) { o->SetReadOnly(v); })
      .StoredIf([](TColumn* o) { return o->ReadOnlyStored(); })
      .Object("Title", "TColumnTitle", [](TColumn* o) -> TObject* { return o->Title(); })
      .Str(
          "DisplayMask", [](TColumn* o) { return o->DisplayMask(); },
          [](TColumn* o, const AnsiString& v) { o->SetDisplayMask(v); })
      .Default(AnsiString())
      .Int(
          "Width", [](TColumn* o) { return o->Width(); }, [](TColumn* o, int v) { o->SetWidth(v); })
      .Str(
          "FieldName", [](TColumn* o) { return o->FieldName(); },
          [](TColumn* o, const AnsiString& v) { o->SetFieldName(v); })
      .Default(AnsiString())
      .Bool(
          "CheckField", [](TColumn* o) { return o->CheckField(); },
          [](TColumn* o, bool v) { o->SetCheckField(v); })
      .Default(false)
      .Int(
          "NumericDigits", [](TColumn* o) { return o->NumericDigits(); },
          [](TColumn* o, int v) { o->SetNumericDigits(v); })
      .Default(int32_t{2})
      .Enum(
          "NumericKind", "TEditDataType_", {"deInteger", "deFloat", "deCurrency"},
          [](TColumn* o) { return o->NumericKind(); },
          [](TColumn* o, int v) { o->SetNumericKind(static_cast<TEditDataType_>(v)); })
      .Default(static_cast<int32_t>(deCurrency))
      .Int(
          "NumericPrecision", [](TColumn* o) { return o->NumericPrecision(); },
          [](TColumn* o, int v) { o->SetNumericPrecision(v); })
      .Default(int32_t{2})
      .Bool(
          "ButtonExists", [](TColumn* o) { return o->ButtonExists(); },
          [](TColumn* o, bool v) { o->SetButtonExists(v); })
      .Default(true)
      .Bool(
          "Intern", [](TColumn* o) { return o->Intern(); }, [](TColumn* o, bool v) { o->SetIntern(v); })
      .Default(false)
      .Bool(
          "Streaming", [](TColumn* o) { return o->Streaming(); },
          [](TColumn* o, bool v) { o->SetStreaming(v); })
      .Default(false)
      .Prop(std::move(internalCol));

  // The items are streamed as the collection's; the collection publishes nothing of its own.
  TClassBuilder<TDataGridColumns>("TDataGridColumns", "TCollection");
}

}  // namespace

void Initialize() {
  // The settings object's grid option lands in the class-wide setting.
  SetGridOptionHook(&SetDataGridSetting);
  // The column classes come first, since the grid's "Columns" property names TDataGridColumns as
  // its type.
  RegisterColumns();
  TClassBuilder<TDataGrid>("TDataGrid", "T_StringGrid")
      .Creatable()
      .Set(
          "DataGridOptions", "TDataGridOptions", {"dgoAppendRow", "dgoInsertRow", "dgoDeleteRow"},
          [](TDataGrid* o) { return o->DataGridOptions().Bits(); },
          [](TDataGrid* o, uint64_t b) { o->SetDataGridOptions(TDataGridOptions::FromBits(b)); })
      .Int(
          "RowCountMin", [](TDataGrid* o) { return o->RowCountMin(); },
          [](TDataGrid* o, int v) { o->SetRowCountMin(v); })
      .Int(
          "SelectedIndex", [](TDataGrid* o) { return o->SelectedIndex(); },
          [](TDataGrid* o, int v) { o->SetSelectedIndex(v); })
      .Bool(
          "FullColumnsStreaming", [](TDataGrid* o) { return o->FullColumnsStreaming(); },
          [](TDataGrid* o, bool v) { o->SetFullColumnsStreaming(v); })
      .Int(
          "MaxSecondHeight", [](TDataGrid* o) { return o->MaxSecondHeight(); },
          [](TDataGrid* o, int v) { o->SetMaxSecondHeight(v); })
      .Object("Columns", "TDataGridColumns", [](TDataGrid* o) -> TObject* { return o->Columns(); })
      .WriteOnlyStr("AdjustGrid", [](TDataGrid* o, const AnsiString& v) { o->SetAdjustGrid(v); })
      .WriteOnlyStr("GlobalFontName", [](TDataGrid* o, const AnsiString& v) { o->SetGlobalFontName(v); });
  TClassBuilder<TI_CFloatEdit>("TI_CFloatEdit", "TI_FloatEdit").Creatable();
}

void Finalize() {
  // The hook is taken away first, so a later change of the settings no longer reaches this module.
  // The classes then go in the reverse order, the grid before its columns.
  SetGridOptionHook(nullptr);
  UnRegisterClass("TI_CFloatEdit");
  UnRegisterClass("TDataGrid");
  for (const char* name : {"TDataGridColumns", "TColumn", "TColumnTitle"}) UnRegisterClass(name);
}

}  // namespace DataGrid
