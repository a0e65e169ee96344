// The data-aware grid's core: creation, options, the layout built from the columns and the
// data link's field map, frozen columns, font scaling, the data link and the marks.
#include "grids/IDBGrids.h"

#include <algorithm>
#include <cmath>

#include "editctrls/UMarkupWin.h"
#include "editctrls/UPopupWindows.h"
#include "grids/UDBClipPopup.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SharedBitmap.h"

namespace IDBGrids {

// Raised by InternalLayout, both for customized columns and for the visible fields of a data set.
const char* const kTooManyColumns = "Gitter soll mehr als 256 Spalten darstellen";
const char* const kDataSetClosed = "Operation bei geschlossener Datenmenge nicht ausführbar";

namespace {

// A layout change asked for while the layout was locked.
constexpr UINT kDeferredLayoutMessage = 1124;

// The built-in images in list order; the first five are transparent in white, the others in
// the colour of their top-left pixel.
const char* const kImageNames[] = {"I_DBGARROW",     "I_DBEDIT",      "I_DBINSERT", "I_DBMULTIDOT",
                                   "I_DBMULTIARROW", "I_DBCHECK",     "I_DBMAIN",   "I_DBINDEXASC",
                                   "I_DBINDEXDESC",  "I_DBINDEXNONE", "I_HDCHECK"};
// Size of one image cell in pixels, and so of every entry in the built-in list.
constexpr int kImageWidth = 11, kImageHeight = 12;

// Adds one entry per name even when a picture cannot be loaded, because the images are addressed
// by their place in the list.
std::unique_ptr<TImageList> LoadGridImages() {
  auto list = std::make_unique<TImageList>(nullptr);
  list->SetSize(kImageWidth, kImageHeight);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (int i = 0; i < 11; ++i) {
    TBitmap picture;
    try {
      picture.LoadFromResourceName(instance, kImageNames[i]);
    } catch (const Exception&) {
      // A program without the grid's resources shows no images; the indices stay.
    }
    // A missing picture leaves a cell filled with white and masked in white, which is an entirely
    // transparent entry.
    const TColor mask = picture.Empty() ? clWhite : (i < 5 ? clWhite : picture.Pixel(0, 0));
    TBitmap cell(kImageWidth, kImageHeight);
    // The cell is filled with the mask colour first, so a picture smaller than the cell has
    // transparent margins.
    cell.Canvas()->Brush()->SetColor(mask);
    cell.Canvas()->FillRect(Rect(0, 0, kImageWidth, kImageHeight));
    if (!picture.Empty()) cell.Canvas()->Draw(0, 0, &picture);
    list->AddMasked(&cell, mask);
  }
  return list;
}

}  // namespace

// ---- Creation -------------------------------------------------------------------------------------

TI_CustomDBGrid::TI_CustomDBGrid(TComponent* owner) : TI_CustomGrid(owner) {
  // The link, columns and marks are made first: SetOptions further down can run a layout, and that
  // uses all of them.
  dataLink_ = std::make_unique<TGridDataLink>(this);
  imagesLink_ = std::make_unique<TChangeLink>();
  imagesLink_->OnChange = [this](TObject*) { ImagesChanged(); };
  columns_ = std::make_unique<TDBGridColumns>(this);
  bookmarks_ = std::make_unique<TBookmarkList>(this);
  titleFont_.Assign(*Font());
  // The guard matters during destruction, when a change of the title font must not start a layout.
  titleFont_.OnChange = [this](TGraphicsObject*) {
    if (!destroying_) LayoutChanged();
  };
  SetColor(clWindow);
  SetParentColor(false);
  TCustomGrid::SetColCount(2);
  TCustomGrid::SetRowCount(2);
  gridImages_ = LoadGridImages();
  // Takes a share in a bitmap used in common; the destructor gives it back with Release.
  offscreen_ = GridOffscreenBitmap().Acquire();
  SetOptions(DefaultOptions());
  SetDoubleBuffered(true);
}

TI_CustomDBGrid::~TI_CustomDBGrid() {
  // Set first, because detaching the data source and clearing the columns can ask for a layout.
  // LayoutChanged and RebuildLayout both return at once while this is set.
  destroying_ = true;
  // The image list can outlive the grid and would otherwise keep a pointer to the link, which is
  // freed with the grid.
  if (images_) images_->UnRegisterChanges(imagesLink_.get());
  delete clipPopup_;
  clipPopup_ = nullptr;
  dataLink_->SetDataSource(nullptr);
  columns_->Clear();
  if (offscreen_) GridOffscreenBitmap().Release();
}

// Drops the grid's plain pointers to components that are being destroyed; without this they would
// dangle.
void TI_CustomDBGrid::Notification(TComponent* c, TOperation op) {
  TI_CustomGrid::Notification(c, op);
  if (op != opRemove) return;
  if (c == images_) {
    images_->UnRegisterChanges(imagesLink_.get());
    images_ = nullptr;
  }
  if (c == searchHint_) searchHint_ = nullptr;
  if (c == popupTitle_) popupTitle_ = nullptr;
  if (c == clipPopup_) clipPopup_ = nullptr;
  // Goes through the setter so that the marks are cleared and the layout is rebuilt as well.
  // dataLink_ is tested because it is null until the constructor has made it.
  if (dataLink_ && c == dataLink_->DataSource()) SetDataSource(nullptr);
}

void TI_CustomDBGrid::SetDataSource(TDataSource* v) {
  if (v == dataLink_->DataSource()) return;
  // Marks are bookmarks of the old data set and mean nothing in another one, so they go before the
  // link changes.
  bookmarks_->Clear();
  dataLink_->SetDataSource(v);
  // Asks for the opRemove notification through which the grid lets go of a destroyed source.
  if (v) v->FreeNotification(this);
  LayoutChanged();
}

void TI_CustomDBGrid::SetImages(TImageList* v) {
  if (v == images_) return;
  // The link moves from the old list to the new one, so that just the current list reports its
  // changes to the grid.
  if (images_) images_->UnRegisterChanges(imagesLink_.get());
  images_ = v;
  if (v) {
    v->FreeNotification(this);
    v->RegisterChanges(imagesLink_.get());
  }
  ImagesChanged();
}

void TI_CustomDBGrid::ImagesChanged() {
  // Title heights and widths count the images.
  LayoutChanged();
  if (HandleAllocated()) Invalidate();
}

void TI_CustomDBGrid::SetOperational(bool v) {
  operational_ = v;
  if (HandleAllocated()) Invalidate();
}

// At design time the answer is true without any data. At run time the switch must be on, a column
// must exist and the data source must have a data set, open or not.
bool TI_CustomDBGrid::IsOperational() {
  if (ComponentState().Contains(csDesigning)) return true;
  return operational_ && columns_->Count() > 0 && DataSource() && DataSource()->DataSet();
}

// ---- Options --------------------------------------------------------------------------------------

void TI_CustomDBGrid::SetOptions(TDBGridOptions value) {
  TGridOptions base;
  // Normalizes the request and obtains the base grid's options from it. The comparison below uses
  // the normalized value, so a request that amounts to the present options does nothing.
  const TDBGridOptions v = NormalizeOptions(value, base);
  if (v == options_) return;
  const TDBGridOptions old = options_;
  // Without multiple selection the marks could no longer be changed by the user in the usual way,
  // so they do not outlive the option.
  if (old.Contains(dgMultiSelect) && !v.Contains(dgMultiSelect)) bookmarks_->Clear();
  TCustomGrid::SetOptions(base);
  // Stored before any layout runs, because RebuildLayout reads options_ for its offsets, row
  // height and fitting.
  options_ = v;
  SetAutoSizeMode(v.Contains(dgAutoSize));
  const TDBGridOptions layoutOptions{dgEditing,  dgAlwaysShowEditor, dgTitles,       dgIndicator,
                                     dgColLines, dgRowLines,         dgRowSelect,    dgAlwaysShowSelection,
                                     dgMarker,   dgTitleClicked,     dgHighlightRow, dgCompleteLines};
  // The exclusive-or leaves the bits that differ: 0110 and 0011 give 0101. Testing it against a
  // set tells whether one of that set's options changed, in either direction.
  const uint64_t changed = old.Bits() ^ v.Bits();
  if (changed & layoutOptions.Bits()) LayoutChanged();
  const bool autoSizeChanged = (changed & TDBGridOptions{dgAutoSize}.Bits()) != 0;
  if (changed & TDBGridOptions{dgFlatButtons, dgAutoSize}.Bits()) {
    // Recreating the window can bring a Resize, which fits the columns; the lock spans that time
    // and is released on the error path too.
    BeginAutoSizeLock();
    try {
      if (autoSizeChanged && ScrollBarChoice() == ssBoth) SetScrollBarChoice(ssBoth);
      if (HandleAllocated()) RecreateWnd();
    } catch (...) {
      EndAutoSizeLock();
      throw;
    }
    EndAutoSizeLock();
    // dgAutoSize is not among layoutOptions, so this is the layout that a change of auto-size
    // gets. It runs after the lock is released so that the fitting can take effect.
    if (autoSizeChanged) LayoutChanged();
  }
}

// ---- Layout ---------------------------------------------------------------------------------------

void TI_CustomDBGrid::BeginLayout() { ++layoutLock_; }

// Only the outermost call rebuilds. After two BeginLayout calls the first EndLayout takes the
// count from 2 to 1 and returns; the second reaches 0 and does the work. A call without a matching
// BeginLayout is ignored.
void TI_CustomDBGrid::EndLayout() {
  if (layoutLock_ == 0) return;
  if (--layoutLock_ > 0) return;
  try {
    RebuildLayout();
  } catch (...) {
    // A failed layout is not left pending, so a message still in the queue does not run it again.
    layoutPending_ = false;
    throw;
  }
  if (OnAfterEndLayout) OnAfterEndLayout(this);
}

void TI_CustomDBGrid::LayoutChanged() {
  // The rebuild itself sets columns, fonts and counts that report back here; without the second
  // test it would start itself again.
  if (destroying_ || rebuilding_) return;
  if (layoutLock_ == 0) {
    BeginLayout();
    EndLayout();
    return;
  }
  // Done when the lock is released, or when the posted message arrives.
  if (!layoutPending_ && HandleAllocated()) PostMessageW(handle_, kDeferredLayoutMessage, 0, 0);
  // Also marks that a message is already posted: further requests under the same lock post no
  // more.
  layoutPending_ = true;
}

// Fills the link's field map, in which entry i belongs to column i and holds the field's index in
// the data set. With fields 0 and 2 visible and 1 hidden, default columns give the map 0, 2.
void TI_CustomDBGrid::InternalLayout() {
  dataLink_->ClearMapping();
  TDataSet* ds = dataLink_->DataSet();
  if (!ds) return;
  if (columns_->State() == csCustomized && columns_->Count() > 0) {
    // One mapping per column; a missing field maps to -1.
    if (columns_->Count() > kMaxColumns) throw EInvalidGridOperation(kTooManyColumns);
    for (int i = 0; i < columns_->Count(); ++i) {
      TField* f = columns_->Items(i)->GetField();
      dataLink_->AddMapping(f ? f->Index() : -1);
    }
    dataLink_->SetDefaultFields(false);
    return;
  }
  // Counted before the first mapping is added, so too many fields raise the error with the map
  // still empty.
  int visible = 0;
  for (int i = 0; i < ds->FieldCount(); ++i)
    if (ds->Fields(i)->Visible()) ++visible;
  if (visible > kMaxColumns) throw EInvalidGridOperation(kTooManyColumns);
  for (int i = 0; i < ds->FieldCount(); ++i)
    if (ds->Fields(i)->Visible()) dataLink_->AddMapping(i);
  dataLink_->SetDefaultFields(true);
}

// Measures on a bitmap of its own, so it works before the grid has a window.
int TI_CustomDBGrid::TextHeightOf(TFont* font, const AnsiString& text) {
  TBitmap b(1, 1);
  b.Canvas()->SetFont(*font);
  return b.Canvas()->TextHeight(text);
}

// Returns the height the tallest showing title needs. Captions of 13 and 26 pixels and an image of
// 16 give 17, 30 and 19, hence 30. Without any caption or image, one line in the title font
// decides.
int TI_CustomDBGrid::TitleRowHeight() {
  int h = 0;
  TBitmap b(1, 1);
  for (int i = 0; i < columns_->Count(); ++i) {
    TColumn* c = columns_->Items(i);
    if (!c->Showing()) continue;
    const AnsiString caption = c->Title()->Caption();
    if (!caption.empty()) {
      b.Canvas()->SetFont(*c->Title()->Font());
      TPoint extent{0, 0};
      // Captions are measured in a fixed box 500 wide, not in the column's width, so narrowing a
      // column does not change the height found here.
      TRect box = Rect(0, 0, 500, 500);
      // Right-aligned and centred captions are drawn line by line: their lines count.
      if (c->Title()->Alignment() == taLeftJustify)
        DrawMarkupText(b.Canvas(), caption, box, extent, nullptr, DT_NOPREFIX | DT_WORDBREAK, false);
      else
        IGrids::DrawAlignedTitleText(b.Canvas(), box, caption, extent, false, false, c->Title()->Alignment());
      h = std::max<int>(h, extent.y + 4);
    }
    if (images_ && c->ItemIndex() != -1) h = std::max(h, images_->Height() + 3);
  }
  if (h == 0) h = TextHeightOf(&titleFont_, "Wg") + 4;
  return h;
}

// Brings columns, field map, counts, sizes and current row into agreement, in that order, since
// each step reads what the previous one set. While the component is loading it does nothing;
// Loaded asks for the layout again.
void TI_CustomDBGrid::RebuildLayout() {
  if (destroying_ || ComponentState().Contains(csLoading) || rebuilding_) return;
  if (HandleAllocated()) {
    MSG msg;
    // Takes posted layout requests out of the queue, since this rebuild already answers them.
    while (PeekMessageW(&msg, handle_, kDeferredLayoutMessage, kDeferredLayoutMessage, PM_REMOVE)) {
    }
  }
  layoutPending_ = false;
  rebuilding_ = true;
  ++rebuildCount_;
  try {
    // The editor sits on a cell of the old layout, so it is hidden before columns and rows move.
    HideEditor();
    // Number of grid columns before the first data column: 0, 1 or 2. Adding it turns a column's
    // index into its grid column.
    indicatorOffset_ = (options_.Contains(dgIndicator) ? 1 : 0) + (options_.Contains(dgMarker) ? 1 : 0);
    const bool active = dataLink_->Active();
    // Default columns follow the fields; customized ones stay as they are.
    if (columns_->State() == csDefault || columns_->Count() == 0) {
      if (active) {
        // The map is built first because the comparison below reads the fields through it.
        InternalLayout();
        // Default columns are made anew only when the fields they show changed.
        bool same = columns_->Count() == dataLink_->FieldCount() && columns_->Count() > 0 &&
                    !columns_->OnRebuildColumn;
        for (int i = 0; same && i < columns_->Count(); ++i) {
          TField* f = dataLink_->Fields(i);
          same = f && SameText(columns_->Items(i)->FieldName(), f->FieldName());
        }
        // Keeping unchanged columns preserves the settings made on them. An OnRebuildColumn
        // handler forces new ones, as its result cannot be known beforehand.
        if (!same) columns_->RebuildFromFields();
      } else {
        columns_->Clear();
        dataLink_->ClearMapping();
      }
    } else {
      // The map is emptied even when the data is closed, so no column keeps pointing at a field of
      // a closed data set.
      dataLink_->ClearMapping();
      if (active) InternalLayout();
    }
    SetDoubleBuffered(true);
    titleOffset_ = options_.Contains(dgTitles) ? 1 : 0;
    const int cols = columns_->Count();
    // The counts and the widths of all columns reach the scroll bars together: a bar that
    // comes or goes does so once, not for the default widths first and for each column after.
    BeginSizeUpdate();
    try {
      // Leaves room for at least one data column: with an indicator and no columns this gives 2.
      // The count is set before the fixed columns, which must be fewer than all columns.
      TCustomGrid::SetColCount(std::max(cols + indicatorOffset_, indicatorOffset_ + 1));
      TCustomGrid::SetFixedCols(indicatorOffset_);
      // The same rule for rows: at least one stays below the title.
      TCustomGrid::SetRowCount(std::max(RowCount(), titleOffset_ + 1));
      TCustomGrid::SetFixedRows(titleOffset_);
      if (!options_.Contains(dgUserRowHeight)) {
        // Text height plus 3, and the grid line when row lines are on: 13 gives 16, or 17 with a
        // line one pixel wide. With dgUserRowHeight the height set from outside is kept.
        int h = TextHeightOf(Font(), "Wg") + 3;
        if (options_.Contains(dgRowLines)) h += GridLineWidth();
        TCustomGrid::SetDefaultRowHeight(h);
      }
      if (titleOffset_ > 0) SetRowHeights(0, TitleRowHeight());
      ApplyColumnWidths();
    } catch (...) {
      // The size update is closed on failure too; left open, it would hold back later size
      // changes.
      EndSizeUpdate();
      throw;
    }
    // The rows below count on the client area the scroll bars leave.
    EndSizeUpdate();
    UpdateRowCount();
    UpdateActive();
    if (options_.Contains(dgAutoSize)) {
      // When the column sized last is the rightmost one, it is passed once and then forgotten. In
      // other cases the remembered index stays for later layouts.
      const int sized = lastSizedColumn_;
      if (sized >= 0 && sized == ColCount() - 1) {
        FitColumnsToClientWidth(sized, false);
        lastSizedColumn_ = -1;
      } else {
        FitColumnsToClientWidth(sized, true);
      }
      // Writes the fitted widths back to the columns, so the next ApplyColumnWidths starts from
      // them. Hidden columns are left out and keep the width they will have when shown again.
      for (int i = 0; i < columns_->Count(); ++i) {
        TColumn* c = columns_->Items(i);
        const int w = ColWidths(i + indicatorOffset_);
        if (c->Showing() && w > 0) {
          c->width_ = w;
          c->widthAssigned_ = true;
        }
      }
    }
  } catch (...) {
    // Must be reset on failure as well; otherwise LayoutChanged would refuse every later request.
    rebuilding_ = false;
    throw;
  }
  rebuilding_ = false;
  if (HandleAllocated()) Invalidate();
}

void TI_CustomDBGrid::ApplyColumnWidths() {
  // Setting widths can lead back here, so a nested call returns and leaves the work to the outer
  // one.
  if (rebuildingWidths_) return;
  rebuildingWidths_ = true;
  try {
    const bool active = dataLink_->Active();
    for (int i = 0; i < columns_->Count(); ++i) {
      TColumn* c = columns_->Items(i);
      const int col = i + indicatorOffset_;
      if (col >= ColCount()) break;
      TField* f = c->GetField();
      // Tab stops at cells the user can edit: the column shows and is writable, the data is open,
      // and its field is neither calculated nor read-only.
      bool tab =
          c->Showing() && !c->ReadOnly() && active && f && f->FieldKind() != fkCalculated && !f->ReadOnly();
      SetTabStops(col, tab);
      // A hidden column keeps its grid column with the width -1, so that index plus offset stays
      // valid for the columns after it.
      SetColWidths(col, c->Showing() ? c->Width() : -1);
    }
    if (options_.Contains(dgIndicator)) SetColWidths(0, kIndicatorWidth);
    // The marker column follows the indicator when there is one and takes grid column 0 otherwise.
    if (options_.Contains(dgMarker)) SetColWidths(options_.Contains(dgIndicator) ? 1 : 0, kMarkerWidth);
    // Comes last because it takes away tab stops that the loop has just set.
    ApplyFrozen();
  } catch (...) {
    rebuildingWidths_ = false;
    throw;
  }
  rebuildingWidths_ = false;
}

// ---- Frozen columns -------------------------------------------------------------------------------

int TI_CustomDBGrid::FrozenCols() {
  // With open data the fixed columns of the grid give the answer; with closed data it is the value
  // asked for and not yet applied.
  return dataLink_->Active() ? FixedCols() - indicatorOffset_ : frozenCols_;
}

void TI_CustomDBGrid::SetFrozenCols(int v) {
  frozenCols_ = std::max(v, 0);
  // While it cannot apply (no data, loading) the requested value is kept.
  if (CanApplyFrozen()) ApplyColumnWidths();
}

bool TI_CustomDBGrid::CanApplyFrozen() {
  // At least two columns are needed, so that one can scroll beside a frozen one.
  return dataLink_->Active() && !ComponentState().Contains(csLoading) && columns_->Count() >= 2;
}

void TI_CustomDBGrid::ApplyFrozen() {
  if (!CanApplyFrozen()) return;
  const int fixed = FrozenFixedCols(frozenCols_, indicatorOffset_, ColCount());
  TCustomGrid::SetFixedCols(fixed);
  for (int c = indicatorOffset_; c < fixed; ++c) SetTabStops(c, false);
  // Stores what was really applied: 3 fixed columns with an offset of 1 leave a value of 2, even
  // if more were asked for.
  frozenCols_ = fixed - indicatorOffset_;
}

// ---- Row height, fonts ----------------------------------------------------------------------------

void TI_CustomDBGrid::SetDefaultRowHeight(int v) {
  // With slide texts a value of 20, a band text 16 high and a margin of 2 give rows of 20 + 16 + 4
  // = 40. RebuildLayout calls the base class directly and so adds no band.
  if (SlideTextOn()) {
    // The value is the rows' lower part; the slide-text band in the enlarged first-column font
    // comes on top.
    slideTextBaseHeight_ = v;
    TFont band;
    // A copy of the font is enlarged, so the column's own font stays as it is.
    band.Assign(columns_->Count() > 0 ? *columns_->Items(0)->Font() : *Font());
    band.SetSize(band.Size() + slideTextSizeDelta_);
    v += TextHeightOf(&band, "Wg") + 2 * slideTextMargin_;
  }
  TCustomGrid::SetDefaultRowHeight(v);
}

// Hands the title font and then the cell font of each column to the callback. Callers hold the
// layout lock, so many font changes end in one layout.
void TI_CustomDBGrid::SetColumnFonts(const std::function<void(TFont*)>& change) {
  for (int i = 0; i < columns_->Count(); ++i) {
    TColumn* c = columns_->Items(i);
    change(c->Title()->Font());
    change(c->Font());
  }
}

void TI_CustomDBGrid::SetAdjustGrid(const AnsiString& v) {
  adjustGrid_ = v;
  ApplyAdjustGrid();
}

void TI_CustomDBGrid::ApplyAdjustGrid() {
  int size = 0;
  long double factor = 0;
  // A text that cannot be parsed leaves fonts and row height alone, though SetAdjustGrid has
  // already stored it.
  if (!ParseAdjustGrid(adjustGrid_, size, factor)) return;
  BeginLayout();
  try {
    // Falls back to 96 pixels per inch when there is no Screen object.
    const int z = AdjustedFontSize(size, factor, Screen ? Screen->PixelsPerInch() : 96);
    titleFont_.SetSize(z);
    if (columns_->Count() > 0) {
      TFont probe;
      probe.Assign(*columns_->Items(0)->Font());
      probe.SetSize(size);
      // Set before the layout runs, because RebuildLayout would otherwise replace the height by
      // one computed from the grid's font.
      SetOptions(options_ + TDBGridOptions{dgUserRowHeight});
      // The row height comes from the size as given, not from the adjusted size z: a text height
      // of 13 gives 20.8, rounded up to 21.
      SetDefaultRowHeight(static_cast<int>(std::ceil(1.6L * TextHeightOf(&probe, "Wg"))));
    }
    SetColumnFonts([z](TFont* f) { f->SetSize(z); });
    ApplyFirstColumnMaxWidth();
  } catch (...) {
    // The fonts set so far stay.
  }
  // The inner errors were swallowed, so the lock taken above is released on every path. Errors of
  // the layout are swallowed here too.
  try {
    EndLayout();
  } catch (...) {
  }
}

void TI_CustomDBGrid::SetGlobalFontName(const AnsiString& v) {
  if (v == globalFontName_) return;
  globalFontName_ = v;
  BeginLayout();
  try {
    titleFont_.SetName(v);
    SetColumnFonts([&v](TFont* f) { f->SetName(v); });
  } catch (...) {
    EndLayout();
    throw;
  }
  EndLayout();
  // Runs again after a change of name, because text heights differ between fonts and the row
  // height was measured with the old one.
  ApplyAdjustGrid();
}

// Ties the first column's width to the row height, up to the set maximum. With a maximum of 40,
// rows of 24 give a width of 24 and rows of 60 give 40. A maximum of 0 or less switches this off.
void TI_CustomDBGrid::ApplyFirstColumnMaxWidth() {
  if (firstColumnMaxWidth_ <= 0 || columns_->Count() == 0) return;
  TColumn* c = columns_->Items(0);
  if (c->Width() == DefaultRowHeight()) return;
  c->SetWidth(std::min(firstColumnMaxWidth_, DefaultRowHeight()));
}

// ---- Rows and the current record ------------------------------------------------------------------

void TI_CustomDBGrid::UpdateRowCount() {
  // Changing the buffer or row count can notify the grid, and DataChanged calls this method; the
  // nested call is dropped.
  if (updatingRows_) return;
  updatingRows_ = true;
  try {
    int visible = 1;
    if (HandleAllocated()) {
      int h = ClientHeight();
      for (int r = 0; r < titleOffset_; ++r)
        h -= RowHeights(r) + (options_.Contains(dgRowLines) ? GridLineWidth() : 0);
      const int row = DefaultRowHeight() + (options_.Contains(dgRowLines) ? GridLineWidth() : 0);
      // Only whole rows count. With a client height of 200, a title of 20 and rows of 17, each
      // with a line of 1, 179 / 18 gives 9. The inner maximum prevents a division by zero.
      visible = std::max(1, h / std::max(1, row));
    }
    if (dataLink_->Active()) {
      // The link buffers as many records as there are visible rows. The row count then follows the
      // records really present, with one row kept for an empty data set.
      if (dataLink_->BufferCount() != visible) dataLink_->SetBufferCount(visible);
      TCustomGrid::SetRowCount(titleOffset_ + std::max(1, dataLink_->RecordCount()));
    } else {
      TCustomGrid::SetRowCount(titleOffset_ + 1);
    }
  } catch (...) {
    updatingRows_ = false;
    throw;
  }
  updatingRows_ = false;
}

void TI_CustomDBGrid::UpdateActive() {
  if (!dataLink_->Active() || !HandleAllocated()) return;
  const int row = titleOffset_ + dataLink_->ActiveRecord();
  // The active record can lie beyond the rows counted so far, so the count is brought up to date
  // before the move is tried.
  if (row >= RowCount()) UpdateRowCount();
  if (row != Row() && row < RowCount()) {
    // Marks the move as following the data set and not the user. It is a counter, so nested moves
    // keep it raised, and it is lowered on errors too.
    ++syncing_;
    try {
      MoveCurrent(Col(), row, true, false);
    } catch (...) {
      --syncing_;
      throw;
    }
    --syncing_;
  }
  // The rows mirror the link's buffer, so scrolling happens in the data and the first data row
  // stays at the top.
  if (TopRow() != titleOffset_ && titleOffset_ < RowCount()) MoveTopLeft(LeftCol(), titleOffset_);
}

void TI_CustomDBGrid::InvalidateCurrentRow() { InvalidateDataRow(Row()); }

void TI_CustomDBGrid::Resize() {
  TI_CustomGrid::Resize();
  // Fitting goes first: a horizontal scroll bar that comes or goes alters the client height from
  // which the rows are counted.
  FitColumnsToClientWidth(-1, true);
  UpdateRowCount();
}

void TI_CustomDBGrid::CreateWnd() {
  TI_CustomGrid::CreateWnd();
  // One strip for the grid's life: a new window of the grid keeps it.
  if (!clipPopup_) {
    clipPopup_ = new TDBClipPopup(this);
    clipPopup_->OnButtonClick = [this](TObject* button) {
      const int mark = TDBClipPopup::MarkOfButton(button);
      // -2 stands for no mark and is ignored. Other marks are passed on one higher, so -1 becomes
      // 0 and 0 becomes 1.
      if (mark != -2) DoClipButtonClick(mark + 1);
    };
  }
  // Without a window the row count assumed a single visible row; now the real height is known.
  UpdateRowCount();
  UpdateActive();
}

void TI_CustomDBGrid::Loaded() {
  TI_CustomGrid::Loaded();
  if (columns_->Count() >= 2) {
    const int w = columns_->Items(0)->Width();
    columns_->Items(0)->SetWidth(DefaultColWidth() - 1);
    columns_->Items(0)->SetWidth(w);
  }
  // Layouts asked for during loading were skipped by RebuildLayout, so the first real one is made
  // here.
  LayoutChanged();
}

// ---- The data link's notifications ----------------------------------------------------------------

TField* TGridDataLink::Fields(int i) const {
  TDataSet* ds = DataSet();
  // Gives null for a closed link, an index outside the map, a column without a field (-1) and an
  // entry beyond the data set's present fields. Callers must therefore test the result.
  if (!ds || i < 0 || i >= FieldCount() || fieldMap_[i] < 0 || fieldMap_[i] >= ds->FieldCount())
    return nullptr;
  return ds->Fields(fieldMap_[i]);
}

// This and the following methods pass the data set's events on to the grid, which decides what to
// redraw or rebuild.
void TGridDataLink::ActiveChanged() { grid_->DataLinkActiveChanged(Active()); }
void TGridDataLink::DataSetChanged() { grid_->DataChanged(); }
void TGridDataLink::DataSetScrolled(int distance) { grid_->ScrollRows(distance); }
void TGridDataLink::LayoutChanged() { grid_->LayoutChanged(); }
void TGridDataLink::RecordChanged(TField* field) { grid_->RecordChanged(field); }
void TGridDataLink::EditingChanged() { grid_->EditingChanged(); }
void TGridDataLink::UpdateData() {
  // Writing the text to the field can make the data set ask for the data again; the flag ends that
  // circle.
  if (inUpdateData_) return;
  inUpdateData_ = true;
  try {
    grid_->UpdateData();
  } catch (...) {
    inUpdateData_ = false;
    throw;
  }
  inUpdateData_ = false;
}
void TGridDataLink::CheckBrowseMode() { grid_->UpdateCellData(); }

void TI_CustomDBGrid::DataLinkActiveChanged(bool active) {
  // The editor is hidden before the layout drops its fields, and shown again after the layout,
  // when its cell exists.
  if (!active) HideEditor();
  bookmarks_->LinkActive(active);
  LayoutChanged();
  if (active && options_.Contains(dgAlwaysShowEditor)) ShowEditor();
}

void TI_CustomDBGrid::DataChanged() {
  // Nothing is lost without a window, because CreateWnd updates the row count and current row
  // itself.
  if (!HandleAllocated()) return;
  UpdateRowCount();
  UpdateActive();
  // A text the user has changed but not yet stored must not be overwritten by the field's value.
  if (EditorMode() && !dataLink_->IsModified()) InvalidateEditor();
  Invalidate();
}

void TI_CustomDBGrid::RecordChanged(TField*) {
  if (!HandleAllocated()) return;
  InvalidateCurrentRow();
  if (EditorMode() && !dataLink_->IsModified()) InvalidateEditor();
}

void TI_CustomDBGrid::EditingChanged() {
  // Grid column 0 is the indicator just when dgIndicator is set; without it there is no state
  // picture to repaint.
  if (HandleAllocated() && options_.Contains(dgIndicator)) InvalidateCell(0, Row());
}

void TI_CustomDBGrid::UpdateData() {
  if (!dataLink_->IsModified()) return;
  TColumn* c = SelectedColumn();
  TField* f = c ? c->GetField() : nullptr;
  TDataSet* ds = dataLink_->DataSet();
  // Text reaches the field only while the data set is in edit or insert state, since a field
  // refuses a value in browse state.
  if (f && ds && (ds->State() == dsEdit || ds->State() == dsInsert)) f->SetText(editText_);
}

void TI_CustomDBGrid::Dispatch(TMessage& m) {
  if (DrawingMessage(m)) return;
  if (m.Msg == kDeferredLayoutMessage) {
    // An earlier rebuild may already have done the work, in which case the message has no effect.
    // If the layout is still locked, the request stays pending for EndLayout.
    if (layoutPending_) LayoutChanged();
    return;
  }
  switch (m.Msg) {
    case WM_TIMER:
      if (m.WParam == 174) {
        HideSearchHint();
        return;
      }
      break;
    case WM_EDIT_ERROR:
      // The search balloon's own time ran out.
      if (m.WParam == 0) {
        HideSearchHint();
        return;
      }
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_KILLFOCUS:
      CloseClipPopup();
      break;
    case CM_CANCELMODE:
      // The strip stays open when the message names the grid itself.
      if (reinterpret_cast<TControl*>(m.LParam) != this) CloseClipPopup();
      break;
    case CM_MOUSELEAVE:
      // The message also arrives for child controls, with the child in LParam; those do not count
      // as leaving the grid.
      if (m.LParam == 0 || reinterpret_cast<TControl*>(m.LParam) == this) {
        // The strip is the grid's own: going over it is no leaving.
        POINT p{};
        GetCursorPos(&p);
        RECT strip{};
        // ClipPopupOpen is tested first, so the strip's window is not touched while it is closed.
        if (!(ClipPopupOpen() && GetWindowRect(clipPopup_->Handle(), &strip) && PtInRect(&strip, p)))
          CloseClipPopup();
        HideSearchHint();
        hotTitle_ = -1;
        DoColumnComment(161, nullptr);
      }
      break;
    case WM_DESTROY:
      FreeSearchHint();
      break;
    // The casts to short keep coordinates signed, so a position left of or above the client area
    // stays negative.
    case WM_MOUSEHOVER:
      // Asked for by whoever wants OnCellHover (TrackMouseEvent); the grid asks for nothing.
      DoCellHover(static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam)));
      break;
    default:
      break;
  }
  // Messages that leave the switch by break still get their normal handling here; those answered
  // by return do not.
  TI_CustomGrid::Dispatch(m);
}

