#include "grids/_sgrids.h"

#include <algorithm>
#include <cmath>

#include "core/UProcessTools.h"
#include "platform/vcl/Forms.h"

using namespace gridaxis;

namespace _sgrids {

namespace {

const char* const kIndexOutOfRange = "Gitterindex außerhalb des zulässigen Bereichs";
const char* const kTooManyDeleted = "Zu viele Zeilen oder Spalten gelöscht";
// A dragged line's drop position exists up to this far outside the title row (column).
constexpr int kDropSlack = 11;
constexpr int kRowDragImageWidth = 250;
constexpr int kReserveRightWidth = 20;

[[noreturn]] void IndexError() { throw EInvalidGridOperation(kIndexOutOfRange); }

char LowerCp1252(char ch) {
  AnsiString s = AnsiLowerCase(AnsiString(1, ch));
  return s.empty() ? ch : s[0];
}

}  // namespace

// ---- Pure routines -------------------------------------------------------------------------------

std::vector<int> FitColumnWidths(const TFitColumnsInput& in) {
  std::vector<int> w = in.Widths;
  const int n = static_cast<int>(w.size());
  const bool hasACol = in.ACol >= 0 && in.ACol < n;
  std::vector<bool> adjustable(n, false);
  int lastAdjustable = -1;
  for (int i = 0; i < n; ++i) {
    adjustable[i] = (in.AfterOnly ? i > in.ACol : i < in.ACol) && i > in.FixedCols && w[i] >= 0;
    if (adjustable[i]) lastAdjustable = i;
  }
  // Room for the adjustable columns: the client less the others and one line per column.
  auto available = [&] {
    int a = in.ClientWidth - (in.ScrollBarShown ? 0 : in.ScrollBarWidth) - in.LineWidth * n;
    for (int i = 0; i < n; ++i)
      if (!adjustable[i]) a -= w[i];
    return a;
  };
  auto adjustableSum = [&] {
    int t = 0;
    for (int i = 0; i < n; ++i)
      if (adjustable[i]) t += w[i];
    return t;
  };
  int avail = available();
  if (avail < 0 && hasACol) {
    for (int i = 0; i < n; ++i)
      if (adjustable[i]) w[i] = kMinFitWidth;
  } else {
    for (;;) {
      avail = available();
      int total = adjustableSum();
      if (total == avail || total == 0) break;
      std::vector<int> next = w;
      int remAvail = avail, remTotal = total;
      bool clamped = false;
      for (int i = 0; i < n && !clamped; ++i) {
        if (!adjustable[i]) continue;
        int nw = remTotal == 0 ? 0 : MulDiv(w[i], remAvail, remTotal);
        remTotal -= w[i];
        if (nw < kMinFitWidth) {
          // Kept at the minimum and out of the scaling; the others share the rest.
          w[i] = kMinFitWidth;
          adjustable[i] = false;
          clamped = true;
        } else {
          next[i] = nw;
          remAvail -= nw;
        }
      }
      if (!clamped) {
        w = next;
        break;
      }
    }
  }
  int diff = available() - adjustableSum();
  int target = hasACol ? in.ACol : lastAdjustable;
  if (diff != 0 && target >= 0) w[target] = std::max(kMinFitWidth, w[target] + diff);
  return w;
}

bool ColumnWideningAllowed(const std::vector<int>& widths, int index) {
  int count = static_cast<int>(widths.size()) - index - 1;
  if (count <= 0) return true;
  long sum = 0;
  for (int i = index + 1; i < static_cast<int>(widths.size()); ++i) sum += widths[i] < 0 ? -1 : widths[i];
  long average = std::lround(static_cast<double>(sum) / count);
  return average >= kMinFitWidth;
}

int PickListNextMatch(const std::vector<AnsiString>& items, int current, char ch) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  const char lower = LowerCp1252(ch);
  if (current < -1 || current >= n) current = -1;
  for (int step = 1; step <= n; ++step) {
    int i = (current + step) % n;
    const AnsiString& item = items[i];
    if (ch == ' ' && item.empty()) return i;
    if (AnsiLowerCase(item).find(lower) != AnsiString::npos) return i;
  }
  return -1;
}

AnsiString InplaceNumberText(long double value, const AnsiString& mask, bool canEmpty,
                             const AnsiString& plain) {
  if (!mask.empty()) return FormatFloat(mask, value);
  if (canEmpty && value == 0) return AnsiString();
  return plain;
}

// ---- T_CustomGrid: construction and model --------------------------------------------------------

T_CustomGrid::T_CustomGrid(TComponent* AOwner)
    : TCustomControl(AOwner), secondFont_(std::make_unique<TFont>()) {
  controlStyle_ = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
  color_ = clWindow;
  parentColor_ = false;
  brush_.SetColor(color_);
  tabStop_ = true;
  doubleBuffered_ = true;
  width_ = colCount_ * defaultColWidth_;
  height_ = rowCount_ * defaultRowHeight_;
  cursor_ = {fixedCols_, fixedRows_, glFirst};
  anchor_ = cursor_;
  topLeft_ = cursor_;
  // The editors exist with the grid; their windows only when first shown.
  editors_[iekSecond] = new TI_InplaceSecondEdit(this, this);
  editors_[iekChoice] = new TI_InplaceChoiceEdit(this, this);
  editors_[iekGrid] = new TI_InplaceGridEdit(this, this);
  editors_[iekCombo] = new TI_InplaceComboEdit(this, this);
  editors_[iekFloat] = new TI_InplaceFloatEdit(this, this);
  for (TInplaceGridEditor* e : editors_)
    if (e) e->Control()->SetParent(this);
}

T_CustomGrid::~T_CustomGrid() {
  // The editors are our children and go with us; they must not reach back.
  editor_ = nullptr;
  editorShown_ = false;
  for (TInplaceGridEditor*& e : editors_)
    if (e) e->ForgetGrid();
  dropInfo_.DragImages = nullptr;
}

void T_CustomGrid::CheckIndex(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_) IndexError();
}

int T_CustomGrid::ColWidths(int i) const { return colWidths_.Get(i, colCount_, defaultColWidth_); }

int T_CustomGrid::RowHeights(int i) const { return rowHeights_.Get(i, rowCount_, defaultRowHeight_); }

void T_CustomGrid::SetColumnWidth(int index, int value) {
  CheckIndex(index, 0);
  if (value < -1) value = -1;
  if (colWidths_.Set(index, value, colCount_, defaultColWidth_)) ColWidthsChanged();
}

void T_CustomGrid::SetRowHeight(int index, int value) {
  CheckIndex(0, index);
  value = std::clamp(value, defaultRowHeight_, std::max(defaultRowHeight_, kMaxRowHeight));
  if (rowHeights_.Set(index, value, rowCount_, defaultRowHeight_)) RowHeightsChanged();
}

bool T_CustomGrid::TabStops(int i) const { return tabStops_.Get(i, colCount_, 1) != 0; }

void T_CustomGrid::SetTabStops(int i, bool v) {
  CheckIndex(i, 0);
  tabStops_.Set(i, v ? 1 : 0, colCount_, 1);
}

