// The data-aware grid's pure rules (options, frozen columns, font scaling, rebuild widths),
// its columns with their titles, the column collection and the column file's root.
#include <algorithm>
#include <cmath>

#include "editctrls/UMarkupWin.h"
#include "grids/IDBGrids.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Locale.h"

namespace IDBGrids {

TDBGridOptions DefaultOptions() {
  TDBGridOptions o = kDefaultOptions;
  // Korean input composes in the editor: it stays open.
  if (SystemPrimaryLanguage() == LANG_KOREAN) o.Include(dgAlwaysShowEditor);
  return o;
}

// ---- Pure rules -----------------------------------------------------------------------------------

TDBGridOptions NormalizeOptions(TDBGridOptions v, TGridOptions& base) {
  // The base options are rebuilt from empty, so whatever the caller held in base is lost. The
  // grid's own set is corrected along the way and returned.
  base = TGridOptions{};
  if (v.Contains(dgColLines)) base = base + TGridOptions{goFixedVertLine, goVertLine};
  if (v.Contains(dgRowLines)) base = base + TGridOptions{goFixedHorzLine, goHorzLine};
  if (v.Contains(dgColumnResize)) base = base + TGridOptions{goColSizing, goColMoving};
  if (v.Contains(dgTabs)) base.Include(goTabs);
  // Must come before the two editing tests below: with row selection the editor options are gone
  // by then, so base receives neither goEditing nor goAlwaysShowEditor.
  if (v.Contains(dgRowSelect)) {
    base.Include(goRowSelect);
    v.Exclude(dgEditing);
    v.Exclude(dgAlwaysShowEditor);
  }
  if (v.Contains(dgEditing)) base.Include(goEditing);
  if (v.Contains(dgAlwaysShowEditor)) base.Include(goAlwaysShowEditor);
  if (v.Contains(dgRowSizing)) {
    base.Include(goRowSizing);
    v.Include(dgUserRowHeight);
  }
  // The base grid keeps whole-row selection for a highlighted row.
  if (v.Contains(dgHighlightRow)) v.Exclude(dgRowSelect);
  if (v.Contains(dgMultiSelect)) v.Exclude(dgMarker);
  // Comes after the line options have been added, because it takes back the lines of the fixed
  // cells. The goVertLine and goHorzLine of the data cells stay.
  if (v.Contains(dgFlatButtons)) base = base - TGridOptions{goFixedVertLine, goFixedHorzLine};
  return v;
}

// The fixed count stops one short of the column count, which leaves a column to scroll. With 5
// requested, offset 1 and 4 columns, min(6, 3) gives 3. A negative request counts as 0.
int FrozenFixedCols(int requested, int offset, int colCount) {
  return std::min(std::max(requested, 0) + offset, colCount - 1);
}

// Reads a whole number and a factor separated by a blank, so "12 2" gives size 12 and factor 2.
// The outputs are written only once both parts have parsed; on false the caller's values are
// untouched.
bool ParseAdjustGrid(const AnsiString& text, int& size, long double& factor) {
  AnsiString t = Trim(text);
  const size_t blank = t.find(' ');
  if (blank == AnsiString::npos) return false;
  int s = 0;
  long double f = 0;
  if (!TryStrToInt(t.substr(0, blank), s)) return false;
  AnsiString rest = Trim(t.substr(blank + 1));
  if (rest.empty()) return false;
  try {
    f = StrToFloat(rest);
  } catch (const Exception&) {
    return false;
  }
  size = s;
  factor = f;
  return true;
}

// The result never falls below s, even for a factor under 1. For s = 10 and f = 1.5, 96 ppi gives
// 15; at 120 ppi the scaled size 8 loses to 10, again 15; at 72 ppi the scaled size is 13 and
// floor(19.5) gives 19.
int AdjustedFontSize(int s, long double f, int ppi) {
  if (ppi <= 0) ppi = 96;
  const long double scaled = std::floor(static_cast<long double>(s) * 96.0L / ppi);
  const long double base = std::max<long double>(s, scaled);
  return static_cast<int>(std::max<long double>(s, std::floor(f * base)));
}

// A positive number is a percentage of the client width, a negative one a pixel width, and other
// text is measured as a sample. With a client width of 400, "25" gives 100 and "-80" gives 80. "0"
// is measured like text, since it parses to the same 0 as a non-number. -1 means no width was
// given.
int RebuildColumnWidth(const AnsiString& widthText, int clientWidth,
                       const std::function<int(const AnsiString&)>& textWidth) {
  if (widthText.empty()) return -1;
  const int n = StrToIntDef(widthText, 0);
  if (n > 0) return n * clientWidth / 100;
  if (n < 0) return -n;
  return textWidth ? textWidth(widthText) : -1;
}

namespace {

// Text metrics of a font on a screen-compatible bitmap.
struct TMeasure {
  // One pixel is enough, as the bitmap only supplies a device context to measure with.
  TBitmap bitmap{1, 1};
  TCanvas* Canvas(TFont* font) {
    bitmap.Canvas()->SetFont(*font);
    return bitmap.Canvas();
  }
  int Overhang(TFont* font) {
    TEXTMETRICW tm{};
    GetTextMetricsW(Canvas(font)->Handle(), &tm);
    return tm.tmOverhang;
  }
};

}  // namespace

// ---- Titles ---------------------------------------------------------------------------------------

TColumnTitle::TColumnTitle(TColumn* column) : column_(column) {
  RefreshDefaultFont();
  // A change from outside makes the font the title's own and ends its following of the grid. The
  // flag keeps the copy made in RefreshDefaultFont from counting as such a change.
  font_.OnChange = [this](TGraphicsObject*) {
    if (!refreshingFont_) fontAssigned_ = true;
  };
}

TColumnTitle::~TColumnTitle() = default;

AnsiString TColumnTitle::Caption() const {
  if (!caption_.empty()) return caption_;
  if (TField* f = column_->GetField()) return f->DisplayName();
  return column_->FieldName();
}

// A column that is not persistent passes the text on to its field as display label, so it changes
// the field itself and not just this grid's title.
void TColumnTitle::SetCaption(const AnsiString& v) {
  if (column_->Persistent()) {
    caption_ = v;
  } else if (TField* f = column_->GetField()) {
    f->SetDisplayLabel(v);
  } else {
    caption_ = v;
  }
  if (TI_CustomDBGrid* g = column_->Grid()) g->LayoutChanged();
}

void TColumnTitle::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  // Right-aligned and centred captions break at their separators: the title height follows.
  if (TI_CustomDBGrid* g = column_->Grid())
    g->LayoutChanged();
  else
    column_->Repaint();
}

