/*
 * Shows one button per mark plus a clearing button, and below them a line with the hint of the
 * hovered button. SetEntries takes the labels and RebuildButtons makes the buttons anew, each one
 * enlarging the strip as it is added. A click travels through DoButtonClick to the owner's
 * OnButtonClick, which can read the mark from the button's name with MarkOfButton. New entries
 * asked for during a click wait for a posted message, because rebuilding deletes the button still
 * at work. ShowButtonHint and PaintStatus share the stored status text, so a repaint brings back
 * the current hint.
 */
#include "grids/UDBClipPopup.h"

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Grids.h"

// ---- Geometry -------------------------------------------------------------------------------------

namespace dbclip {

namespace {
constexpr int kInset = 3;      // from the window's edge to the first button
constexpr int kFrameRoom = 6;  // the frame's and the insets' share of the width
constexpr int kBelowRows = 8;  // frame and gaps below the buttons, besides the status line
}  // namespace

TRect ButtonRect(int col, int row, int topBand) {
  // Column 2 in row 0 without a top band starts at x = 3 + 2 * 26 = 55 and y = 3.
  return Bounds(kInset + col * kButtonCell, topBand + kInset + row * kButtonCell, kButtonCell, kButtonCell);
}

TPoint StripSize(int highCol, int highRow, int topBand) {
  // The arguments are highest indexes, not counts, hence the + 1: highCol 2 and highRow 0 without
  // a band give 3 * 26 + 6 = 84 wide and 26 + 18 + 8 = 52 high.
  return Point((highCol + 1) * kButtonCell + kFrameRoom,
               topBand + (highRow + 1) * kButtonCell + kStatusLine + kBelowRows);
}

TRect StatusRect(int highRow, int width) {
  // For highRow 0 and width 84 the buttons take 26 pixels, so the filled area runs from (2, 31) to
  // (78, 46), 15 pixels high.
  const int a = (highRow + 1) * kButtonCell;
  return Rect(2, a + 5, width - 6, a + 20);
}

TRect StatusTextRect(int highRow, int width, int topBand) {
  TRect r = StatusRect(highRow, width);
  r.left += 2;
  OffsetRect(&r, 0, topBand);
  return r;
}

}  // namespace dbclip

// ---- TI_AssistButton --------------------------------------------------------------------------------

TI_AssistButton::TI_AssistButton(TWinControl* host) : TI_EditButton(host) { SetButtonStyle(1); }

void TI_AssistButton::PrepareCanvas(TCanvas* c, const TRect&) {
  const Byte st = EffectiveState();
  if (st == 1 || st == 2) c->Font()->SetColor(clHighlightText);
}

void TI_AssistButton::DrawContent(TCanvas* c, const TRect& rect) {
  // Both rectangles come relative to the button and are moved to where it is being drawn; the text
  // is then cut at the button's right edge.
  TRect glyph = CalcContentRect(), text = CalcGlyphAndTextRects();
  OffsetRect(&glyph, rect.left, rect.top);
  OffsetRect(&text, rect.left, rect.top);
  text.right = std::min<int>(text.right, rect.left + Width());
  // A bitmap left in the brush would win over the solid colour chosen below, so it is detached
  // first, and again after the fill so that a checker pattern does not reach the frames.
  c->Brush()->SetBitmap(nullptr);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(enabled_ && (state_ == 1 || state_ == 2) ? clHighlight : Color);
  if (!enabled_ && style_ == 1) SetCheckerBrush(c, static_cast<TColor>(0xE6E6E6), clBtnFace);
  if (useBackground_ && Buttons && !Buttons->Background()->Empty())
    c->CopyRect(rect, Buttons->Background()->Canvas(), GetBoundsRect());
  else
    c->FillRect(rect);
  c->Brush()->SetBitmap(nullptr);
  DrawFace(c, rect);
  DrawGlyph(c, glyph);
  if (!caption_.empty() && ShowCaption) DrawCaption(c, text);
}

void TI_AssistButton::DrawFace(TCanvas* c, const TRect& rect) {
  const Byte st = EffectiveState();
  // In states from 3 up the button gets no frame at all.
  if (st >= 3) return;
  TRect r = rect;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FrameRect(r);
  InflateRect(&r, -1, -1);
  c->Brush()->SetColor(clBtnShadow);
  c->FrameRect(r);
  // At design time a button at rest gets a third, inner frame in the shadow colour.
  if (st == 0 && control_ && control_->ComponentState().Contains(csDesigning)) {
    InflateRect(&r, -1, -1);
    c->FrameRect(r);
  }
}

