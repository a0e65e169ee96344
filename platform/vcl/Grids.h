// The base grid: TCustomGrid with its drawing information, scrolling, sizing and moving by
// mouse, keyboard navigation and the in-place editor; TDrawGrid (cells drawn by an event)
// and TStringGrid (texts and objects per cell).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/vcl/StdCtrls.h"

GLAS_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

// ---- Small types -----------------------------------------------------------------------------

struct TGridCoord {
  int X = 0;
  int Y = 0;
};
inline bool operator==(const TGridCoord& a, const TGridCoord& b) { return a.X == b.X && a.Y == b.Y; }

struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  TGridCoord TopLeft() const { return {Left, Top}; }
  TGridCoord BottomRight() const { return {Right, Bottom}; }
};
inline bool operator==(const TGridRect& a, const TGridRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

enum TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
  goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
  goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSmallSet<TGridOption>;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSmallSet<TGridDrawStateItem>;

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

// How a cell is edited: a plain edit, an edit with an ellipsis button, or an edit whose
// button drops down a list to pick from.
enum TEditStyle { esSimple, esEllipsis, esPickList };

// One axis of the drawing information: all in client pixels of that axis.
struct TGridAxisDrawInfo {
  int EffectiveLineWidth = 0;   // grid line width when lines are drawn, else 0
  int FixedBoundary = 0;        // end of the fixed cells (with their lines)
  int GridBoundary = 0;         // end of the drawn cells, at most GridExtent
  int GridExtent = 0;           // client extent
  int LastFullVisibleCell = 0;  // last cell shown whole
  int FullVisBoundary = 0;      // end of LastFullVisibleCell (with its line)
  int FixedCellCount = 0;
  int FirstGridCell = 0;        // TopRow or LeftCol
  int GridCellCount = 0;        // RowCount or ColCount
  std::function<int(int)> GetExtent;  // width or height of a cell without its line
};

struct TGridDrawInfo {
  TGridAxisDrawInfo Horz;
  TGridAxisDrawInfo Vert;
};

// Routines of the drawing information and the line bookkeeping, shared by every grid built
// on this design (the base grid here and the system's own grids).
namespace gridaxis {
// The vertical thumb (and the horizontal one) runs from 0 to this over the scrollable range.
constexpr int kScrollThumbMax = 127;
// Where an index lands when the line From moves to To.
void MoveAdjust(int& Pos, int From, int To);
template <typename T>
void MoveItem(std::vector<T>& v, int From, int To) {
  if (From < 0 || To < 0 || From >= static_cast<int>(v.size()) || To >= static_cast<int>(v.size()) || From == To)
    return;
  T item = std::move(v[From]);
  v.erase(v.begin() + From);
  v.insert(v.begin() + To, std::move(item));
}
bool PointInGridRect(int Col, int Row, const TGridRect& R);
// Start of cell Line on the axis in client pixels; 0 when it lies beyond the client extent
// or in the scrolled-away part.
int LinePos(const TGridAxisDrawInfo& A, int Line);
bool CalcAxisRect(const TGridAxisDrawInfo& A, int GridMin, int GridMax, long& ScreenMin, long& ScreenMax,
                  bool IncludeLine);
// The cell at client position N on the axis; -1 beyond the last cell.
int CoordOnAxis(const TGridAxisDrawInfo& A, int N);
// The first cell from which the cells up to Last fill the scrollable part whole.
int CalcMaxCell(const TGridAxisDrawInfo& A, int Last);
// The fixed part of an axis (line width, fixed boundary, counts, extents).
void CalcFixedAxis(TGridAxisDrawInfo& A, int LineWidth, int FixedCount, int FirstCell, int CellCount,
                   std::function<int(int)> Extent);
// The visible part of an axis of the client extent Extent.
void CalcVisibleAxis(TGridAxisDrawInfo& A, int Extent);
// The grid rectangle G in client pixels (empty when it is not on screen).
TRect GridRectToScreen(const TGridDrawInfo& Info, const TGridRect& G, bool IncludeLine);
// Thumb position of the first scrollable cell First, and the first cell of a thumb position.
int ThumbPos(int First, int Fixed, int MaxFirst);
int ThumbTarget(int Pos, int Fixed, int MaxFirst);
// The first scrollable cell a scroll-bar request (SB_LINEUP ... SB_THUMBTRACK) asks for, within
// the axis; false for a request that moves nothing (thumb tracking while it is off, others).
bool ScrollBarTarget(const TGridAxisDrawInfo& A, int Code, int Pos, bool ThumbTracking, int& Target);
// The sizing border of the axis at client position Pos: true with the line's position, the
// offset of Pos from it and the index of the cell left of (above) it.
bool SizingOnAxis(const TGridAxisDrawInfo& A, int Pos, int& Index, int& SizingPos, int& SizingOfs);
// The individual extents of an axis (widths, heights, tab stops): empty while every line has
// the default, else one per line.
class TGridExtents {
 public:
  int Get(int Index, int Count, int Default) const {
    return Index < 0 || Index >= Count || v_.empty() ? Default : v_[Index];
  }
  // False when the line had the value already.
  bool Set(int Index, int Value, int Count, int Default);
  bool Individual() const { return !v_.empty(); }
  void Clear() { v_.clear(); }
  void Resize(int NewCount, int Default) {
    if (!v_.empty()) v_.resize(NewCount, Default);
  }
  void Move(int From, int To) { MoveItem(v_, From, To); }

 private:
  std::vector<int> v_;
};
// Lines right of and below each cell of Area, starting at cell (Col, Row): in Color where
// drawn, in OffColor (clNone: left alone) where the option is off but the line takes room.
void DrawLines(TCanvas* Canvas, const TGridDrawInfo& Info, bool DoHorz, bool DoVert, int Col, int Row,
               const TRect& Area, TColor Color, TColor OffColor = clNone);
// The raised frame of a fixed cell: the pixels of DrawEdge(DC, R, BDR_RAISEDINNER, First)
// followed by DrawEdge(DC, R, BDR_RAISEDINNER, Second), drawn as one-pixel fills.
void DrawRaisedCellFrame(HDC DC, const TRect& R, UINT First, UINT Second);
// What a navigation key asks of a grid: the target cursor and top-left cell for Key (arrows,
// pages, Home, End with and without Ctrl, Tab), clamped to the grid and stepping over hidden
// columns. Tab clears Shift (it does not extend a selection).
struct TGridKeyNav {
  const TGridDrawInfo* Info;
  int ColCount, RowCount, FixedCols, FixedRows;
  bool RowSelect;
  TGridCoord Current, TopLeft;
  std::function<bool(int)> ColumnShown, TabStop;
};
void NavigateByKey(const TGridKeyNav& Nav, Word Key, TShiftState& Shift, TGridCoord& Cur, TGridCoord& TopLeft);
}  // namespace gridaxis

class TCustomGrid;

using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, AnsiString& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const AnsiString& Value)>;
using TMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TOnGetPickListItems = std::function<void(int ACol, int ARow, TStrings* Items)>;

