/*
 * Shows a cell model through the base string grid while some columns are hidden and cells may be
 * merged into blocks. Public methods take the model's column numbers; the base grid's callbacks
 * bring display columns, and RealCol and DisplayCol translate between them. Model changes return
 * through ModelChanged, which resizes the base grid and repaints. An edit writes to the model
 * while the user types, and FinishEdit then validates it or puts the old text back; finishing_ is
 * set around such writes so they do not disturb the editor. Print lays the same cells out on
 * pages, sharing the colour and text drawing.
 */
#include "platform/gridpack/AdvGrid.h"

#include <algorithm>
#include <cstdio>

#include "platform/vcl/Forms.h"

namespace {

THtmlHAlign ToHtml(TAlignment a) {
  switch (a) {
    case taRightJustify:
      return haRight;
    case taCenter:
      return haCenter;
    default:
      return haLeft;
  }
}

THtmlVAlign ToHtml(TVAlignment a) {
  switch (a) {
    case vtaCenter:
      return vaCenter;
    case vtaBottom:
      return vaBottom;
    default:
      return vaTop;
  }
}

// Restores an event handler that was set aside while the base class runs.
template <typename F>
class SetAside {
 public:
  // A moved-from handler need not be empty, so it is set to null explicitly; the base class then
  // finds nothing to call. The reference must outlive this object.
  explicit SetAside(F& f) : f_(f), saved_(std::move(f)) { f_ = nullptr; }
  // Runs on an exception as well, so the handler comes back even when the base class throws.
  ~SetAside() { f_ = std::move(saved_); }

