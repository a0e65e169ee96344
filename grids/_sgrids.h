// The in-house grid: T_CustomGrid (rows with a second line, in-place editors chosen per cell
// with the text written back on every change, a locked layout, rows and columns dragged with
// a picture and drop arrows), T_DrawGrid and T_StringGrid with its cell store and the rows'
// long-text objects. Built on the platform grid's design; the routines both share live in
// platform/vcl/Grids.h (gridaxis).
//
// Every model operation (cells, objects, second lines, counts, sizes, deletions) works on a
// grid whose window was never made, and never makes one.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "editctrls/IFloatEdit.h"
#include "editctrls/UComboBox.h"
#include "editctrls/UEditToolsWin.h"
#include "grids/UCustomL2Data.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"

namespace _sgrids {

using ::EInvalidGridOperation;
using ::TGridCoord;
using ::TGridDrawInfo;
using ::TGridDrawState;
using ::TGridState;

// No range selection: the selection is the cursor cell (or its row with goRowSelect).
enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
using TGridOptions = TSmallSet<TGridOption>;

// The first line of a row, or the second line below it.
enum TGridLine { glFirst, glSecond };

struct TGridCursor {
  int X = 1;
  int Y = 1;
  TGridLine Line = glFirst;
};

enum TGridDragState { gdNone, gdRow, gdColumn };

// The editors a grid owns, one of each kind.
enum TInplaceEditorKind { iekSecond, iekChoice, iekGrid, iekCombo, iekFloat };
constexpr int kInplaceEditorKinds = 5;

constexpr int kMaxRowHeight = 300;
constexpr int kMinFitWidth = 15;
// Pick-list editors tell the grid that a choice was taken (the live write-back).
constexpr WORD kCloseUpCommand = 10017;

class T_CustomGrid;
class TLongTextObject2;

// ---- Pure routines of the layout -----------------------------------------------------------------

struct TFitColumnsInput {
  std::vector<int> Widths;  // -1: hidden
  int FixedCols = 1;
  int ACol = -1;  // -1: no particular column
  bool AfterOnly = true;
  int ClientWidth = 0;
  int ScrollBarWidth = 0;
  bool ScrollBarShown = true;
  int LineWidth = 1;
  // When given, the columns that may be scaled (else those after FixedCols); hidden ones never.
  std::vector<bool> Scalable;
};
// The widths after fitting the adjustable columns to the client width. Always ends: each
// restart takes one column out of the scaling. A difference left over goes to ACol (with
// ACol -1 to the last adjustable column).
std::vector<int> FitColumnWidths(const TFitColumnsInput& In);
// Whether column Index may be widened: the rounded average of the columns after it (hidden
// ones counting -1) must be at least 15; the last column always may.
bool ColumnWideningAllowed(const std::vector<int>& Widths, int Index);
// The next item from Current + 1 on (wrapping) that contains Ch, ignoring case (Windows-1252);
// a blank also matches an empty item. -1 when none does.
int PickListNextMatch(const std::vector<AnsiString>& Items, int Current, char Ch);
// The text a number editor shows for Value inside the grid: a non-empty edit mask wins (so 0
// shows as the mask formats it); without one an empty text for 0 when CanEmpty, else Plain
// (the number edit's own text).
AnsiString InplaceNumberText(long double Value, const AnsiString& Mask, bool CanEmpty,
                             const AnsiString& Plain);

// ---- Extension points nothing in the system sets -------------------------------------------------

// Paints the long-text picture of a row and says how much room it takes.
class TLongTextPainter {
 public:
  virtual ~TLongTextPainter() = default;
  virtual void PaintCell(TCanvas* Canvas, const TRect& Rect, int ARow, TLongTextObject2* LongText) = 0;
  virtual void PaintEditor(TCanvas* Canvas, const TRect& Rect, int ARow, TLongTextObject2* LongText) = 0;
  virtual int Height(TLongTextObject2* LongText) = 0;
  virtual int Indent(TLongTextObject2* LongText) = 0;
  // Told after the grid saved and loaded its position-row text, with the caller's arguments.
  virtual void AfterSave(T_CustomGrid* /*Grid*/, int /*HookArg1*/, int /*HookArg2*/) {}
  virtual void AfterLoad(T_CustomGrid* /*Grid*/, const AnsiString& /*HookText1*/,
                         const AnsiString& /*HookText2*/) {}
};

// The long-text editor: an event taking the row's data, or a dialog made for the row.
using TLongTextEditEvent = std::function<void(T_CustomGrid* Sender, TLongTextObject2* LongText)>;
using TLongTextDialogClass =
    std::function<void(T_CustomGrid* Grid, TLongTextObject2* LongText, int ARow, bool Locked)>;
// Made when the mouse rests over the long-text area of a row with content, then freed.
using THoverClass = std::function<std::unique_ptr<TObject>(T_CustomGrid* Grid, const TRect& ScreenArea,
                                                           TLongTextObject2* LongText)>;
using TRowChangeQuery = std::function<bool(TObject* Sender, int OldRow, int NewRow)>;
using TRowChangedEvent = std::function<void(TObject* Sender, int OldRow, int NewRow)>;

// ---- In-place editors ----------------------------------------------------------------------------

// How a key press of an editor goes on after the grid's key-press handling.
struct TKeyPressRoute {
  // The editor's pop-up (list, calculator) is open: only Enter, and only when passed on,
  // goes to the grid; Enter, Esc and Tab reach the edit, which closes the pop-up with them.
  bool PopupOpen = false;
  bool PassEnter = false;
  // Esc reaches the edit after the grid (else it stops there).
  bool EscToEdit = false;
};

// The grid's side of an in-place editor. An editor control derives from its own control
// class and from this: the grid places, fills, reads and hides it through these operations,
// and the editor hands the grid its navigation keys with the routing below.
class TInplaceGridEditor {
 public:
  explicit TInplaceGridEditor(T_CustomGrid* Grid) : grid_(Grid) {}
  virtual ~TInplaceGridEditor() = default;
  T_CustomGrid* Grid() const { return grid_; }
  void ForgetGrid() { grid_ = nullptr; }