void T_CustomGrid::SetDefaultColWidth(int v) {
  if (v == defaultColWidth_ && !colWidths_.Individual()) return;
  defaultColWidth_ = v;
  colWidths_.Clear();
  ColWidthsChanged();
}

void T_CustomGrid::SetDefaultRowHeight(int v) {
  if (v == defaultRowHeight_ && !rowHeights_.Individual()) return;
  defaultRowHeight_ = v;
  rowHeights_.Clear();
  RowHeightsChanged();
}

void T_CustomGrid::ColWidthsChanged() {
  UpdateScrollRange();
  PlaceEditor();
  InvalidateGrid();
}

void T_CustomGrid::RowHeightsChanged() {
  UpdateScrollRange();
  PlaceEditor();
  InvalidateGrid();
  if (editorAllowed_ && OnUserHeigth) OnUserHeigth(this);
}

void T_CustomGrid::SetGridLineWidth(int v) {
  v = std::max(0, v);
  if (v == gridLineWidth_) return;
  gridLineWidth_ = v;
  ColWidthsChanged();
}

void T_CustomGrid::SetFixedColor(TColor v) {
  if (v == fixedColor_) return;
  fixedColor_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetDefaultDrawing(bool v) {
  if (v == defaultDrawing_) return;
  defaultDrawing_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void T_CustomGrid::SetOptions(TGridOptions v) {
  if (v.Contains(goRowSelect)) v.Exclude(goAlwaysShowEditor);
  if (v == options_) return;
  options_ = v;
  if (!editorShown_) {
    if (options_.Contains(goAlwaysShowEditor))
      ShowEditor();
    else
      HideEditor();
  }
  if (options_.Contains(goRowSelect)) MoveCursor(Col(), Row(), cursor_.Line, true, false);
  InvalidateGrid();
}

void T_CustomGrid::SetColCount(int v) {
  v = std::max(2, v);
  if (v == colCount_) return;
  if (v <= fixedCols_) SetFixedCols(v - 1);
  ChangeSize(v, rowCount_);
  if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
}

void T_CustomGrid::SetRowCount(int v) {
  v = std::max(2, v);
  if (v == rowCount_) return;
  if (v <= fixedRows_) SetFixedRows(v - 1);
  ChangeSize(colCount_, v);
  if (editorAllowed_ && OnUserHeigth) OnUserHeigth(this);
}

void T_CustomGrid::SetFixedCols(int v) {
  if (v == fixedCols_) return;
  if (v < 0 || v >= colCount_) IndexError();
  HideEditor();
  fixedCols_ = v;
  cursor_ = {std::max(cursor_.X, v), cursor_.Y, cursor_.Line};
  if (cursor_.X >= colCount_) cursor_.X = colCount_ - 1;
  anchor_ = cursor_;
  topLeft_.X = v;
  UpdateScrollRange();
  InvalidateGrid();
}

void T_CustomGrid::SetFixedRows(int v) {
  if (v == fixedRows_) return;
  if (v < 0 || v >= rowCount_) IndexError();
  HideEditor();
  fixedRows_ = v;
  cursor_ = {cursor_.X, std::max(cursor_.Y, v), cursor_.Line};
  if (cursor_.Y >= rowCount_) cursor_.Y = rowCount_ - 1;
  anchor_ = cursor_;
  topLeft_.Y = v;
  UpdateScrollRange();
  InvalidateGrid();
}

void T_CustomGrid::ChangeSize(int newColCount, int newRowCount) {
  int oldCols = colCount_, oldRows = rowCount_;
  if (editorShown_ && (edited_.X >= newColCount || edited_.Y >= newRowCount)) HideEditor();
  colCount_ = newColCount;
  rowCount_ = newRowCount;
  fixedCols_ = std::min(fixedCols_, newColCount - 1);
  fixedRows_ = std::min(fixedRows_, newRowCount - 1);
  colWidths_.Resize(newColCount, defaultColWidth_);
  tabStops_.Resize(newColCount, 1);
  rowHeights_.Resize(newRowCount, defaultRowHeight_);
  SizeChanged(oldCols, oldRows);
  auto clampCursor = [&](TGridCursor& c) {
    c.X = std::clamp(c.X, fixedCols_, colCount_ - 1);
    c.Y = std::clamp(c.Y, fixedRows_, rowCount_ - 1);
  };
  clampCursor(cursor_);
  clampCursor(anchor_);
  clampCursor(topLeft_);
  UpdateScrollRange();
  InvalidateGrid();
}

void T_CustomGrid::SizeChanged(int, int) {}

void T_CustomGrid::DeleteRow(int ARow) {
  CheckIndex(fixedCols_, ARow);
  if (rowCount_ - 1 < 2) throw EInvalidGridOperation(kTooManyDeleted);
  HideEditor();
  MoveRow(ARow, rowCount_ - 1);
  SetRowCount(rowCount_ - 1);
}

void T_CustomGrid::DeleteColumn(int ACol) {
  CheckIndex(ACol, fixedRows_);
  if (colCount_ - 1 < 2) throw EInvalidGridOperation(kTooManyDeleted);
  HideEditor();
  MoveColumn(ACol, colCount_ - 1);
  SetColCount(colCount_ - 1);
}

void T_CustomGrid::MoveColumn(int from, int to) {
  if (from == to) return;
  CheckIndex(std::max(from, to), 0);
  CheckIndex(std::min(from, to), 0);
  HideEditor();
  colWidths_.Move(from, to);
  tabStops_.Move(from, to);
  MoveAdjust(cursor_.X, from, to);
  MoveAdjust(anchor_.X, from, to);
  ColumnMoved(from, to);
  if (colWidths_.Individual()) ColWidthsChanged();
  InvalidateGrid();
}

void T_CustomGrid::MoveRow(int from, int to) {
  if (from == to) return;
  CheckIndex(0, std::max(from, to));
  CheckIndex(0, std::min(from, to));
  HideEditor();
  rowHeights_.Move(from, to);
  MoveAdjust(cursor_.Y, from, to);
  MoveAdjust(anchor_.Y, from, to);
  RowMoved(from, to);
  if (rowHeights_.Individual()) RowHeightsChanged();
  InvalidateGrid();
}

void T_CustomGrid::ColumnMoved(int, int) {}
void T_CustomGrid::RowMoved(int, int) {}

void T_CustomGrid::SetSecondLine(bool v) {
  secondLine_ = v;
  int h = (v ? 2 : 1) * defaultRowHeight_;
  for (int i = 1; i < rowCount_; ++i)
    rowHeights_.Set(i, std::clamp(h, defaultRowHeight_, kMaxRowHeight), rowCount_, defaultRowHeight_);
  RowHeightsChanged();
}

void T_CustomGrid::SetUseSecondLine(bool v) {
  if (v == useSecondLine_) return;
  useSecondLine_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetLeftStartSecond(int v) {
  leftStartSecond_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetRightEndSecond(int v) {
  rightEndSecond_ = v;
  InvalidateGrid();
}

void T_CustomGrid::SetLayoutLocked(bool v) {
  locked_ = v;
  TGridOptions o = options_;
  if (v) {
    HideEditor();
    o = o - TGridOptions{goRowSizing, goColSizing, goRowMoving, goColMoving};
  } else {
    o.Include(goRowMoving);
    if (UnlockRestoresSizing) o = o + TGridOptions{goRowSizing, goColSizing, goColMoving};
  }
  SetOptions(o);
}

void T_CustomGrid::Loaded() {
  TCustomControl::Loaded();
  UpdateScrollRange();
}

// ---- Cursor and scrolling ------------------------------------------------------------------------

void T_CustomGrid::MoveCursor(int ACol, int ARow, TGridLine line, bool moveAnchor, bool show) {
  if (ARow != cursor_.Y && OnRowChangeQuery && !OnRowChangeQuery(this, cursor_.Y, ARow)) return;
  CheckIndex(ACol, ARow);
  if (!SelectCell(line, ACol, ARow)) return;
  const TGridCursor old = cursor_;
  HideEditor();
  if (line == glSecond && !secondLineMode_) secondLineCol_ = old.X;
  secondLineMode_ = line == glSecond;
  cursor_ = {ACol, ARow, line};
  if (moveAnchor) {
    anchor_ = cursor_;
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
  }
  if (options_.Contains(goRowSelect)) cursor_.X = fixedCols_;
  if (show) ClampInView(cursor_.X, cursor_.Y);
  InvalidateRow(old.Y);
  InvalidateRow(cursor_.Y);
  if (old.Y != cursor_.Y && OnRowChanged) OnRowChanged(this, old.Y, cursor_.Y);
}

void T_CustomGrid::FocusCell(int ACol, int ARow, TGridLine line) {
  MoveCursor(ACol, ARow, line, true, true);
  ShowEditor();
  Click();
}

void T_CustomGrid::SetCol(int v) {
  if (v != cursor_.X) FocusCell(v, cursor_.Y, glFirst);
}

void T_CustomGrid::SetRow(int v) {
  if (v != cursor_.Y) FocusCell(cursor_.X, v, glFirst);
}

void T_CustomGrid::ClampInView(int ACol, int ARow) {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int left = topLeft_.X, top = topLeft_.Y;
  if (ACol >= fixedCols_) {
    if (ACol < left)
      left = ACol;
    else if (ACol > info.Horz.LastFullVisibleCell)
      left = CalcMaxCell(info.Horz, ACol);
  }
  if (ARow >= fixedRows_) {
    if (ARow < top)
      top = ARow;
    else if (ARow > info.Vert.LastFullVisibleCell)
      top = CalcMaxCell(info.Vert, ARow);
  }
  MoveTopLeft(left, top);
}

void T_CustomGrid::SetTopRow(int v) {
  CheckIndex(topLeft_.X, v);
  int maxTop = rowCount_ - 1;
  if (HandleAllocated()) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxTop = CalcMaxCell(info.Vert, rowCount_ - 1);
  }
  MoveTopLeft(topLeft_.X, std::clamp(v, fixedRows_, std::max(fixedRows_, maxTop)));
}

void T_CustomGrid::SetLeftCol(int v) {
  CheckIndex(v, topLeft_.Y);
  int maxLeft = colCount_ - 1;
  if (HandleAllocated()) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxLeft = CalcMaxCell(info.Horz, colCount_ - 1);
  }
  MoveTopLeft(std::clamp(v, fixedCols_, std::max(fixedCols_, maxLeft)), topLeft_.Y);
}

void T_CustomGrid::MoveTopLeft(int aLeft, int aTop) {
  if (aLeft == topLeft_.X && aTop == topLeft_.Y) return;
  topLeft_.X = aLeft;
  topLeft_.Y = aTop;
  if (HandleAllocated()) {
    UpdateScrollPos();
    InvalidateGrid();
  }
  TopLeftChanged();
}

void T_CustomGrid::TopLeftChanged() { PlaceEditor(); }

int T_CustomGrid::VisibleColCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.LastFullVisibleCell - LeftCol() + 1;
}

int T_CustomGrid::VisibleRowCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.LastFullVisibleCell - TopRow() + 1;
}

