// The order-position grid: a string grid with second lines whose columns are typed items
// (field name, format, numeric kind, fonts, masks), whose column 0 carries each row's kind
// and marks, with keyboard row operations, a batch mode, its own painting and editor
// choice, and the position-row text (grids/DataGridText.h) as its exchange format.
//
// Row state (the text of cell (0, row)): position 1 the kind (' ', '-', 't', 'a', #$81, 'd',
// '*'), position 2 'h' (hidden detail), position 3 'p'/'g' (red/green top line), position 4
// 'j' (second mark).
#pragma once

// The system headers first: the string lists keep one name for GetObject in every unit.
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/UPositionGrid.h"
#include "editctrls/IFloatEdit.h"
#include "editctrls/UEditTools.h"
#include "grids/_sgrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SharedBitmap.h"

class TDataSet;

namespace DataGrid {

using _sgrids::TGridLine;
using _sgrids::TInplaceEditorKind;
using _sgrids::TInplaceGridEditor;
using UEditTools::deCurrency;
using UEditTools::deFloat;
using UEditTools::deInteger;

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
enum TColumnFormat { cfString, cfNumber, cfDate, cfdblocate, cfcombo, cfcheck };
enum TDataGridOption { dgoAppendRow, dgoInsertRow, dgoDeleteRow };
using TDataGridOptions = TSmallSet<TDataGridOption>;
using TDataGridBookMarkList = std::vector<int>;

// The kind of the row that links an article: its state starts with this byte.
constexpr char kLinkedRowKind = '\x81';
// The private message that runs the external editor of a cell.
constexpr UINT WM_EXTERNALEDITOR = 0x81EA;

// The field names of the positions the host and the module exchange (column 0 aside).
extern const std::vector<AnsiString> PositionFieldNames;
// A class-wide setting the settings object pushes; the grid only keeps it.
void SetDataGridSetting(int Value);
int DataGridSetting();

class TDataGrid;
class TColumn;
class TDataGridColumns;

// The drag pictures of all grids of the process are drawn into one bitmap, the grids'
// off-screen bitmap: the first grid to acquire it makes it, the last to release it frees it.
inline TBitmap* AcquireDragPictureBitmap() { return GridOffscreenBitmap().Acquire(); }
inline void ReleaseDragPictureBitmap() { GridOffscreenBitmap().Release(); }
// The shared bitmap (nullptr while no grid holds it) and how many grids hold it.
inline TBitmap* SharedDragPictureBitmap() { return GridOffscreenBitmap().Bitmap(); }
inline int DragPictureBitmapUsers() { return GridOffscreenBitmap().Users(); }

// ---- Pure rules of display and editing -----------------------------------------------------------

// The kind of a row state: its first character, '' when empty or blank.
AnsiString RowKindOf(const AnsiString& RowState);
// Rows of these kinds are edited as plain text, whatever the column says, and read-only
// columns take input on them.
bool IsFreeTextKind(const AnsiString& Kind);

// The text a data cell shows: formatted by Mask for plain, 'd' and '*' rows (and 't' rows
// when Force), numbers read as 0 when unreadable, dates shown as stored when unreadable.
AnsiString DisplayText(const AnsiString& Text, const AnsiString& Kind, TColumnFormat Format,
                       const AnsiString& Mask, bool Force);
// The label of a dragged row before the hook sees it: "Pos." + pos + ' ' (when pos is not
// empty) + the description, trimmed. The picture shows four blanks before it, and
// "Verschieben.." for an empty label.
AnsiString RowDragLabel(const AnsiString& Pos, const AnsiString& Description);
AnsiString RowDragPictureText(const AnsiString& Label);
// The opening text of the number editor for a deFloat/deCurrency column on an ordinary row.
AnsiString NumberEditorText(const AnsiString& CellText, const AnsiString& EditMask);

// The editor a cell gets and how it is prepared (the part that does not need a window).
struct TEditorChoice {
  TInplaceEditorKind Kind = _sgrids::iekChoice;
  AnsiString Hint;
  bool ReadOnly = false;
  int MaxLength = 0;     // number editor only
  int DropDownRows = 0;  // pick-list editor only
  bool ButtonShown = false;
};
TEditorChoice ChooseEditorFor(const AnsiString& RowKind, TColumnFormat Format, TEditDataType_ NumericKind,
                              bool ColumnReadOnly, bool GridLocked, bool ButtonExists, int PickListCount);

// ---- Columns -------------------------------------------------------------------------------------

class TColumnTitle : public TPersistent {
 public:
  explicit TColumnTitle(TColumn* Column);
  ~TColumnTitle() override;
  AnsiString ClassName() const override { return "TColumnTitle"; }
  TColumn* Column() const { return column_; }