// ---- In-place editor ---------------------------------------------------------------------------
// An edit window owned by its grid and placed over the cell being edited. Keys the grid
// navigates with go to the grid; every change of the text goes back to the cell.
class TInplaceEdit : public TCustomEdit {
 public:
  explicit TInplaceEdit(TComponent* AOwner);
  AnsiString ClassName() const override { return "TInplaceEdit"; }

  TCustomGrid* Grid() const { return grid_; }
  void Deselect();
  void Hide();
  void Invalidate() override;
  // Places the editor over Loc (client coordinates of the grid) and shows it.
  void Move(const TRect& Loc);
  bool PosEqual(const TRect& Rect) const;
  void SetFocus() override;
  void UpdateLoc(const TRect& Loc);
  // Visible on screen (the window is shown).
  bool EditorVisible() const;
  const AnsiString& EditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& v) { editMask_ = v; }

  void WndProc(TMessage& Message) override;

 protected:
  friend class TCustomGrid;
  friend class TStringGrid;
  void CreateParams(TCreateParams& Params) override;
  virtual void BoundsChanged();
  virtual void UpdateContents();
  void Change() override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  virtual bool EditCanModify();
  void InternalMove(const TRect& Loc, bool Redraw);
  void SetGrid(TCustomGrid* Value) { grid_ = Value; }

 private:
  void SendToParent(TMessage& m);
  TCustomGrid* grid_ = nullptr;
  int clickTime_ = 0;
  AnsiString editMask_;
};

class TInplaceEditList;