 private:
  F& f_;
  F saved_;
};

// Line breaks shown as blanks, for cells drawn on one line.
AnsiString OneLine(const AnsiString& s) {
  AnsiString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break: "a\r\nb" becomes "a b", while two bare LFs give two blanks.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

TPrintSettings::TPrintSettings() {
  for (TFont* f : {&Font, &FixedFont, &HeaderFont, &FooterFont}) {
    f->SetName("Tahoma");
    // A negative height is the character height without internal leading; 11 pixels at 96 per inch
    // are about 8 points.
    f->SetHeight(-11);
  }
}

// ---- Construction and shape ----------------------------------------------------------------

TAdvStringGrid::TAdvStringGrid(TComponent* AOwner)
    : TStringGrid(AOwner),
      model_(std::make_unique<TAdvGridModel>(TCustomGrid::ColCount(), TCustomGrid::RowCount())) {
  activeCellFont_.SetStyle(TFontStyles{fsBold});
  model_->OnChange = [this](TAdvGridChange c) { ModelChanged(c); };
  // The model took its counts from the base grid, but widths_ is still empty; this call sizes it
  // and hands the column widths down.
  SyncShape();
}

// The handler captures this grid, so it is detached before the members and the base class are torn
// down.
TAdvStringGrid::~TAdvStringGrid() { model_->OnChange = nullptr; }

void TAdvStringGrid::ModelChanged(TAdvGridChange Change) {
  if (Change == agcShape) {
    // An open edit belongs to a cell that may have moved: it ends first.
    if (EditActive() && !finishing_) editCol_ = editRow_ = -1;
    // The remembered answer of CanEditShow is kept by cell position, and after a shape change the
    // same position may be another cell.
    askCol_ = askRow_ = -1;
    SyncShape();
  }
  if (HandleAllocated()) {
    Invalidate();
    // Only a cell change from outside an edit makes the editor read its text again. During an
    // edit, or while finishing_ is set, re-reading would replace text the user is working on.
    if (Change == agcCells && inplaceEdit_ && EditorMode() && !finishing_ && !EditActive())
      InvalidateEditor();
  }
}

void TAdvStringGrid::SyncShape() {
  // Blocks a nested call while the base grid is being resized, when its counts and the model's do
  // not yet agree.
  if (syncing_) return;
  syncing_ = true;
  try {
    // The base grid keeps at least one column and one row even when the model shows none. The
    // width loop below runs over the model's own count, so it does not ask for the real column
    // behind that filler.
    int shown = std::max(1, model_->VisibleColCount());
    TCustomGrid::SetColCount(shown);
    TCustomGrid::SetRowCount(std::max(1, model_->RowCount()));
    // The list is indexed by real column, so a hidden column keeps its width. The value -2 marks a
    // width that was not set and follows DefaultColWidth: with {-2, 40, -2} and column 1 hidden,
    // display column 1 is real column 2 and gets the default.
    if (static_cast<int>(widths_.size()) < model_->ColCount())
      widths_.resize(static_cast<size_t>(model_->ColCount()), -2);
    for (int d = 0; d < model_->VisibleColCount(); ++d) {
      int c = RealCol(d);
      int w = widths_[static_cast<size_t>(c)];
      TCustomGrid::SetColWidths(d, w == -2 ? DefaultColWidth() : w);
    }
  } catch (...) {
    // Without this reset a single failure would turn all later calls into no-ops.
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

void TAdvStringGrid::SetColCount(int v) {
  model_->SetColCount(v);
  // Widths of removed columns are dropped, so going from 5 columns to 3 and back to 5 gives the
  // last two the default width instead of their old one.
  if (static_cast<int>(widths_.size()) > v) widths_.resize(static_cast<size_t>(std::max(0, v)));
  SyncShape();
}

void TAdvStringGrid::SetRowCount(int v) { model_->SetRowCount(v); }

double TAdvStringGrid::Floats(int ACol, int ARow) const {
  // Surrounding blanks are ignored, and text that is no number, an empty cell included, counts as
  // 0.
  return static_cast<double>(StrToFloatDef(Trim(Cells(ACol, ARow)), 0));
}

void TAdvStringGrid::SetFloats(int ACol, int ARow, double Value) {
  char buf[128];
  // The format must take exactly one double. The result is cut at 127 characters. With "%.2f" and
  // a comma as separator, 1.5 is stored as "1,50"; the replacement below also changes a dot that
  // stands as plain text in the format.
  std::snprintf(buf, sizeof buf, floatFormat_.c_str(), Value);
  AnsiString s = buf;
  // The number in the process's decimal separator.
  for (char& ch : s)
    if (ch == '.') ch = DecimalSeparator;
  SetCells(ACol, ARow, s);
}

// ---- Current cell and geometry ----------------------------------------------------------------

int TAdvStringGrid::Col() const { return RealCol(TCustomGrid::Col()); }

void TAdvStringGrid::SetCol(int v) {
  int d = DisplayCol(v);
  // The base grid has no position for a hidden column, so the request is refused with an exception
  // and the current cell stays.
  if (d < 0) throw EAdvGridError(Format("Spalte %d ist ausgeblendet oder existiert nicht", {v}));
  TCustomGrid::SetCol(d);
}

void TAdvStringGrid::MoveToCell(int ACol, int ARow) {
  int d = DisplayCol(ACol);
  if (d < 0) throw EAdvGridError(Format("Spalte %d ist ausgeblendet oder existiert nicht", {ACol}));
  // Nothing happens when the cell is already current, so neither the selection handler nor a
  // running edit is disturbed.
  if (d != TCustomGrid::Col() || ARow != Row()) FocusCell(d, ARow, true);
}

int TAdvStringGrid::ColWidths(int ACol) const {
  if (ACol < 0 || ACol >= static_cast<int>(widths_.size())) return DefaultColWidth();
  int w = widths_[static_cast<size_t>(ACol)];
  return w == -2 ? DefaultColWidth() : w;
}

void TAdvStringGrid::SetColWidths(int ACol, int Value) {
  if (ACol < 0) throw EAdvGridError(Format("Ungültige Spalte %d", {ACol}));
  // A width may be set ahead for a column past the end of the list; the columns between get the
  // "not set" mark. For a hidden column the value is just remembered, and SyncShape applies it
  // once the column is shown.
  if (ACol >= static_cast<int>(widths_.size())) widths_.resize(static_cast<size_t>(ACol) + 1, -2);
  widths_[static_cast<size_t>(ACol)] = Value;
  int d = DisplayCol(ACol);
  if (d >= 0) TCustomGrid::SetColWidths(d, Value);
}

// Grows the rectangle of one cell to its whole block by adding the sizes of the neighbours on each
// side, plus one grid line per neighbour. With a left neighbour 50 wide and a line of 1, a cell
// starting at 100 gives a block starting at 49. Hidden columns add nothing. The result may reach
// past the visible area or under the fixed cells, so callers that paint have to clip.
TRect TAdvStringGrid::BlockRect(int ACol, int ARow, const TRect& CellR) {
  TCellBlock b = model_->CellSpan(ACol, ARow);
  TRect r = CellR;
  int line = GridLineWidth();
  for (int c = b.Left; c < ACol; ++c) {
    int d = DisplayCol(c);
    if (d >= 0) r.left -= TCustomGrid::ColWidths(d) + line;
  }
  for (int c = ACol + 1; c <= b.Right; ++c) {
    int d = DisplayCol(c);
    if (d >= 0) r.right += TCustomGrid::ColWidths(d) + line;
  }
  for (int rr = b.Top; rr < ARow; ++rr) r.top -= RowHeights(rr) + line;
  for (int rr = ARow + 1; rr <= b.Bottom; ++rr) r.bottom += RowHeights(rr) + line;
  return r;
}

TRect TAdvStringGrid::CellRect(int ACol, int ARow) {
  int d = DisplayCol(ACol);
  if (d < 0 || ARow < 0 || ARow >= RowCount()) return TRect{};
  TRect r = TCustomGrid::CellRect(d, ARow);
  // An empty rectangle is passed on as it is: growing it by the block's other cells would give an
  // area at a meaningless place.
  if (IsRectEmpty(&r)) return r;
  return BlockRect(ACol, ARow, r);
}

// Gives the cell under the point itself, not the first cell of its block. When the base grid finds
// no cell, the output values are left untouched, so callers must go by the result.
bool TAdvStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  int d = -1, r = -1;
  TCustomGrid::MouseToCell(X, Y, d, r);
  if (d < 0 || r < 0) return false;
  ACol = RealCol(d);
  ARow = r;
  return ACol >= 0;
}

// ---- Look ----------------------------------------------------------------------------------

void TAdvStringGrid::SetBands(bool v) {
  bands_ = v;
  Invalidate();
}
void TAdvStringGrid::SetBandPrimaryColor(TColor v) {
  bandColor1_ = v;
  Invalidate();
}
void TAdvStringGrid::SetBandSecondaryColor(TColor v) {
  bandColor2_ = v;
  Invalidate();
}
void TAdvStringGrid::SetBandPrimaryLength(int v) {
  // At least 1 for each band keeps the divisor in RowBandColor above zero.
  bandLength1_ = std::max(1, v);
  Invalidate();
}
void TAdvStringGrid::SetBandSecondaryLength(int v) {
  bandLength2_ = std::max(1, v);
  Invalidate();
}
void TAdvStringGrid::SetSelectionColor(TColor v) {
  selectionColor_ = v;
  Invalidate();
}
void TAdvStringGrid::SetSelectionTextColor(TColor v) {
  selectionTextColor_ = v;
  Invalidate();
}
void TAdvStringGrid::SetActiveCellShow(bool v) {
  activeCellShow_ = v;
  Invalidate();
}
void TAdvStringGrid::SetActiveCellColor(TColor v) {
  activeCellColor_ = v;
  Invalidate();
}
void TAdvStringGrid::SetFixedAsButtons(bool v) {
  fixedAsButtons_ = v;
  Invalidate();
}
void TAdvStringGrid::SetEnableHTML(bool v) {
  enableHTML_ = v;
  Invalidate();
}
void TAdvStringGrid::SetWordWrap(bool v) {
  wordWrap_ = v;
  Invalidate();
}
void TAdvStringGrid::SetMultiLineCells(bool v) {
  multiLineCells_ = v;
  Invalidate();
}

TColor TAdvStringGrid::RowBandColor(int ARow) const {
  if (ARow < FixedRows()) return FixedColor();
  if (!bands_) return Color();
  // Bands are counted from the first row that is not fixed. With one fixed row and lengths 2 and
  // 3, rows 1 and 2 take the primary colour, rows 3 to 5 the secondary, and row 6 starts over.
  int pos = (ARow - FixedRows()) % (bandLength1_ + bandLength2_);
  return pos < bandLength1_ ? bandColor1_ : bandColor2_;
}

void TAdvStringGrid::CellColors(int ACol, int ARow, TGridDrawState AState, TBrush* Brush, TFont* Font,
                                bool Printing) {
  // A hidden column has display index -1 and must not pass as a fixed one, hence the test against
  // 0.
  bool fixed = ARow < FixedRows() || (DisplayCol(ACol) >= 0 && DisplayCol(ACol) < FixedCols());
  if (fixed)
    Brush->SetColor(FixedColor());
  else if (bands_ && (!Printing || bandPrint_))
    Brush->SetColor(RowBandColor(ARow));
  else
    Brush->SetColor(Printing ? clWhite : Color());
  Brush->SetStyle(bsSolid);
  if (Printing) {
    // A print has its own colour handler and stops here, so neither selection nor active cell
    // shows on paper.
    if (OnGetCellPrintColor) OnGetCellPrintColor(this, ARow, ACol, AState, Brush, Font);
    return;
  }
  if (OnGetCellColor) OnGetCellColor(this, ARow, ACol, AState, Brush, Font);
  if (fixed) return;
  // Selection colours are applied after the handler and so override what it chose. The active cell
  // takes its whole font from activeCellFont_; a selected cell changes just the text colour. With
  // activeCellShow_ off, a focused cell falls through to the selection colours if it is selected.
  if (AState.Contains(gdFocused) && activeCellShow_) {
    Brush->SetColor(activeCellColor_);
    Font->Assign(activeCellFont_);
  } else if (AState.Contains(gdSelected)) {
    Brush->SetColor(selectionColor_);
    Font->SetColor(selectionTextColor_);
  }
}

void TAdvStringGrid::CellAlignment(int ACol, int ARow, TAlignment& HAlign, TVAlignment& VAlign) {
  HAlign = taLeftJustify;
  VAlign = vtaCenter;
  if (OnGetAlignment) OnGetAlignment(this, ARow, ACol, HAlign, VAlign);
}

// The fonts of one print, by face, size, style and resolution; the cells of a print use few.
struct TAdvStringGrid::TPrintFonts {
  struct Entry {
    AnsiString name;
    int height, ppi, dpi;
    TFontStyles style;
    BYTE charset;
    HFONT font;
  };
  std::vector<Entry> fonts;
  ~TPrintFonts() {
    for (Entry& e : fonts) DeleteObject(e.font);
  }
  // Looks a font up by everything that shapes its glyphs and creates it on the first request. The
  // text colour is not part of the key because GDI keeps it in the device context. The handles
  // belong to this object: callers must not delete them, and it has to outlive the drawing that
  // uses them.
  HFONT Get(TFont* f, int dpi) {
    for (Entry& e : fonts)
      if (e.height == f->Height() && e.ppi == f->PixelsPerInch() && e.dpi == dpi && e.style == f->Style() &&
          e.charset == f->Charset() && e.name == f->Name())
        return e.font;
    fonts.push_back({f->Name(), f->Height(), f->PixelsPerInch(), dpi, f->Style(), f->Charset(),
                     CreateHtmlFont(f, THtmlStyle(), dpi)});
    return fonts.back().font;
  }
};

namespace {

// A plain text that stays on one line in Font within MaxWidth (0: no limit): its shown
// text (blanks at the end left out, as the layout does), width, ascent and height.
// False when it needs the layout: line breaks, or wider than MaxWidth.
struct PlainLine {
  std::wstring shown;
  int width = 0, ascent = 0, height = 0;
  bool Measure(HDC dc, HFONT font, const AnsiString& text, int maxWidth) {
    if (text.find_first_of("\r\n") != AnsiString::npos) return false;
    const size_t keep = text.find_last_not_of(' ');
    // Text made of blanks alone has nothing to measure here and is left to the layout.
    if (keep == AnsiString::npos) return false;
    WideString w = AnsiToWide(text.substr(0, keep + 1));
    shown.assign(w.begin(), w.end());
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    width = size.cx;
    ascent = tm.tmAscent;
    height = tm.tmAscent + tm.tmDescent;
    // The measured fields are filled even when the text is too wide, but callers use them only
    // after true.
    return maxWidth <= 0 || width <= maxWidth;
  }
};

}  // namespace

// Draws one cell's text inside R. With a font cache, as a print passes it, plain text that fits on
// one line goes out in a single call; HTML, several lines or text too wide go through the layout,
// as all screen drawing does. Both ways use the same padding and alignment rules, so cells drawn
// either way line up.
void TAdvStringGrid::DrawCellText(TCanvas* Canvas, int ACol, int ARow, const TRect& R, const AnsiString& text,
                                  TPrintFonts* Fonts) {
  if (text.empty()) return;
  TAlignment ha;
  TVAlignment va;
  CellAlignment(ACol, ARow, ha, va);
  TRect inner = R;
  // Padding scaled to the device: two screen pixels.
  HDC dc = Canvas->Handle();
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  // On the screen this is 2 pixels at the sides and 1 above and below. On a 300 dpi printer with a
  // 96 dpi screen, MulDiv gives 6 and 3.
  int pad = std::max(1, MulDiv(2, dpi > 0 ? dpi : 96, graphics::ScreenPixelsPerInch()));
  InflateRect(&inner, -pad, -pad / 2);
  bool html = enableHTML_ && IsHtmlText(text);
  bool lines = wordWrap_ || multiLineCells_;
  if (Fonts && !html) {
    // Placed as the layout places one line.
    int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    HFONT font = Fonts->Get(Canvas->Font(), dpiY > 0 ? dpiY : 96);
    PlainLine line;
    // The width limit applies only with word wrap, since without it a long line is not broken but
    // clipped.
    if (line.Measure(dc, font, lines ? text : OneLine(text), wordWrap_ ? RectWidth(inner) : 0)) {
      int x = inner.left;
      if (ha == taRightJustify) x = inner.right - line.width;
      if (ha == taCenter) x = inner.left + (RectWidth(inner) - line.width) / 2;
      int y = inner.top;
      // Text taller than the cell stays at the top, so its beginning can be read instead of a
      // strip from the middle.
      if (line.height <= RectHeight(inner)) {
        if (va == vtaBottom) y = inner.bottom - line.height;
        if (va == vtaCenter) y = inner.top + (RectHeight(inner) - line.height) / 2;
      }
      // Each state set only when it differs: every call is a record of the page.
      if (GetBkMode(dc) != TRANSPARENT) SetBkMode(dc, TRANSPARENT);
      if (GetTextAlign(dc) != (TA_LEFT | TA_BASELINE)) SetTextAlign(dc, TA_LEFT | TA_BASELINE);
      if (GetCurrentObject(dc, OBJ_FONT) != font) SelectObject(dc, font);
      const COLORREF color = ColorToRGB(Canvas->Font()->Color());
      if (GetTextColor(dc) != color) SetTextColor(dc, color);
      // The text is placed by its baseline, so the ascent is added to the top edge. Clipping to
      // the inner rectangle keeps long text out of the next cell.
      ExtTextOutW(dc, x, y + line.ascent, ETO_CLIPPED, &inner, line.shown.c_str(),
                  static_cast<UINT>(line.shown.size()), nullptr);
      return;
    }
  }
  THtmlLayout layout;
  if (html)
    layout.Build(Canvas->Handle(), text, Canvas->Font(), RectWidth(inner), wordWrap_);
  else
    layout.BuildPlain(Canvas->Handle(), lines ? text : OneLine(text), Canvas->Font(), RectWidth(inner),
                      wordWrap_);
  THtmlVAlign v = ToHtml(va);
  // The same rule as for a single line: text that does not fit in height starts at the top.
  if (layout.Height() > RectHeight(inner)) v = vaTop;
  layout.Draw(Canvas->Handle(), inner, ToHtml(ha), v);
}

void TAdvStringGrid::DrawCellBorders(TCanvas* Canvas, int ACol, int ARow, const TRect& R) {
  if (!OnGetCellBorder) return;
  TPen pen;
  pen.SetColor(clBlack);
  TCellBorders borders;
  OnGetCellBorder(this, ARow, ACol, &pen, borders);
  if (borders.Empty()) return;
  Canvas->Pen()->Assign(pen);
  if (borders.Contains(cbLeft)) {
    Canvas->MoveTo(R.left, R.top);
    Canvas->LineTo(R.left, R.bottom);
  }
  if (borders.Contains(cbTop)) {
    Canvas->MoveTo(R.left, R.top);
    Canvas->LineTo(R.right, R.top);
  }
  // The right and bottom edges of a rectangle lie just outside it, so these lines are drawn one
  // pixel further in: for a right edge of 60, at 59.
  if (borders.Contains(cbRight)) {
    Canvas->MoveTo(R.right - 1, R.top);
    Canvas->LineTo(R.right - 1, R.bottom);
  }
  if (borders.Contains(cbBottom)) {
    Canvas->MoveTo(R.left, R.bottom - 1);
    Canvas->LineTo(R.right, R.bottom - 1);
  }
}

void TAdvStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  int c = RealCol(ACol);
  if (c < 0) return;
  TCanvas* cv = Canvas();
  TCellBlock block = model_->CellSpan(c, ARow);
  // ARect is the single cell the base grid asks for. Each visible cell of a block paints the full
  // block with the first cell's text and colours, so the block is complete even when its first
  // cell is scrolled out of view.
  TRect r = block.SpanX() > 1 || block.SpanY() > 1 ? BlockRect(c, ARow, ARect) : ARect;
  // A block is one cell: the active cell when the current cell is inside. The active cell
  // keeps its look while the focus is elsewhere.
  TGridDrawState state = AState;
  // This widened state decides the colours only; OnDrawCell below still receives the state given
  // by the base grid.
  if (block.Contains(Col(), Row()) && !AState.Contains(gdFixed)) state.Include(gdSelected).Include(gdFocused);
  cv->Font()->Assign(*Font());
  CellColors(block.Left, block.Top, state, cv->Brush(), cv->Font(), false);
  // A block scrolled partly out of view stays out of the fixed cells.
  HRGN saved = nullptr;
  int hadClip = 0;
  // Only a block that starts left of or above the asked cell can reach into the fixed area, so
  // other cells skip the cost of clipping.
  if (r.left < ARect.left || r.top < ARect.top) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    saved = CreateRectRgn(0, 0, 0, 0);
    // Returns 1 when the context already had a clip region. That region is put back afterwards; in
    // the other case passing null removes the clipping again.
    hadClip = GetClipRgn(cv->Handle(), saved);
    IntersectClipRect(cv->Handle(), ACol >= FixedCols() ? info.Horz.FixedBoundary : 0,
                      ARow >= FixedRows() ? info.Vert.FixedBoundary : 0, info.Horz.GridExtent,
                      info.Vert.GridExtent);
  }
  try {
    cv->FillRect(r);
    if (state.Contains(gdFixed) && fixedAsButtons_) {
      TRect e = r;
      ::DrawEdge(cv->Handle(), &e, BDR_RAISEDINNER, BF_RECT);
    }
    DrawCellText(cv, block.Left, block.Top, r, model_->Cells(block.Left, block.Top));
    DrawCellBorders(cv, block.Left, block.Top, r);
    if (OnDrawCell) OnDrawCell(this, c, ARow, r, AState);
  } catch (...) {
    // The same device context goes on to serve other cells, so the narrowed clipping must not
    // survive an exception.
    if (saved) {
      SelectClipRgn(cv->Handle(), hadClip == 1 ? saved : nullptr);
      DeleteObject(saved);
    }
    throw;
  }
  if (saved) {
    SelectClipRgn(cv->Handle(), hadClip == 1 ? saved : nullptr);
    DeleteObject(saved);
  }
}

// ---- Hints ---------------------------------------------------------------------------------

bool TAdvStringGrid::CellFitsText(int ACol, int ARow) {
  AnsiString text = Cells(ACol, ARow);
  if (text.empty()) return true;
  TRect r = CellRect(ACol, ARow);
  // A cell that is out of view counts as fitting, so it gets no large-text hint.
  if (IsRectEmpty(&r)) return true;
  HDC dc = GetDC(nullptr);
  THtmlLayout l;
  if (enableHTML_ && IsHtmlText(text))
    l.Build(dc, text, Font(), RectWidth(r) - 4, wordWrap_);
  else
    l.BuildPlain(dc, wordWrap_ || multiLineCells_ ? text : OneLine(text), Font(), RectWidth(r) - 4,
                 wordWrap_);
  ReleaseDC(nullptr, dc);
  // The 4 pixels are the side padding of DrawCellText, 2 on each side; the text was laid out in
  // the same reduced width.
  return l.Width() <= RectWidth(r) - 4 && l.Height() <= RectHeight(r);
}

AnsiString TAdvStringGrid::CellHint(int ACol, int ARow) {
  AnsiString hint;
  if (hintShowLargeText_ && !CellFitsText(ACol, ARow)) hint = Cells(ACol, ARow);
  // The handler may replace the text or clear it; an empty result means that no hint appears.
  if (OnGridHint) OnGridHint(this, ARow, ACol, hint);
  return hint;
}

void TAdvStringGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TStringGrid::MouseMove(Shift, X, Y);
  int c = -1, r = -1;
  if (!MouseToCell(X, Y, c, r)) c = r = -1;
  // A hint belongs to one cell. Leaving that cell cancels it, so the next cell can show its own;
  // -1 stands for a place outside the cells.
  if (c != hintCol_ || r != hintRow_) {
    hintCol_ = c;
    hintRow_ = r;
    if (ShowHint() && Application) Application->CancelHint();
  }
}