TColor TColumnTitle::Color() const {
  if (colorAssigned_) return color_;
  TI_CustomDBGrid* g = column_->Grid();
  return g ? g->FixedColor() : clBtnFace;
}

void TColumnTitle::SetColor(TColor v) {
  color_ = v;
  colorAssigned_ = true;
  column_->Repaint();
}

// The grid's title font is copied again at each call, so Font() picks up a later change there
// without being notified. An own font, or a column without a grid, leaves font_ as it is.
void TColumnTitle::RefreshDefaultFont() {
  if (fontAssigned_) return;
  TI_CustomDBGrid* g = column_->Grid();
  if (!g) return;
  refreshingFont_ = true;
  font_.Assign(*g->TitleFont());
  refreshingFont_ = false;
}

TFont* TColumnTitle::Font() {
  RefreshDefaultFont();
  return &font_;
}

void TColumnTitle::RestoreDefaults() {
  caption_.clear();
  alignment_ = taLeftJustify;
  colorAssigned_ = false;
  // Has to be cleared before the refresh, which returns at once for an assigned font.
  fontAssigned_ = false;
  RefreshDefaultFont();
}

void TColumnTitle::Assign(TPersistent* source) {
  auto* t = dynamic_cast<TColumnTitle*>(source);
  if (!t) {
    TPersistent::Assign(source);
    return;
  }
  caption_ = t->caption_;
  alignment_ = t->alignment_;
  color_ = t->color_;
  colorAssigned_ = t->colorAssigned_;
  // A source font that merely follows its grid is not copied; this title then keeps the font state
  // it had.
  if (t->fontAssigned_) SetFont(&t->font_);
}