  virtual TWinControl* Control() = 0;
  virtual bool IsSecondLineEditor() const { return false; }
  virtual AnsiString EditorText() = 0;
  // Sets the text as the grid's, not as a change of the user's.
  virtual void SetEditorText(const AnsiString& Text) = 0;
  virtual void GetSelection(int& Start, int& End) = 0;
  virtual void SetSelection(int Start, int End) = 0;
  // The text rectangle inside the editor's client area.
  virtual void SetTextRect(const TRect& Rect) = 0;
  // Narrows the text rectangle the grid computed (buttons, a painter's indent).
  virtual void AdjustTextRect(TRect& /*Rect*/) {}
  // The text's alignment in the editor (the column's).
  virtual void SetEditorAlignment(TAlignment /*Value*/) {}
  int TextLength();
  // Room the text leaves on the right for a control of the caller's (20 pixels when set).
  bool ReserveRight = false;

 protected:
  // Keys of a first-line editor: true when the key went to the grid (Key may then be 0).
  // F2 fires the control's OnKeyDown; when it stays F2 the caret goes behind the text and
  // the answer is false with Key still F2, for the editor's own F2.
  bool RouteFirstLineKey(Word& Key, TShiftState Shift);
  // Key press of any editor: the grid's key-press handling first. False when the key does
  // not go on to the edit's own handling (NUL, Backspace, Esc, Tab and Enter; see Route).
  bool RouteKeyPress(char& Key, const TKeyPressRoute& Route = {});
  // A context menu shows only while Ctrl is held, unless the grid's switch says always.
  bool ContextMenuAllowed();

 private:
  T_CustomGrid* grid_;
};

// An in-place editor on one of the edit windows (the class library's edit and memo, the I
// family's edits): no border, no tab stop, hidden until the grid places it; key releases,
// the wheel and double clicks go to the grid.
template <class TEditClass>
class TInplaceEditOn : public TEditClass, public TInplaceGridEditor {
  // The I family's edits keep their alignment themselves.
  static constexpr bool kEditAligns = requires(TEditClass & e) { e.SetAlignment(taLeftJustify); };

 public:
  TInplaceEditOn(TComponent* AOwner, T_CustomGrid* Grid);
  AnsiString ClassName() const override { return "TInplaceEditBase"; }
  TWinControl* Control() override { return this; }
  AnsiString EditorText() override { return this->GetText(); }
  void SetEditorText(const AnsiString& Text) override { this->SetText(Text); }
  void GetSelection(int& Start, int& End) override;
  void SetSelection(int Start, int End) override;
  void SetTextRect(const TRect& Rect) override;
  void SetEditorAlignment(TAlignment Value) override { SetAlignment(Value); }
  // The text's alignment (a window style: a change makes the window anew).
  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);

