// T_DrawGrid, and T_StringGrid with its cell store, the rows' long-text objects and the
// string-list views of rows and columns.
#include <algorithm>
#include <unordered_set>

#include "grids/_sgrids.h"
#include "platform/vcl/TypInfo.h"

using namespace gridaxis;

namespace _sgrids {

namespace {

[[noreturn]] void IndexError() {
  throw EInvalidGridOperation("Gitterindex außerhalb des zulässigen Bereichs");
}

// A text's lines joined by CR LF, without the break after the last one.
AnsiString JoinedLines(TStrings* lines) {
  // The joined text ends with a break after its last line, which is cut here: the lines "a" and
  // "b" come as "a\r\nb\r\n" and leave as "a\r\nb". A text shorter than two characters is returned
  // as it is.
  AnsiString s = lines->Text();
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
  return s;
}

}  // namespace

// ---- T_DrawGrid ----------------------------------------------------------------------------------

void T_DrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// Selection is allowed unless the handler sets the flag to false; without a handler every cell can
// be selected.
bool T_DrawGrid::SelectCell(TGridLine, int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

// This grid keeps no text of its own, so the handler is the sole source and the result is empty
// without one. T_StringGrid overrides it to start from the stored cell.
AnsiString T_DrawGrid::GetEditText(TGridLine, int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

// True means that nothing was stored here. T_StringGrid's override returns false when the text
// differed and was written.
bool T_DrawGrid::SetEditText(TGridLine, int ACol, int ARow, const AnsiString& Text) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Text);
  return true;
}

AnsiString T_DrawGrid::GetEditMask(int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, value);
  return value;
}

