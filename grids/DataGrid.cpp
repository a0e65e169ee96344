#include "grids/DataGrid.h"

#include <algorithm>
#include <cmath>

#include "editctrls/UEditToolsWin.h"
#include "grids/DataGridText.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

namespace DataGrid {

using _sgrids::glFirst;
using _sgrids::glSecond;
using _sgrids::goAlwaysShowEditor;
using _sgrids::goColSizing;
using _sgrids::goEditing;
using _sgrids::goFixedHorzLine;
using _sgrids::goFixedVertLine;
using _sgrids::goHorzLine;
using _sgrids::goRowSelect;
using _sgrids::goVertLine;
using _sgrids::iekChoice;
using _sgrids::iekCombo;
using _sgrids::iekFloat;
using _sgrids::iekGrid;
using _sgrids::iekSecond;
using _sgrids::TGridOptions;
using gridaxis::GridRectToScreen;

const std::vector<AnsiString> PositionFieldNames = {
    "SecondLineCol", "Stueck",        "Einheit",      "Bezeichnung1", "Bezeichnung2", "BestellNummer",
    "Seriennummer",  "Artikelnummer", "Einzelbetrag", "Steuer",       "SummeBetrag",  "intern",
    "ID_Artikel",    "benutzer",      "Pos.",         "Rabatt"};

namespace {

int dataGridSetting = 0;

constexpr TColor kOddRowColor = static_cast<TColor>(0x00EAFBFD);
constexpr TColor kCellFrameColor = static_cast<TColor>(0x00F3F1F2);
constexpr TColor kBookmarkColor = static_cast<TColor>(0x0079E1FF);
constexpr TColor kEditorColor = static_cast<TColor>(0x00D5D5D5);
constexpr int kGradientSteps = 20;
constexpr int kSecondLineChars = 500;

bool SameFont(TFont& a, TFont& b) {
  return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
         a.Color() == b.Color() && a.Charset() == b.Charset() && a.Pitch() == b.Pitch();
}

// Copies Source into Target without Target telling anybody.
void CopyFontQuietly(TFont& Target, TFont& Source) {
  if (SameFont(Target, Source)) return;
  auto onChange = std::move(Target.OnChange);
  Target.OnChange = nullptr;
  Target.Assign(Source);
  Target.OnChange = std::move(onChange);
}

UINT AlignmentFlag(TAlignment a) {
  switch (a) {
    case taRightJustify:
      return DT_RIGHT;
    case taCenter:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

int FloorInt(long double v) { return static_cast<int>(std::floor(v)); }

char At(const AnsiString& s, size_t i) { return i < s.size() ? s[i] : ' '; }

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
    if (Row >= grid_->RowCount()) grid_->SetRowCount(Row + 1);
  }
  void SetCell(int Col, int Row, const AnsiString& Text) override { grid_->SetCell(Col, Row, Text); }

 private:
  TDataGrid* grid_;
};

}  // namespace

void SetDataGridSetting(int Value) { dataGridSetting = Value; }
int DataGridSetting() { return dataGridSetting; }

// ---- Pure rules ----------------------------------------------------------------------------------

AnsiString RowKindOf(const AnsiString& RowState) {
  if (RowState.empty() || RowState[0] == ' ') return AnsiString();
  return Trim(RowState.substr(0, 1));
}

bool IsFreeTextKind(const AnsiString& Kind) { return Kind == "-" || Kind == "a" || Kind == "\x81"; }

namespace {
bool IsPlainTextKind(const AnsiString& Kind) { return IsFreeTextKind(Kind) || Kind == "t"; }
}  // namespace

AnsiString DisplayText(const AnsiString& Text, const AnsiString& Kind, TColumnFormat Format,
                       const AnsiString& Mask, bool Force) {
  bool ordinary = Kind.empty() || Kind == "d" || Kind == "*";
  if (Mask.empty() || !(ordinary || (Kind == "t" && Force))) return Text;
  AnsiString t = Trim(Text);
  if (t.empty()) return t;
  try {
    switch (Format) {
      case cfNumber:
      case cfcombo: {
        long double v = 0;
        if (!TryStrToFloat(t, v)) v = 0;
        return FormatFloat(Mask, v);
      }
      case cfDate: {
        TDateTime d;
        if (!TryStrToDateTime(t, d)) return Text;
        return FormatDateTime(Mask, d);
      }
      default:
        return t;
    }
  } catch (const Exception&) {
    return Text;
  }
}

AnsiString RowDragLabel(const AnsiString& Pos, const AnsiString& Description) {
  AnsiString label = Pos.empty() ? AnsiString() : "Pos." + Pos + " ";
  return Trim(label + Description);
}

AnsiString RowDragPictureText(const AnsiString& Label) {
  return "    " + (Label.empty() ? AnsiString("Verschieben..") : Label);
}

AnsiString NumberEditorText(const AnsiString& CellText, const AnsiString& EditMask) {
  long double v = 0;
  if (!TryStrToFloat(Trim(CellText), v)) v = 0;
  try {
    return FormatFloat(EditMask, v);
  } catch (const Exception&) {
    return FormatFloat(EditMask, 0);
  }
}

TEditorChoice ChooseEditorFor(const AnsiString& RowKind, TColumnFormat Format, TEditDataType_ NumericKind,
                              bool ColumnReadOnly, bool GridLocked, bool ButtonExists, int PickListCount) {
  TEditorChoice c;
  c.Hint = "Beliebige Daten";
  if (!IsPlainTextKind(RowKind)) {
    switch (Format) {
      case cfNumber:
        c.Kind = iekFloat;
        c.Hint = "Numerische Daten";
        c.MaxLength = NumericKind == deInteger ? 4 : 13;
        c.ButtonShown = ButtonExists;
        break;
      case cfdblocate:
        c.Kind = iekGrid;
        c.Hint = "F2 F3";
        c.ButtonShown = true;
        break;
      case cfcombo:
        c.Kind = iekCombo;
        c.Hint = "F2";
        c.DropDownRows = std::min(25, PickListCount + 1);
        c.ButtonShown = ButtonExists;
        break;
      default:
        break;
    }
  }
  c.ReadOnly = (ColumnReadOnly && !IsFreeTextKind(RowKind)) || GridLocked;
  return c;
}

// ---- TColumnTitle --------------------------------------------------------------------------------

TColumnTitle::TColumnTitle(TColumn* Column) : column_(Column), font_(std::make_unique<TFont>()) {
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

TFont* TColumnTitle::DefaultFont() const {
  if (TDataGrid* g = column_->Grid()) return g->Font();
  return column_->Font();
}

void TColumnTitle::RefreshFont() {
  if (!column_->titleFontAssigned_) CopyFontQuietly(*font_, *DefaultFont());
}

TFont* TColumnTitle::Font() {
  RefreshFont();
  return font_.get();
}

void TColumnTitle::SetFont(TFont* Value) { font_->Assign(*Value); }

void TColumnTitle::RestoreDefaults() {
  column_->captionAssigned_ = column_->titleAlignmentAssigned_ = column_->titleFontAssigned_ = false;
  caption_.clear();
  alignment_ = taLeftJustify;
  RefreshFont();
  column_->Notify();
}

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
  if (src->column_->captionAssigned_) SetCaption(src->caption_);
  if (src->column_->titleAlignmentAssigned_) SetAlignment(src->alignment_);
  if (src->column_->titleFontAssigned_) SetFont(src->font_.get());
}

// ---- TColumn -------------------------------------------------------------------------------------

TColumn::TColumn(TCollection* Collection) : TCollectionItem(Collection), font_(std::make_unique<TFont>()) {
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
  if (popupMenu_ && Grid()) popupMenu_->RemoveFreeNotification(Grid());
}

TDataGrid* TColumn::Grid() const {
  auto* columns = dynamic_cast<TDataGridColumns*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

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
  if (!pickList_) pickList_ = std::make_unique<TStringList>();
  return pickList_.get();
}

void TColumn::SetPickList(TStrings* v) {
  PickList()->Assign(v);
  Notify();
}

void TColumn::SetPopupMenu(TPopupMenu* v) {
  TDataGrid* g = Grid();
  if (popupMenu_ && g) popupMenu_->RemoveFreeNotification(g);
  popupMenu_ = v;
  if (v && g) v->FreeNotification(g);
  Notify();
}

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
  if (!g || Index() >= g->ColCount()) return 10;
  return g->ColWidths(Index());
}