  AnsiString Caption() const;
  virtual void SetCaption(const AnsiString& Value);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  // Follows the grid's font (the column's without grid) until written.
  TFont* Font();
  void SetFont(TFont* Value);
  virtual void RestoreDefaults();
  // Whether streaming keeps the value.
  bool CaptionStored() const;
  bool AlignmentStored() const;
  bool FontStored() const;
  void Assign(TPersistent* Source) override;

 private:
  friend class TColumn;
  TFont* DefaultFont() const;
  void RefreshFont();
  TColumn* column_;
  AnsiString caption_;
  TAlignment alignment_ = taLeftJustify;
  std::unique_ptr<TFont> font_;
};

class TColumn : public TCollectionItem {
 public:
  explicit TColumn(TCollection* Collection);
  ~TColumn() override;
  AnsiString ClassName() const override { return "TColumn"; }
  TDataGrid* Grid() const;

  AnsiString EditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& v);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  bool LimitToList() const { return limitToList_; }
  void SetLimitToList(bool v);
  TAlignment Alignment() const;
  virtual void SetAlignment(TAlignment v);
  TColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TColumnButtonStyle v);
  TColumnFormat Format() const { return format_; }
  void SetFormat(TColumnFormat v);
  TColor Color() const;
  void SetColor(TColor v);
  unsigned DropDownRows() const { return dropDownRows_; }
  void SetDropDownRows(unsigned v);
  TFont* Font();
  void SetFont(TFont* v);
  TStrings* PickList();
  void SetPickList(TStrings* v);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* v);
  bool ReadOnly() const;
  virtual void SetReadOnly(bool v);
  TColumnTitle* Title() const { return title_.get(); }
  void SetTitle(TColumnTitle* v) { title_->Assign(v); }
  AnsiString DisplayMask() const { return displayMask_; }
  virtual void SetDisplayMask(const AnsiString& v);
  // ColWidths of the grid; 10 beyond ColCount or without grid.
  int Width() const;
  void SetWidth(int v);
  AnsiString FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& v);
  bool CheckField() const { return checkField_; }
  void SetCheckField(bool v);
  int NumericDigits() const { return numericDigits_; }
  void SetNumericDigits(int v);
  TEditDataType_ NumericKind() const { return numericKind_; }
  void SetNumericKind(TEditDataType_ v);
  int NumericPrecision() const { return numericPrecision_; }
  void SetNumericPrecision(int v);
  bool ButtonExists() const { return buttonExists_; }
  void SetButtonExists(bool v);
  bool Intern() const { return intern_; }
  void SetIntern(bool v);
  bool Streaming() const { return streaming_; }
  void SetStreaming(bool v);
  int InternalCol() const { return internalCol_; }

  virtual TColumnTitle* CreateTitle();
  virtual void RestoreDefaults();
  // Streaming keeps these only when written and different from what the grid gives.
  bool ColorStored() const;
  bool FontStored() const { return fontAssigned_; }
  bool AlignmentStored() const;
  bool ReadOnlyStored() const;
  void Assign(TPersistent* Source) override;
  AnsiString DisplayName() const override { return fieldName_; }

 private:
  friend class TColumnTitle;
  friend class TDataGrid;
  void Notify() { Changed(false); }
  // The column's font as the grid's font gives it, when not written.
  void RefreshFont();
  AnsiString editMask_;
  int maxLength_ = 0;
  bool limitToList_ = true;
  TAlignment alignment_ = taLeftJustify;
  TColumnButtonStyle buttonStyle_ = cbsAuto;
  TColumnFormat format_ = cfString;
  TColor color_ = clWindow;
  unsigned dropDownRows_ = 7;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TStringList> pickList_;
  TPopupMenu* popupMenu_ = nullptr;
  bool readOnly_ = false;
  std::unique_ptr<TColumnTitle> title_;
  AnsiString displayMask_;
  AnsiString fieldName_;
  bool checkField_ = false;
  int numericDigits_ = 2;
  TEditDataType_ numericKind_ = deCurrency;
  int numericPrecision_ = 2;
  bool buttonExists_ = true;
  bool intern_ = false;
  bool streaming_ = false;
  int internalCol_ = 0;
  bool colorAssigned_ = false, fontAssigned_ = false, alignmentAssigned_ = false, readOnlyAssigned_ = false;
  bool captionAssigned_ = false, titleAlignmentAssigned_ = false, titleFontAssigned_ = false;
  bool copyingFont_ = false;
};