// The inherited step runs first, so the handler is told of a move that is already done; RowMoved
// and TopLeftChanged keep the same order.
void T_DrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  T_CustomGrid::ColumnMoved(FromIndex, ToIndex);
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void T_DrawGrid::RowMoved(int FromIndex, int ToIndex) {
  T_CustomGrid::RowMoved(FromIndex, ToIndex);
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

void T_DrawGrid::TopLeftChanged() {
  T_CustomGrid::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// ---- TLongTextObject2 ----------------------------------------------------------------------------

TLongTextObject2::TLongTextObject2(T_StringGrid* Owner)
    : owner_(Owner),
      l2Data_(Owner && Owner->L2DataClass ? Owner->L2DataClass(Owner)
                                          : std::make_unique<TCustomL2Data>(Owner)),
      lines_(std::make_unique<TStringList>()) {
  // A factory in L2DataClass may return null; the plain data object then takes its place. After
  // construction l2Data_ is never null, which is why the other methods use it unchecked.
  if (!l2Data_) l2Data_ = std::make_unique<TCustomL2Data>(Owner);
}

TLongTextObject2::~TLongTextObject2() = default;

// Contents are copied, not pointers: both objects keep their own lines and data and can be freed
// independently. A null source or the object itself changes nothing.
void TLongTextObject2::Assign(TLongTextObject2* Source) {
  if (!Source || Source == this) return;
  lines_->Assign(Source->lines_.get());
  l2Data_->Assign(Source->l2Data_.get());
}

void TLongTextObject2::Clear() { l2Data_->Clear(); }

// ---- T_StringGridStrings -------------------------------------------------------------------------

int T_StringGridStrings::GetCount() const { return index_ > 0 ? grid_->RowCount() : grid_->ColCount(); }
AnsiString T_StringGridStrings::CellText(int c, int r) const { return grid_->GetCell(c, r); }
void T_StringGridStrings::SetCellText(int c, int r, const AnsiString& s) { grid_->SetCell(c, r, s); }
TObject* T_StringGridStrings::CellObject(int c, int r) const { return grid_->Objects(c, r); }
void T_StringGridStrings::SetCellObject(int c, int r, TObject* o) { grid_->SetObjects(c, r, o); }

void T_StringGridStrings::Clear() {
  for (int i = 0; i < GetCount(); ++i) {
    int col, row;
    CellOf(i, col, row);
    // The long text is freed before the cell's pointer is cleared, since the pointer is what finds
    // it. FreeLongText declines objects the grid does not own; those merely lose their place in
    // the cell.
    if (TObject* o = grid_->Objects(col, row)) grid_->FreeLongText(o);
    grid_->SetObjects(col, row, nullptr);
    Put(i, AnsiString());
  }
}

// Cell repaints wait for the end of an update of a view.
void T_StringGridStrings::SetUpdateState(bool updating) {
  // The counter belongs to the grid and is shared by its views, so updates may nest or overlap
  // across several of them. The single full repaint comes when the last one ends, and only if a
  // cell was written in between.
  if (updating) {
    ++grid_->viewUpdates_;
    return;
  }
  if (grid_->viewUpdates_ > 0) --grid_->viewUpdates_;
  if (grid_->viewUpdates_ == 0 && grid_->repaintPending_) {
    grid_->repaintPending_ = false;
    grid_->InvalidateGrid();
  }
}

// ---- T_StringGrid --------------------------------------------------------------------------------

T_StringGrid::T_StringGrid(TComponent* AOwner) : T_DrawGrid(AOwner) {
  // The store is addressed row first, cells_[row][column], and is sized from the counts the base
  // constructor has already set.
  cells_.assign(RowCount(), std::vector<CellData>(ColCount()));
  longTexts_.reserve(100);
}

T_StringGrid::~T_StringGrid() {
  // Going: the editor's text is not stored, and no event runs.
  destroying_ = true;
  // longTexts_ is the owner of these objects and holds each one once, while cells only point to
  // them. Going through the set frees an object once even if several cells refer to it.
  for (TObject* o : longTexts_) {
    auto* lt = static_cast<TLongTextObject2*>(o);
    lt->L2Data()->Release();
    delete lt;
  }
  longTexts_.clear();
  cols_.clear();
  rows_.clear();
  cells_.clear();
  painter_.reset();
}

// The limits are those of the store itself. The special columns -1 and -2 fail here too, so
// SetCell has to deal with them before calling this.
void T_StringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    IndexError();
}

// Looks up without creating. An object in column 0 counts as the row's long text only if it has
// the right type and is registered in longTexts_; an object a caller put there gives null.
TLongTextObject2* T_StringGrid::LongTextOf(int ARow) {
  if (ARow < 0 || ARow >= static_cast<int>(cells_.size()) || cells_[ARow].empty()) return nullptr;
  auto* lt = dynamic_cast<TLongTextObject2*>(cells_[ARow][0].Object);
  if (!lt || longTexts_.count(lt) == 0) return nullptr;
  return lt;
}

// Creates the long text on first use. A row outside the store, or a grid without columns, raises
// the index error, because the object lives in column 0.
TLongTextObject2* T_StringGrid::RowLongText(int ARow) {
  CheckCell(0, ARow);
  if (TLongTextObject2* lt = LongTextOf(ARow)) return lt;
  auto* lt = new TLongTextObject2(this);
  // Registration is what makes LongTextOf recognise the object and the destructor free it; a
  // pointer stored in the cell alone would do neither.
  longTexts_.insert(lt);
  cells_[ARow][0].Object = lt;
  return lt;
}

// Returns false and touches nothing when the object is not one of the grid's long texts. Otherwise
// the whole store is searched, since more than one cell may point to it, and the pointers are
// cleared before the object is deleted.
bool T_StringGrid::FreeLongText(TObject* o) {
  auto it = longTexts_.find(o);
  if (it == longTexts_.end()) return false;
  // The pointer is taken out before the erase, which makes the iterator invalid.
  auto* lt = static_cast<TLongTextObject2*>(*it);
  longTexts_.erase(it);
  for (auto& row : cells_)
    for (auto& cell : row)
      if (cell.Object == lt) cell.Object = nullptr;
  lt->L2Data()->Release();
  delete lt;
  return true;
}

AnsiString T_StringGrid::GetCell(int ACol, int ARow) const {
  // Column -2 stands for the row's long text, read as one string with CR LF between lines. A row
  // without one reads as empty and gets no object from being read.
  if (ACol == -2) {
    auto* self = const_cast<T_StringGrid*>(this);
    TLongTextObject2* lt = self->LongTextOf(ARow);
    return lt ? JoinedLines(lt->Lines()) : AnsiString();
  }
  // Reading outside the store gives an empty text, while SetCell raises an error for the same
  // place.
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    return AnsiString();
  return cells_[ARow][ACol].Text;
}

void T_StringGrid::SetCell(int ACol, int ARow, const AnsiString& Text) {
  // A write to column -1 is dropped before any hook, repaint or after-write step.
  if (ACol == -1) return;
  if (ACol == -2) {
    // The object is created even when Text is empty. The text is taken over only while the second
    // line is in use.
    TLongTextObject2* lt = RowLongText(ARow);
    if (UseSecondLine()) lt->Lines()->SetText(Text);
    // With no second line to show, the row goes back to the default height. The comparison avoids
    // setting a height that is already right.
    if ((Text.empty() || !UseSecondLine()) && RowHeights(ARow) != DefaultRowHeight())
      SetRowHeight(ARow, DefaultRowHeight());
    CellWritten(-2, ARow);
  } else {
    CheckCell(ACol, ARow);
    AnsiString text = Text;
    // The hook works on the local copy, and what that copy holds afterwards is what gets stored.
    // While rows are being shifted, texts move without the hook.
    if (!ShiftingRows()) BeforeSetCell(ACol, ARow, text);
    cells_[ARow][ACol].Text = text;
    Cols(ACol);
    Rows(ARow);
    CellWritten(ACol, ARow);
  }
  // This step follows writes to ordinary cells and to the long text alike; for the latter ACol is
  // still -2.
  DoAfterCellWrite(ACol, ARow, AnsiString());
}

// The written cell on screen; a write from code to the cell being edited shows it anew.
void T_StringGrid::CellWritten(int ACol, int ARow) {
  if (!EditorAllowed()) return;
  // While a view is being updated only the flag is set, so filling a column of 1000 rows leads to
  // one repaint in SetUpdateState instead of 1000.
  if (viewUpdates_ > 0)
    repaintPending_ = true;
  else if (ACol == -2)
    InvalidateRow(ARow);
  else
    InvalidateCell(ACol, ARow);
  // In second-line mode the cursor is on the long text, otherwise on the cell. With the cursor at
  // column 3, row 5 in second-line mode, a write to (-2, 5) matches and one to (3, 5) does not.
  bool cursorCell = ARow == Row() && (ACol == -2 ? SecondLineMode() : (ACol == Col() && !SecondLineMode()));
  // EditorWriting keeps the editor from being reset by its own text on the way to the store
  // through SetEditText.
  if (cursorCell && !EditorWriting() && EditorMode()) {
    ResetEditedCell();
    ShowEditor();
  }
}

// A place outside the store gives null here, whereas SetObjects raises an error.
TObject* T_StringGrid::Objects(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    return nullptr;
  return cells_[ARow][ACol].Object;
}

void T_StringGrid::SetObjects(int ACol, int ARow, TObject* Value) {
  CheckCell(ACol, ARow);
  // The former object is neither freed nor unregistered. A long text replaced this way stays in
  // longTexts_ until the destructor frees it.
  cells_[ARow][ACol].Object = Value;
}

// A view is made on first request and kept by the grid, so later calls return the same pointer. It
// is valid until SizeChanged drops the column; callers must not keep it beyond that or free it.
TStrings* T_StringGrid::Cols(int Index) {
  if (Index < 0 || Index >= ColCount()) IndexError();
  auto& view = cols_[Index];
  if (!view) view = std::make_unique<T_StringGridStrings>(this, Index + 1);
  return view.get();
}

TStrings* T_StringGrid::Rows(int Index) {
  if (Index < 0 || Index >= RowCount()) IndexError();
  auto& view = rows_[Index];
  if (!view) view = std::make_unique<T_StringGridStrings>(this, -Index - 1);
  return view.get();
}

void T_StringGrid::FreeObjectsOfRows(int FromRow) {
  // A set is used because one object may stand in several cells and must be deleted once. The work
  // runs in three steps: collect, clear every pointer to the collected objects, then delete.
  std::unordered_set<TObject*> gone;
  for (int r = std::max(0, FromRow); r < static_cast<int>(cells_.size()); ++r)
    for (auto& cell : cells_[r]) {
      // Only registered long texts are collected for deletion. Other objects in these rows just
      // lose their pointer and remain the caller's to free.
      if (cell.Object && longTexts_.count(cell.Object)) gone.insert(cell.Object);
      cell.Object = nullptr;
    }
  if (gone.empty()) return;
  // One pass over the other cells for all of them: a view's Assign may have copied one.
  for (auto& row : cells_)
    for (auto& cell : row)
      if (cell.Object && gone.count(cell.Object)) cell.Object = nullptr;
  for (TObject* o : gone) {
    longTexts_.erase(o);
    auto* lt = static_cast<TLongTextObject2*>(o);
    lt->L2Data()->Release();
    delete lt;
  }
}

void T_StringGrid::ClearRows(int FromRow) {
  FreeObjectsOfRows(FromRow);
  // Texts are emptied through SetCell so that its hooks and repaints run; cells already empty are
  // skipped to spare those calls. A negative FromRow clears from row 0.
  for (int r = std::max(0, FromRow); r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c)
      if (!cells_[r][c].Text.empty()) SetCell(c, r, AnsiString());
}

void T_StringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  // Long-text objects of rows that go are freed with them.
  FreeObjectsOfRows(RowCount());
  // Rows added one at a time (a text being read) cost only the new row.
  cells_.resize(RowCount(), std::vector<CellData>(ColCount()));
  // New rows already have the right width, so the existing ones need work only when the column
  // count changed.
  if (OldColCount != ColCount()) {
    for (auto& row : cells_) {
      // Going from 5 to 3 columns, the objects in columns 3 and 4 are freed if they are the grid's
      // own, and then the cells are cut. After the cut no pointer would be left to find them by.
      for (int c = ColCount(); c < static_cast<int>(row.size()); ++c)
        if (row[c].Object) FreeLongText(row[c].Object);
      row.resize(ColCount());
    }
  }
  // The maps are ordered by index, so everything from the new count on can be dropped at once:
  // with 3 columns left, the views 3, 4 and higher go.
  cols_.erase(cols_.lower_bound(ColCount()), cols_.end());
  rows_.erase(rows_.lower_bound(RowCount()), rows_.end());
  // The inherited step comes last, so whatever it sets off finds the store matching the new
  // counts.
  T_DrawGrid::SizeChanged(OldColCount, OldRowCount);
}

