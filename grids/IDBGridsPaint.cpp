// The data-aware grid's painting: indicator and marker cells, titles, data cells read with
// each row's record made active for the paint, and the message of a grid without data.
#include <algorithm>

#include "editctrls/UEditToolsWin.h"
#include "editctrls/UMarkupWin.h"
#include "grids/IDBGrids.h"
#include "grids/UDBClipPopup.h"
#include "platform/rtl/SysUtils.h"

namespace IDBGrids {

namespace {

// Makes a row's record the link's active record while it lives; the current record comes
// back also when painting the row raises.
class TActiveRecordGuard {
 public:
  TActiveRecordGuard(TDataLink* link, int record) : link_(link) { link_->SetActiveRecord(record); }
  ~TActiveRecordGuard() { link_->SetActiveRecord(-1); }
  TActiveRecordGuard(const TActiveRecordGuard&) = delete;
  TActiveRecordGuard& operator=(const TActiveRecordGuard&) = delete;

 private:
  TDataLink* link_;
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

bool TI_CustomDBGrid::IsCellHighlighted(int, int, const AnsiString&, TGridDrawState state) {
  if (options_.Contains(dgMultiSelect) && dataLink_->Active()) {
    try {
      if (bookmarks_->CurrentRowSelected()) return true;
    } catch (const Exception&) {
    }
  }
  const bool focused = Focused() || (InplaceEditor() && InplaceEditor()->HandleAllocated() &&
                                     GetFocus() == InplaceEditor()->Handle());
  return state.Contains(gdSelected) && (options_.Contains(dgAlwaysShowSelection) || focused);
}

void TI_CustomDBGrid::DrawColumnTitle(TCanvas* canvas, int dataCol, TPoint& extent, bool draw, bool,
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
                      rect.top + (RectHeight(rect) - 12) / 2, c->IndexStyle() == idxAscending ? 7 : 8);
  extent = Point(left - rect.left + size.x + ((marker && (room || !draw)) ? 11 : 2), size.y);
}

void TI_CustomDBGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  TCanvas* canvas = Canvas();
  try {
    if (destroying_ || ComponentState().Contains(csLoading)) {
      canvas->Brush()->SetColor(Color());
      canvas->FillRect(rect);
      return;
    }
    const bool lines = options_.Contains(dgColLines) && options_.Contains(dgRowLines);
    const int style = GetTitleFrameStyle();
    const int dataRow = row - titleOffset_;
    const bool indicator = options_.Contains(dgIndicator) && col == 0;
    const bool markerCol = options_.Contains(dgMarker) && col == (options_.Contains(dgIndicator) ? 1 : 0);
    if (indicator || markerCol) {
      canvas->Brush()->SetColor(FixedColor());
      canvas->FillRect(rect);
      int image = -1;
      if (row < titleOffset_) {
        if (indicator && showCornerButton_) image = 6;
        if (markerCol) image = 10;
      } else if (dataLink_->Active() && dataRow < dataLink_->RecordCount()) {
        TActiveRecordGuard guard(dataLink_.get(), dataRow);
        const bool current = dataRow == dataLink_->ActiveRecord();
        bool marked = false;
        if (options_.Contains(dgMultiSelect) || markerCol) marked = bookmarks_->CurrentRowSelected();
        if (markerCol) {
          if (marked) image = 5;
        } else if (current) {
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
      }
      if (image >= 0)
        gridImages_->Draw(canvas, (rect.left + rect.right - gridImages_->Width()) / 2,
                          (rect.top + rect.bottom - gridImages_->Height()) / 2, image);
      if (lines || options_.Contains(dgFlatButtons)) DrawButtonFrame(canvas, rect, style, clBtnShadow, 0);
      return;
    }
    TColumn* c = ColumnAt(col);
    if (row < titleOffset_) {
      TPoint extent{0, 0};
      DrawColumnTitle(canvas, col - indicatorOffset_, extent, true, false, PressedTitle() == col, rect, 0);
      if (lines || options_.Contains(dgFlatButtons))
        DrawButtonFrame(canvas, rect, style, clBtnShadow, PressedTitle() == col ? 1 : 0);
      return;
    }
    if (!c || !dataLink_->Active() || dataRow >= dataLink_->RecordCount()) {
      canvas->Brush()->SetColor(c ? c->Color() : Color());
      canvas->FillRect(rect);
      return;
    }
    TActiveRecordGuard guard(dataLink_.get(), dataRow);
    const bool frozen = col < FixedCols();
    canvas->SetFont(frozen ? titleFont_ : *c->Font());
    canvas->Brush()->SetColor(frozen ? c->Title()->Color() : c->Color());
    const AnsiString text = GetCellText(c);
    TGridDrawState drawState = state;
    if (dataRow != dataLink_->ActiveRecord()) drawState.Exclude(gdSelected);
    if (IsCellHighlighted(col - indicatorOffset_, dataRow, text, drawState)) {
      canvas->Brush()->SetColor(altHighlight_ ? TColor(0xCBA392) : clHighlight);
      canvas->Font()->SetColor(clHighlightText);
      drawState.Include(gdSelected);
    }
    if (!Enabled()) canvas->Font()->SetColor(clGrayText);
    if (DefaultDrawing()) {
      canvas->FillRect(rect);
      const int w = canvas->TextWidth(text);
      int x = rect.left + 2;
      if (c->Alignment() == taRightJustify) x = rect.right - w - 3;
      if (c->Alignment() == taCenter) x = rect.left + (RectWidth(rect) - w) / 2;
      canvas->TextRect(rect, x, rect.top + 2, text);
    }
    if (!c->Persistent() && OnDrawDataCell) OnDrawDataCell(this, rect, c->GetField(), drawState);
    if (OnDrawColumnCell) OnDrawColumnCell(this, rect, col - indicatorOffset_, c, drawState);
    if (DefaultDrawing() && drawState.Contains(gdSelected) && Focused() && !options_.Contains(dgRowSelect) &&
        !options_.Contains(dgHighlightRow) && !EditorMode())
      canvas->DrawFocusRect(rect);
  } catch (...) {
    // A cell that fails to paint ends there; the others are painted.
  }
}

void TI_CustomDBGrid::Paint() {
  if (IsOperational()) {
    TI_CustomGrid::Paint();
    return;
  }
  // Nothing to show: the grid's colour and the message.
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  if (OnPaintEmptyMessage) {
    OnPaintEmptyMessage(this, canvas, r, "Keine Daten");
    return;
  }
  canvas->FillRect(r);
  canvas->Font()->SetName("Tahoma");
  canvas->Font()->SetSize(10);
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  canvas->Font()->SetColor(clGray);
  canvas->Brush()->SetStyle(bsClear);
  TRect box = r;
  InflateRect(&box, -5, -5);
  canvas->DrawText("Keine Daten", box, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
  canvas->Brush()->SetStyle(bsSolid);
}

void TI_CustomDBGrid::BuildDragImage(int, int row, std::unique_ptr<TDragImageList>& list) {
  if (row < titleOffset_ || columns_->Count() == 0 || !dataLink_->Active()) return;
  AnsiString text;
  if (OnGetDragText)
    OnGetDragText(text);
  else
    text = GetCellText(columns_->Items(0));
  TBitmap picture(1, 1);
  TCanvas* c = picture.Canvas();
  c->SetFont(*Font());
  c->Font()->SetSize(10);
  c->Font()->SetStyle(TFontStyles{});
  const int w = std::min(c->TextWidth(text) + 27, 200), h = std::max(c->TextHeight(text), 22);
  picture.SetSize(w, h);
  c = picture.Canvas();
  c->Brush()->SetColor(FixedColor());
  c->FillRect(Rect(0, 0, w, h));
  TRect edge = Rect(0, 0, w, h);
  DrawEdge(c->Handle(), &edge, BDR_RAISEDINNER, BF_RECT);
  c->Brush()->SetStyle(bsClear);
  TRect textRect = Rect(5, 0, w - 2, h);
  c->DrawText(text, textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (!list) {
    list = std::make_unique<TDragImageList>(nullptr);
    list->SetSize(w, h);
    list->Add(&picture);
  }
}

}  // namespace IDBGrids