void TColumn::SetWidth(int v) {
  if (v >= 0 && v < 10) v = 10;
  if (v < -1) v = -1;
  TDataGrid* g = Grid();
  if (g && Index() < g->ColCount()) g->SetColWidths(Index(), v);
  Notify();
}

void TColumn::SetFieldName(const AnsiString& v) {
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
  colorAssigned_ = fontAssigned_ = alignmentAssigned_ = readOnlyAssigned_ = false;
  limitToList_ = false;
  RefreshFont();
  title_->RestoreDefaults();
  SetWidth(20);
}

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
  editMask_ = src->editMask_;
  maxLength_ = src->maxLength_;
  limitToList_ = src->limitToList_;
  buttonStyle_ = src->buttonStyle_;
  format_ = src->format_;
  dropDownRows_ = src->dropDownRows_;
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
  if (src->colorAssigned_) SetColor(src->color_);
  if (src->alignmentAssigned_) SetAlignment(src->alignment_);
  if (src->readOnlyAssigned_) SetReadOnly(src->readOnly_);
  if (src->fontAssigned_) SetFont(src->font_.get());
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

// ---- TDataGrid: construction ---------------------------------------------------------------------

TDataGrid::TDataGrid(TComponent* AOwner) : TDataGrid(AOwner, false) {}

TDataGrid::TDataGrid(TComponent* AOwner, bool Offscreen) : T_StringGrid(AOwner), offscreen_(Offscreen) {
  Construct();
}

TDataGrid* TDataGrid::CreateOffscreen() {
  auto* grid = new TDataGrid(nullptr, true);
  grid->SetEditorAllowed(false);
  grid->paintSuppressed_ = true;
  return grid;
}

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
  if (!Value && HandleAllocated()) {
    InvalidateGrid();
    UpdateWindow(Handle());
  }
}

// ---- Columns -------------------------------------------------------------------------------------

void TDataGrid::SyncColumns() {
  if (syncLock_ > 0 || !columns_ || ComponentState().Contains(csLoading)) return;
  ++syncLock_;
  try {
    while (columns_->Count() > ColCount()) delete columns_->Items(columns_->Count() - 1);
    while (columns_->Count() < ColCount()) columns_->Add();
  } catch (...) {
    --syncLock_;
    throw;
  }
  --syncLock_;
}

