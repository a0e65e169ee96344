// The order-position grid's columns: TColumnTitle, TColumn (values that follow the grid
// until written) and the collection TDataGridColumns.
#include <algorithm>

#include "grids/DataGrid.h"
#include "platform/vcl/Menus.h"

namespace DataGrid {

using _sgrids::goEditing;

namespace {

// Implements grid columns whose color, fonts, alignment and read-only state follow the grid or a
// fixed default until they are written. Each such value has an assigned flag: getters test it
// before using the stored value, setters set it and end in Notify, and RestoreDefaults clears it.
// Fonts take another path, because a change to the font object itself sets the flag through
// OnChange, so inherited fonts must be copied with that event silenced. The collection passes its
// updates on to the grid's ColumnChanged. Widths live in the grid, not in the column, and are
// saved and loaded as name=width text lines.
bool SameFont(TFont& a, TFont& b) {
  return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
         a.Color() == b.Color() && a.Charset() == b.Charset() && a.Pitch() == b.Pitch();
}

// Copies Source into Target without Target telling anybody.
void CopyFontQuietly(TFont& Target, TFont& Source) {
  if (SameFont(Target, Source)) return;
  // The handler is taken off for the copy. Otherwise copying an inherited font would count as
  // writing it, and the column or title would stop following the grid.
  auto onChange = std::move(Target.OnChange);
  Target.OnChange = nullptr;
  Target.Assign(Source);
  Target.OnChange = std::move(onChange);
}

}  // namespace

// ---- TColumnTitle --------------------------------------------------------------------------------

TColumnTitle::TColumnTitle(TColumn* Column) : column_(Column), font_(std::make_unique<TFont>()) {
  // Fires for SetFont and also when a caller edits the font returned by Font(), so either way the
  // title font becomes the title's own.
  font_->OnChange = [this](TGraphicsObject*) {
    column_->titleFontAssigned_ = true;
    column_->Notify();
  };
}

TColumnTitle::~TColumnTitle() = default;

AnsiString TColumnTitle::Caption() const { return caption_; }

void TColumnTitle::SetCaption(const AnsiString& Value) {
  caption_ = Value;
  column_->captionAssigned_ = true;
  column_->Notify();
}

TAlignment TColumnTitle::Alignment() const {
  return column_->titleAlignmentAssigned_ ? alignment_ : taLeftJustify;
}

void TColumnTitle::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  column_->titleAlignmentAssigned_ = true;
  column_->Notify();
}

// A title in a grid inherits the grid's font even if its column has a font of its own. The
// column's font is used only when there is no grid.
TFont* TColumnTitle::DefaultFont() const {
  if (TDataGrid* g = column_->Grid()) return g->Font();
  return column_->Font();
}

void TColumnTitle::RefreshFont() {
  if (!column_->titleFontAssigned_) CopyFontQuietly(*font_, *DefaultFont());
}

// Inheritance is by copy, so the copy is renewed on each call to pick up a changed grid font. The
// title keeps ownership of the returned object.
TFont* TColumnTitle::Font() {
  RefreshFont();
  return font_.get();
}

// Sets no flag itself: Assign triggers OnChange, which marks the font as assigned and notifies.
void TColumnTitle::SetFont(TFont* Value) { font_->Assign(*Value); }

void TColumnTitle::RestoreDefaults() {
  // The flags must be cleared before RefreshFont, which copies nothing while the title font counts
  // as assigned.
  column_->captionAssigned_ = column_->titleAlignmentAssigned_ = column_->titleFontAssigned_ = false;
  caption_.clear();
  alignment_ = taLeftJustify;
  RefreshFont();
  column_->Notify();
}

// An empty caption can be assigned but is not reported as stored.
bool TColumnTitle::CaptionStored() const { return column_->captionAssigned_ && !caption_.empty(); }
bool TColumnTitle::AlignmentStored() const {
  return column_->titleAlignmentAssigned_ && alignment_ != taLeftJustify;
}
bool TColumnTitle::FontStored() const { return column_->titleFontAssigned_; }