// The drop-down list of a pick-list editor: a top-level window that never takes the focus.
// Releasing the mouse over it closes it and takes the item under the mouse.
class TInplacePickList : public TCustomListBox {
 public:
  explicit TInplacePickList(TComponent* AOwner);
  AnsiString ClassName() const override { return "TInplacePickList"; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

// The in-place editor of the styles esEllipsis and esPickList: a button at the right edge
// of the cell; the ellipsis button reports its click, the pick-list button drops down the
// list, which Alt+Down, Alt+Up and F4 open and close as well, Enter closes taking the
// selected item, Esc without it.
class TInplaceEditList : public TInplaceEdit {
 public:
  explicit TInplaceEditList(TComponent* AOwner);
  AnsiString ClassName() const override { return "TInplaceEditList"; }

  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int v);
  int DropDownRows = 7;
  TEditStyle EditStyle() const { return editStyle_; }
  void SetEditStyle(TEditStyle v);
  // The list that drops down (the pick list for esPickList, else none).
  TWinControl* ActiveList() const { return activeList_; }
  void SetActiveList(TWinControl* v) { activeList_ = v; }
  // Made on first use through CreatePickList.
  TCustomListBox* PickList();
  bool ListVisible() const { return listVisible_; }
  // The button is drawn pressed (the mouse holds it).
  bool Pressed() const { return pressed_; }
  // Filled by OnGetPickListItems once per cell.
  bool PickListLoaded = false;
  // The button's rectangle in client coordinates (empty for esSimple).
  TRect ButtonRect() const;

  // Hides the list; with Accept the selected item becomes the editor's and the cell's text.
  virtual void CloseUp(bool Accept);
  virtual void DropDown();
  virtual void DoDropDownKeys(Word& Key, TShiftState Shift);
  virtual void DoEditButtonClick();
  virtual void DoGetPickListItems();
  // The editor's text back to the cell's.
  void RestoreContents();

  // Sender is the grid.
  std::function<void(TObject* Sender)> OnEditButtonClick;
  TOnGetPickListItems OnGetPickListItems;

  void WndProc(TMessage& Message) override;

 protected:
  virtual TCustomListBox* CreatePickList();
  void BoundsChanged() override;
  void UpdateContents() override;
  void DblClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void PaintButton(HDC DC);
  bool OverButton(TPoint P) const;
  void StopTracking();
  void TrackButton(int X, int Y);

 private:
  void TakeListValue(const AnsiString& Value);
  int buttonWidth_;
  TEditStyle editStyle_ = esSimple;
  TWinControl* activeList_ = nullptr;
  TCustomListBox* pickList_ = nullptr;
  bool listVisible_ = false, tracking_ = false, pressed_ = false;
};


// ---- The grid ------------------------------------------------------------------------------------

class TCustomGrid : public TCustomControl {
 public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;
  AnsiString ClassName() const override { return "TCustomGrid"; }

