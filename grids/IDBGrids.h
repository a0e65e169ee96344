// The data-aware grid: the records of a data set (through a data source) in rows, its fields
// in columns, with an in-place editor, marked records and per-column settings. The grid reads
// the data set only through its data link: a window of records around the current one, one
// grid row per record of the window (docs/architecture.md, "The data-aware grid").
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "grids/IGrids.h"
#include "platform/db/DB.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

class TDBClipPopup;
class TI_MessageWindow;
class TChangeLink;
struct THintInfo;

namespace IDBGrids {

using IGrids::TI_CustomGrid;

enum TDBGridOption {
  dgEditing,
  dgAlwaysShowEditor,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgMultiSelect,
  dgMarker,
  dgTitleClicked,
  dgUserRowHeight,
  dgRowSizing,
  dgHighlightRow,
  dgFlatButtons,
  dgCompleteLines,
  dgAutoSize
};
using TDBGridOptions = TSmallSet<TDBGridOption>;
enum TColumnIndexStyle { idxNone, idxAscending, idxDescending };
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
enum TDBGridColumnsState { csDefault, csCustomized };
// Input method settings of a column (stored; nothing here acts on them).
enum TImeMode {
  imDisable,
  imClose,
  imOpen,
  imDontCare,
  imSAlpha,
  imAlpha,
  imHira,
  imSKata,
  imKata,
  imChinese,
  imSHanguel,
  imHanguel
};

// The options a new grid has (3325), and with a Korean system locale (3327).
constexpr TDBGridOptions kDefaultOptions{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                                         dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
// The defaults for the system locale's language (platform/win/Locale.h).
TDBGridOptions DefaultOptions();

// Widths of the fixed leading columns.
constexpr int kIndicatorWidth = 12;
constexpr int kMarkerWidth = 14;
// Most columns a grid shows.
constexpr int kMaxColumns = 256;

class TI_CustomDBGrid;
class TColumn;
class TDBGridColumns;

// ---- Pure rules -----------------------------------------------------------------------------------

// The options stored for a requested value, and the base grid's options they give.
TDBGridOptions NormalizeOptions(TDBGridOptions Value, TGridOptions& Base);
// FixedCols for Requested frozen data columns (negative: none) with Offset fixed columns in
// front and ColCount columns in all: at least one data column stays scrollable.
int FrozenFixedCols(int Requested, int Offset, int ColCount);
// "S F": an integer size and a factor with the locale's decimal separator; false (nothing
// set) when either is missing or unreadable.
bool ParseAdjustGrid(const AnsiString& Text, int& Size, long double& Factor);
// The scaled font size: Max(S, Floor(F * Max(S, Floor(S * 96 / PPI)))).
int AdjustedFontSize(int Size, long double Factor, int PixelsPerInch);
// A width text of the rebuild event: N > 0 percent of ClientWidth, N < 0 -N pixels, 0 (or
// unreadable) with a text the text's pixel width (TextWidth), an empty text -1 (no width).
int RebuildColumnWidth(const AnsiString& WidthText, int ClientWidth,
                       const std::function<int(const AnsiString&)>& TextWidth);

// ---- Input rules ----------------------------------------------------------------------------------

// The search text after the typed Key: Backspace removes the last character, a blank or a
// character from '*' (42) upward is appended; every other key leaves it as it is.
AnsiString NextSearchText(const AnsiString& Current, char Key);
// The value a search text gives for a field of Type (Null: nothing to search); FirstCharUpper
// makes the first letter of a string upper case (ASCII only) and keeps at most 51
// characters. A Boolean text that is none raises EVariantError.
Variant SearchValueFor(TFieldType Type, const AnsiString& Text, bool FirstCharUpper);
// The sort marker a click on an indexed title gives: with Cycle none, ascending,
// descending, ascending ...; without it always descending.
TColumnIndexStyle NextIndexStyle(TColumnIndexStyle Current, bool Cycle);
// Whether a Shift step of Direction leaves a record still marked: false when it goes back
// toward the anchor (Compare: the record left against the anchor, as CompareBookmarks).
bool SelectionKeepsRecord(int Compare, int Direction);
// Milliseconds the search balloon and its timer live (tests shorten it).
extern int SearchHintDelay;

// ---- Columns --------------------------------------------------------------------------------------

class TColumnTitle : public TPersistent {
 public:
  explicit TColumnTitle(TColumn* Column);
  ~TColumnTitle() override;
  AnsiString ClassName() const override { return "TColumnTitle"; }
  TColumn* Column() const { return column_; }

  AnsiString Caption() const;
  virtual void SetCaption(const AnsiString& Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TFont* Font();
  void SetFont(TFont* Value) { Font()->Assign(*Value); }
  virtual void RestoreDefaults();
  void Assign(TPersistent* Source) override;
  bool CaptionStored() const { return !caption_.empty(); }
  bool ColorStored() const { return colorAssigned_; }
  bool FontStored() const { return fontAssigned_; }

 private:
  friend class TColumn;
  friend class TDBGridColumns;
  void RefreshDefaultFont();
  TColumn* column_;
  AnsiString caption_;
  TAlignment alignment_ = taLeftJustify;
  TColor color_ = clBtnFace;
  bool colorAssigned_ = false, fontAssigned_ = false;
  TFont font_;
  bool refreshingFont_ = false;
};

class TColumn : public TCollectionItem {
 public:
  explicit TColumn(TCollection* Collection);
  ~TColumn() override;
  AnsiString ClassName() const override { return "TColumn"; }
  TI_CustomDBGrid* Grid() const;

  // The field by FieldName in the grid's data set, looked up when asked.
  TField* GetField();
  TField* Field() { return GetField(); }
  virtual void SetField(TField* Value);
  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& Value);
  // A customized column (made by the user or a stream), not one made from the fields.
  bool Persistent() const { return persistent_; }

  TAlignment Alignment() const { return alignmentAssigned_ ? alignment_ : taLeftJustify; }
  virtual void SetAlignment(TAlignment Value);
  TColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TColumnButtonStyle v) { buttonStyle_ = v; }
  TColor Color() const;
  void SetColor(TColor Value);
  int DropDownRows() const { return dropDownRows_; }
  void SetDropDownRows(int v) { dropDownRows_ = v; }
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool v) { expanded_ = v; }
  TFont* Font();
  void SetFont(TFont* Value) { Font()->Assign(*Value); }
  TImeMode ImeMode() const { return imeMode_; }
  virtual void SetImeMode(TImeMode v) { imeMode_ = v; }
  const AnsiString& ImeName() const { return imeName_; }
  virtual void SetImeName(const AnsiString& v) { imeName_ = v; }
  TStrings* PickList();
  void SetPickList(TStrings* Value);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* v) { popupMenu_ = v; }
  bool ReadOnly() const;
  virtual void SetReadOnly(bool Value);
  TColumnTitle* Title() const { return title_.get(); }
  int FocusWidth() const { return focusWidth_; }
  virtual void SetFocusWidth(int v) { focusWidth_ = v; }
  // -1 (with column lines, or without a grid) or 0 while the column is not showing.
  int Width();
  virtual void SetWidth(int Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool Showing() const { return visible_; }
  int DefaultWidth();

  TColumnIndexStyle IndexStyle() const { return indexStyle_; }
  void SetIndexStyle(TColumnIndexStyle v);
  bool Indexed() const { return indexed_; }
  void SetIndexed(bool v) { indexed_ = v; }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v);
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& v);
  int Tag() const { return tag_; }
  void SetTag(int v) { tag_ = v; }
  bool Resize() const { return resize_; }
  void SetResize(bool v) { resize_ = v; }
  const AnsiString& Comment() const { return comment_; }
  void SetComment(const AnsiString& v) { comment_ = v; }
  bool WordBreak() const { return wordBreak_; }
  void SetWordBreak(bool v);

  virtual TColumnTitle* CreateTitle();
  virtual void RestoreDefaults();
  void Assign(TPersistent* Source) override;
  AnsiString DisplayName() const override;
  bool WidthStored() const { return widthAssigned_; }

 private:
  friend class TDBGridColumns;
  friend class TI_CustomDBGrid;
  friend class TColumnTitle;
  void Repaint();
  TField* field_ = nullptr;
  bool fieldLooked_ = false;
  AnsiString fieldName_;
  bool persistent_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool alignmentAssigned_ = false;
  TColumnButtonStyle buttonStyle_ = cbsAuto;
  TColor color_ = clWindow;
  bool colorAssigned_ = false;
  int dropDownRows_ = 7;
  bool expanded_ = true;
  TFont font_;
  bool fontAssigned_ = false;
  bool refreshingFont_ = false;
  TImeMode imeMode_ = imDontCare;
  AnsiString imeName_;
  std::unique_ptr<TStringList> pickList_;
  TPopupMenu* popupMenu_ = nullptr;
  bool readOnly_ = false;
  std::unique_ptr<TColumnTitle> title_;
  int focusWidth_ = 0;
  int width_ = 0;
  bool widthAssigned_ = false;
  bool visible_ = true;
  TColumnIndexStyle indexStyle_ = idxNone;
  bool indexed_ = false;
  int itemIndex_ = -1;
  AnsiString displayFormat_;
  int tag_ = 0;
  bool resize_ = true;
  AnsiString comment_;
  bool wordBreak_ = false;
};