void TColumnTitle::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumnTitle*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Only values assigned in the source are taken over. Where the source still inherits, this title
  // keeps what it has, including its own assigned values.
  if (src->column_->captionAssigned_) SetCaption(src->caption_);
  if (src->column_->titleAlignmentAssigned_) SetAlignment(src->alignment_);
  if (src->column_->titleFontAssigned_) SetFont(src->font_.get());
}

// ---- TColumn -------------------------------------------------------------------------------------

TColumn::TColumn(TCollection* Collection) : TCollectionItem(Collection), font_(std::make_unique<TFont>()) {
  // copyingFont_ separates a refresh from the grid from a real change. A real change also
  // refreshes the title, which inherits this font when the column has no grid. The handler uses
  // title_, so the font must not change before the title is created below.
  font_->OnChange = [this](TGraphicsObject*) {
    if (copyingFont_) return;
    fontAssigned_ = true;
    title_->RefreshFont();
    Notify();
  };
  title_.reset(CreateTitle());
  internalCol_ = Index();
  fieldName_ = "TColumn-" + IntToStr(Collection ? Collection->Count() : 1);
}

TColumn::~TColumn() {
  // The grid, not the column, is registered with the menu, so the grid is what has to be taken off
  // its list.
  if (popupMenu_ && Grid()) popupMenu_->RemoveFreeNotification(Grid());
}

