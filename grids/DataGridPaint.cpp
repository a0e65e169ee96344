// The order-position grid's painting: display texts by row kind, titles and row indicators,
// cells, marks and second lines, and the drag pictures of rows and columns.
#include <algorithm>

#include "grids/DataGrid.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace DataGrid {

using _sgrids::goFixedHorzLine;
using _sgrids::goFixedVertLine;
using _sgrids::goRowSelect;
using _sgrids::TGridOptions;
using gridaxis::GridRectToScreen;

namespace {

// TColor values are laid out as 0x00BBGGRR, so kBookmarkColor below is red FF, green E1, blue 79.
// Swapping the bytes as in a web colour changes the hue.
constexpr TColor kOddRowColor = static_cast<TColor>(0x00EAFBFD);
constexpr TColor kCellFrameColor = static_cast<TColor>(0x00F3F1F2);
constexpr TColor kBookmarkColor = static_cast<TColor>(0x0079E1FF);
constexpr int kGradientSteps = 20;
constexpr int kSecondLineChars = 500;

UINT AlignmentFlag(TAlignment a) {
  switch (a) {
    case taRightJustify:
      return DT_RIGHT;
    case taCenter:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

// Reading past the end yields a blank, so a short state text matches no mark and needs no length
// check by the caller.
char At(const AnsiString& s, size_t i) { return i < s.size() ? s[i] : ' '; }

}  // namespace

// ---- Pure display rules -------------------------------------------------------------------------
AnsiString DisplayText(const AnsiString& Text, const AnsiString& Kind, TColumnFormat Format,
                       const AnsiString& Mask, bool Force) {
  // The mask applies to rows of kind "", "d" and "*", and to "t" rows when Force is set. A row of
  // kind "a", for instance, shows its text unchanged, blanks included.
  bool ordinary = Kind.empty() || Kind == "d" || Kind == "*";
  if (Mask.empty() || !(ordinary || (Kind == "t" && Force))) return Text;
  AnsiString t = Trim(Text);
  // Blank text stays blank. Without this exit an empty number cell would go on to the parse below
  // and show as a formatted zero.
  if (t.empty()) return t;
  try {
    switch (Format) {
      case cfNumber:
      case cfcombo: {
        long double v = 0;
        // Text that is no number is formatted as 0, so "abc" with the mask "0.00" shows a zero
        // amount. A date that cannot be parsed keeps its original text instead.
        if (!TryStrToFloat(t, v)) v = 0;
        return FormatFloat(Mask, v);
      }
      case cfDate: {
        TDateTime d;
        if (!TryStrToDateTime(t, d)) return Text;
        return FormatDateTime(Mask, d);
      }
      default:
        return t;
    }
  } catch (const Exception&) {
    // An Exception raised while formatting must not leave the paint cycle, so the cell falls back
    // to its untrimmed text.
    return Text;
  }
}

AnsiString RowDragLabel(const AnsiString& Pos, const AnsiString& Description) {
  // Pos "3" and Description "Rohr" give "Pos.3 Rohr". With an empty Description the Trim below
  // removes the separating blank and leaves "Pos.3".
  AnsiString label = Pos.empty() ? AnsiString() : "Pos." + Pos + " ";
  return Trim(label + Description);
}

AnsiString RowDragPictureText(const AnsiString& Label) {
  return "    " + (Label.empty() ? AnsiString("Verschieben..") : Label);
}

// ---- Painting ------------------------------------------------------------------------------------

void TDataGrid::Paint() {
  if (paintSuppressed_) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TCanvas* c = Canvas();
  const auto& h = info.Horz;
  const auto& v = info.Vert;
  // The lines go first because DrawCell fills one pixel beyond each cell and so paints over part
  // of them.
  PaintGridLines(info);
  const TGridOptions options = Options();
  const bool fixedHorz = options.Contains(goFixedHorzLine), fixedVert = options.Contains(goFixedVertLine);
  const bool rowSelect = options.Contains(goRowSelect);
  // Paints cells from firstCol and firstRow until the box is full or the grid ends. The fixed flag
  // marks header and indicator areas, which are never selected and get no second line.
  auto area = [&](int firstCol, int firstRow, const TRect& box, TColor color, bool fixed) {
    int y = box.top;
    for (int row = firstRow; row < RowCount() && y < box.bottom; ++row) {
      const int rh = RowHeights(row);
      int x = box.left;
      for (int col = firstCol; col < ColCount() && x < box.right; ++col) {
        const int cw = ColWidths(col);
        if (cw < 0) continue;
        TRect where = Rect(x, y, x + cw, y + rh);
        // x moves on before the visibility test, so a skipped cell still takes up its place and
        // the columns after it stay aligned.
        x += cw + h.EffectiveLineWidth;
        if (cw <= 0 || !RectVisible(c->Handle(), &where)) continue;
        TGridDrawState state;
        if (fixed) state.Include(gdFixed);
        // With goRowSelect the current row is selected from FixedCols on; otherwise just the cell
        // at Col and Row is.
        const bool selected = !fixed && row == Row() && (rowSelect ? col >= FixedCols() : col == Col());
        if (selected) state.Include(gdSelected);
        // Prepares font and brush for DrawCell, which picks up the highlight text colour from the
        // canvas font set here. The fill stops after DefaultRowHeight because the space below
        // belongs to the second line.
        if (DefaultDrawing() || ComponentState().Contains(csDesigning)) {
          c->SetFont(*Font());
          c->Brush()->SetStyle(bsSolid);
          if (selected) {
            c->Brush()->SetColor(clHighlight);
            c->Font()->SetColor(clHighlightText);
          } else {
            c->Brush()->SetColor(color);
          }
          c->FillRect(Rect(where.left, where.top, where.right,
                           std::min<long>(where.bottom, where.top + DefaultRowHeight())));
        }
        DrawCell(col, row, where, state);
        // Drawn after DrawCell, whose background fill would otherwise cover the raised edge.
        if (DefaultDrawing() && fixed && Ctl3D() && (fixedHorz || fixedVert)) {
          UINT edges = (fixedVert ? BF_LEFT | BF_RIGHT : 0) | (fixedHorz ? BF_TOP | BF_BOTTOM : 0);
          DrawEdge(c->Handle(), &where, BDR_RAISEDINNER, edges);
        }
        if (col == 0 && row >= FixedRows() && OnDrawRowIndicator) OnDrawRowIndicator(this, row, where);
        if (FocusFrames && col > 0 && row > 0 && selected) {
          TRect band = Rect(where.left, where.top, where.right, where.top + DefaultRowHeight());
          ::DrawFocusRect(c->Handle(), &band);
        }
      }
      // The second line must follow all cells of its row, since their background normally fills
      // the full row height and would erase it. Restricting it to the non-fixed area paints it
      // once per row.
      if (UseSecondLine() && !fixed && row >= FixedRows()) {
        TRect second = SecondLineBand(row, false);
        // A row of the first line's height has no room below it yet, but its second line
        // is still measured there and makes the row grow.
        if (second.right > second.left) DrawCell(-2, row, second, TGridDrawState{});
      }
      // The height is read again instead of using rh, because drawing the second line may have
      // called SetRowHeight. The next row has to start below the new height.
      y += RowHeights(row) + v.EffectiveLineWidth;
    }
  };
  area(0, 0, Rect(0, 0, h.FixedBoundary, v.FixedBoundary), FixedColor(), true);
  area(LeftCol(), 0, Rect(h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary), FixedColor(), true);
  area(0, TopRow(), Rect(0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary), FixedColor(), true);
  // During an update the data cells are left out, while the three fixed areas are still painted.
  if (!updating_)
    area(LeftCol(), TopRow(), Rect(h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary), Color(),
         false);
  if (!ComponentState().Contains(csDesigning) && rowSelect && DefaultDrawing() && IsActiveControl()) {
    TRect focus = GridRectToScreen(info, TGridRect{FixedCols(), Row(), ColCount() - 1, Row()}, false);
    if (!IsRectEmpty(&focus)) ::DrawFocusRect(c->Handle(), &focus);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // The right strip ends at the last row's boundary and the bottom strip takes the full width, so
  // together they cover the rest of the client area without overlapping.
  if (h.GridBoundary < h.GridExtent) c->FillRect(Rect(h.GridBoundary, 0, h.GridExtent, v.GridBoundary));
  if (v.GridBoundary < v.GridExtent) c->FillRect(Rect(0, v.GridBoundary, h.GridExtent, v.GridExtent));
}

// Paints one cell's first line, or the row's second line when ACol is -2. Font and text are
// settled first, then the background, the text and the marks. The inherited call comes last in
// both paths and finds a solid brush.
void TDataGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  if (ACol == -2) {
    c->Brush()->SetStyle(bsClear);
    c->SetFont(*SecondFont());
    DrawSecondLineCell(ARow, ARect);
    c->Brush()->SetStyle(bsSolid);
    T_DrawGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  AnsiString text = GetCell(ACol, ARow);
  const bool fixedRow = ARow < FixedRows();
  const bool selected = AState.Contains(gdSelected);
  TAlignment align = taLeftJustify;
  // A column index without a TColumn keeps the raw cell text, left alignment and whatever font the
  // canvas has.
  if (ACol >= 0 && ACol < ColumnCount()) {
    TColumn* column = columns_->Items(ACol);
    const AnsiString kind = GetRowType(ARow);
    align = column->Alignment();
    // Must be saved before SetFont replaces the canvas font; a selected row takes this colour back
    // below.
    const TColor highlightText = c->Font()->Color();
    c->SetFont(*column->Font());
    // Kinds "t" and "-" add BoldStyle to the column's own style, whereas "\x81" replaces that
    // style with plain bold.
    if (kind == "t" || kind == "-") c->Font()->SetStyle(c->Font()->Style() + BoldStyle);
    if (kind == "\x81") c->Font()->SetStyle(TFontStyles{fsBold});
    if (kind == "t") c->Font()->SetColor(clRed);
    if (kind == "a") c->Font()->SetColor(clGray);
    if (kind == "\x81") c->Font()->SetColor(clBlue);
    // In row-select mode the highlight text colour overrides the colours by row kind. In
    // cell-select mode those colours stay, and the column's colour replaces the highlight brush.
    if (selected && Options().Contains(goRowSelect)) {
      c->Font()->SetColor(highlightText);
      c->Brush()->SetColor(clHighlight);
    } else {
      c->Brush()->SetColor(column->Color());
    }
    if (ARow >= FixedRows() && ARow % 2 == 1) c->Brush()->SetColor(kOddRowColor);
    if (!fixedRow) {
      bool force = false;
      // The handler is asked just for "t" rows with a mask, the one case in which DisplayText
      // looks at force.
      if (kind == "t" && !column->DisplayMask().empty() && OnForceFormatThisCell)
        OnForceFormatThisCell(ACol, ARow, force);
      text = DisplayText(text, kind, column->Format(), column->DisplayMask(), force);
    } else {
      // A non-empty title caption replaces the cell text, and the handler has the last word. The
      // title's font then replaces the column font together with any styling by row kind.
      if (!column->Title()->Caption().empty()) text = column->Title()->Caption();
      if (OnGetTitleCaption) text = OnGetTitleCaption(ACol, column, text);
      align = column->Title()->Alignment();
      c->SetFont(*column->Title()->Font());
    }
  }
  if (ACol < FixedCols() || fixedRow) c->Brush()->SetColor(FixedColor());

  const int drh = DefaultRowHeight();
  TRect textRect = Rect(ARect.left + 2, ARect.top + 2, ARect.right, ARect.top + 2 + drh);
  TRect fill = ARect;
  // Reaches one pixel past the cell on each side: a cell from 10 to 50 is filled from 9 to 51. The
  // header frame below is inflated once more, to 8 and 52.
  InflateRect(&fill, 1, 1);
  c->Brush()->SetStyle(bsSolid);
  if (fixedRow) {
    GradientFill(c, ButtonGradientFrom, ButtonGradientTo, false, fill, kGradientSteps);
  } else if (BookmarkMarking && std::find(bookmarks_.begin(), bookmarks_.end(), ARow) != bookmarks_.end()) {
    TColor keep = c->Brush()->Color();
    c->Brush()->SetColor(kBookmarkColor);
    c->FillRect(Rect(ARect.left, ARect.top, ARect.right, ARect.top + drh + 1));
    c->Brush()->SetColor(keep);
  } else {
    c->FillRect(fill);
  }
  if (fixedRow) {
    c->Brush()->SetStyle(bsClear);
    TRect r = textRect;
    r.right -= 2;
    c->DrawText(text, r, DT_END_ELLIPSIS | DT_WORDBREAK | DT_NOPREFIX | AlignmentFlag(align));
    TRect frame = fill;
    InflateRect(&frame, 1, 1);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clGray);
    c->FrameRect(frame);
  } else if (ACol == 0) {
    GradientFill(c, ButtonGradientFrom, ButtonGradientTo, false, fill, kGradientSteps);
    c->Brush()->SetStyle(bsClear);
    // Column 0 holds a state text read by position and not shown as such: index 0 is the row kind,
    // 1 may be 'h', 2 may be 'p' or 'g', 3 may be 'j'. The text "a p", for example, gives the
    // letter A and a red line.
    const AnsiString state = GetCell(0, ARow);
    TRect band = Rect(ARect.left, ARect.top, ARect.right, ARect.top + drh);
    InflateRect(&band, -3, -3);
    // The check is required because DrawRowIndicator reads State[0] directly. DrawDataMark accepts
    // an empty state.
    if (!state.empty()) DrawRowIndicator(ARow, band, state);
    DrawDataMark(state, Rect(textRect.left - 1, ARect.top - 1, textRect.right, ARect.top - 1));
  } else {
    c->Brush()->SetStyle(bsClear);
    c->DrawText(text, textRect,
                DT_END_ELLIPSIS | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | AlignmentFlag(align));
    // Empty cells get no frame, and the frame ends with the first line so that the second line
    // stays unframed.
    if (!text.empty()) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(kCellFrameColor);
      c->FrameRect(Rect(fill.left, fill.top, fill.right - 1, ARect.top + drh + 1));
    }
    // Drawn after the frame, whose top edge lies on the same pixel row and would otherwise hide
    // the mark. Column 0 uses the same height, so the line continues across the cells.
    DrawDataMark(GetCell(0, ARow), Rect(fill.left, fill.top, fill.right, fill.top));
  }
  c->Brush()->SetStyle(bsSolid);
  T_DrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// The red ('p') or green ('g') line of position 3 along Edge's top; a red line reaching the
// grid's right edge ends in a small triangle.
void TDataGrid::DrawDataMark(const AnsiString& State, const TRect& Edge) {
  const char mark = At(State, 2);
  if (mark != 'p' && mark != 'g') return;
  TCanvas* c = Canvas();
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(mark == 'p' ? clRed : clGreen);
  long right = Edge.right;
  // With Width() 400 and Edge.right 380, 380 > 375 holds: the line stops at 376 and the triangle
  // fills 376 to 380.
  const bool triangle = mark == 'p' && Edge.right > Width() - 25;
  if (triangle) right -= 4;
  c->MoveTo(Edge.left, Edge.top);
  c->LineTo(right, Edge.top);
  if (triangle) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWindow);
    c->Polygon({Point(Edge.right - 4, Edge.top - 3), Point(Edge.right, Edge.top + 1),
                Point(Edge.right - 4, Edge.top + 1)});
  }
}

