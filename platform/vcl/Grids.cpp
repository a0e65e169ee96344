#include "platform/vcl/Grids.h"

#include <algorithm>

#include "platform/vcl/Forms.h"

using namespace gridaxis;

namespace {

constexpr UINT_PTR kScrollTimer = 1;

AnsiString IndexText(int i) { return IntToStr(i); }

[[noreturn]] void GridIndexError(int ACol, int ARow) {
  throw EInvalidGridOperation("Gitterindex außerhalb des gültigen Bereichs (Spalte " + IndexText(ACol) +
                              ", Zeile " + IndexText(ARow) + ")");
}

}  // namespace

namespace gridaxis {

void MoveAdjust(int& pos, int from, int to) {
  if (pos == from)
    pos = to;
  else if (pos > from && pos <= to)
    --pos;
  else if (pos < from && pos >= to)
    ++pos;
}

bool PointInGridRect(int col, int row, const TGridRect& r) {
  return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}

int LinePos(const TGridAxisDrawInfo& a, int line) {
  int result = 0, start = 0;
  if (line >= a.FixedCellCount) {
    if (line >= a.FirstGridCell) result = a.FixedBoundary;
    start = a.FirstGridCell;
  }
  for (int i = start; i < line; ++i) {
    result += a.GetExtent(i) + a.EffectiveLineWidth;
    if (result > a.GridExtent) return 0;
  }
  return result;
}

bool CalcAxisRect(const TGridAxisDrawInfo& a, int gridMin, int gridMax, long& screenMin, long& screenMax,
                  bool includeLine) {
  if (gridMin >= a.FixedCellCount && gridMin < a.FirstGridCell) {
    if (gridMax < a.FirstGridCell) return false;
    gridMin = a.FirstGridCell;
  }
  if (gridMax > a.LastFullVisibleCell) {
    gridMax = a.LastFullVisibleCell;
    if (gridMax < a.GridCellCount - 1) ++gridMax;
    if (LinePos(a, gridMax) == 0) --gridMax;
  }
  screenMin = LinePos(a, gridMin);
  screenMax = LinePos(a, gridMax);
  if (screenMax == 0)
    screenMax = screenMin + a.GetExtent(gridMin);
  else
    screenMax += a.GetExtent(gridMax);
  if (screenMax > a.GridExtent) screenMax = a.GridExtent;
  if (includeLine) screenMax += a.EffectiveLineWidth;
  return true;
}

int CoordOnAxis(const TGridAxisDrawInfo& a, int n) {
  if (n < 0) return -1;
  int line = 0;
  if (n < a.FixedBoundary) {
    for (int i = 0; i < a.FixedCellCount; ++i) {
      line += a.GetExtent(i) + a.EffectiveLineWidth;
      if (n < line) return i;
    }
    return -1;
  }
  line = a.FixedBoundary;
  for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
    line += a.GetExtent(i) + a.EffectiveLineWidth;
    if (n < line) return i;
    if (line > a.GridExtent) break;
  }
  return -1;
}

int CalcMaxCell(const TGridAxisDrawInfo& a, int last) {
  int result = std::max(last, a.FixedCellCount);
  int line = a.GridExtent + a.EffectiveLineWidth;
  for (int i = last; i >= a.FixedCellCount; --i) {
    line -= a.GetExtent(i) + a.EffectiveLineWidth;
    if (line < a.FixedBoundary) break;
    result = i;
  }
  return result;
}

void CalcFixedAxis(TGridAxisDrawInfo& a, int lineWidth, int fixedCount, int firstCell, int cellCount,
                   std::function<int(int)> extent) {
  a.EffectiveLineWidth = lineWidth;
  a.FixedBoundary = 0;
  for (int i = 0; i < fixedCount; ++i) a.FixedBoundary += extent(i) + a.EffectiveLineWidth;
  a.FixedCellCount = fixedCount;
  a.FirstGridCell = firstCell;
  a.GridCellCount = cellCount;
  a.GetExtent = std::move(extent);
}

void CalcVisibleAxis(TGridAxisDrawInfo& a, int extent) {
  a.GridExtent = extent;
  a.GridBoundary = a.FixedBoundary;
  a.FullVisBoundary = a.FixedBoundary;
  a.LastFullVisibleCell = a.FirstGridCell;
  for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
    a.GridBoundary += a.GetExtent(i) + a.EffectiveLineWidth;
    if (a.GridBoundary > a.GridExtent + a.EffectiveLineWidth) {
      a.GridBoundary = a.GridExtent;
      break;
    }
    a.LastFullVisibleCell = i;
    a.FullVisBoundary = a.GridBoundary;
  }
}

TRect GridRectToScreen(const TGridDrawInfo& info, const TGridRect& g, bool includeLine) {
  if (g.Left > g.Right || g.Top > g.Bottom) return TRect{};
  if (g.Left > info.Horz.LastFullVisibleCell + 1 || g.Top > info.Vert.LastFullVisibleCell + 1) return TRect{};
  TRect r{};
  if (CalcAxisRect(info.Horz, g.Left, g.Right, r.left, r.right, includeLine) &&
      CalcAxisRect(info.Vert, g.Top, g.Bottom, r.top, r.bottom, includeLine))
    return r;
  return TRect{};
}

int ThumbPos(int first, int fixed, int maxFirst) {
  if (maxFirst <= fixed) return 0;
  return MulDiv(first - fixed, kScrollThumbMax, maxFirst - fixed);
}

int ThumbTarget(int pos, int fixed, int maxFirst) {
  return fixed + MulDiv(pos, maxFirst - fixed, kScrollThumbMax);
}

bool ScrollBarTarget(const TGridAxisDrawInfo& a, int code, int pos, bool thumbTracking, int& target) {
  const int fixed = a.FixedCellCount, first = a.FirstGridCell;
  const int maxFirst = std::max(fixed, CalcMaxCell(a, a.GridCellCount - 1));
  const int page = std::max(1, a.LastFullVisibleCell - first);
  switch (code) {
    case SB_LINEUP:
      target = first - 1;
      break;
    case SB_LINEDOWN:
      target = first + 1;
      break;
    case SB_PAGEUP:
      target = first - page;
      break;
    case SB_PAGEDOWN:
      target = first + page;
      break;
    case SB_TOP:
      target = fixed;
      break;
    case SB_BOTTOM:
      target = maxFirst;
      break;
    case SB_THUMBTRACK:
      if (!thumbTracking) return false;
      [[fallthrough]];
    case SB_THUMBPOSITION:
      target = ThumbTarget(pos, fixed, maxFirst);
      break;
    default:
      return false;
  }
  target = std::clamp(target, fixed, maxFirst);
  return true;
}

bool SizingOnAxis(const TGridAxisDrawInfo& a, int pos, int& index, int& sizingPos, int& sizingOfs) {
  int line = a.FixedBoundary;
  int range = a.EffectiveLineWidth, back = 0;
  if (range < 7) {
    range = 7;
    back = (range - a.EffectiveLineWidth) >> 1;
  }
  for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
    int ext = a.GetExtent(i);
    line += ext;
    if (line > a.GridBoundary) break;
    if (ext >= 0 && pos >= line - back && pos <= line - back + range) {
      sizingPos = line;
      sizingOfs = line - pos;
      index = i;
      return true;
    }
    line += a.EffectiveLineWidth;
  }
  if (a.GridBoundary == a.GridExtent && pos >= a.GridExtent - back && pos <= a.GridExtent) {
    sizingPos = a.GridExtent;
    sizingOfs = a.GridExtent - pos;
    index = a.LastFullVisibleCell + 1;
    return true;
  }
  return false;
}

bool TGridExtents::Set(int index, int value, int count, int def) {
  if (v_.empty()) {
    if (value == def) return false;
    v_.assign(count, def);
  }
  if (v_[index] == value) return false;
  v_[index] = value;
  return true;
}

void DrawLines(TCanvas* c, const TGridDrawInfo& info, bool doHorz, bool doVert, int col, int row,
               const TRect& area, TColor color, TColor offColor) {
  c->Brush()->SetStyle(bsSolid);
  if (info.Horz.EffectiveLineWidth > 0 && (doVert || offColor != clNone)) {
    c->Brush()->SetColor(doVert ? color : offColor);
    int x = area.left;
    for (int i = col; i < info.Horz.GridCellCount && x < area.right; ++i) {
      int w = info.Horz.GetExtent(i);
      x += w;
      if (w >= 0 && x < area.right)
        c->FillRect(
            Rect(x, area.top, std::min<int>(x + info.Horz.EffectiveLineWidth, area.right), area.bottom));
      x += info.Horz.EffectiveLineWidth;
    }
  }
  if (info.Vert.EffectiveLineWidth > 0 && (doHorz || offColor != clNone)) {
    c->Brush()->SetColor(doHorz ? color : offColor);
    int y = area.top;
    for (int i = row; i < info.Vert.GridCellCount && y < area.bottom; ++i) {
      int h = info.Vert.GetExtent(i);
      y += h;
      if (h >= 0 && y < area.bottom)
        c->FillRect(
            Rect(area.left, y, area.right, std::min<int>(y + info.Vert.EffectiveLineWidth, area.bottom)));
      y += info.Vert.EffectiveLineWidth;
    }
  }
}