void TAdvStringGrid::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_HINTSHOW) {
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    int c = -1, r = -1;
    if (!MouseToCell(info->CursorPos.x, info->CursorPos.y, c, r)) {
      // A result other than 0 tells the application not to show the hint.
      Message.Result = 1;
      return;
    }
    info->HintStr = CellHint(c, r);
    // The hint stays valid while the mouse is inside this rectangle, which covers a whole block.
    info->CursorRect = CellRect(c, r);
    Message.Result = info->HintStr.empty() ? 1 : 0;
    return;
  }
  TStringGrid::Dispatch(Message);
}

// ---- Editing -------------------------------------------------------------------------------

bool TAdvStringGrid::AskCanEdit(int ACol, int ARow) {
  bool can = true;
  if (OnCanEditCell) OnCanEditCell(this, ARow, ACol, can);
  return can;
}

TEditorType TAdvStringGrid::AskEditorType(int ACol, int ARow) {
  TEditorType t = edNormal;
  if (OnGetEditorType) OnGetEditorType(this, ACol, ARow, t);
  return t;
}

void TAdvStringGrid::BeginEdit(int ACol, int ARow) {
  int bc, br;
  // An edit is recorded for the first cell of a block, where the text lives, whichever of its
  // cells is current. The text saved here is what Esc or a failed validation restores.
  model_->BaseCell(ACol, ARow, bc, br);
  editCol_ = bc;
  editRow_ = br;
  editOriginal_ = model_->Cells(bc, br);
  editModified_ = false;
}