// ---- Marks ----------------------------------------------------------------------------------------

TBookmark TBookmarkList::CurrentBookmark() {
  // Checked first so that a closed data set raises the grid's own message.
  if (!grid_->DataLink()->Active()) throw EInvalidGridOperation(kDataSetClosed);
  return grid_->DataLink()->DataSet()->GetBookmark();
}

bool TBookmarkList::Find(TBookmark item, int& index) {
  // The same row is often asked for several times in a row, so the last answer is kept, also when
  // it was "not found". It must not outlive a change of items_.
  if (cacheValid_ && cacheItem_ == item) {
    index = cacheIndex_;
    return cacheFound_;
  }
  TDataSet* ds = grid_->DataLink()->DataSet();
  index = -1;
  // The data set compares bookmarks by meaning; without one, just equal values match. The loop
  // runs to the end, so the last match gives the index.
  for (int i = 0; i < Count(); ++i)
    if (ds ? ds->CompareBookmarks(items_[i], item) == 0 : items_[i] == item) index = i;
  cacheItem_ = item;
  cacheIndex_ = index;
  cacheFound_ = index >= 0;
  cacheValid_ = true;
  return cacheFound_;
}

int TBookmarkList::IndexOf(TBookmark item) {
  int i = -1;
  Find(item, i);
  return i;
}

