// The data-aware grid's painting of cells: indicator and marker cells, the top-left buttons,
// titles (through the shared off-screen bitmap), data cells read with each row's record made
// active for the paint, their colours and events, and the drag picture.
#include <algorithm>

#include "editctrls/UEditToolsWin.h"
#include "editctrls/UMarkup.h"
#include "editctrls/UMarkupWin.h"
#include "grids/IDBGrids.h"
#include "grids/UDBClipPopup.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SharedBitmap.h"

namespace IDBGrids {

namespace {

// Makes a row's record the link's active record while it lives; the current record comes
// back also when painting the row raises. Within a paint (keep) the record stays active for
// the row's next cells, is not loaded again for them, and the paint brings the current record
// back at its end, also when it raises.
class TActiveRecordGuard {
 public:
  TActiveRecordGuard(TDataLink* link, int record, bool keep = false) : link_(link), keep_(keep) {
    if (!keep_ || link_->ActiveRecord() != record) link_->SetActiveRecord(record);
  }
  ~TActiveRecordGuard() {
    if (!keep_) link_->SetActiveRecord(-1);
  }
  TActiveRecordGuard(const TActiveRecordGuard&) = delete;
  TActiveRecordGuard& operator=(const TActiveRecordGuard&) = delete;

 private:
  TDataLink* link_;
  bool keep_;
};

}  // namespace

int TI_CustomDBGrid::GetTitleFrameStyle() {
  const bool lines = options_.Contains(dgColLines) && options_.Contains(dgRowLines);
  if (lines) {
    if (Color() == FixedColor()) return 2;
    return options_.Contains(dgFlatButtons) ? 1 : 0;
  }
  return options_.Contains(dgFlatButtons) ? 3 : 2;
}

AnsiString TI_CustomDBGrid::GetCellText(TColumn* column) {
  TField* f = column ? column->GetField() : nullptr;
  if (!f) return AnsiString();
  if (column->DisplayFormat().empty()) return f->DisplayText();
  try {
    switch (f->DataType()) {
      case ftFloat:
      case ftBCD:
      case ftCurrency:
        return Format(column->DisplayFormat(), {static_cast<long double>(f->AsFloat())});
      default:
        return Format(column->DisplayFormat(), {f->DisplayText()});
    }
  } catch (const Exception&) {
    return f->DisplayText();
  }
}

bool TI_CustomDBGrid::HasFocusForPaint() {
  if (paintFocus_ >= 0) return paintFocus_ != 0;
  // Without an editor window the grid's own focus messages tell it; asking the window
  // system is a round trip to its server under Wine.
  if (!(InplaceEditor() && InplaceEditor()->HandleAllocated())) return HandleAllocated() && ownFocus_;
  const HWND focus = GetFocus();
  return HandleAllocated() && focus &&
         (focus == Handle() ||
          (InplaceEditor() && InplaceEditor()->HandleAllocated() && focus == InplaceEditor()->Handle()));
}

bool TI_CustomDBGrid::InactiveSelection() {
  return showInactiveSelection_ && options_.Contains(dgAlwaysShowSelection) && !HasFocusForPaint();
}

bool TI_CustomDBGrid::IsCellHighlighted(int, int, const AnsiString&, TGridDrawState state) {
  if (options_.Contains(dgMultiSelect) && dataLink_->Active()) {
    try {
      if (bookmarks_->CurrentRowSelected()) return true;
    } catch (const Exception&) {
    }
  }
  return state.Contains(gdSelected) && (options_.Contains(dgAlwaysShowSelection) || HasFocusForPaint()) &&
         (layoutLock_ == 0 || options_.Contains(dgRowSelect));
}

void TI_CustomDBGrid::DrawColumnTitle(TCanvas* canvas, int dataCol, TPoint& extent, bool draw, bool buffered,
                                      bool pressed, const TRect& rect, int) {
  if (dataCol < 0 || dataCol >= columns_->Count()) {
    if (draw) {
      canvas->Brush()->SetColor(FixedColor());
      canvas->FillRect(rect);
    }
    extent = Point(RectWidth(rect), RectHeight(rect));
    return;
  }
  TColumn* c = columns_->Items(dataCol);
  TBitmap* bitmap = GridOffscreenBitmap().Bitmap();
  if (!buffered || !bitmap || RectWidth(rect) <= 0 || RectHeight(rect) <= 0) {
    DrawTitleInto(canvas, c, extent, draw, pressed, rect);
    return;
  }
  // Drawn into the shared bitmap (grown as needed, never shrunk) and copied from it.
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (bitmap->Width() < w || bitmap->Height() < h)
    bitmap->SetSize(std::max(bitmap->Width(), w), std::max(bitmap->Height(), h));
  DrawTitleInto(bitmap->Canvas(), c, extent, draw, pressed, Rect(0, 0, w, h));
  if (draw) BitBlt(canvas->Handle(), rect.left, rect.top, w, h, bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TI_CustomDBGrid::DrawTitleInto(TCanvas* canvas, TColumn* c, TPoint& extent, bool draw, bool pressed,
                                    const TRect& rect) {
  canvas->SetFont(*c->Title()->Font());
  canvas->Brush()->SetColor(c->Title()->Color());
  if (draw) canvas->FillRect(rect);
  int left = rect.left + (pressed ? 3 : 2);
  const int top = rect.top + (pressed ? 1 : 0);
  if (images_ && c->ItemIndex() != -1) {
    if (draw) images_->Draw(canvas, left, rect.top + 1, c->ItemIndex());
    left += images_->Width() + 2;
  }
  const bool marker = c->Indexed() && options_.Contains(dgTitleClicked);
  TRect textRect = Rect(left, top + 2, rect.right - (marker ? 11 : 2), rect.bottom);
  TPoint size{0, 0};
  const AnsiString caption = c->Title()->Caption();
  canvas->Brush()->SetStyle(bsClear);
  if (c->Title()->Alignment() == taLeftJustify) {
    DrawMarkupText(canvas, caption, textRect, size, images_, DT_NOPREFIX | DT_END_ELLIPSIS, false);
    if (draw) {
      TPoint ignored{0, 0};
      DrawMarkupText(canvas, caption, textRect, ignored, images_, DT_NOPREFIX | DT_END_ELLIPSIS, true);
    }
    size.x -= textRect.left;
  } else {
    IGrids::DrawAlignedTitleText(canvas, textRect, caption, size, true, draw, c->Title()->Alignment());
  }
  canvas->Brush()->SetStyle(bsSolid);
  const bool room = size.x + 11 < rect.right - left;
  if (draw && marker && room && c->IndexStyle() != idxNone)
    gridImages_->Draw(canvas, std::min<int>(left + size.x, rect.right - 11),
                      rect.top + (RectHeight(rect) - gridImages_->Height()) / 2,
                      c->IndexStyle() == idxAscending ? 7 : 8);
  extent = Point(left - rect.left + size.x + ((marker && (room || !draw)) ? 11 : 2), size.y);
}

void TI_CustomDBGrid::FrameFixedCell(TCanvas* canvas, const TRect& rect, int style, int state) {
  // The base grid frames fixed cells after they are drawn, raised, with both fixed lines: the
  // same frame as the raised button frame, which is then not drawn twice.
  const TGridOptions base = TCustomGrid::Options();
  if (style == 0 && state == 0 && DefaultDrawing() && base.Contains(goFixedVertLine) &&
      base.Contains(goFixedHorzLine))
    return;
  DrawButtonFrame(canvas, rect, style, clBtnShadow, state);
}

void TI_CustomDBGrid::DrawFixedCellImage(TCanvas* canvas, const TRect& cell, int x, int y, int index) {
  // Drawing from an image list costs the system a scratch bitmap and several copies each
  // time: an image lying wholly on the cell's ground is copied from a picture of it on that
  // ground, made the same way once (targets of fewer colours than true colour excepted).
  const int w = gridImages_->Width(), h = gridImages_->Height();
  HDC dc = canvas->Handle();
  int depth = 0;
  if (GetObjectType(dc) == OBJ_MEMDC) {
    BITMAP bm{};
    if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm)) depth = bm.bmBitsPixel * bm.bmPlanes;
  } else {
    depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  }
  if (depth < 24 || index < 0 || index >= gridImages_->Count() || x < cell.left || y < cell.top ||
      x + w > cell.right || y + h > cell.bottom) {
    gridImages_->Draw(canvas, x, y, index);
    return;
  }
  if (!imageGroundsLink_) {
    imageGroundsLink_ = std::make_unique<TChangeLink>();
    imageGroundsLink_->OnChange = [this](TObject*) { imageGrounds_.clear(); };
    gridImages_->RegisterChanges(imageGroundsLink_.get());
  }
  auto& picture = imageGrounds_[{index, ColorToRGB(FixedColor())}];
  if (!picture) {
    picture = std::make_unique<TBitmap>(w, h);
    picture->Canvas()->Brush()->SetColor(FixedColor());
    picture->Canvas()->FillRect(Rect(0, 0, w, h));
    gridImages_->Draw(picture->Canvas(), 0, 0, index);
  }
  BitBlt(dc, x, y, w, h, picture->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Indicator and marker cells, the top-left buttons and the record numbers.
void TI_CustomDBGrid::DrawFixedCell(int, int row, const TRect& rect, bool indicator, bool markerCol) {
  TCanvas* canvas = Canvas();
  const bool lines = options_.Contains(dgColLines) && options_.Contains(dgRowLines);
  const int style = GetTitleFrameStyle();
  const int inset = lines ? 1 : 2;
  const int dataRow = row - titleOffset_;
  canvas->Brush()->SetColor(FixedColor());
  canvas->FillRect(rect);
  fillDue_ = false;
  const int imageTop = (rect.top + rect.bottom - gridImages_->Height()) / 2;
  if (row < titleOffset_) {
    if (indicator) {
      if (!showCornerButton_) {
        if (lines || options_.Contains(dgFlatButtons)) DrawButtonFrame(canvas, rect, style, clBtnShadow, 0);
        return;
      }
      // The button that opens the mark strip, pressed while the strip is open.
      const bool open = clipPopup_ && clipPopup_->HandleAllocated() && IsWindowVisible(clipPopup_->Handle());
      const int shift = open && lines ? 1 : 0;
      DrawFixedCellImage(canvas, rect, (rect.left + rect.right - gridImages_->Width()) / 2 + shift,
                         imageTop + shift, 6);
      DrawButtonFrame(canvas, rect, style, clBtnShadow, open ? 1 : 0);
    } else if (markerCol) {
      DrawFixedCellImage(canvas, rect, (rect.left + rect.right - gridImages_->Width()) / 2, imageTop - 1, 10);
      DrawButtonFrame(canvas, rect, style, clBtnShadow, 0);
    }
    return;
  }
  if (dataLink_->Active() && dataRow < dataLink_->RecordCount()) {
    // The current record's row, before another record is made active for the paint.
    const bool current = dataRow == CurrentRecordRow();
    TActiveRecordGuard guard(dataLink_.get(), dataRow, paintCurrent_ >= 0);
    if (markerCol) {
      // The marker box: the mark's check when the record is marked.
      if (bookmarks_->CurrentRowSelected()) DrawFixedCellImage(canvas, rect, rect.right - 11, imageTop, 5);
      if (style != 2) {
        TRect box = rect;
        if (style == 3) {
          if (options_.Contains(dgColLines)) {
            InflateRect(&box, 1, 0);
          } else {
            box.left -= 2;
          }
          InflateRect(&box, 0, 1);
        }
        DrawButtonFrame(canvas, box, style, clBtnShadow, 0);
      }
      return;
    }
    const bool marked = options_.Contains(dgMultiSelect) && bookmarks_->CurrentRowSelected();
    if (showRecordNumbers_) {
      AnsiString number = IntToStr(dataLink_->DataSet()->RecNo());
      TColor color = clBlack;
      if (!SlideTextOn()) {
        number = number.substr(number.size() - 1);
      } else {
        const bool first = dataRow == 0 && dataLink_->DataSet()->RecNo() > 1;
        const bool last = dataRow == dataLink_->RecordCount() - 1 && !dataLink_->Eof();
        if (first || last) {
          if (number.size() > 2) number = number.substr(1);
          color = clRed;
          number = first ? "+\r\n" + number : number + "\r\n+";
        }
      }
      canvas->Font()->SetName(Font()->Name());
      canvas->Font()->SetSize(8);
      canvas->Font()->SetStyle(TFontStyles{});
      canvas->Font()->SetColor(color);
      canvas->Brush()->SetStyle(bsClear);
      TRect box = rect;
      InflateRect(&box, -inset, 0);
      canvas->DrawText(number, box,
                       DT_RIGHT | DT_NOPREFIX | (SlideTextOn() ? 0u : DT_SINGLELINE | DT_VCENTER));
      canvas->Brush()->SetStyle(bsSolid);
    } else {
      int image = -1;
      if (current) {
        switch (dataLink_->DataSet()->State()) {
          case dsEdit:
            image = 1;
            break;
          case dsInsert:
            image = 2;
            break;
          default:
            image = marked ? 4 : 0;
        }
      } else if (marked) {
        image = 3;
      }
      if (image >= 0)
        DrawFixedCellImage(canvas, rect, rect.right - gridImages_->Width() - inset, imageTop, image);
    }
  }
  if (lines || options_.Contains(dgFlatButtons)) FrameFixedCell(canvas, rect, style, 0);
}

void TI_CustomDBGrid::DrawDataCell(int col, int row, const TRect& rect, TGridDrawState state) {
  TCanvas* canvas = Canvas();
  TColumn* c = ColumnAt(col);
  const int dataRow = row - titleOffset_;
  if (!c || !dataLink_->Active() || dataRow >= dataLink_->RecordCount()) {
    if (c && !c->Showing()) return;
    canvas->Brush()->SetColor(c ? c->Color() : Color());
    canvas->FillRect(rect);
    return;
  }
  const bool current = dataRow == CurrentRecordRow();
  TActiveRecordGuard guard(dataLink_.get(), dataRow, paintCurrent_ >= 0);
  const bool frozen = col < FixedCols();
  TFont& font = frozen ? titleFont_ : *c->Font();
  // Most cells share one font: taken over only when it differs from the canvas's.
  TFont* now = canvas->Font();
  if (now->Name() != font.Name() || now->Height() != font.Height() || now->Style() != font.Style() ||
      now->Color() != font.Color() || now->Charset() != font.Charset() || now->Pitch() != font.Pitch() ||
      now->Orientation() != font.Orientation())
    canvas->SetFont(font);
  canvas->Brush()->SetColor(frozen ? c->Title()->Color() : c->Color());
  AnsiString text = GetCellText(c);
  TGridDrawState drawState = state;
  if (!current) drawState.Exclude(gdSelected);
  const bool focused = HasFocusForPaint();
  const bool inactive = InactiveSelection();
  const TColor highlight = altHighlight_ ? TColor(0xCBA392) : clHighlight;
  const TColor inactiveColor = TColor(0x79E1FF);
  bool selected = false;
  if (options_.Contains(dgHighlightRow) && (options_.Contains(dgAlwaysShowSelection) || focused)) {
    if (current) {
      selected = true;
      if (!frozen) {
        canvas->Brush()->SetColor(inactive ? inactiveColor : highlight);
        if (!inactive) canvas->Font()->SetColor(clHighlightText);
      }
    }
    if (IsCellHighlighted(col - indicatorOffset_, dataRow, text, drawState)) {
      canvas->Brush()->SetColor(TColor(0x7BFFFF));
      canvas->Font()->SetColor(focused || !inactive ? clRed : clGreen);
      drawState.Include(gdFocused);
    }
  } else if (IsCellHighlighted(col - indicatorOffset_, dataRow, text, drawState)) {
    canvas->Brush()->SetColor(inactive ? inactiveColor : highlight);
    if (!inactive) canvas->Font()->SetColor(clHighlightText);
    selected = true;
  }
  if (selected) drawState.Include(gdSelected);
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  TField* field = c->GetField();
  if (DefaultDrawing() && RectWidth(rect) > 0 && RectHeight(rect) > 0) {
    TDataSet* ds = dataLink_->DataSet();
    if (ds && ds->Active() && OnDrawColumn) {
      const TColor fontColor = canvas->Font()->Color(), brushColor = canvas->Brush()->Color();
      OnDrawColumn(ds, canvas, c);
      // The selection's colours win over the handler's.
      if (selected) {
        canvas->Font()->SetColor(fontColor);
        canvas->Brush()->SetColor(brushColor);
      }
    }
    if (OnDrawColumn2) OnDrawColumn2(ds, canvas, c, rect, drawState);
    if (OnDrawTextFormat) OnDrawTextFormat(field, text);
    bool drawn = false;
    if (SlideTextOn()) {
      DrawSlideText(canvas, c, rect, text, drawState);
      drawn = true;
    }
    if (OnDrawRichText) OnDrawRichText(canvas, field, rect, text, drawn, drawState);
    if (!drawn) WriteCellText(canvas, rect, 2, 2, text, c->Alignment(), false, c->WordBreak());
    fillDue_ = false;
  }
  if (!c->Persistent() && OnDrawDataCell) OnDrawDataCell(this, rect, field, drawState);
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, col - indicatorOffset_, c, drawState);
  if (DefaultDrawing() && drawState.Contains(gdSelected) &&
      (options_.Contains(dgAlwaysShowSelection) || focused) && !ComponentState().Contains(csDesigning) &&
      !options_.Contains(dgRowSelect) && !options_.Contains(dgHighlightRow) && layoutLock_ == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->ActiveControl() == this) canvas->DrawFocusRect(rect);
  }
}

bool TI_CustomDBGrid::CellPaintsBackground(int col, int row, TGridDrawState state) {
  // Fixed cells and titles are filled first thing by DrawCell, and a data cell's text is
  // written filled, clipped to the cell (WriteCellText): the same fill beforehand would be
  // painted over. Data cells only where nothing may draw before the text or change how it is
  // written; the marker and indicator cells not with record numbers (their text takes the
  // grid's font from that fill).
  fillDue_ = false;
  if (destroying_ || ComponentState().Contains(csLoading)) return false;
  const bool indicator = options_.Contains(dgIndicator) && col == 0;
  const bool markerCol = options_.Contains(dgMarker) && col == (options_.Contains(dgIndicator) ? 1 : 0);
  TColumn* c = ColumnAt(col);
  if (indicator || markerCol)
    fillDue_ = !showRecordNumbers_;
  else if (row < titleOffset_)
    fillDue_ = !c || c->Showing();
  else
    fillDue_ = !state.Contains(gdFixed) && !OnDrawColumn && !OnDrawColumn2 && !OnDrawTextFormat &&
               !OnDrawRichText && !SlideTextOn() && dataLink_->Active() &&
               row - titleOffset_ < dataLink_->RecordCount() && c && c->Showing();
  return fillDue_;
}

void TI_CustomDBGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  TCanvas* canvas = Canvas();
  // The brush as the default drawing's fill leaves it, when that fill was left out.
  if (fillDue_) canvas->Brush()->SetStyle(bsSolid);
  try {
    if (destroying_ || ComponentState().Contains(csLoading)) {
      canvas->Brush()->SetColor(Color());
      canvas->FillRect(rect);
      return;
    }
    const bool indicator = options_.Contains(dgIndicator) && col == 0;
    const bool markerCol = options_.Contains(dgMarker) && col == (options_.Contains(dgIndicator) ? 1 : 0);
    if (indicator || markerCol) {
      DrawFixedCell(col, row, rect, indicator, markerCol);
      return;
    }
    const bool lines = options_.Contains(dgColLines) && options_.Contains(dgRowLines);
    const bool framed = lines || options_.Contains(dgFlatButtons);
    if (row < titleOffset_) {
      TColumn* c = ColumnAt(col);
      if (c && !c->Showing()) return;
      TRect content = rect;
      if (lines) InflateRect(&content, -1, -1);
      canvas->Brush()->SetColor(c ? c->Title()->Color() : FixedColor());
      canvas->FillRect(rect);
      fillDue_ = false;
      TPoint extent{0, 0};
      DrawColumnTitle(canvas, col - indicatorOffset_, extent, true, true, PressedTitle() == col, content, 0);
      if (framed) FrameFixedCell(canvas, rect, GetTitleFrameStyle(), PressedTitle() == col ? 1 : 0);
      return;
    }
    DrawDataCell(col, row, rect, state);
    if (col < FixedCols() && framed) FrameFixedCell(canvas, rect, GetTitleFrameStyle(), 0);
  } catch (...) {
    // A cell that fails to paint ends there; the others are painted. One that failed before
    // its text still gets the default drawing's fill.
    if (fillDue_) {
      fillDue_ = false;
      try {
        FillCellBackground(rect, state, state.Contains(gdFixed) ? FixedColor() : Color());
      } catch (...) {
      }
    }
  }
}