// Null when the column is in no collection, in one of another type, or in one without a grid.
// Callers therefore need a fallback.
TDataGrid* TColumn::Grid() const {
  auto* columns = dynamic_cast<TDataGridColumns*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

// The caller takes ownership; the constructor puts the result into title_.
TColumnTitle* TColumn::CreateTitle() { return new TColumnTitle(this); }

void TColumn::SetEditMask(const AnsiString& v) {
  editMask_ = v;
  Notify();
}
void TColumn::SetMaxLength(int v) {
  maxLength_ = v;
  Notify();
}
void TColumn::SetLimitToList(bool v) {
  limitToList_ = v;
  Notify();
}

TAlignment TColumn::Alignment() const { return alignmentAssigned_ ? alignment_ : taLeftJustify; }

void TColumn::SetAlignment(TAlignment v) {
  alignment_ = v;
  alignmentAssigned_ = true;
  Notify();
}
void TColumn::SetButtonStyle(TColumnButtonStyle v) {
  buttonStyle_ = v;
  Notify();
}
void TColumn::SetFormat(TColumnFormat v) {
  // A display mask belongs to its format, so a real change of format drops it. Set the format
  // first and the mask second.
  if (v != format_) displayMask_.clear();
  format_ = v;
  Notify();
}

TColor TColumn::Color() const {
  if (colorAssigned_) return color_;
  TDataGrid* g = Grid();
  return g ? g->Color() : clWindow;
}

void TColumn::SetColor(TColor v) {
  color_ = v;
  colorAssigned_ = true;
  Notify();
}
void TColumn::SetDropDownRows(unsigned v) {
  dropDownRows_ = v;
  Notify();
}

// Does nothing for a font of its own or without a grid; the column then keeps the font it has.
void TColumn::RefreshFont() {
  TDataGrid* g = Grid();
  if (fontAssigned_ || !g) return;
  copyingFont_ = true;
  CopyFontQuietly(*font_, *g->Font());
  copyingFont_ = false;
}

TFont* TColumn::Font() {
  RefreshFont();
  return font_.get();
}

void TColumn::SetFont(TFont* v) { font_->Assign(*v); }

TStrings* TColumn::PickList() {
  // Created on first use, so callers never get null, while a column that needs no list carries
  // none.
  if (!pickList_) pickList_ = std::make_unique<TStringList>();
  return pickList_.get();
}

void TColumn::SetPickList(TStrings* v) {
  PickList()->Assign(v);
  Notify();
}

void TColumn::SetPopupMenu(TPopupMenu* v) {
  TDataGrid* g = Grid();
  // Removing before adding keeps the registration right when the same menu is set again: it ends
  // up registered, not removed.
  if (popupMenu_ && g) popupMenu_->RemoveFreeNotification(g);
  popupMenu_ = v;
  if (v && g) v->FreeNotification(g);
  Notify();
}

// Without its own value, a column is read-only exactly when the grid lacks goEditing, and also
// when it has no grid.
bool TColumn::ReadOnly() const {
  if (readOnlyAssigned_) return readOnly_;
  TDataGrid* g = Grid();
  return g ? !g->Options().Contains(goEditing) : true;
}

void TColumn::SetReadOnly(bool v) {
  readOnly_ = v;
  readOnlyAssigned_ = true;
  Notify();
}

void TColumn::SetDisplayMask(const AnsiString& v) {
  displayMask_ = v;
  Notify();
}

int TColumn::Width() const {
  TDataGrid* g = Grid();
  // 10 is the answer without a grid or when the grid has fewer columns than this index.
  if (!g || Index() >= g->ColCount()) return 10;
  return g->ColWidths(Index());
}

void TColumn::SetWidth(int v) {
  // -1 passes through unchanged as the mark of a hidden column. For example, 4 becomes 10, 0
  // becomes 10 and -5 becomes -1. Without a matching grid column the width is not kept anywhere.
  if (v >= 0 && v < 10) v = 10;
  if (v < -1) v = -1;
  TDataGrid* g = Grid();
  if (g && Index() < g->ColCount()) g->SetColWidths(Index(), v);
  Notify();
}

void TColumn::SetFieldName(const AnsiString& v) {
  // A blank name is replaced by one made from the index held since creation, so internalCol_ 3
  // gives "TColumn-3". Other names are stored untrimmed.
  fieldName_ = Trim(v).empty() ? "TColumn-" + IntToStr(internalCol_) : v;
  Notify();
}
void TColumn::SetCheckField(bool v) {
  checkField_ = v;
  Notify();
}
void TColumn::SetNumericDigits(int v) {
  numericDigits_ = v;
  Notify();
}
void TColumn::SetNumericKind(TEditDataType_ v) {
  numericKind_ = v;
  Notify();
}
void TColumn::SetNumericPrecision(int v) {
  numericPrecision_ = v;
  Notify();
}
void TColumn::SetButtonExists(bool v) {
  buttonExists_ = v;
  Notify();
}
void TColumn::SetIntern(bool v) {
  intern_ = v;
  Notify();
}
void TColumn::SetStreaming(bool v) {
  streaming_ = v;
  Notify();
}

void TColumn::RestoreDefaults() {
  // Flags go first so that RefreshFont can copy the grid's font again. Format, masks, pick list
  // and field name are left alone.
  colorAssigned_ = fontAssigned_ = alignmentAssigned_ = readOnlyAssigned_ = false;
  limitToList_ = false;
  RefreshFont();
  title_->RestoreDefaults();
  SetWidth(20);
}

// An assigned color equal to the grid's present one is not reported as stored, so the answer can
// change with the grid's color.
bool TColumn::ColorStored() const {
  TDataGrid* g = Grid();
  return colorAssigned_ && color_ != (g ? g->Color() : clWindow);
}
bool TColumn::AlignmentStored() const { return alignmentAssigned_ && alignment_ != taLeftJustify; }
bool TColumn::ReadOnlyStored() const {
  TDataGrid* g = Grid();
  return readOnlyAssigned_ && readOnly_ != (g ? !g->Options().Contains(goEditing) : true);
}

void TColumn::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TColumn*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  // Plain fields are written directly, so one Notify at the end covers them and copying the format
  // does not clear the mask. The width is not copied.
  editMask_ = src->editMask_;
  maxLength_ = src->maxLength_;
  limitToList_ = src->limitToList_;
  buttonStyle_ = src->buttonStyle_;
  format_ = src->format_;
  dropDownRows_ = src->dropDownRows_;
  // Tests the pointer instead of calling PickList(), which would create a list in the source.
  // Without a source list the target's own stays.
  if (src->pickList_) PickList()->Assign(src->pickList_.get());
  displayMask_ = src->displayMask_;
  fieldName_ = src->fieldName_;
  checkField_ = src->checkField_;
  numericDigits_ = src->numericDigits_;
  numericKind_ = src->numericKind_;
  numericPrecision_ = src->numericPrecision_;
  buttonExists_ = src->buttonExists_;
  intern_ = src->intern_;
  streaming_ = src->streaming_;
  // These go through the setters so that the assigned flags are set too; inherited source values
  // are passed over.
  if (src->colorAssigned_) SetColor(src->color_);
  if (src->alignmentAssigned_) SetAlignment(src->alignment_);
  if (src->readOnlyAssigned_) SetReadOnly(src->readOnly_);
  if (src->fontAssigned_) SetFont(src->font_.get());
  // The setter registers this column's grid with the menu, which may be a different grid from the
  // source's.
  SetPopupMenu(src->popupMenu_);
  title_->Assign(src->title_.get());
  Notify();
}