 protected:
  void KeyUp(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void DblClick() override;
  TAlignment alignment_ = taLeftJustify;
};

// What every editor of a cell's first line shares: the navigation keys to the grid, its
// key presses through the grid, the dialog codes, the context menu only with Ctrl.
template <class TEditClass>
class TInplaceFirstLineEdit : public TInplaceEditOn<TEditClass> {
 public:
  using TInplaceEditOn<TEditClass>::TInplaceEditOn;
  void WndProc(TMessage& Message) override;

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  // The editor's pop-up is open: its keys stay with the edit.
  virtual bool PopupOpen() { return false; }
  // F2 left to the editor itself (the caret is behind the text already).
  virtual void F2Pressed(TShiftState /*Shift*/) {}
  virtual TKeyPressRoute KeyPressRoute() { return {}; }
};

// Made once, in the grid's unit.
extern template class TInplaceEditOn<TCustomEdit>;
extern template class TInplaceEditOn<TCustomMemo>;
extern template class TInplaceEditOn<TI_ChoiceEdit>;
extern template class TInplaceEditOn<TI_CustomComboBox>;
extern template class TInplaceEditOn<TI_FloatEdit>;
extern template class TInplaceFirstLineEdit<TCustomEdit>;
extern template class TInplaceFirstLineEdit<TI_ChoiceEdit>;
extern template class TInplaceFirstLineEdit<TI_CustomComboBox>;
extern template class TInplaceFirstLineEdit<TI_FloatEdit>;
using TInplaceEditBase = TInplaceEditOn<TCustomEdit>;

// A plain-text editor on the class library's edit; a grid may install it in a kind's place.
class TInplaceTextEdit : public TInplaceFirstLineEdit<TCustomEdit> {
 public:
  using TInplaceFirstLineEdit::TInplaceFirstLineEdit;
  AnsiString ClassName() const override { return "TInplaceTextEdit"; }

 protected:
  void CreateParams(TCreateParams& Params) override;
};

// An editor of the I edit family: no frame (fsNone), no button until its user gives it one,
// its text rectangle left of its buttons.
template <class TEditClass>
class TInplaceIEdit : public TInplaceFirstLineEdit<TEditClass> {
 public:
  TInplaceIEdit(TComponent* AOwner, T_CustomGrid* Grid);
  void AdjustTextRect(TRect& Rect) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool PopupOpen() override { return this->IsPopupVisible(); }
  TKeyPressRoute KeyPressRoute() override { return {PopupOpen(), this->PassEnter, escToEdit_}; }
  // The grid refuses changes of layout and cells: the buttons do nothing.
  bool GridLocked();
  // Tells the grid of a choice taken (the close-up command) while it shows this editor.
  void NotifyGrid(WORD Code);
  bool escToEdit_ = false;
};

extern template class TInplaceIEdit<TI_ChoiceEdit>;
extern template class TInplaceIEdit<TI_CustomComboBox>;
extern template class TInplaceIEdit<TI_FloatEdit>;

// The plain-text editor of cells; a button its user gives it acts only while the grid is
// not locked.
class TI_InplaceChoiceEdit : public TInplaceIEdit<TI_ChoiceEdit> {
 public:
  TI_InplaceChoiceEdit(TComponent* AOwner, T_CustomGrid* Grid);
  AnsiString ClassName() const override { return "TI_InplaceChoiceEdit"; }
  void ButtonClick(TObject* Sender) override;

 protected:
  void F2Pressed(TShiftState Shift) override;
};

// The editor of cells with an ellipsis button: the button and F2 without Shift call the
// action the grid set, unless the grid is locked.
class TI_InplaceGridEdit : public TInplaceIEdit<TI_ChoiceEdit> {
 public:
  TI_InplaceGridEdit(TComponent* AOwner, T_CustomGrid* Grid);
  AnsiString ClassName() const override { return "TI_InplaceGridEdit"; }
  std::function<void(TObject* Sender)> OnGridAction;
  void ButtonClick(TObject* Sender) override;