void NavigateByKey(const TGridKeyNav& nav, Word key, TShiftState& shift, TGridCoord& cur, TGridCoord& tl) {
  bool rowSelect = nav.RowSelect;
  int pageWidth = std::max(1, nav.Info->Horz.LastFullVisibleCell - nav.TopLeft.X + 1);
  int pageHeight = std::max(1, nav.Info->Vert.LastFullVisibleCell - nav.TopLeft.Y + 1);
  // Horizontal moves step over hidden columns.
  auto stepCol = [&](int from, int dir) {
    int c = from + dir;
    while (c >= nav.FixedCols && c < nav.ColCount && !nav.ColumnShown(c)) c += dir;
    return (c >= nav.FixedCols && c < nav.ColCount) ? c : from;
  };
  auto firstShown = [&] {
    return nav.ColumnShown(nav.FixedCols) ? nav.FixedCols : stepCol(nav.FixedCols, 1);
  };
  auto lastShown = [&] {
    return nav.ColumnShown(nav.ColCount - 1) ? nav.ColCount - 1 : stepCol(nav.ColCount - 1, -1);
  };
  if (shift.Contains(ssCtrl)) {
    switch (key) {
      case VK_UP:
        --tl.Y;
        break;
      case VK_DOWN:
        ++tl.Y;
        break;
      case VK_LEFT:
        if (!rowSelect) {
          cur.X -= pageWidth;
          tl.X -= pageWidth;
        }
        break;
      case VK_RIGHT:
        if (!rowSelect) {
          cur.X += pageWidth;
          tl.X += pageWidth;
        }
        break;
      case VK_PRIOR:
        cur.Y = nav.TopLeft.Y;
        break;
      case VK_NEXT:
        cur.Y = nav.Info->Vert.LastFullVisibleCell;
        break;
      case VK_HOME:
        cur.X = firstShown();
        cur.Y = nav.FixedRows;
        break;
      case VK_END:
        cur.X = lastShown();
        cur.Y = nav.RowCount - 1;
        break;
      default:
        break;
    }
  } else {
    switch (key) {
      case VK_UP:
        --cur.Y;
        break;
      case VK_DOWN:
        ++cur.Y;
        break;
      case VK_LEFT:
        if (rowSelect)
          --cur.Y;
        else
          cur.X = stepCol(cur.X, -1);
        break;
      case VK_RIGHT:
        if (rowSelect)
          ++cur.Y;
        else
          cur.X = stepCol(cur.X, 1);
        break;
      case VK_NEXT:
        cur.Y += pageHeight;
        tl.Y += pageHeight;
        break;
      case VK_PRIOR:
        cur.Y -= pageHeight;
        tl.Y -= pageHeight;
        break;
      case VK_HOME:
        if (rowSelect)
          cur.Y = nav.FixedRows;
        else
          cur.X = firstShown();
        break;
      case VK_END:
        if (rowSelect)
          cur.Y = nav.RowCount - 1;
        else
          cur.X = lastShown();
        break;
      case VK_TAB:
        if (!shift.Contains(ssAlt)) {
          int guard = nav.ColCount * nav.RowCount + 1;
          do {
            if (shift.Contains(ssShift)) {
              if (--cur.X < nav.FixedCols) {
                cur.X = nav.ColCount - 1;
                if (--cur.Y < nav.FixedRows) cur.Y = nav.RowCount - 1;
              }
            } else if (++cur.X >= nav.ColCount) {
              cur.X = nav.FixedCols;
              if (++cur.Y >= nav.RowCount) cur.Y = nav.FixedRows;
            }
          } while (!(nav.ColumnShown(cur.X) && nav.TabStop(cur.X)) && cur.X != nav.Current.X && --guard > 0);
          shift = TShiftState{};
        }
        break;
      default:
        break;
    }
  }
  TGridCoord maxTl{CalcMaxCell(nav.Info->Horz, nav.ColCount - 1),
                   CalcMaxCell(nav.Info->Vert, nav.RowCount - 1)};
  tl.X = std::clamp(tl.X, nav.FixedCols, std::max(nav.FixedCols, maxTl.X));
  tl.Y = std::clamp(tl.Y, nav.FixedRows, std::max(nav.FixedRows, maxTl.Y));
  cur.X = std::clamp(cur.X, nav.FixedCols, nav.ColCount - 1);
  cur.Y = std::clamp(cur.Y, nav.FixedRows, nav.RowCount - 1);
  if (cur.X != nav.Current.X && !nav.ColumnShown(cur.X)) {
    // A page step that lands on a hidden column takes the next shown one, else the one before.
    int dir = cur.X > nav.Current.X ? 1 : -1;
    int shown = stepCol(cur.X, dir);
    if (shown == cur.X) shown = stepCol(cur.X, -dir);
    cur.X = nav.ColumnShown(shown) ? shown : nav.Current.X;
  }
}

}  // namespace gridaxis

// ---- TInplaceEdit ------------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetBorderStyle(bsNone);
  tabStop_ = false;
  autoSize_ = false;
  parentColor_ = true;
}

void TInplaceEdit::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // Multi-line: the window then leaves Enter and Esc to us and sends no EN_CHANGE for text
  // set from code; the grid writes back only what the user typed.
  p.Style |= ES_MULTILINE;
  p.Style &= ~static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP | ES_AUTOVSCROLL);
}

void TInplaceEdit::BoundsChanged() {
  if (!HandleAllocated()) return;
  TRect r = Rect(2, 2, width_ - 2, height_);
  SendMessageW(handle_, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
}

void TInplaceEdit::UpdateContents() {
  if (!grid_) return;
  grid_->settingEditText_ = true;
  try {
    SetText(AnsiString());
    SetEditMask(grid_->GetEditMask(grid_->Col(), grid_->Row()));
    SetText(grid_->GetEditText(grid_->Col(), grid_->Row()));
    SetMaxLength(grid_->GetEditLimit());
  } catch (...) {
    grid_->settingEditText_ = false;
    throw;
  }
  grid_->settingEditText_ = false;
}

void TInplaceEdit::Deselect() {
  if (HandleAllocated()) SendMessageW(handle_, EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1));
}

bool TInplaceEdit::EditorVisible() const { return handle_ && IsWindowVisible(handle_); }

void TInplaceEdit::Hide() {
  if (!HandleAllocated() || !IsWindowVisible(handle_)) return;
  visible_ = false;
  Invalidate();
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW);
  if (GetFocus() == handle_ && grid_) ::SetFocus(grid_->Handle());
}

void TInplaceEdit::Invalidate() {
  if (!HandleAllocated()) return;
  ::InvalidateRect(handle_, nullptr, TRUE);
  if (grid_ && grid_->HandleAllocated()) {
    TRect r{};
    GetClientRect(handle_, &r);
    MapWindowPoints(handle_, grid_->handle_, reinterpret_cast<POINT*>(&r), 2);
    ::InvalidateRect(grid_->handle_, &r, FALSE);
  }
}

void TInplaceEdit::InternalMove(const TRect& loc, bool redraw) {
  if (IsRectEmpty(&loc)) {
    Hide();
    return;
  }
  HandleNeeded();
  visible_ = true;
  left_ = loc.left;
  top_ = loc.top;
  width_ = RectWidth(loc);
  height_ = RectHeight(loc);
  SetWindowPos(handle_, HWND_TOP, loc.left, loc.top, width_, height_, SWP_SHOWWINDOW | SWP_NOREDRAW);
  BoundsChanged();
  if (redraw) Invalidate();
  if (grid_ && grid_->Focused()) ::SetFocus(handle_);
}

void TInplaceEdit::Move(const TRect& loc) { InternalMove(loc, true); }

bool TInplaceEdit::PosEqual(const TRect& r) const {
  if (!handle_) return false;
  TRect cur{};
  GetWindowRect(handle_, &cur);
  if (grid_ && grid_->HandleAllocated())
    MapWindowPoints(HWND_DESKTOP, grid_->handle_, reinterpret_cast<POINT*>(&cur), 2);
  return cur == r;
}

void TInplaceEdit::UpdateLoc(const TRect& loc) { InternalMove(loc, false); }

void TInplaceEdit::SetFocus() {
  if (EditorVisible()) ::SetFocus(handle_);
}

bool TInplaceEdit::EditCanModify() { return grid_ ? grid_->CanEditModify() : true; }

void TInplaceEdit::Change() { TCustomEdit::Change(); }

void TInplaceEdit::DblClick() {
  if (grid_) grid_->DblClick();
}

bool TInplaceEdit::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  return grid_ ? grid_->DoMouseWheel(shift, delta, pos) : TCustomEdit::DoMouseWheel(shift, delta, pos);
}