// Decides whether the base grid may show its in-place editor, and starts the edit as a side
// effect. The answer is kept for the cell until a move, a finished edit or a shape change clears
// it, so the handlers are asked once and not on every query.
bool TAdvStringGrid::CanEditShow() {
  if (!TStringGrid::CanEditShow()) return false;
  int c = Col(), r = Row();
  if (c < 0 || r < FixedRows() || TCustomGrid::Col() < FixedCols()) return false;
  int bc, br;
  model_->BaseCell(c, r, bc, br);
  // Asked once per cell: the base grid asks several times while it places its editor.
  if (bc == askCol_ && br == askRow_) return askResult_;
  // Has to come before the cell is remembered below, because FinishEdit clears that memory.
  if (EditActive() && (bc != editCol_ || br != editRow_)) FinishEdit();
  askCol_ = bc;
  askRow_ = br;
  // No is noted before the handlers run, so a query arriving while they work gets a refusal
  // instead of asking them again.
  askResult_ = false;
  if (!AskCanEdit(c, r)) return false;
  // The list is emptied before the editor type is asked for, so entries of the cell edited before
  // cannot turn up in this one.
  comboItems_.clear();
  editorType_ = AskEditorType(c, r);
  BeginEdit(c, r);
  if (editorType_ == edComboList || editorType_ == edComboEdit) {
    ShowCombo();
    // The drop-down list takes the place of the in-place editor, so the base grid is told no, and
    // askResult_ stays false for its further queries.
    return false;
  }
  askResult_ = true;
  return true;
}

bool TAdvStringGrid::CanEditAcceptKey(char Key) {
  if (!TStringGrid::CanEditAcceptKey(Key)) return false;
  // Control characters such as Backspace pass for every editor type. The cast keeps characters
  // above 127 from counting as negative and slipping through here.
  if (static_cast<unsigned char>(Key) < 32) return true;
  switch (editorType_) {
    case edNumeric:
      return (Key >= '0' && Key <= '9') || Key == '-';
    // Comma and dot are both accepted beside the configured separator. Characters are judged one
    // at a time, not by their place in the number.
    case edFloat:
      return (Key >= '0' && Key <= '9') || Key == '-' || Key == DecimalSeparator || Key == ',' || Key == '.';
    default:
      return true;
  }
}

AnsiString TAdvStringGrid::GetEditText(int ACol, int ARow) {
  int c = RealCol(ACol);
  return c < 0 ? AnsiString() : model_->Cells(c, ARow);
}

void TAdvStringGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  int c = RealCol(ACol);
  if (c < 0 || finishing_) return;
  int bc, br;
  model_->BaseCell(c, ARow, bc, br);
  // Unchanged text starts no edit and raises no event, so merely showing the editor does not mark
  // the cell as modified.
  if (model_->Cells(bc, br) == Value) return;
  // Must run before the write below, as it saves the cell's current text as the one to go back to.
  if (!EditActive() || bc != editCol_ || br != editRow_) BeginEdit(c, ARow);
  finishing_ = true;  // the model's change must not re-read the editor
  try {
    model_->SetCells(bc, br, Value);
  } catch (...) {
    finishing_ = false;
    throw;
  }
  finishing_ = false;
  editModified_ = true;
  if (OnSetEditText) OnSetEditText(this, c, ARow, Value);
}

// Closes the open edit: a changed text is validated, stored or taken back, and reported through
// OnEditingDone. The edit's position is copied and cleared first, so handlers called from here see
// no open edit, and finishing_ stops them from entering again. An unmodified edit closes without
// validation or event.
void TAdvStringGrid::FinishEdit() {
  if (!EditActive() || finishing_) return;
  finishing_ = true;
  int c = editCol_, r = editRow_;
  bool modified = editModified_;
  editCol_ = editRow_ = -1;
  editModified_ = false;
  try {
    if (combo_ && combo_->Visible()) combo_->Hide();
    // Rows may have been removed since the edit began; the text of a row that is gone is not
    // validated.
    if (modified && r < model_->RowCount()) {
      AnsiString value = model_->Cells(c, r);
      bool valid = true;
      // Takes the column before the row, unlike most handlers here. The handler may correct the
      // value in place; a refusal brings back the text from before the edit.
      if (OnCellValidate) OnCellValidate(this, c, r, value, valid);
      AnsiString stored = valid ? value : editOriginal_;
      model_->SetCells(c, r, stored);
      // The editor still over the cell shows what was stored.
      if (inplaceEdit_ && inplaceCol_ >= 0 && inplaceRow_ == r && RealCol(inplaceCol_) >= 0) {
        int ic, ir;
        model_->BaseCell(RealCol(inplaceCol_), inplaceRow_, ic, ir);
        // The text is compared first so that an editor already showing the stored value is left
        // alone. A SetEditText call that this sets off returns at once, because finishing_ is
        // still set.
        if (ic == c && ir == r && inplaceEdit_->GetText() != stored) inplaceEdit_->SetText(stored);
      }
      if (OnEditingDone) OnEditingDone(this);
    }
  } catch (...) {
    finishing_ = false;
    throw;
  }
  finishing_ = false;
  editorType_ = edNormal;
  askCol_ = askRow_ = -1;
  Invalidate();
}

void TAdvStringGrid::HideEditor() {
  FinishEdit();
  TStringGrid::HideEditor();
  // FinishEdit returns early when no edit was open, so the remembered answer is cleared here as
  // well.
  askCol_ = askRow_ = -1;
}

void TAdvStringGrid::DoExit() {
  // Focus going to our own drop-down list is no exit.
  if (!(combo_ && combo_->Visible())) FinishEdit();
  TStringGrid::DoExit();
}

