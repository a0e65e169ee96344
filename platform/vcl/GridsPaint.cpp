// The base grid's painting and repainting.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/GridsInternal.h"

using namespace gridaxis;
using namespace gridsunit;

// ---- Repainting ---------------------------------------------------------------------------------

void TCustomGrid::InvalidateRect(const TGridRect& r) {
  if (!handle_) return;
  TRect s;
  GridRectToScreenRect(r, s, true);
  // No background erase is asked for, as Paint fills the cells and the space around them itself.
  if (!IsRectEmpty(&s)) ::InvalidateRect(handle_, &s, FALSE);
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateRect(TGridRect{ACol, ARow, ACol, ARow}); }
void TCustomGrid::InvalidateCol(int ACol) { InvalidateRect(TGridRect{ACol, 0, ACol, rowCount_ - 1}); }
void TCustomGrid::InvalidateRow(int ARow) { InvalidateRect(TGridRect{0, ARow, colCount_ - 1, ARow}); }

void TCustomGrid::InvalidateGrid() {
  // While sizes are locked the request is only noted in invalidateDue_, so many changes need not
  // each cause a repaint.
  if (sizeUpdateLock_ > 0)
    invalidateDue_ = true;
  else if (handle_)
    ::InvalidateRect(handle_, nullptr, FALSE);
}

// ---- Painting -----------------------------------------------------------------------------------

void TCustomGrid::DrawLines(const TGridDrawInfo& info, bool doHorz, bool doVert, int col, int row,
                            const TRect& area, TColor color, TColor offColor) {
  gridaxis::DrawLines(Canvas(), info, doHorz, doVert, col, row, area, color, offColor);
}

void TCustomGrid::FillCellBackground(const TRect& where, TGridDrawState state, TColor color) {
  TCanvas* c = Canvas();
  // Setting the font anew also resets the text colour. The unselected branch sets none, so it
  // relies on this to lose the highlight colour of an earlier cell.
  c->SetFont(font_);
  c->Brush()->SetStyle(bsSolid);
  // The focused cell keeps its normal colours inside a selection, unless goDrawFocusSelected or
  // goRowSelect is on.
  if (state.Contains(gdSelected) &&
      (!state.Contains(gdFocused) || !(TGridOptions{goDrawFocusSelected, goRowSelect} * options_).Empty())) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  } else {
    c->Brush()->SetColor(color);
  }
  c->FillRect(where);
}