void T_StringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Text and object move together. The views need no change, as they hold an index and read
  // through the grid: the view of column 2 shows whatever now stands there.
  for (auto& row : cells_) MoveItem(row, FromIndex, ToIndex);
  InvalidateGrid();
  T_DrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void T_StringGrid::RowMoved(int FromIndex, int ToIndex) {
  // Whole rows are moved, so a row's long text in column 0 travels with it. The move is complete
  // before the inherited call raises the event.
  MoveItem(cells_, FromIndex, ToIndex);
  InvalidateGrid();
  T_DrawGrid::RowMoved(FromIndex, ToIndex);
}

AnsiString T_StringGrid::GetEditText(TGridLine Line, int ACol, int ARow) {
  // The second line is read under column -2, but the handler is given the real column. It may
  // replace the stored value before the editor receives it.
  AnsiString value = GetCell(Line == glSecond ? -2 : ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

// Returns true when the store was left alone and false when a different text was written. The
// event runs in either case, after the store has been updated.
bool T_StringGrid::SetEditText(TGridLine Line, int ACol, int ARow, const AnsiString& Text) {
  bool equal = true;
  if (EditorWriting()) {
    int col = Line == glSecond ? -2 : ACol;
    if (Text != GetCell(col, ARow)) {
      SetCell(col, ARow, Text);
      equal = false;
    }
  }
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Text);
  return equal;
}

void T_StringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    TRect band = ARect;
    // With the second line in use the cell's text is held to the top part of the row. For a
    // default height of 20 and a cell from 100 to 160 the text is clipped to 100 to 120; the
    // handler still gets the full rectangle.
    if (UseSecondLine()) band.bottom = std::min<long>(band.bottom, band.top + DefaultRowHeight());
    Canvas()->TextRect(band, ARect.left + 2, ARect.top + 2, GetCell(ACol, ARow));
  }
  T_DrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