// Caption and width text the rebuild event gives per field.
struct TCallBackRebuildColRC {
  AnsiString Caption;
  AnsiString Width;
};
using TRebuildColumnEvent = std::function<void(TField* Field, TCallBackRebuildColRC& Info)>;

class TDBGridColumns : public TCollection {
 public:
  explicit TDBGridColumns(TI_CustomDBGrid* Grid);
  AnsiString ClassName() const override { return "TDBGridColumns"; }
  TI_CustomDBGrid* Grid() const { return grid_; }
  TColumn* Items(int Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }
  TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
  TDBGridColumnsState State() const;
  void SetState(TDBGridColumnsState v);
  // Default columns from the data set's fields (clears the collection first).
  void RebuildFromFields();
  void RestoreDefaults();
  void RebuildColumns();
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* Item) override;
  TRebuildColumnEvent OnRebuildColumn;
  // The user column files were read.
  bool UserColumnsLoaded() const { return userColumnsLoaded_; }
  void SetUserColumnsLoaded(bool v) { userColumnsLoaded_ = v; }
  // Reads the grid's user column files (grids/IDBGridUserColumns): once, or again with Force.
  void LoadUserColumns(bool Force);
  // Merges a column stream; false when it is not a valid one (the columns stay as they were).
  bool MergeStoredColumns(TStream* Stream);

 private:
  TI_CustomDBGrid* grid_;
  bool userColumnsLoaded_ = false;
};