void TDataGrid::ColumnChanged(TCollectionItem* Item) {
  if (!columns_ || destroying_) return;
  if (!Item) {
    // Columns added or freed: the grid follows their number.
    if (syncLock_ == 0 && !ComponentState().Contains(csLoading) && columns_->Count() != ColCount()) {
      ++syncLock_;
      try {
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
  if (OldColCount != ColCount()) SyncColumns();
}

void TDataGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (columns_ && FromIndex < columns_->Count() && ToIndex < columns_->Count()) {
    ++syncLock_;
    columns_->Items(FromIndex)->SetIndex(ToIndex);
    --syncLock_;
  }
  T_StringGrid::ColumnMoved(FromIndex, ToIndex);
}

int TDataGrid::ColumnIndexByFieldName(const AnsiString& FieldName) const {
  AnsiString key = AnsiUpperCase(FieldName);
  for (int i = 0; i < columns_->Count(); ++i)
    if (AnsiUpperCase(columns_->Items(i)->FieldName()) == key) return i;
  return -1;
}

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
  AnsiString s = GetCell(0, ARow);
  if (s.empty()) s = " ";
  if (TypeText.empty())
    s[0] = ' ';
  else if (TypeText.size() == 1)
    s[0] = TypeText[0];
  SetCell(0, ARow, s);
}

void TDataGrid::SetRowFlagH(int ARow, bool Value) {
  AnsiString s = GetCell(0, ARow);
  if (s.size() < 2) s.resize(2, ' ');
  s[1] = Value ? 'h' : ' ';
  if (Value && s.size() >= 4 && s[3] == 'j') s[3] = ' ';
  SetCell(0, ARow, s);
  if (!updating_) InvalidateRow(ARow);
}

void TDataGrid::SetRowFlagJ(int ARow, bool Value) {
  AnsiString s = GetCell(0, ARow);
  if (s.size() < 4) s.resize(4, ' ');
  s[3] = Value ? 'j' : ' ';
  if (Value && s[1] == 'h') s[1] = ' ';
  SetCell(0, ARow, s);
  if (!updating_) InvalidateRow(ARow);
}

// ---- Properties ----------------------------------------------------------------------------------

void TDataGrid::SetRowCountMin(int v) {
  rowCountMin_ = std::max(0, v);
  if (rowCountMin_ > 0 && RowCount() < rowCountMin_) SetRowCount(rowCountMin_);
  RowCountMinChanged();
}

void TDataGrid::SetEditorDataSet(TDataSet* v) {
  if (editorDataSet_) editorDataSet_->RemoveFreeNotification(this);
  editorDataSet_ = v;
  if (v) v->FreeNotification(this);
}

void TDataGrid::SetMaxSecondHeight(int v) {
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
  adjustText_ = Value;
  ApplyAdjustGrid();
}

void TDataGrid::ApplyAdjustGrid() {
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
      for (char& ch : other)
        if (ch == '.' || ch == ',') ch = DecimalSeparator;
      factor = StrToFloat(other);
    }
    const long double ppi = Screen ? Screen->PixelsPerInch() : 96;
    const int scaled = std::max(size, FloorInt(factor * std::max(size, FloorInt(size / (ppi / 96.0L)))));
    for (int i = 0; i < columns_->Count(); ++i) {
      TColumn* column = columns_->Items(i);
      if (i == 0) {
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
    long double maxSecond = std::floor(maxSecondBase_ * factor);
    if (ppi > 96) maxSecond *= 2;
    adjusting_ = true;
    SetMaxSecondHeight(static_cast<int>(std::min<long double>(maxSecond, 1e6L)));
    adjusting_ = false;
  } catch (const std::exception&) {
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
  if (!adjustText_.empty()) ApplyAdjustGrid();
}

// ---- Cell hooks ----------------------------------------------------------------------------------

void TDataGrid::BeforeSetCell(int ACol, int ARow, AnsiString& Text) {
  if (ACol < 0 || ACol >= ColumnCount() || !OnBeforeSetcell) return;
  TColumn* column = columns_->Items(ACol);
  if (column->NumericKind() == deFloat || column->NumericKind() == deCurrency)
    OnBeforeSetcell(this, ACol, ARow, Text, column->FieldName());
}

void TDataGrid::DoAfterCellWrite(int ACol, int ARow, const AnsiString&) {
  if (ACol <= 0 || updating_ || ShiftingRows() || Destroying()) return;
  AnsiString name = ACol < ColumnCount() ? columns_->Items(ACol)->FieldName() : AnsiString();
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
  AnsiString value = ACol >= 0 && ACol < ColumnCount() ? columns_->Items(ACol)->EditMask() : AnsiString();
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, value);
  return value;
}

AnsiString TDataGrid::GetEditorMask(int, int) {
  int col = editedColumn_;
  return col >= 0 && col < ColumnCount() ? columns_->Items(col)->EditMask() : AnsiString();
}

AnsiString TDataGrid::GetEditText(TGridLine Line, int ACol, int ARow) {
  if (!numberText_ || Line != glFirst || ACol < 0 || ACol >= ColumnCount())
    return T_StringGrid::GetEditText(Line, ACol, ARow);
  AnsiString value = NumberEditorText(GetCell(ACol, ARow), columns_->Items(ACol)->EditMask());
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

// ---- Batches and rows ----------------------------------------------------------------------------

void TDataGrid::BeginUpdate() {
  Canvas()->Lock();
  SetEditorAllowed(false);
  HideEditor();
  updating_ = true;
}

void TDataGrid::EndUpdate(bool ResetCursor) {
  if (!updating_) return;
  if (ResetCursor) {
    MoveCursor(Col(), 1, glFirst, true, true);
    MoveCursor(1, 1, glFirst, true, true);
  }
  SetEditorAllowed(true);
  Canvas()->UnlockAll();
  updating_ = false;
  InvalidateGrid();
}

void TDataGrid::EmptyRow(int ARow, int FirstCol) {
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
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
  return true;
}

void TDataGrid::FocusBack() {
  if (HandleAllocated()) PostMessageW(Handle(), WM_SETFOCUS, 0, 0);
}

void TDataGrid::AppendRow() {
  if (BeforeInsert) BeforeInsert(this);
  SetRowCount(RowCount() + 1);
  InvalidateRow(RowCount() - 1);
  SelectCell(glFirst, Col(), RowCount() - 1);
  if (AfterInsert) AfterInsert(this);
}

void TDataGrid::InsertRow(int ARow, bool Refocus) {
  if (!dataGridOptions_.Contains(dgoAppendRow) || !dataGridOptions_.Contains(dgoInsertRow)) return;
  if (BeforeInsert) BeforeInsert(this);
  const int col = Col();
  ++shiftingRows_;
  try {
    SetRowCount(RowCount() + 1);
    const bool wasUpdating = updating_;
    if (!wasUpdating) {
      HideEditor();
      BeginUpdate();
    }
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
    if (BeforeDelete) BeforeDelete(this);
    const int col = Col();
    const int target = ARow == FixedRows() ? ARow : ARow - 1;
    if (FixedRows() + 1 >= RowCount() || (rowCountMin_ > 0 && rowCountMin_ >= RowCount())) {
      HideEditor();
      EmptyRow(ARow, FixedCols());
      HideEditor();
    } else {
      HideEditor();
      BeginUpdate();
      ++shiftingRows_;
      try {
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
  if (SecondLineMode()) LeaveSecondLine(false);
  MoveCursor(1, 1, glFirst, true, true);
  SetEditorAllowed(false);
  HideEditor();
  ResetEditedCell();
  bookmarks_.clear();
  Canvas()->Lock();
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
    SetRowCount(read.NextRow);
  } catch (const Exception&) {
    ok = false;
  } catch (...) {
    finish();
    throw;
  }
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

// ---- Editing -------------------------------------------------------------------------------------

bool TDataGrid::CanShowEditor() { return !offscreen_ && !paintSuppressed_ && T_StringGrid::CanShowEditor(); }

bool TDataGrid::ColumnEnterable(int ACol) const {
  if (ACol < 0 || ACol >= ColumnCount() || ColWidths(ACol) < 16) return false;
  return !columns_->Items(ACol)->ReadOnly() || IsFreeTextKind(GetRowType(Row()));
}

int TDataGrid::NearestEnterable(int From, int Step) const {
  for (int c = From + Step; c >= 1 && c < ColCount(); c += Step)
    if (ColumnEnterable(c)) return c;
  return -1;
}

int TDataGrid::FirstEnterable() const { return NearestEnterable(0, 1); }
int TDataGrid::LastEnterable() const { return NearestEnterable(ColCount(), -1); }

namespace {

// The editor of a column's format made ready for the column: the number's data type and
// calculator button, the ellipsis button calling the external editor, the pick list's items
// and button, the plain editor without button.
void PrepareKindEditor(TDataGrid* grid, TInplaceGridEditor* ed, const TEditorChoice& choice,
                       TColumn* column) {
  if (auto* combo = dynamic_cast<_sgrids::TI_InplaceComboEdit*>(ed)) {
    combo->Items()->Assign(column->PickList());
    combo->SetButtonsLocked(false);
    combo->SetButtonExist(choice.ButtonShown);
    combo->DropDownCount = choice.DropDownRows;
  } else if (auto* ellipsis = dynamic_cast<_sgrids::TI_InplaceGridEdit*>(ed)) {
    ellipsis->SetButtonExist(true);
    ellipsis->SetButtonChoiceStyle(UEditTools::btsEllipsis);
    ellipsis->SetButtonEnabled(true);
    ellipsis->OnGridAction = [grid](TObject* Sender) { grid->ExternalEditorClick(Sender); };
  } else if (auto* number = dynamic_cast<_sgrids::TI_InplaceFloatEdit*>(ed)) {
    number->DataType()->SetKind(column->NumericKind());
    number->DataType()->SetPrecision(column->NumericPrecision());
    number->DataType()->SetDigits(column->NumericDigits());
    number->SetButtonExist(choice.ButtonShown);
    number->LimitCheck = true;
  } else if (auto* plain = dynamic_cast<_sgrids::TI_InplaceChoiceEdit*>(ed)) {
    plain->SetButtonExist(false);
    plain->MultiLine = false;
  }
}

}  // namespace

void TDataGrid::ChooseInplaceEditor(bool SecondLineMode, TInplaceGridEditor*& Editor, bool& Show) {
  Editor = nullptr;
  Show = false;
  numberText_ = false;
  try {
    if (Destroying() || paintSuppressed_ || !columns_ || columns_->Count() == 0 ||
        columns_->Count() < ColCount() || Col() >= columns_->Count())
      return;
    const int col = Col(), row = Row();
    TColumn* column = columns_->Items(col);
    const AnsiString kind = GetRowType(row);
    const bool locked = LayoutLocked();
    TInplaceGridEditor* ed = nullptr;
    bool readOnly = false, customHint = false;
    AnsiString hint;
    if (SecondLineMode) {
      ed = InplaceEditor(iekSecond);
      if (!ed) return;
      readOnly = SecondReadOnly() || locked;
      ed->Control()->Font()->Assign(*SecondFont());
      ed->Control()->SetColor(clWhite);
      hint = "F8, F2/F4 bearbeiten";
    } else {
      TEditorChoice choice =
          ChooseEditorFor(kind, column->Format(), column->NumericKind(), column->ReadOnly(), locked,
                          column->ButtonExists(), column->PickList()->Count());
      bool handled = false;
      if (!IsPlainTextKind(kind) && OnChooseCustomEditor) {
        OnChooseCustomEditor(this, col, handled, ed, column, row);
        if (handled && !ed) return;
      }
      if (handled) {
        hint.clear();
      } else {
        // A kind whose editor was taken out (InstallInplaceEditor with none) gets the plain one.
        ed = InplaceEditor(choice.Kind);
        if (!ed) ed = InplaceEditor(iekChoice);
        if (!ed) return;
        hint = choice.Hint;
        if (choice.Kind == iekFloat) {
          numberText_ = column->NumericKind() == deFloat || column->NumericKind() == deCurrency;
          if (InplaceEditor(iekFloat) && !numericKeySent_) {
            numericKeySent_ = true;
            ed->Control()->HandleNeeded();
            SendMessageW(ed->Control()->Handle(), WM_KEYDOWN, VK_HELP, 0);
          }
        }
        if (auto* edit = dynamic_cast<TCustomEdit*>(ed->Control()))
          edit->SetMaxLength(choice.Kind == iekFloat ? choice.MaxLength : 0);
        ed->SetEditorAlignment(column->Alignment());
        PrepareKindEditor(this, ed, choice, column);
      }
      readOnly = choice.ReadOnly;
      TFont* font = ed->Control()->Font();
      font->Assign(*column->Font());
      if (kind == "t" || kind == "-") font->SetStyle(font->Style() + BoldStyle);
      if (kind == "\x81") font->SetStyle(TFontStyles{fsBold});
      if (kind == "t") font->SetColor(clRed);
      if (kind == "a") font->SetColor(clGray);
      if (kind == "\x81") font->SetColor(clBlue);
      ed->Control()->SetColor(kEditorColor);
      if (auto* choiceEdit = dynamic_cast<TI_CustomChoiceEdit*>(ed->Control())) {
        // Enter that closes a pop-up goes on to the grid.
        choiceEdit->SetCanEmpty(true);
        choiceEdit->PassEnter = true;
      }
      if (!handled && choice.Kind == iekCombo && OnBeforeComboEditorSettings)
        OnBeforeComboEditorSettings(this, col, row, ed);
      if (!handled && (choice.Kind == iekChoice || choice.Kind == iekGrid) && OnChoiceEditorSettings)
        OnChoiceEditorSettings(ed, column, row, col);
      customHint = handled;
    }
    TWinControl* control = ed->Control();
    if (control->Parent() != this) control->SetParent(this);
    control->Hide();
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SetReadOnly(readOnly);
    control->SetHint(hint);
    // A custom editor brings its own hint, shown while the grid is not locked.
    control->SetShowHint(customHint ? !locked : !readOnly && !hint.empty());
    editedColumn_ = col;
    Editor = ed;
    Show = true;
  } catch (...) {
    Editor = nullptr;
    Show = false;
    numberText_ = false;
  }
}

void TDataGrid::ExternalEditorClick(TObject* Sender) {
  if (!OnExternalDBGridEditor) return;
  auto* ed = dynamic_cast<TInplaceGridEditor*>(Sender);
  externalText_ = ed ? ed->EditorText() : GetCell(Col(), Row());
  // Below the whole cell: a second line is not covered by the external editor.
  TRect r = CellRect(Col(), Row());
  externalPoint_ = ClientToScreen(Point(r.left, r.bottom));
  if (HandleAllocated()) PostMessageW(Handle(), WM_EXTERNALEDITOR, 0, 0);
}

void TDataGrid::RunExternalEditor() {
  try {
    const int col = editedColumn_ >= 0 ? editedColumn_ : Col();
    const AnsiString field = col < ColumnCount() ? columns_->Items(col)->FieldName() : AnsiString();
    bool proceed = true;
    if (OnBeforeExternalEditor)
      OnBeforeExternalEditor(externalText_, field, Col(), Row(), externalPoint_, proceed);
    if (!proceed || !OnExternalDBGridEditor) return;
    TDOnAppendRecord append = [this](int ACol, int ARow, TDataSet* DataSet) {
      if (OnAppendRecord) OnAppendRecord(nullptr, ACol, ARow, AnsiString(), DataSet);
    };
    OnExternalDBGridEditor(externalText_, field, Col(), Row(), externalPoint_, append, editorDataSet_);
  } catch (...) {
  }
}

// ---- Keyboard, focus, messages -------------------------------------------------------------------

void TDataGrid::KeyDown(Word& Key, TShiftState Shift) {
  const bool locked = LayoutLocked();
  switch (Key) {
    case VK_LEFT: {
      int n = NearestEnterable(Col(), -1);
      if (n < 0) {
        Key = 0;
        return;
      }
      if (n != Col() - 1) {
        SetCol(n);
        Key = 0;
        return;
      }
      break;
    }
    case VK_RIGHT: {
      if (Col() >= ColCount() - 1) break;
      int n = NearestEnterable(Col(), 1);
      if (n >= 0) SetCol(n);
      Key = 0;
      return;
    }
    case VK_END: {
      int n = LastEnterable();
      SetCol(n < 0 ? 1 : n);
      Key = 0;
      return;
    }
    case VK_RETURN: {
      int n = NearestEnterable(Col(), 1);
      if (n >= 0) {
        SetCol(n);
        Key = 0;
        return;
      }
      if (locked) {
        SetCol(1);
        SetRow(1);
        Key = 0;
        return;
      }
      break;
    }
    default:
      break;
  }
  if (!locked) {
    const bool enter = Key == VK_RETURN;
    const bool atLastEnterable = NearestEnterable(Col(), 1) < 0;
    const bool append = dataGridOptions_.Contains(dgoAppendRow);
    if (enter && append && atLastEnterable && Row() == RowCount() - 1) {
      AppendRow();
      SetRow(Row() + 1);
      int first = FirstEnterable();
      if (first >= 0 && first != Col() + 1 && first != ColCount() - 1) {
        SetCol(first);
        Key = 0;
        return;
      }
    } else if (Key == VK_DOWN && append && Row() == RowCount() - 1) {
      AppendRow();
    } else if (Key == VK_INSERT && Shift.Contains(ssCtrl) && dataGridOptions_.Contains(dgoInsertRow)) {
      InsertRow(Row(), true);
      Key = 0;
      return;
    } else if (Key == VK_DELETE && Shift.Contains(ssCtrl) && dataGridOptions_.Contains(dgoDeleteRow)) {
      DeleteCurrentRow(Row(), true);
      Key = 0;
      return;
    }
    if (enter && append && atLastEnterable && Row() < RowCount() - 1) {
      InsertRow(Row() + 1, true);
      SetCol(1);
      Key = 0;
      return;
    }
  }
  T_StringGrid::KeyDown(Key, Shift);
}

void TDataGrid::DoEnter() {
  if (Options().Contains(goEditing) && Options().Contains(goAlwaysShowEditor)) ShowEditor();
  T_StringGrid::DoEnter();
  if (FocusFrames && !updating_) InvalidateGrid();
}

void TDataGrid::DoExit() {
  T_StringGrid::DoExit();
  HideEditor();
}

void TDataGrid::TopLeftChanged() {
  T_StringGrid::TopLeftChanged();
  InvalidateGrid();
}

void TDataGrid::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_EXTERNALEDITOR:
      RunExternalEditor();
      break;
    case WM_SETFOCUS: {
      const int col = Col();
      if (!(col >= 0 && col <= 255 && col < ColumnCount() && ColWidths(col) != -1)) {
        for (int c = 1; c < ColCount(); ++c)
          if (ColWidths(c) != -1) {
            MoveCursor(c, Row(), glFirst, true, true);
            break;
          }
      }
      T_StringGrid::Dispatch(Message);
      break;
    }
    case WM_RBUTTONUP: {
      T_StringGrid::Dispatch(Message);
      const int x = static_cast<short>(LOWORD(Message.LParam)),
                y = static_cast<short>(HIWORD(Message.LParam));
      TGridCoord cell = MouseCoord(x, y);
      if (cell.X >= 0 && cell.Y >= 0 && cell.X < ColumnCount()) {
        TPopupMenu* menu = columns_->Items(cell.X)->PopupMenu();
        if (menu && menu->AutoPopup()) {
          SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
          menu->SetPopupComponent(this);
          TPoint p = ClientToScreen(Point(x, y));
          menu->Popup(p.x, p.y);
          Message.Result = 1;
        }
      }
      break;
    }
    default:
      T_StringGrid::Dispatch(Message);
      break;
  }
  if (OnCellWindowMessage) OnCellWindowMessage(this, Editor(), Message);
}

// ---- Painting ------------------------------------------------------------------------------------

void TDataGrid::Paint() {
  if (paintSuppressed_) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TCanvas* c = Canvas();
  const auto& h = info.Horz;
  const auto& v = info.Vert;
  PaintGridLines(info);
  const TGridOptions options = Options();
  const bool fixedHorz = options.Contains(goFixedHorzLine), fixedVert = options.Contains(goFixedVertLine);
  const bool rowSelect = options.Contains(goRowSelect);
  auto area = [&](int firstCol, int firstRow, const TRect& box, TColor color, bool fixed) {
    int y = box.top;
    for (int row = firstRow; row < RowCount() && y < box.bottom; ++row) {
      const int rh = RowHeights(row);
      int x = box.left;
      for (int col = firstCol; col < ColCount() && x < box.right; ++col) {
        const int cw = ColWidths(col);
        if (cw < 0) continue;
        TRect where = Rect(x, y, x + cw, y + rh);
        x += cw + h.EffectiveLineWidth;
        if (cw <= 0 || !RectVisible(c->Handle(), &where)) continue;
        TGridDrawState state;
        if (fixed) state.Include(gdFixed);
        const bool selected = !fixed && row == Row() && (rowSelect ? col >= FixedCols() : col == Col());
        if (selected) state.Include(gdSelected);
        if (DefaultDrawing() || ComponentState().Contains(csDesigning)) {
          c->SetFont(*Font());
          c->Brush()->SetStyle(bsSolid);
          if (selected) {
            c->Brush()->SetColor(clHighlight);
            c->Font()->SetColor(clHighlightText);
          } else {
            c->Brush()->SetColor(color);
          }
          c->FillRect(Rect(where.left, where.top, where.right,
                           std::min<long>(where.bottom, where.top + DefaultRowHeight())));
        }
        DrawCell(col, row, where, state);
        if (DefaultDrawing() && fixed && Ctl3D() && (fixedHorz || fixedVert)) {
          UINT edges = (fixedVert ? BF_LEFT | BF_RIGHT : 0) | (fixedHorz ? BF_TOP | BF_BOTTOM : 0);
          DrawEdge(c->Handle(), &where, BDR_RAISEDINNER, edges);
        }
        if (col == 0 && row >= FixedRows() && OnDrawRowIndicator) OnDrawRowIndicator(this, row, where);
        if (FocusFrames && col > 0 && row > 0 && selected) {
          TRect band = Rect(where.left, where.top, where.right, where.top + DefaultRowHeight());
          ::DrawFocusRect(c->Handle(), &band);
        }
      }
      if (UseSecondLine() && !fixed && row >= FixedRows()) {
        TRect second = SecondLineBand(row, false);
        // A row of the first line's height has no room below it yet, but its second line
        // is still measured there and makes the row grow.
        if (second.right > second.left) DrawCell(-2, row, second, TGridDrawState{});
      }
      y += RowHeights(row) + v.EffectiveLineWidth;
    }
  };
  area(0, 0, Rect(0, 0, h.FixedBoundary, v.FixedBoundary), FixedColor(), true);
  area(LeftCol(), 0, Rect(h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary), FixedColor(), true);
  area(0, TopRow(), Rect(0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary), FixedColor(), true);
  if (!updating_)
    area(LeftCol(), TopRow(), Rect(h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary), Color(),
         false);
  if (!ComponentState().Contains(csDesigning) && rowSelect && DefaultDrawing() && IsActiveControl()) {
    TRect focus = GridRectToScreen(info, TGridRect{FixedCols(), Row(), ColCount() - 1, Row()}, false);
    if (!IsRectEmpty(&focus)) ::DrawFocusRect(c->Handle(), &focus);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  if (h.GridBoundary < h.GridExtent) c->FillRect(Rect(h.GridBoundary, 0, h.GridExtent, v.GridBoundary));
  if (v.GridBoundary < v.GridExtent) c->FillRect(Rect(0, v.GridBoundary, h.GridExtent, v.GridExtent));
}

void TDataGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  if (ACol == -2) {
    c->Brush()->SetStyle(bsClear);
    c->SetFont(*SecondFont());
    DrawSecondLineCell(ARow, ARect);
    c->Brush()->SetStyle(bsSolid);
    T_DrawGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  AnsiString text = GetCell(ACol, ARow);
  const bool fixedRow = ARow < FixedRows();
  const bool selected = AState.Contains(gdSelected);
  TAlignment align = taLeftJustify;
  if (ACol >= 0 && ACol < ColumnCount()) {
    TColumn* column = columns_->Items(ACol);
    const AnsiString kind = GetRowType(ARow);
    align = column->Alignment();
    const TColor highlightText = c->Font()->Color();
    c->SetFont(*column->Font());
    if (kind == "t" || kind == "-") c->Font()->SetStyle(c->Font()->Style() + BoldStyle);
    if (kind == "\x81") c->Font()->SetStyle(TFontStyles{fsBold});
    if (kind == "t") c->Font()->SetColor(clRed);
    if (kind == "a") c->Font()->SetColor(clGray);
    if (kind == "\x81") c->Font()->SetColor(clBlue);
    if (selected && Options().Contains(goRowSelect)) {
      c->Font()->SetColor(highlightText);
      c->Brush()->SetColor(clHighlight);
    } else {
      c->Brush()->SetColor(column->Color());
    }
    if (ARow >= FixedRows() && ARow % 2 == 1) c->Brush()->SetColor(kOddRowColor);
    if (!fixedRow) {
      bool force = false;
      if (kind == "t" && !column->DisplayMask().empty() && OnForceFormatThisCell)
        OnForceFormatThisCell(ACol, ARow, force);
      text = DisplayText(text, kind, column->Format(), column->DisplayMask(), force);
    } else {
      if (!column->Title()->Caption().empty()) text = column->Title()->Caption();
      if (OnGetTitleCaption) text = OnGetTitleCaption(ACol, column, text);
      align = column->Title()->Alignment();
      c->SetFont(*column->Title()->Font());
    }
  }
  if (ACol < FixedCols() || fixedRow) c->Brush()->SetColor(FixedColor());

  const int drh = DefaultRowHeight();
  TRect textRect = Rect(ARect.left + 2, ARect.top + 2, ARect.right, ARect.top + 2 + drh);
  TRect fill = ARect;
  InflateRect(&fill, 1, 1);
  c->Brush()->SetStyle(bsSolid);
  if (fixedRow) {
    GradientFill(c, ButtonGradientFrom, ButtonGradientTo, false, fill, kGradientSteps);
  } else if (BookmarkMarking && std::find(bookmarks_.begin(), bookmarks_.end(), ARow) != bookmarks_.end()) {
    TColor keep = c->Brush()->Color();
    c->Brush()->SetColor(kBookmarkColor);
    c->FillRect(Rect(ARect.left, ARect.top, ARect.right, ARect.top + drh + 1));
    c->Brush()->SetColor(keep);
  } else {
    c->FillRect(fill);
  }
  if (fixedRow) {
    c->Brush()->SetStyle(bsClear);
    TRect r = textRect;
    r.right -= 2;
    c->DrawText(text, r, DT_END_ELLIPSIS | DT_WORDBREAK | DT_NOPREFIX | AlignmentFlag(align));
    TRect frame = fill;
    InflateRect(&frame, 1, 1);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clGray);
    c->FrameRect(frame);
  } else if (ACol == 0) {
    GradientFill(c, ButtonGradientFrom, ButtonGradientTo, false, fill, kGradientSteps);
    c->Brush()->SetStyle(bsClear);
    const AnsiString state = GetCell(0, ARow);
    TRect band = Rect(ARect.left, ARect.top, ARect.right, ARect.top + drh);
    InflateRect(&band, -3, -3);
    if (!state.empty()) DrawRowIndicator(ARow, band, state);
    DrawDataMark(state, Rect(textRect.left - 1, ARect.top - 1, textRect.right, ARect.top - 1));
  } else {
    c->Brush()->SetStyle(bsClear);
    c->DrawText(text, textRect,
                DT_END_ELLIPSIS | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | AlignmentFlag(align));
    if (!text.empty()) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(kCellFrameColor);
      c->FrameRect(Rect(fill.left, fill.top, fill.right - 1, ARect.top + drh + 1));
    }
    DrawDataMark(GetCell(0, ARow), Rect(fill.left, fill.top, fill.right, fill.top));
  }
  c->Brush()->SetStyle(bsSolid);
  T_DrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// The red ('p') or green ('g') line of position 3 along Edge's top; a red line reaching the
// grid's right edge ends in a small triangle.
void TDataGrid::DrawDataMark(const AnsiString& State, const TRect& Edge) {
  const char mark = At(State, 2);
  if (mark != 'p' && mark != 'g') return;
  TCanvas* c = Canvas();
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(mark == 'p' ? clRed : clGreen);
  long right = Edge.right;
  const bool triangle = mark == 'p' && Edge.right > Width() - 25;
  if (triangle) right -= 4;
  c->MoveTo(Edge.left, Edge.top);
  c->LineTo(right, Edge.top);
  if (triangle) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWindow);
    c->Polygon({Point(Edge.right - 4, Edge.top - 3), Point(Edge.right, Edge.top + 1),
                Point(Edge.right - 4, Edge.top + 1)});
  }
}

void TDataGrid::DrawRowIndicator(int, const TRect& Band, const AnsiString& State) {
  TCanvas* c = Canvas();
  const int ppi = Screen ? Screen->PixelsPerInch() : 96;
  TFont* col0 = ColumnCount() > 0 ? columns_->Items(0)->Font() : Font();
  int size = ppi == 96 ? 8 : std::max(8, col0->Size() - 1);
  c->Font()->SetName("Tahoma");
  c->Font()->SetStyle(TFontStyles{});
  c->Font()->SetSize(size);
  if (c->TextWidth("W") > ColWidths(0) - 3) c->Font()->SetSize(--size);
  c->Font()->SetColor(clNavy);
  c->Brush()->SetStyle(bsSolid);
  if (At(State, 1) == 'h') {
    c->Brush()->SetColor(clLime);
    c->FillRect(Band);
  } else if (At(State, 3) == 'j') {
    c->Brush()->SetColor(clYellow);
    c->FillRect(Band);
  }
  c->Brush()->SetStyle(bsClear);
  AnsiString letter;
  switch (State[0]) {
    case '*':
      letter = "S";
      break;
    case '-':
      letter = "-";
      c->Font()->SetSize(size + 4);
      break;
    case 'a':
      letter = "A";
      break;
    case 'd':
      letter = "D";
      break;
    case 't':
      letter = "Z";
      break;
    case kLinkedRowKind: {
      c->Pen()->SetColor(clNavy);
      c->Pen()->SetWidth(1);
      c->Pen()->SetStyle(psSolid);
      c->MoveTo(Band.right + 2, Band.bottom - 2);
      c->LineTo(Band.left + 1, Band.bottom - 2);
      c->LineTo(Band.left + 1, Band.top + 3);
      c->LineTo(Band.right + 2, Band.top + 3);
      break;
    }
    default:
      break;
  }
  if (!letter.empty()) {
    TRect r = Band;
    c->DrawText(letter, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void TDataGrid::DrawSecondLineCell(int ARow, const TRect& ARect) {
  if (ARow <= 0) return;
  TCanvas* c = Canvas();
  const AnsiString text = GetCell(-2, ARow);
  const int drh = DefaultRowHeight();
  int indent = 0, smallest = drh;
  _sgrids::TLongTextPainter* painter = LongTextPainter();
  _sgrids::TLongTextObject2* lt = LongTextOf(ARow);
  if (painter && lt && lt->L2Data()->HasContent()) {
    painter->PaintCell(c, ARect, ARow, lt);
    if (text.empty()) {
      SetRowHeight(ARow, painter->Height(lt) + drh);
      return;
    }
    indent = painter->Indent(lt);
    smallest = painter->Height(lt);
  }
  if (text.empty()) return;
  const UINT flags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
  TRect textRect = ARect;
  textRect.right -= 2;
  InflateRect(&textRect, -2, -2);
  textRect.left += indent;
  const AnsiString shown = text.substr(0, kSecondLineChars);
  TRect measured = textRect;
  c->DrawText(shown, measured, flags | DT_CALCRECT);
  const int needed = RectHeight(measured);
  bool cut = false;
  auto limited = [&](int height) {
    if (height > maxSecondHeight_) {
      cut = true;
      return maxSecondHeight_;
    }
    return height;
  };
  c->Brush()->SetStyle(bsClear);
  if (RowHeights(ARow) + 10 < needed) {
    SetRowHeight(ARow, std::max(smallest, limited(needed + drh)));
  } else {
    SetRowHeight(ARow, std::max(smallest, limited(needed + drh + 10)));
    if (!cut) {
      measured.right = textRect.right - 4;
      c->FillRect(measured);
      c->DrawText(shown, measured, flags);
    }
  }
  if (!cut) return;
  c->FillRect(ARect);
  TRect clipped = ARect;
  InflateRect(&clipped, -2, -2);
  clipped.left += indent;
  c->DrawText(shown, clipped, flags);
  const int rowHeight = RowHeights(ARow);
  TRect marker = Rect(ARect.left, ARect.top + rowHeight - 28, ARect.left + 20, ARect.top + rowHeight - 20);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clNavy);
  c->FrameRect(marker);
  if (clip_ && !clip_->Empty()) c->Draw(marker.left, marker.top, clip_.get());
}

// ---- Drag pictures -------------------------------------------------------------------------------

namespace {
TBitmap* sharedDragPicture = nullptr;
int dragPictureUsers = 0;
}  // namespace

TBitmap* AcquireDragPictureBitmap() {
  if (!sharedDragPicture) sharedDragPicture = new TBitmap();
  ++dragPictureUsers;
  return sharedDragPicture;
}

void ReleaseDragPictureBitmap() {
  if (dragPictureUsers == 0) return;
  if (--dragPictureUsers == 0) {
    delete sharedDragPicture;
    sharedDragPicture = nullptr;
  }
}

TBitmap* SharedDragPictureBitmap() { return sharedDragPicture; }

int DragPictureBitmapUsers() { return dragPictureUsers; }

void TDataGrid::DrawRowDragImage(TCanvas* Canvas, int ARow, const TRect& Rect) {
  DrawRowDragImage(Canvas, ARow, 0, Rect);
}

void TDataGrid::DrawColumnDragImage(TCanvas* Canvas, int ACol, const TRect& Rect) {
  DrawColumnDragImage(Canvas, ACol, 0, Rect);
}

void TDataGrid::DrawRowDragImage(TCanvas* Canvas, int ARow, int Flag, const TRect& Rect) {
  const int pos = ColumnIndexByFieldName("Pos."), description = ColumnIndexByFieldName("Bezeichnung1");
  AnsiString text = RowDragLabel(pos >= 0 ? GetCell(pos, ARow) : AnsiString(),
                                 description >= 0 ? GetCell(description, ARow) : AnsiString());
  if (OnGetRowDragText) OnGetRowDragText(this, text, ARow);
  text = RowDragPictureText(text);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(FixedColor());
  Canvas->FillRect(Rect);
  Canvas->SetFont(*Font());
  Canvas->Font()->SetStyle(TFontStyles{});
  Canvas->Font()->SetColor(clBlack);
  Canvas->Brush()->SetStyle(bsClear);
  TRect r = Rect;
  r.left += Flag == 1 ? 3 : 2;
  if (Flag == 1) r.top += 1;
  Canvas->DrawText(text, r, DT_END_ELLIPSIS | DT_WORDBREAK | DT_NOPREFIX);
}

void TDataGrid::DrawColumnDragImage(TCanvas* Canvas, int ACol, int Flag, const TRect& Rect) {
  if (IsRectEmpty(&Rect)) return;
  Canvas->Brush()->SetStyle(bsSolid);
  if (ACol < 0 || ACol >= ColumnCount()) {
    Canvas->Brush()->Assign(*Brush());
    Canvas->FillRect(Rect);
    return;
  }
  TColumnTitle* title = columns_->Items(ACol)->Title();
  Canvas->SetFont(*title->Font());
  Canvas->Brush()->SetColor(FixedColor());
  Canvas->FillRect(Rect);
  Canvas->Brush()->SetStyle(bsClear);
  TRect r = Rect;
  r.left += Flag == 1 ? 3 : 2;
  if (Flag == 1) r.top += 1;
  Canvas->DrawText(title->Caption(), r,
                   DT_END_ELLIPSIS | DT_WORDBREAK | DT_NOPREFIX | AlignmentFlag(title->Alignment()));
}

// ---- Registry ------------------------------------------------------------------------------------

namespace {

const std::vector<AnsiString> kAlignmentNames{"taLeftJustify", "taRightJustify", "taCenter"};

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
  UnRegisterClass("TI_CFloatEdit");
  UnRegisterClass("TDataGrid");
  for (const char* name : {"TDataGridColumns", "TColumn", "TColumnTitle"}) UnRegisterClass(name);
}

}  // namespace DataGrid