  // ---- Model
  int ColCount() const { return colCount_; }
  void SetColCount(int v);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int v);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int v);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int v);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int v);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int v);
  // A width of -1 hides the column (and its line); heights work the same way.
  int ColWidths(int Index) const;
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const;
  void SetRowHeights(int Index, int Value);
  // Tab skips columns without a tab stop (all have one at first).
  bool TabStops(int Index) const;
  void SetTabStops(int Index, bool Value);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int v);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions v);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor v);
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool v) { defaultDrawing_ = v; }

  // ---- Current cell, selection and scrolling
  int Col() const { return current_.X; }
  void SetCol(int v);
  int Row() const { return current_.Y; }
  void SetRow(int v);
  TGridRect Selection() const;
  void SetSelection(const TGridRect& v);
  int TopRow() const { return topLeft_.Y; }
  void SetTopRow(int v);
  int LeftCol() const { return topLeft_.X; }
  void SetLeftCol(int v);
  int VisibleColCount();
  int VisibleRowCount();
  int GridWidth();
  int GridHeight();
  bool EditorMode() const { return editorMode_; }
  void SetEditorMode(bool v);
  TGridState GridState() const { return gridState_; }
  TInplaceEdit* InplaceEditor() const { return inplaceEdit_; }
  // How the cell is edited; the list editor asks it for every cell it opens on.
  virtual TEditStyle GetEditStyle(int ACol, int ARow);

  // ---- Geometry
  // The cell's rectangle in client pixels; empty when the cell is not on screen.
  TRect CellRect(int ACol, int ARow);
  void MouseToCell(int X, int Y, int& ACol, int& ARow);
  TGridCoord MouseCoord(int X, int Y);
  void CalcDrawInfo(TGridDrawInfo& DrawInfo);
  void CalcFixedInfo(TGridDrawInfo& DrawInfo);
  void CalcDrawInfoXY(TGridDrawInfo& DrawInfo, int UseWidth, int UseHeight);

  // ---- Editing and repainting
  virtual void ShowEditor();
  virtual void HideEditor();
  void ShowEditorChar(char Ch);
  void InvalidateEditor();
  void InvalidateCell(int ACol, int ARow);
  void InvalidateCol(int ACol);
  void InvalidateRow(int ARow);
  void InvalidateGrid();
  // Sizes changed between these two (counts, fixed counts, widths, heights, line width)
  // update the scroll bars and invalidate the window once, at the outermost end, instead of
  // once each: a bar shown or hidden is a frame change and a paint of the window's border.
  void BeginSizeUpdate();
  void EndSizeUpdate();

  // ---- Rows and columns
  // Inserts an empty row before Index (Index == RowCount appends).
  virtual void InsertRow(int Index);
  virtual void DeleteRow(int ARow);
  virtual void DeleteColumn(int ACol);
  void MoveRow(int FromIndex, int ToIndex);
  void MoveColumn(int FromIndex, int ToIndex);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Dispatch(TMessage& Message) override;

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditMask, OnGetEditText;
  TSetEditEvent OnSetEditText;
  TMovedEvent OnColumnMoved, OnRowMoved;
  std::function<void(TObject*)> OnTopLeftChanged;

 protected:
  friend class TInplaceEdit;
  friend class TInplaceEditList;

  // ---- Hooks for descendants
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) = 0;
  // True when DrawCell will cover the whole cell itself: the default drawing's fill before it
  // is then left out (DrawCell may still ask for it through FillCellBackground).
  virtual bool CellPaintsBackground(int /*ACol*/, int /*ARow*/, TGridDrawState /*AState*/) { return false; }
  virtual bool SelectCell(int ACol, int ARow);
  virtual bool CanEditShow();
  virtual bool CanEditModify();
  virtual bool CanEditAcceptKey(char Key);
  virtual bool CanGridAcceptKey(Word Key, TShiftState Shift);
  virtual AnsiString GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const AnsiString& Value);
  virtual AnsiString GetEditMask(int ACol, int ARow);
  virtual int GetEditLimit();
  virtual TInplaceEdit* CreateEditor();
  virtual void ColumnMoved(int FromIndex, int ToIndex);
  virtual void RowMoved(int FromIndex, int ToIndex);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void SizeChanged(int OldColCount, int OldRowCount);
  virtual void TopLeftChanged();
  virtual bool BeginColumnDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool BeginRowDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool CheckColumnDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool CheckRowDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool EndColumnDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool EndRowDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual void CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                               TGridDrawInfo& FixedInfo);
  virtual void ChangeSize(int NewColCount, int NewRowCount);
  virtual void DrawSizingLine(const TGridDrawInfo& DrawInfo);
  virtual void DrawMove();
  virtual void FocusCell(int ACol, int ARow, bool MoveAnchor);
  virtual void MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show);
  virtual void ScrollData(int DX, int DY);
  virtual void TimedScroll();
  virtual void Sizing(int /*X*/, int /*Y*/) {}
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);

  // ---- Control overrides
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void DoExit() override;

  // ---- Helpers for descendants
  // The base grid's handling of a press with column moving off for this call alone: a
  // descendant that drags titles itself passes the press on through it.
  void PassMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  TRect BoxRect(int ALeft, int ATop, int ARight, int ABottom);
  void MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
  void MoveAnchor(const TGridCoord& NewAnchor);
  void MoveTopLeft(int ALeft, int ATop);
  void ClampInView(const TGridCoord& Coord);
  void UpdateEdit();
  void UpdateText();
  // A descendant that runs its own vertical bar (over records, say) replaces these.
  virtual void UpdateScrollPos();
  virtual void UpdateScrollRange();
  bool IsActiveControl();
  void HideEdit();
  void Initialize();
  TGridCoord CalcMaxTopLeft(const TGridCoord& Coord, const TGridDrawInfo& DrawInfo);
  // Lines right of and below each cell of Area, starting at cell (Col, Row): in Color where
  // drawn, in OffColor (clNone: left alone) where the option is off but the line takes room.
  void DrawLines(const TGridDrawInfo& DrawInfo, bool DoHorz, bool DoVert, int Col, int Row, const TRect& Area,
                 TColor Color, TColor OffColor = clNone);
  void DrawCells(const TGridDrawInfo& DrawInfo, int ACol, int ARow, int StartX, int StartY, int StopX, int StopY,
                 TColor Color, TGridDrawState IncludeDrawState);
  // The default drawing's fill of a cell before DrawCell: the grid's font, the cell filled
  // in Color, or in the highlight when the state shows it selected.
  void FillCellBackground(const TRect& ARect, TGridDrawState AState, TColor Color);
  // False for a hidden column (width -1).
  bool ColumnShown(int ACol) const;

  TGridCoord anchor_{1, 1};
  TGridCoord current_{1, 1};
  TGridCoord topLeft_{1, 1};
  TInplaceEdit* inplaceEdit_ = nullptr;
  int inplaceCol_ = -1, inplaceRow_ = -1;
  bool editorMode_ = false;
  bool canEditModify_ = true;
  bool settingEditText_ = false;  // the editor takes its text from the cell
  TGridState gridState_ = gsNormal;

 private:
  void InvalidateRect(const TGridRect& ARect);
  void GridRectToScreenRect(const TGridRect& GridRect, TRect& ScreenRect, bool IncludeLine);
  void ModifyScrollBar(int ScrollBar, int ScrollCode, int Pos);
  void SelectionMoved(const TGridRect& OldSel);
  void CancelMode();
  int ClampTop(int v);
  int ClampLeft(int v);

  int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
  int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
  gridaxis::TGridExtents colWidths_, rowHeights_, tabStops_;
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TScrollStyle scrollBars_ = ssBoth;
  TBorderStyle borderStyle_ = bsSingle;
  TColor fixedColor_ = clBtnFace;
  bool defaultDrawing_ = true;
  // Sizing and moving by mouse
  int sizingIndex_ = 0, sizingPos_ = 0, sizingOfs_ = 0;
  int moveIndex_ = 0, movePos_ = 0;
  bool moveDrawn_ = false;
  bool inScrollUpdate_ = false;
  bool timerActive_ = false;
  int sizeUpdateLock_ = 0;
  bool rangeDue_ = false, invalidateDue_ = false;
  // UpdateScrollRange, or later while sizes are being updated together.
  void ScrollRangeChanged();
};

