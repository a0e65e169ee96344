// The base of the data-aware grid: the platform grid with column moves by dragging a picture
// of the title (drop arrows, scrolling at the edges), dragging a cell's data to other
// controls through three events, fitting the columns to the client width, multi-line title
// texts, and the virtual operations its descendants fill for titles and columns.
//
// The grouping band above the grid is kept as settings only: nothing here switches it on
// and its height stays 0.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editctrls/UEditToolsWin.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"

namespace IGrids {

// Data dragging: Accept, the control under the cursor and the dragged text are kept between
// the calls; ScreenPoints is the cursor in screen coordinates. Not the platform's drag event.
using TDragOverEvent =
    std::function<void(bool& Accept, TControl*& AControl, AnsiString& Data, TPoint ScreenPoints)>;
using TDragOverCancelEvent = std::function<void(TControl*& AControl)>;
using TGroupColumnEvent = std::function<void(int Col, int Index, bool& Allow)>;
using TGroupMoveEvent = std::function<void(int FromIndex, int ToIndex, bool& Allow)>;

// Narrowest width a fitted column gets.
constexpr int kMinFitColumnWidth = 15;
// A data drag starts once the mouse moved more than this from the press.
constexpr int kDataDragThreshold = 3;
// A dragged title still has a drop position this far above the grid.
constexpr int kTitleDropSlack = 11;

// ---- Pure rules -----------------------------------------------------------------------------------

struct TFitInput {
  std::vector<int> Widths;     // per grid column; -1 hidden
  std::vector<bool> Scalable;  // per grid column
  int Col = -1;                // the column that keeps its width (-1 none)
  bool AfterOnly = true;       // adjust the columns after Col (else those before it)
  int ClientWidth = 0;
  int LineWidth = 0;  // grid-line width counted per column
};
// The widths after fitting the adjustable columns to the client width (the adjustable ones:
// scalable, after Col with AfterOnly, before it without; Col -1 with AfterOnly: all). Widths
// below -10 count as 15 first. A column that would fall below 15 is kept at 15 and the rest
// is scaled again; what is left goes to Col (with Col -1 to the last adjustable column),
// never below 15. When the visible columns still overflow the client width, the widest
// changed column gives up the excess as long as it stays above 15.
std::vector<int> FitColumns(const TFitInput& In);

// The lines of a title caption: cut at each separator ("#/", CR LF, LF or CR), the
// separator removed.
std::vector<AnsiString> SplitTitleLines(const AnsiString& Caption);

// Whether a move to Now after a press at Down starts a data drag.
bool DataDragStarts(TPoint Down, TPoint Now, TShiftState Shift);

// The scroll bars a grid shows for the requested ones: in auto-size mode never horizontal.
TScrollStyle ScrollBarsFor(TScrollStyle Requested, bool AutoSize);

// Right-aligned or centred multi-line title text in the mini-markup (no prefixes): each line
// measured, drawn when Draw at the right edge of Rect or centred (never left of Rect's left),
// one below the other. Extent: the widest line and the summed heights.
void DrawAlignedTitleText(TCanvas* Canvas, const TRect& Rect, const AnsiString& Caption, TPoint& Extent,
                          bool EndEllipsis, bool Draw, TAlignment Alignment);

// ---- The grouping band's boxes --------------------------------------------------------------------

class TI_GroupBoxList {
 public:
  struct TGroupBox {
    int Column = -1;
    bool NewGroup = false;
    TRect Rect{0, 0, 0, 0};
  };
  static constexpr int kBoxSpacing = 5;

  int Count() const { return static_cast<int>(boxes_.size()); }
  const TGroupBox& Items(int Index) const { return boxes_.at(Index); }
  void Add(int Column, bool NewGroup);
  void Delete(int Index);
  void Clear() { boxes_.clear(); }
  int IndexOfColumn(int Column) const;
  void Move(int FromIndex, int ToIndex);
  // Grid column From moved to To: the boxes follow.
  void ColumnMoved(int From, int To);
  // Places the boxes in a row from (Left, Top), each Width(column) wide and Height high.
  void Layout(int Left, int Top, int Height, const std::function<int(int)>& Width);
  // The band's height for the boxes (0 without boxes).
  int BandHeight(int BoxHeight) const;

 private:
  std::vector<TGroupBox> boxes_;
};

// ---- The grid -------------------------------------------------------------------------------------

class TI_CustomGrid : public TCustomGrid {
 public:
  enum TDragKindState { dsNone = 0, dsPlatform = 1, dsTitle = 2, dsData = 3 };

  explicit TI_CustomGrid(TComponent* AOwner);
  ~TI_CustomGrid() override;
  AnsiString ClassName() const override { return "TI_CustomGrid"; }

  bool DataDraggingEnabled() const { return dataDraggingEnabled_; }
  void SetDataDraggingEnabled(bool v) { dataDraggingEnabled_ = v; }
  TDragOverEvent OnDragOverData, OnDragDropData;
  TDragOverCancelEvent OnDragOverCancel;
  // Unpublished: asked by the grouping band.
  TGroupColumnEvent OnCanAddGroupColumn, OnCanRemoveGroupColumn;
  TGroupMoveEvent OnCanMoveGroupColumn;