void TCustomGrid::DrawCells(const TGridDrawInfo& info, int aCol, int aRow, int startX, int startY, int stopX,
                            int stopY, TColor color, TGridDrawState include) {
  TCanvas* c = Canvas();
  TGridRect sel = Selection();
  bool focused = IsActiveControl();
  UINT frame1 = 0, frame2 = 0;
  // The two edge sets are drawn as a pair: right and bottom in one, left and top in the other. An
  // edge is left out where its fixed line is switched off.
  if (options_.Contains(goFixedVertLine)) {
    frame1 = BF_RIGHT;
    frame2 = BF_LEFT;
  }
  if (options_.Contains(goFixedHorzLine)) {
    frame1 |= BF_BOTTOM;
    frame2 |= BF_TOP;
  }
  // Rows and cells wholly outside the clip box are stepped over before any work of their own;
  // the box is asked once, each cell that meets it then asks the clip itself.
  TRect clip{};
  // If the clip box can't be read, clipped is false and no cell is skipped on its account.
  const bool clipped = GetClipBox(c->Handle(), &clip) != ERROR;
  int curRow = aRow;
  TRect where{};
  where.top = startY;
  while (where.top < stopY && curRow < rowCount_) {
    int curCol = aCol;
    where.left = startX;
    where.bottom = where.top + RowHeights(curRow);
    const bool rowShown = !clipped || (where.bottom > clip.top && where.top < clip.bottom);
    // A row outside the clip box skips this loop, but its height has already been added to
    // where.bottom, so the next row still starts in the right place.
    while (rowShown && where.left < stopX && curCol < colCount_) {
      where.right = where.left + ColWidths(curCol);
      if (where.right > where.left && where.bottom > where.top &&
          (!clipped || (where.right > clip.left && where.left < clip.right)) &&
          RectVisible(c->Handle(), &where)) {
        TGridDrawState state = include;
        if (focused && curRow == Row() && curCol == Col()) state.Include(gdFocused);
        if (PointInGridRect(curCol, curRow, sel)) state.Include(gdSelected);
        // The cell under the visible editor is not painted, as the editor covers it.
        if (!state.Contains(gdFocused) || !options_.Contains(goEditing) || !editorMode_ || !inplaceEdit_ ||
            !inplaceEdit_->EditorVisible()) {
          // The fill is left out for cells that paint their own background, which saves painting
          // the area twice.
          if (defaultDrawing_ && !CellPaintsBackground(curCol, curRow, state))
            FillCellBackground(where, state, color);
          DrawCell(curCol, curRow, where, state);
          if (defaultDrawing_ && state.Contains(gdFixed) && (frame1 | frame2) != 0) {
            TRect r = where;
            // Where one of the two fixed lines is off, the frame is widened over the gap that line
            // would have filled.
            if ((frame1 & BF_RIGHT) == 0)
              r.right += info.Horz.EffectiveLineWidth;
            else if ((frame1 & BF_BOTTOM) == 0)
              r.bottom += info.Vert.EffectiveLineWidth;
            DrawRaisedCellFrame(c->Handle(), r, frame1, frame2);
          }
          if (defaultDrawing_ && state.Contains(gdFocused) &&
              !(options_.Contains(goEditing) && options_.Contains(goAlwaysShowEditor)) &&
              !options_.Contains(goRowSelect))
            ::DrawFocusRect(c->Handle(), &where);
        }
      }
      where.left = std::max<long>(where.left, where.right) + info.Horz.EffectiveLineWidth;
      // A negative width marks a hidden column, which must take no room, not even its line. At
      // left 100 with width -1 and a 1-pixel line, right is 99 and the next column starts at 99 +
      // 1 = 100. A width of 0 would still move on to 101.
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
  // Silver lines would vanish on a silver grid, so gray is used there.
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
  // The four panes are painted one by one: corner, column titles, row titles, cells. Fixed parts
  // start at index 0 and scrolled parts at LeftCol or TopRow, which keeps the titles in step with
  // the cells.
  DrawCells(info, 0, 0, 0, 0, h.FixedBoundary, v.FixedBoundary, fixedColor_, {gdFixed});
  DrawCells(info, LeftCol(), 0, h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary, fixedColor_, {gdFixed});
  DrawCells(info, 0, TopRow(), 0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary, fixedColor_, {gdFixed});
  DrawCells(info, LeftCol(), TopRow(), h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary,
            color_, {});
  // With row selection DrawCells draws no focus frame around single cells; one frame goes around
  // the whole selection here, after the cells so that they don't cover it.
  if (options_.Contains(goRowSelect) && defaultDrawing_ && Focused()) {
    TRect focus;
    GridRectToScreenRect(Selection(), focus, false);
    if (!IsRectEmpty(&focus)) ::DrawFocusRect(c->Handle(), &focus);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color_);
  // The space beyond the cells is filled in two strips that don't overlap. With cells up to 300 by
  // 200 in a 400 by 260 area, the right strip is (300, 0, 400, 200) and the bottom one (0, 200,
  // 400, 260).
  if (h.GridBoundary < h.GridExtent) c->FillRect(Rect(h.GridBoundary, 0, h.GridExtent, v.GridBoundary));
  if (v.GridBoundary < v.GridExtent) c->FillRect(Rect(0, v.GridBoundary, h.GridExtent, v.GridExtent));
}