 protected:
  void F2Pressed(TShiftState Shift) override;
};

// The pick-list editor. With its drop-down button it is a pure pick list: nothing cuts,
// pastes, clears or deletes, and a typed character picks the next item that contains it
// (PickListNextMatch; no match opens the list). Without the button it takes free text and
// the same pick runs after the character went in. A choice taken, by the list or by a
// character, reaches the cell by the close-up command.
class TI_InplaceComboEdit : public TInplaceIEdit<TI_CustomComboBox> {
 public:
  TI_InplaceComboEdit(TComponent* AOwner, T_CustomGrid* Grid);
  AnsiString ClassName() const override { return "TI_InplaceComboEdit"; }
  // The cell's text, with the item it names as the current one.
  void SetEditorText(const AnsiString& Text) override;
  void CloseUp(Byte State, bool bPerform) override;
  void WndProc(TMessage& Message) override;
  bool PurePickList() { return ButtonExist() && ChoiceButton(); }
  // The next item from the current one on that contains Ch becomes the text.
  void PickByChar(char Ch, int From);

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void F2Pressed(TShiftState Shift) override;

 private:
  // A character that went into the free text, picked by after the window took it.
  char typed_ = 0;
  // The current item before the character came.
  int pickFrom_ = -1;
};

// The numeric editor. A float or amount shows in the grid's editor mask for the cell when
// there is one (0 too), as empty text for 0 with CanEmpty and no mask, else as the float
// edit writes it (InplaceNumberText); the calculator's Enter and Esc stay with it.
class TI_InplaceFloatEdit : public TInplaceIEdit<TI_FloatEdit> {
 public:
  using TInplaceIEdit::TInplaceIEdit;
  AnsiString ClassName() const override { return "TI_InplaceFloatEdit"; }
  void SetValueText(double Value) override;

 protected:
  void F2Pressed(TShiftState Shift) override;
};

// The second-line editor: a memo with a vertical scroll bar and no border.
class TCustomInplaceSecondEdit : public TInplaceEditOn<TCustomMemo> {
 public:
  TCustomInplaceSecondEdit(TComponent* AOwner, T_CustomGrid* Grid);
  AnsiString ClassName() const override { return "TCustomInplaceSecondEdit"; }
  bool IsSecondLineEditor() const override { return true; }
  void AdjustTextRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;
  // The row whose second line it edits (for the painter).
  int EditedRow = -1;
  // Editing began on the second line: key releases stay here.
  bool BeganOnSecondLine = false;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void PaintOverlay();
  // The client point Pos lies in the painter's area of the edited row (of one with content).
  bool InPainterArea(LPARAM Pos, bool WithContent = false);

 private:
  bool hoverTracking_ = false;
};

class TI_InplaceSecondEdit : public TCustomInplaceSecondEdit {
 public:
  using TCustomInplaceSecondEdit::TCustomInplaceSecondEdit;
  AnsiString ClassName() const override { return "TI_InplaceSecondEdit"; }
};

// ---- The grid core -------------------------------------------------------------------------------

using TUserHeigthEvent = std::function<void(TObject* Sender)>;
// Equal: the store made when the editor was hidden changed nothing. With the live write-back
// the cell usually has the text already, so it is mostly true; nothing in the system reads it.
using TAfterCellEditEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, const AnsiString& FieldName, bool Equal)>;
using TAfterCellWriteEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, const AnsiString& FieldName)>;
using TAfterCellInput = std::function<void(TObject* Sender)>;
using TEditorKeyHook = std::function<void(TInplaceGridEditor* Editor, TShiftState Shift)>;
using TEditorDblClickHook = std::function<void(TInplaceGridEditor* Editor)>;

class T_CustomGrid : public TCustomControl {
 public:
  explicit T_CustomGrid(TComponent* AOwner);
  ~T_CustomGrid() override;
  AnsiString ClassName() const override { return "T_CustomGrid"; }