// The root of a column file: its one published property is the columns.
class TColumnsWrapper_ : public TComponent {
 public:
  explicit TColumnsWrapper_(TComponent* AOwner);
  AnsiString ClassName() const override { return "TColumnsWrapper_"; }
  TDBGridColumns* Columns() const { return columns_; }
  void SetColumns(TDBGridColumns* v) { columns_ = v; }

 private:
  TDBGridColumns* columns_ = nullptr;
};

// ---- Data link ----------------------------------------------------------------------------------

class TGridDataLink : public TDataLink {
 public:
  explicit TGridDataLink(TI_CustomDBGrid* Grid) : grid_(Grid) {}
  TI_CustomDBGrid* Grid() const { return grid_; }
  // The field map: grid data column -> field index (-1 no field).
  void ClearMapping() { fieldMap_.clear(); }
  void AddMapping(int FieldIndex) { fieldMap_.push_back(FieldIndex); }
  int FieldCount() const { return static_cast<int>(fieldMap_.size()); }
  TField* Fields(int I) const;
  bool DefaultFields() const { return defaultFields_; }
  void SetDefaultFields(bool v) { defaultFields_ = v; }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void EditingChanged() override;
  void UpdateData() override;
  void CheckBrowseMode() override;

 private:
  friend class TI_CustomDBGrid;
  TI_CustomDBGrid* grid_;
  std::vector<int> fieldMap_;
  bool defaultFields_ = true;
  bool inUpdateData_ = false;
};

// ---- Marks ----------------------------------------------------------------------------------------

class TBookmarkList {
 public:
  explicit TBookmarkList(TI_CustomDBGrid* Grid) : grid_(Grid) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TBookmark Items(int Index) const { return items_.at(Index); }
  const std::vector<AnsiString>& Labels() const { return labels_; }
  // The current record is marked (EInvalidGridOperation while the link is inactive).
  bool CurrentRowSelected();
  void SetCurrentRowSelected(bool Value);
  // Index of the mark of Item (the last equal one), -1 when not marked.
  bool Find(TBookmark Item, int& Index);
  int IndexOf(TBookmark Item);
  void Clear();
  // Deletes the marked records that still exist; stale marks are only dropped.
  void Delete();
  // Drops the marks whose records are gone; true when any was dropped.
  bool Refresh();
  void LinkActive(bool Value);

 private:
  TBookmark CurrentBookmark();
  void Changed() { cacheValid_ = false; }
  TI_CustomDBGrid* grid_;
  std::vector<TBookmark> items_;
  std::vector<AnsiString> labels_;
  TBookmark cacheItem_ = 0;
  int cacheIndex_ = -1;
  bool cacheFound_ = false, cacheValid_ = false;
  bool linkActive_ = false;
};

