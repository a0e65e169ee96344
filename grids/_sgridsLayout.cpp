// The grid core's geometry and layout: cell and second-line rectangles, hit tests, fitting
// the columns to the client width and the narrowest size.
#include <algorithm>
#include <cmath>

#include "grids/_sgrids.h"

using namespace gridaxis;

namespace _sgrids {

// ---- Pure layout routines -----------------------------------------------------------------------

std::vector<int> FitColumnWidths(const TFitColumnsInput& in) {
  std::vector<int> w = in.Widths;
  const int n = static_cast<int>(w.size());
  const bool hasACol = in.ACol >= 0 && in.ACol < n;
  std::vector<bool> adjustable(n, false);
  int lastAdjustable = -1;
  for (int i = 0; i < n; ++i) {
    const bool scalable =
        in.Scalable.empty() ? i > in.FixedCols : i < static_cast<int>(in.Scalable.size()) && in.Scalable[i];
    // Columns with a negative width never take part. Without a Scalable list the test is i >
    // FixedCols, so the first column after the fixed ones keeps its width too.
    adjustable[i] = (in.AfterOnly ? i > in.ACol : i < in.ACol) && scalable && w[i] >= 0;
    if (adjustable[i]) lastAdjustable = i;
  }
  // Room for the adjustable columns: the client less the others and one line per column.
  auto available = [&] {
    // A shown scroll bar is already outside the client width, so its room is reserved only while
    // it is hidden. With LineWidth 1, a column of width -1 gives back the line counted for it.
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
        // Scaling by what remains, not by the first totals, carries the rounding along so the sum
        // comes out exact: 100, 100, 100 into 200 gives 67, 67 and 66, as long as none is under
        // kMinFitWidth.
        int nw = remTotal == 0 ? 0 : MulDiv(w[i], remAvail, remTotal);
        remTotal -= w[i];
        if (nw < kMinFitWidth) {
          // Kept at the minimum and out of the scaling; the others share the rest.
          w[i] = kMinFitWidth;
          // The pass starts again with the unscaled widths, because next is dropped. One column
          // leaves the scaling at each restart, so the loop ends.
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
  // A difference remains when no column was left to scale. It goes to ACol, or without one to the
  // last column that was adjustable at the start. The minimum still holds, so the columns can end
  // up wider than the client.
  int diff = available() - adjustableSum();
  int target = hasACol ? in.ACol : lastAdjustable;
  if (diff != 0 && target >= 0) w[target] = std::max(kMinFitWidth, w[target] + diff);
  return w;
}

// Judges the columns right of index by their average before anything is widened. Widths of 60, -1
// and 40 give 99 / 3 = 33, which must reach kMinFitWidth. The last column has none to its right
// and may always widen.
bool ColumnWideningAllowed(const std::vector<int>& widths, int index) {
  int count = static_cast<int>(widths.size()) - index - 1;
  if (count <= 0) return true;
  long sum = 0;
  for (int i = index + 1; i < static_cast<int>(widths.size()); ++i) sum += widths[i] < 0 ? -1 : widths[i];
  long average = std::lround(static_cast<double>(sum) / count);
  return average >= kMinFitWidth;
}

// ---- Geometry ------------------------------------------------------------------------------------

void T_CustomGrid::CalcDrawInfo(TGridDrawInfo& info) {
  // Either option of a pair gives the whole axis its line width, so fixed columns keep room for a
  // line even if only goVertLine is set.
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

// A miss on one axis makes both coordinates -1, so a caller never gets a valid column with an
// invalid row.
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
  // With defaultRowHeight_ 17, a row from 100 to 135 has its band from 118 to 135. A row only 17
  // high is capped at its bottom, which leaves a band without height that SecondLineRect turns
  // into an empty rectangle.
  r.top = std::min<long>(r.top + defaultRowHeight_ + 1, r.bottom);
  return r;
}

void T_CustomGrid::SecondLineRect(int ARow, bool withScrollBar, TRect& r) {
  r = SecondLineBand(ARow, withScrollBar);
  if (r.top >= r.bottom) r = TRect{};
}

// ---- Layout --------------------------------------------------------------------------------------

void T_CustomGrid::FitColumnsToClientWidth(int ACol, bool AfterOnly) {
  // The flag turns away calls made while a fit is running, for instance from ColWidthsChanged.
  // Both exits must clear it, or later fits would return here.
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
    // Set stands before the || so that it runs for every column; the other way round, the first
    // change would skip the rest.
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
    // With five columns, one of them fixed, and widths of 20 and 60 for the first two, the limit
    // is 80 - 3 = 77.
    minWidth -= std::max(0, colCount_ - fixedCols_ - 1);
    NewWidth = std::max(NewWidth, minWidth);
  }
  return TCustomControl::CanResize(NewWidth, NewHeight);
}

}  // namespace _sgrids