void T_StringGrid::DrawSecondLine(int ARow, const TRect& ARect) {
  TLongTextObject2* lt = LongTextOf(ARow);
  if (!lt) return;
  TCanvas* c = Canvas();
  // The painter goes first. If the row's data has content the painting ends there; otherwise the
  // plain lines are drawn as well.
  if (painter_) {
    painter_->PaintCell(c, ARect, ARow, lt);
    if (lt->L2Data()->HasContent()) return;
  }
  c->SetFont(*SecondFont());
  // A clear brush leaves the background under the text untouched; the brush is set back to solid
  // after the loop for later drawing.
  c->Brush()->SetStyle(bsClear);
  int y = ARect.top + 1;
  // The height is measured after the font is set, and the minimum of 1 makes y advance on each
  // turn. With the top at 100, the bottom at 130 and a height of 13, lines start at 101, 114 and
  // 127, the last one clipped at 130.
  int lineHeight = std::max(1, c->TextHeight("Wg"));
  for (int i = 0; i < lt->Lines()->Count() && y < ARect.bottom; ++i) {
    c->TextRect(Rect(ARect.left, y, ARect.right, std::min<long>(ARect.bottom, y + lineHeight)),
                ARect.left + 4, y, lt->Lines()->Strings(i));
    y += lineHeight;
  }
  c->Brush()->SetStyle(bsSolid);
}