  // ---- Model
  int ColCount() const { return colCount_; }
  void SetColCount(int v);
  int RowCount() const { return rowCount_; }
  virtual void SetRowCount(int v);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int v);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int v);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int v);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int v);
  int ColWidths(int Index) const;
  void SetColWidths(int Index, int Value) { SetColumnWidth(Index, Value); }
  virtual void SetColumnWidth(int Index, int Value);
  int RowHeights(int Index) const;
  void SetRowHeights(int Index, int Value) { SetRowHeight(Index, Value); }
  void SetRowHeight(int Index, int Value);
  bool TabStops(int Index) const;
  void SetTabStops(int Index, bool Value);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int v);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor v);
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool v);

  bool SecondLine() const { return secondLine_; }
  void SetSecondLine(bool v);
  bool UseSecondLine() const { return useSecondLine_; }
  void SetUseSecondLine(bool v);
  TFont* SecondFont() { return secondFont_.get(); }
  void SetSecondFont(TFont* v) { secondFont_->Assign(*v); }
  bool SecondReadOnly() const { return secondReadOnly_; }
  void SetSecondReadOnly(bool v) { secondReadOnly_ = v; }
  int LeftStartSecond() const { return leftStartSecond_; }
  void SetLeftStartSecond(int v);
  int RightEndSecond() const { return rightEndSecond_; }
  void SetRightEndSecond(int v);

  // ---- Cursor and scrolling
  int Col() const { return cursor_.X; }
  void SetCol(int v);
  int Row() const { return cursor_.Y; }
  void SetRow(int v);
  TGridLine CursorLine() const { return cursor_.Line; }
  TGridCursor Cursor() const { return cursor_; }
  TGridCoord Anchor() const { return {anchor_.X, anchor_.Y}; }
  int TopRow() const { return topLeft_.Y; }
  void SetTopRow(int v);
  int LeftCol() const { return topLeft_.X; }
  void SetLeftCol(int v);
  int VisibleColCount();
  int VisibleRowCount();
  // Moves the cursor (the row-change query may refuse); raises for a cell outside the grid.
  void MoveCursor(int ACol, int ARow, TGridLine Line, bool MoveAnchor, bool Show);

  // ---- Geometry
  TRect CellRect(int ACol, int ARow);
  TGridCoord MouseCoord(int X, int Y);
  void CalcDrawInfo(TGridDrawInfo& DrawInfo);
  void SecondLineRect(int ARow, bool WithScrollBar, TRect& Rect);
  // The same band, also for a row without room below its first line (then zero high at the
  // row's bottom): where a second line is measured before its row grows. Empty when the row
  // is not in view.
  TRect SecondLineBand(int ARow, bool WithScrollBar);

  // ---- Editors
  void ShowEditor();
  void HideEditor();
  void ShowEditorChar(char Ch);
  bool EditorMode() const { return editorShown_; }
  void SetEditorMode(bool v);
  TInplaceGridEditor* Editor() const { return editorShown_ ? editor_ : nullptr; }
  TInplaceGridEditor* InplaceEditor(TInplaceEditorKind Kind) const { return editors_[Kind]; }
  TGridCursor EditedCell() const { return edited_; }
  bool EditorAllowed() const { return editorAllowed_; }
  void SetEditorAllowed(bool v) { editorAllowed_ = v; }
  bool SecondLineMode() const { return secondLineMode_; }
  // Turns second-line mode on for the cursor row (the row grows to MinHeight) and shows
  // the second-line editor; leaving returns to the remembered column.
  void EnterSecondLine(int MinHeight);
  void LeaveSecondLine(bool ResetHeight);
  // Esc in the second line: the text the editor opened with goes back, then the mode ends.
  void CancelSecondLine();

  // ---- Layout
  void FitColumnsToClientWidth(int ACol, bool AfterOnly);
  virtual void SetLayoutLocked(bool Value);
  bool LayoutLocked() const { return locked_; }
  // Repaints.
  void InvalidateCell(int ACol, int ARow);
  void InvalidateRow(int ARow);
  void InvalidateGrid();
  void MoveRow(int FromIndex, int ToIndex);
  void MoveColumn(int FromIndex, int ToIndex);
  virtual void DeleteColumn(int ACol);
  virtual void DeleteRow(int ARow);
  TGridDragState DragState() const { return dragState_; }
  int DropIndex() const { return dropIndex_; }
  // The picture of the last drag (nullptr before the first).
  TDragImageList* DragImages() const { return dragImages_.get(); }
  bool DropArrowsShown() const { return dropInfo_.Shown; }
  TGridState GridState() const { return gridState_; }

  void Dispatch(TMessage& Message) override;

  // Published events
  TUserHeigthEvent OnUserHeigth;
  TAfterCellEditEvent OnAfterCellEdit;
  TAfterCellWriteEvent OnAfterCellWrite;
  TAfterCellInput OnAfterCellInput;

  // Hooks nothing in the system sets
  TRowChangeQuery OnRowChangeQuery;
  TRowChangedEvent OnRowChanged;
  TEditorKeyHook OnSecondEditF2;
  TEditorDblClickHook OnEditorDblClick;
  TLongTextEditEvent OnLongTextEdit;
  TLongTextDialogClass LongTextDialogClass;
  // Off in this system: editors always offer their menu; unlocking restores sizing too.
  bool AlwaysEditorMenu = false;
  bool UnlockRestoresSizing = false;

 protected:
  friend class TInplaceGridEditor;
  template <class>
  friend class TInplaceEditOn;
  template <class>
  friend class TInplaceFirstLineEdit;
  template <class>
  friend class TInplaceIEdit;
  friend class TI_InplaceFloatEdit;
  friend class TCustomInplaceSecondEdit;

  // ---- Operations of this system
  virtual void DrawColumnDragImage(TCanvas* /*Canvas*/, int /*ACol*/, const TRect& /*Rect*/) {}
  virtual void DrawRowDragImage(TCanvas* /*Canvas*/, int /*ARow*/, const TRect& /*Rect*/) {}
  // The bitmap a drag picture is drawn into; none: the drag makes one of its own.
  virtual TBitmap* DragPictureBitmap() { return nullptr; }
  virtual AnsiString GetEditorMask(int ACol, int ARow) = 0;
  virtual void BeforeSetCell(int /*ACol*/, int /*ARow*/, AnsiString& /*Text*/) {}
  virtual void ChooseInplaceEditor(bool SecondLineMode, TInplaceGridEditor*& Editor, bool& Show);
  virtual void DoAfterCellEdit(int ACol, int ARow, bool Equal);
  virtual void DoAfterCellWrite(int ACol, int ARow, const AnsiString& FieldName);
  virtual void CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                               TGridDrawInfo& FixedInfo);
  virtual bool CanShowEditor();
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) = 0;
  virtual bool SelectCell(TGridLine Line, int ACol, int ARow);
  // The second line of a row, drawn over the columns it spans.
  virtual void DrawSecondLine(int /*ARow*/, const TRect& /*ARect*/) {}
  // Puts Editor (a control owned by this grid) in the place of Kind; the one there before is
  // freed. The grid makes the second-line and the plain-text editor itself.
  void InstallInplaceEditor(TInplaceEditorKind Kind, TInplaceGridEditor* Editor);
  // The long-text area of the row under (X, Y): the painter's indent and height at the start
  // of the row's second line, for a row whose line-2 data has content.
  bool LongTextAreaAt(int X, int Y, int& ARow, TRect& Area);
  // The mouse rested over a row's long-text area (ScreenArea in screen pixels).
  virtual void LongTextHover(int /*ARow*/, const TRect& /*ScreenArea*/) {}
  // The long-text object of a row for the second-line editor's painter (none here).
  virtual TLongTextObject2* LongTextOf(int /*ARow*/) { return nullptr; }
  // The same, made when missing (for the long-text editor).
  virtual TLongTextObject2* MakeLongText(int ARow) { return LongTextOf(ARow); }
  virtual TLongTextPainter* LongTextPainter() { return nullptr; }
  void OpenLongTextEditor(int ARow);

  // ---- Notifications as the platform grid has them
  virtual AnsiString GetEditText(TGridLine Line, int ACol, int ARow);
  // Stores Text; true when the cell had it already.
  virtual bool SetEditText(TGridLine Line, int ACol, int ARow, const AnsiString& Text);
  virtual AnsiString GetEditMask(int ACol, int ARow);
  virtual void ColumnMoved(int FromIndex, int ToIndex);
  virtual void RowMoved(int FromIndex, int ToIndex);
  virtual void SizeChanged(int OldColCount, int OldRowCount);
  virtual void TopLeftChanged();
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual bool BeginColumnDrag(int& Origin, TPoint MousePt);
  virtual bool BeginRowDrag(int& Origin, TPoint MousePt);
  virtual bool CanEditModify() { return true; }
  virtual bool CanGridAcceptKey(Word Key, TShiftState Shift);

  // ---- Control overrides
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void Loaded() override;
  bool CanResize(int& NewWidth, int& NewHeight) override;

  // ---- Helpers for descendants
  // The grid lines of the four areas (fixed corner, fixed rows, fixed columns, data).
  void PaintGridLines(const TGridDrawInfo& Info);
  void FocusCell(int ACol, int ARow, TGridLine Line);
  void PlaceEditor();
  // The editor's text into the edited cell; the result is Equal.
  bool StoreEditorText();
  bool IsActiveControl();
  bool EditorWriting() const { return editorWriting_ > 0; }
  void ResetEditedCell() { edited_ = {-1, -1, glFirst}; }
  bool Destroying() const { return destroying_ || ComponentState().Contains(csDestroying); }
  bool destroying_ = false;
  bool ShiftingRows() const { return shiftingRows_ > 0; }
  int shiftingRows_ = 0;

 private:
  void ChangeSize(int NewColCount, int NewRowCount);
  void ClampInView(int ACol, int ARow);
  void MoveTopLeft(int ALeft, int ATop);
  void UpdateScrollRange();
  void UpdateScrollPos();
  void ScrollBy(int ScrollCode, int Pos);
  void CancelDrag();
  void DropAt(TPoint ClientPos);
  void UpdateDropPosition(int X, int Y);
  void ShowDropArrows(int Index);
  void HideDropArrows();
  void DrawSizingLine();
  void EndSizing(int X, int Y);
  void CheckIndex(int ACol, int ARow) const;
  void RequestHover(int X, int Y);
  bool EditorHasFocus();
  void HandleEditorCommand(WORD Code);

  int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
  int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
  gridaxis::TGridExtents colWidths_, rowHeights_, tabStops_;
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine};
  TBorderStyle borderStyle_ = bsSingle;
  TColor fixedColor_ = clBtnFace;
  bool defaultDrawing_ = true;
  bool secondLine_ = false, useSecondLine_ = false, secondReadOnly_ = false;
  std::unique_ptr<TFont> secondFont_;
  int leftStartSecond_ = 1, rightEndSecond_ = 4;

  TGridCursor cursor_, anchor_, topLeft_;
  std::array<TInplaceGridEditor*, kInplaceEditorKinds> editors_{};
  TInplaceGridEditor* editor_ = nullptr;
  bool editorShown_ = false;
  TGridCursor edited_{-1, -1, glFirst};
  AnsiString editorOpenText_;  // the cell's text when the editor was shown
  bool editorAllowed_ = true;
  int editorWriting_ = 0;  // the editor's text is being stored
  int settingEditor_ = 0;  // the editor is being filled from the cell
  bool secondLineMode_ = false;
  int secondLineCol_ = -1;
  bool locked_ = false;
  bool fitting_ = false;

  // Sizing
  TGridState gridState_ = gsNormal;
  int sizingIndex_ = -1, sizingPos_ = 0, sizingOfs_ = 0, sizingStart_ = 0;
  // Dragging rows and columns
  TGridDragState dragState_ = gdNone;
  int dragIndex_ = -1, dropIndex_ = -1;
  std::unique_ptr<TDragImageList> dragImages_;
  TDropArrowInfo dropInfo_;
  bool hoverTracking_ = false;
  bool releasingButton_ = false;
};