// The vertical bar is always there; it is enabled while rows lie outside the view.
void T_CustomGrid::UpdateScrollRange() {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int maxTop = std::max(fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
  SetScrollRange(handle_, SB_VERT, 0, kScrollThumbMax, FALSE);
  EnableScrollBar(handle_, SB_VERT, maxTop > fixedRows_ ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  int maxLeft = std::max(fixedCols_, CalcMaxCell(info.Horz, colCount_ - 1));
  if (topLeft_.X > maxLeft || topLeft_.Y > maxTop)
    MoveTopLeft(std::min(topLeft_.X, maxLeft), std::min(topLeft_.Y, maxTop));
  UpdateScrollPos();
}

void T_CustomGrid::UpdateScrollPos() {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int p = ThumbPos(topLeft_.Y, fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
  if (GetScrollPos(handle_, SB_VERT) != p) SetScrollPos(handle_, SB_VERT, p, TRUE);
}

void T_CustomGrid::ScrollBy(int code, int pos) {
  if (code == SB_ENDSCROLL) {
    UpdateScrollPos();
    return;
  }
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int target = 0;
  if (ScrollBarTarget(info.Vert, code, pos, options_.Contains(goThumbTracking), target))
    MoveTopLeft(topLeft_.X, target);
}

// ---- Geometry ------------------------------------------------------------------------------------

void T_CustomGrid::CalcDrawInfo(TGridDrawInfo& info) {
  auto lineWidth = [&](TGridOptions lineOptions) {
    return (lineOptions * options_).Empty() ? 0 : gridLineWidth_;
  };
  CalcFixedAxis(info.Horz, lineWidth({goFixedVertLine, goVertLine}), fixedCols_, topLeft_.X, colCount_,
                [this](int i) { return ColWidths(i); });
  CalcFixedAxis(info.Vert, lineWidth({goFixedHorzLine, goHorzLine}), fixedRows_, topLeft_.Y, rowCount_,
                [this](int i) { return RowHeights(i); });
  // Without a window the bounds stand in for the client area; asking makes no window.
  TRect r = HandleAllocated() ? ClientRect() : Rect(0, 0, width_, height_);
  CalcVisibleAxis(info.Horz, RectWidth(r));
  CalcVisibleAxis(info.Vert, RectHeight(r));
}

TRect T_CustomGrid::CellRect(int ACol, int ARow) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return GridRectToScreen(info, TGridRect{ACol, ARow, ACol, ARow}, false);
}

TGridCoord T_CustomGrid::MouseCoord(int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord c{CoordOnAxis(info.Horz, X), CoordOnAxis(info.Vert, Y)};
  if (c.X < 0)
    c.Y = -1;
  else if (c.Y < 0)
    c.X = -1;
  return c;
}

TRect T_CustomGrid::SecondLineBand(int ARow, bool withScrollBar) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int left = std::clamp(leftStartSecond_, 0, colCount_ - 1),
      right = std::clamp(rightEndSecond_, 0, colCount_ - 1);
  TRect r = GridRectToScreen(info, TGridRect{left, ARow, std::max(left, right), ARow}, false);
  if (IsRectEmpty(&r)) return TRect{};
  r.left -= 1;
  r.right += 1;
  if (withScrollBar) r.right += GetSystemMetrics(SM_CXVSCROLL);
  r.top = std::min<long>(r.top + defaultRowHeight_ + 1, r.bottom);
  return r;
}

void T_CustomGrid::SecondLineRect(int ARow, bool withScrollBar, TRect& r) {
  r = SecondLineBand(ARow, withScrollBar);
  if (r.top >= r.bottom) r = TRect{};
}

// ---- Editors -------------------------------------------------------------------------------------

void T_CustomGrid::InstallInplaceEditor(TInplaceEditorKind kind, TInplaceGridEditor* editor) {
  TInplaceGridEditor* old = editors_[kind];
  if (old == editor) return;
  if (old) {
    if (editor_ == old) HideEditor();
    old->ForgetGrid();
    delete old->Control();
  }
  editors_[kind] = editor;
  if (editor) editor->Control()->SetParent(this);
}

bool T_CustomGrid::LongTextAreaAt(int X, int Y, int& row, TRect& area) {
  TLongTextPainter* painter = LongTextPainter();
  if (!painter || !useSecondLine_) return false;
  TGridCoord hit = MouseCoord(X, Y);
  if (hit.Y < fixedRows_) return false;
  TLongTextObject2* lt = LongTextOf(hit.Y);
  if (!lt || !lt->L2Data()->HasContent()) return false;
  TRect line;
  SecondLineRect(hit.Y, false, line);
  if (IsRectEmpty(&line)) return false;
  area = Rect(line.left + 1, line.top, line.left + 1 + painter->Indent(lt), line.top + painter->Height(lt));
  POINT p{X, Y};
  if (!PtInRect(&area, p)) return false;
  row = hit.Y;
  return true;
}

void T_CustomGrid::ChooseInplaceEditor(bool, TInplaceGridEditor*& Editor, bool& Show) {
  Editor = nullptr;
  Show = false;
}

bool T_CustomGrid::CanShowEditor() {
  return editorAllowed_ && !fitting_ && !ComponentState().Contains(csDesigning) && HandleAllocated();
}

bool T_CustomGrid::IsActiveControl() {
  if (TCustomForm* form = GetParentForm(this)) return form->ActiveControl() == this;
  return HandleAllocated() && GetFocus() == handle_;
}

bool T_CustomGrid::EditorHasFocus() {
  if (!editor_) return false;
  TWinControl* c = editor_->Control();
  return c->HandleAllocated() && GetFocus() == c->Handle();
}

void T_CustomGrid::ShowEditor() {
  if (!CanShowEditor()) return;
  if (editorShown_) HideEditor();
  TInplaceGridEditor* ed = nullptr;
  bool show = false;
  ChooseInplaceEditor(secondLineMode_, ed, show);
  if (!show || !ed) return;
  editor_ = ed;
  edited_ = {Col(), Row(), secondLineMode_ ? glSecond : glFirst};
  if (auto* second = dynamic_cast<TCustomInplaceSecondEdit*>(ed)) {
    second->EditedRow = Row();
    second->BeganOnSecondLine = false;
  }
  ++settingEditor_;
  try {
    ed->Control()->HandleNeeded();
    editorOpenText_ = GetEditText(edited_.Line, edited_.X, edited_.Y);
    ed->SetEditorText(editorOpenText_);
    // A second line opens with the caret at the start: one key must not replace a long text.
    if (ed->IsSecondLineEditor())
      ed->SetSelection(0, 0);
    else
      ed->SetSelection(0, -1);
  } catch (...) {
    --settingEditor_;
    editor_ = nullptr;
    ResetEditedCell();
    throw;
  }
  --settingEditor_;
  editorShown_ = true;
  PlaceEditor();
}

void T_CustomGrid::PlaceEditor() {
  if (!editorShown_ || !editor_ || !HandleAllocated()) return;
  TWinControl* c = editor_->Control();
  TRect r{};
  if (edited_.Line == glSecond) {
    SecondLineRect(edited_.Y, true, r);
  } else {
    r = CellRect(edited_.X, edited_.Y);
    if (!IsRectEmpty(&r)) r.bottom = std::min<long>(r.bottom, r.top + defaultRowHeight_);
  }
  if (IsRectEmpty(&r)) {
    // Scrolled out of view: hidden until it is placed again.
    c->Hide();
    return;
  }
  c->HandleNeeded();
  c->SetBounds(r.left, r.top, RectWidth(r), RectHeight(r));
  SetWindowPos(c->Handle(), HWND_TOP, r.left, r.top, RectWidth(r), RectHeight(r),
               SWP_SHOWWINDOW | SWP_NOREDRAW);
  c->Show();
  TRect text = Rect(2, 2, RectWidth(r) - 2, RectHeight(r) - 2);
  if (editor_->ReserveRight) text.right -= kReserveRightWidth;
  editor_->AdjustTextRect(text);
  editor_->SetTextRect(text);
  SendMessageW(c->Handle(), EM_SCROLLCARET, 0, 0);
  ::InvalidateRect(c->Handle(), nullptr, TRUE);
  if (HandleAllocated() && GetFocus() == handle_) c->SetFocus();
}

bool T_CustomGrid::StoreEditorText() {
  if (!editor_ || edited_.X < 0 || edited_.Y < 0) return true;
  ++editorWriting_;
  bool equal = true;
  try {
    equal = SetEditText(edited_.Line, edited_.X, edited_.Y, editor_->EditorText());
  } catch (...) {
    --editorWriting_;
    throw;
  }
  --editorWriting_;
  return equal;
}

void T_CustomGrid::HideEditor() {
  if (!editorShown_ || !editor_ || destroying_) return;
  TInplaceGridEditor* ed = editor_;
  const TGridCursor cell = edited_;
  auto park = [&] {
    editorShown_ = false;
    editor_ = nullptr;
    TWinControl* c = ed->Control();
    c->Hide();
    c->SetBounds(-1000, c->Top(), c->Width(), 0);
    if (cell.Y >= 0) InvalidateRow(cell.Y);
    ResetEditedCell();
  };
  bool equal = true;
  try {
    equal = StoreEditorText();
  } catch (...) {
    park();
    throw;
  }
  if (EditorHasFocus() && HandleAllocated()) ::SetFocus(handle_);
  if (cell.X >= 0) DoAfterCellEdit(cell.X, cell.Y, equal);
  park();
}

void T_CustomGrid::ShowEditorChar(char ch) {
  if (editorShown_) return;
  ShowEditor();
  if (editorShown_ && editor_->Control()->HandleAllocated())
    PostMessageW(editor_->Control()->Handle(), WM_CHAR, Cp1252ToUtf16(static_cast<uint8_t>(ch)), 0);
}

void T_CustomGrid::SetEditorMode(bool v) {
  if (!v) {
    HideEditor();
    return;
  }
  ShowEditor();
  if (editorShown_ && !editor_->IsSecondLineEditor()) {
    int len = editor_->TextLength();
    editor_->SetSelection(len, len);
  }
}

void T_CustomGrid::HandleEditorCommand(WORD code) {
  if (code != EN_CHANGE && code != kCloseUpCommand) return;
  if (settingEditor_ > 0 || !editorShown_ || !editor_) return;
  StoreEditorText();
  if (OnAfterCellInput) OnAfterCellInput(this);
  if (editorShown_ && edited_.Line == glSecond && editor_->TextLength() == 0) LeaveSecondLine(false);
}

void T_CustomGrid::EnterSecondLine(int minHeight) {
  if (!useSecondLine_) return;
  MoveCursor(Col(), Row(), glSecond, false, true);
  if (!secondLineMode_) return;
  if (RowHeights(Row()) < minHeight) SetRowHeight(Row(), minHeight);
  ShowEditor();
}

void T_CustomGrid::LeaveSecondLine(bool resetHeight) {
  if (!secondLineMode_) return;
  bool empty =
      editorShown_ && editor_ ? editor_->TextLength() == 0 : GetEditText(glSecond, Col(), Row()).empty();
  HideEditor();
  int col = secondLineCol_ >= fixedCols_ && secondLineCol_ < colCount_ ? secondLineCol_ : Col();
  secondLineMode_ = false;
  if (resetHeight && empty && RowHeights(Row()) != defaultRowHeight_) SetRowHeight(Row(), defaultRowHeight_);
  MoveCursor(col, Row(), glFirst, true, true);
  ShowEditor();
}

void T_CustomGrid::CancelSecondLine() {
  if (editorShown_ && editor_ && edited_.Line == glSecond) {
    // Hiding stores the editor's text, so the opening text is put back into the editor.
    ++settingEditor_;
    try {
      editor_->SetEditorText(editorOpenText_);
    } catch (...) {
      --settingEditor_;
      throw;
    }
    --settingEditor_;
  }
  LeaveSecondLine(true);
}

void T_CustomGrid::OpenLongTextEditor(int ARow) {
  if (ARow < 0 || ARow >= rowCount_) return;
  if (OnLongTextEdit)
    OnLongTextEdit(this, MakeLongText(ARow));
  else if (LongTextDialogClass)
    LongTextDialogClass(this, MakeLongText(ARow), ARow, locked_);
}

AnsiString T_CustomGrid::GetEditText(TGridLine, int, int) { return AnsiString(); }
bool T_CustomGrid::SetEditText(TGridLine, int, int, const AnsiString&) { return true; }
AnsiString T_CustomGrid::GetEditMask(int, int) { return AnsiString(); }
bool T_CustomGrid::SelectCell(TGridLine, int, int) { return true; }
bool T_CustomGrid::BeginColumnDrag(int&, TPoint) { return true; }
bool T_CustomGrid::BeginRowDrag(int&, TPoint) { return true; }
bool T_CustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

void T_CustomGrid::DoAfterCellEdit(int ACol, int ARow, bool Equal) {
  if (OnAfterCellEdit) OnAfterCellEdit(this, ACol, ARow, AnsiString(), Equal);
}

void T_CustomGrid::DoAfterCellWrite(int ACol, int ARow, const AnsiString& FieldName) {
  if (Destroying() || ShiftingRows()) return;
  if (OnAfterCellWrite) OnAfterCellWrite(this, ACol, ARow, FieldName);
}

// ---- Layout --------------------------------------------------------------------------------------

void T_CustomGrid::FitColumnsToClientWidth(int ACol, bool AfterOnly) {
  if (fitting_ || ComponentState().Contains(csLoading)) return;
  HideEditor();
  fitting_ = true;
  try {
    TFitColumnsInput in;
    in.Widths.resize(colCount_);
    for (int i = 0; i < colCount_; ++i) in.Widths[i] = ColWidths(i);
    in.FixedCols = fixedCols_;
    in.ACol = ACol;
    in.AfterOnly = AfterOnly;
    in.ScrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    if (HandleAllocated()) {
      in.ClientWidth = ClientWidth();
      in.ScrollBarShown = (GetWindowLongW(handle_, GWL_STYLE) & WS_VSCROLL) != 0;
    } else {
      in.ClientWidth = width_ - (borderStyle_ == bsSingle ? 2 * GetSystemMetrics(SM_CXEDGE) : 0);
      in.ScrollBarShown = false;
    }
    in.LineWidth = (TGridOptions{goFixedVertLine, goVertLine} * options_).Empty() ? 0 : gridLineWidth_;
    std::vector<int> out = FitColumnWidths(in);
    bool changed = false;
    for (int i = 0; i < colCount_; ++i)
      changed = colWidths_.Set(i, out[i], colCount_, defaultColWidth_) || changed;
    if (changed) ColWidthsChanged();
  } catch (...) {
    fitting_ = false;
    throw;
  }
  fitting_ = false;
}

bool T_CustomGrid::CanResize(int& NewWidth, int& NewHeight) {
  // While shown, never narrower than the columns up to the first scrollable one.
  if (HandleAllocated()) {
    int minWidth = 0;
    for (int i = 0; i <= fixedCols_ && i < colCount_; ++i) minWidth += ColWidths(i);
    minWidth -= std::max(0, colCount_ - fixedCols_ - 1);
    NewWidth = std::max(NewWidth, minWidth);
  }
  return TCustomControl::CanResize(NewWidth, NewHeight);
}

// ---- Repainting and painting ---------------------------------------------------------------------

void T_CustomGrid::InvalidateCell(int ACol, int ARow) {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TRect r = GridRectToScreen(info, TGridRect{ACol, ARow, ACol, ARow}, true);
  if (!IsRectEmpty(&r)) ::InvalidateRect(handle_, &r, FALSE);
}

void T_CustomGrid::InvalidateRow(int ARow) {
  if (!HandleAllocated() || ARow < 0 || ARow >= rowCount_) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TRect r = GridRectToScreen(info, TGridRect{0, ARow, colCount_ - 1, ARow}, true);
  if (!IsRectEmpty(&r)) {
    r.left = 0;
    r.right = info.Horz.GridExtent;
    ::InvalidateRect(handle_, &r, FALSE);
  }
}

void T_CustomGrid::InvalidateGrid() {
  if (HandleAllocated()) ::InvalidateRect(handle_, nullptr, FALSE);
}

void T_CustomGrid::PaintGridLines(const TGridDrawInfo& info) {
  TCanvas* c = Canvas();
  const auto& h = info.Horz;
  const auto& v = info.Vert;
  TColor lineColor = ColorToRGB(color_) == ColorToRGB(clSilver) ? clGray : clSilver;
  bool fixedHorz = options_.Contains(goFixedHorzLine), fixedVert = options_.Contains(goFixedVertLine);
  DrawLines(c, info, fixedHorz, fixedVert, 0, 0, Rect(0, 0, h.FixedBoundary, v.FixedBoundary), clBlack,
            fixedColor_);
  DrawLines(c, info, fixedHorz, fixedVert, LeftCol(), 0,
            Rect(h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary), clBlack, fixedColor_);
  DrawLines(c, info, fixedHorz, fixedVert, 0, TopRow(),
            Rect(0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary), clBlack, fixedColor_);
  DrawLines(c, info, options_.Contains(goHorzLine), options_.Contains(goVertLine), LeftCol(), TopRow(),
            Rect(h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary), lineColor, color_);
}

void T_CustomGrid::Paint() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TCanvas* c = Canvas();
  const auto& h = info.Horz;
  const auto& v = info.Vert;
  bool fixedHorz = options_.Contains(goFixedHorzLine), fixedVert = options_.Contains(goFixedVertLine);
  PaintGridLines(info);
  const bool focused = IsActiveControl() || EditorHasFocus();
  // One band of cells: rows from firstRow, columns from firstCol, inside the client box.
  auto band = [&](int firstCol, int firstRow, const TRect& box, TColor color, bool fixed) {
    int y = box.top;
    for (int row = firstRow; row < rowCount_ && y < box.bottom; ++row) {
      int rh = RowHeights(row);
      int x = box.left;
      for (int col = firstCol; col < colCount_ && x < box.right; ++col) {
        int cw = ColWidths(col);
        if (cw < 0) continue;
        TRect where = Rect(x, y, x + cw, y + rh);
        x += cw + h.EffectiveLineWidth;
        if (!RectVisible(c->Handle(), &where)) continue;
        TGridDrawState state;
        if (fixed) state.Include(gdFixed);
        bool selected = !fixed && row == cursor_.Y &&
                        (options_.Contains(goRowSelect) ? col >= fixedCols_ : col == cursor_.X);
        if (selected) state.Include(gdSelected);
        if (!fixed && focused && row == cursor_.Y && col == cursor_.X) state.Include(gdFocused);
        if (defaultDrawing_) {
          c->SetFont(font_);
          c->Brush()->SetStyle(bsSolid);
          bool highlight =
              selected && (!state.Contains(gdFocused) || options_.Contains(goDrawFocusSelected) ||
                           options_.Contains(goRowSelect));
          if (highlight) {
            c->Brush()->SetColor(clHighlight);
            c->Font()->SetColor(clHighlightText);
          } else {
            c->Brush()->SetColor(color);
          }
          c->FillRect(where);
        }
        DrawCell(col, row, where, state);
        if (defaultDrawing_ && fixed && (fixedHorz || fixedVert)) {
          UINT edges = (fixedVert ? BF_LEFT | BF_RIGHT : 0) | (fixedHorz ? BF_TOP | BF_BOTTOM : 0);
          DrawEdge(c->Handle(), &where, BDR_RAISEDINNER, edges);
        }
        if (defaultDrawing_ && state.Contains(gdFocused) && !options_.Contains(goRowSelect) && !editorShown_)
          ::DrawFocusRect(c->Handle(), &where);
      }
      y += rh + v.EffectiveLineWidth;
    }
  };
  band(0, 0, Rect(0, 0, h.FixedBoundary, v.FixedBoundary), fixedColor_, true);
  band(LeftCol(), 0, Rect(h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary), fixedColor_, true);
  band(0, TopRow(), Rect(0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary), fixedColor_, true);
  band(LeftCol(), TopRow(), Rect(h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary), color_,
       false);
  // Second lines over the columns they span.
  if (useSecondLine_) {
    for (int row = TopRow(); row <= std::min(rowCount_ - 1, v.LastFullVisibleCell + 1); ++row) {
      if (RowHeights(row) <= defaultRowHeight_) continue;
      TRect r;
      SecondLineRect(row, false, r);
      if (IsRectEmpty(&r)) continue;
      r.left += 1;
      r.right -= 1;
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(color_);
      c->FillRect(r);
      DrawSecondLine(row, r);
    }
  }
  if (options_.Contains(goRowSelect) && defaultDrawing_ && focused) {
    TRect focus = GridRectToScreen(info, TGridRect{fixedCols_, cursor_.Y, colCount_ - 1, cursor_.Y}, false);
    if (!IsRectEmpty(&focus)) ::DrawFocusRect(c->Handle(), &focus);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color_);
  if (h.GridBoundary < h.GridExtent) c->FillRect(Rect(h.GridBoundary, 0, h.GridExtent, v.GridBoundary));
  if (v.GridBoundary < v.GridExtent) c->FillRect(Rect(0, v.GridBoundary, h.GridExtent, v.GridExtent));
}