void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  if (!grid_) {
    TCustomEdit::KeyDown(key, shift);
    return;
  }
  auto sendToParent = [&] {
    grid_->KeyDown(key, shift);
    key = 0;
  };
  auto parentEvent = [&] {
    if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, key, shift);
  };
  bool forward = grid_->Options().Contains(goAlwaysShowEditor);
  bool ctrl = shift.Contains(ssCtrl);
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  DWORD len = static_cast<DWORD>(GetWindowTextLengthW(handle_));
  bool rightSide = (start == 0 || end == start) && end == len;
  bool leftSide = start == 0 && (end == 0 || end == len);
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
      sendToParent();
      break;
    case VK_INSERT:
      if (shift.Empty())
        sendToParent();
      else if (shift == TShiftState{ssShift} && !grid_->CanEditModify())
        key = 0;
      break;
    case VK_LEFT:
    case VK_HOME:
      if (forward && (ctrl || leftSide)) sendToParent();
      break;
    case VK_RIGHT:
    case VK_END:
      if (forward && (ctrl || rightSide)) sendToParent();
      break;
    case VK_F2:
      parentEvent();
      if (key == VK_F2) {
        Deselect();
        return;
      }
      break;
    case VK_TAB:
      if (!shift.Contains(ssAlt)) sendToParent();
      break;
    case VK_DELETE:
      if (ctrl)
        sendToParent();
      else if (!grid_->CanEditModify())
        key = 0;
      break;
    default:
      break;
  }
  if (key != 0) {
    parentEvent();
    TCustomEdit::KeyDown(key, shift);
  }
}

void TInplaceEdit::KeyPress(char& key) {
  if (!grid_) {
    TCustomEdit::KeyPress(key);
    return;
  }
  grid_->KeyPress(key);
  auto code = static_cast<unsigned char>(key);
  if (code >= 32 && !grid_->CanEditAcceptKey(key)) {
    key = 0;
    MessageBeep(0);
  }
  code = static_cast<unsigned char>(key);
  switch (code) {
    case 9:
    case 27:
      key = 0;
      break;
    case 13: {
      DWORD start = 0, end = 0;
      SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (start == 0 && end == static_cast<DWORD>(GetWindowTextLengthW(handle_)))
        Deselect();
      else
        SelectAll();
      key = 0;
      break;
    }
    case 8:
    case 22:
    case 24:
      if (!EditCanModify()) key = 0;
      break;
    default:
      if (code >= 32 && !EditCanModify()) key = 0;
      break;
  }
  if (key != 0) TCustomEdit::KeyPress(key);
}

void TInplaceEdit::KeyUp(Word& key, TShiftState shift) {
  if (grid_)
    grid_->KeyUp(key, shift);
  else
    TCustomEdit::KeyUp(key, shift);
}

void TInplaceEdit::SendToParent(TMessage& m) {
  if (grid_) m.Result = SendMessageW(grid_->Handle(), m.Msg, m.WParam, m.LParam);
}

void TInplaceEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      // The form keeps the grid as its active control while the editor has the focus.
      TCustomForm* form = GetParentForm(this);
      if (!form || !grid_ || form->SetFocusedControl(grid_) || grid_->ControlState().Contains(csFocusing))
        Dispatch(m);
      return;
    }
    case WM_LBUTTONDOWN:
      if (static_cast<UINT>(GetMessageTime() - clickTime_) < GetDoubleClickTime()) m.Msg = WM_LBUTTONDBLCLK;
      clickTime_ = 0;
      break;
    case CM_SHOWINGCHANGED:
      // Shown and hidden by the grid alone.
      return;
    case WM_GETDLGCODE:
      TCustomEdit::WndProc(m);
      if (grid_ && grid_->Options().Contains(goTabs)) m.Result |= DLGC_WANTTAB;
      return;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
      if (!EditCanModify()) return;
      break;
    default:
      break;
  }
  TCustomEdit::WndProc(m);
}

// ---- TCustomGrid: construction and properties ----------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_ = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
  color_ = clWindow;
  parentColor_ = false;
  brush_.SetColor(color_);
  tabStop_ = true;
  width_ = colCount_ * defaultColWidth_;
  height_ = rowCount_ * defaultRowHeight_;
  Initialize();
}

TCustomGrid::~TCustomGrid() {
  if (handle_ && timerActive_) KillTimer(handle_, kScrollTimer);
  // The editor is our child and owned by us; it goes with us and must not reach back.
  if (inplaceEdit_) inplaceEdit_->SetGrid(nullptr);
  inplaceEdit_ = nullptr;
}

void TCustomGrid::Initialize() {
  topLeft_ = {fixedCols_, fixedRows_};
  current_ = topLeft_;
  anchor_ = current_;
  if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
}

int TCustomGrid::ColWidths(int i) const { return colWidths_.Get(i, colCount_, defaultColWidth_); }

int TCustomGrid::RowHeights(int i) const { return rowHeights_.Get(i, rowCount_, defaultRowHeight_); }

void TCustomGrid::SetColWidths(int index, int value) {
  if (index < 0 || index >= colCount_) GridIndexError(index, 0);
  if (value < -1) value = -1;
  if (colWidths_.Set(index, value, colCount_, defaultColWidth_)) ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(int index, int value) {
  if (index < 0 || index >= rowCount_) GridIndexError(0, index);
  if (value < -1) value = -1;
  if (rowHeights_.Set(index, value, rowCount_, defaultRowHeight_)) RowHeightsChanged();
}

bool TCustomGrid::TabStops(int i) const { return tabStops_.Get(i, colCount_, 1) != 0; }

void TCustomGrid::SetTabStops(int i, bool v) {
  if (i < 0 || i >= colCount_) GridIndexError(i, 0);
  tabStops_.Set(i, v ? 1 : 0, colCount_, 1);
}

void TCustomGrid::SetDefaultColWidth(int v) {
  if (v == defaultColWidth_) return;
  defaultColWidth_ = v;
  colWidths_.Clear();
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int v) {
  if (v == defaultRowHeight_) return;
  defaultRowHeight_ = v;
  rowHeights_.Clear();
  RowHeightsChanged();
}

void TCustomGrid::ColWidthsChanged() {
  UpdateScrollRange();
  UpdateEdit();
  InvalidateGrid();
}

void TCustomGrid::RowHeightsChanged() {
  UpdateScrollRange();
  UpdateEdit();
  InvalidateGrid();
}

void TCustomGrid::SetGridLineWidth(int v) {
  if (v < 0) v = 0;
  if (v == gridLineWidth_) return;
  gridLineWidth_ = v;
  UpdateScrollRange();
  UpdateEdit();
  InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor v) {
  if (v == fixedColor_) return;
  fixedColor_ = v;
  InvalidateGrid();
}

void TCustomGrid::SetOptions(TGridOptions v) {
  if (v == options_) return;
  if (v.Contains(goRowSelect)) v.Exclude(goAlwaysShowEditor);
  options_ = v;
  if (!editorMode_) {
    if (options_.Contains(goAlwaysShowEditor))
      ShowEditor();
    else
      HideEditor();
  }
  if (options_.Contains(goRowSelect)) MoveCurrent(Col(), Row(), true, false);
  InvalidateGrid();
  UpdateScrollRange();
}

void TCustomGrid::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TCustomGrid::SetColCount(int v) {
  if (v == colCount_) return;
  if (v < 1) v = 1;
  if (v <= fixedCols_) SetFixedCols(v - 1);
  ChangeSize(v, rowCount_);
  if (options_.Contains(goRowSelect)) {
    anchor_.X = colCount_ - 1;
    Invalidate();
  }
}

void TCustomGrid::SetRowCount(int v) {
  if (v == rowCount_) return;
  if (v < 1) v = 1;
  if (v <= fixedRows_) SetFixedRows(v - 1);
  ChangeSize(colCount_, v);
}

void TCustomGrid::SetFixedCols(int v) {
  if (v == fixedCols_) return;
  if (v < 0) throw EInvalidGridOperation("Die Anzahl fester Spalten darf nicht negativ sein");
  if (v >= colCount_)
    throw EInvalidGridOperation("Die Anzahl fester Spalten muss kleiner als die Spaltenanzahl sein");
  HideEditor();
  fixedCols_ = v;
  Initialize();
  UpdateScrollRange();
  InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int v) {
  if (v == fixedRows_) return;
  if (v < 0) throw EInvalidGridOperation("Die Anzahl fester Zeilen darf nicht negativ sein");
  if (v >= rowCount_)
    throw EInvalidGridOperation("Die Anzahl fester Zeilen muss kleiner als die Zeilenanzahl sein");
  HideEditor();
  fixedRows_ = v;
  Initialize();
  UpdateScrollRange();
  InvalidateGrid();
}

void TCustomGrid::ChangeSize(int newColCount, int newRowCount) {
  int oldCols = colCount_, oldRows = rowCount_;
  if (inplaceEdit_ && (inplaceCol_ >= newColCount || inplaceRow_ >= newRowCount)) HideEdit();
  colCount_ = newColCount;
  rowCount_ = newRowCount;
  if (fixedCols_ > newColCount) fixedCols_ = newColCount - 1;
  if (fixedRows_ > newRowCount) fixedRows_ = newRowCount - 1;
  colWidths_.Resize(newColCount, defaultColWidth_);
  tabStops_.Resize(newColCount, 1);
  rowHeights_.Resize(newRowCount, defaultRowHeight_);
  SizeChanged(oldCols, oldRows);
  // Keep the cursor, the anchor and the scroll position inside the new size.
  auto clampCoord = [&](TGridCoord& c) {
    c.X = std::clamp(c.X, fixedCols_, std::max(fixedCols_, colCount_ - 1));
    c.Y = std::clamp(c.Y, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  };
  clampCoord(current_);
  clampCoord(anchor_);
  clampCoord(topLeft_);
  if (handle_) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int maxLeft = CalcMaxCell(info.Horz, colCount_ - 1), maxTop = CalcMaxCell(info.Vert, rowCount_ - 1);
    if (topLeft_.X > maxLeft || topLeft_.Y > maxTop)
      MoveTopLeft(std::min(topLeft_.X, maxLeft), std::min(topLeft_.Y, maxTop));
  }
  UpdateScrollRange();
  InvalidateGrid();
  UpdateEdit();
}

void TCustomGrid::SizeChanged(int, int) {}

// ---- Drawing information ---------------------------------------------------------------------------------

void TCustomGrid::CalcFixedInfo(TGridDrawInfo& info) {
  auto lineWidth = [&](TGridOptions lineOptions) {
    return (lineOptions * options_).Empty() ? 0 : gridLineWidth_;
  };
  CalcFixedAxis(info.Horz, lineWidth({goFixedVertLine, goVertLine}), fixedCols_, topLeft_.X, colCount_,
                [this](int i) { return ColWidths(i); });
  CalcFixedAxis(info.Vert, lineWidth({goFixedHorzLine, goHorzLine}), fixedRows_, topLeft_.Y, rowCount_,
                [this](int i) { return RowHeights(i); });
}

void TCustomGrid::CalcDrawInfoXY(TGridDrawInfo& info, int useWidth, int useHeight) {
  CalcFixedInfo(info);
  CalcVisibleAxis(info.Horz, useWidth);
  CalcVisibleAxis(info.Vert, useHeight);
}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) {
  // Without a window the bounds stand in for the client area; asking makes no window.
  TRect r = HandleAllocated() ? ClientRect() : Rect(0, 0, width_, height_);
  CalcDrawInfoXY(info, RectWidth(r), RectHeight(r));
}