  bool AutoSizeMode() const { return autoSizeMode_ != 0; }
  void SetAutoSizeMode(bool v) { autoSizeMode_ = v ? 1 : 0; }
  // The scroll bars asked for; in auto-size mode the horizontal one is left out.
  TScrollStyle ScrollBarChoice() const { return scrollBarChoice_; }
  void SetScrollBarChoice(TScrollStyle v);
  void BeginAutoSizeLock() { ++autoSizeLock_; }
  void EndAutoSizeLock() {
    if (autoSizeLock_ > 0) --autoSizeLock_;
  }
  bool AutoSizeLocked() const { return autoSizeLock_ > 0; }

  bool GroupBandVisible() const { return groupBandVisible_; }
  void SetGroupBandVisible(bool v) { groupBandVisible_ = v; }
  TI_GroupBoxList* GroupBoxes() { return &groupBoxes_; }

  // What a drag is doing (for painting and tests).
  TDragKindState DragState() const { return dragState_; }
  int DragSourceColumn() const { return dragSource_; }
  int DropTargetColumn() const { return dropTarget_; }
  bool DropAfterLast() const { return dropAfterLast_; }
  int PressedTitle() const { return pressedTitle_; }
  void SetPressedTitle(int v) { pressedTitle_ = v; }
  TDragImageList* DragPictures() const { return dragList_.get(); }
  // The arrow windows at the drop position; hidden or absent while no target is shown.
  bool DropArrowsShown() const { return dropInfo_.Shown; }

  // Virtual operations, in slot order.
  virtual bool CanMoveColumn(int ToIndex);
  virtual void DrawColumnTitle(TCanvas* Canvas, int DataCol, TPoint& Extent, bool Draw, bool Buffered,
                               bool Pressed, const TRect& Rect, int Level);
  virtual int GetTitleFrameStyle();
  virtual int RawToDataColumn(int Col) = 0;
  virtual int GetGroupBandHeight();
  virtual bool GetFlatButtons();
  virtual void TitleClicked(TShiftState Shift, int Col);
  virtual void GroupingChanged();
  virtual void FitColumnsToClientWidth(int Col, bool AfterOnly);
  virtual void CanAddGroupColumn(int Col, int Index, bool& Allow);
  virtual void CanRemoveGroupColumn(int Col, int Index, bool& Allow);
  virtual void CanMoveGroupColumn(int FromIndex, int ToIndex, bool& Allow);
  virtual int GetColumnWidth(int Col);
  virtual void BuildDragImage(int Col, int Row, std::unique_ptr<TDragImageList>& ImageList);
  virtual void SetColumnWidth(int Col, int Width);
  virtual bool IsScalableColumn(int Col);
  virtual bool CanGroup();

  // The title of Col starts moving with the mouse (Kind 1 a title, 2 a group box).
  void StartColumnDrag(int Col, int Kind, TPoint MousePt);
  // Ends any drag; Drop carries out a title move to the current target.
  void FinishDrag(bool Drop);
  void StartDataDrag(int X, int Y);

  TDragImageList* GetDragImages() override;
  void DoStartDrag(TObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void Dispatch(TMessage& Message) override;

 protected:
  bool BeginColumnDrag(int& Origin, int& Destination, TPoint MousePt) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoExit() override;
  void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) override;
  void CreateParams(TCreateParams& Params) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  // The narrowest width in auto-size mode: the columns that are not scaled, less a pixel for
  // each visible scaled one.
  int AutoSizeMinWidth();
  // The grid-line width each column takes.
  int ColumnLineWidth() const;
  TPoint MouseDownPoint() const { return mouseDown_; }
  // The last left press ended a title drag (its release is no click).
  bool TitleDragJustEnded() const { return titleDragEnded_; }
  // ... and moved its column (a title dropped onto itself moved nothing).
  bool TitleDragJustMoved() const { return titleDragMoved_; }
  // Takes a press as the start of a possible data drag without passing it on (for a
  // descendant that handles the press itself).
  void RememberPress(TMouseButton Button, int X, int Y);

 private:
  void MoveTitleDrag(int X, int Y);
  void SetDropTarget(int Target, bool AfterLast);
  void EndDataDrag();
  void FreeDragPicture();
  void MoveDataDrag(TPoint Screen);

  bool dataDraggingEnabled_ = false;
  TDragKindState dragState_ = dsNone;
  int dragKind_ = 0;
  int dropTargetKind_ = 0;
  int dragSource_ = -1, dropTarget_ = -1;
  bool dropAfterLast_ = false;
  int pressedTitle_ = -1;
  std::unique_ptr<TDragImageList> dragList_;
  TDropArrowInfo dropInfo_;
  TPoint mouseDown_{0, 0};
  bool dataAccept_ = false;
  TControl* dataControl_ = nullptr;
  AnsiString dataText_;
  Byte autoSizeMode_ = 0;
  TScrollStyle scrollBarChoice_ = ssBoth;
  int autoSizeLock_ = 0;
  bool groupBandVisible_ = false;
  TI_GroupBoxList groupBoxes_;
  bool ending_ = false;
  bool leftDown_ = false;
  bool titleDragEnded_ = false;
  bool titleDragMoved_ = false;
};

}  // namespace IGrids