void TI_CustomDBGrid::Paint() {
  if (!IsOperational()) {
    PaintEmptyMessage();
    return;
  }
  // Focus is asked once a paint, not once a cell; a row's record is made active once for
  // all its cells, and the current record comes back when the cells are done.
  paintFocus_ = HasFocusForPaint() ? 1 : 0;
  paintCurrent_ = dataLink_->Active() ? dataLink_->ActiveRecord() : -1;
  auto restore = [this] {
    if (paintCurrent_ >= 0) dataLink_->SetActiveRecord(-1);
    paintCurrent_ = -1;
  };
  try {
    TI_CustomGrid::Paint();
    restore();
    PaintCompleteLines();
  } catch (...) {
    restore();
    paintFocus_ = -1;
    throw;
  }
  paintFocus_ = -1;
}

int TI_CustomDBGrid::CurrentRecordRow() {
  return paintCurrent_ >= 0 ? paintCurrent_ : dataLink_->ActiveRecord();
}

void TI_CustomDBGrid::BuildDragImage(int, int row, std::unique_ptr<TDragImageList>& list) {
  if (row < titleOffset_ || columns_->Count() == 0 || !dataLink_->Active()) return;
  AnsiString text;
  if (OnGetDragText)
    OnGetDragText(text);
  else
    text = GetCellText(columns_->Items(0));
  // The text is data: shown as written, never read as markup.
  text = MarkupEscape(text);
  TBitmap picture(1, 1);
  TCanvas* c = picture.Canvas();
  c->SetFont(*Font());
  c->Font()->SetSize(10);
  c->Font()->SetStyle(TFontStyles{});
  TPoint extent{0, 0};
  DrawMarkupText(c, text, Rect(0, 0, 500, 500), extent, nullptr, DT_NOPREFIX | DT_SINGLELINE, false);
  const int w = std::min<int>(extent.x + 27, 200);
  const int h = std::max<int>(extent.y, 22);
  picture.SetSize(w, h);
  c = picture.Canvas();
  c->Brush()->SetColor(FixedColor());
  c->FillRect(Rect(0, 0, w, h));
  TRect edge = Rect(0, 0, w, h);
  DrawEdge(c->Handle(), &edge, BDR_RAISEDINNER, BF_RECT);
  c->Brush()->SetStyle(bsClear);
  TPoint unused{0, 0};
  const int top = (h - extent.y) / 2;
  DrawMarkupText(c, text, Rect(5, top, w - 2, top + extent.y), unused, nullptr,
                 DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS, true);
  c->Brush()->SetStyle(bsSolid);
  if (HandleAllocated()) Invalidate();
  if (!list) {
    list = std::make_unique<TDragImageList>(nullptr);
    list->SetSize(w, h);
    list->Add(&picture);
  }
}