// ---- Columns --------------------------------------------------------------------------------------

TColumn::TColumn(TCollection* collection) : TCollectionItem(nullptr) {
  title_.reset(CreateTitle());
  font_.OnChange = [this](TGraphicsObject*) {
    if (refreshingFont_) return;
    fontAssigned_ = true;
    Repaint();
  };
  // Joined last: the collection's notification finds the column complete.
  if (collection) SetCollection(collection);
  // The grid is reached through the collection, so the title's constructor found none and could
  // not copy a font. Both fonts are fetched here, after joining.
  Font();
  title_->RefreshDefaultFont();
}

TColumn::~TColumn() = default;

TI_CustomDBGrid* TColumn::Grid() const {
  auto* c = dynamic_cast<TDBGridColumns*>(Collection());
  return c ? c->Grid() : nullptr;
}

TColumnTitle* TColumn::CreateTitle() { return new TColumnTitle(this); }

// The cached field is checked against the current dataset and, ignoring case, the field name, and
// looked up again on a mismatch. A closed dataset or an empty name drops the cache and gives null,
// so callers must test the result.
TField* TColumn::GetField() {
  TI_CustomDBGrid* g = Grid();
  TDataSet* ds = g && g->DataLink() ? g->DataLink()->DataSet() : nullptr;
  if (!ds || !ds->Active() || fieldName_.empty()) {
    field_ = nullptr;
    return nullptr;
  }
  if (!field_ || field_->DataSet() != ds || !SameText(field_->FieldName(), fieldName_))
    field_ = ds->FindField(fieldName_);
  return field_;
}

// Null clears only the cached pointer. The field name stays, and the next GetField looks the field
// up by it again.
void TColumn::SetField(TField* v) {
  field_ = v;
  if (v) fieldName_ = v->FieldName();
  Changed(false);
}

void TColumn::SetFieldName(const AnsiString& v) {
  fieldName_ = v;
  field_ = nullptr;
  Changed(false);
}

void TColumn::SetAlignment(TAlignment v) {
  alignment_ = v;
  alignmentAssigned_ = true;
  Repaint();
}

TColor TColumn::Color() const {
  if (colorAssigned_) return color_;
  TI_CustomDBGrid* g = Grid();
  return g ? g->Color() : clWindow;
}

void TColumn::SetColor(TColor v) {
  color_ = v;
  colorAssigned_ = true;
  Repaint();
}

TFont* TColumn::Font() {
  if (!fontAssigned_)
    if (TI_CustomDBGrid* g = Grid()) {
      // Without this flag the copy would fire OnChange, mark the font as the column's own and
      // request a repaint from a mere read.
      refreshingFont_ = true;
      font_.Assign(*g->Font());
      refreshingFont_ = false;
    }
  return &font_;
}

TStrings* TColumn::PickList() {
  if (!pickList_) pickList_ = std::make_unique<TStringList>();
  return pickList_.get();
}

void TColumn::SetPickList(TStrings* v) {
  if (!v) {
    pickList_.reset();
    return;
  }
  PickList()->Assign(v);
}

bool TColumn::ReadOnly() const { return readOnly_; }

void TColumn::SetReadOnly(bool v) {
  readOnly_ = v;
  Changed(false);
}