// ---- Window --------------------------------------------------------------------------------------

void T_CustomGrid::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style |= WS_TABSTOP | WS_VSCROLL;
  p.WindowClass.style = CS_DBLCLKS;
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

void T_CustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollRange();
}

// ---- Keyboard ------------------------------------------------------------------------------------

void T_CustomGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (!CanGridAcceptKey(key, shift)) key = 0;
  if (key == 0) return;
  if (key == VK_ESCAPE && dragState_ != gdNone) {
    CancelDrag();
    key = 0;
    return;
  }
  if (key == VK_F2 && !shift.Contains(ssCtrl)) {
    SetEditorMode(true);
    return;
  }
  Word nav = key == VK_RETURN ? static_cast<Word>(VK_RIGHT) : key;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridKeyNav keyNav{&info,
                     colCount_,
                     rowCount_,
                     fixedCols_,
                     fixedRows_,
                     options_.Contains(goRowSelect),
                     {cursor_.X, cursor_.Y},
                     {topLeft_.X, topLeft_.Y},
                     [this](int c) { return ColWidths(c) >= 0; },
                     [this](int c) { return TabStops(c); }};
  TGridCoord cur{cursor_.X, cursor_.Y}, tl{topLeft_.X, topLeft_.Y};
  NavigateByKey(keyNav, nav, shift, cur, tl);
  if (tl.X != LeftCol() || tl.Y != TopRow()) MoveTopLeft(tl.X, tl.Y);
  if (cur.X != Col() || cur.Y != Row() || cursor_.Line != glFirst) FocusCell(cur.X, cur.Y, glFirst);
}

