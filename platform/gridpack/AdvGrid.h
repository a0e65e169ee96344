// TAdvStringGrid: the sheet. It shows a TAdvGridModel (kept apart from the window, see
// AdvGridModel.h) on the base string grid: merged blocks painted as one cell, hidden
// columns left out, alternating row bands, a selection colour, the active cell in its own
// colour and font, HTML and word wrap in cells, hints for texts longer than their cell,
// per-cell editors (plain, numeric, float, drop-down list with items), Enter advancing
// left to right, and printing through TPrinter with titles, page numbers and borders.
//
// Every column index of this class counts all columns, hidden ones included (as the
// model does); the base grid underneath sees only the shown columns.
#pragma once

// Before the class library, so that every header sees the same names of the Windows API.
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/gridpack/AdvGridModel.h"
#include "platform/gridpack/HtmlRender.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Printers.h"

enum TEditorType { edNormal, edNumeric, edFloat, edComboList, edComboEdit };
enum TVAlignment { vtaTop, vtaCenter, vtaBottom };
enum TCellBorder { cbLeft, cbTop, cbRight, cbBottom };
using TCellBorders = TSmallSet<TCellBorder>;
enum TAdvanceDirection { adLeftRight, adTopBottom };

// Where a print header or footer item stands.
enum TPrintPosition {
  ppNone,
  ppTopLeft,
  ppTopCenter,
  ppTopRight,
  ppBottomLeft,
  ppBottomCenter,
  ppBottomRight
};
enum TPrintBorderStyle { pbNoborder, pbSingle, pbDouble };

// The print settings of a sheet. The title, date, time and page number stand where their
// positions say; the page number is PagePrefix, the page, PageNumSep and the page count.
class TPrintSettings {
 public:
  TPrintSettings();
  AnsiString Title;
  TPrintPosition TitlePosition = ppTopCenter;
  TPrintPosition DatePosition = ppNone;
  AnsiString DateFormat = "dd/mm/yyyy";
  TPrintPosition TimePosition = ppNone;
  TPrintPosition PagePosition = ppNone;
  AnsiString PagePrefix;        // written before the page number
  AnsiString PageNumSep = "/";  // between the page number and the page count
  TFont Font;                   // cells
  TFont FixedFont;              // fixed cells
  TFont HeaderFont;             // title, date, time and page number at the top
  TFont FooterFont;             // the same at the bottom
  TPrintBorderStyle Borders = pbSingle;
  TPenStyle BorderStyle = psSolid;
  bool Centered = false;
  bool RepeatFixedRows = false;
  bool RepeatFixedCols = false;
  // Extra room below the header and above the footer, and the left and right page
  // margins, in millimetres.
  int HeaderSize = 0;
  int FooterSize = 0;
  int LeftSize = 0;
  int RightSize = 0;
  int ColumnSpacing = 0, RowSpacing = 0, TitleSpacing = 0;  // pixels of the screen
  TPrinterOrientation Orientation = poPortrait;
  bool FitToPage = false;       // scale the sheet down to the page width
  AnsiString JobName;           // the print job's title; the sheet's Title when empty
  bool UseDisplayFont = false;  // print with the screen fonts instead of Font/FixedFont
  // Columns print at their screen widths and rows at their screen heights (rows grow in
  // multi-line mode only); cells print their texts, no graphics.
};

class TAdvStringGrid;

using TGridColorEvent = std::function<void(TObject* Sender, int ARow, int ACol, TGridDrawState AState,
                                           TBrush* ABrush, TFont* AFont)>;
using TGridBorderEvent =
    std::function<void(TObject* Sender, int ARow, int ACol, TPen* APen, TCellBorders& Borders)>;
using TGridAlignEvent =
    std::function<void(TObject* Sender, int ARow, int ACol, TAlignment& HAlign, TVAlignment& VAlign)>;
using TGridHintEvent = std::function<void(TObject* Sender, int ARow, int ACol, AnsiString& HintStr)>;
// The text a cell prints; Value comes in as the cell's own text. A sheet that draws more
// than its texts on screen tells the printer here what it shows.
using TGridPrintTextEvent = std::function<void(TObject* Sender, int ARow, int ACol, AnsiString& Value)>;
using TFitToPageEvent = std::function<void(TObject* Sender, bool& Allow)>;
using TClickCellEvent = std::function<void(TObject* Sender, int ARow, int ACol)>;
using TCanEditCellEvent = std::function<void(TObject* Sender, int ARow, int ACol, bool& CanEdit)>;
using TCellValidateEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, AnsiString& Value, bool& Valid)>;
using TGetEditorTypeEvent = std::function<void(TObject* Sender, int ACol, int ARow, TEditorType& AEditor)>;