void T_StringGrid::LongTextHover(int ARow, const TRect& ScreenArea) {
  TLongTextObject2* lt = LongTextOf(ARow);
  if (!HoverClass || !lt) return;
  // Made and freed at once: the class shows what it wants while it is made.
  std::unique_ptr<TObject> hover = HoverClass(this, ScreenArea, lt);
}

void T_StringGrid::ChooseInplaceEditor(bool SecondLineMode, TInplaceGridEditor*& Editor, bool& Show) {
  // Both results are set to "no editor" first, so every early return reports that nothing is to be
  // shown.
  Editor = nullptr;
  Show = false;
  if (!Options().Contains(goEditing) || Options().Contains(goRowSelect)) return;
  if (SecondLineMode) {
    auto* second = dynamic_cast<TCustomInplaceSecondEdit*>(InplaceEditor(iekSecond));
    if (!second) return;
    // The property is passed on at each choice, so a change of SecondReadOnly takes effect the
    // next time the editor is picked.
    second->SetReadOnly(SecondReadOnly());
    Editor = second;
  } else {
    Editor = InplaceEditor(iekChoice);
  }
  Show = Editor != nullptr;
}

// ---- Registry ------------------------------------------------------------------------------------

void Initialize() {
  // A name's place in the list is its bit in Options: goEditing is at index 9 and stands for bit
  // 9. The order must follow the option type, since an entry put in the middle would shift the
  // meaning of all after it.
  const std::vector<AnsiString> optionNames = {
      "goFixedVertLine", "goFixedHorzLine", "goVertLine",         "goHorzLine",     "goDrawFocusSelected",
      "goRowSizing",     "goColSizing",     "goRowMoving",        "goColMoving",    "goEditing",
      "goTabs",          "goRowSelect",     "goAlwaysShowEditor", "goThumbTracking"};
  // Ancestors are registered before the classes that name them as parent. This one is not marked
  // Creatable, unlike the two that follow.
  TClassBuilder<T_CustomGrid>("T_CustomGrid", "TCustomControl")
      .Bool(
          "SecondLine", [](T_CustomGrid* o) { return o->SecondLine(); },
          [](T_CustomGrid* o, bool v) { o->SetSecondLine(v); })
      .Bool(
          "UseSecondLine", [](T_CustomGrid* o) { return o->UseSecondLine(); },
          [](T_CustomGrid* o, bool v) { o->SetUseSecondLine(v); })
      .Object("SecondFont", "TFont", [](T_CustomGrid* o) -> TObject* { return o->SecondFont(); })
      .Bool(
          "SecondReadOnly", [](T_CustomGrid* o) { return o->SecondReadOnly(); },
          [](T_CustomGrid* o, bool v) { o->SetSecondReadOnly(v); })
      .Int(
          "LeftStartSecond", [](T_CustomGrid* o) { return o->LeftStartSecond(); },
          [](T_CustomGrid* o, int v) { o->SetLeftStartSecond(v); })
      .Int(
          "RightEndSecond", [](T_CustomGrid* o) { return o->RightEndSecond(); },
          [](T_CustomGrid* o, int v) { o->SetRightEndSecond(v); });
  // The name lists of the enumerations must keep the order of their types, because BiDiMode and
  // DragKind cast the index directly. BorderStyle maps by hand: 0 is bsNone and any other value
  // bsSingle.
  TClassBuilder<T_DrawGrid>("T_DrawGrid", "T_CustomGrid")
      .Creatable()
      .Enum(
          "BiDiMode", "TBiDiMode",
          {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
          [](T_DrawGrid* o) { return o->BiDiMode(); },
          [](T_DrawGrid* o, int v) { o->SetBiDiMode(static_cast<TBiDiMode>(v)); })
      .Enum(
          "BorderStyle", "TBorderStyle", {"bsNone", "bsSingle"},
          [](T_DrawGrid* o) { return o->BorderStyle() == bsNone ? 0 : 1; },
          [](T_DrawGrid* o, int v) { o->SetBorderStyle(v == 0 ? bsNone : bsSingle); })
      .Int(
          "ColCount", [](T_DrawGrid* o) { return o->ColCount(); },
          [](T_DrawGrid* o, int v) { o->SetColCount(v); })
      .Bool(
          "Ctl3D", [](T_DrawGrid* o) { return o->Ctl3D(); }, [](T_DrawGrid* o, bool v) { o->SetCtl3D(v); })
      .Int(
          "DefaultColWidth", [](T_DrawGrid* o) { return o->DefaultColWidth(); },
          [](T_DrawGrid* o, int v) { o->SetDefaultColWidth(v); })
      .Int(
          "DefaultRowHeight", [](T_DrawGrid* o) { return o->DefaultRowHeight(); },
          [](T_DrawGrid* o, int v) { o->SetDefaultRowHeight(v); })
      .Bool(
          "DefaultDrawing", [](T_DrawGrid* o) { return o->DefaultDrawing(); },
          [](T_DrawGrid* o, bool v) { o->SetDefaultDrawing(v); })
      .Enum(
          "DragKind", "TDragKind", {"dkDrag", "dkDock"}, [](T_DrawGrid* o) { return o->DragKind(); },
          [](T_DrawGrid* o, int v) { o->SetDragKind(static_cast<TDragKind>(v)); })
      .Color(
          "FixedColor", [](T_DrawGrid* o) { return o->FixedColor(); },
          [](T_DrawGrid* o, int32_t v) { o->SetFixedColor(v); })
      .Int(
          "FixedCols", [](T_DrawGrid* o) { return o->FixedCols(); },
          [](T_DrawGrid* o, int v) { o->SetFixedCols(v); })
      .Int(
          "RowCount", [](T_DrawGrid* o) { return o->RowCount(); },
          [](T_DrawGrid* o, int v) { o->SetRowCount(v); })
      .Int(
          "FixedRows", [](T_DrawGrid* o) { return o->FixedRows(); },
          [](T_DrawGrid* o, int v) { o->SetFixedRows(v); })
      .Int(
          "GridLineWidth", [](T_DrawGrid* o) { return o->GridLineWidth(); },
          [](T_DrawGrid* o, int v) { o->SetGridLineWidth(v); })
      .Set(
          "Options", "TGridOptions", optionNames, [](T_DrawGrid* o) { return o->Options().Bits(); },
          [](T_DrawGrid* o, uint64_t b) { o->SetOptions(TGridOptions::FromBits(b)); })
      .Bool(
          "ParentBiDiMode", [](T_DrawGrid* o) { return o->ParentBiDiMode(); },
          [](T_DrawGrid* o, bool v) { o->SetParentBiDiMode(v); })
      .Bool(
          "ParentCtl3D", [](T_DrawGrid* o) { return o->ParentCtl3D(); },
          [](T_DrawGrid* o, bool v) { o->SetParentCtl3D(v); })
      .Prop([] {
        // Only Get is filled in, as the number of visible columns results from the layout and
        // cannot be set. VisibleRowCount below is built in the same way.
        TPropInfo p;
        p.Name = "VisibleColCount";
        p.Kind = tkInteger;
        p.TypeName = "Integer";
        p.Get = [](TObject* o) {
          return Variant(static_cast<int32_t>(static_cast<T_DrawGrid*>(o)->VisibleColCount()));
        };
        return p;
      }())
      .Prop([] {
        TPropInfo p;
        p.Name = "VisibleRowCount";
        p.Kind = tkInteger;
        p.TypeName = "Integer";
        p.Get = [](TObject* o) {
          return Variant(static_cast<int32_t>(static_cast<T_DrawGrid*>(o)->VisibleRowCount()));
        };
        return p;
      }());
  TClassBuilder<T_StringGrid>("T_StringGrid", "T_DrawGrid").Creatable();
}

// Classes are removed in the reverse order of registration, descendants before their ancestors.
void Finalize() {
  UnRegisterClass("T_StringGrid");
  UnRegisterClass("T_DrawGrid");
  UnRegisterClass("T_CustomGrid");
}

}  // namespace _sgrids