// Cells drawn by OnDrawCell.
class TDrawGrid : public TCustomGrid {
 public:
  using TCustomGrid::TCustomGrid;
  AnsiString ClassName() const override { return "TDrawGrid"; }

 protected:
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
};

class TStringGrid;

// One column or row of a grid's cells as a string list of fixed length: Add fills the first
// empty place, Insert and Delete raise, Assign copies up to the line's length. Descendants
// give the line's length and the cells.
class TGridLineStrings : public TStrings {
 public:
  // Index > 0: column Index - 1; Index < 0: row -Index - 1.
  explicit TGridLineStrings(int Index) : index_(Index) {}
  AnsiString ClassName() const override { return "TGridLineStrings"; }
  int Add(const AnsiString& S) override;
  void Insert(int Index, const AnsiString& S) override;
  void Delete(int Index) override;
  void Clear() override;
  void Assign(TPersistent* Source) override;

 protected:
  AnsiString Get(int Index) const override;
  TObject* GetObject(int Index) const override;
  void Put(int Index, const AnsiString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  virtual AnsiString CellText(int ACol, int ARow) const = 0;
  virtual void SetCellText(int ACol, int ARow, const AnsiString& S) = 0;
  virtual TObject* CellObject(int ACol, int ARow) const = 0;
  virtual void SetCellObject(int ACol, int ARow, TObject* AObject) = 0;
  // Position I in the list is the cell (Col, Row) of the grid.
  void CellOf(int I, int& Col, int& Row) const;
  int index_;
};

class TStringGridStrings : public TGridLineStrings {
 public:
  TStringGridStrings(TStringGrid* Grid, int Index) : TGridLineStrings(Index), grid_(Grid) {}
  AnsiString ClassName() const override { return "TStringGridStrings"; }

 protected:
  int GetCount() const override;
  AnsiString CellText(int ACol, int ARow) const override;
  void SetCellText(int ACol, int ARow, const AnsiString& S) override;
  TObject* CellObject(int ACol, int ARow) const override;
  void SetCellObject(int ACol, int ARow, TObject* AObject) override;

 private:
  TStringGrid* grid_;
};

// Texts and objects per cell; the cells follow moved, inserted and deleted rows and columns.
class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;
  AnsiString ClassName() const override { return "TStringGrid"; }

  AnsiString Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const AnsiString& Value);
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);
  // Live views of one column or row; owned by the grid.
  TStrings* Cols(int Index);
  void SetCols(int Index, TStrings* Value);
  TStrings* Rows(int Index);
  void SetRows(int Index, TStrings* Value);

 protected:
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  friend class TStringGridStrings;
  struct CellData {
    AnsiString Text;
    TObject* Object = nullptr;
  };
  // Rows of cells, each row as wide as ColCount.
  std::vector<std::vector<CellData>> cells_;
  std::map<int, std::unique_ptr<TStringGridStrings>> cols_, rows_;
  void CheckCell(int ACol, int ARow) const;
  int editUpdate_ = 0;  // the editor is writing its text to the cell
};