// Reading order and docking are not used by any form: the draw grid keeps them as published
// values only.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TDragKind { dkDrag, dkDock };

// ---- T_DrawGrid ----------------------------------------------------------------------------------

class T_DrawGrid : public T_CustomGrid {
 public:
  using T_CustomGrid::T_CustomGrid;
  AnsiString ClassName() const override { return "T_DrawGrid"; }

  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode v) { biDiMode_ = v; }
  bool ParentBiDiMode() const { return parentBiDiMode_; }
  void SetParentBiDiMode(bool v) { parentBiDiMode_ = v; }
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v) { ctl3D_ = v; }
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool v) { parentCtl3D_ = v; }
  TDragKind DragKind() const { return dragKind_; }
  void SetDragKind(TDragKind v) { dragKind_ = v; }

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditMask, OnGetEditText;
  TSetEditEvent OnSetEditText;
  TMovedEvent OnColumnMoved, OnRowMoved;
  std::function<void(TObject*)> OnTopLeftChanged;
  // Docking is not used by any form; the events are kept for the published vocabulary.
  std::function<void(TObject* Sender, TObject* Target, int X, int Y)> OnEndDock;
  std::function<void(TObject* Sender, TObject*& DragObject)> OnStartDock;

 protected:
  AnsiString GetEditorMask(int ACol, int ARow) override { return GetEditMask(ACol, ARow); }
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(TGridLine Line, int ACol, int ARow) override;
  AnsiString GetEditText(TGridLine Line, int ACol, int ARow) override;
  bool SetEditText(TGridLine Line, int ACol, int ARow, const AnsiString& Text) override;
  AnsiString GetEditMask(int ACol, int ARow) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  void TopLeftChanged() override;

 private:
  TBiDiMode biDiMode_ = bdLeftToRight;
  bool parentBiDiMode_ = true, ctl3D_ = true, parentCtl3D_ = true;
  TDragKind dragKind_ = dkDrag;
};

