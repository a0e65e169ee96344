// The data-aware grid's drawing around the cells: cell texts, slide text, rows painted to the
// right edge, the message of a grid without data, the flat border, the background, and
// scrolling the rows by moving the window's pixels.
#include <algorithm>

#include "editctrls/UEditToolsWin.h"
#include "editctrls/UMarkupWin.h"
#include "grids/IDBGrids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SharedBitmap.h"

namespace IDBGrids {

namespace {

// The slide-text band's title colour for rows that are not selected.
constexpr TColor kSlideTextColor = TColor(0xFF6633);

}  // namespace

// ---- Cell texts -----------------------------------------------------------------------------------

void TI_CustomDBGrid::WriteCellText(TCanvas* canvas, const TRect& rect, int dx, int dy,
                                    const AnsiString& text, TAlignment alignment, bool rightToLeft,
                                    bool wordBreak) {
  const COLORREF brush = ColorToRGB(canvas->Brush()->Color());
  // Asked of the device once per colour and paint.
  if (paintFocus_ < 0 || brush != solidColor_.first)
    solidColor_ = {brush, GetNearestColor(canvas->Handle(), brush)};
  const bool solid = canvas->Brush()->Style() == bsSolid && solidColor_.second == brush;
  TBitmap* bitmap = GridOffscreenBitmap().Bitmap();
  if ((solid && !wordBreak) || !bitmap) {
    // One line, clipped to the cell, the cell filled with the brush.
    int x = rect.left + dx;
    if (alignment == taRightJustify) x = rect.right - canvas->TextWidth(text) - 3;
    if (alignment == taCenter) x = rect.left + (RectWidth(rect) - canvas->TextWidth(text)) / 2;
    canvas->TextRect(rect, x, rect.top + dy, text);
    return;
  }
  // Through the shared bitmap: filled with the brush, the text on a transparent ground.
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0) return;
  if (bitmap->Width() < w || bitmap->Height() < h)
    bitmap->SetSize(std::max(bitmap->Width(), w), std::max(bitmap->Height(), h));
  TCanvas* b = bitmap->Canvas();
  b->SetFont(*canvas->Font());
  b->Brush()->Assign(*canvas->Brush());
  b->Brush()->SetStyle(bsSolid);
  b->FillRect(Rect(0, 0, w, h));
  b->Brush()->SetStyle(bsClear);
  UINT format = DT_NOPREFIX | DT_EXPANDTABS;
  if (alignment == taRightJustify) format |= DT_RIGHT;
  if (alignment == taCenter) format |= DT_CENTER;
  if (rightToLeft) format |= DT_RTLREADING;
  if (wordBreak) format |= DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS;
  TRect box = Rect(dx, dy, w - 1, h - 1);
  b->DrawText(text, box, format);
  b->Brush()->SetStyle(bsSolid);
  if (rightToLeft && canvas->Handle() && (GetLayout(canvas->Handle()) & LAYOUT_RTL))
    StretchBlt(canvas->Handle(), rect.left + w - 1, rect.top, -w, h, b->Handle(), 0, 0, w, h, SRCCOPY);
  else
    BitBlt(canvas->Handle(), rect.left, rect.top, w, h, b->Handle(), 0, 0, SRCCOPY);
}

// ---- Slide text -----------------------------------------------------------------------------------

bool TI_CustomDBGrid::SlideTextOn() const {
  return OnDrawSlideText && slideTextSizeDelta_ * slideTextBaseHeight_ > 0;
}