class TDataGridColumns : public TCollection {
 public:
  explicit TDataGridColumns(TDataGrid* Grid);
  AnsiString ClassName() const override { return "TDataGridColumns"; }
  TDataGrid* Grid() const { return grid_; }
  TPersistent* GetOwner() const override;
  TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
  TColumn* Items(int Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }
  void Update(TCollectionItem* Item) override;

  // Writes one line "FieldName=Width" (-1 for a hidden column) per column, column 0 too, in
  // column order, each ending in CR LF, at the stream's position. A field name met again
  // (case ignored) puts its width and spelling on the earlier line. Errors are swallowed:
  // a failing stream keeps what got written.
  void SaveWidths(TStream* Stream);
  // Applies such lines, read from the stream's start, to the columns of their field names
  // (case ignored; column 0 and unknown names are left alone) in one batch of the grid,
  // which ends the batch also when one was open before. A name's first line counts; a width
  // that is no integer counts as 20, one below 10 other than -1 (hidden) as 10. With
  // VisibleOnly a hidden column stays hidden. Errors are swallowed (the columns stay as far
  // as they got); the stream is left at position 0.
  void LoadWidths(TStream* Stream, bool VisibleOnly);

 private:
  TDataGrid* grid_;
};

// ---- The grid ------------------------------------------------------------------------------------

using TBeforeComboEditorSettings =
    std::function<void(TObject* Sender, int ACol, int ARow, TInplaceGridEditor* Editor)>;
using TAppendRecord =
    std::function<void(TObject* Sender, int ACol, int ARow, const AnsiString& Text, TDataSet* DataSet)>;
using TBeforeSetcellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, AnsiString& Value, const AnsiString& FieldName)>;
using TChangeColumnsLayout = std::function<void(TObject* Sender, TDataGridColumns* Columns)>;
// The callback the external editor gets to append a record through the grid.
using TDOnAppendRecord = std::function<void(int ACol, int ARow, TDataSet* DataSet)>;
using TOnExternalDBGridEditor =
    std::function<void(const AnsiString& Text, const AnsiString& FieldName, int ACol, int ARow, TPoint P,
                       const TDOnAppendRecord& DOnAppendRecord, TDataSet* EditorDataSet)>;
using TForceFormatThisCell = std::function<void(int ACol, int ARow, bool& Force)>;

// Hooks nothing in the program assigns.
using TCellWindowMessageHook =
    std::function<void(TDataGrid* Grid, TInplaceGridEditor* Editor, TMessage& Msg)>;
using TDrawRowIndicatorHook = std::function<void(TDataGrid* Grid, int ARow, const TRect& Rect)>;
using TGetTitleCaptionHook = std::function<AnsiString(int ACol, TColumn* Column, const AnsiString& Caption)>;
using TGetRowDragTextHook = std::function<void(TDataGrid* Grid, AnsiString& Text, int ARow)>;
using TChoiceEditorSettingsHook =
    std::function<void(TInplaceGridEditor* Editor, TColumn* Column, int ARow, int ACol)>;
using TBeforeExternalEditorHook = std::function<void(const AnsiString& Text, const AnsiString& FieldName,
                                                     int ACol, int ARow, TPoint P, bool& Continue)>;
using TChooseCustomEditorHook = std::function<void(TDataGrid* Grid, int ACol, bool& Handled,
                                                   TInplaceGridEditor*& Editor, TColumn* Column, int ARow)>;