TGridCoord TCustomGrid::CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) {
  return {CalcMaxCell(info.Horz, coord.X), CalcMaxCell(info.Vert, coord.Y)};
}

void TCustomGrid::GridRectToScreenRect(const TGridRect& g, TRect& s, bool includeLine) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  s = GridRectToScreen(info, g, includeLine);
}

TRect TCustomGrid::BoxRect(int aLeft, int aTop, int aRight, int aBottom) {
  TRect r;
  GridRectToScreenRect(TGridRect{aLeft, aTop, aRight, aBottom}, r, false);
  return r;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) { return BoxRect(ACol, ARow, ACol, ARow); }

TGridCoord TCustomGrid::MouseCoord(int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord c{CoordOnAxis(info.Horz, X), CoordOnAxis(info.Vert, Y)};
  if (c.X < 0)
    c.Y = -1;
  else if (c.Y < 0)
    c.X = -1;
  return c;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

int TCustomGrid::VisibleColCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.LastFullVisibleCell - LeftCol() + 1;
}

int TCustomGrid::VisibleRowCount() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.LastFullVisibleCell - TopRow() + 1;
}

int TCustomGrid::GridWidth() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.GridBoundary;
}

int TCustomGrid::GridHeight() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.GridBoundary;
}

// ---- Selection, cursor and scrolling --------------------------------------------------------------------

TGridRect TCustomGrid::Selection() const {
  TGridRect r;
  r.Left = std::min(current_.X, anchor_.X);
  r.Right = std::max(current_.X, anchor_.X);
  r.Top = std::min(current_.Y, anchor_.Y);
  r.Bottom = std::max(current_.Y, anchor_.Y);
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& v) {
  auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < colCount_ && r < rowCount_; };
  if (!inside(v.Left, v.Top)) GridIndexError(v.Left, v.Top);
  if (!inside(v.Right, v.Bottom)) GridIndexError(v.Right, v.Bottom);
  TGridRect old = Selection();
  anchor_ = {v.Left, v.Top};
  current_ = {v.Right, v.Bottom};
  SelectionMoved(old);
}

void TCustomGrid::SelectionMoved(const TGridRect& oldSel) {
  if (!handle_) return;
  InvalidateRect(oldSel);
  InvalidateRect(Selection());
}

void TCustomGrid::SetCol(int v) {
  if (v != current_.X) FocusCell(v, current_.Y, true);
}

void TCustomGrid::SetRow(int v) {
  if (v != current_.Y) FocusCell(current_.X, v, true);
}

void TCustomGrid::FocusCell(int ACol, int ARow, bool moveAnchor) {
  MoveCurrent(ACol, ARow, moveAnchor, true);
  UpdateEdit();
  Click();
}

void TCustomGrid::MoveCurrent(int ACol, int ARow, bool moveAnchor, bool show) {
  if (ACol < 0 || ARow < 0 || ACol >= colCount_ || ARow >= rowCount_) GridIndexError(ACol, ARow);
  if (!SelectCell(ACol, ARow)) return;
  TGridRect old = Selection();
  current_ = {ACol, ARow};
  if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
  if (moveAnchor || !options_.Contains(goRangeSelect)) {
    anchor_ = current_;
    if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
  }
  if (options_.Contains(goRowSelect)) current_.X = fixedCols_;
  if (show) ClampInView(current_);
  SelectionMoved(old);
}

void TCustomGrid::MoveAnchor(const TGridCoord& newAnchor) {
  if (!options_.Contains(goRangeSelect)) {
    MoveCurrent(newAnchor.X, newAnchor.Y, true, true);
    return;
  }
  TGridRect old = Selection();
  anchor_ = newAnchor;
  if (options_.Contains(goRowSelect)) anchor_.X = colCount_ - 1;
  ClampInView(newAnchor);
  SelectionMoved(old);
}

void TCustomGrid::MoveColRow(int ACol, int ARow, bool moveAnchor, bool show) {
  MoveCurrent(ACol, ARow, moveAnchor, show);
}

void TCustomGrid::ClampInView(const TGridCoord& c) {
  if (!handle_) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  if (c.X > info.Horz.LastFullVisibleCell || c.Y > info.Vert.LastFullVisibleCell || c.X < LeftCol() ||
      c.Y < TopRow()) {
    TGridCoord maxTopLeft = CalcMaxTopLeft(c, info);
    int left = topLeft_.X, top = topLeft_.Y;
    if (c.X >= fixedCols_) {
      if (c.X < LeftCol())
        left = c.X;
      else if (c.X > info.Horz.LastFullVisibleCell)
        left = maxTopLeft.X;
    }
    if (c.Y >= fixedRows_) {
      if (c.Y < TopRow())
        top = c.Y;
      else if (c.Y > info.Vert.LastFullVisibleCell)
        top = maxTopLeft.Y;
    }
    MoveTopLeft(left, top);
  }
}

int TCustomGrid::ClampLeft(int v) {
  int maxLeft = fixedCols_;
  if (handle_) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxLeft = CalcMaxCell(info.Horz, colCount_ - 1);
  } else {
    maxLeft = colCount_ - 1;
  }
  return std::clamp(v, fixedCols_, std::max(fixedCols_, maxLeft));
}

int TCustomGrid::ClampTop(int v) {
  int maxTop = fixedRows_;
  if (handle_) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    maxTop = CalcMaxCell(info.Vert, rowCount_ - 1);
  } else {
    maxTop = rowCount_ - 1;
  }
  return std::clamp(v, fixedRows_, std::max(fixedRows_, maxTop));
}

void TCustomGrid::SetTopRow(int v) {
  if (v < 0 || v >= rowCount_) GridIndexError(LeftCol(), v);
  v = ClampTop(v);
  if (v != topLeft_.Y) MoveTopLeft(topLeft_.X, v);
}

void TCustomGrid::SetLeftCol(int v) {
  if (v < 0 || v >= colCount_) GridIndexError(v, TopRow());
  v = ClampLeft(v);
  if (v != topLeft_.X) MoveTopLeft(v, topLeft_.Y);
}

void TCustomGrid::MoveTopLeft(int aLeft, int aTop) {
  if (aLeft == topLeft_.X && aTop == topLeft_.Y) return;
  TGridCoord old = topLeft_;
  topLeft_ = {aLeft, aTop};
  if (handle_) {
    UpdateScrollPos();
    ScrollData(aLeft - old.X, aTop - old.Y);
  }
  TopLeftChanged();
}

void TCustomGrid::ScrollData(int, int) { InvalidateGrid(); }

void TCustomGrid::TopLeftChanged() {
  if (editorMode_ && inplaceEdit_) inplaceEdit_->UpdateLoc(CellRect(Col(), Row()));
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// The thumb runs from 0 to 127 over the scrollable range.
void TCustomGrid::UpdateScrollPos() {
  if (!handle_ || inScrollUpdate_) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  auto pos = ThumbPos;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) {
    int p = pos(topLeft_.Y, fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
    if (GetScrollPos(handle_, SB_VERT) != p) SetScrollPos(handle_, SB_VERT, p, TRUE);
  }
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) {
    int p = pos(topLeft_.X, fixedCols_, CalcMaxCell(info.Horz, colCount_ - 1));
    if (GetScrollPos(handle_, SB_HORZ) != p) SetScrollPos(handle_, SB_HORZ, p, TRUE);
  }
}