class TAdvComboEditor;

class TAdvStringGrid : public TStringGrid {
 public:
  explicit TAdvStringGrid(TComponent* AOwner);
  ~TAdvStringGrid() override;
  AnsiString ClassName() const override { return "TAdvStringGrid"; }

  // ---- Content (all columns counted, see above)
  // The sheet's content; its OnChange belongs to the sheet, which repaints and re-lays
  // itself out on every change made through it.
  TAdvGridModel* Model() { return model_.get(); }
  int ColCount() const { return model_->ColCount(); }
  void SetColCount(int v);
  int RowCount() const { return model_->RowCount(); }
  void SetRowCount(int v);
  AnsiString Cells(int ACol, int ARow) const { return model_->Cells(ACol, ARow); }
  void SetCells(int ACol, int ARow, const AnsiString& Value) { model_->SetCells(ACol, ARow, Value); }
  TObject* Objects(int ACol, int ARow) const { return model_->Objects(ACol, ARow); }
  void SetObjects(int ACol, int ARow, TObject* Value) { model_->SetObjects(ACol, ARow, Value); }
  // The cell's text read as a number (0 when it is none) and a number written with FloatFormat.
  double Floats(int ACol, int ARow) const;
  void SetFloats(int ACol, int ARow, double Value);
  const AnsiString& FloatFormat() const { return floatFormat_; }
  void SetFloatFormat(const AnsiString& v) { floatFormat_ = v; }
  void MergeCells(int ACol, int ARow, int SpanX, int SpanY) { model_->MergeCells(ACol, ARow, SpanX, SpanY); }
  void SplitCells(int ACol, int ARow) { model_->SplitCells(ACol, ARow); }
  void SplitAllCells() { model_->SplitAllCells(); }
  bool IsMergedCell(int ACol, int ARow) const { return model_->IsMergedCell(ACol, ARow); }
  void InsertRows(int ARow, int Count) { model_->InsertRows(ARow, Count); }
  void RemoveRows(int ARow, int Count) { model_->RemoveRows(ARow, Count); }
  void ClearRows(int ARow, int Count) { model_->ClearRows(ARow, Count); }
  void HideColumn(int ACol) { model_->HideColumn(ACol); }
  void HideColumns(int AFrom, int ATo) { model_->HideColumns(AFrom, ATo); }
  void UnHideColumn(int ACol) { model_->UnHideColumn(ACol); }
  void UnHideColumnsAll() { model_->UnHideColumnsAll(); }
  bool IsHiddenColumn(int ACol) const { return model_->IsHiddenColumn(ACol); }

  // ---- Current cell and geometry, in all-column indices
  int Col() const;
  void SetCol(int v);
  int Row() const { return TCustomGrid::Row(); }
  void SetRow(int v) { TCustomGrid::SetRow(v); }
  // The cursor to a cell in one move: only the target is asked (OnSelectCell), not a cell
  // on the way as SetCol then SetRow would.
  void MoveToCell(int ACol, int ARow);
  // Width of a column; a hidden column keeps its width for when it is shown again.
  int ColWidths(int ACol) const;
  void SetColWidths(int ACol, int Value);
  // The rectangle of a cell (a block's whole rectangle for a merged cell); empty when the
  // cell is hidden or not on screen.
  TRect CellRect(int ACol, int ARow);
  // The cell under a client point (all-column index); false outside the cells.
  bool MouseToCell(int X, int Y, int& ACol, int& ARow);

