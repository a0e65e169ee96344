/*
 * Shows one month as a pop-up grid and lets keys, wheel, mouse and six buttons move or pick the
 * date. date_ is the leading state; month_ and selectedCell_ are derived from it and must change
 * with it, while hotCell_ follows the mouse. Font metrics feed layout_, which both painting and
 * hit testing use, so it has to be measured before the buttons are placed. Clicks on Confirm and
 * Cancel only record closeResult_; MouseUp reads it once the buttons have had the event and then
 * reports the close. A value of 100 means that nothing has been decided yet.
 */
#include "editctrls/UCalendar.h"

#include "editctrls/UEditToolsWin.h"
#include "editctrls/UMarkup.h"
#include "platform/rtl/DateUtils.h"
#include "platform/win/Resources.h"

namespace {

// A TColor keeps red in its low byte, so this is red 255, green 255, blue 239: a pale yellow.
constexpr TColor kCalendarColor = static_cast<TColor>(0xEFFFFF);
constexpr TColor kTodayColor = static_cast<TColor>(167);  // dark red
constexpr int kNavSize = 14, kCancelWidth = 17;

struct TButtonInfo {
  const char* Glyph;
  const char* Name;
  const char* Fallback;  // the caption of a program without the picture
};
// Indexed by the cb constants, as buttons_ is. The four navigation buttons must stay in front,
// because IsNavigation and the loops that run to 4 depend on it.
constexpr TButtonInfo kButtons[6] = {
    {"DC_BTNNEXT_2", "NextYear", ">>"}, {"DC_BTNPREV_2", "PrevYear", "<<"},
    {"DC_BTNNEXT_1", "NextMonth", ">"}, {"DC_BTNPREV_1", "PrevMonth", "<"},
    {"DC_BTNTODAY", "Confirm", ""},     {"DC_BTNCANCEL", "Cancel", "X"},
};

bool IsNavigation(int which) { return which <= cbPrevMonth; }

// Expects a navigation index; whatever is not one of the first three counts as a month back.
TCalendarStep NavigationStep(int which) {
  switch (which) {
    case cbNextYear:
      return TCalendarStep::YearForward;
    case cbPrevYear:
      return TCalendarStep::YearBack;
    case cbNextMonth:
      return TCalendarStep::MonthForward;
    default:
      return TCalendarStep::MonthBack;
  }
}

}  // namespace

// Builds the pop-up around today's date. An owner that is a window control also becomes the parent
// and has its hints switched off until RestoreParentHints runs; with another owner hintParent_ is
// not set here.
TDCCustomCalendar::TDCCustomCalendar(TComponent* owner)
    : TDCPopupWindow(owner), date_(::Date()), brushColor_(kCalendarColor) {
  if (auto* parent = dynamic_cast<TWinControl*>(owner)) {
    SetParent(parent);
    // The parent's hints would pop up over the calendar; they come back when it goes.
    hintParent_ = parent;
    parentShowHint_ = parent->ShowHint();
    parentParentShowHint_ = parent->ParentShowHint();
    parent->SetShowHint(false);
  }
  SetShowHint(false);
  SetPlacement(2);
  SetColor(brushColor_);
  month_ = CalendarMonthOf(date_);
  selectedCell_ = month_.CellOf(DayOf(date_));
  for (int i = 0; i < 6; ++i) {
    auto b = std::make_unique<TI_EditButton>(this);
    b->Name = kButtons[i].Name;
    b->SetButtonStyle(1);
    b->Color = clBtnFace;
    b->EventStyle = UEditTools::esNormal;
    // A program linked without these pictures still gets usable buttons. Confirm has an empty
    // fallback because UpdateConfirmCaption gives it its text in either case.
    try {
      b->GetGlyph()->LoadFromResourceName(GetModuleHandleW(nullptr), kButtons[i].Glyph);
      b->GetGlyph()->SetTransparent(true);
    } catch (const EResNotFound&) {
      b->SetCaption(kButtons[i].Fallback);
    }
    // i is captured by value, so each button keeps its own number after the loop has ended.
    b->OnClick = [this, i](TObject*) {
      if (IsNavigation(i))
        Step(NavigationStep(i));
      else if (i == cbConfirm) {
        ShowDate(::Date());
        closeResult_ = 1;
      } else {
        closeResult_ = 0;
      }
    };
    buttons_[i] = std::move(b);
  }
  buttons_[cbConfirm]->SetLayout(0);
  UpdateLayout();
  PlaceButtons();
  UpdateConfirmCaption();
}