void T_CustomGrid::KeyPress(char& key) { TCustomControl::KeyPress(key); }

void T_CustomGrid::KeyUp(Word& key, TShiftState shift) { TCustomControl::KeyUp(key, shift); }

bool T_CustomGrid::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  if (TCustomControl::DoMouseWheel(shift, delta, pos)) return true;
  HideEditor();
  int row = std::clamp(Row() + (delta < 0 ? 1 : -1), fixedRows_, rowCount_ - 1);
  if (row != Row()) MoveCursor(Col(), row, glFirst, true, true);
  ShowEditor();
  return true;
}

// ---- Mouse: sizing -------------------------------------------------------------------------------

void T_CustomGrid::CalcSizingState(int X, int Y, TGridState& state, int& index, int& sizingPos,
                                   int& sizingOfs, TGridDrawInfo& fixedInfo) {
  state = gsNormal;
  index = -1;
  TGridOptions o = options_;
  if (ComponentState().Contains(csDesigning)) o = o + TGridOptions{goRowSizing, goColSizing};
  if (X > fixedInfo.Horz.FixedBoundary && o.Contains(goColSizing)) {
    if (Y < fixedInfo.Vert.FixedBoundary && SizingOnAxis(fixedInfo.Horz, X, index, sizingPos, sizingOfs))
      state = gsColSizing;
  } else if (Y > fixedInfo.Vert.FixedBoundary && o.Contains(goRowSizing)) {
    if (X < fixedInfo.Horz.FixedBoundary && SizingOnAxis(fixedInfo.Vert, Y, index, sizingPos, sizingOfs))
      state = gsRowSizing;
  }
}