// A bar shows while not all scrollable cells of its axis fit; showing one narrows the
// other axis. The need is worked out from the client area without bars, so two bars shown
// at a smaller size do not keep each other once the cells fit.
void TCustomGrid::UpdateScrollRange() {
  if (!handle_ || inScrollUpdate_) return;
  inScrollUpdate_ = true;
  try {
    const LONG style = GetWindowLongW(handle_, GWL_STYLE);
    const int barW = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
    RECT client{};
    GetClientRect(handle_, &client);
    const int plainW = client.right + ((style & WS_VSCROLL) ? barW : 0);
    const int plainH = client.bottom + ((style & WS_HSCROLL) ? barH : 0);
    const bool wantV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    const bool wantH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    bool needV = false, needH = false;
    for (int round = 0; round < 3; ++round) {
      TGridDrawInfo info;
      CalcDrawInfoXY(info, plainW - (needV ? barW : 0), plainH - (needH ? barH : 0));
      const bool v = needV || (wantV && CalcMaxCell(info.Vert, rowCount_ - 1) > fixedRows_);
      const bool h = needH || (wantH && CalcMaxCell(info.Horz, colCount_ - 1) > fixedCols_);
      if (v == needV && h == needH) break;
      needV = v;
      needH = h;
    }
    auto apply = [&](int bar, bool need) {
      int lo = 0, hi = 0;
      GetScrollRange(handle_, bar, &lo, &hi);
      const int newHi = need ? kScrollThumbMax : 0;
      if (hi != newHi) SetScrollRange(handle_, bar, 0, newHi, TRUE);
    };
    apply(SB_VERT, needV);
    apply(SB_HORZ, needH);
    // A larger client area may leave the scroll position beyond its new maximum.
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int maxLeft = std::max(fixedCols_, CalcMaxCell(info.Horz, colCount_ - 1));
    int maxTop = std::max(fixedRows_, CalcMaxCell(info.Vert, rowCount_ - 1));
    inScrollUpdate_ = false;
    if (topLeft_.X > maxLeft || topLeft_.Y > maxTop)
      MoveTopLeft(std::min(topLeft_.X, maxLeft), std::min(topLeft_.Y, maxTop));
    UpdateScrollPos();
  } catch (...) {
    inScrollUpdate_ = false;
    throw;
  }
  inScrollUpdate_ = false;
}

void TCustomGrid::ModifyScrollBar(int bar, int code, int pos) {
  if (!handle_) return;
  if (code == SB_ENDSCROLL) {
    UpdateScrollPos();
    return;
  }
  bool vert = bar == SB_VERT;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int target = 0;
  if (!ScrollBarTarget(vert ? info.Vert : info.Horz, code, pos, options_.Contains(goThumbTracking), target))
    return;
  if (vert)
    MoveTopLeft(topLeft_.X, target);
  else
    MoveTopLeft(target, topLeft_.Y);
}

// ---- Editor
// -------------------------------------------------------------------------------------------------

bool TCustomGrid::IsActiveControl() {
  if (TCustomForm* form = GetParentForm(this)) return form->ActiveControl() == this;
  HWND h = GetFocus();
  while (h && IsWindow(h)) {
    if (h == handle_) return true;
    h = GetParent(h);
  }
  return false;
}

bool TCustomGrid::CanEditShow() {
  return (TGridOptions{goRowSelect, goEditing} * options_) == TGridOptions{goEditing} && editorMode_ &&
         !ComponentState().Contains(csDesigning) && HandleAllocated() &&
         (options_.Contains(goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGrid::CanEditModify() { return canEditModify_; }
bool TCustomGrid::CanEditAcceptKey(char) { return true; }
bool TCustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

AnsiString TCustomGrid::GetEditText(int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TCustomGrid::SetEditText(int ACol, int ARow, const AnsiString& value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, value);
}

AnsiString TCustomGrid::GetEditMask(int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, value);
  return value;
}

int TCustomGrid::GetEditLimit() { return 0; }

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::UpdateText() {
  if (inplaceEdit_ && inplaceCol_ != -1 && inplaceRow_ != -1)
    SetEditText(inplaceCol_, inplaceRow_, inplaceEdit_->GetText());
}

void TCustomGrid::HideEdit() {
  if (!inplaceEdit_) return;
  try {
    UpdateText();
  } catch (...) {
    inplaceCol_ = inplaceRow_ = -1;
    inplaceEdit_->Hide();
    throw;
  }
  inplaceCol_ = inplaceRow_ = -1;
  inplaceEdit_->Hide();
}

void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) return;
  auto updateEditor = [&] {
    inplaceCol_ = Col();
    inplaceRow_ = Row();
    inplaceEdit_->UpdateContents();
    canEditModify_ = inplaceEdit_->MaxLength() != -1;
    inplaceEdit_->SelectAll();
  };
  if (!inplaceEdit_) {
    inplaceEdit_ = CreateEditor();
    inplaceEdit_->SetGrid(this);
    inplaceEdit_->SetParent(this);
    updateEditor();
  } else if (Col() != inplaceCol_ || Row() != inplaceRow_) {
    HideEdit();
    updateEditor();
  }
  if (CanEditShow()) inplaceEdit_->Move(CellRect(Col(), Row()));
}

void TCustomGrid::ShowEditor() {
  editorMode_ = true;
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
  editorMode_ = false;
  HideEdit();
}

void TCustomGrid::ShowEditorChar(char ch) {
  ShowEditor();
  if (inplaceEdit_ && inplaceEdit_->EditorVisible())
    PostMessageW(inplaceEdit_->Handle(), WM_CHAR, Cp1252ToUtf16(static_cast<uint8_t>(ch)), 0);
}

void TCustomGrid::SetEditorMode(bool v) {
  if (!v) {
    HideEditor();
    return;
  }
  ShowEditor();
  if (inplaceEdit_) inplaceEdit_->Deselect();
}

void TCustomGrid::InvalidateEditor() {
  inplaceCol_ = inplaceRow_ = -1;
  UpdateEdit();
}

// ---- Repainting
// ----------------------------------------------------------------------------------------------

void TCustomGrid::InvalidateRect(const TGridRect& r) {
  if (!handle_) return;
  TRect s;
  GridRectToScreenRect(r, s, true);
  if (!IsRectEmpty(&s)) ::InvalidateRect(handle_, &s, FALSE);
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateRect(TGridRect{ACol, ARow, ACol, ARow}); }
void TCustomGrid::InvalidateCol(int ACol) { InvalidateRect(TGridRect{ACol, 0, ACol, rowCount_ - 1}); }
void TCustomGrid::InvalidateRow(int ARow) { InvalidateRect(TGridRect{0, ARow, colCount_ - 1, ARow}); }

void TCustomGrid::InvalidateGrid() {
  if (handle_) ::InvalidateRect(handle_, nullptr, FALSE);
}

// ---- Rows and columns
// -------------------------------------------------------------------------------------------

void TCustomGrid::MoveColumn(int from, int to) {
  if (from == to) return;
  if (from < 0 || to < 0 || from >= colCount_ || to >= colCount_) GridIndexError(std::max(from, to), 0);
  colWidths_.Move(from, to);
  tabStops_.Move(from, to);
  MoveAdjust(current_.X, from, to);
  MoveAdjust(anchor_.X, from, to);
  if (inplaceCol_ != -1) MoveAdjust(inplaceCol_, from, to);
  InvalidateGrid();
  ColumnMoved(from, to);
  if (colWidths_.Individual()) ColWidthsChanged();
  UpdateEdit();
}

void TCustomGrid::MoveRow(int from, int to) {
  if (from == to) return;
  if (from < 0 || to < 0 || from >= rowCount_ || to >= rowCount_) GridIndexError(0, std::max(from, to));
  rowHeights_.Move(from, to);
  MoveAdjust(current_.Y, from, to);
  MoveAdjust(anchor_.Y, from, to);
  if (inplaceRow_ != -1) MoveAdjust(inplaceRow_, from, to);
  InvalidateGrid();
  RowMoved(from, to);
  if (rowHeights_.Individual()) RowHeightsChanged();
  UpdateEdit();
}