class TDataGrid : public _sgrids::T_StringGrid, public IPositionGrid {
 public:
  explicit TDataGrid(TComponent* AOwner);
  // A grid that is never shown: no owner, no editor, no painting, no clip picture.
  static TDataGrid* CreateOffscreen();
  ~TDataGrid() override;
  AnsiString ClassName() const override { return "TDataGrid"; }

  // ---- Columns and cells
  TDataGridColumns* Columns() const { return columns_.get(); }
  void SetColumns(TDataGridColumns* Value) { columns_->Assign(Value); }
  int ColumnIndexByFieldName(const AnsiString& FieldName) const;
  AnsiString GetRowType(int ARow) const;
  void SetRowType(int ARow, const AnsiString& TypeText);
  void SetRowFlagH(int ARow, bool Value);
  void SetRowFlagJ(int ARow, bool Value);

  // ---- Rows
  void AppendRow();
  void InsertRow(int ARow, bool Refocus);
  void DeleteCurrentRow(int ARow, bool Refocus);
  void BeginUpdate() override;
  void EndUpdate(bool ResetCursor) override;
  bool Updating() const { return updating_; }
  bool Clear();
  bool SaveToStream(TStream* Stream, int HookArg1, int HookArg2) override;
  bool LoadFromStream(TStream* Stream, const AnsiString& HookText1, const AnsiString& HookText2) override;
  void SetUseSecondLine(bool Value) override { T_StringGrid::SetUseSecondLine(Value); }
  void SuppressPaint(bool Value);
  bool PaintSuppressed() const { return paintSuppressed_; }
  bool Offscreen() const { return offscreen_; }
  const TDataGridBookMarkList& Bookmarks() const { return bookmarks_; }
  TDataGridBookMarkList& Bookmarks() { return bookmarks_; }
  bool BookmarkMarking = false;
  bool FocusFrames = false;
  TFontStyles BoldStyle{fsBold};
  TBitmap* ClipPicture() const { return clip_.get(); }
  AnsiString HookText1() const { return hookText1_; }
  AnsiString HookText2() const { return hookText2_; }

  // ---- Amount columns for the money rules
  int ColumnCount() const override;
  AnsiString ColumnFieldName(int Column) const override;
  void SetColumnTitleFontColor(int Column, Integer Color) override;
  void SetColumnDisplayMask(int Column, const AnsiString& Mask) override;
  void SetColumnNumericDigits(int Column, int Digits) override;
  void SetColumnEditMask(int Column, const AnsiString& Mask) override;

  // ---- Published
  TDataGridOptions DataGridOptions() const { return dataGridOptions_; }
  void SetDataGridOptions(TDataGridOptions v) { dataGridOptions_ = v; }
  int RowCountMin() const { return rowCountMin_; }
  void SetRowCountMin(int v);
  int SelectedIndex() const { return Col(); }
  void SetSelectedIndex(int v) { SetCol(v); }
  TDataSet* EditorDataSet() const { return editorDataSet_; }
  void SetEditorDataSet(TDataSet* v);
  bool FullColumnsStreaming() const { return fullColumnsStreaming_; }
  void SetFullColumnsStreaming(bool v) { fullColumnsStreaming_ = v; }
  int MaxSecondHeight() const { return maxSecondHeight_; }
  void SetMaxSecondHeight(int v);
  // Written by the look-and-feel pass: "<font size> <factor>"; errors end it silently.
  void SetAdjustGrid(const AnsiString& Value);
  void SetGlobalFontName(const AnsiString& Value);

  TNotifyEvent OnAfterloading;
  TBeforeComboEditorSettings OnBeforeComboEditorSettings;
  TNotifyEvent BeforeDelete, BeforeInsert, AfterInsert;
  TAppendRecord OnAppendRecord;
  TBeforeSetcellEvent OnBeforeSetcell;
  TChangeColumnsLayout OnChangeColumnsLayout;
  TOnExternalDBGridEditor OnExternalDBGridEditor;
  TForceFormatThisCell OnForceFormatThisCell;

  TCellWindowMessageHook OnCellWindowMessage;
  TDrawRowIndicatorHook OnDrawRowIndicator;
  TGetTitleCaptionHook OnGetTitleCaption;
  TGetRowDragTextHook OnGetRowDragText;
  TChoiceEditorSettingsHook OnChoiceEditorSettings;
  TBeforeExternalEditorHook OnBeforeExternalEditor;
  TChooseCustomEditorHook OnChooseCustomEditor;