// ---- Editor ---------------------------------------------------------------------------------------

// The drop-down list of a pick-list editor: typing searches by prefix (reset after 2000 ms,
// at most 32 characters).
class TPopupListbox : public TInplacePickList {
 public:
  explicit TPopupListbox(TComponent* AOwner);
  AnsiString ClassName() const override { return "TPopupListbox"; }
  // The index the typed text Key leads to (prefix search, case-insensitive).
  int SearchIndex(char Key, DWORD Time);

 protected:
  void KeyPress(char& Key) override;

 private:
  AnsiString searchText_;
  DWORD searchTime_ = 0;
};

// The grid's list editor: the column's font and drop-down rows, its pick list in a
// TPopupListbox, and the ellipsis reporting to the grid's OnEditButtonClick.
class TDBGridInplaceEdit : public TInplaceEditList {
 public:
  explicit TDBGridInplaceEdit(TComponent* AOwner);
  AnsiString ClassName() const override { return "TDBGridInplaceEdit"; }
  // A chosen item first puts the record into editing, which reloads the cell; then it
  // becomes the text.
  void CloseUp(bool Accept) override;
  void DoEditButtonClick() override;

 protected:
  TCustomListBox* CreatePickList() override;
  void UpdateContents() override;
};

// ---- Events ---------------------------------------------------------------------------------------

using TGridEditorLocate =
    std::function<void(TDataSet* const DataSet, const AnsiString& KeyFields, const Variant& KeyValues,
                       TLocateOptions Options, bool& Locate, AnsiString& ASearchcaption)>;
using TGridEditorGetConvert = std::function<void(TDataSet* const DataSet, AnsiString& ShowValues,
                                                 AnsiString& KeyValues, TField* SelectedField)>;
using TBeforeHint = std::function<void(TField* const Field, AnsiString& Text)>;
using TDrawColumn = std::function<void(TDataSet* DataSet, TCanvas* const ACanvas, TColumn* Column)>;
using TDrawColumn2 = std::function<void(TDataSet* DataSet, TCanvas* const ACanvas, TColumn* Column,
                                        TRect ARect, TGridDrawState State)>;
using TDrawTextFormat = std::function<void(TField* Field, AnsiString& Text)>;
using TDrawRichText = std::function<void(TCanvas* const ACanvas, TField* const Field, TRect ARect,
                                         AnsiString& Text, bool& Draw, const TGridDrawState AState)>;
using TDrawSlideText = std::function<void(TObject* Sender, TCanvas* const ACanvas, TField* const Field,
                                          const TRect& ARect, const AnsiString& AText,
                                          const TGridDrawState AState, bool IsTopText, const TRect& OrgRect)>;
using TDBGridDrawCompleteEvent = std::function<void(TObject* Sender, TCanvas* Canvas, TRect ARect,
                                                    bool Selected, int ARow, bool& DefaultDrawing)>;
using TDBGridUpdMessageEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, TRect ARect, const AnsiString& UpdateMessage)>;
using TDragTextEvent = std::function<void(AnsiString& Text)>;
using TDoubleClickEvent2 = std::function<void(int X, int Y)>;
using TGetBookMarkString = std::function<void(AnsiString& Text)>;
using TDBGridClipEvent = std::function<void(TObject* Sender, int X, int Y, bool& Show)>;
using TDBGridCommentEvent = std::function<void(TObject* Sender, int Mode, TColumn* Column)>;
using TDrawDataCellEvent =
    std::function<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;
using TDrawColumnCellEvent = std::function<void(TObject* Sender, const TRect& Rect, int DataCol,
                                                TColumn* Column, TGridDrawState State)>;
using TDBGridClickEvent = std::function<void(TColumn* Column)>;
using TCellHoverEvent =
    std::function<void(TObject* Sender, TDataLink* Link, TField* Field, const TRect& Rect)>;
using TCellHintEvent = std::function<void(TObject* Sender, TField* Field, bool& Show)>;
using TDataEdgeEvent = std::function<void(TObject* Sender, bool Eof, bool& Handled)>;

// ---- The grid -------------------------------------------------------------------------------------

class TI_CustomDBGrid : public TI_CustomGrid {
 public:
  explicit TI_CustomDBGrid(TComponent* AOwner);
  ~TI_CustomDBGrid() override;
  AnsiString ClassName() const override { return "TI_CustomDBGrid"; }

