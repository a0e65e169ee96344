// The grid core's painting: repainting cells, rows and the second-line band, and Paint with
// its grid lines and fixed areas.
#include <algorithm>

#include "grids/_sgrids.h"

using namespace gridaxis;

namespace _sgrids {

// ---- Repainting and painting ---------------------------------------------------------------------

void T_CustomGrid::InvalidateCell(int ACol, int ARow) {
  // FALSE leaves the background unerased, here and in the other invalidations; Paint fills the
  // cells and the space beyond them itself.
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
    // Widened only after the empty test, so a row scrolled out of view repaints nothing. A visible
    // one is repainted across the full width, fixed columns and the strip after the last column
    // included.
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
  // Silver lines would vanish on a silver grid, so gray takes their place there. Both colors are
  // resolved to RGB first, so a system color that happens to be silver counts too.
  TColor lineColor = ColorToRGB(color_) == ColorToRGB(clSilver) ? clGray : clSilver;
  bool fixedHorz = options_.Contains(goFixedHorzLine), fixedVert = options_.Contains(goFixedVertLine);
  // The corner, the title rows, the fixed columns and the data cells are drawn apart, because each
  // part starts at its own first cell and scrolls differently.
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
  // The in-place editor takes the focus from the grid, but the grid should still paint as focused
  // then.
  const bool focused = IsActiveControl() || EditorHasFocus();
  // One band of cells: rows from firstRow, columns from firstCol, inside the client box.
  auto band = [&](int firstCol, int firstRow, const TRect& box, TColor color, bool fixed) {
    int y = box.top;
    for (int row = firstRow; row < rowCount_ && y < box.bottom; ++row) {
      int rh = RowHeights(row);
      int x = box.left;
      for (int col = firstCol; col < colCount_ && x < box.right; ++col) {
        int cw = ColWidths(col);
        // A column with a negative width takes no room at all, not even for its line.
        if (cw < 0) continue;
        TRect where = Rect(x, y, x + cw, y + rh);
        x += cw + h.EffectiveLineWidth;
        // Cells outside the clip region are skipped only after x has moved on, so the cells after
        // them keep their place.
        if (!RectVisible(c->Handle(), &where)) continue;
        TGridDrawState state;
        if (fixed) state.Include(gdFixed);
        bool selected = !fixed && row == cursor_.Y &&
                        (options_.Contains(goRowSelect) ? col >= fixedCols_ : col == cursor_.X);
        if (selected) state.Include(gdSelected);
        if (!fixed && focused && row == cursor_.Y && col == cursor_.X) state.Include(gdFocused);
        if (defaultDrawing_) {
          // Set anew for each cell, so the highlight text color or a change made in DrawCell does
          // not reach the next one.
          c->SetFont(font_);
          c->Brush()->SetStyle(bsSolid);
          // The focused cell keeps its normal color unless goDrawFocusSelected or goRowSelect is
          // set; a selected cell without the focus is highlighted.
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
    // Goes one row past the last full one to take in a row cut off at the bottom. This must follow
    // the cells, since their backgrounds would cover the text.
    for (int row = TopRow(); row <= std::min(rowCount_ - 1, v.LastFullVisibleCell + 1); ++row) {
      if (RowHeights(row) <= defaultRowHeight_) continue;
      TRect r;
      SecondLineRect(row, false, r);
      if (IsRectEmpty(&r)) continue;
      // SecondLineBand adds a pixel on both sides. Taking it off here keeps the fill inside the
      // columns and off the grid lines beside them.
      r.left += 1;
      r.right -= 1;
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(color_);
      c->FillRect(r);
      DrawSecondLine(row, r);
    }
  }
  // With row selection one frame runs round the scrollable cells of the current row, in place of
  // the frame round a single cell.
  if (options_.Contains(goRowSelect) && defaultDrawing_ && focused) {
    TRect focus = GridRectToScreen(info, TGridRect{fixedCols_, cursor_.Y, colCount_ - 1, cursor_.Y}, false);
    if (!IsRectEmpty(&focus)) ::DrawFocusRect(c->Handle(), &focus);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color_);
  // The right strip stops at the last row and the bottom strip runs the full width, so together
  // they cover the rest without overlapping.
  if (h.GridBoundary < h.GridExtent) c->FillRect(Rect(h.GridBoundary, 0, h.GridExtent, v.GridBoundary));
  if (v.GridBoundary < v.GridExtent) c->FillRect(Rect(0, v.GridBoundary, h.GridExtent, v.GridExtent));
}

}  // namespace _sgrids
