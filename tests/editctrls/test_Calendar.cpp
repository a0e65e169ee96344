// The month calendar's window: days picked by real clicks and drags, confirm and cancel,
// the navigation buttons with their repeat, keys and the wheel, and its look.
#include <gtest/gtest.h>

#include <vector>

#include "EditTestSupport.h"
#include "editctrls/UCalendar.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;
using edittest::Settle;

// Pops up a real month calendar below an edit and checks the date it holds, how it closes and what
// it paints. The fixture fixes the clock, starts at 15 May 2024 and records the close state
// together with the date at that moment. Helpers turn days and buttons into screen points for real
// mouse input, while keys, wheel and timer ticks are handed over directly. The last part copies
// the window from the screen and counts colours in single cells before comparing the whole
// picture.
TDateTime Day(Word y, Word m, Word d) { return EncodeDate(y, m, d); }

// Holds the form, its edit and the calendar created with the edit. A test may delete the calendar
// itself: a component leaves its owner's list when destroyed, so deleting the form later does not
// free it twice.
class CalendarTest : public testing::Test {
 protected:
  void SetUp() override {
    // Today is fixed, with a time of day on purpose: confirming must give the bare date 20 May
    // 2024, without 9:30.
    SetClock([] { return EncodeDateTime(2024, 5, 20, 9, 30, 0, 0); });
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(clWhite);
    form_->SetBounds(kLeft, kTop, 400, 320);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    form_->SetShowHint(true);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 300, 21);
    // Hints are switched on so that a test can see the calendar turn them off and give them back.
    edit_->SetShowHint(true);
    form_->Show();
    edit_->SetFocus();
    Settle();
    cal_ = new TDCCustomCalendar(edit_);
    cal_->OnCloseUp = [this](Byte state, bool perform) {
      closes_.push_back(state);
      // The date is read while the calendar closes, so a change made after the close would not
      // hide a wrong result.
      dates_.push_back(cal_->Date());
      EXPECT_FALSE(perform);
    };
    cal_->SetDate(Day(2024, 5, 15));
    cal_->Popup();
    // A capture left over from the pop-up would send the test's clicks to the capturing window
    // instead of the one under the pointer.
    ReleaseCapture();
    MouseMoveTo(Point(kLeft + 399, kTop + 319));
    Settle();
  }
  void TearDown() override {
    // A test that stops in the middle of a drag leaves the button down; a negative key state means
    // it is still held, and it must not reach the next test.
    if (GetKeyState(VK_LBUTTON) < 0) MouseButton(false);
    delete form_;
    Pump();
    SetClock(nullptr);
  }
  TPoint ScreenOf(int x, int y) {
    RECT wr;
    GetWindowRect(cal_->Handle(), &wr);
    return Point(wr.left + x, wr.top + y);
  }
  // The day is looked up in the month the calendar holds now, so it must exist there, and a point
  // computed before a change of month may lie on another day afterwards.
  TPoint CellCentre(int day) {
    TCalendarMonth month = CalendarMonthOf(cal_->Date());
    TCalendarCell cell = month.CellOf(day);
    TRect r;
    cal_->GetCellRect(cell.Column, cell.Row, r);
    return ScreenOf((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  TPoint ButtonCentre(TCalendarButton which) {
    TRect r = cal_->Button(which)->GetBoundsRect();
    return ScreenOf((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  static constexpr int kLeft = 40, kTop = 40;
  TForm* form_;
  TEdit* edit_;
  TDCCustomCalendar* cal_;
  std::vector<int> closes_;
  std::vector<TDateTime> dates_;
};

TEST_F(CalendarTest, ShowsBelowItsOwnerWithoutHints) {
  RECT er, cr;
  GetWindowRect(edit_->Handle(), &er);
  GetWindowRect(cal_->Handle(), &cr);
  EXPECT_EQ(cr.top, er.bottom);
  EXPECT_EQ(cr.right, er.right);  // right-aligned below the edit
  EXPECT_EQ(cr.right - cr.left, cal_->Layout().WindowWidth());
  EXPECT_EQ(cr.bottom - cr.top, cal_->Layout().WindowHeight());
  EXPECT_FALSE(cal_->ShowHint());
  EXPECT_FALSE(edit_->ShowHint());
  // 100 stands as long as nothing is decided; picking a day turns it into 1.
  EXPECT_EQ(cal_->CloseResult(), 100);
  EXPECT_EQ(cal_->SelectedCell(), CalendarMonthOf(cal_->Date()).CellOf(15));
  // A larger font lays the grid out anew; the buttons keep their places.
  const TRect next = cal_->Button(cbNextYear)->GetBoundsRect();
  cal_->Font()->SetSize(14);
  EXPECT_GT(cal_->Layout().Metrics.Width99, 0);
  EXPECT_EQ(cal_->Width(), cal_->Layout().WindowWidth());
  EXPECT_GT(cal_->Width(), cr.right - cr.left);
  EXPECT_EQ(cal_->Height(), cal_->Layout().WindowHeight());
  // The new font widens the grid and the window, yet the button's rectangle must equal the one
  // taken before the change.
  EXPECT_EQ(cal_->Button(cbNextYear)->GetBoundsRect(), next);
  // Destroying the calendar is what gives the edit its hints back.
  delete cal_;
  EXPECT_TRUE(edit_->ShowHint());
}

TEST_F(CalendarTest, AClickPicksADay) {
  MouseClickAt(CellCentre(10));
  Settle();
  EXPECT_EQ(closes_, (std::vector<int>{1}));
  EXPECT_EQ(dates_.at(0), Day(2024, 5, 10));
  EXPECT_EQ(cal_->CloseResult(), 1);
}

TEST_F(CalendarTest, PressDragReleasePicksTheSecondDay) {
  MouseMoveTo(CellCentre(8));
  MouseButton(true);
  Settle();
  // The press selects the day at once, but the calendar stays open until the release, so the drag
  // can still change the choice from 8 to 23.
  EXPECT_EQ(cal_->Date(), Day(2024, 5, 8));
  EXPECT_TRUE(cal_->MouseHeld());
  MouseMoveTo(CellCentre(23));
  Settle();
  EXPECT_EQ(cal_->Date(), Day(2024, 5, 23));
  EXPECT_TRUE(closes_.empty());
  MouseButton(false);
  Settle();
  EXPECT_EQ(closes_, (std::vector<int>{1}));
  EXPECT_EQ(dates_.at(0), Day(2024, 5, 23));
  EXPECT_FALSE(cal_->MouseHeld());
}

TEST_F(CalendarTest, CancelAndConfirm) {
  MouseClickAt(ButtonCentre(cbCancel));
  Settle();
  EXPECT_EQ(closes_, (std::vector<int>{0}));
  // Cancel leaves the date it was opened with.
  EXPECT_EQ(cal_->Date(), Day(2024, 5, 15));
  delete cal_;
  closes_.clear();
  dates_.clear();
  // The close handler went with the deleted calendar, so the new one needs its own.
  cal_ = new TDCCustomCalendar(edit_);
  cal_->OnCloseUp = [this](Byte state, bool) {
    closes_.push_back(state);
    dates_.push_back(cal_->Date());
  };
  // A start far from today shows that confirming takes the clock's date and not the date already
  // set.
  cal_->SetDate(Day(2023, 1, 2));
  cal_->Popup();
  Settle();
  MouseClickAt(ButtonCentre(cbConfirm));
  Settle();
  EXPECT_EQ(closes_, (std::vector<int>{1}));
  EXPECT_EQ(dates_.at(0), Day(2024, 5, 20));  // today, by the clock
}

TEST_F(CalendarTest, AHeldNavigationButtonRepeatsAndStepsOnceMoreOnRelease) {
  MouseMoveTo(ButtonCentre(cbNextMonth));
  MouseButton(true);
  Settle();
  // An assertion, because the following lines use the timer and would crash on null.
  ASSERT_NE(cal_->RepeatTimer(), nullptr);
  // The press starts a timer with a short first wait. Settle sleeps three times 20 ms, normally
  // well below 250 ms, so no tick of its own should mix with the ones called by hand.
  EXPECT_EQ(cal_->RepeatTimer()->Interval(), 250u);
  EXPECT_EQ(cal_->Date(), Day(2024, 5, 15));  // the press alone does not step
  // The timer's ticks, as the message loop would deliver them.
  cal_->RepeatTimer()->OnTimer(cal_->RepeatTimer());
  // The first tick steps once and changes the interval to 400 for the ticks after it.
  EXPECT_EQ(cal_->RepeatTimer()->Interval(), 400u);
  EXPECT_TRUE(cal_->Repeating());
  EXPECT_EQ(cal_->Date(), Day(2024, 6, 15));
  cal_->RepeatTimer()->OnTimer(cal_->RepeatTimer());
  EXPECT_EQ(cal_->Date(), Day(2024, 7, 15));
  MouseButton(false);
  Settle();
  // Two ticks and the release make three steps, from May to August. The release also ends the
  // timer.
  EXPECT_EQ(cal_->Date(), Day(2024, 8, 15));
  EXPECT_EQ(cal_->RepeatTimer(), nullptr);
  EXPECT_FALSE(cal_->Repeating());
  EXPECT_TRUE(closes_.empty());  // navigating decides nothing
  // A double click starts the slower repeat.
  MouseMoveTo(ButtonCentre(cbPrevYear));
  MouseButton(true);
  MouseButton(false);
  MouseButton(true);
  Settle();
  ASSERT_NE(cal_->RepeatTimer(), nullptr);
  EXPECT_EQ(cal_->RepeatTimer()->Interval(), 700u);
  MouseButton(false);
  Settle();
  // Two releases make two steps back, 2024 to 2023 to 2022, as the slower timer had no time to
  // tick.
  EXPECT_EQ(cal_->Date(), Day(2022, 8, 15));
}

TEST_F(CalendarTest, KeysAndTheWheelStepWithinTheCalendar) {
  // Month and year steps cut the day to the target month's length: 31 January goes to 29 February
  // 2024, and 29 February 2024 to 28 February 2025. Up and down move by seven days, so 3 May gives
  // 26 April. A step beyond year 1 or 9999 leaves the date as it was, rather than stopping at the
  // last possible day.
  struct Case {
    TDateTime from;
    Word key;
    TDateTime to;
  } cases[] = {
      {Day(2024, 1, 31), VK_NEXT, Day(2024, 2, 29)},    {Day(2024, 3, 31), VK_PRIOR, Day(2024, 2, 29)},
      {Day(2024, 2, 29), VK_END, Day(2025, 2, 28)},     {Day(2024, 2, 29), VK_HOME, Day(2023, 2, 28)},
      {Day(2024, 5, 1), VK_LEFT, Day(2024, 4, 30)},     {Day(2024, 5, 31), VK_RIGHT, Day(2024, 6, 1)},
      {Day(2024, 5, 3), VK_UP, Day(2024, 4, 26)},       {Day(2024, 5, 30), VK_DOWN, Day(2024, 6, 6)},
      {Day(9999, 12, 31), VK_RIGHT, Day(9999, 12, 31)}, {Day(9999, 6, 1), VK_END, Day(9999, 6, 1)},
      {Day(1, 1, 1), VK_PRIOR, Day(1, 1, 1)},
  };
  for (const auto& c : cases) {
    cal_->SetDate(c.from);
    // KeyDown changes its argument, so it gets a copy and the table stays intact.
    Word key = c.key;
    cal_->KeyDown(key, {});
    EXPECT_EQ(cal_->Date(), c.to) << DateToStr(c.from) << " key " << c.key;
    // A handled key is set to 0 even where the date cannot move; F2 below keeps its value, so
    // others can still use it.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(cal_->SelectedCell(), CalendarMonthOf(c.to).CellOf(DayOf(c.to)));
  }
  Word other = VK_F2;
  cal_->KeyDown(other, {});
  EXPECT_EQ(other, VK_F2);
  cal_->SetDate(Day(2024, 5, 31));
  // The distance travels in the high word. The cast keeps the bits of the negative number, which
  // reads as -120 again when taken as signed. Turning down goes one day forward, turning up one
  // day back.
  SendMessageW(cal_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(cal_->Date(), Day(2024, 6, 1));
  SendMessageW(cal_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  SendMessageW(cal_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(cal_->Date(), Day(2024, 5, 30));
  EXPECT_TRUE(closes_.empty());
}

}  // namespace

namespace {

// The calendar as the screen shows it (its buttons paint straight onto the window).
std::unique_ptr<TBitmap> Shot(HWND wnd) {
  RECT wr;
  GetWindowRect(wnd, &wr);
  auto shot = std::make_unique<TBitmap>(wr.right - wr.left, wr.bottom - wr.top);
  HDC screen = GetDC(nullptr);
  BitBlt(shot->Canvas()->Handle(), 0, 0, shot->Width(), shot->Height(), screen, wr.left, wr.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  // Batched drawing has to be finished before single pixels are read.
  GdiFlush();
  return shot;
}

// Right and bottom edges are excluded, so a 10 by 5 rectangle gives at most 50. The rectangle
// counts from the window's corner, which is also the bitmap's corner.
int CountColour(TBitmap& shot, const TRect& r, TColor colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += shot.Canvas()->Pixel(x, y) == colour;
  return n;
}

TEST_F(CalendarTest, LooksWithTodayASelectedAndAHotCellAndAGreyWeek) {
  // Replaces the fixture's clock before the month is changed, so that today, the 20th, lies in the
  // month shown.
  SetClock([] { return EncodeDateTime(2021, 1, 20, 9, 0, 0, 0); });
  cal_->SetDate(Day(2021, 1, 12));  // 1 to 3 January 2021 belong to 2020's last week
  MouseMoveTo(CellCentre(27));
  Settle();
  auto shot = Shot(cal_->Handle());
  const TCalendarMonth month = CalendarMonthOf(cal_->Date());
  auto cellRect = [&](int day) {
    TCalendarCell c = month.CellOf(day);
    TRect r;
    cal_->GetCellRect(c.Column, c.Row, r);
    return r;
  };
  // Just the row's top and bottom come from the grid; the sides are set from the margin and the
  // week column's width.
  auto weekRect = [&](int row) {
    TRect r;
    cal_->GetCellRect(1, row, r);
    return Rect(cal_->Margin(), r.top, cal_->Margin() + cal_->WeekColumnWidth(), r.bottom);
  };
  // The lowest byte of a colour is red, so 167 is a dark red without green or blue.
  const TColor darkRed = static_cast<TColor>(167);
  EXPECT_GT(CountColour(*shot, cellRect(20), darkRed), 5);  // today
  EXPECT_EQ(CountColour(*shot, cellRect(19), darkRed), 0);
  TRect selected = cellRect(12), hot = cellRect(27), plain = cellRect(13);
  // clBtnFace names a system colour; it must be turned into its real value before it can equal a
  // pixel.
  const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
  // More than three full pixel rows of the cell must have this colour: a cell 30 wide needs over
  // 90, which a few stray pixels would not reach.
  EXPECT_GT(CountColour(*shot, selected, face), (selected.right - selected.left) * 3);
  EXPECT_EQ(CountColour(*shot, plain, face), 0);
  EXPECT_EQ(cal_->HotCell(), month.CellOf(27));
  // Two pixels below the corner lies on the frame's left side. The same spot in an ordinary cell
  // must not be black.
  EXPECT_EQ(shot->Canvas()->Pixel(hot.left, hot.top + 2), clBlack);  // the hot cell's frame
  EXPECT_NE(shot->Canvas()->Pixel(plain.left, plain.top + 2), clBlack);
  EXPECT_GT(CountColour(*shot, weekRect(1), clGray), 5);  // another year's week
  // 4 January 2021 is a Monday, so the second row starts the new year's first week and its number
  // is black, not grey.
  EXPECT_EQ(CountColour(*shot, weekRect(2), clGray), 0);
  EXPECT_GT(CountColour(*shot, weekRect(2), clBlack), 5);
  EXPECT_TRUE(MatchesReference(*shot, "editctrls/calendar.bmp"));
}

}  // namespace