// The wider of data and title wins. A field 10 characters wide with a "0" of 7 pixels and no
// overhang needs 10 * 7 + 4 = 74 pixels. The title counts only with dgTitles and adds room for the
// index mark and the image.
int TColumn::DefaultWidth() {
  TI_CustomDBGrid* g = Grid();
  if (!g) return 64;
  TField* f = GetField();
  if (!f) return g->DefaultColWidth();
  TMeasure m;
  const int overhang = m.Overhang(Font());
  int w = f->DisplayWidth() * (m.Canvas(Font())->TextWidth("0") - overhang) + overhang + 4;
  if (g->Options().Contains(dgTitles)) {
    TPoint extent{0, 0};
    TRect box = Rect(0, 0, 500, 500);
    TCanvas* c = m.Canvas(title_->Font());
    DrawMarkupText(c, title_->Caption(), box, extent, nullptr, DT_NOPREFIX | DT_SINGLELINE, false);
    int t = extent.x;
    if (g->Options().Contains(dgTitleClicked) && indexed_) t += 11;
    if (g->Images() && itemIndex_ != -1) t += g->Images()->Width() + 2;
    t += m.Overhang(title_->Font()) + 8;
    w = std::max(w, t);
  }
  return w;
}

// A hidden column reads as -1 with column lines or without a grid, and as 0 otherwise, whatever
// width it has stored.
int TColumn::Width() {
  if (!Showing()) {
    TI_CustomDBGrid* g = Grid();
    return !g || g->Options().Contains(dgColLines) ? -1 : 0;
  }
  return widthAssigned_ ? width_ : DefaultWidth();
}

void TColumn::SetWidth(int v) {
  // -1 and 0 are how a hidden column reads: never taken as a width.
  if (v == -1 || v == 0) return;
  // A width equal to the default is not stored, so the column goes on following its field, fonts
  // and title.
  if (!widthAssigned_ && v == DefaultWidth()) return;
  width_ = v;
  widthAssigned_ = true;
  if (TI_CustomDBGrid* g = Grid()) g->ApplyColumnWidths();
}

void TColumn::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // Runs after visible_ is set, so that Width() can give the real width. An assigned width is
  // stored again and applied to the grid; a default one stays unassigned.
  if (v) SetWidth(Width());
  Changed(false);
}

void TColumn::SetIndexStyle(TColumnIndexStyle v) {
  if (v == indexStyle_) return;
  indexStyle_ = v;
  Repaint();
}

void TColumn::SetItemIndex(int v) {
  itemIndex_ = v;
  Repaint();
}

void TColumn::SetDisplayFormat(const AnsiString& v) {
  displayFormat_ = v;
  Repaint();
}

void TColumn::SetWordBreak(bool v) {
  wordBreak_ = v;
  Repaint();
}

void TColumn::Repaint() {
  if (TI_CustomDBGrid* g = Grid())
    if (g->HandleAllocated()) g->Invalidate();
}

// Clearing the assigned flags is enough: the old values remain stored but are no longer read.
// Visibility, index style and display format are not reset.
void TColumn::RestoreDefaults() {
  alignmentAssigned_ = false;
  colorAssigned_ = false;
  fontAssigned_ = false;
  widthAssigned_ = false;
  readOnly_ = false;
  buttonStyle_ = cbsAuto;
  dropDownRows_ = 7;
  pickList_.reset();
  title_->RestoreDefaults();
  Font();
  Changed(false);
}

void TColumn::Assign(TPersistent* source) {
  auto* c = dynamic_cast<TColumn*>(source);
  if (!c) {
    TCollectionItem::Assign(source);
    return;
  }
  // The update bracket joins the notifications of the setters called below into one at the end.
  if (Collection()) Collection()->BeginUpdate();
  fieldName_ = c->fieldName_;
  // The source's field may belong to another dataset, so only the name is taken over and GetField
  // finds the field anew.
  field_ = nullptr;
  alignment_ = c->alignment_;
  alignmentAssigned_ = c->alignmentAssigned_;
  buttonStyle_ = c->buttonStyle_;
  color_ = c->color_;
  colorAssigned_ = c->colorAssigned_;
  dropDownRows_ = c->dropDownRows_;
  expanded_ = c->expanded_;
  if (c->fontAssigned_) SetFont(&c->font_);
  imeMode_ = c->imeMode_;
  imeName_ = c->imeName_;
  if (c->pickList_) SetPickList(c->pickList_.get());
  popupMenu_ = c->popupMenu_;
  readOnly_ = c->readOnly_;
  title_->Assign(c->title_.get());
  focusWidth_ = c->focusWidth_;
  width_ = c->width_;
  widthAssigned_ = c->widthAssigned_;
  visible_ = c->visible_;
  // The own properties travel too.
  indexStyle_ = c->indexStyle_;
  indexed_ = c->indexed_;
  itemIndex_ = c->itemIndex_;
  displayFormat_ = c->displayFormat_;
  tag_ = c->tag_;
  resize_ = c->resize_;
  comment_ = c->comment_;
  wordBreak_ = c->wordBreak_;
  if (Collection()) Collection()->EndUpdate();
}