void TI_CustomDBGrid::DrawSlideText(TCanvas* canvas, TColumn* c, const TRect& rect, const AnsiString& text,
                                    TGridDrawState state) {
  TField* field = c->GetField();
  canvas->FillRect(rect);
  const int m = slideTextMargin_;
  // The cell's own text in the lower part, the base height high.
  TRect lower = Rect(rect.left, rect.bottom - slideTextBaseHeight_, rect.right, rect.bottom);
  InflateRect(&lower, -m, -m);
  OnDrawSlideText(this, canvas, field, lower, text, state, false, rect);
  // The band above it spans the row from the right of the fixed columns (and of a first
  // column of limited width) to the grid's width less the scroll bar.
  int left = kIndicatorWidth + kMarkerWidth;
  for (int i = indicatorOffset_; i < FixedCols(); ++i) left += std::max(0, ColWidths(i));
  if (firstColumnMaxWidth_ > 0 && columns_->Count() > 0) left += std::max(0, columns_->Items(0)->Width());
  const int right = Width() - GetSystemMetrics(SM_CXVSCROLL);
  const int bandHeight = RectHeight(rect) - slideTextBaseHeight_;
  TRect band = Rect(left, rect.top, right, rect.top + bandHeight);
  const TColor brush = canvas->Brush()->Color();
  TFont saved;
  saved.Assign(*canvas->Font());
  int size = canvas->Font()->Size() + slideTextSizeDelta_ - 1;
  // At least 80 % of the band's height.
  const int minimum = MulDiv(bandHeight * 4 / 5, 72, canvas->Font()->PixelsPerInch());
  size = std::max(size, minimum);
  canvas->Font()->SetSize(size);
  canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  if (!state.Contains(gdSelected)) canvas->Font()->SetColor(kSlideTextColor);
  TRect inner = band;
  InflateRect(&inner, -m, -m);
  OnDrawSlideText(this, canvas, field, inner, AnsiString(), state, true, rect);
  canvas->SetFont(saved);
  if (brush != Color()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(Rect(rect.left, band.bottom - 2, rect.right, band.bottom));
    canvas->Brush()->SetColor(brush);
  }
}

// ---- Rows to the right edge -----------------------------------------------------------------------

TRect TI_CustomDBGrid::DataRowRect(int row) {
  TRect r{};
  if (!HandleAllocated() || row < 0 || row >= RowCount()) return r;
  if (!options_.Contains(dgCompleteLines) || options_.Contains(dgAutoSize)) {
    // As the base grid invalidates a row: its cells with their lines.
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return gridaxis::GridRectToScreen(info, TGridRect{0, row, ColCount() - 1, row}, true);
  }
  r = BoxRect(0, row, ColCount() - 1, row);
  if (IsRectEmpty(&r)) return TRect{};
  r.right = ClientWidth();
  r.bottom += GridLineWidth();
  return r;
}

void TI_CustomDBGrid::InvalidateDataRow(int row) {
  const TRect r = DataRowRect(row);
  if (!IsRectEmpty(&r)) ::InvalidateRect(Handle(), &r, FALSE);
}

void TI_CustomDBGrid::PaintCompleteLines() {
  if (!options_.Contains(dgCompleteLines) || options_.Contains(dgAutoSize)) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const int left = info.Horz.GridBoundary, right = ClientWidth();
  if (left >= right) return;
  TCanvas* canvas = Canvas();
  const int line = info.Vert.EffectiveLineWidth;
  const bool rowLines = options_.Contains(dgRowLines);
  const int style = GetTitleFrameStyle();
  const bool focused = HasFocusForPaint();
  int y = 0;
  auto drawLine = [&](const TRect& r, TColor color) {
    if (!rowLines || line <= 0) return;
    canvas->Brush()->SetColor(color);
    canvas->FillRect(Rect(r.left, r.bottom, r.right, r.bottom + line));
  };
  for (int row = 0; row < titleOffset_ && y < ClientHeight(); ++row) {
    const TRect r = Rect(left, y, right, y + RowHeights(row));
    const TColor color =
        columns_->Count() > 0 ? columns_->Items(columns_->Count() - 1)->Title()->Color() : FixedColor();
    canvas->Brush()->SetColor(color);
    canvas->FillRect(r);
    DrawButtonFrame(canvas, r, style, clBtnShadow, 0);
    drawLine(r, options_.Contains(dgFlatButtons) ? FixedColor() : TColor(clBlack));
    y = r.bottom + line;
  }
  const bool rowSelection = options_.Contains(dgRowSelect) || options_.Contains(dgHighlightRow);
  const TColor highlight = altHighlight_ ? TColor(0xCBA392) : clHighlight;
  for (int row = TopRow(); row < RowCount() && y < ClientHeight(); ++row) {
    const TRect r = Rect(left, y, right, y + RowHeights(row));
    const int dataRow = row - titleOffset_;
    const bool current =
        dataLink_->Active() && dataRow == dataLink_->ActiveRecord() && dataRow < dataLink_->RecordCount();
    TColor color = Color();
    if (current && rowSelection && (options_.Contains(dgAlwaysShowSelection) || focused))
      color = InactiveSelection() ? TColor(0x79E1FF) : highlight;
    canvas->Brush()->SetColor(color);
    bool defaultDrawing = true;
    if (OnDrawCompleteLine) OnDrawCompleteLine(this, canvas, r, focused, dataRow, defaultDrawing);
    if (defaultDrawing) {
      canvas->Brush()->SetColor(color);
      canvas->FillRect(r);
    }
    drawLine(r, ColorToRGB(Color()) == ColorToRGB(clSilver) ? TColor(clGray) : TColor(clSilver));
    y = r.bottom + line;
  }
  if (y < ClientHeight()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(Rect(left, y, right, ClientHeight()));
  }
}