void TCustomGrid::ColumnMoved(int from, int to) {
  if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TCustomGrid::RowMoved(int from, int to) {
  if (OnRowMoved) OnRowMoved(this, from, to);
}

void TCustomGrid::InsertRow(int index) {
  if (index < 0 || index > rowCount_) GridIndexError(0, index);
  // The new row appears at the end with default height and moves into place.
  SetRowCount(rowCount_ + 1);
  rowHeights_.Set(rowCount_ - 1, defaultRowHeight_, rowCount_, defaultRowHeight_);
  MoveRow(rowCount_ - 1, index);
}

void TCustomGrid::DeleteRow(int ARow) {
  if (ARow < 0 || ARow >= rowCount_) GridIndexError(0, ARow);
  MoveRow(ARow, rowCount_ - 1);
  SetRowCount(rowCount_ - 1);
}

void TCustomGrid::DeleteColumn(int ACol) {
  if (ACol < 0 || ACol >= colCount_) GridIndexError(ACol, 0);
  MoveColumn(ACol, colCount_ - 1);
  SetColCount(colCount_ - 1);
}

bool TCustomGrid::BeginColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::BeginRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::CheckColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::CheckRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndRowDrag(int&, int&, TPoint) { return true; }

bool TCustomGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

// ---- Painting
// -----------------------------------------------------------------------------------------------------

void TCustomGrid::DrawLines(const TGridDrawInfo& info, bool doHorz, bool doVert, int col, int row,
                            const TRect& area, TColor color, TColor offColor) {
  gridaxis::DrawLines(Canvas(), info, doHorz, doVert, col, row, area, color, offColor);
}

void TCustomGrid::DrawCells(const TGridDrawInfo& info, int aCol, int aRow, int startX, int startY, int stopX,
                            int stopY, TColor color, TGridDrawState include) {
  TCanvas* c = Canvas();
  TGridRect sel = Selection();
  bool focused = IsActiveControl();
  UINT frame1 = 0, frame2 = 0;
  if (options_.Contains(goFixedVertLine)) {
    frame1 = BF_RIGHT;
    frame2 = BF_LEFT;
  }
  if (options_.Contains(goFixedHorzLine)) {
    frame1 |= BF_BOTTOM;
    frame2 |= BF_TOP;
  }
  int curRow = aRow;
  TRect where{};
  where.top = startY;
  while (where.top < stopY && curRow < rowCount_) {
    int curCol = aCol;
    where.left = startX;
    where.bottom = where.top + RowHeights(curRow);
    while (where.left < stopX && curCol < colCount_) {
      where.right = where.left + ColWidths(curCol);
      if (where.right > where.left && where.bottom > where.top && RectVisible(c->Handle(), &where)) {
        TGridDrawState state = include;
        if (focused && curRow == Row() && curCol == Col()) state.Include(gdFocused);
        if (PointInGridRect(curCol, curRow, sel)) state.Include(gdSelected);
        if (!state.Contains(gdFocused) || !options_.Contains(goEditing) || !editorMode_ || !inplaceEdit_ ||
            !inplaceEdit_->EditorVisible()) {
          if (defaultDrawing_) {
            c->SetFont(font_);
            c->Brush()->SetStyle(bsSolid);
            if (state.Contains(gdSelected) &&
                (!state.Contains(gdFocused) ||
                 !(TGridOptions{goDrawFocusSelected, goRowSelect} * options_).Empty())) {
              c->Brush()->SetColor(clHighlight);
              c->Font()->SetColor(clHighlightText);
            } else {
              c->Brush()->SetColor(color);
            }
            c->FillRect(where);
          }
          DrawCell(curCol, curRow, where, state);
          if (defaultDrawing_ && state.Contains(gdFixed) && (frame1 | frame2) != 0) {
            TRect r = where;
            if ((frame1 & BF_RIGHT) == 0)
              r.right += info.Horz.EffectiveLineWidth;
            else if ((frame1 & BF_BOTTOM) == 0)
              r.bottom += info.Vert.EffectiveLineWidth;
            DrawEdge(c->Handle(), r, BDR_RAISEDINNER, frame1);
            DrawEdge(c->Handle(), r, BDR_RAISEDINNER, frame2);
          }
          if (defaultDrawing_ && state.Contains(gdFocused) &&
              !(options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor)) &&
              !options_.Contains(goRowSelect))
            ::DrawFocusRect(c->Handle(), &where);
        }
      }
      where.left = std::max<long>(where.left, where.right) + info.Horz.EffectiveLineWidth;
      if (ColWidths(curCol) < 0) where.left = where.right + info.Horz.EffectiveLineWidth;
      ++curCol;
    }
    where.top = where.bottom + info.Vert.EffectiveLineWidth;
    ++curRow;
  }
}

void TCustomGrid::Paint() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TCanvas* c = Canvas();
  const auto& h = info.Horz;
  const auto& v = info.Vert;
  TColor lineColor = ColorToRGB(color_) == ColorToRGB(clSilver) ? clGray : clSilver;
  bool fixedHorz = options_.Contains(goFixedHorzLine), fixedVert = options_.Contains(goFixedVertLine);
  if (h.EffectiveLineWidth > 0 || v.EffectiveLineWidth > 0) {
    DrawLines(info, fixedHorz, fixedVert, 0, 0, Rect(0, 0, h.FixedBoundary, v.FixedBoundary), clBlack,
              fixedColor_);
    DrawLines(info, fixedHorz, fixedVert, LeftCol(), 0,
              Rect(h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary), clBlack, fixedColor_);
    DrawLines(info, fixedHorz, fixedVert, 0, TopRow(),
              Rect(0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary), clBlack, fixedColor_);
    DrawLines(info, options_.Contains(goHorzLine), options_.Contains(goVertLine), LeftCol(), TopRow(),
              Rect(h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary), lineColor, color_);
  }
  DrawCells(info, 0, 0, 0, 0, h.FixedBoundary, v.FixedBoundary, fixedColor_, {gdFixed});
  DrawCells(info, LeftCol(), 0, h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary, fixedColor_, {gdFixed});
  DrawCells(info, 0, TopRow(), 0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary, fixedColor_, {gdFixed});
  DrawCells(info, LeftCol(), TopRow(), h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary,
            color_, {});
  if (options_.Contains(goRowSelect) && defaultDrawing_ && Focused()) {
    TRect focus;
    GridRectToScreenRect(Selection(), focus, false);
    if (!IsRectEmpty(&focus)) ::DrawFocusRect(c->Handle(), &focus);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color_);
  if (h.GridBoundary < h.GridExtent) c->FillRect(Rect(h.GridBoundary, 0, h.GridExtent, v.GridBoundary));
  if (v.GridBoundary < v.GridExtent) c->FillRect(Rect(0, v.GridBoundary, h.GridExtent, v.GridExtent));
}

// ---- Window
// --------------------------------------------------------------------------------------------------------

void TCustomGrid::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style |= WS_TABSTOP;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) p.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) p.Style |= WS_HSCROLL;
  p.WindowClass.style = CS_DBLCLKS;
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // Both bars start hidden; the ranges decide.
  SetScrollRange(handle_, SB_VERT, 0, 0, FALSE);
  SetScrollRange(handle_, SB_HORZ, 0, 0, FALSE);
  UpdateScrollRange();
}

void TCustomGrid::SetBounds(int l, int t, int w, int h) { TCustomControl::SetBounds(l, t, w, h); }

void TCustomGrid::DrawSizingLine(const TGridDrawInfo& info) {
  if (!handle_) return;
  HDC dc = GetDC(handle_);
  if (gridState_ == gsRowSizing)
    PatBlt(dc, 0, sizingPos_, info.Horz.GridBoundary, 2, DSTINVERT);
  else
    PatBlt(dc, sizingPos_, 0, 2, info.Vert.GridBoundary, DSTINVERT);
  ReleaseDC(handle_, dc);
}

void TCustomGrid::DrawMove() {
  if (!handle_) return;
  // A bar on the edge where the dragged line will land.
  TRect r = gridState_ == gsRowMoving ? CellRect(0, movePos_) : CellRect(movePos_, 0);
  if (IsRectEmpty(&r)) return;
  HDC dc = GetDC(handle_);
  if (gridState_ == gsRowMoving) {
    int y = movePos_ > moveIndex_ ? r.bottom : r.top;
    PatBlt(dc, 0, y - 1, GridWidth(), 3, DSTINVERT);
  } else {
    int x = movePos_ > moveIndex_ ? r.right : r.left;
    PatBlt(dc, x - 1, 0, 3, GridHeight(), DSTINVERT);
  }
  ReleaseDC(handle_, dc);
}

void TCustomGrid::CalcSizingState(int X, int Y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                  TGridDrawInfo& fixedInfo) {
  auto axisState = [&](const TGridAxisDrawInfo& a, int pos, TGridState newState) {
    if (SizingOnAxis(a, pos, index, sizingPos, sizingOfs)) state = newState;
  };
  state = gsNormal;
  index = -1;
  if (!options_.Contains(goColSizing) && !options_.Contains(goRowSizing)) return;
  if (X > fixedInfo.Horz.FixedBoundary && options_.Contains(goColSizing)) {
    if (Y >= fixedInfo.Vert.FixedBoundary) return;
    axisState(fixedInfo.Horz, X, gsColSizing);
  } else if (Y > fixedInfo.Vert.FixedBoundary && options_.Contains(goRowSizing)) {
    if (X >= fixedInfo.Horz.FixedBoundary) return;
    axisState(fixedInfo.Vert, Y, gsRowSizing);
  }
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int X, int Y) {
  if (!ComponentState().Contains(csDesigning) && (CanFocus() || !GetParentForm(this))) {
    SetFocus();
    if (!IsActiveControl()) {
      SetMouseCapture(false);
      return;
    }
  }
  if (button == mbLeft && shift.Contains(ssDouble)) {
    DblClick();
  } else if (button == mbLeft) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    CalcSizingState(X, Y, gridState_, sizingIndex_, sizingPos_, sizingOfs_, info);
    if (gridState_ != gsNormal) {
      // Sizing starts; OnMouseDown is not told, as on the platform.
      DrawSizingLine(info);
      return;
    }
    TGridCoord hit = MouseCoord(X, Y);
    if (hit.X >= fixedCols_ && hit.Y >= fixedRows_) {
      if (options_.Contains(goEditing)) {
        if (hit.X == current_.X && hit.Y == current_.Y) {
          ShowEditor();
        } else {
          MoveCurrent(hit.X, hit.Y, true, true);
          UpdateEdit();
        }
        Click();
      } else {
        gridState_ = gsSelecting;
        SetTimer(handle_, kScrollTimer, 60, nullptr);
        timerActive_ = true;
        if (shift.Contains(ssShift))
          MoveAnchor(hit);
        else
          MoveCurrent(hit.X, hit.Y, true, true);
      }
    } else if (options_.Contains(goRowMoving) && hit.X >= 0 && hit.X < fixedCols_ && hit.Y >= fixedRows_) {
      moveIndex_ = hit.Y;
      movePos_ = moveIndex_;
      if (BeginRowDrag(moveIndex_, movePos_, Point(X, Y))) {
        gridState_ = gsRowMoving;
        Update();
        DrawMove();
        moveDrawn_ = true;
        SetTimer(handle_, kScrollTimer, 60, nullptr);
        timerActive_ = true;
      }
    } else if (options_.Contains(goColMoving) && hit.Y >= 0 && hit.Y < fixedRows_ && hit.X >= fixedCols_) {
      moveIndex_ = hit.X;
      movePos_ = moveIndex_;
      if (BeginColumnDrag(moveIndex_, movePos_, Point(X, Y))) {
        gridState_ = gsColMoving;
        Update();
        DrawMove();
        moveDrawn_ = true;
        SetTimer(handle_, kScrollTimer, 60, nullptr);
        timerActive_ = true;
      }
    }
  }
  try {
    TCustomControl::MouseDown(button, shift, X, Y);
  } catch (...) {
    CancelMode();
    throw;
  }
}