bool TBookmarkList::CurrentRowSelected() {
  int i = -1;
  return Find(CurrentBookmark(), i);
}

// items_ and labels_ run in parallel: entry i of one belongs to entry i of the other, so both are
// always extended or shortened together.
void TBookmarkList::SetCurrentRowSelected(bool v) {
  const TBookmark b = CurrentBookmark();
  int i = -1;
  const bool found = Find(b, i);
  if (found == v) return;
  if (v) {
    // The default label stands unless the handler replaces it.
    AnsiString label = "Merker";
    if (grid_->OnGetBookMarkString) grid_->OnGetBookMarkString(label);
    items_.push_back(b);
    labels_.push_back(label);
  } else {
    items_.erase(items_.begin() + i);
    labels_.erase(labels_.begin() + i);
  }
  Changed();
  grid_->InvalidateCurrentRow();
  if (grid_->OnMarksChanged) grid_->KeepScrollPosition([this] { grid_->OnMarksChanged(grid_); });
}

void TBookmarkList::Clear() {
  // An empty list returns early, without a repaint.
  if (items_.empty()) return;
  items_.clear();
  labels_.clear();
  Changed();
  grid_->selecting_ = false;
  if (grid_->HandleAllocated()) grid_->Invalidate();
}

void TBookmarkList::Delete() {
  TDataSet* ds = grid_->DataLink()->DataSet();
  if (!ds || items_.empty()) return;
  // Controls are off while the data set jumps from record to record. Each path, the failing one
  // too, turns them on again, since the calls are counted.
  ds->DisableControls();
  try {
    // Runs from the end, so erasing an entry does not shift those still to come. If a deletion
    // throws, marks already handled are gone and the rest remain.
    for (int i = Count() - 1; i >= 0; --i) {
      // A mark whose record is gone (deleted, filtered out) is only dropped.
      if (ds->BookmarkValid(items_[i])) {
        ds->GotoBookmark(items_[i]);
        ds->Delete();
      }
      items_.erase(items_.begin() + i);
      labels_.erase(labels_.begin() + i);
      Changed();
    }
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

// Drops marks whose records no longer exist and tells whether there were any. The records
// themselves are not touched, and without a data set the marks stay.
bool TBookmarkList::Refresh() {
  TDataSet* ds = grid_->DataLink()->DataSet();
  if (!ds) return false;
  bool dropped = false;
  for (int i = Count() - 1; i >= 0; --i)
    if (!ds->BookmarkValid(items_[i])) {
      items_.erase(items_.begin() + i);
      labels_.erase(labels_.begin() + i);
      dropped = true;
    }
  if (dropped) {
    Changed();
    if (grid_->HandleAllocated()) grid_->Invalidate();
  }
  return dropped;
}

void TBookmarkList::LinkActive(bool v) {
  // Marks are cleared on the change from open to closed, because bookmarks do not survive the
  // closing of their data set. Repeated notifications of a closed link do nothing.
  if (!v && linkActive_) Clear();
  linkActive_ = v;
}

}  // namespace IDBGrids