bool TAdvStringGrid::SelectCell(int ACol, int ARow) {
  int c = RealCol(ACol);
  if (EditActive()) {
    int bc, br;
    model_->BaseCell(c, ARow, bc, br);
    // Moving between cells of the same block keeps the edit open, as they share one text.
    if (bc != editCol_ || br != editRow_) {
      UpdateText();  // the editor's last text first
      FinishEdit();
    }
  }
  // Coming back to a cell asks the handlers again, since their answer may have changed in the
  // meantime.
  askCol_ = askRow_ = -1;
  bool can = CanSelectCell(c, ARow);
  // This runs before the base grid moves, so Col and Row still name the cell being left.
  if (can && HandleAllocated()) {
    // A block is painted as one cell: both the block left and the one entered change look.
    InvalidateBlock(Col(), Row());
    InvalidateBlock(c, ARow);
  }
  return can;
}

bool TAdvStringGrid::CanSelectCell(int ACol, int ARow) {
  if (ACol < 0 || ACol >= model_->ColCount() || ARow < 0 || ARow >= model_->RowCount()) return false;
  int bc, br;
  // The handler is asked about the first cell of a block, so the block answers the same from
  // whichever side it is entered.
  model_->BaseCell(ACol, ARow, bc, br);
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, bc, br, can);
  return can;
}

void TAdvStringGrid::InvalidateBlock(int ACol, int ARow) {
  if (!HandleAllocated() || ACol < 0 || ARow < 0 || ARow >= model_->RowCount()) return;
  TRect r = CellRect(ACol, ARow);
  if (IsRectEmpty(&r)) return;
  // With the grid line right and below, as the base grid's own cell repaint.
  r.right += GridLineWidth();
  r.bottom += GridLineWidth();
  ::InvalidateRect(Handle(), &r, FALSE);
}

void TAdvStringGrid::CommitEdit() {
  // Hands the editor's current text to the model before FinishEdit validates; in the other order
  // the validation would see an older text.
  if (inplaceEdit_ && EditorMode()) UpdateText();
  FinishEdit();
}

void TAdvStringGrid::FocusFound(int ACol, int ARow) {
  CommitEdit();
  int d = DisplayCol(ACol);
  if (d >= 0) FocusCell(d, ARow, true);
}

// Moves to the next cell that accepts the cursor, along the row or down the column depending on
// advanceDirection_, and at the end of a line goes on with the next one. At the last cell it
// returns false and does not start over. Fixed cells are left out.
bool TAdvStringGrid::Advance(bool Back) {
  const int cols = TCustomGrid::ColCount(), rows = TCustomGrid::RowCount();
  const int firstCol = FixedCols(), firstRow = FixedRows();
  if (cols <= firstCol || rows <= firstRow) return false;
  const bool byRows = advanceDirection_ == adLeftRight;
  const TCellBlock b = model_->CellSpan(Col(), Row());
  // Positions in the walking order: display column and row, the inner index first.
  int d, r;
  // The walk starts from the far edge of the current block, so its other cells in that line need
  // no visiting.
  if (byRows) {
    d = DisplayCol(Back ? b.Left : b.Right);
    r = Row();
  } else {
    d = TCustomGrid::Col();
    r = Back ? b.Top : b.Bottom;
  }
  auto step = [&]() {
    int& inner = byRows ? d : r;
    int& outer = byRows ? r : d;
    const int innerFirst = byRows ? firstCol : firstRow, innerEnd = byRows ? cols : rows;
    const int outerFirst = byRows ? firstRow : firstCol, outerEnd = byRows ? rows : cols;
    inner += Back ? -1 : 1;
    // With 4 display columns, the first of them fixed, a forward step from column 3 of row 2
    // leaves the line and lands on column 1 of row 3.
    if (inner < innerFirst || inner >= innerEnd) {
      outer += Back ? -1 : 1;
      if (outer < outerFirst || outer >= outerEnd) return false;
      inner = Back ? innerEnd - 1 : innerFirst;
    }
    return true;
  };
  while (step()) {
    const int c = RealCol(d);
    // A block is entered once, at its first cell, and the block left is not entered again.
    if (c < 0 || !model_->IsBaseCell(c, r) || b.Contains(c, r)) continue;
    if (CanSelectCell(c, r)) {
      FocusFound(c, r);
      return true;
    }
  }
  return false;
}

// Moves one arrow step within the current row or column, passing over cells that refuse the
// cursor. Unlike Advance it does not go on to the next line: at the edge it returns false.
bool TAdvStringGrid::WalkTo(Word Key) {
  const TCellBlock b = model_->CellSpan(Col(), Row());
  const bool horizontal = Key == VK_LEFT || Key == VK_RIGHT;
  const int dir = Key == VK_LEFT || Key == VK_UP ? -1 : 1;
  if (horizontal) {
    const int r = Row();
    for (int d = DisplayCol(dir < 0 ? b.Left : b.Right) + dir;
         d >= FixedCols() && d < TCustomGrid::ColCount(); d += dir) {
      const int c = RealCol(d);
      if (c < 0 || b.Contains(c, r) || !CanSelectCell(c, r)) continue;
      // A block entered from the right puts the cursor on its leftmost column, the same place as
      // when entered from the left. Up and down keep the current column instead.
      FocusFound(model_->CellSpan(c, r).Left, r);
      return true;
    }
    return false;
  }
  const int c = Col();
  for (int r = (dir < 0 ? b.Top : b.Bottom) + dir; r >= FixedRows() && r < RowCount(); r += dir) {
    if (b.Contains(c, r) || !CanSelectCell(c, r)) continue;
    FocusFound(c, r);
    return true;
  }
  return false;
}

void TAdvStringGrid::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);  // OnKeyDown first; a swallowed key ends here
  if (Key == 0) return;
  if (homeEndColumns_ && (Key == VK_HOME || Key == VK_END) && !Shift.Contains(ssCtrl)) {
    // The jump ends the edit first; the target is the first column that is not fixed, or the last
    // one shown, in the same row.
    FinishEdit();
    FocusCell(Key == VK_HOME ? FixedCols() : TCustomGrid::ColCount() - 1, Row(), true);
    Key = 0;
    return;
  }
  const bool ctrlAlt = Shift.Contains(ssCtrl) || Shift.Contains(ssAlt);
  if (Key == VK_TAB && !ctrlAlt) {
    // Tab walks the cells as Enter does (Shift+Tab back); the sheet keeps the focus.
    Advance(Shift.Contains(ssShift));
    Key = 0;
    return;
  }
  if ((Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) && !ctrlAlt &&
      !Shift.Contains(ssShift)) {
    // Cells that refuse the cursor are stepped over; with none beyond, the cursor stays.
    WalkTo(Key);
    Key = 0;
    return;
  }
  if (Key == VK_ESCAPE && EditActive()) {
    // Esc takes the edit back.
    finishing_ = true;
    // The original text goes back without validation. While finishing_ is set, the change in the
    // model does not make the editor reload, and setting the editor's text does not begin a new
    // edit.
    model_->SetCells(editCol_, editRow_, editOriginal_);
    if (inplaceEdit_ && inplaceEdit_->GetText() != editOriginal_) inplaceEdit_->SetText(editOriginal_);
    finishing_ = false;
    editModified_ = false;
    editCol_ = editRow_ = -1;
  }
  // OnKeyDown was already raised at the top, and the base class would raise it a second time for
  // the same key.
  SetAside<TKeyEvent> aside(OnKeyDown);
  TStringGrid::KeyDown(Key, Shift);
}

void TAdvStringGrid::KeyPress(char& Key) {
  TWinControl::KeyPress(Key);  // OnKeyPress first
  if (Key == 0) return;
  if (Key == '\r' && advanceOnEnter_) {
    // The text is stored even when Advance finds no further cell. Clearing the key keeps the base
    // grid from treating Enter in its own way.
    CommitEdit();
    Advance();
    Key = 0;
    return;
  }
  SetAside<TKeyPressEvent> aside(OnKeyPress);
  TStringGrid::KeyPress(Key);
}

void TAdvStringGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TStringGrid::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !OnClickCell) return;
  int c, r;
  // Reports the cell under the mouse at release, which may differ from the one pressed, and passes
  // the row before the column.
  if (MouseToCell(X, Y, c, r)) OnClickCell(this, r, c);
}

TInplaceEdit* TAdvStringGrid::CreateEditor() { return new TAdvInplaceEdit(this); }

