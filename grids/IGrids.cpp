// The grid base: its pure rules (fitting, title lines, the data-drag threshold), the group
// boxes, and the grid's settings and base operations. The drags are in IGridsDrag.cpp.
#include "grids/IGrids.h"

#include <algorithm>
#include <cstdlib>

#include "editctrls/UMarkupWin.h"
#include "grids/_sgrids.h"
#include "platform/vcl/Forms.h"

namespace IGrids {

// ---- Pure rules -----------------------------------------------------------------------------------

std::vector<int> FitColumns(const TFitInput& in) {
  // This copy is kept after the fit as well, to tell which columns the fit has changed.
  std::vector<int> original = in.Widths;
  // Only widths below -10 are replaced: -40 becomes kMinFitColumnWidth, while -1 stays negative
  // and is left out of the sum further down.
  for (int& w : original)
    if (w < -10) w = kMinFitColumnWidth;
  _sgrids::TFitColumnsInput shared;
  shared.Widths = original;
  shared.Scalable = in.Scalable;
  // A list of flags shorter than the widths is filled up with false, so columns without a flag
  // keep their width.
  shared.Scalable.resize(original.size(), false);
  shared.ACol = in.Col;
  shared.AfterOnly = in.AfterOnly;
  shared.ClientWidth = in.ClientWidth;
  // On a grid with a window, ClientWidth already excludes the scroll bar. A width of zero keeps it
  // from being subtracted twice.
  shared.ScrollBarWidth = 0;
  shared.ScrollBarShown = true;
  shared.LineWidth = in.LineWidth;
  std::vector<int> w = _sgrids::FitColumnWidths(shared);
  // The visible columns may still overflow (the minimum widths): the widest changed column
  // (the last of equal ones) gives up the excess while it stays above the minimum.
  long used = 0;
  for (int x : w)
    if (x >= 0) used += x + in.LineWidth;
  // With a client width of 200, lines of 1 and fitted widths 80, 80 and 60, used is 223 and the
  // excess 23. If all three changed, the second 80 drops to 57, provided that is above the
  // minimum. Otherwise nothing is trimmed and the overflow remains.
  const long excess = used - in.ClientWidth;
  if (excess > 0) {
    int widest = -1;
    for (int i = 0; i < static_cast<int>(w.size()); ++i)
      if (w[i] != original[i] && (widest < 0 || w[i] >= w[widest])) widest = i;
    if (widest >= 0 && w[widest] - excess > kMinFitColumnWidth) w[widest] -= static_cast<int>(excess);
  }
  return w;
}

// Breaks at "#/", CR, LF or CR LF. "Unit#/price" gives "Unit" and "price"; a "#" without the slash
// is plain text. The result has at least one entry: an empty caption gives one empty line, and a
// separator at the end adds an empty last line.
std::vector<AnsiString> SplitTitleLines(const AnsiString& caption) {
  std::vector<AnsiString> lines;
  size_t start = 0;
  for (;;) {
    size_t cut = AnsiString::npos, sepLen = 0;
    for (size_t i = start; i < caption.size(); ++i) {
      const char c = caption[i];
      if (c == '#' && i + 1 < caption.size() && caption[i + 1] == '/') {
        cut = i;
        sepLen = 2;
      } else if (c == '\r') {
        cut = i;
        // CR LF must count as one break, or an empty line would appear between the two.
        sepLen = i + 1 < caption.size() && caption[i + 1] == '\n' ? 2 : 1;
      } else if (c == '\n') {
        cut = i;
        sepLen = 1;
      }
      if (cut != AnsiString::npos) break;
    }
    if (cut == AnsiString::npos) {
      lines.push_back(caption.substr(start));
      return lines;
    }
    lines.push_back(caption.substr(start, cut - start));
    start = cut + sepLen;
  }
}

// Either axis alone can start the drag, and the distance must exceed the threshold; a move of
// exactly that many pixels is not enough.
bool DataDragStarts(TPoint down, TPoint now, TShiftState shift) {
  if (shift.Contains(ssCtrl)) return false;
  return std::abs(now.x - down.x) > kDataDragThreshold || std::abs(now.y - down.y) > kDataDragThreshold;
}

// Fitted columns need no horizontal bar, so that part of the request is dropped: ssBoth becomes
// ssVertical and ssHorizontal becomes ssNone.
TScrollStyle ScrollBarsFor(TScrollStyle requested, bool autoSize) {
  if (!autoSize) return requested;
  if (requested == ssHorizontal) return ssNone;
  if (requested == ssBoth) return ssVertical;
  return requested;
}

// Each line is measured first and drawn second, since its start depends on its width. With draw
// false only extent is filled in: the widest line and the sum of the heights.
void DrawAlignedTitleText(TCanvas* canvas, const TRect& rect, const AnsiString& caption, TPoint& extent,
                          bool endEllipsis, bool draw, TAlignment alignment) {
  const UINT format = DT_NOPREFIX | DT_SINGLELINE | (endEllipsis ? DT_END_ELLIPSIS : 0);
  extent = Point(0, 0);
  int y = rect.top;
  for (const AnsiString& line : SplitTitleLines(caption)) {
    TPoint size{0, 0};
    TRect box = rect;
    box.top = y;
    DrawMarkupText(canvas, line, box, size, nullptr, format, false);
    // The measured x is a right edge, not a width: with the box at 10 and size.x at 55, the line
    // is 45 wide.
    const int width = size.x - box.left, height = size.y;
    extent.x = std::max<long>(extent.x, width);
    extent.y += height;
    if (draw) {
      int x = alignment == taCenter ? rect.left + (RectWidth(rect) - width) / 2 : rect.right - width;
      // A line wider than the rectangle starts at the left edge, so its beginning stays readable.
      // Centring 120 pixels in a rectangle from 10 to 110 would give 0; this raises it to 10.
      x = std::max<int>(x, rect.left);
      TRect target = Rect(x, y, rect.right, y + height);
      TPoint ignored{0, 0};
      DrawMarkupText(canvas, line, target, ignored, nullptr, format, true);
    }
    y += height;
  }
}

// ---- Group boxes ----------------------------------------------------------------------------------

void TI_GroupBoxList::Add(int column, bool newGroup) { boxes_.push_back(TGroupBox{column, newGroup, {}}); }

void TI_GroupBoxList::Delete(int index) {
  if (index >= 0 && index < Count()) boxes_.erase(boxes_.begin() + index);
}

int TI_GroupBoxList::IndexOfColumn(int column) const {
  for (int i = 0; i < Count(); ++i)
    if (boxes_[i].Column == column) return i;
  return -1;
}

// Changes the order of the boxes and leaves their Column values alone; ColumnMoved does the
// opposite.
void TI_GroupBoxList::Move(int from, int to) { gridaxis::MoveItem(boxes_, from, to); }

void TI_GroupBoxList::ColumnMoved(int from, int to) {
  for (TGroupBox& b : boxes_) gridaxis::MoveAdjust(b.Column, from, to);
}

// With spacing s and widths 50 and 30, the boxes start at left + s and left + 2s + 50. Without a
// width function they get zero width.
void TI_GroupBoxList::Layout(int left, int top, int height, const std::function<int(int)>& width) {
  int x = left + kBoxSpacing;
  for (TGroupBox& b : boxes_) {
    const int w = width ? width(b.Column) : 0;
    b.Rect = Rect(x, top + kBoxSpacing, x + w, top + kBoxSpacing + height);
    x += w + kBoxSpacing;
  }
}

// The two spacings are the gap Layout leaves above the boxes and an equal one below.
int TI_GroupBoxList::BandHeight(int boxHeight) const {
  return boxes_.empty() ? 0 : boxHeight + 2 * kBoxSpacing;
}

// ---- The grid: settings and base operations -------------------------------------------------------

TI_CustomGrid::TI_CustomGrid(TComponent* owner) : TCustomGrid(owner) {
  controlStyle_.Include(csDisplayDragImage);
}

TI_CustomGrid::~TI_CustomGrid() {
  // Set before the drag is ended, so code that runs during EndDrag can already see that the grid
  // is going away.
  ending_ = true;
  if (dragList_) dragList_->EndDrag();
}

// The request is kept unreduced, because the bars actually set depend on the auto-size mode at the
// time of the call.
void TI_CustomGrid::SetScrollBarChoice(TScrollStyle v) {
  scrollBarChoice_ = v;
  SetScrollBars(ScrollBarsFor(v, AutoSizeMode()));
}

void TI_CustomGrid::CreateParams(TCreateParams& params) {
  TCustomGrid::CreateParams(params);
  // The band is never built: nothing takes room above the grid.
}

bool TI_CustomGrid::CanMoveColumn(int) { return true; }

void TI_CustomGrid::DrawColumnTitle(TCanvas*, int, TPoint&, bool, bool, bool, const TRect&, int) {}

int TI_CustomGrid::GetTitleFrameStyle() { return 0; }

int TI_CustomGrid::GetGroupBandHeight() {
  if (!groupBandVisible_ || !CanGroup()) return 0;
  // The band itself is not built; it takes no room.
  return 0;
}

bool TI_CustomGrid::GetFlatButtons() { return false; }

void TI_CustomGrid::TitleClicked(TShiftState, int) {}

void TI_CustomGrid::GroupingChanged() {}

// Without a handler, allow keeps the value the caller gave it. The two methods below work the same
// way.
void TI_CustomGrid::CanAddGroupColumn(int col, int index, bool& allow) {
  if (OnCanAddGroupColumn) OnCanAddGroupColumn(col, index, allow);
}

void TI_CustomGrid::CanRemoveGroupColumn(int col, int index, bool& allow) {
  if (OnCanRemoveGroupColumn) OnCanRemoveGroupColumn(col, index, allow);
}

void TI_CustomGrid::CanMoveGroupColumn(int from, int to, bool& allow) {
  if (OnCanMoveGroupColumn) OnCanMoveGroupColumn(from, to, allow);
}

int TI_CustomGrid::GetColumnWidth(int col) { return ColWidths(col); }

void TI_CustomGrid::BuildDragImage(int, int, std::unique_ptr<TDragImageList>&) {}

void TI_CustomGrid::SetColumnWidth(int col, int width) { SetColWidths(col, width); }

bool TI_CustomGrid::IsScalableColumn(int col) { return col > FixedCols(); }

bool TI_CustomGrid::CanGroup() { return true; }

// Either of the two line options is enough for the columns to be spaced by GridLineWidth.
int TI_CustomGrid::ColumnLineWidth() const {
  return (Options() * TGridOptions{goFixedVertLine, goVertLine}).Empty() ? 0 : GridLineWidth();
}

// Setting widths can itself ask for a new fit; the lock makes such a nested call return at the
// first test. The lock must be released on every way out, or later fits would be skipped.
void TI_CustomGrid::FitColumnsToClientWidth(int col, bool afterOnly) {
  if (!AutoSizeMode() || AutoSizeLocked() || ComponentState().Contains(csLoading)) return;
  BeginAutoSizeLock();
  try {
    TFitInput in;
    const int n = ColCount();
    in.Widths.resize(n);
    in.Scalable.resize(n);
    for (int i = 0; i < n; ++i) {
      in.Widths[i] = GetColumnWidth(i);
      in.Scalable[i] = IsScalableColumn(i);
    }
    in.Col = col;
    in.AfterOnly = afterOnly;
    in.ClientWidth = HandleAllocated() ? ClientWidth() : Width();
    in.LineWidth = ColumnLineWidth();
    std::vector<int> out = FitColumns(in);
    // Compares with the widths as read, not the corrected copy inside FitColumns, so a replaced
    // negative width is written back too.
    for (int i = 0; i < n; ++i)
      if (out[i] != in.Widths[i]) SetColumnWidth(i, out[i]);
  } catch (...) {
    EndAutoSizeLock();
    throw;
  }
  // Released before the notification, so ColWidthsChanged does not run under this call's lock.
  EndAutoSizeLock();
  ColWidthsChanged();
}

int TI_CustomGrid::AutoSizeMinWidth() {
  int min = 0;
  for (int i = 0; i < ColCount(); ++i) {
    const int w = GetColumnWidth(i);
    if (!IsScalableColumn(i) || w < 0)
      min += std::max(w, 0);
    else
      min -= 1;
  }
  return min;
}

// The minimum is only ever raised, so a larger one from the caller stands, and the base class
// receives the adjusted value.
void TI_CustomGrid::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
  // In auto-size mode the columns that keep their width set the narrowest size.
  if (AutoSizeMode()) minWidth = std::max(minWidth, AutoSizeMinWidth());
  TCustomGrid::ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
}

// The boxes are renumbered first, so whatever the base class sets off finds them pointing at the
// right columns.
void TI_CustomGrid::ColumnMoved(int from, int to) {
  groupBoxes_.ColumnMoved(from, to);
  TCustomGrid::ColumnMoved(from, to);
}

}  // namespace IGrids