  // ---- Data
  TDataSource* DataSource() const { return dataLink_->DataSource(); }
  TDataSource* GetDataSource() const { return DataSource(); }
  void SetDataSource(TDataSource* Value);
  TGridDataLink* DataLink() const { return dataLink_.get(); }
  TDBGridColumns* Columns() const { return columns_.get(); }
  TBookmarkList* SelectedRows() const { return bookmarks_.get(); }
  TField* SelectedField();
  int SelectedIndex() const;
  void SetSelectedIndex(int Value);
  TColumn* SelectedColumn();
  void SelectColumnOfField(TField* Field);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  TFont* TitleFont() { return &titleFont_; }
  void SetTitleFont(TFont* v) { titleFont_.Assign(*v); }

  // ---- Options and layout
  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions Value);
  int IndicatorOffset() const { return indicatorOffset_; }
  int TitleOffset() const { return titleOffset_; }
  int FrozenCols();
  void SetFrozenCols(int Value);
  void SetDefaultRowHeight(int Value);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* Value);
  TImageList* GridImages() const { return gridImages_.get(); }
  TPopupMenu* PopupTitle() const { return popupTitle_; }
  void SetPopupTitle(TPopupMenu* v) { popupTitle_ = v; }
  bool AutoSearch() const { return autoSearch_; }
  void SetAutoSearch(bool v) { autoSearch_ = v; }
  bool FirstCharUpperAdress() const { return firstCharUpper_; }
  void SetFirstCharUpperAdress(bool v) { firstCharUpper_ = v; }
  bool UseCustomizeDialog() const { return useCustomizeDialog_; }
  void SetUseCustomizeDialog(bool v) { useCustomizeDialog_ = v; }
  // Write-only: font scaling ("size factor") and one font name for every grid font.
  void SetAdjustGrid(const AnsiString& Value);
  void SetGlobalFontName(const AnsiString& Value);
  const AnsiString& ColumnFileKey() const { return columnFileKey_; }
  void SetColumnFileKey(const AnsiString& v) { columnFileKey_ = v; }
  bool ShowCornerButton() const { return showCornerButton_; }
  void SetShowCornerButton(bool v) { showCornerButton_ = v; }
  bool ShowInactiveSelection() const { return showInactiveSelection_; }
  void SetShowInactiveSelection(bool v) { showInactiveSelection_ = v; }
  bool Operational() const { return operational_; }
  void SetOperational(bool v);
  bool CycleIndexStyle() const { return cycleIndexStyle_; }
  void SetCycleIndexStyle(bool v) { cycleIndexStyle_ = v; }
  int FirstColumnMaxWidth() const { return firstColumnMaxWidth_; }
  void SetFirstColumnMaxWidth(int v) { firstColumnMaxWidth_ = v; }
  bool ShowRecordNumbers() const { return showRecordNumbers_; }
  void SetShowRecordNumbers(bool v) { showRecordNumbers_ = v; }
  bool AltHighlight() const { return altHighlight_; }
  void SetAltHighlight(bool v) { altHighlight_ = v; }
  // The first-column rule: the smaller of FirstColumnMaxWidth and DefaultRowHeight.
  void ApplyFirstColumnMaxWidth();

  void BeginLayout();
  void EndLayout();
  bool LayoutLocked() const { return layoutLock_ > 0; }
  TGridCoord MouseCoord(int X, int Y) { return TCustomGrid::MouseCoord(X, Y); }
  void InvalidateCurrentRow();

  // ---- Events
  std::function<void(TObject*)> OnColEnter, OnColExit, OnEditButtonClick, OnAfterEndLayout,
      OnAfterCustomizeDialog, OnMarksChanged, OnClipButtonClick;
  TDBGridClickEvent OnCellClick, OnTitleClick;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawColumnCellEvent OnDrawColumnCell;
  TGridEditorLocate OnLocate;
  TGridEditorGetConvert OnEditorGetConvert;
  TBeforeHint OnBeforeHint;
  TDrawColumn OnDrawColumn;
  TDrawColumn2 OnDrawColumn2;
  TDrawTextFormat OnDrawTextFormat;
  TDrawRichText OnDrawRichText;
  TDrawSlideText OnDrawSlideText;
  TDBGridDrawCompleteEvent OnDrawCompleteLine;
  TDBGridUpdMessageEvent OnPaintEmptyMessage;
  TDragTextEvent OnGetDragText;
  TDoubleClickEvent2 OnDoubleClick2;
  TGetBookMarkString OnGetBookMarkString;
  TDBGridClipEvent OnClipClick;
  TDBGridCommentEvent OnColumnComment;
  TCellHoverEvent OnCellHover;
  TCellHintEvent OnCellHint;
  TDataEdgeEvent OnDataEdge;

  // ---- Overrides of the grid base
  bool CanMoveColumn(int ToIndex) override;
  void DrawColumnTitle(TCanvas* Canvas, int DataCol, TPoint& Extent, bool Draw, bool Buffered, bool Pressed,
                       const TRect& Rect, int Level) override;
  int GetTitleFrameStyle() override;
  int RawToDataColumn(int Col) override { return Col - indicatorOffset_; }
  bool GetFlatButtons() override { return options_.Contains(dgFlatButtons); }
  void TitleClicked(TShiftState Shift, int Col) override;
  void BuildDragImage(int Col, int Row, std::unique_ptr<TDragImageList>& ImageList) override;
  bool IsScalableColumn(int Col) override;
  bool CanGroup() override { return false; }
  // esEllipsis for a column asking for the button, esPickList for a modifiable column with
  // a pick list.
  TEditStyle GetEditStyle(int ACol, int ARow) override;

  // ---- Own virtual operations, in slot order
  virtual void InternalLayout();
  virtual bool IsCellHighlighted(int DataCol, int DataRow, const AnsiString& Value, TGridDrawState State);
  virtual void LayoutChanged();
  virtual void DataLinkActiveChanged(bool Active);
  virtual void DoColumnComment(int Mode, TColumn* Column);
  virtual void ScrollRows(int Distance);
  virtual void ApplyColumnWidths();
  virtual void DoClipButtonClick(int Button);
  // The grid's one mark strip, made with its first window (nullptr before).
  TDBClipPopup* ClipPopup() const { return clipPopup_; }
  // Fills the strip with the labels of the first marks, at most 20.
  void FillClipPopup();
  virtual bool IsOperational();

  // ---- Mouse, keys, marks and typed search
  // One record on (or back) with the marks of a Shift selection; Down appends at the end
  // of an editable data set, the wheel (MayAppend false) never does.
  virtual void NextRow(bool Select, TShiftState Shift, bool MayAppend = true);
  virtual void PriorRow(bool Select, TShiftState Shift);
  virtual void DoSelection(bool Select, int Direction, TShiftState Shift);
  // Drops every mark and ends a Shift selection.
  void ClearSelection();
  void OpenClipPopup();
  void CloseClipPopup();
  bool ClipPopupOpen() const;
  bool CornerButtonPressed() const { return cornerPressed_; }
  // Typed search in the selected column: Key as typed, Text a ready search text (pasted).
  virtual void IncrementalSearch(char Key, const AnsiString& Text);
  void HideSearchHint();
  TI_MessageWindow* SearchHint() const { return searchHint_; }
  // The text being searched for (empty while no search is shown).
  const AnsiString& SearchText() const { return searchText_; }
  // The column selector for the grid and its ColumnFileKey; afterwards the grid is set anew.
  void OpenColumnSelector();
  // The grid column whose title the mouse is over (-1 none).
  int HotTitle() const { return hotTitle_; }
  // The grid column the last typed search ran in, one for all grids (-1 none).
  static int LastSearchColumn();
  // Runs Change with the current record kept on its screen row afterwards (or the record
  // above it, or the first record when both are gone).
  void KeepScrollPosition(const std::function<void()>& Change);

  // The text of the current record's cell of Column (DisplayFormat applied).
  virtual AnsiString GetCellText(TColumn* Column);

  // ---- Drawing
  // Writes a cell's text: one clipped line on a solid brush, else through the shared
  // off-screen bitmap with the system's text drawing (word break and end ellipsis with
  // WordBreak). DX, DY: the offsets from the left and top.
  void WriteCellText(TCanvas* Canvas, const TRect& Rect, int DX, int DY, const AnsiString& Text,
                     TAlignment Alignment, bool RightToLeft, bool WordBreak);
  // Slide text: a band above each row for the slide-text fields, drawn by OnDrawSlideText;
  // on only with the handler and a size delta times base height above 0.
  int SlideTextSizeDelta() const { return slideTextSizeDelta_; }
  void SetSlideTextSizeDelta(int v) { slideTextSizeDelta_ = v; }
  int SlideTextMargin() const { return slideTextMargin_; }
  void SetSlideTextMargin(int v) { slideTextMargin_ = v; }
  int SlideTextBaseHeight() const { return slideTextBaseHeight_; }
  void SetSlideTextBaseHeight(int v) { slideTextBaseHeight_ = v; }
  TStrings* SlideTextFields() { return &slideTextFields_; }
  // The field is one of the slide-text fields (case-insensitive).
  bool IsSlideTextField(const AnsiString& FieldName) const {
    for (int i = 0; i < slideTextFields_.Count(); ++i)
      if (SameText(slideTextFields_[i], FieldName)) return true;
    return false;
  }
  const AnsiString& SlideTextField() const { return slideTextField_; }
  void SetSlideTextField(const AnsiString& v) { slideTextField_ = v; }
  bool SlideTextOn() const;
  // Invalidates grid row Row, to the right edge with complete lines.
  void InvalidateDataRow(int Row);
  // Grid row Row's rectangle as InvalidateDataRow takes it (empty when not on screen).
  TRect DataRowRect(int Row);
  // Runs the rebuild now (the layout lock permitting).
  void RebuildLayout();
  void Dispatch(TMessage& Message) override;

 protected:
  friend class TGridDataLink;
  friend class TColumn;
  friend class TDBGridColumns;
  friend class TBookmarkList;
  friend class TDBGridInplaceEdit;

  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool CellPaintsBackground(int ACol, int ARow, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  bool CanEditShow() override;
  bool CanEditModify() override;
  bool CanEditAcceptKey(char Key) override;
  bool CanGridAcceptKey(Word Key, TShiftState Shift) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  int GetEditLimit() override;
  TInplaceEdit* CreateEditor() override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void ColWidthsChanged() override;
  void TopLeftChanged() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  void Paint() override;
  void CreateWnd() override;
  void Loaded() override;
  void Resize() override;
  void ShowEditor() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Input overrides.
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  TPopupMenu* GetPopupMenu() override;
  void CreateParams(TCreateParams& Params) override;
  void WMPaint(TMessage& Message) override;

  // Data-link notifications.
  void LinkActive(bool Value);
  void DataChanged();
  void EditingChanged();
  void RecordChanged(TField* Field);
  void UpdateData();
  void UpdateRowCount();
  void UpdateActive();
  // Column of grid column Col (nullptr for the fixed ones).
  TColumn* ColumnAt(int GridCol) const;
  void MoveCol(int RawCol, int Direction);
  // The record moves by Distance (selection with Shift).
  void MoveBy(int Distance);
  // Writes the cell being edited into the record (posting stays with the data set).
  void UpdateCellData();
  void PostCell();

 private:
  void InvalidateTitles();
  void DefineFieldMap();
  void ApplyAdjustGrid();
  bool CanApplyFrozen();
  void ApplyFrozen();
  void SetColumnFonts(const std::function<void(TFont*)>& Change);
  int TitleRowHeight();
  int TextHeightOf(TFont* Font, const AnsiString& Text);
  void RecordUpdateDefaults();
  void ImagesChanged();

  // Drawing (IDBGridsPaint.cpp, IDBGridsDraw.cpp).
  bool DrawingMessage(TMessage& Message);
  bool HasFocusForPaint();
  bool InactiveSelection();
  void DrawFixedCell(int Col, int Row, const TRect& Rect, bool Indicator, bool MarkerCol);
  void DrawDataCell(int Col, int Row, const TRect& Rect, TGridDrawState State);
  void FrameFixedCell(TCanvas* Canvas, const TRect& Rect, int Style, int State);
  // Image Index of the grid's images at X, Y in a fixed cell (Cell) filled with FixedColor.
  void DrawFixedCellImage(TCanvas* Canvas, const TRect& Cell, int X, int Y, int Index);
  // The grid's images drawn on a ground of one colour, kept per image and colour until the
  // images change.
  std::map<std::pair<int, COLORREF>, std::unique_ptr<TBitmap>> imageGrounds_;
  std::unique_ptr<TChangeLink> imageGroundsLink_;
  void DrawTitleInto(TCanvas* Canvas, TColumn* Column, TPoint& Extent, bool Draw, bool Pressed,
                     const TRect& Rect);
  void DrawSlideText(TCanvas* Canvas, TColumn* Column, const TRect& Rect, const AnsiString& Text,
                     TGridDrawState State);
  void PaintCompleteLines();
  void PaintEmptyMessage();
  bool FlatBorder();
  void PaintFlatBorder();
  void CellHint(THintInfo* Info, TMessage& Message);
  TStringList slideTextFields_;
  // The double buffer, kept between paints; only the part to paint is drawn and copied.
  std::unique_ptr<TBitmap> paintBuffer_;
  // The buffer holds the whole window as painted (made, grown or bypassed: not until the
  // next paint of the whole client area).
  bool bufferCurrent_ = false;
  // Paints Parts (client pixels) into the buffer.
  void PaintBufferParts(const std::vector<TRect>& Parts);
  // Moves the pixels of the data rows (Area) by Distance rows of Pitch in the buffer, with the
  // strip they uncover; false (nothing done) when the buffer cannot serve.
  bool ScrollRowsInBuffer(int Distance, const TRect& Area, int Pitch, TRect& Uncovered);
  AnsiString slideTextField_;
  int slideTextSizeDelta_ = 0, slideTextMargin_ = 0, slideTextBaseHeight_ = 0;
  // Focus as it was when the paint began (-1: not painting).
  int paintFocus_ = -1;
  // The grid's window has the focus, as its focus messages told (from its last WM_SETFOCUS
  // to the WM_KILLFOCUS or end of that window).
  bool ownFocus_ = false;
  // The current record's row while the cells are painted (-1: not painting them, or no data).
  int paintCurrent_ = -1;
  int CurrentRecordRow();
  // A data cell whose fill was left to its text and is still due (drawing it raised first).
  bool fillDue_ = false;
  // The last colour asked of the device while painting, and its nearest colour there.
  std::pair<COLORREF, COLORREF> solidColor_{CLR_INVALID, CLR_INVALID};
  // The cell whose hint was last answered.
  TGridCoord hintCell_{-1, -1};

  std::unique_ptr<TGridDataLink> dataLink_;
  std::unique_ptr<TDBGridColumns> columns_;
  std::unique_ptr<TBookmarkList> bookmarks_;
  std::unique_ptr<TImageList> gridImages_;
  TFont titleFont_;
  TDBGridOptions options_;
  int indicatorOffset_ = 0, titleOffset_ = 0;
  int frozenCols_ = 0;
  int layoutLock_ = 0;
  bool layoutPending_ = false;
  bool readOnly_ = false;
  bool inColExit_ = false;
  bool userChange_ = false;
  bool layoutFromDataset_ = false;
  bool selecting_ = false;
  int selRow_ = 0;
  int lastSizedColumn_ = -1;
  TImageList* images_ = nullptr;
  TPopupMenu* popupTitle_ = nullptr;
  bool autoSearch_ = false, firstCharUpper_ = false, useCustomizeDialog_ = false;
  AnsiString adjustGrid_, globalFontName_, columnFileKey_;
  bool showCornerButton_ = true, showInactiveSelection_ = true, operational_ = true;
  bool cycleIndexStyle_ = false, showRecordNumbers_ = false, altHighlight_ = false;
  int firstColumnMaxWidth_ = 0;
  TBitmap* offscreen_ = nullptr;
  TDBClipPopup* clipPopup_ = nullptr;
  AnsiString editText_;
  bool destroying_ = false;
  bool rebuilding_ = false, rebuildingWidths_ = false, updatingRows_ = false;
  int syncing_ = 0;
  int rebuildCount_ = 0;
  // Input state.
  void WaitForDoubleClickRelease();
  void DeleteMarkedOrCurrent();
  void DoCellHover(int X, int Y);
  bool HandleTab(bool Back);
  void ShowSearchHintAt(const AnsiString& Text);
  // Hides the balloon and frees it (the grid's window goes).
  void FreeSearchHint();
  std::unique_ptr<TChangeLink> imagesLink_;
  int hotTitle_ = -1;
  TPoint pressPoint_{0, 0};
  bool cornerPressed_ = false;
  TBookmark selectionAnchor_ = 0;
  TI_MessageWindow* searchHint_ = nullptr;
  AnsiString searchText_;
  bool searchTimer_ = false;
  bool commentShown_ = false;

 public:
  // How often the layout was rebuilt (for tests of the layout lock).
  int RebuildCount() const { return rebuildCount_; }
};

// Publishes the grid's properties and events; no behaviour of its own.
class TI_DBGrid : public TI_CustomDBGrid {
 public:
  using TI_CustomDBGrid::TI_CustomDBGrid;
  AnsiString ClassName() const override { return "TI_DBGrid"; }
};

// The texts of the grid's failures.
extern const char* const kTooManyColumns;
extern const char* const kDataSetClosed;

namespace idbgrids {
// The grid's classes and published properties in the registry.
void Initialize();
void Finalize();
}  // namespace idbgrids

}  // namespace IDBGrids