void TI_CustomDBGrid::CellHint(THintInfo* info, TMessage& m) {
  // No hint unless a cut text is found below.
  m.Result = 1;
  if (!info || DragState() == dsData || !dataLink_->Active()) return;
  const TGridCoord cell = MouseCoord(info->CursorPos.x, info->CursorPos.y);
  TColumn* c = ColumnAt(cell.X);
  const int dataRow = cell.Y - titleOffset_;
  if (!c || dataRow < 0 || dataRow >= dataLink_->RecordCount()) return;
  TField* field = c->GetField();
  if (!field) return;
  AnsiString text;
  {
    TActiveRecordGuard guard(dataLink_.get(), dataRow);
    try {
      text = field->AsString();
    } catch (const Exception&) {
      text = field->DisplayText();
    }
  }
  if (OnBeforeHint) OnBeforeHint(field, text);
  bool show = true;
  if (OnCellHint) OnCellHint(this, field, show);
  const TRect rect = CellRect(cell.X, cell.Y);
  info->CursorRect = rect;
  hintCell_ = cell;
  if (!show || text.empty()) return;
  // Shown only when the text does not fit the cell.
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(*Font());
  TRect measured = Rect(0, 0, 0, 0);
  probe.Canvas()->DrawText(text, measured, DT_CALCRECT | DT_NOPREFIX);
  if (RectWidth(measured) <= RectWidth(rect) && RectHeight(measured) <= RectHeight(rect)) return;
  info->HintStr = text;
  info->HintPos = ClientToScreen(Point(rect.left, rect.top));
  m.Result = 0;
}

}  // namespace IDBGrids