// The timer goes first because its handler uses the calendar and its buttons. Restoring here
// covers a calendar destroyed while still shown; after a normal close hintParent_ is already null
// and the call does nothing.
TDCCustomCalendar::~TDCCustomCalendar() {
  repeatTimer_.reset();
  RestoreParentHints();
}

void TDCCustomCalendar::RestoreParentHints() {
  TWinControl* parent = hintParent_;
  // Cleared before anything else, so the saved settings are written back at most once. A parent
  // that is itself being destroyed is left alone.
  hintParent_ = nullptr;
  if (!parent || parent->ComponentState().Contains(csDestroying)) return;
  parent->SetShowHint(parentShowHint_);
  parent->SetParentShowHint(parentParentShowHint_);
}

void TDCCustomCalendar::HidePopup() {
  // Has to be read before the base class hides the window, as the answer changes with that call.
  const bool wasShown = PopupShown();
  TDCPopupWindow::HidePopup();
  // Once, at the close: the owner may switch its hints again afterwards.
  if (wasShown) RestoreParentHints();
}

void TDCCustomCalendar::SetDate(TDateTime value) {
  if (value == date_) return;
  ShowDate(value);
}

void TDCCustomCalendar::DoCloseUp(Byte state) {
  if (OnCloseUp) OnCloseUp(state, false);
}

// ---- Layout ----------------------------------------------------------------------------------

void TDCCustomCalendar::UpdateLayout() {
  // Measured without styles because PrepareCanvas also draws without them; a bold control font
  // would otherwise give cells of the wrong size.
  TFont plain;
  plain.Assign(*Font());
  plain.SetStyle({});
  layout_.Metrics.Width99 = GetTextWidthOf(&plain, "99", nullptr);
  layout_.Metrics.Height99 = GetTextHeightOf(&plain, "99", nullptr);
  layout_.Metrics.HeightWg = GetTextHeightOf(&plain, "Wg", nullptr);
  // A fixed sample sets the column width, not the labels themselves; a longer label is cut with an
  // ellipsis in DrawMonth. The 2 extra pixels are the right margin that DrawMonth takes off again.
  layout_.Metrics.WeekColumnWidth = GetTextWidthOf(&plain, "56. Woche ", nullptr) + 2;
  TPoint grid;
  GetGridSize(grid);
  const int m = layout_.Margin;
  SetBounds(left_, top_, 2 * m + grid.x + layout_.Metrics.WeekColumnWidth,
            layout_.Metrics.HeightWg + grid.y + layout_.HeaderHeight() + layout_.FooterHeight() + 2 * m + 5);
}

void TDCCustomCalendar::GetGridSize(TPoint& size) { size = Point(layout_.GridWidth(), layout_.GridHeight()); }

void TDCCustomCalendar::GetCellRect(int column, int row, TRect& rect) {
  int l, t, r, b;
  layout_.CellRect(column, row, l, t, r, b);
  rect = Rect(l, t, r, b);
}

// The rectangles carry left, top, width and height, not right and bottom. With w = 200 and m = 2
// the year buttons sit at 184 and 2 and the month buttons inside them at 170 and 16. Confirm
// starts at 2, is 179 wide and so ends at 181, exactly where Cancel begins.
void TDCCustomCalendar::PlaceButtons() {
  const int w = layout_.WindowWidth(), h = layout_.WindowHeight(), m = layout_.Margin;
  const int top = m + 1, footer = layout_.Metrics.HeightWg + 2;
  buttons_[cbNextYear]->SetBoundsRect(Rect(w - m - kNavSize, top, kNavSize, kNavSize));
  buttons_[cbPrevYear]->SetBoundsRect(Rect(m, top, kNavSize, kNavSize));
  buttons_[cbNextMonth]->SetBoundsRect(Rect(w - m - 2 * kNavSize, top, kNavSize, kNavSize));
  buttons_[cbPrevMonth]->SetBoundsRect(Rect(m + kNavSize, top, kNavSize, kNavSize));
  buttons_[cbConfirm]->SetBoundsRect(Rect(m, h - m - footer, w - 2 * m - kCancelWidth, footer));
  buttons_[cbCancel]->SetBoundsRect(Rect(w - m - kCancelWidth, h - m - footer, kCancelWidth, footer));
}