// ---- A grid without data --------------------------------------------------------------------------

void TI_CustomDBGrid::PaintEmptyMessage() {
  // Painted whole into a bitmap of the window's size, then copied.
  const TRect r = ClientRect();
  TBitmap buffer(std::max<int>(1, RectWidth(r)), std::max<int>(1, RectHeight(r)));
  TCanvas* canvas = buffer.Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Font()->SetName("Tahoma");
  canvas->Font()->SetSize(10);
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  canvas->Font()->SetColor(clGray);
  const AnsiString message = "Keine Daten";
  if (OnPaintEmptyMessage) {
    OnPaintEmptyMessage(this, canvas, r, message);
  } else {
    canvas->FillRect(r);
    canvas->Brush()->SetStyle(bsClear);
    TRect box = r;
    InflateRect(&box, -5, -5);
    TPoint extent{0, 0};
    DrawMarkupText(canvas, message, box, extent, nullptr,
                   DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX, true);
    canvas->Brush()->SetStyle(bsSolid);
  }
  BitBlt(Canvas()->Handle(), r.left, r.top, RectWidth(r), RectHeight(r), canvas->Handle(), 0, 0, SRCCOPY);
}

// ---- Border, background and messages --------------------------------------------------------------

bool TI_CustomDBGrid::FlatBorder() { return BorderStyle() == bsSingle && options_.Contains(dgFlatButtons); }

void TI_CustomDBGrid::CreateParams(TCreateParams& p) {
  TI_CustomGrid::CreateParams(p);
  // The flat border is one pixel of our own drawing in the non-client area.
  if (FlatBorder()) {
    p.ExStyle &= ~WS_EX_CLIENTEDGE;
    p.Style &= ~WS_BORDER;
  }
}

void TI_CustomDBGrid::PaintFlatBorder() {
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  TRect r{};
  GetWindowRect(Handle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  TRect edge = r;
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_TOPLEFT);
  edge = r;
  DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
  const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  if (IsOperational() && (style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    const int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
    TRect corner = Rect(r.right - 1 - sw, r.bottom - 1 - sh, r.right - 1, r.bottom - 1);
    FrameRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(Handle(), dc);
}

bool TI_CustomDBGrid::DrawingMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      ownFocus_ = true;
      return false;
    case WM_KILLFOCUS:
    case WM_NCDESTROY:
      ownFocus_ = false;
      return false;
    case WM_ERASEBKGND: {
      // Only the square between the scroll bars; the cells paint everything else.
      const int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
      TRect square = Rect(ClientWidth() - sw, ClientHeight() - sh, ClientWidth(), ClientHeight());
      ::FillRect(reinterpret_cast<HDC>(m.WParam), &square, Brush()->Handle());
      m.Result = 1;
      return true;
    }
    case WM_NCCALCSIZE:
      if (!FlatBorder()) return false;
      if (m.WParam) {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam);
        InflateRect(&params->rgrc[0], -1, -1);
      } else {
        InflateRect(reinterpret_cast<RECT*>(m.LParam), -1, -1);
      }
      TI_CustomGrid::Dispatch(m);
      return true;
    case WM_NCPAINT:
      if (!FlatBorder()) return false;
      TI_CustomGrid::Dispatch(m);
      PaintFlatBorder();
      return true;
    case CM_HINTSHOW:
      CellHint(reinterpret_cast<THintInfo*>(m.LParam), m);
      return true;
    case WM_MOUSEMOVE: {
      SetShowHint(true);
      if (hintCell_.X >= 0) {
        const TGridCoord cell =
            MouseCoord(static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam)));
        if (cell.X != hintCell_.X || cell.Y != hintCell_.Y) {
          hintCell_ = TGridCoord{-1, -1};
          if (Application) Application->CancelHint();
        }
      }
      return false;
    }
    default:
      return false;
  }
}