void TAdvInplaceEdit::BoundsChanged() {
  // The base grid places its editor over a single cell; here it is stretched to the whole block.
  // Resizing the window leads back into this method, and placing_ ends that loop.
  if (!placing_ && HandleAllocated() && adv_->RealCol(adv_->TCustomGrid::Col()) >= 0) {
    TRect cell = adv_->TCustomGrid::CellRect(adv_->TCustomGrid::Col(), adv_->Row());
    TRect want = IsRectEmpty(&cell) ? cell : adv_->BlockRect(adv_->Col(), adv_->Row(), cell);
    if (!IsRectEmpty(&want) && !(want == BoundsRect())) {
      placing_ = true;
      left_ = want.left;
      top_ = want.top;
      width_ = RectWidth(want);
      height_ = RectHeight(want);
      SetWindowPos(handle_, HWND_TOP, want.left, want.top, width_, height_, SWP_NOACTIVATE);
      placing_ = false;
    }
  }
  TInplaceEdit::BoundsChanged();
}

// ---- Drop-down list editor -------------------------------------------------------------------

TAdvComboEditor* TAdvStringGrid::ComboEditor() const {
  return combo_ && combo_->Visible() && EditActive() ? combo_ : nullptr;
}

void TAdvStringGrid::ShowCombo() {
  if (!combo_) {
    // Created on the first use and then kept for later cells; the grid is its owner.
    combo_ = new TAdvComboEditor(this);
    combo_->SetParent(this);
  }
  TRect r = CellRect(editCol_, editRow_);
  combo_->SetItems(comboItems_);
  // The height of a combo box window includes its opened list, so 160 pixels are added for the
  // list below the cell.
  combo_->SetBounds(r.left, r.top, RectWidth(r), RectHeight(r) + 160);
  AnsiString text = model_->Cells(editCol_, editRow_);
  auto it = std::find(comboItems_.begin(), comboItems_.end(), text);
  combo_->Show();
  // Text that is not in the list leaves nothing selected, and the cell keeps it until the user
  // picks an entry.
  combo_->SetItemIndex(it == comboItems_.end() ? -1 : static_cast<int>(it - comboItems_.begin()));
  combo_->BringToFront();
  // Takes the focus only from the grid or its own editor, so showing the list does not pull it
  // away from another control.
  if (Focused() || (inplaceEdit_ && inplaceEdit_->Focused())) combo_->SetFocus();
}

TAdvComboEditor::TAdvComboEditor(TAdvStringGrid* Grid) : TWinControl(Grid), grid_(Grid) {
  visible_ = false;
  tabStop_ = false;
}

void TAdvComboEditor::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, L"COMBOBOX");
  Params.Style |= WS_VSCROLL | CBS_DROPDOWNLIST;
}

void TAdvComboEditor::CreateWnd() {
  TWinControl::CreateWnd();
  // A new window starts with an empty list; the entries are kept in items_ and filled in again
  // here.
  SetItems(items_);
}

void TAdvComboEditor::SetItems(const std::vector<AnsiString>& Items) {
  items_ = Items;
  if (!HandleAllocated()) return;
  SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
  for (const AnsiString& s : items_) {
    WideString w = AnsiToWide(s);
    std::wstring ws(w.begin(), w.end());
    SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ws.c_str()));
  }
}

int TAdvComboEditor::ItemIndex() { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void TAdvComboEditor::SetItemIndex(int v) { SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(v), 0); }

AnsiString TAdvComboEditor::Text() {
  int i = ItemIndex();
  // The selected index is looked up in items_, which works while the window keeps the entries in
  // the order they were added. A sorting combo style would break this.
  return i >= 0 && i < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(i)] : AnsiString();
}

bool TAdvComboEditor::DroppedDown() {
  return HandleAllocated() && SendMessageW(handle_, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TAdvComboEditor::Dispatch(TMessage& Message) {
  // Sent whenever the user changes the selection, so the choice reaches the model at once.
  // Validation waits for FinishEdit, which sees editModified_.
  if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == CBN_SELCHANGE) {
    if (grid_->EditActive()) {
      AnsiString text = Text();
      if (grid_->model_->Cells(grid_->editCol_, grid_->editRow_) != text) {
        grid_->finishing_ = true;
        grid_->model_->SetCells(grid_->editCol_, grid_->editRow_, text);
        grid_->finishing_ = false;
        grid_->editModified_ = true;
      }
    }
    Message.Result = 0;
    return;
  }
  if (Message.Msg == WM_GETDLGCODE) {
    // Claims Tab, Enter, Esc and the arrows, which dialog handling would otherwise take before
    // KeyDown sees them.
    Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    return;
  }
  TWinControl::Dispatch(Message);
}

void TAdvComboEditor::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key != VK_RETURN && Key != VK_ESCAPE && Key != VK_TAB) return;
  bool dropped = SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
  if (dropped && Key != VK_TAB) return;  // the list closes first
  // The key belongs to the grid: the list closes and the grid handles it as its own.
  Word k = Key;
  Key = 0;
  // The old text is restored here and the edit marked unmodified, so closing it later calls no
  // validation.
  if (k == VK_ESCAPE && grid_->EditActive()) {
    grid_->finishing_ = true;
    grid_->model_->SetCells(grid_->editCol_, grid_->editRow_, grid_->editOriginal_);
    grid_->finishing_ = false;
    grid_->editModified_ = false;
  }
  // The focus goes to the grid while the list is still visible, so the place it moves to is not
  // left to the hiding of the window.
  grid_->SetFocus();
  Hide();
  grid_->Perform(WM_KEYDOWN, k, 0);
  // A key message sent directly produces no character message of its own, and the grid moves on
  // Enter in KeyPress, so that one is sent too.
  if (k == VK_RETURN) grid_->Perform(WM_CHAR, '\r', 0);
}

// ---- Printing ------------------------------------------------------------------------------

namespace {

// One header or footer line: the items of the left, centre and right position.
struct PrintItems {
  AnsiString Left, Center, Right;
  bool Empty() const { return Left.empty() && Center.empty() && Right.empty(); }
  // Adds a text to its slot, or does nothing when the position belongs to the other edge of the
  // page. Callers can therefore offer each item to both header and footer. Items sharing a slot
  // stand in the order of the calls, two blanks apart.
  void Put(TPrintPosition pos, const AnsiString& text, bool top) {
    if (text.empty()) return;
    AnsiString* slot = nullptr;
    if (top) {
      if (pos == ppTopLeft) slot = &Left;
      if (pos == ppTopCenter) slot = &Center;
      if (pos == ppTopRight) slot = &Right;
    } else {
      if (pos == ppBottomLeft) slot = &Left;
      if (pos == ppBottomCenter) slot = &Center;
      if (pos == ppBottomRight) slot = &Right;
    }
    if (!slot) return;
    if (!slot->empty()) *slot += "  ";
    *slot += text;
  }
};

}  // namespace

namespace {

// Cell fills of one print, one brush a colour.
struct SolidBrushes {
  std::vector<std::pair<COLORREF, HBRUSH>> brushes;
  ~SolidBrushes() {
    for (auto& b : brushes) DeleteObject(b.second);
  }
  // A linear search is enough for the few colours of a print. The brushes belong to this object
  // and are deleted with it.
  HBRUSH Get(COLORREF c) {
    for (auto& b : brushes)
      if (b.first == c) return b.second;
    brushes.emplace_back(c, CreateSolidBrush(c));
    return brushes.back().second;
  }
};

bool SameFont(const TFont& a, const TFont& b) {
  return a.Height() == b.Height() && a.Color() == b.Color() && a.Style() == b.Style() &&
         a.PixelsPerInch() == b.PixelsPerInch() && a.Charset() == b.Charset() && a.Name() == b.Name() &&
         a.Pitch() == b.Pitch() && a.Orientation() == b.Orientation();
}

}  // namespace

AnsiString TAdvStringGrid::PrintText(int ACol, int ARow) {
  AnsiString text = model_->Cells(ACol, ARow);
  // Print asks for a text when it measures the rows and again when it draws, so the handler should
  // give the same answer each time; otherwise the row height will not suit the text.
  if (OnGetCellPrintText) OnGetCellPrintText(this, ARow, ACol, text);
  return text;
}