// A dotted navy line drawn in xor: drawing it twice takes it away.
void T_CustomGrid::DrawSizingLine() {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  HDC dc = GetDC(handle_);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 128));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  int oldRop = SetROP2(dc, R2_XORPEN);
  int oldBk = SetBkMode(dc, TRANSPARENT);
  if (gridState_ == gsRowSizing) {
    MoveToEx(dc, 0, sizingPos_, nullptr);
    LineTo(dc, info.Horz.GridBoundary, sizingPos_);
  } else {
    MoveToEx(dc, sizingPos_, 0, nullptr);
    LineTo(dc, sizingPos_, info.Vert.GridBoundary);
  }
  SetBkMode(dc, oldBk);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(handle_, dc);
}

void T_CustomGrid::EndSizing(int X, int Y) {
  DrawSizingLine();
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const bool cols = gridState_ == gsColSizing;
  gridState_ = gsNormal;
  const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
  int start = sizingIndex_ < a.FixedCellCount ? 0 : a.FixedBoundary;
  int from = sizingIndex_ < a.FixedCellCount ? 0 : a.FirstGridCell;
  for (int i = from; i < sizingIndex_; ++i) start += a.GetExtent(i) + a.EffectiveLineWidth;
  int newSize = sizingPos_ - start;
  if (sizingIndex_ < 0 || newSize <= 1) return;
  if (!cols) {
    if (sizingIndex_ < rowCount_) SetRowHeight(sizingIndex_, newSize);
    return;
  }
  if (sizingIndex_ >= colCount_) return;
  const bool widened = X > sizingStart_;
  (void)Y;
  if (widened) {
    std::vector<int> widths(colCount_);
    for (int i = 0; i < colCount_; ++i) widths[i] = ColWidths(i);
    if (!ColumnWideningAllowed(widths, sizingIndex_)) return;
  }
  SetColumnWidth(sizingIndex_, newSize);
  if (widened) FitColumnsToClientWidth(sizingIndex_, true);
}