// ---- The string grid -----------------------------------------------------------------------------

class T_StringGrid;

// A row's second line: its text and the row's line-2 data.
class TLongTextObject2 : public TObject {
 public:
  explicit TLongTextObject2(T_StringGrid* Owner);
  ~TLongTextObject2() override;
  AnsiString ClassName() const override { return "TLongTextObject2"; }
  T_StringGrid* Owner() const { return owner_; }
  TCustomL2Data* L2Data() const { return l2Data_.get(); }
  TStringList* Lines() const { return lines_.get(); }
  void Assign(TLongTextObject2* Source);
  void Clear();

 private:
  T_StringGrid* owner_;
  std::unique_ptr<TCustomL2Data> l2Data_;
  std::unique_ptr<TStringList> lines_;
};

class T_StringGridStrings : public TGridLineStrings {
 public:
  T_StringGridStrings(T_StringGrid* Grid, int Index) : TGridLineStrings(Index), grid_(Grid) {}
  AnsiString ClassName() const override { return "T_StringGridStrings"; }
  // Empties every cell of the line; a cell's long-text object the grid made is released
  // and freed.
  void Clear() override;

 protected:
  int GetCount() const override;
  AnsiString CellText(int ACol, int ARow) const override;
  void SetCellText(int ACol, int ARow, const AnsiString& S) override;
  TObject* CellObject(int ACol, int ARow) const override;
  void SetCellObject(int ACol, int ARow, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;

 private:
  T_StringGrid* grid_;
};

class T_StringGrid : public T_DrawGrid {
 public:
  explicit T_StringGrid(TComponent* AOwner);
  ~T_StringGrid() override;
  AnsiString ClassName() const override { return "T_StringGrid"; }