// Prints in two phases: first all column widths, row heights and page breaks are worked out in
// device pixels, then the pages are drawn from them. The total page count is therefore known
// before the first page carries its number.
void TAdvStringGrid::Print() {
  FinishEdit();
  TPrinter* printer = Printer();
  TPrintSettings& ps = printSettings_;
  printer->SetOrientation(ps.Orientation);
  printer->SetTitle(ps.JobName.empty() ? ps.Title : ps.JobName);

  int screenDpi = graphics::ScreenPixelsPerInch();
  int dpiX = printer->PixelsPerInchX(), dpiY = printer->PixelsPerInchY();
  int pageW = printer->PageWidth(), pageH = printer->PageHeight();
  auto sx = [&](int v) { return MulDiv(v, dpiX, screenDpi); };
  auto sy = [&](int v) { return MulDiv(v, dpiY, screenDpi); };
  // The sizes are in millimetres: 254 tenths make an inch, so 10 at 600 dpi becomes 236 pixels.
  int marginL = MulDiv(ps.LeftSize * 10, dpiX, 254);
  int marginR = MulDiv(ps.RightSize * 10, dpiX, 254);

  // The printed columns: every shown column, in order.
  std::vector<int> cols;
  // From here on most loops use indices into this list, which also index widths; the model and the
  // handlers need the real column found through it.
  for (int c = 0; c < model_->ColCount(); ++c)
    if (!model_->IsHiddenColumn(c)) cols.push_back(c);
  int rows = model_->RowCount();
  // Leaves before BeginDoc, so an empty sheet starts no print job.
  if (cols.empty() || rows == 0) return;
  int fixedCols = std::min<int>(FixedCols(), static_cast<int>(cols.size()));
  int fixedRows = std::min(FixedRows(), rows);

  // Scale: the sheet's own size, or smaller to fit the page when allowed.
  int avail = pageW - marginL - marginR;
  int sheetW = 0;
  for (int c : cols) sheetW += sx(ColWidths(c) + ps.ColumnSpacing);
  double scale = 1.0;
  if (ps.FitToPage && sheetW > avail && avail > 0) {
    bool allow = true;
    if (OnFitToPage) OnFitToPage(this, allow);
    // A sheet of 3000 pixels on 2400 available gives 0.8, which also shrinks fonts and minimum row
    // heights. The sheet is not enlarged, and the handler can refuse the shrinking.
    if (allow) scale = static_cast<double>(avail) / sheetW;
  }
  auto scaled = [scale](int v) { return static_cast<int>(v * scale + 0.5); };

  std::vector<int> widths;
  for (int c : cols) widths.push_back(scaled(sx(ColWidths(c) + ps.ColumnSpacing)));

  // Fonts of the print, in screen pixels scaled to the device by the renderer.
  TFont cellFont, fixedFont;
  cellFont.Assign(ps.UseDisplayFont ? *Font() : ps.Font);
  fixedFont.Assign(ps.UseDisplayFont ? *Font() : ps.FixedFont);
  for (TFont* f : {&cellFont, &fixedFont}) {
    f->SetPixelsPerInch(screenDpi);
    // Font heights are cut towards zero, -11 at 0.8 giving -8, so rounding does not make the text
    // larger than the scaled cell.
    if (scale != 1.0) f->SetHeight(static_cast<int>(f->Height() * scale));
  }

  // Row heights; in multi-line mode a row grows to the tallest text of its cells.
  TPrintFonts fonts;
  SolidBrushes brushes;
  // A memory DC measures as the screen does without asking the display for every word.
  HDC measureDC = CreateCompatibleDC(nullptr);
  const int measureDpi = GetDeviceCaps(measureDC, LOGPIXELSY);
  std::vector<int> heights(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    int h = scaled(sy(TCustomGrid::RowHeights(r) + ps.RowSpacing));
    if (multiLineCells_ || wordWrap_) {
      for (size_t i = 0; i < cols.size(); ++i) {
        int c = cols[i];
        // The later cells of a block have no text of their own, and a block over several rows must
        // not stretch its first row alone; such blocks are handled after this loop.
        if (!model_->IsBaseCell(c, r) || model_->CellSpan(c, r).SpanY() > 1) continue;
        AnsiString text = PrintText(c, r);
        if (text.empty()) continue;
        TCellBlock b = model_->CellSpan(c, r);
        int w = 0;
        // A cell merged across columns may use their combined width, so the printed widths up to
        // the block's right edge are added.
        for (size_t j = i; j < cols.size() && cols[j] <= b.Right; ++j) w += widths[j];
        THtmlLayout l;
        TFont* f = (r < fixedRows || static_cast<int>(i) < fixedCols) ? &fixedFont : &cellFont;
        // Measured at the screen's resolution, scaled like the widths.
        int wScreen = MulDiv(w, screenDpi, dpiX) - 4;
        const bool html = enableHTML_ && IsHtmlText(text);
        if (PlainLine line;
            !html && line.Measure(measureDC, fonts.Get(f, measureDpi), text, wordWrap_ ? wScreen : 0)) {
          h = std::max(h, sy(line.height + 4));
          continue;
        }
        if (html)
          l.Build(measureDC, text, f, wScreen, wordWrap_);
        else
          l.BuildPlain(measureDC, text, f, wScreen, wordWrap_);
        h = std::max(h, sy(l.Height() + 4));
      }
    }
    heights[static_cast<size_t>(r)] = h;
  }
  // Blocks over several rows: their last row takes what their text needs beyond them.
  if (multiLineCells_ || wordWrap_) {
    for (const TCellBlock& b : model_->MergedBlocks()) {
      if (b.SpanY() < 2 || model_->IsHiddenColumn(b.Left)) continue;
      AnsiString text = PrintText(b.Left, b.Top);
      if (text.empty()) continue;
      int w = 0;
      for (size_t j = 0; j < cols.size(); ++j)
        if (cols[j] >= b.Left && cols[j] <= b.Right) w += widths[j];
      THtmlLayout l;
      int wScreen = MulDiv(w, screenDpi, dpiX) - 4;
      if (enableHTML_ && IsHtmlText(text))
        l.Build(measureDC, text, &cellFont, wScreen, wordWrap_);
      else
        l.BuildPlain(measureDC, text, &cellFont, wScreen, wordWrap_);
      int need = sy(l.Height() + 4), have = 0;
      for (int r = b.Top; r <= b.Bottom && r < rows; ++r) have += heights[static_cast<size_t>(r)];
      // A block needing 200 over rows that total 150 adds 50 to its last row. The heights are read
      // anew for each block, so growth caused by an earlier one counts.
      if (need > have && b.Bottom < rows) heights[static_cast<size_t>(b.Bottom)] += need - have;
    }
  }
  DeleteDC(measureDC);

  // Header and footer.
  TDateTime now = Now();
  PrintItems top, bottom;
  // The title comes first, so in a shared position it stands before the time, the page number and
  // the date added for each page.
  top.Put(ps.TitlePosition, ps.Title, true);
  bottom.Put(ps.TitlePosition, ps.Title, false);
  AnsiString timeText = ps.TimePosition != ppNone ? FormatDateTime("hh:nn", now) : AnsiString();
  AnsiString dateText = ps.DatePosition != ppNone ? FormatDateTime(ps.DateFormat, now) : AnsiString();
  auto headerHeight = [&](TFont* f) {
    HDC dc = GetDC(nullptr);
    THtmlLayout l;
    l.BuildPlain(dc, "Ag", f, 0, false);
    ReleaseDC(nullptr, dc);
    return sy(l.Height());
  };
  auto isTop = [](TPrintPosition p) { return p == ppTopLeft || p == ppTopCenter || p == ppTopRight; };
  auto isBottom = [](TPrintPosition p) {
    return p == ppBottomLeft || p == ppBottomCenter || p == ppBottomRight;
  };
  // The space is reserved by position and not by text, because the page number text exists only
  // once the pages are counted.
  bool anyTop =
      isTop(ps.TitlePosition) || isTop(ps.TimePosition) || isTop(ps.DatePosition) || isTop(ps.PagePosition);
  bool anyBottom = isBottom(ps.TitlePosition) || isBottom(ps.TimePosition) || isBottom(ps.DatePosition) ||
                   isBottom(ps.PagePosition);
  int headerH = (anyTop ? headerHeight(&ps.HeaderFont) + sy(ps.TitleSpacing) : 0) +
                MulDiv(ps.HeaderSize * 10, dpiY, 254);
  int footerH = (anyBottom ? headerHeight(&ps.FooterFont) : 0) + MulDiv(ps.FooterSize * 10, dpiY, 254);

  // Pages: column groups across, row groups down; fixed rows and columns repeated.
  int fixedW = 0, fixedH = 0;
  if (ps.RepeatFixedCols)
    for (int i = 0; i < fixedCols; ++i) fixedW += widths[static_cast<size_t>(i)];
  if (ps.RepeatFixedRows)
    for (int r = 0; r < fixedRows; ++r) fixedH += heights[static_cast<size_t>(r)];
  std::vector<std::pair<int, int>> colGroups, rowGroups;  // [first, last] indices
  {
    int i = 0, n = static_cast<int>(cols.size());
    while (i < n) {
      // The first group holds the fixed columns itself; later groups start with their width
      // already used. With 100 available and widths 20 (fixed), 50, 40 and 30, the groups are
      // 20+50 and, with the fixed column repeated, 20+40+30.
      int first = i, w = (i > 0 && ps.RepeatFixedCols && i >= fixedCols) ? fixedW : 0;
      do {
        // At least one column is taken before the width is tested, so a column wider than the page
        // still gets its own group and the loop moves on. Rows below follow the same scheme.
        w += widths[static_cast<size_t>(i)];
        ++i;
      } while (i < n && w + widths[static_cast<size_t>(i)] <= avail);
      colGroups.emplace_back(first, i - 1);
    }
    int availH = pageH - headerH - footerH;
    int r = 0;
    while (r < rows) {
      int first = r, h = (r > 0 && ps.RepeatFixedRows && r >= fixedRows) ? fixedH : 0;
      do {
        h += heights[static_cast<size_t>(r)];
        ++r;
      } while (r < rows && h + heights[static_cast<size_t>(r)] <= availH);
      rowGroups.emplace_back(first, r - 1);
    }
  }
  int pageCount = static_cast<int>(colGroups.size() * rowGroups.size());

  printer->BeginDoc();
  try {
    TCanvas* cv = printer->Canvas();
    int pageNo = 0;
    // Pages run down all the rows for one group of columns before the next group begins.
    for (const auto& cg : colGroups) {
      for (const auto& rg : rowGroups) {
        if (pageNo > 0) printer->NewPage();
        ++pageNo;
        HDC dc = cv->Handle();
        // Header and footer of this page.
        PrintItems t = top, b = bottom;
        AnsiString pageText = ps.PagePrefix + IntToStr(pageNo) + ps.PageNumSep + IntToStr(pageCount);
        t.Put(ps.TimePosition, timeText, true);
        b.Put(ps.TimePosition, timeText, false);
        t.Put(ps.PagePosition, pageText, true);
        b.Put(ps.PagePosition, pageText, false);
        t.Put(ps.DatePosition, dateText, true);
        b.Put(ps.DatePosition, dateText, false);
        auto drawItems = [&](const PrintItems& items, TFont* f, int y0, int h) {
          TRect area = Rect(marginL, y0, pageW - marginR, y0 + h);
          struct {
            const AnsiString* text;
            THtmlHAlign align;
          } parts[] = {{&items.Left, haLeft}, {&items.Center, haCenter}, {&items.Right, haRight}};
          for (auto& part : parts) {
            if (part.text->empty()) continue;
            THtmlLayout l;
            TFont font;
            font.Assign(*f);
            font.SetPixelsPerInch(screenDpi);
            l.BuildPlain(dc, *part.text, &font, 0, false);
            l.Draw(dc, area, part.align, vaTop);
          }
        };
        if (!t.Empty()) drawItems(t, &ps.HeaderFont, 0, headerH);
        if (!b.Empty()) drawItems(b, &ps.FooterFont, pageH - footerH, footerH);

        // The columns and rows of this page, repeated fixed ones first.
        std::vector<int> pcols, prows;
        // The same condition as in the grouping: when the group itself contains fixed columns,
        // repeating them would print them twice.
        if (ps.RepeatFixedCols && cg.first >= fixedCols)
          for (int i = 0; i < fixedCols; ++i) pcols.push_back(i);
        for (int i = cg.first; i <= cg.second; ++i) pcols.push_back(i);
        if (ps.RepeatFixedRows && rg.first >= fixedRows)
          for (int r = 0; r < fixedRows; ++r) prows.push_back(r);
        for (int r = rg.first; r <= rg.second; ++r) prows.push_back(r);
        // Both lists hold one edge more than there are cells, so entry i + 1 is the far edge of
        // cell i.
        std::vector<int> xs, ys;
        int tableW = 0;
        for (int i : pcols) tableW += widths[static_cast<size_t>(i)];
        int x = ps.Centered ? marginL + std::max(0, (avail - tableW) / 2) : marginL;
        for (int i : pcols) {
          xs.push_back(x);
          x += widths[static_cast<size_t>(i)];
        }
        xs.push_back(x);
        int y = headerH;
        for (int r : prows) {
          ys.push_back(y);
          y += heights[static_cast<size_t>(r)];
        }
        ys.push_back(y);

        int pen = std::max(1, dpiX / screenDpi);
        TFont want;
        TBrush wantBrush;
        // Kept for one page only: a block split by a page break is drawn once on every page it
        // touches, each time with its text.
        std::vector<TCellBlock> drawn;
        for (size_t ri = 0; ri < prows.size(); ++ri) {
          for (size_t ci = 0; ci < pcols.size(); ++ci) {
            int r = prows[ri], c = cols[static_cast<size_t>(pcols[ci])];
            TCellBlock blk = model_->CellSpan(c, r);
            bool isBlock = blk.SpanX() > 1 || blk.SpanY() > 1;
            if (isBlock && std::find(drawn.begin(), drawn.end(), blk) != drawn.end()) continue;
            // The block's extent over the columns and rows of this page.
            size_t ci2 = ci, ri2 = ri;
            while (ci2 + 1 < pcols.size() && cols[static_cast<size_t>(pcols[ci2 + 1])] <= blk.Right) ++ci2;
            while (ri2 + 1 < prows.size() && prows[ri2 + 1] <= blk.Bottom) ++ri2;
            if (isBlock) drawn.push_back(blk);
            TRect cell = Rect(xs[ci], ys[ri], xs[ci2 + 1], ys[ri2 + 1]);
            bool fixed = blk.Top < fixedRows || pcols[ci] < fixedCols;
            // Reset for every cell, since the colour handler may have changed the font for the one
            // before.
            want.Assign(fixed ? fixedFont : cellFont);
            TGridDrawState state;
            if (fixed) state.Include(gdFixed);
            CellColors(blk.Left, blk.Top, state, &wantBrush, &want, true);
            // Fonts and brushes made anew only when a cell asks for other ones.
            if (!SameFont(want, *cv->Font())) cv->Font()->Assign(want);
            const COLORREF fill = ColorToRGB(wantBrush.Color());
            // White is left to the paper, which saves a fill for each plain cell.
            if (fill != RGB(255, 255, 255) && wantBrush.Style() != bsClear)
              FillRect(dc, &cell, brushes.Get(fill));
            DrawCellText(cv, blk.Left, blk.Top, cell, PrintText(blk.Left, blk.Top), &fonts);
            if (ps.Borders != pbNoborder) {
              cv->Pen()->SetColor(clBlack);
              cv->Pen()->SetStyle(ps.BorderStyle);
              cv->Pen()->SetWidth(pen);
              // The empty brush keeps Rectangle from painting over the text just drawn. The edges
              // reach one pen width past the cell, so neighbouring borders fall on the same line
              // instead of doubling.
              HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
              ::Rectangle(dc, cell.left, cell.top, cell.right + pen, cell.bottom + pen);
              if (ps.Borders == pbDouble) {
                TRect in = cell;
                // The inner frame lies two pen widths inside the outer one, which leaves a gap one
                // pen wide between them.
                InflateRect(&in, -2 * pen, -2 * pen);
                ::Rectangle(dc, in.left, in.top, in.right + pen, in.bottom + pen);
              }
              SelectObject(dc, oldBrush);
            }
          }
        }
      }
    }
    printer->EndDoc();
  } catch (...) {
    // A failure while drawing, in a handler for example, cancels the job before the exception goes
    // on to the caller.
    if (printer->Printing()) printer->Abort();
    throw;
  }
}