// State must not be empty. Sets up the font, fills the band by state, then draws a letter or the
// bracket of a linked row on top.
void TDataGrid::DrawRowIndicator(int, const TRect& Band, const AnsiString& State) {
  TCanvas* c = Canvas();
  const int ppi = Screen ? Screen->PixelsPerInch() : 96;
  TFont* col0 = ColumnCount() > 0 ? columns_->Items(0)->Font() : Font();
  // At 96 pixels per inch the size is 8. Otherwise it is one less than column 0's font size but at
  // least 8, so 11 gives 10.
  int size = ppi == 96 ? 8 : std::max(8, col0->Size() - 1);
  c->Font()->SetName("Tahoma");
  c->Font()->SetStyle(TFontStyles{});
  c->Font()->SetSize(size);
  // A single step down when "W" does not fit. The reduced size also carries over to the '-' sign,
  // which then gets 7 + 4 = 11 instead of 12.
  if (c->TextWidth("W") > ColWidths(0) - 3) c->Font()->SetSize(--size);
  c->Font()->SetColor(clNavy);
  c->Brush()->SetStyle(bsSolid);
  // 'h' takes precedence: a state with both 'h' and 'j' is filled lime.
  if (At(State, 1) == 'h') {
    c->Brush()->SetColor(clLime);
    c->FillRect(Band);
  } else if (At(State, 3) == 'j') {
    c->Brush()->SetColor(clYellow);
    c->FillRect(Band);
  }
  c->Brush()->SetStyle(bsClear);
  AnsiString letter;
  switch (State[0]) {
    case '*':
      letter = "S";
      break;
    case '-':
      letter = "-";
      c->Font()->SetSize(size + 4);
      break;
    case 'a':
      letter = "A";
      break;
    case 'd':
      letter = "D";
      break;
    case 't':
      letter = "Z";
      break;
    case kLinkedRowKind: {
      c->Pen()->SetColor(clNavy);
      c->Pen()->SetWidth(1);
      c->Pen()->SetStyle(psSolid);
      // Three strokes, bottom, left and top, form a bracket that is open to the right.
      c->MoveTo(Band.right + 2, Band.bottom - 2);
      c->LineTo(Band.left + 1, Band.bottom - 2);
      c->LineTo(Band.left + 1, Band.top + 3);
      c->LineTo(Band.right + 2, Band.top + 3);
      break;
    }
    default:
      break;
  }
  if (!letter.empty()) {
    TRect r = Band;
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    c->DrawText(letter, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// Paints the second line and also fits the row height to it, so painting can change the grid's
// layout. Callers must not rely on a row height read before this call.
void TDataGrid::DrawSecondLineCell(int ARow, const TRect& ARect) {
  if (ARow <= 0) return;
  TCanvas* c = Canvas();
  const AnsiString text = GetCell(-2, ARow);
  const int drh = DefaultRowHeight();
  int indent = 0, smallest = drh;
  _sgrids::TLongTextPainter* painter = LongTextPainter();
  _sgrids::TLongTextObject2* lt = LongTextOf(ARow);
  if (painter && lt && lt->L2Data()->HasContent()) {
    // The long text goes first. Without plain text it alone decides the row height; otherwise the
    // plain text is shifted right by the painter's indent.
    painter->PaintCell(c, ARect, ARow, lt);
    if (text.empty()) {
      SetRowHeight(ARow, painter->Height(lt) + drh);
      return;
    }
    indent = painter->Indent(lt);
    smallest = painter->Height(lt);
  }
  if (text.empty()) return;
  const UINT flags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
  TRect textRect = ARect;
  textRect.right -= 2;
  InflateRect(&textRect, -2, -2);
  textRect.left += indent;
  const AnsiString shown = text.substr(0, kSecondLineChars);
  TRect measured = textRect;
  // DT_CALCRECT draws nothing and only adjusts the rectangle. It works on a copy because
  // textRect's right edge is needed again below.
  c->DrawText(shown, measured, flags | DT_CALCRECT);
  const int needed = RectHeight(measured);
  bool cut = false;
  // Besides capping the height this sets cut, which the code below tests, so it has to run before
  // those tests.
  auto limited = [&](int height) {
    if (height > maxSecondHeight_) {
      cut = true;
      return maxSecondHeight_;
    }
    return height;
  };
  c->Brush()->SetStyle(bsClear);
  // A row that is too low is only enlarged here, and uncut text waits for a later paint. With
  // DefaultRowHeight 20, needed 60 and row height 20, 30 < 60 sets 80. At height 80 the test
  // fails, the row is set to 90 and the text is drawn, provided maxSecondHeight_ allows 90.
  if (RowHeights(ARow) + 10 < needed) {
    SetRowHeight(ARow, std::max(smallest, limited(needed + drh)));
  } else {
    SetRowHeight(ARow, std::max(smallest, limited(needed + drh + 10)));
    if (!cut) {
      measured.right = textRect.right - 4;
      c->FillRect(measured);
      c->DrawText(shown, measured, flags);
    }
  }
  if (!cut) return;
  // Text too tall for maxSecondHeight_ is drawn into the given band, where DrawText clips what
  // does not fit. The small box with the clip_ picture tells the user that there is more.
  c->FillRect(ARect);
  TRect clipped = ARect;
  InflateRect(&clipped, -2, -2);
  clipped.left += indent;
  c->DrawText(shown, clipped, flags);
  // Read again because SetRowHeight was called above.
  const int rowHeight = RowHeights(ARow);
  TRect marker = Rect(ARect.left, ARect.top + rowHeight - 28, ARect.left + 20, ARect.top + rowHeight - 20);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clNavy);
  c->FrameRect(marker);
  if (clip_ && !clip_->Empty()) c->Draw(marker.left, marker.top, clip_.get());
}

void TDataGrid::DrawRowDragImage(TCanvas* Canvas, int ARow, const TRect& Rect) {
  DrawRowDragImage(Canvas, ARow, 0, Rect);
}

void TDataGrid::DrawColumnDragImage(TCanvas* Canvas, int ACol, const TRect& Rect) {
  DrawColumnDragImage(Canvas, ACol, 0, Rect);
}

void TDataGrid::DrawRowDragImage(TCanvas* Canvas, int ARow, int Flag, const TRect& Rect) {
  // A missing field gives an index below 0 and leaves its part of the label empty. If both are
  // missing and no handler supplies text, the picture shows "Verschieben..".
  const int pos = ColumnIndexByFieldName("Pos."), description = ColumnIndexByFieldName("Bezeichnung1");
  AnsiString text = RowDragLabel(pos >= 0 ? GetCell(pos, ARow) : AnsiString(),
                                 description >= 0 ? GetCell(description, ARow) : AnsiString());
  // The handler sees the label without the leading blanks; if it empties the text, the default
  // wording is used.
  if (OnGetRowDragText) OnGetRowDragText(this, text, ARow);
  text = RowDragPictureText(text);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(FixedColor());
  Canvas->FillRect(Rect);
  Canvas->SetFont(*Font());
  // Style and colour must be set after SetFont, which would overwrite them.
  Canvas->Font()->SetStyle(TFontStyles{});
  Canvas->Font()->SetColor(clBlack);
  Canvas->Brush()->SetStyle(bsClear);
  TRect r = Rect;
  // Flag 1 moves the text one pixel to the right and down compared with other values.
  r.left += Flag == 1 ? 3 : 2;
  if (Flag == 1) r.top += 1;
  Canvas->DrawText(text, r, DT_END_ELLIPSIS | DT_WORDBREAK | DT_NOPREFIX);
}

void TDataGrid::DrawColumnDragImage(TCanvas* Canvas, int ACol, int Flag, const TRect& Rect) {
  if (IsRectEmpty(&Rect)) return;
  Canvas->Brush()->SetStyle(bsSolid);
  // An index outside the columns yields a plain area in the control's own brush, without text.
  if (ACol < 0 || ACol >= ColumnCount()) {
    Canvas->Brush()->Assign(*Brush());
    Canvas->FillRect(Rect);
    return;
  }
  TColumnTitle* title = columns_->Items(ACol)->Title();
  Canvas->SetFont(*title->Font());
  Canvas->Brush()->SetColor(FixedColor());
  Canvas->FillRect(Rect);
  Canvas->Brush()->SetStyle(bsClear);
  TRect r = Rect;
  r.left += Flag == 1 ? 3 : 2;
  if (Flag == 1) r.top += 1;
  // Uses the title's stored caption directly; unlike DrawCell, OnGetTitleCaption is not asked
  // here.
  Canvas->DrawText(title->Caption(), r,
                   DT_END_ELLIPSIS | DT_WORDBREAK | DT_NOPREFIX | AlignmentFlag(title->Alignment()));
}

}  // namespace DataGrid