void TCustomGrid::MouseMove(TShiftState shift, int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  switch (gridState_) {
    case gsSelecting: {
      TGridCoord hit = MouseCoord(X, Y);
      if (hit.X >= fixedCols_ && hit.Y >= fixedRows_ && hit.X <= info.Horz.LastFullVisibleCell + 1 &&
          hit.Y <= info.Vert.LastFullVisibleCell + 1 && (hit.X != anchor_.X || hit.Y != anchor_.Y))
        MoveAnchor(hit);
      break;
    }
    case gsColMoving:
    case gsRowMoving: {
      // The title is dragged along its own axis; the other coordinate does not matter.
      bool cols = gridState_ == gsColMoving;
      const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
      int target = CoordOnAxis(a, cols ? X : Y);
      if (target >= a.FixedCellCount && target <= a.LastFullVisibleCell + 1 && target != movePos_) {
        int pos = target;
        bool ok =
            cols ? CheckColumnDrag(moveIndex_, pos, Point(X, Y)) : CheckRowDrag(moveIndex_, pos, Point(X, Y));
        if (ok) {
          if (moveDrawn_) DrawMove();
          movePos_ = pos;
          DrawMove();
          moveDrawn_ = true;
        }
      }
      break;
    }
    case gsRowSizing:
    case gsColSizing:
      DrawSizingLine(info);
      sizingPos_ = (gridState_ == gsRowSizing ? Y : X) + sizingOfs_;
      DrawSizingLine(info);
      break;
    default:
      break;
  }
  TCustomControl::MouseMove(shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int X, int Y) {
  try {
    TGridDrawInfo info;
    switch (gridState_) {
      case gsSelecting:
        MouseMove(shift, X, Y);
        if (timerActive_) KillTimer(handle_, kScrollTimer);
        timerActive_ = false;
        UpdateEdit();
        Click();
        break;
      case gsRowSizing:
      case gsColSizing: {
        CalcDrawInfo(info);
        DrawSizingLine(info);
        bool cols = gridState_ == gsColSizing;
        const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
        int start = sizingIndex_ < a.FixedCellCount ? 0 : a.FixedBoundary;
        int from = sizingIndex_ < a.FixedCellCount ? 0 : a.FirstGridCell;
        for (int i = from; i < sizingIndex_; ++i) start += a.GetExtent(i) + a.EffectiveLineWidth;
        int newSize = sizingPos_ - start;
        gridState_ = gsNormal;
        if (newSize > 1 && sizingIndex_ >= 0) {
          if (cols && sizingIndex_ < colCount_)
            SetColWidths(sizingIndex_, newSize);
          else if (!cols && sizingIndex_ < rowCount_)
            SetRowHeights(sizingIndex_, newSize);
        }
        break;
      }
      case gsColMoving:
      case gsRowMoving: {
        bool cols = gridState_ == gsColMoving;
        if (timerActive_) KillTimer(handle_, kScrollTimer);
        timerActive_ = false;
        if (moveDrawn_) DrawMove();
        moveDrawn_ = false;
        gridState_ = gsNormal;
        bool ok = cols ? EndColumnDrag(moveIndex_, movePos_, Point(X, Y))
                       : EndRowDrag(moveIndex_, movePos_, Point(X, Y));
        if (ok && moveIndex_ != movePos_) {
          if (cols)
            MoveColumn(moveIndex_, movePos_);
          else
            MoveRow(moveIndex_, movePos_);
        }
        UpdateEdit();
        break;
      }
      default:
        UpdateEdit();
        break;
    }
    TCustomControl::MouseUp(button, shift, X, Y);
  } catch (...) {
    gridState_ = gsNormal;
    throw;
  }
  gridState_ = gsNormal;
}

void TCustomGrid::CancelMode() {
  TGridDrawInfo info;
  switch (gridState_) {
    case gsSelecting:
      if (timerActive_ && handle_) KillTimer(handle_, kScrollTimer);
      timerActive_ = false;
      break;
    case gsRowSizing:
    case gsColSizing:
      CalcDrawInfo(info);
      DrawSizingLine(info);
      break;
    case gsColMoving:
    case gsRowMoving:
      if (timerActive_ && handle_) KillTimer(handle_, kScrollTimer);
      timerActive_ = false;
      if (moveDrawn_) DrawMove();
      moveDrawn_ = false;
      break;
    default:
      break;
  }
  gridState_ = gsNormal;
}

// While the button is held beyond the visible cells, the grid scrolls one line per tick:
// a selection grows that way, a dragged title's target follows.
void TCustomGrid::TimedScroll() {
  if (GetKeyState(VK_LBUTTON) >= 0) return;
  TPoint p = ScreenToClient(MouseCursorPos());
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int dx = 0, dy = 0;
  if (p.x < info.Horz.FixedBoundary)
    dx = -1;
  else if (p.x > info.Horz.FullVisBoundary)
    dx = 1;
  if (p.y < info.Vert.FixedBoundary)
    dy = -1;
  else if (p.y > info.Vert.FullVisBoundary)
    dy = 1;
  if (gridState_ == gsSelecting) {
    if (dx != 0 || dy != 0) {
      int col = std::clamp(anchor_.X + dx, fixedCols_, colCount_ - 1);
      int row = std::clamp(anchor_.Y + dy, fixedRows_, rowCount_ - 1);
      MoveAnchor({col, row});
    }
    return;
  }
  if (gridState_ != gsColMoving && gridState_ != gsRowMoving) return;
  bool cols = gridState_ == gsColMoving;
  int d = cols ? dx : dy;
  if (d == 0) return;
  const TGridAxisDrawInfo& a = cols ? info.Horz : info.Vert;
  int first = a.FirstGridCell;
  int maxFirst = std::max(a.FixedCellCount, CalcMaxCell(a, a.GridCellCount - 1));
  int newFirst = std::clamp(first + d, a.FixedCellCount, maxFirst);
  if (newFirst == first) return;
  if (moveDrawn_) DrawMove();
  moveDrawn_ = false;
  if (cols)
    MoveTopLeft(newFirst, topLeft_.Y);
  else
    MoveTopLeft(topLeft_.X, newFirst);
  Update();
  CalcDrawInfo(info);
  const TGridAxisDrawInfo& b = cols ? info.Horz : info.Vert;
  int pos = d < 0 ? b.FirstGridCell : b.LastFullVisibleCell;
  bool ok = cols ? CheckColumnDrag(moveIndex_, pos, p) : CheckRowDrag(moveIndex_, pos, p);
  if (ok) movePos_ = pos;
  DrawMove();
  moveDrawn_ = true;
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
  if (TCustomControl::DoMouseWheel(shift, delta, pos)) return true;
  return delta < 0 ? DoMouseWheelDown(shift, pos) : DoMouseWheelUp(shift, pos);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState, TPoint) {
  if (Row() < rowCount_ - 1) SetRow(Row() + 1);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState, TPoint) {
  if (Row() > fixedRows_) SetRow(Row() - 1);
  return true;
}

// ---- Keyboard
// -------------------------------------------------------------------------------------------------------

bool TCustomGrid::ColumnShown(int ACol) const { return ColWidths(ACol) >= 0; }

void TCustomGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (!CanGridAcceptKey(key, shift)) key = 0;
  if (key == 0) return;
  if (key == VK_F2 && !shift.Contains(ssCtrl)) SetEditorMode(true);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridKeyNav nav{&info,
                  colCount_,
                  rowCount_,
                  fixedCols_,
                  fixedRows_,
                  options_.Contains(goRowSelect),
                  current_,
                  topLeft_,
                  [this](int c) { return ColumnShown(c); },
                  [this](int c) { return TabStops(c); }};
  TGridCoord cur = current_, tl = topLeft_;
  NavigateByKey(nav, key, shift, cur, tl);
  if (tl.X != LeftCol() || tl.Y != TopRow()) MoveTopLeft(tl.X, tl.Y);
  if (cur.X != Col() || cur.Y != Row()) FocusCell(cur.X, cur.Y, !shift.Contains(ssShift));
}

void TCustomGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (!options_.Contains(goAlwaysShowEditor) && key == '\r') {
    if (editorMode_)
      HideEditor();
    else
      ShowEditor();
    key = 0;
  }
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
}

// ---- Messages
// ----------------------------------------------------------------------------------------------------

void TCustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTARROWS;
      if (options_.Contains(goRowSelect)) return;
      if (options_.Contains(goTabs)) m.Result |= DLGC_WANTTAB;
      if (options_.Contains(goEditing)) m.Result |= DLGC_WANTCHARS;
      return;
    case WM_CHAR: {
      uint8_t b = 0;
      if (options_.Contains(goEditing) && Utf16ToCp1252(static_cast<char16_t>(m.WParam), b) &&
          (b == 8 || b >= 32)) {
        // The editor opens and receives the character (its key press goes through the grid).
        ShowEditorChar(static_cast<char>(b));
        return;
      }
      TCustomControl::Dispatch(m);
      return;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(m.LParam) == nullptr) {
        ModifyScrollBar(SB_HORZ, LOWORD(m.WParam), HIWORD(m.WParam));
        return;
      }
      break;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(m.LParam) == nullptr) {
        ModifyScrollBar(SB_VERT, LOWORD(m.WParam), HIWORD(m.WParam));
        return;
      }
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      UpdateScrollRange();
      if (editorMode_ && inplaceEdit_ && inplaceCol_ != -1) inplaceEdit_->UpdateLoc(CellRect(Col(), Row()));
      return;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(m.WParam) == handle_ && LOWORD(m.LParam) == HTCLIENT &&
          gridState_ == gsNormal && Screen) {
        TPoint p = ScreenToClient(MouseCursorPos());
        TGridDrawInfo info;
        CalcDrawInfo(info);
        TGridState state = gsNormal;
        int index = 0, pos = 0, ofs = 0;
        CalcSizingState(p.x, p.y, state, index, pos, ofs, info);
        if (state == gsRowSizing || state == gsColSizing) {
          ::SetCursor(Screen->Cursors(state == gsRowSizing ? crVSplit : crHSplit));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      if (!inplaceEdit_ || reinterpret_cast<HWND>(m.WParam) != inplaceEdit_->handle_) {
        InvalidateRect(Selection());
        UpdateEdit();
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      if (handle_) InvalidateRect(Selection());
      if (inplaceEdit_ && reinterpret_cast<HWND>(m.WParam) != inplaceEdit_->handle_) inplaceEdit_->Hide();
      return;
    case WM_COMMAND:
      if (inplaceEdit_ && reinterpret_cast<HWND>(m.LParam) == inplaceEdit_->handle_) {
        if (HIWORD(m.WParam) == EN_CHANGE && !settingEditText_) UpdateText();
        return;
      }
      break;
    case WM_TIMER:
      if (m.WParam == kScrollTimer) {
        TimedScroll();
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      TCustomControl::Dispatch(m);
      // A second click that lands in the editor just opened counts as a double click.
      if (inplaceEdit_) inplaceEdit_->clickTime_ = GetMessageTime();
      return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      CancelMode();
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

// ---- TDrawGrid
// -------------------------------------------------------------------------------------------------------

void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// ---- TGridLineStrings and TStringGridStrings
// --------------------------------------------------------------------

void TGridLineStrings::CellOf(int i, int& col, int& row) const {
  if (index_ > 0) {
    col = index_ - 1;
    row = i;
  } else {
    col = i;
    row = -index_ - 1;
  }
}

int TGridLineStrings::Add(const AnsiString& s) {
  // The list has a fixed length: Add fills the first empty place.
  for (int i = 0; i < GetCount(); ++i) {
    if (Get(i).empty() && GetObject(i) == nullptr) {
      Put(i, s);
      return i;
    }
  }
  throw EInvalidGridOperation("Das Gitter hat keinen freien Platz für einen weiteren Eintrag");
}

void TGridLineStrings::Insert(int, const AnsiString&) {
  throw EInvalidGridOperation(
      "Zeilen und Spalten eines Gitters haben eine feste Länge; Einfügen ist nicht möglich");
}

void TGridLineStrings::Delete(int) {
  throw EInvalidGridOperation(
      "Zeilen und Spalten eines Gitters haben eine feste Länge; Löschen ist nicht möglich");
}

void TGridLineStrings::Clear() {
  for (int i = 0; i < GetCount(); ++i) {
    Put(i, AnsiString());
    PutObject(i, nullptr);
  }
}

void TGridLineStrings::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TStrings*>(source);
  if (!src) {
    TStrings::Assign(source);
    return;
  }
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    if (i < src->Count()) {
      Put(i, src->Strings(i));
      PutObject(i, src->Objects(i));
    } else {
      Put(i, AnsiString());
      PutObject(i, nullptr);
    }
  }
}

AnsiString TGridLineStrings::Get(int i) const {
  int col, row;
  CellOf(i, col, row);
  return CellText(col, row);
}

void TGridLineStrings::Put(int i, const AnsiString& s) {
  int col, row;
  CellOf(i, col, row);
  SetCellText(col, row, s);
}

TObject* TGridLineStrings::GetObject(int i) const {
  int col, row;
  CellOf(i, col, row);
  return CellObject(col, row);
}

void TGridLineStrings::PutObject(int i, TObject* o) {
  int col, row;
  CellOf(i, col, row);
  SetCellObject(col, row, o);
}

int TStringGridStrings::GetCount() const { return index_ > 0 ? grid_->RowCount() : grid_->ColCount(); }
AnsiString TStringGridStrings::CellText(int c, int r) const { return grid_->Cells(c, r); }
void TStringGridStrings::SetCellText(int c, int r, const AnsiString& s) { grid_->SetCells(c, r, s); }
TObject* TStringGridStrings::CellObject(int c, int r) const { return grid_->Objects(c, r); }
void TStringGridStrings::SetCellObject(int c, int r, TObject* o) { grid_->SetObjects(c, r, o); }

// ---- TStringGrid
// ------------------------------------------------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {
  cells_.assign(RowCount(), std::vector<CellData>(ColCount()));
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SizeChanged(int, int) {
  cells_.resize(RowCount());
  for (auto& row : cells_) row.resize(ColCount());
  // Views of lines that no longer exist go.
  for (auto it = cols_.begin(); it != cols_.end();)
    it = it->first >= ColCount() ? cols_.erase(it) : std::next(it);
  for (auto it = rows_.begin(); it != rows_.end();)
    it = it->first >= RowCount() ? rows_.erase(it) : std::next(it);
}

AnsiString TStringGrid::Cells(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    return AnsiString();
  return cells_[ARow][ACol].Text;
}

void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    GridIndexError(ACol, ARow);
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& value) {
  CheckCell(ACol, ARow);
  if (cells_[ARow][ACol].Text == value) return;
  cells_[ARow][ACol].Text = value;
  InvalidateCell(ACol, ARow);
  // A change from code reaches an open editor of that cell; the editor's own changes do not
  // come back to it.
  if (editUpdate_ == 0 && inplaceEdit_ && inplaceCol_ == ACol && inplaceRow_ == ARow)
    inplaceEdit_->UpdateContents();
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(cells_.size()) ||
      ACol >= static_cast<int>(cells_[ARow].size()))
    return nullptr;
  return cells_[ARow][ACol].Object;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* value) {
  CheckCell(ACol, ARow);
  cells_[ARow][ACol].Object = value;
}

TStrings* TStringGrid::Cols(int index) {
  if (index < 0 || index >= ColCount()) GridIndexError(index, 0);
  auto& view = cols_[index];
  if (!view) view = std::make_unique<TStringGridStrings>(this, index + 1);
  return view.get();
}

TStrings* TStringGrid::Rows(int index) {
  if (index < 0 || index >= RowCount()) GridIndexError(0, index);
  auto& view = rows_[index];
  if (!view) view = std::make_unique<TStringGridStrings>(this, -index - 1);
  return view.get();
}

void TStringGrid::SetCols(int index, TStrings* value) { Cols(index)->Assign(value); }
void TStringGrid::SetRows(int index, TStrings* value) { Rows(index)->Assign(value); }

void TStringGrid::ColumnMoved(int from, int to) {
  for (auto& row : cells_) MoveItem(row, from, to);
  TDrawGrid::ColumnMoved(from, to);
}

void TStringGrid::RowMoved(int from, int to) {
  MoveItem(cells_, from, to);
  TDrawGrid::RowMoved(from, to);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (DefaultDrawing()) Canvas()->TextRect(ARect, ARect.left + 2, ARect.top + 2, Cells(ACol, ARow));
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

AnsiString TStringGrid::GetEditText(int ACol, int ARow) {
  AnsiString value = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TStringGrid::SetEditText(int ACol, int ARow, const AnsiString& value) {
  ++editUpdate_;
  try {
    if (value != Cells(ACol, ARow)) SetCells(ACol, ARow, value);
  } catch (...) {
    --editUpdate_;
    throw;
  }
  --editUpdate_;
  TDrawGrid::SetEditText(ACol, ARow, value);
}