// ---- Mouse: dragging rows and columns ------------------------------------------------------------

void T_CustomGrid::ShowDropArrows(int index) {
  if (!dropInfo_.Arrows[0]) CreateDropArrows(dropInfo_.Arrows, this);
  dropInfo_.Control = this;
  dropInfo_.DragImages = dragImages_.get();
  dropInfo_.FromIndex = dragIndex_;
  dropInfo_.ToIndex = index;
  dropInfo_.AfterLast = false;
  if (dragState_ == gdRow) {
    dropInfo_.Orientation = 1;
    TRect cell = CellRect(0, index);
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int y = index > dragIndex_ ? cell.bottom : cell.top;
    dropInfo_.TargetRect = Rect(0, y, info.Horz.GridBoundary, y);
  } else {
    dropInfo_.Orientation = 2;
    dropInfo_.TargetRect = CellRect(index, 0);
  }
  if (dropInfo_.ToIndex == dropInfo_.FromIndex) return;
  if (!dropInfo_.Shown) MoveDropArrows(dropInfo_);
}

void T_CustomGrid::HideDropArrows() {
  if (dropInfo_.Shown) MoveDropArrows(dropInfo_);
}

void T_CustomGrid::UpdateDropPosition(int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int drop = -1;
  if (dragState_ == gdColumn) {
    const TGridAxisDrawInfo& a = info.Horz;
    if (Y >= -kDropSlack && Y < info.Vert.FixedBoundary) {
      if (X < a.FixedBoundary) {
        drop = fixedCols_;
        if (LeftCol() > fixedCols_) MoveTopLeft(LeftCol() - 1, TopRow());
      } else if (X >= a.FullVisBoundary) {
        if (a.LastFullVisibleCell < colCount_ - 1) MoveTopLeft(LeftCol() + 1, TopRow());
        CalcDrawInfo(info);
        drop = info.Horz.LastFullVisibleCell;
      } else {
        drop = CoordOnAxis(a, X);
      }
    }
  } else if (dragState_ == gdRow) {
    const TGridAxisDrawInfo& a = info.Vert;
    if (X >= -kDropSlack && X < info.Horz.FixedBoundary) {
      if (Y < a.FixedBoundary) {
        drop = fixedRows_;
        if (TopRow() > fixedRows_) MoveTopLeft(LeftCol(), TopRow() - 1);
      } else if (Y >= a.FullVisBoundary) {
        if (a.LastFullVisibleCell < rowCount_ - 1) MoveTopLeft(LeftCol(), TopRow() + 1);
        CalcDrawInfo(info);
        drop = info.Vert.LastFullVisibleCell;
      } else {
        drop = CoordOnAxis(a, Y);
      }
    }
  }
  if (drop == dropIndex_) return;
  // The arrows toggle: hidden at the old position, shown at the new one.
  HideDropArrows();
  dropIndex_ = drop;
  if (drop >= 0) ShowDropArrows(drop);
}

void T_CustomGrid::CancelDrag() {
  if (dragState_ == gdNone) return;
  HideDropArrows();
  if (dragImages_) dragImages_->EndDrag();
  dragState_ = gdNone;
  dragIndex_ = dropIndex_ = -1;
  if (MouseCapture()) SetMouseCapture(false);
}

void T_CustomGrid::DropAt(TPoint) {
  const TGridDragState state = dragState_;
  const int from = dragIndex_, to = dropIndex_;
  CancelDrag();
  if (to < 0 || to == from) return;
  try {
    if (state == gdRow)
      MoveRow(from, to);
    else
      MoveColumn(from, to);
  } catch (...) {
    // A line that cannot move stays where it is.
  }
  if (state == gdRow && CanFocus()) SetFocus();
}

// ---- Mouse ---------------------------------------------------------------------------------------