AnsiString TColumn::DisplayName() const {
  return fieldName_.empty() ? TCollectionItem::DisplayName() : fieldName_;
}

// ---- The collection -------------------------------------------------------------------------------

TDBGridColumns::TDBGridColumns(TI_CustomDBGrid* grid)
    : TCollection(CollectionItemClassOf<TColumn>()), grid_(grid) {}

TPersistent* TDBGridColumns::GetOwner() const { return grid_; }

// The first column decides for the whole collection, and an empty collection counts as customized.
TDBGridColumnsState TDBGridColumns::State() const {
  return Count() > 0 && !Items(0)->Persistent() ? csDefault : csCustomized;
}

void TDBGridColumns::SetState(TDBGridColumnsState v) {
  if (v == State()) return;
  if (v == csDefault) {
    Clear();
    if (grid_) grid_->LayoutChanged();
  } else {
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) Items(i)->persistent_ = true;
    EndUpdate();
  }
}

// Without a dataset the collection ends up empty. The members are set directly, not through the
// setters, so no width or caption rules interfere while the columns are built.
void TDBGridColumns::RebuildFromFields() {
  TDataSet* ds = grid_ && grid_->DataLink() ? grid_->DataLink()->DataSet() : nullptr;
  BeginUpdate();
  try {
    Clear();
    if (ds) {
      TMeasure m;
      // Before the window exists there is no client area to ask for, so the control's width serves
      // as the base for percentages.
      const int client = grid_->HandleAllocated() ? grid_->ClientWidth() : grid_->Width();
      for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        TCallBackRebuildColRC info;
        int width = -1;
        if (OnRebuildColumn) {
          info.Caption = f->DisplayName();
          OnRebuildColumn(f, info);
          // Such a field gets no column at all, whereas a field with tag -1 below gets one that is
          // merely invisible.
          if (info.Caption.empty() || SameText(info.Width, "hide")) continue;
          width = RebuildColumnWidth(
              info.Width, client, [&](const AnsiString& t) { return m.Canvas(grid_->Font())->TextWidth(t); });
        }
        TColumn* c = Add();
        c->persistent_ = false;
        c->fieldName_ = f->FieldName();
        c->field_ = f;
        if (OnRebuildColumn) c->title_->caption_ = info.Caption;
        // A result of 0 keeps the default width too: "1" percent of 50 pixels is 0 in integer
        // division.
        if (width > 0) {
          c->width_ = width;
          c->widthAssigned_ = true;
        }
        if (f->Tag() == -1) c->visible_ = false;
      }
    }
  } catch (...) {
    // The update count must be balanced on failure as well, or the collection would hold back its
    // notifications from then on.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TDBGridColumns::RestoreDefaults() {
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
  EndUpdate();
}

// Unlike RebuildFromFields, this leaves the columns alone when there is no dataset. Marking the
// new ones persistent turns the state to csCustomized.
void TDBGridColumns::RebuildColumns() {
  if (grid_ && grid_->DataLink()->DataSet()) {
    RebuildFromFields();
    for (int i = 0; i < Count(); ++i) Items(i)->persistent_ = true;
  }
}

// Whichever item changed, the whole grid is laid out again, except while the grid is being
// destroyed.
void TDBGridColumns::Update(TCollectionItem*) {
  if (grid_ && !grid_->destroying_) grid_->LayoutChanged();
}

// ---- The column file's root -----------------------------------------------------------------------

TColumnsWrapper_::TColumnsWrapper_(TComponent* owner) : TComponent(owner) {}

}  // namespace IDBGrids