namespace {
// Posted to the strip: make the buttons asked for during a click.
constexpr UINT kRebuildMessage = WM_APP + 1;
}  // namespace

// ---- TDBClipPopup ------------------------------------------------------------------------------------

TDBClipPopup::TDBClipPopup(TComponent* AOwner) : TI_ClipPopup(AOwner) {
  auto* host = dynamic_cast<TWinControl*>(AOwner);
  if (host) SetParent(host);
  SetPlacement(3);
  SetBorderKind(2);
  SetColor(clBtnFace);
  Font()->SetSize(8);
  TRect cell = Rect(0, 0, 0, 0);
  if (auto* grid = dynamic_cast<TCustomGrid*>(AOwner)) cell = grid->CellRect(0, 0);
  // Only a starting size: each added button sets the real one. An owner that is no grid leaves the
  // strip at (0, 0).
  SetBounds(cell.left, cell.bottom, 6, dbclip::kButtonCell);
}

int TDBClipPopup::MarkOfButton(TObject* button) {
  auto* b = dynamic_cast<TI_AssistButton*>(button);
  if (!b) return -2;
  // The comparison is case-sensitive, which keeps the clearing button "#goto" apart from the mark
  // buttons "#Goto0", "#Goto1" and so on.
  if (b->Name == "#goto") return -1;
  if (b->Name.size() > 5 && b->Name.compare(0, 5, "#Goto") == 0) {
    char* end = nullptr;
    const long k = std::strtol(b->Name.c_str() + 5, &end, 10);
    // The number must reach the end of the name: "#Goto12" gives 12, while "#Goto1x" and a
    // negative number fall through to -2.
    if (end && *end == 0 && k >= 0) return static_cast<int>(k);
  }
  return -2;
}

TI_EditButton* TDBClipPopup::ButtonOfMark(int mark) const {
  // The const is cast away only to reach Buttons(); the search changes nothing.
  TI_ClipPopup* self = const_cast<TDBClipPopup*>(this);
  for (int i = 0; i < self->Buttons()->GetCount(); ++i) {
    TI_EditButton* b = self->Buttons()->GetItem(i);
    if (MarkOfButton(b) == mark) return b;
  }
  return nullptr;
}

TI_AssistButton* TDBClipPopup::AddStripButton(const AnsiString& name, const char* glyph, int col, int row,
                                              const AnsiString& hint) {
  // The cast holds because the factory passed here makes a TI_AssistButton.
  auto* b = static_cast<TI_AssistButton*>(
      Buttons()->AddButton([](TWinControl* host) { return new TI_AssistButton(host); }));
  b->Name = name;
  const TRect r = dbclip::ButtonRect(col, row, NonClientBands().top);
  b->SetBoundsRect(Rect(r.left, r.top, RectWidth(r), RectHeight(r)));
  try {
    TBitmap picture;
    picture.LoadFromResourceName(GetModuleHandleW(nullptr), glyph);
    b->SetGlyph(&picture);
  } catch (const Exception&) {
    // A program without the picture gets a button without glyph.
  }
  b->Color = clWhite;
  b->SetLayout(2);
  b->SetCaptionFont(Font());
  b->Hint = hint;
  b->OnHover = [this](TObject* sender, bool leaving) { ShowButtonHint(sender, leaving); };
  b->OnClick = [this](TObject* sender) { DoButtonClick(sender); };
  // The highest column and row only grow here, so the strip fits every button added since
  // RebuildButtons set them to 0.
  highCol_ = std::max(highCol_, col);
  highRow_ = std::max(highRow_, row);
  const TPoint size = dbclip::StripSize(highCol_, highRow_, NonClientBands().top);
  ResizeKeepingPlace(size.x, size.y);
  return b;
}

void TDBClipPopup::SetEntries(const TStrings* labels, int high) {
  std::vector<AnsiString> entries;
  if (labels)
    for (int k = 0; k <= std::min(high, labels->Count() - 1); ++k) entries.push_back(labels->Strings(k));
  // The handler now running belongs to a button that a rebuild would delete. The labels are copied
  // and one message is posted; a further request before it arrives replaces the labels without
  // posting again, so the last one wins.
  if (clicking_ > 0 && HandleAllocated()) {
    pendingLabels_ = std::move(entries);
    if (!rebuildPending_) PostMessageW(handle_, kRebuildMessage, 0, 0);
    rebuildPending_ = true;
    return;
  }
  RebuildButtons(entries);
}