void TI_CustomDBGrid::WMPaint(TMessage& m) {
  if (!DoubleBuffered() || m.WParam != 0) {
    // Painted straight onto the screen: the buffer no longer shows the window.
    if (m.WParam == 0) bufferCurrent_ = false;
    TI_CustomGrid::WMPaint(m);
    return;
  }
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(Handle(), &ps);
  try {
    const TRect client = ClientRect();
    const int w = std::max<int>(1, RectWidth(client)), h = std::max<int>(1, RectHeight(client));
    if (!paintBuffer_ || paintBuffer_->Width() < w || paintBuffer_->Height() < h) {
      if (!paintBuffer_)
        paintBuffer_ = std::make_unique<TBitmap>(w, h);
      else
        paintBuffer_->SetSize(std::max(paintBuffer_->Width(), w), std::max(paintBuffer_->Height(), h));
      bufferCurrent_ = false;
    }
    // A buffer made, grown or passed by holds nothing of the window: it is painted whole once
    // (the screen takes only the part due), so that it can serve a scroll of the rows.
    TRect part = ps.rcPaint;
    if (!bufferCurrent_) part = client;
    if (!IsRectEmpty(&part)) {
      PaintBufferParts({part});
      BitBlt(dc, part.left, part.top, RectWidth(part), RectHeight(part), paintBuffer_->Canvas()->Handle(),
             part.left, part.top, SRCCOPY);
      TRect covered{};
      if (UnionRect(&covered, &part, &client) && EqualRect(&covered, &part)) bufferCurrent_ = true;
    }
  } catch (...) {
    EndPaint(Handle(), &ps);
    throw;
  }
  EndPaint(Handle(), &ps);
}

void TI_CustomDBGrid::PaintBufferParts(const std::vector<TRect>& parts) {
  HDC mem = paintBuffer_->Canvas()->Handle();
  const int saved = SaveDC(mem);
  if (parts.size() == 1) {
    IntersectClipRect(mem, parts[0].left, parts[0].top, parts[0].right, parts[0].bottom);
  } else {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const TRect& r : parts) {
      HRGN one = CreateRectRgnIndirect(&r);
      CombineRgn(region, region, one, RGN_OR);
      DeleteObject(one);
    }
    ExtSelectClipRgn(mem, region, RGN_AND);
    DeleteObject(region);
  }
  try {
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
    TMessage inner{WM_PAINT, reinterpret_cast<WPARAM>(mem), 0, 0};
    PaintHandler(inner);
  } catch (...) {
    // Painted in part: the buffer is painted whole again before it serves a scroll.
    bufferCurrent_ = false;
    RestoreDC(mem, saved);
    throw;
  }
  RestoreDC(mem, saved);
}

// ---- Scrolling ------------------------------------------------------------------------------------