void TDCCustomCalendar::CMFontChanged(TMessage& m) {
  TDCPopupWindow::CMFontChanged(m);
  UpdateLayout();
  Invalidate();
}

// Runs at every paint as well as at construction, so a calendar repainted after midnight names the
// new day.
void TDCCustomCalendar::UpdateConfirmCaption() {
  AnsiString today;
  DateToText(today, UEditTools::dkDate, ::Date());
  TFont plain;
  plain.Assign(*Font());
  plain.SetStyle({});
  buttons_[cbConfirm]->SetCaptionFont(&plain);
  // Any date separator shows as itself, never as markup.
  buttons_[cbConfirm]->SetCaption(MarkupEscape(Format(LoadStr(SCalendarConfirm), {today})));
}

// ---- Painting --------------------------------------------------------------------------------

void TDCCustomCalendar::PrepareCanvas() {
  // Assigning the control's font also drops the colour left by the previous drawing, such as the
  // grey of a week label or the red of today.
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  c->Font()->SetStyle({});
}

// The order matters: DrawMonth paints all cells as unmarked, so SelectCurrent must come after it
// to bring back the selection and the mouse mark.
void TDCCustomCalendar::Paint() {
  TCanvas* c = Canvas();
  PrepareCanvas();
  RECT cr;
  GetClientRect(Handle(), &cr);
  TRect r = Rect(cr.left, cr.top, cr.right, cr.bottom);
  DrawEdge(c->Handle(), r, BDR_RAISEDOUTER, BF_RECT);
  InflateRect(&r, -1, -1);
  DrawEdge(c->Handle(), r, BDR_RAISEDINNER, BF_RECT);
  UpdateConfirmCaption();
  DrawDayNames();
  DrawTitle();
  for (auto& b : buttons_) b->Repaint();
  const int m = layout_.Margin, lineY = buttons_[cbConfirm]->Top - 1;
  c->Pen()->SetColor(clBtnFace);
  c->MoveTo(m, lineY);
  c->LineTo(cr.right - m, lineY);
  DrawMonth();
  SelectCurrent();
}

