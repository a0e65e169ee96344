// The routines of the drawing information, the line bookkeeping and the key navigation.
#include <algorithm>

#include "platform/vcl/Grids.h"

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

// Turns an inclusive range of lines into pixels on one axis. False means the whole range is
// scrolled out behind the fixed lines, and screenMin and screenMax are then not written.
bool CalcAxisRect(const TGridAxisDrawInfo& a, int gridMin, int gridMax, long& screenMin, long& screenMax,
                  bool includeLine) {
  if (gridMin >= a.FixedCellCount && gridMin < a.FirstGridCell) {
    if (gridMax < a.FirstGridCell) return false;
    gridMin = a.FirstGridCell;
  }
  // The range may end one line past the last full one, since that line can be partly in view. If
  // it starts beyond GridExtent, LinePos gives 0 and the end steps back.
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
  // Added after the cap, so the end can pass GridExtent by one line width.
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

// Finds the smallest first line that still shows last in full, walking back while the cells fit
// beside the fixed ones. With GridExtent 100, FixedBoundary 21, cells of 30, lines of 1 and last
// 9, line runs 101, 70, 39, 8, and the result is 8. A last cell too big to fit gives last itself.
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

// Fills the fields that do not depend on the window's size. It must run before CalcVisibleAxis,
// which starts from FixedBoundary and FirstGridCell and calls GetExtent.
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

// Adds up cells until one passes the window; its closing separator may fall outside. With extent
// 100, FixedBoundary 21, cells of 30 and lines of 1, the ends are 52, 83 and 114. The third passes
// 101, so GridBoundary becomes 100 and FullVisBoundary stays 83.
void CalcVisibleAxis(TGridAxisDrawInfo& a, int extent) {
  a.GridExtent = extent;
  a.GridBoundary = a.FixedBoundary;
  a.FullVisBoundary = a.FixedBoundary;
  // This value stands when even the first cell does not fit, so LastFullVisibleCell does not prove
  // that a cell is shown in full.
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

// Maps first from the range fixed to maxFirst onto 0 to kScrollThumbMax. With fixed 1 and maxFirst
// 5, first 3 gives half of kScrollThumbMax. The early return also keeps a zero divisor away from
// MulDiv.
int ThumbPos(int first, int fixed, int maxFirst) {
  if (maxFirst <= fixed) return 0;
  return MulDiv(first - fixed, kScrollThumbMax, maxFirst - fixed);
}

int ThumbTarget(int pos, int fixed, int maxFirst) {
  return fixed + MulDiv(pos, maxFirst - fixed, kScrollThumbMax);
}

// Works out the new first line for a scroll bar code. False leaves target unwritten: the code is
// not handled, or the thumb is being dragged while thumbTracking is off.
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

// Finds the separator that pos can drag. sizingOfs is the distance from pos to the separator, so
// adding it to pos gives sizingPos again. The outputs are written only when the result is true.
bool SizingOnAxis(const TGridAxisDrawInfo& a, int pos, int& index, int& sizingPos, int& sizingOfs) {
  int line = a.FixedBoundary;
  int range = a.EffectiveLineWidth, back = 0;
  // A thin separator gets a wider grip: with a width of 1, back is 3, and a separator at 50 is hit
  // from 47 to 54.
  if (range < 7) {
    range = 7;
    back = (range - a.EffectiveLineWidth) >> 1;
  }
  for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
    int ext = a.GetExtent(i);
    line += ext;
    if (line > a.GridBoundary) break;
    // An extent of -1 with lines of 1 adds up to no room at all, and a cell with a negative extent
    // offers no grip.
    if (ext >= 0 && pos >= line - back && pos <= line - back + range) {
      sizingPos = line;
      sizingOfs = line - pos;
      index = i;
      return true;
    }
    line += a.EffectiveLineWidth;
  }
  // The separator of a cell cut by the window lies out of reach, so the window's edge serves as
  // its grip, and index is the cell after LastFullVisibleCell.
  if (a.GridBoundary == a.GridExtent && pos >= a.GridExtent - back && pos <= a.GridExtent) {
    sizingPos = a.GridExtent;
    sizingOfs = a.GridExtent - pos;
    index = a.LastFullVisibleCell + 1;
    return true;
  }
  return false;
}

// An empty vector stands for def at every index, so storage is made only for the first value that
// differs, and count matters only then. The index is not checked against the stored size. True
// means a value changed.
bool TGridExtents::Set(int index, int value, int count, int def) {
  if (v_.empty()) {
    if (value == def) return false;
    v_.assign(count, def);
  }
  if (v_[index] == value) return false;
  v_[index] = value;
  return true;
}

namespace {

// Fills Lines (apart, none of them empty) with the canvas's brush: one region filled in one
// call, the same pixels as a fill of each. Lines outside the clip box are left out.
void FillLines(TCanvas* c, std::vector<RECT>& lines) {
  HDC dc = c->Handle();
  TRect clip{};
  if (GetClipBox(dc, &clip) != ERROR)
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const RECT& r) {
                                 return r.right <= clip.left || r.left >= clip.right ||
                                        r.bottom <= clip.top || r.top >= clip.bottom;
                               }),
                lines.end());
  if (lines.size() == 1) c->FillRect(lines[0]);
  if (lines.size() <= 1) return;
  // ExtCreateRegion reads one block: the header, then the rectangles directly behind it.
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + lines.size() * sizeof(RECT));
  auto* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = static_cast<DWORD>(lines.size());
  region->rdh.nRgnSize = static_cast<DWORD>(lines.size() * sizeof(RECT));
  RECT bound = lines[0];
  for (const RECT& r : lines) UnionRect(&bound, &bound, &r);
  region->rdh.rcBound = bound;
  std::copy(lines.begin(), lines.end(), reinterpret_cast<RECT*>(region->Buffer));
  HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), region);
  if (!rgn) {
    for (const RECT& r : lines) c->FillRect(r);
    return;
  }
  FillRgn(dc, rgn, c->Brush()->Handle());
  DeleteObject(rgn);
}

}  // namespace