void TDBClipPopup::RebuildButtons(const std::vector<AnsiString>& labels) {
  // Clearing the flag first makes a rebuild message still in the queue do nothing when it arrives.
  rebuildPending_ = false;
  // The hint shown may belong to a button that is about to go.
  ShowButtonHint(nullptr, true);
  Buttons()->Clear();
  // Without this reset a strip with fewer marks would keep its old width.
  highCol_ = highRow_ = 0;
  AddStripButton("#goto", "I_DBQUERY", 0, 0, labels.empty() ? "Leer" : "Löschen");
  // Mark k sits in column k + 1, after the clearing button. Three labels use columns 0 to 3, which
  // makes the strip 4 * 26 + 6 = 110 wide.
  for (size_t k = 0; k < labels.size(); ++k)
    AddStripButton("#Goto" + std::to_string(k), "I_DBFIND", static_cast<int>(k) + 1, 0, labels[k]);
  Invalidate();
}

void TDBClipPopup::Dispatch(TMessage& m) {
  if (m.Msg == kRebuildMessage) {
    if (rebuildPending_) RebuildButtons(pendingLabels_);
    return;
  }
  TI_ClipPopup::Dispatch(m);
}

void TDBClipPopup::DoButtonClick(TObject* button) {
  if (!OnButtonClick) return;
  // A counter, not a flag, so that a click handled inside another does not end the outer one's
  // protection. It is also lowered when the handler throws, otherwise later entries would be
  // deferred without need.
  ++clicking_;
  try {
    OnButtonClick(button);
  } catch (...) {
    --clicking_;
    throw;
  }
  --clicking_;
}

void TDBClipPopup::ShowButtonHint(TObject* button, bool leaving) {
  auto* b = dynamic_cast<TI_EditButton*>(button);
  statusText_ = !leaving && b ? b->Hint : AnsiString();
  // With no button the line counts as enabled, so the grey text colour is used only for the hint
  // of a disabled button.
  statusEnabled_ = !b || b->Enabled();
  // Without a window the text is just kept, and the next Paint shows it.
  if (!HandleAllocated()) return;
  HDC dc = GetDC(handle_);
  PaintStatus(dc);
  ReleaseDC(handle_, dc);
}

void TDBClipPopup::PaintStatus(HDC dc) {
  const TRect fill = dbclip::StatusRect(highRow_, width_);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  // The fill comes before the test for empty text, since it is what erases the previous hint.
  FillRect(dc, &fill, brush);
  DeleteObject(brush);
  if (statusText_.empty()) return;
  TRect text = dbclip::StatusTextRect(highRow_, width_, NonClientBands().top);
  HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, statusEnabled_ ? ColorToRGB(Font()->Color()) : static_cast<COLORREF>(0xD5D5D5));
  // A label is data: an ampersand in it is shown, never taken as an accelerator.
  const WideString wide = AnsiToWide(statusText_);
  DrawTextW(dc, reinterpret_cast<const wchar_t*>(wide.c_str()), static_cast<int>(wide.size()), &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The strip's font must not stay selected in a device context that is given back.
  SelectObject(dc, oldFont);
}

void TDBClipPopup::Paint() {
  TI_ClipPopup::Paint();
  PaintStatus(Canvas()->Handle());
}

void TDBClipPopup::DrawFrame() {
  if (!handle_) return;
  // The frame lies outside the client area, so the window's own context is needed, with (0, 0) at
  // the window's corner.
  HDC dc = GetWindowDC(handle_);
  RECT wr{};
  GetWindowRect(handle_, &wr);
  TRect r{0, 0, RectWidth(wr), RectHeight(wr)};
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOPLEFT);
  InflateRect(&r, -1, -1);
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  DrawCaptionBar(dc);
  DrawSizeGrip(dc);
  // Together with the inset above this steps over the two-pixel frame, so the status edge lies
  // inside it.
  InflateRect(&r, -1, -1);
  TRect status{r.left, r.bottom - dbclip::kStatusLine, r.right, r.bottom};
  DrawEdge(dc, &status, BDR_SUNKENOUTER, BF_RECT);
  ReleaseDC(handle_, dc);
}

// Each key is swallowed, so the strip itself does nothing on the keyboard.
void TDBClipPopup::KeyDown(Word& key, TShiftState) { key = 0; }