bool TI_CustomDBGrid::ScrollRowsInBuffer(int distance, const TRect& area, int pitch, TRect& uncovered) {
  // The buffer serves while it holds the whole window as shown and the window is on the
  // screen (not hidden, its drawing not switched off).
  const TRect client = ClientRect();
  if (!DoubleBuffered() || !paintBuffer_ || !bufferCurrent_ || paintBuffer_->Width() < RectWidth(client) ||
      paintBuffer_->Height() < RectHeight(client) || !IsWindowVisible(Handle()) || IsRectEmpty(&area))
    return false;
  HDC mem = paintBuffer_->Canvas()->Handle();
  const int shift = distance * pitch, height = RectHeight(area) - std::abs(shift);
  if (height > 0)
    BitBlt(mem, area.left, area.top + std::max(0, -shift), RectWidth(area), height, mem, area.left,
           area.top + std::max(0, shift), SRCCOPY);
  uncovered = shift > 0
                  ? Rect(area.left, std::max<int>(area.top, area.bottom - shift), area.right, area.bottom)
                  : Rect(area.left, area.top, area.right, std::min<int>(area.bottom, area.top - shift));
  return true;
}

void TI_CustomDBGrid::ScrollRows(int distance) {
  if (!HandleAllocated()) return;
  // A paint still due shows the rows before the move, yet the link's window has moved
  // already: what it covers is painted again where its rows went (else not scrolled).
  // (The region asks the window system once, its box the rectangle twice.)
  TRect pending{};
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  if (GetUpdateRgn(Handle(), update, FALSE) > NULLREGION) GetRgnBox(update, &pending);
  DeleteObject(update);
  const int oldRow = Row();
  const TRect oldRect = DataRowRect(oldRow);
  UpdateRowCount();
  // Rows to paint after the rows' pixels moved in the buffer (else they are invalidated).
  bool buffered = false;
  std::vector<TRect> parts;
  auto due = [&](int row) {
    if (!buffered) {
      InvalidateDataRow(row);
      return;
    }
    const TRect r = DataRowRect(row);
    if (!IsRectEmpty(&r)) parts.push_back(r);
  };
  TRect area{};
  if (distance != 0) {
    HideEditor();
    const int visible = VisibleRowCount();
    const int pitch = DefaultRowHeight() + (options_.Contains(dgRowLines) ? GridLineWidth() : 0);
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The data rows only: what lies below them is no row and must not move into them.
    area = Rect(0, info.Vert.FixedBoundary, ClientWidth(), info.Vert.GridBoundary);
    TRect uncovered{};
    if (std::abs(distance) <= visible && (buffered = ScrollRowsInBuffer(distance, area, pitch, uncovered))) {
      parts.push_back(uncovered);
      TRect moved = pending;
      OffsetRect(&moved, 0, -distance * pitch);
      if (IntersectRect(&moved, &moved, &area)) parts.push_back(moved);
    } else if (std::abs(distance) <= visible && IsRectEmpty(&pending)) {
      if (!IsRectEmpty(&oldRect)) ::InvalidateRect(Handle(), &oldRect, FALSE);
      ScrollWindowEx(Handle(), 0, -distance * pitch, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    } else {
      Invalidate();
    }
    // The record that was current now sits elsewhere, with its highlight and indicator.
    due(oldRow - distance);
    if (showRecordNumbers_) {
      due(titleOffset_);
      due(RowCount() - 1);
    }
  } else if (!IsRectEmpty(&oldRect)) {
    ::InvalidateRect(Handle(), &oldRect, FALSE);
  }
  UpdateActive();
  due(Row());
  if (buffered) {
    // The rows due are painted into the buffer and the moved rows copied to the screen at
    // once: no paint message, no scroll of the window.
    TRect copy = area;
    for (const TRect& r : parts) UnionRect(&copy, &copy, &r);
    PaintBufferParts(parts);
    HDC dc = GetDC(Handle());
    if (dc) {
      BitBlt(dc, copy.left, copy.top, RectWidth(copy), RectHeight(copy), paintBuffer_->Canvas()->Handle(),
             copy.left, copy.top, SRCCOPY);
      ReleaseDC(Handle(), dc);
    }
  }
  if (distance != 0 && options_.Contains(dgAlwaysShowEditor))
    ShowEditor();
  else if (EditorMode())
    InvalidateEditor();
}

}  // namespace IDBGrids