void T_CustomGrid::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  if (button == mbLeft) HideEditor();
  if (!ComponentState().Contains(csDesigning) && CanFocus() && !Focused()) {
    ++settingEditor_;  // no editor while the click takes the focus
    try {
      SetFocus();
    } catch (...) {
      --settingEditor_;
      throw;
    }
    --settingEditor_;
  }
  if (button == mbLeft && shift.Contains(ssDouble)) {
    DblClick();
  } else if (button == mbLeft) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    CalcSizingState(X, Y, gridState_, sizingIndex_, sizingPos_, sizingOfs_, info);
    if (gridState_ != gsNormal) {
      sizingStart_ = gridState_ == gsColSizing ? X : Y;
      DrawSizingLine();
      TCustomControl::MouseDown(button, shift, X, Y);
      return;
    }
    TGridCoord hit = MouseCoord(X, Y);
    if (options_.Contains(goRowMoving) && hit.X >= 0 && hit.X < fixedCols_ && hit.Y >= fixedRows_) {
      int origin = hit.Y;
      if (BeginRowDrag(origin, Point(X, Y))) {
        dragState_ = gdRow;
        dragIndex_ = origin;
      }
    } else if (options_.Contains(goColMoving) && hit.Y >= 0 && hit.Y < fixedRows_ && hit.X >= fixedCols_) {
      int origin = hit.X;
      if (BeginColumnDrag(origin, Point(X, Y))) {
        dragState_ = gdColumn;
        dragIndex_ = origin;
      }
    } else if (options_.Contains(goEditing) && hit.X >= fixedCols_ && hit.Y >= fixedRows_) {
      TRect cell = CellRect(hit.X, hit.Y);
      if (useSecondLine_ && Y - cell.top > defaultRowHeight_) {
        MoveCursor(hit.X, hit.Y, glFirst, true, true);
        EnterSecondLine(2 * defaultRowHeight_);
        if (auto* second = dynamic_cast<TCustomInplaceSecondEdit*>(Editor()))
          second->BeganOnSecondLine = true;
        Click();
      } else {
        FocusCell(hit.X, hit.Y, glFirst);
      }
    }
    if (dragState_ != gdNone) {
      // The picture of the dragged line follows the mouse over the desktop.
      dropIndex_ = -1;
      PumpPaintMessages();
      TRect r = dragState_ == gdRow
                    ? Rect(0, 0, kRowDragImageWidth, defaultRowHeight_)
                    : Rect(0, 0, std::max(1, ColWidths(dragIndex_)), std::max(1, RowHeights(0)));
      std::unique_ptr<TBitmap> own;
      TBitmap* bmp = DragPictureBitmap();
      if (!bmp) {
        own = std::make_unique<TBitmap>();
        bmp = own.get();
      }
      bmp->SetSize(RectWidth(r), RectHeight(r));
      // A shared bitmap keeps the brush of the picture drawn last.
      bmp->Canvas()->Brush()->SetStyle(bsSolid);
      bmp->Canvas()->Brush()->SetColor(fixedColor_);
      bmp->Canvas()->FillRect(r);
      if (dragState_ == gdRow)
        DrawRowDragImage(bmp->Canvas(), dragIndex_, r);
      else
        DrawColumnDragImage(bmp->Canvas(), dragIndex_, r);
      dragImages_ = std::make_unique<TDragImageList>(nullptr);
      dragImages_->SetWidth(RectWidth(r));
      dragImages_->SetHeight(RectHeight(r));
      dragImages_->Add(bmp);
      dragImages_->SetDragImage(0, RectWidth(r) / 2, RectHeight(r) / 2);
      TPoint screen = ClientToScreen(Point(X, Y));
      dragImages_->BeginDrag(screen.x, screen.y);
      if (Application) Application->CancelHint();
      SetMouseCapture(true);
    }
  }
  TCustomControl::MouseDown(button, shift, X, Y);
}

void T_CustomGrid::MouseMove(TShiftState shift, int X, int Y) {
  if (gridState_ == gsRowSizing || gridState_ == gsColSizing) {
    DrawSizingLine();
    sizingPos_ = (gridState_ == gsRowSizing ? Y : X) + sizingOfs_;
    DrawSizingLine();
  } else if (dragState_ != gdNone) {
    if (dragImages_) {
      TPoint screen = ClientToScreen(Point(X, Y));
      dragImages_->DragMove(screen.x, screen.y);
    }
    UpdateDropPosition(X, Y);
  } else {
    RequestHover(X, Y);
  }
  TCustomControl::MouseMove(shift, X, Y);
}

void T_CustomGrid::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  if (gridState_ == gsRowSizing || gridState_ == gsColSizing)
    EndSizing(X, Y);
  else if (dragState_ != gdNone && button == mbLeft)
    DropAt(Point(X, Y));
  TCustomControl::MouseUp(button, shift, X, Y);
}

// Hover over a row's long-text area asks for one WM_MOUSEHOVER after the system's time.
void T_CustomGrid::RequestHover(int X, int Y) {
  if (!LongTextPainter() || !HandleAllocated()) return;
  int row = -1;
  TRect area;
  if (hoverTracking_ || !LongTextAreaAt(X, Y, row, area)) return;
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof(tme);
  tme.dwFlags = TME_HOVER;
  tme.hwndTrack = handle_;
  tme.dwHoverTime = HOVER_DEFAULT;
  hoverTracking_ = TrackMouseEvent(&tme) != FALSE;
}

// ---- Messages ------------------------------------------------------------------------------------

void T_CustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS;
      if (options_.Contains(goTabs)) m.Result |= DLGC_WANTTAB;
      if (options_.Contains(goEditing)) m.Result |= DLGC_WANTCHARS | DLGC_WANTALLKEYS;
      return;
    case WM_CHAR: {
      uint8_t b = 0;
      if (options_.Contains(goEditing) && !editorShown_ &&
          Utf16ToCp1252(static_cast<char16_t>(m.WParam), b) && (b == 8 || b >= 32)) {
        // The editor opens and receives the character (its key press goes through the grid).
        ShowEditorChar(static_cast<char>(b));
        if (editorShown_) return;
      }
      break;
    }
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(m.LParam) == nullptr) {
        HideEditor();
        ScrollBy(LOWORD(m.WParam), HIWORD(m.WParam));
        return;
      }
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      UpdateScrollRange();
      PlaceEditor();
      return;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(m.WParam) == handle_ && LOWORD(m.LParam) == HTCLIENT &&
          gridState_ == gsNormal && dragState_ == gdNone && Screen) {
        TPoint p = ScreenToClient(MouseCursorPos());
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState state = gsNormal;
        int index = 0, pos = 0, ofs = 0;
        CalcSizingState(p.x, p.y, state, index, pos, ofs, info);
        if (state != gsNormal) {
          ::SetCursor(Screen->Cursors(state == gsRowSizing ? crVSplit : crHSplit));
          m.Result = 1;
          return;
        }
        int row = -1;
        TRect area;
        if (LongTextAreaAt(p.x, p.y, row, area)) {
          ::SetCursor(Screen->Cursors(crHandPoint));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_MOUSEHOVER: {
      hoverTracking_ = false;
      int row = -1;
      TRect area;
      POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      if (LongTextAreaAt(p.x, p.y, row, area)) {
        TPoint tl = ClientToScreen(Point(area.left, area.top));
        OffsetRect(&area, tl.x - area.left, tl.y - area.top);
        LongTextHover(row, area);
      }
      return;
    }
    case WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      if (!editor_ || reinterpret_cast<HWND>(m.WParam) != editor_->Control()->Handle()) {
        InvalidateRow(Row());
        if (settingEditor_ == 0 && !editorShown_) ShowEditor();
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      CancelDrag();
      InvalidateRow(Row());
      if (editorShown_ && editor_ && reinterpret_cast<HWND>(m.WParam) != editor_->Control()->Handle())
        HideEditor();
      return;
    case WM_CAPTURECHANGED:
      // Capture taken away during a drag ends it; the release of the button drops instead.
      if (dragState_ != gdNone && !releasingButton_ && reinterpret_cast<HWND>(m.LParam) != handle_)
        CancelDrag();
      break;
    case WM_LBUTTONUP: {
      bool was = releasingButton_;
      releasingButton_ = true;
      try {
        TCustomControl::Dispatch(m);
      } catch (...) {
        releasingButton_ = was;
        throw;
      }
      releasingButton_ = was;
      return;
    }
    case WM_COMMAND:
      for (TInplaceGridEditor* e : editors_) {
        if (e && e->Control()->HandleAllocated() &&
            reinterpret_cast<HWND>(m.LParam) == e->Control()->Handle()) {
          if (e == editor_) HandleEditorCommand(HIWORD(m.WParam));
          return;
        }
      }
      break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      CancelDrag();
      if (gridState_ == gsRowSizing || gridState_ == gsColSizing) {
        DrawSizingLine();
        gridState_ = gsNormal;
      }
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

}  // namespace _sgrids