void TDCCustomCalendar::DrawDayNames() {
  TCanvas* c = Canvas();
  PrepareCanvas();
  const int y = layout_.Margin + layout_.HeaderHeight() + 1, h = layout_.Metrics.HeightWg;
  c->Brush()->SetColor(brushColor_);
  c->Font()->SetColor(Font()->Color());
  // Column 1, Monday, reads name 1 % 7 + 1 = 2, and column 7, Sunday, reads 7 % 7 + 1 = 1. Row 1
  // of the grid is asked only for the left and right edges.
  for (int column = 1; column <= 7; ++column) {
    TRect cell;
    GetCellRect(column, 1, cell);
    TRect r = Rect(cell.left, y, cell.right, y + h);
    c->FillRect(r);
    // The platform counts from Sunday = 1; the grid starts on Monday.
    c->DrawText(ShortDayNames[column % 7 + 1], r, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  TRect line = Rect(layout_.Margin, y + h, layout_.WindowWidth() - layout_.Margin, y + h + 2);
  DrawEdge(c->Handle(), line, BDR_SUNKENOUTER, BF_RECT);
}

void TDCCustomCalendar::DrawTitle() {
  TCanvas* c = Canvas();
  PrepareCanvas();
  const int m = layout_.Margin, bottom = m + layout_.HeaderHeight();
  c->Brush()->SetColor(clBtnFace);
  c->Pen()->SetColor(clBtnFace);
  TRect title = Rect(buttons_[cbPrevMonth]->Left + kNavSize + m - 2, m, buttons_[cbNextMonth]->Left, bottom);
  c->FillRect(title);
  // The buttons start one pixel below the margin; this line covers the strip above them.
  c->MoveTo(m, m);
  c->LineTo(layout_.WindowWidth() - m, m);
  // Fills the header below each navigation button, from its lower edge to the bottom of the title
  // bar.
  for (int i = 0; i < 4; ++i) {
    const TI_EditButton* b = buttons_[i].get();
    c->FillRect(Rect(b->Left, b->Top + b->Height, b->Left + kNavSize, bottom));
  }
  // Closes the gap between the previous-month button and the title, which depends on the margin:
  // with m = 3 the button ends at 31 and the title starts at 32.
  c->FillRect(Rect(m + 2 * kNavSize, m, title.left, bottom));
  c->FillRect(Rect(title.right, m, buttons_[cbNextMonth]->Left, bottom));
  c->Font()->SetColor(Font()->Color());
  TRect text = title;
  text.top += 1;
  c->DrawText(Format("%s %d", {LongMonthNames[month_.Month], month_.Year}), text,
              DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TDCCustomCalendar::DrawMonth() {
  TCanvas* c = Canvas();
  PrepareCanvas();
  // Six rows cover the longest case: 31 days starting on a Sunday put 1 day in the first row, 28
  // in the next four and 2 in the sixth. Rows without days are painted too, which wipes what an
  // earlier month left there.
  for (int row = 1; row <= 6; ++row) {
    for (int column = 1; column <= 7; ++column) {
      TRect r;
      GetCellRect(column, row, r);
      c->Brush()->SetColor(brushColor_);
      c->FillRect(r);
      DrawDayCell(r, column, 0, row);
    }
    TRect cell;
    GetCellRect(1, row, cell);
    TRect week =
        Rect(layout_.Margin, cell.top, layout_.Margin + layout_.Metrics.WeekColumnWidth, cell.bottom);
    c->Brush()->SetColor(clInfoBk);
    c->FillRect(week);
    try {
      AnsiString label;
      bool otherYear = false;
      if (CalendarWeekLabel(month_, row, label, otherYear)) {
        c->Font()->SetColor(otherYear ? clGray : Font()->Color());
        TRect text = week;
        text.right -= 2;
        c->DrawText(label, text, DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
      }
    } catch (const std::exception&) {
      // A week that cannot be numbered stays an empty cell.
    }
  }
}

// State 0 is a plain cell, 1 the cell under the mouse with a black frame, 2 the selected cell in
// the button colour. Returns the day drawn, or -1 for a cell without one.
int TDCCustomCalendar::DrawDayCell(const TRect& rect, int column, Byte state, int row) {
  TCanvas* c = Canvas();
  TRect r = rect;
  InflateRect(&r, -1, -1);
  c->Brush()->SetColor(state == 2 ? clBtnFace : brushColor_);
  c->FillRect(r);
  const int day = month_.DayAt(column, row);
  if (day != 0) {
    // date_ supplies year and month here, so it must lie in the month that month_ describes.
    // CompareDate leaves the time of day out.
    const bool today = CompareDate(CalendarWithDay(date_, day), ::Date()) == 0;
    c->Font()->SetColor(today ? kTodayColor : Font()->Color());
    // Keeps the text from painting a background over the cell. The solid style must return
    // afterwards, because the frame and the next fill use the same brush.
    c->Brush()->SetStyle(bsClear);
    c->DrawText(IntToStr(day), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    c->Brush()->SetStyle(bsSolid);
  }
  // Drawn in the background colour for state 0, which erases the frame of an earlier mark.
  c->Brush()->SetColor(state == 0 ? brushColor_ : state == 1 ? clBlack : clBtnFace);
  c->FrameRect(rect);
  return day != 0 ? day : -1;
}

void TDCCustomCalendar::DrawCell(TCalendarCell cell, Byte state) {
  // Callers may pass an empty cell or call before the window exists; both are skipped, since this
  // draws straight to the window outside a paint.
  if (cell.IsNone() || !HandleAllocated()) return;
  PrepareCanvas();
  TRect r;
  GetCellRect(cell.Column, cell.Row, r);
  DrawDayCell(r, cell.Column, state, cell.Row);
}

// ---- Selection -------------------------------------------------------------------------------

void TDCCustomCalendar::SelectCurrent() {
  // The mouse may be resting while keys or the wheel change the month beneath it, so its position
  // is asked for instead of waiting for a move.
  POINT p{};
  GetCursorPos(&p);
  RECT wr{};
  if (HandleAllocated()) GetWindowRect(Handle(), &wr);
  const TCalendarCell under = layout_.CellAt(month_, p.x - wr.left, p.y - wr.top);
  // Off the grid the former mouse cell is kept for now; the test below drops it if it has no day
  // in this month.
  if (!under.IsNone()) hotCell_ = under;
  selectedCell_ = month_.CellOf(DayOf(date_));
  DrawCell(selectedCell_, 2);
  if (mouseDown_)
    hotCell_ = selectedCell_;
  else if (month_.DayAt(hotCell_.Column, hotCell_.Row) == 0)
    hotCell_ = {};
  RedrawCells(selectedCell_, hotCell_);
}

// The old cell is drawn first, so when both are the same cell the new mark wins. With the button
// up a selected cell keeps its mark when the mouse leaves it; with the button down the selection
// moves along and the old cell is cleared.
void TDCCustomCalendar::RedrawCells(TCalendarCell old, TCalendarCell now) {
  DrawCell(old, old == selectedCell_ && !mouseDown_ ? 2 : 0);
  if (now.IsNone()) return;
  DrawCell(now, now == selectedCell_ || mouseDown_ ? 2 : 1);
}

// Sets date, month and selection together, even without a window. Within the same month only the
// affected cells are redrawn; another month invalidates the whole window, and Paint then restores
// the marks.
void TDCCustomCalendar::ShowDate(TDateTime value) {
  const TCalendarMonth before = month_;
  const TCalendarCell oldSelected = selectedCell_;
  date_ = value;
  month_ = CalendarMonthOf(date_);
  selectedCell_ = month_.CellOf(DayOf(date_));
  if (!HandleAllocated()) return;
  if (before.Year == month_.Year && before.Month == month_.Month) {
    DrawCell(oldSelected, 0);
    SelectCurrent();
  } else {
    Invalidate();
  }
}

void TDCCustomCalendar::Step(TCalendarStep step) {
  TDateTime moved;
  // A step that CalendarStep refuses leaves date and display as they are.
  if (CalendarStep(date_, step, moved)) ShowDate(moved);
}

void TDCCustomCalendar::KeyDown(Word& key, TShiftState shift) {
  TDCPopupWindow::KeyDown(key, shift);
  TCalendarStep step;
  switch (key) {
    case VK_PRIOR:
      step = TCalendarStep::MonthBack;
      break;
    case VK_NEXT:
      step = TCalendarStep::MonthForward;
      break;
    case VK_HOME:
      step = TCalendarStep::YearBack;
      break;
    case VK_END:
      step = TCalendarStep::YearForward;
      break;
    case VK_LEFT:
      step = TCalendarStep::DayBack;
      break;
    case VK_RIGHT:
      step = TCalendarStep::DayForward;
      break;
    case VK_UP:
      step = TCalendarStep::WeekBack;
      break;
    case VK_DOWN:
      step = TCalendarStep::WeekForward;
      break;
    default:
      return;
  }
  // A zero key tells the caller that it was handled; keys not listed above return earlier with
  // their value intact.
  key = 0;
  Step(step);
}

// Handles the wheel on the calendar itself. The VCL's default goes by way of the parent form,
// which hands the message to its focused control.
void TDCCustomCalendar::MouseWheelHandler(TMessage& m) {
  m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

bool TDCCustomCalendar::DoMouseWheelDown(TShiftState, TPoint) {
  Step(TCalendarStep::DayForward);
  return true;
}

bool TDCCustomCalendar::DoMouseWheelUp(TShiftState, TPoint) {
  Step(TCalendarStep::DayBack);
  return true;
}

// ---- Mouse -----------------------------------------------------------------------------------

void TDCCustomCalendar::ButtonsMouse(int x, int y, bool isMove, bool buttonDown) {
  // The buttons live in window coordinates; the calendar's window has no border.
  for (auto& b : buttons_) b->HandleMouse(x, y, isMove, buttonDown);
}

// Assigning a new timer destroys a running one, so there are never two repeats at a time. The
// interval given is the first delay; RepeatTick then changes it to 400 ms.
void TDCCustomCalendar::StartRepeat(Cardinal interval) {
  repeatTimer_ = std::make_unique<TTimer>(nullptr);
  repeatTimer_->SetInterval(interval);
  repeatTimer_->OnTimer = [this](TObject*) { RepeatTick(); };
  repeatTimer_->SetEnabled(true);
}

void TDCCustomCalendar::RepeatTick() {
  repeatTimer_->SetInterval(400);
  repeating_ = true;
  // The state is checked at every tick, so nothing moves while no navigation button is in state 1,
  // yet the timer runs on until the mouse button is released.
  for (int i = 0; i < 4; ++i)
    if (buttons_[i]->State() == 1) Step(NavigationStep(i));
}

void TDCCustomCalendar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TDCPopupWindow::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  mouseDown_ = true;
  ButtonsMouse(x, y, false, true);
  // The second press of a double click waits longer before repeating and skips the cell selection
  // below.
  if (shift.Contains(ssDouble)) {
    StartRepeat(700);
    return;
  }
  const TCalendarCell cell = layout_.CellAt(month_, x, y);
  if (!cell.IsNone()) {
    const TCalendarCell old = selectedCell_;
    // Only the day changes, so month_ stays valid and two cells are enough to redraw. DayAt is not
    // checked, which relies on CellAt returning only cells that hold a day.
    date_ = CalendarWithDay(date_, month_.DayAt(cell.Column, cell.Row));
    selectedCell_ = cell;
    hotCell_ = cell;
    RedrawCells(old, cell);
  }
  // Works only after ButtonsMouse above has passed the press on to the buttons.
  for (int i = 0; i < 4; ++i)
    if (buttons_[i]->State() == 1) {
      StartRepeat(250);
      break;
    }
}

void TDCCustomCalendar::MouseMove(TShiftState shift, int x, int y) {
  TDCPopupWindow::MouseMove(shift, x, y);
  ButtonsMouse(x, y, true, mouseDown_);
  const TCalendarCell cell = layout_.CellAt(month_, x, y);
  // Dragging off the days keeps the last one selected; without a pressed button, leaving them
  // clears the mouse mark.
  if (cell == hotCell_ || (mouseDown_ && cell.IsNone())) return;
  const TCalendarCell old = hotCell_;
  if (mouseDown_) {
    // Must move before RedrawCells, which compares both cells with selectedCell_.
    selectedCell_ = cell;
    date_ = CalendarWithDay(date_, month_.DayAt(cell.Column, cell.Row));
  }
  hotCell_ = cell;
  RedrawCells(old, cell);
}

void TDCCustomCalendar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TDCPopupWindow::MouseUp(button, shift, x, y);
  if (button != mbLeft) return;
  mouseDown_ = false;
  ButtonsMouse(x, y, false, false);
  const TCalendarCell cell = layout_.CellAt(month_, x, y);
  // A release accepts the date only on the selected cell, so letting go outside the days leaves
  // the calendar open. The test for 100 keeps an answer that a button has just given.
  if (!cell.IsNone() && cell == selectedCell_ && closeResult_ == 100) closeResult_ = 1;
  repeatTimer_.reset();
  repeating_ = false;
  // Comes last, so no member is used here after the owner's handler has run.
  if (closeResult_ != 100) DoCloseUp(closeResult_);
}

void TDCCustomCalendar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
      TDCPopupWindow::Dispatch(m);
      if (DragControl()) return;
      // A press remembered from before the mouse left, released outside: let it go.
      if (mouseDown_ && GetKeyState(VK_LBUTTON) >= 0) {
        mouseDown_ = false;
        POINT p{};
        GetCursorPos(&p);
        if (HandleAllocated()) ::ScreenToClient(Handle(), &p);
        // Passed on as a move with the button up, not through MouseUp, so it cannot accept a date
        // or close the calendar.
        ButtonsMouse(p.x, p.y, true, false);
      }
      return;
    case CM_MOUSELEAVE:
      TDCPopupWindow::Dispatch(m);
      // The point lies outside all buttons, so none of them stays highlighted after the mouse has
      // gone.
      ButtonsMouse(-1, -1, true, false);
      return;
    default:
      TDCPopupWindow::Dispatch(m);
  }
}
