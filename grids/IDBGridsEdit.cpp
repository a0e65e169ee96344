// The data-aware grid's editing: the current cell and record, the in-place editor and what it
// writes into the record, columns moved and sized by the mouse, and leaving the grid. Keys
// and mouse are in IDBGridsInput.cpp.
#include <algorithm>

#include "grids/IDBGrids.h"
#include "platform/vcl/Forms.h"

namespace IDBGrids {

namespace {

// Keeps the grid's current cell in step with the data set's current record and carries typed text
// into that record. SelectCell turns a change of row into MoveBy on the data set. CanEditModify
// puts the data link into editing, SetEditText holds the text in editText_ and marks the link
// modified, and UpdateCellData writes it, which has to happen before the cell or the record is
// left. A raised syncing_ tells SelectCell and TopLeftChanged that the grid itself is placing
// cells or columns.
bool NeedsSetTextHandler(TFieldType t) {
  switch (t) {
    // CanEditModify lets a field of these types be edited only if it has an OnSetText handler.
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Current column and record --------------------------------------------------------------------

TColumn* TI_CustomDBGrid::ColumnAt(int gridCol) const {
  // Grid columns include the leading ones without data: with indicatorOffset_ 2, grid column 2 is
  // item 0, while grid column 1 gives -1 and so null.
  const int i = gridCol - indicatorOffset_;
  return i >= 0 && i < columns_->Count() ? columns_->Items(i) : nullptr;
}

TColumn* TI_CustomDBGrid::SelectedColumn() { return ColumnAt(Col()); }

TField* TI_CustomDBGrid::SelectedField() {
  TColumn* c = SelectedColumn();
  return c ? c->GetField() : nullptr;
}

// Negative while the current cell stands in a leading column.
int TI_CustomDBGrid::SelectedIndex() const { return Col() - indicatorOffset_; }

void TI_CustomDBGrid::SetSelectedIndex(int v) {
  const int col = v + indicatorOffset_;
  // An index outside the movable columns is ignored and the current cell stays where it is.
  if (col >= FixedCols() && col < ColCount()) SetCol(col);
}

void TI_CustomDBGrid::SelectColumnOfField(TField* field) {
  for (int i = 0; i < columns_->Count(); ++i)
    if (field && columns_->Items(i)->GetField() == field) {
      // The first column showing the field wins; a field that no column shows leaves the selection
      // alone.
      SetSelectedIndex(i);
      return;
    }
}

void TI_CustomDBGrid::MoveCol(int rawCol, int) {
  if (rawCol >= FixedCols() && rawCol < ColCount()) SetCol(rawCol);
}

bool TI_CustomDBGrid::SelectCell(int col, int row) {
  if (syncing_) return true;
  if (col != Col()) {
    // The cell being left is written first: it belongs to the old column.
    UpdateCellData();
    if (OnColExit) OnColExit(this);
  }
  // Rows stand for records, so a row change becomes a move of the data set: from row 3 to row 5 is
  // MoveBy(2).
  if (row != Row() && dataLink_->Active() && row >= titleOffset_) {
    const int target = col;
    MoveBy(row - Row());
    if (target != Col() && target < ColCount()) {
      ++syncing_;
      try {
        // Row() is read again here because the data set may have stopped short of the requested
        // row.
        MoveCurrent(target, Row(), true, true);
      } catch (...) {
        // Left raised, the counter would make SelectCell accept cells without moving the record.
        --syncing_;
        throw;
      }
      --syncing_;
      if (OnColEnter) OnColEnter(this);
    }
    // The move is already done, so the caller must not set the requested cell on top of it.
    return false;
  }
  if (col != Col() && OnColEnter) OnColEnter(this);
  return true;
}

void TI_CustomDBGrid::MoveBy(int distance) {
  TDataSet* ds = dataLink_->DataSet();
  if (!ds || !dataLink_->Active() || distance == 0) return;
  // The text belongs to the current record and has to be written before the cursor leaves it.
  UpdateCellData();
  // A new record nobody typed into is not kept when the cursor leaves it.
  if (ds->State() == dsInsert && !ds->Modified() && !dataLink_->IsModified()) {
    ds->Cancel();
    // Going down, the cancel is the whole step; going up, the full distance still follows.
    if (distance > 0) return;
  }
  ds->MoveBy(distance);
}

// ---- Editing --------------------------------------------------------------------------------------

bool TI_CustomDBGrid::CanEditShow() {
  if (!IsOperational() || !dataLink_->Active() || !options_.Contains(dgEditing) || LayoutLocked())
    return false;
  if (Row() < titleOffset_ || !SelectedColumn()) return false;
  return TI_CustomGrid::CanEditShow();
}

bool TI_CustomDBGrid::CanEditModify() {
  TColumn* c = SelectedColumn();
  TField* f = c ? c->GetField() : nullptr;
  bool ok = !readOnly_ && !dataLink_->ReadOnly() && c && !c->ReadOnly() && f && f->DataSet()->CanModify() &&
            !f->ReadOnly() && (!NeedsSetTextHandler(f->DataType()) || f->OnSetText);
  if (!ok) return false;
  // The check has a side effect: it starts the edit. The answer is read back from the link, since
  // the request alone does not prove that editing began.
  dataLink_->Edit();
  return dataLink_->Editing();
}

bool TI_CustomDBGrid::CanEditAcceptKey(char key) {
  TField* f = SelectedField();
  return f && TI_CustomGrid::CanEditAcceptKey(key);
}

AnsiString TI_CustomDBGrid::GetEditText(int col, int) {
  TColumn* c = ColumnAt(col);
  TField* f = c ? c->GetField() : nullptr;
  // Remembered so that SetEditText can tell a changed text from the same one coming back.
  editText_ = f ? f->Text() : AnsiString();
  return editText_;
}

void TI_CustomDBGrid::SetEditText(int, int, const AnsiString& value) {
  // Hiding the editor hands back its text: only a different text is a change.
  if (value == editText_) return;
  // A value taken from the pick list comes without a key that would have begun the edit.
  if (!dataLink_->Editing() && !CanEditModify()) return;
  // The text waits here; the modified mark set next is what lets UpdateCellData get past its first
  // test.
  editText_ = value;
  dataLink_->Modified();
}

TEditStyle TI_CustomDBGrid::GetEditStyle(int col, int) {
  TColumn* c = ColumnAt(col);
  if (!c || c->ButtonStyle() == cbsNone) return esSimple;
  if (c->ButtonStyle() == cbsEllipsis) return esEllipsis;
  TField* f = c->GetField();
  // A column that cannot be changed gets the plain editor even if it has pick list items.
  const bool canModify = !readOnly_ && !dataLink_->ReadOnly() && !c->ReadOnly() && f && !f->ReadOnly();
  if (canModify && c->PickList()->Count() > 0) return esPickList;
  return esSimple;
}

int TI_CustomDBGrid::GetEditLimit() {
  TField* f = SelectedField();
  return f && f->DataType() == ftString ? f->Size() : 0;
}

TInplaceEdit* TI_CustomDBGrid::CreateEditor() {
  auto* e = new TDBGridInplaceEdit(this);
  if (TColumn* c = SelectedColumn()) e->SetFont(c->Font());
  return e;
}

void TI_CustomDBGrid::ShowEditor() {
  if (LayoutLocked() || Col() - indicatorOffset_ >= columns_->Count()) return;
  TI_CustomGrid::ShowEditor();
  // The editor is reused from column to column, so it takes the current column's font at each
  // showing.
  if (InplaceEditor())
    if (TColumn* c = SelectedColumn()) InplaceEditor()->SetFont(c->Font());
}

void TI_CustomDBGrid::UpdateCellData() {
  if (!dataLink_->Active() || !dataLink_->IsModified()) return;
  // The open editor hands over its text first; after UpdateRecord it would come too late for this
  // write.
  if (EditorMode()) UpdateText();
  dataLink_->UpdateRecord();
}

void TI_CustomDBGrid::PostCell() {
  UpdateCellData();
  TDataSet* ds = dataLink_->DataSet();
  // The state is tested because Post is valid only while editing or inserting. An untouched new
  // record is posted as well; DoExit cancels it instead when dgCancelOnExit is set.
  if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->Post();
}

// ---- Columns by mouse -----------------------------------------------------------------------------

bool TI_CustomDBGrid::CanMoveColumn(int to) { return !(firstColumnMaxWidth_ > 0 && to == indicatorOffset_); }

bool TI_CustomDBGrid::IsScalableColumn(int col) {
  if (!TI_CustomGrid::IsScalableColumn(col)) return false;
  if (ComponentState().Contains(csDesigning)) return true;
  TColumn* c = ColumnAt(col);
  return c && c->Showing() && c->Resize();
}

void TI_CustomDBGrid::ColumnMoved(int from, int to) {
  const int f = from - indicatorOffset_, t = to - indicatorOffset_;
  // With indicatorOffset_ 2, a move from grid column 4 to 2 gives item 2 the index 0. A move that
  // touches a leading column changes no item.
  if (f >= 0 && t >= 0 && f < columns_->Count() && t < columns_->Count()) {
    ++syncing_;
    try {
      columns_->SetState(csCustomized);
      columns_->Items(f)->SetIndex(t);
    } catch (...) {
      --syncing_;
      throw;
    }
    --syncing_;
  }
  TI_CustomGrid::ColumnMoved(from, to);
}

void TI_CustomDBGrid::ColWidthsChanged() {
  TI_CustomGrid::ColWidthsChanged();
  // Widths set while the grid rebuilds itself are not the user's and must not be stored as
  // assigned.
  if (rebuildingWidths_ || rebuilding_) return;
  // Widths sized by the user reach the columns.
  for (int i = 0; i < columns_->Count(); ++i) {
    const int col = i + indicatorOffset_;
    if (col >= ColCount()) break;
    TColumn* c = columns_->Items(i);
    const int w = ColWidths(col);
    // A width of 0 is not taken over, so the column keeps its last real width.
    if (c->Showing() && w > 0 && w != c->Width()) {
      c->width_ = w;
      c->widthAssigned_ = true;
      // This is a grid column, not an item index; if several widths changed at once, the rightmost
      // remains.
      lastSizedColumn_ = col;
    }
  }
}

void TI_CustomDBGrid::TopLeftChanged() {
  TI_CustomGrid::TopLeftChanged();
  // Rows follow the data set: the top stays on the first record of the window.
  if (TopRow() != titleOffset_ && titleOffset_ < RowCount() && !syncing_) {
    // MoveTopLeft can lead back into this method; the raised counter stops a second correction.
    ++syncing_;
    MoveTopLeft(LeftCol(), titleOffset_);
    --syncing_;
  }
}

// ---- Leaving --------------------------------------------------------------------------------------

void TI_CustomDBGrid::DoExit() {
  CloseClipPopup();
  HideSearchHint();
  // Leaving ends the column comment.
  commentShown_ = false;
  // 161 is the mode for no title under the mouse, kCommentNone in IDBGridsInput.cpp.
  DoColumnComment(161, nullptr);
  try {
    TDataSet* ds = dataLink_->DataSet();
    if (dataLink_->Active() && ds) {
      if (options_.Contains(dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() &&
          !dataLink_->IsModified())
        ds->Cancel();
      else
        PostCell();
    }
  } catch (...) {
    // When the record cannot be posted, the user is put back into the grid and the base class is
    // not told of an exit.
    if (CanFocus()) SetFocus();
    throw;
  }
  TI_CustomGrid::DoExit();
}

// ---- Editor classes -------------------------------------------------------------------------------

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* owner) : TInplaceEditList(owner) {}

TCustomListBox* TDBGridInplaceEdit::CreatePickList() { return new TPopupListbox(this); }

void TDBGridInplaceEdit::UpdateContents() {
  TInplaceEditList::UpdateContents();
  auto* g = dynamic_cast<TI_CustomDBGrid*>(Grid());
  TColumn* c = g ? g->SelectedColumn() : nullptr;
  if (!c) return;
  SetFont(c->Font());
  DropDownRows = c->DropDownRows();
  // An open list is not refilled, as that would lose the selection CloseUp reads.
  if (EditStyle() == esPickList && !ListVisible()) {
    PickList()->Items()->Assign(c->PickList());
    PickListLoaded = true;
  }
}

void TDBGridInplaceEdit::CloseUp(bool accept) {
  if (!accept || !ListVisible() || ActiveList() != PickList()) return TInplaceEditList::CloseUp(accept);
  TCustomListBox* list = PickList();
  const int i = list->ItemIndex();
  const AnsiString value = i >= 0 ? list->Items()->Strings(i) : AnsiString();
  // The list closes first: putting the record into editing reloads the editor.
  TInplaceEditList::CloseUp(false);
  // Choosing the text already there must not begin an edit, so EditCanModify, which can start one,
  // is asked last.
  if (i < 0 || value == GetText() || !EditCanModify()) return;
  SetText(value);
  SetModified(true);
  if (auto* g = dynamic_cast<TI_CustomDBGrid*>(Grid())) g->SetEditText(g->Col(), g->Row(), value);
}

void TDBGridInplaceEdit::DoEditButtonClick() {
  TInplaceEditList::DoEditButtonClick();
  if (auto* g = dynamic_cast<TI_CustomDBGrid*>(Grid()))
    if (g->OnEditButtonClick) g->OnEditButtonClick(g);
}

TPopupListbox::TPopupListbox(TComponent* owner) : TInplacePickList(owner) {}

int TPopupListbox::SearchIndex(char key, DWORD time) {
  // A pause of two seconds starts a new search text.
  if (time - searchTime_ >= 2000) searchText_.clear();
  // The pause counts from the last key, whether it found anything or not.
  searchTime_ = time;
  if (searchText_.size() < 32) searchText_ += key;
  TStrings* items = Items();
  for (int i = 0; i < items->Count(); ++i)
    if (AnsiCompareText(items->Strings(i).substr(0, searchText_.size()), searchText_) == 0) return i;
  // The text is kept after a miss, so longer texts miss too until the pause clears it.
  return -1;
}

void TPopupListbox::KeyPress(char& key) {
  // The unsigned cast keeps letters above 127 from counting as control characters.
  if (static_cast<unsigned char>(key) >= 32) {
    const int i = SearchIndex(key, GetTickCount());
    if (i >= 0) SetItemIndex(i);
    // The key is used up even without a match, which keeps the list box from running its own
    // search.
    key = 0;
    return;
  }
  TInplacePickList::KeyPress(key);
}

}  // namespace IDBGrids