  // ---- Look
  bool Bands() const { return bands_; }
  void SetBands(bool v);
  TColor BandPrimaryColor() const { return bandColor1_; }
  void SetBandPrimaryColor(TColor v);
  TColor BandSecondaryColor() const { return bandColor2_; }
  void SetBandSecondaryColor(TColor v);
  int BandPrimaryLength() const { return bandLength1_; }
  void SetBandPrimaryLength(int v);
  int BandSecondaryLength() const { return bandLength2_; }
  void SetBandSecondaryLength(int v);
  bool BandPrint() const { return bandPrint_; }
  void SetBandPrint(bool v) { bandPrint_ = v; }
  // The band colour of a row (Color() without bands, FixedColor() for fixed rows).
  TColor RowBandColor(int ARow) const;
  TColor SelectionColor() const { return selectionColor_; }
  void SetSelectionColor(TColor v);
  TColor SelectionTextColor() const { return selectionTextColor_; }
  void SetSelectionTextColor(TColor v);
  bool ActiveCellShow() const { return activeCellShow_; }
  void SetActiveCellShow(bool v);
  TColor ActiveCellColor() const { return activeCellColor_; }
  void SetActiveCellColor(TColor v);
  TFont* ActiveCellFont() { return &activeCellFont_; }
  bool FixedAsButtons() const { return fixedAsButtons_; }
  void SetFixedAsButtons(bool v);
  bool EnableHTML() const { return enableHTML_; }
  void SetEnableHTML(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  // Cells keep their line breaks on screen and in print; printed rows grow to fit them.
  bool MultiLineCells() const { return multiLineCells_; }
  void SetMultiLineCells(bool v);
  // With ShowHint: a text wider than its cell is shown as the hint of the cell.
  bool HintShowLargeText() const { return hintShowLargeText_; }
  void SetHintShowLargeText(bool v) { hintShowLargeText_ = v; }
  // The hint of a cell: the long text (when HintShowLargeText) as OnGridHint leaves it.
  AnsiString CellHint(int ACol, int ARow);

  // ---- Navigation and editing
  bool AdvanceOnEnter() const { return advanceOnEnter_; }
  void SetAdvanceOnEnter(bool v) { advanceOnEnter_ = v; }
  TAdvanceDirection AdvanceDirection() const { return advanceDirection_; }
  void SetAdvanceDirection(TAdvanceDirection v) { advanceDirection_ = v; }
  // Left and Right at the ends of the editor's text move to the next cell.
  bool CursorWalkEditor() const { return cursorWalkEditor_; }
  void SetCursorWalkEditor(bool v) { cursorWalkEditor_ = v; }
  // Home and End go to the first and last column of the row.
  bool HomeEndColumns() const { return homeEndColumns_; }
  void SetHomeEndColumns(bool v) { homeEndColumns_ = v; }
  // Items of the drop-down list editor; set in OnGetEditorType.
  void ClearComboString() { comboItems_.clear(); }
  void AddComboString(const AnsiString& S) { comboItems_.push_back(S); }
  const std::vector<AnsiString>& ComboItems() const { return comboItems_; }
  // The editor kind of the open editor (edNormal when none is open).
  TEditorType EditorType() const { return editorType_; }
  // The drop-down list while it is the open editor, else nullptr.
  TAdvComboEditor* ComboEditor() const;
  bool EditActive() const { return editCol_ >= 0; }
  // The open edit holds a text other than the one the cell had when it began.
  bool EditModified() const { return EditActive() && editModified_; }
  // Ends an open edit as leaving the cell does: validate, store, editing done.
  void FinishEdit();
  // The editor's last text into its cell, then FinishEdit; the editor stays over the cell.
  void CommitEdit();
  // Whether OnSelectCell lets the cursor onto a cell; a merged cell answers for its block.
  bool CanSelectCell(int ACol, int ARow);
  void HideEditor() override;

  // ---- Printing
  TPrintSettings* PrintSettings() { return &printSettings_; }
  // Prints the sheet as one job on Printer(); hidden columns are left out.
  void Print();

  // ---- Events
  TGridColorEvent OnGetCellColor, OnGetCellPrintColor;
  TGridPrintTextEvent OnGetCellPrintText;
  TGridBorderEvent OnGetCellBorder;
  TGridAlignEvent OnGetAlignment;
  TGridHintEvent OnGridHint;
  TFitToPageEvent OnFitToPage;
  TClickCellEvent OnClickCell;
  TCanEditCellEvent OnCanEditCell;
  TCellValidateEvent OnCellValidate;
  TGetEditorTypeEvent OnGetEditorType;
  TNotifyEvent OnEditingDone;

  void Dispatch(TMessage& Message) override;

 protected:
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  bool CanEditShow() override;
  bool CanEditAcceptKey(char Key) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  TInplaceEdit* CreateEditor() override;

 private:
  friend class TAdvComboEditor;
  friend class TAdvInplaceEdit;
  void ModelChanged(TAdvGridChange Change);
  void SyncShape();
  int RealCol(int ADisplayCol) const { return model_->RealColIndex(ADisplayCol); }
  int DisplayCol(int ACol) const { return model_->DisplayColIndex(ACol); }
  // The block's rectangle from one of its drawn cells.
  TRect BlockRect(int ACol, int ARow, const TRect& CellR);
  void CellColors(int ACol, int ARow, TGridDrawState AState, TBrush* Brush, TFont* Font, bool Printing);
  void CellAlignment(int ACol, int ARow, TAlignment& HAlign, TVAlignment& VAlign);
  // The fonts of one print, made once each (defined with the print).
  struct TPrintFonts;
  // Fonts given: a plain text on one line is drawn in them without a layout of its own.
  void DrawCellText(TCanvas* Canvas, int ACol, int ARow, const TRect& R, const AnsiString& Text,
                    TPrintFonts* Fonts = nullptr);
  // The text a cell prints (OnGetCellPrintText asked).
  AnsiString PrintText(int ACol, int ARow);
  void DrawCellBorders(TCanvas* Canvas, int ACol, int ARow, const TRect& R);
  bool AskCanEdit(int ACol, int ARow);
  TEditorType AskEditorType(int ACol, int ARow);
  void BeginEdit(int ACol, int ARow);
  void ShowCombo();
  // Enter and Tab: the next (Back: previous) selectable cell in reading order, going on in
  // the next (previous) row; false when there is none.
  bool Advance(bool Back = false);
  // An arrow key: the nearest selectable cell in its direction on the row or column.
  bool WalkTo(Word Key);
  // The cursor onto a cell found by the walks, the current edit ended first.
  void FocusFound(int ACol, int ARow);
  // The current cell's block repainted whole (the base grid repaints single cells).
  void InvalidateBlock(int ACol, int ARow);
  bool CellFitsText(int ACol, int ARow);

  std::unique_ptr<TAdvGridModel> model_;
  std::vector<int> widths_;  // by all-column index; -2: the default width
  AnsiString floatFormat_ = "%.2f";
  bool bands_ = false, bandPrint_ = true;
  TColor bandColor1_ = clInfoBk, bandColor2_ = clWindow;
  int bandLength1_ = 1, bandLength2_ = 1;
  TColor selectionColor_ = clHighlight, selectionTextColor_ = clHighlightText;
  bool activeCellShow_ = false;
  TColor activeCellColor_ = clGray;
  TFont activeCellFont_;
  bool fixedAsButtons_ = false, enableHTML_ = true, wordWrap_ = false, multiLineCells_ = false;
  bool hintShowLargeText_ = false;
  bool advanceOnEnter_ = false, cursorWalkEditor_ = false, homeEndColumns_ = false;
  TAdvanceDirection advanceDirection_ = adLeftRight;
  std::vector<AnsiString> comboItems_;
  TEditorType editorType_ = edNormal;
  int editCol_ = -1, editRow_ = -1;  // the cell of the open edit (all-column index)
  AnsiString editOriginal_;
  bool editModified_ = false, finishing_ = false, syncing_ = false;
  int askCol_ = -1, askRow_ = -1;  // the cell whose editor question is answered
  bool askResult_ = false;
  TAdvComboEditor* combo_ = nullptr;
  TPrintSettings printSettings_;
  int hintCol_ = -1, hintRow_ = -1;
};

// The plain, numeric and float editor: the base grid's in-place edit, stretched over the
// whole block when its cell is merged.
class TAdvInplaceEdit : public TInplaceEdit {
 public:
  explicit TAdvInplaceEdit(TAdvStringGrid* Grid) : TInplaceEdit(Grid), adv_(Grid) {}
  AnsiString ClassName() const override { return "TAdvInplaceEdit"; }

 protected:
  void BoundsChanged() override;

 private:
  TAdvStringGrid* adv_;
  bool placing_ = false;
};

// The drop-down list editor: the system's combo box with a fixed list, placed over the
// cell; choosing an item writes it to the cell.
class TAdvComboEditor : public TWinControl {
 public:
  explicit TAdvComboEditor(TAdvStringGrid* Grid);
  AnsiString ClassName() const override { return "TAdvComboEditor"; }
  void SetItems(const std::vector<AnsiString>& Items);
  int ItemIndex();
  void SetItemIndex(int v);
  AnsiString Text();
  // The list is open below the box.
  bool DroppedDown();
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void KeyDown(Word& Key, TShiftState Shift) override;

 private:
  TAdvStringGrid* grid_;
  std::vector<AnsiString> items_;
};