// ---- TDataGridColumns ----------------------------------------------------------------------------

TDataGridColumns::TDataGridColumns(TDataGrid* Grid)
    : TCollection(CollectionItemClassOf<TColumn>()), grid_(Grid) {}

TPersistent* TDataGridColumns::GetOwner() const { return grid_; }

void TDataGridColumns::Update(TCollectionItem* Item) {
  if (grid_) grid_->ColumnChanged(Item);
}

void TDataGridColumns::SaveWidths(TStream* Stream) {
  try {
    TStringList lines;
    // Values are keyed by field name, so columns sharing a name share one line and the last width
    // wins. Hidden columns are written as -1.
    for (int i = 0; i < Count(); ++i) lines.SetValues(Items(i)->FieldName(), IntToStr(Items(i)->Width()));
    lines.SaveToStream(Stream);
  } catch (...) {
    // A width file is a convenience: the grid goes on with what it has.
  }
}

void TDataGridColumns::LoadWidths(TStream* Stream, bool VisibleOnly) {
  // Paired with EndUpdate at the end, which is reached even after a failed read because exceptions
  // are caught in between.
  if (grid_) grid_->BeginUpdate();
  try {
    TStringList lines;
    Stream->SetPosition(0);
    lines.LoadFromStream(Stream);
    for (int i = 0; i < lines.Count(); ++i) {
      const AnsiString line = lines.Strings(i);
      const size_t equals = line.find('=');
      if (equals == AnsiString::npos) continue;
      const AnsiString name = line.substr(0, equals);
      const int index = grid_ ? grid_->ColumnIndexByFieldName(name) : -1;
      // Column 0 never takes a width from the stream, and without a grid every line is skipped
      // here.
      if (index <= 0) continue;
      TColumn* column = Items(index);
      // With VisibleOnly a column hidden now stays hidden, whatever width was saved for it.
      if (VisibleOnly && column->Width() == -1) continue;
      // Worked out first and written once: the column would turn -5 into -1.
      int width = StrToIntDef(lines.Values(name), 20);
      // Saved -1 hides the column; 7 and -5 both become 10, and text that is no number has already
      // become 20.
      if (width != -1 && width < 10) width = 10;
      column->SetWidth(width);
    }
  } catch (...) {
    // The columns stay as far as they got.
  }
  try {
    // Leaves the stream at its start for the caller, even when reading failed part way.
    Stream->SetPosition(0);
  } catch (...) {
  }
  if (grid_) grid_->EndUpdate(false);
}

}  // namespace DataGrid