  // Column -1: empty; column -2: the row's second line.
  AnsiString GetCell(int ACol, int ARow) const;
  virtual void SetCell(int ACol, int ARow, const AnsiString& Text);
  AnsiString Cells(int ACol, int ARow) const { return GetCell(ACol, ARow); }
  void SetCells(int ACol, int ARow, const AnsiString& Text) { SetCell(ACol, ARow, Text); }
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);
  TStrings* Cols(int Index);
  void SetCols(int Index, TStrings* Value) { Cols(Index)->Assign(Value); }
  TStrings* Rows(int Index);
  void SetRows(int Index, TStrings* Value) { Rows(Index)->Assign(Value); }
  // The row's long-text object, made on first use.
  TLongTextObject2* RowLongText(int ARow);
  // Empties every cell from row FromRow on (with SetCell where a cell has text) and frees
  // their objects' long texts at once; as clearing each row's view, without a pass over the
  // grid per row.
  void ClearRows(int FromRow);
  // The objects this grid made and still holds.
  int LongTextCount() const { return static_cast<int>(longTexts_.size()); }

  // Extension points nothing sets.
  TCustomL2DataClass L2DataClass;
  void SetLongTextPainter(std::unique_ptr<TLongTextPainter> Painter) { painter_ = std::move(Painter); }
  THoverClass HoverClass;

 protected:
  friend class T_StringGridStrings;
  friend class TLongTextObject2;
  AnsiString GetEditText(TGridLine Line, int ACol, int ARow) override;
  bool SetEditText(TGridLine Line, int ACol, int ARow, const AnsiString& Text) override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  void DrawSecondLine(int ARow, const TRect& ARect) override;
  void ChooseInplaceEditor(bool SecondLineMode, TInplaceGridEditor*& Editor, bool& Show) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;
  TLongTextObject2* LongTextOf(int ARow) override;
  TLongTextObject2* MakeLongText(int ARow) override { return RowLongText(ARow); }
  TLongTextPainter* LongTextPainter() override { return painter_.get(); }
  void LongTextHover(int ARow, const TRect& ScreenArea) override;

 private:
  struct CellData {
    AnsiString Text;
    TObject* Object = nullptr;
  };
  void CheckCell(int ACol, int ARow) const;
  void CellWritten(int ACol, int ARow);
  // Releases, frees and forgets a long-text object this grid made.
  bool FreeLongText(TObject* Object);
  // Forgets the objects of the cells from row FromRow on, freeing the long texts among them.
  void FreeObjectsOfRows(int FromRow);
  std::vector<std::vector<CellData>> cells_;
  std::map<int, std::unique_ptr<T_StringGridStrings>> cols_, rows_;
  // The long-text objects this grid made (looked up on every second-line access).
  std::unordered_set<TObject*> longTexts_;
  std::unique_ptr<TLongTextPainter> painter_;
  int viewUpdates_ = 0;  // a string-list view is inside BeginUpdate
  bool repaintPending_ = false;
};

// The grids' classes and published properties in the class library's registry.
void Initialize();
void Finalize();

}  // namespace _sgrids