// Cell col starts at area.left and cell row at area.top. The Horz axis yields the vertical lines
// and the Vert axis the horizontal ones. A direction switched off is still drawn in offColor
// unless that is clNone. Horizontal lines come second, so their colour wins at the crossings.
void DrawLines(TCanvas* c, const TGridDrawInfo& info, bool doHorz, bool doVert, int col, int row,
               const TRect& area, TColor color, TColor offColor) {
  c->Brush()->SetStyle(bsSolid);
  std::vector<RECT> lines;
  if (info.Horz.EffectiveLineWidth > 0 && (doVert || offColor != clNone)) {
    c->Brush()->SetColor(doVert ? color : offColor);
    int x = area.left;
    for (int i = col; i < info.Horz.GridCellCount && x < area.right; ++i) {
      int w = info.Horz.GetExtent(i);
      x += w;
      // These tests also keep empty rectangles out of FillLines, which relies on getting none.
      if (w >= 0 && x < area.right && area.top < area.bottom)
        lines.push_back(
            Rect(x, area.top, std::min<int>(x + info.Horz.EffectiveLineWidth, area.right), area.bottom));
      x += info.Horz.EffectiveLineWidth;
    }
    FillLines(c, lines);
    // Both directions share the vector; without this the vertical lines would be filled again in
    // the second colour.
    lines.clear();
  }
  if (info.Vert.EffectiveLineWidth > 0 && (doHorz || offColor != clNone)) {
    c->Brush()->SetColor(doHorz ? color : offColor);
    int y = area.top;
    for (int i = row; i < info.Vert.GridCellCount && y < area.bottom; ++i) {
      int h = info.Vert.GetExtent(i);
      y += h;
      if (h >= 0 && y < area.bottom && area.left < area.right)
        lines.push_back(
            Rect(area.left, y, area.right, std::min<int>(y + info.Vert.EffectiveLineWidth, area.bottom)));
      y += info.Vert.EffectiveLineWidth;
    }
    FillLines(c, lines);
  }
}

// Draws the sides in first, then those in second, and the order decides the shared corners. On a
// 10 by 10 rectangle at 0,0 with all four sides, pixels (9,0) and (0,9) end as highlight and (9,9)
// as shadow.
void DrawRaisedCellFrame(HDC dc, const TRect& r, UINT first, UINT second) {
  // The fills take neither the pen's mix mode nor the edge's own order of sides: another
  // mode, an empty rectangle or other sides go to DrawEdge itself.
  if (r.right <= r.left || r.bottom <= r.top || (first & ~UINT(BF_BOTTOMRIGHT)) != 0 ||
      (second & ~UINT(BF_TOPLEFT)) != 0 || GetROP2(dc) != R2_COPYPEN) {
    TRect edge = r;
    DrawEdge(dc, &edge, BDR_RAISEDINNER, first);
    edge = r;
    DrawEdge(dc, &edge, BDR_RAISEDINNER, second);
    return;
  }
  // A raised inner edge: the shadow right and below, then the highlight left and above over
  // it, each side a full column or row of the rectangle.
  const RECT sides[4] = {{r.right - 1, r.top, r.right, r.bottom},
                         {r.left, r.bottom - 1, r.right, r.bottom},
                         {r.left, r.top, r.right, r.top + 1},
                         {r.left, r.top, r.left + 1, r.bottom}};
  const UINT flags[4] = {BF_RIGHT, BF_BOTTOM, BF_TOP, BF_LEFT};
  for (int i = 0; i < 4; ++i)
    if (((i < 2 ? first : second) & flags[i]) != 0)
      FillRect(dc, &sides[i], GetSysColorBrush(i < 2 ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
}

// Moves cur and tl in place for one key. The cases may overshoot, and the clamps at the end pull
// both back into the grid. std::clamp needs ordered bounds, so there must be at least one column
// and one row beyond the fixed ones.
void NavigateByKey(const TGridKeyNav& nav, Word key, TShiftState& shift, TGridCoord& cur, TGridCoord& tl) {
  bool rowSelect = nav.RowSelect;
  // Counts the last full cell too: with TopLeft.X 3 and LastFullVisibleCell 7 a page is 5 columns.
  int pageWidth = std::max(1, nav.Info->Horz.LastFullVisibleCell - nav.TopLeft.X + 1);
  int pageHeight = std::max(1, nav.Info->Vert.LastFullVisibleCell - nav.TopLeft.Y + 1);
  // Horizontal moves step over hidden columns.
  auto stepCol = [&](int from, int dir) {
    int c = from + dir;
    while (c >= nav.FixedCols && c < nav.ColCount && !nav.ColumnShown(c)) c += dir;
    // Getting from back tells the caller that no shown column lies that way.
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
          // Walks along the row and wraps into the next one: with FixedCols 1 and ColCount 4, Tab
          // from column 3 of row 2 reaches column 1 of row 3. Coming back to the starting column
          // also ends the search, and guard bounds it when that column is never met.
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
          // Shift only chose the direction here, so the caller gets an empty state back.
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
    // An unchanged column means the search found nothing, so the other direction is tried; if that
    // fails too, the current column is kept.
    if (shown == cur.X) shown = stepCol(cur.X, -dir);
    cur.X = nav.ColumnShown(shown) ? shown : nav.Current.X;
  }
}

}  // namespace gridaxis