  // The ellipsis button of a cell: hands the text to the external editor by message.
  void ExternalEditorClick(TObject* Sender);
  // The column whose editor is shown (-1 when none was).
  int EditedColumn() const { return editedColumn_; }
  // Whether a column takes input on the current row.
  bool ColumnEnterable(int ACol) const;

  // The drag pictures (public for the drag and for tests).
  void DrawRowDragImage(TCanvas* Canvas, int ARow, const TRect& Rect) override;
  void DrawColumnDragImage(TCanvas* Canvas, int ACol, const TRect& Rect) override;
  void DrawRowDragImage(TCanvas* Canvas, int ARow, int Flag, const TRect& Rect);
  void DrawColumnDragImage(TCanvas* Canvas, int ACol, int Flag, const TRect& Rect);

  void Dispatch(TMessage& Message) override;
  void Loaded() override;

 protected:
  TDataGrid(TComponent* AOwner, bool Offscreen);
  virtual TDataGridColumns* CreateColumns();
  virtual void RowCountMinChanged() {}

  AnsiString GetEditorMask(int ACol, int ARow) override;
  void BeforeSetCell(int ACol, int ARow, AnsiString& Text) override;
  void ChooseInplaceEditor(bool SecondLineMode, TInplaceGridEditor*& Editor, bool& Show) override;
  void DoAfterCellEdit(int ACol, int ARow, bool Equal) override;
  void DoAfterCellWrite(int ACol, int ARow, const AnsiString& FieldName) override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool CanShowEditor() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  AnsiString GetEditMask(int ACol, int ARow) override;
  AnsiString GetEditText(TGridLine Line, int ACol, int ARow) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;
  void TopLeftChanged() override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  TBitmap* DragPictureBitmap() override { return dragPicture_; }

 private:
  friend class TColumn;
  friend class TDataGridColumns;
  friend class TColumnTitle;
  void Construct();
  void SyncColumns();
  void ColumnChanged(TCollectionItem* Item);
  // Empties a row (cells from FirstCol on, second line, long-text data) and resets its height.
  void EmptyRow(int ARow, int FirstCol);
  // Row To takes everything of row From (cells, second line, long-text content, height).
  void CopyRow(int From, int To);
  void DrawSecondLineCell(int ARow, const TRect& ARect);
  void DrawRowIndicator(int ARow, const TRect& Band, const AnsiString& State);
  void DrawDataMark(const AnsiString& State, const TRect& Fill);
  void RunExternalEditor();
  int NearestEnterable(int From, int Step) const;
  int FirstEnterable() const;
  int LastEnterable() const;
  void FocusBack();
  void ApplyAdjustGrid();

  std::unique_ptr<TDataGridColumns> columns_;
  TDataGridBookMarkList bookmarks_;
  std::unique_ptr<TBitmap> clip_;
  TBitmap* dragPicture_ = nullptr;  // the shared one, held from construction to destruction
  bool updating_ = false;
  bool paintSuppressed_ = false;
  bool offscreen_ = false;
  int syncLock_ = 0;
  AnsiString externalText_;
  TPoint externalPoint_{0, 0};
  AnsiString hookText1_, hookText2_;
  AnsiString adjustText_, globalFontName_;
  bool numericKeySent_ = false;
  int editedColumn_ = -1;
  TDataGridOptions dataGridOptions_;
  int rowCountMin_ = 0;
  TDataSet* editorDataSet_ = nullptr;
  bool fullColumnsStreaming_ = false;
  int maxSecondHeight_ = 100;
  // MaxSecondHeight before the first AdjustGrid (or as last written directly).
  int maxSecondBase_ = 100;
  bool adjusting_ = false;
  // The shown editor is the number editor of a decimal column on an ordinary row: it opens
  // with the cell formatted by the column's EditMask.
  bool numberText_ = false;
};

// The float edit as the grid's number editors derive from it.
class TI_CFloatEdit : public TI_FloatEdit {
 public:
  using TI_FloatEdit::TI_FloatEdit;
  AnsiString ClassName() const override { return "TI_CFloatEdit"; }
};

// The grid's classes and published properties in the class library's registry.
void Initialize();
void Finalize();

}  // namespace DataGrid
