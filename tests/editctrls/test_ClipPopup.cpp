// The clip pop-up: bands, hit zones and cursors, the move step, and the drag by real input.
#include <gtest/gtest.h>

#include <functional>

#include "editctrls/UClipPopup.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

TEST(ClipPopupUnits, BandsOnlyWithTheThreeDimensionalFrame) {
  struct Case {
    Byte options, kind;
    TRect bands;
  } cases[] = {{3, 0, {0, 0, 0, 0}},  {3, 1, {0, 0, 0, 0}},   {1, 2, {0, 14, 0, 0}},
               {2, 2, {0, 0, 0, 17}}, {3, 2, {0, 14, 0, 17}}, {0, 2, {0, 0, 0, 0}}};
  for (const auto& c : cases)
    EXPECT_EQ(ClipPopupBands(c.options, c.kind), c.bands) << int(c.options) << int(c.kind);
}

TEST(ClipPopupUnits, HitZonesOfAFramedPopup) {
  const TRect window{100, 100, 300, 250};  // border 2, caption band 14, grip band 17
  const TRect bands{0, 14, 0, 17};
  struct Case {
    TPoint pt;
    bool button;
    Byte zone;
    LRESULT answer;
  } cases[] = {
      {{150, 105}, false, 1, HTBORDER},   // the caption bar
      {{150, 240}, false, 5, HTBORDER},   // the grip band, left of the corner
      {{290, 240}, false, 0, HTGROWBOX},  // the corner
      {{150, 180}, false, 3, HTCLIENT},   // the client area keeps the inherited answer
      {{101, 180}, false, 2, HTCLIENT},   // the frame itself
      {{150, 180}, true, 4, HTBORDER},    // a button
  };
  for (const auto& c : cases) {
    LRESULT answer = HTCLIENT;
    EXPECT_EQ(ClipPopupHitZone(window, c.pt, 2, 3, bands, c.button, answer), c.zone)
        << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(answer, c.answer) << c.pt.x << "," << c.pt.y;
  }
  LRESULT answer = HTCLIENT;  // no bands: neither caption nor grip
  EXPECT_EQ(ClipPopupHitZone(window, Point(150, 105), 1, 3, Rect(0, 0, 0, 0), false, answer), 3);
}

TEST(ClipPopupUnits, MoveStep) {
  const TRect rubber{100, 100, 200, 180};
  const TPoint minSize{24, 40};
  struct Case {
    Byte mode;
    int step, dx, dy, collectedBefore;
    TRect expected;
    int collectedAfter;
    bool snapped;
  } cases[] = {
      {1, 1, 15, -7, 0, {115, 93, 215, 173}, 0, false},       // a move keeps the size
      {0, 1, 10, 5, 0, {100, 100, 210, 185}, 0, false},       // step 1: the bottom follows
      {0, 1, -200, -300, 0, {100, 100, 124, 140}, 0, false},  // never below the minimum, never flipped
      {0, 10, 0, 3, 0, {100, 100, 200, 180}, 3, false},       // collected, not yet half a step
      {0, 10, 0, 3, 3, {100, 100, 200, 190}, 0, true},        // one step in its direction
      {0, 10, 0, -6, 0, {100, 100, 200, 170}, 0, true},
      {0, 10, 0, 27, 0, {100, 100, 200, 210}, 0, true},  // whole steps, rounded
  };
  for (const auto& c : cases) {
    int collected = c.collectedBefore;
    bool snapped = false;
    TRect r = TrackMoveStep(c.mode, c.step, rubber, c.dx, c.dy, collected, snapped, minSize);
    EXPECT_EQ(r, c.expected) << int(c.mode) << " " << c.step << " " << c.dx << "," << c.dy;
    EXPECT_EQ(collected, c.collectedAfter);
    EXPECT_EQ(snapped, c.snapped);
  }
}

// Input given from inside the drag's own loop: one step per timer tick.
class InputScript {
 public:
  explicit InputScript(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    current = this;
    timer_ = SetTimer(nullptr, 0, 40, Tick);
  }
  ~InputScript() {
    KillTimer(nullptr, timer_);
    current = nullptr;
  }
  bool Done() const { return next_ >= steps_.size(); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current && !current->Done()) current->steps_[current->next_++]();
  }
  static InputScript* current;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  UINT_PTR timer_;
};
InputScript* InputScript::current = nullptr;

void Input(DWORD flags, TPoint at = Point(-1, -1), WORD vk = 0) {
  INPUT in{};
  if (vk) {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
  } else {
    in.type = INPUT_MOUSE;
    if (at.x >= 0) {
      in.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
      in.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
      flags |= MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    in.mi.dwFlags = flags;
  }
  SendInput(1, &in, sizeof(in));
}

class ClipDragTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(60, 60, 300, 200);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    clip_ = new TI_ClipPopup(edit_);
    clip_->SetParent(edit_);
    clip_->SetBorderKind(2);
    clip_->SetOptions(3);
    clip_->SetCaption("Rechner");
    clip_->SetBounds(400, 120, 160, 120);
    form_->Show();
    edit_->SetFocus();
    clip_->Popup();
    ReleaseCapture();  // the test's clicks are not the owner's
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  TRect WindowRect() {
    RECT r;
    GetWindowRect(clip_->Handle(), &r);
    return r;
  }
  // The user presses at From (the caption bar or the grip), moves by By, and Finish ends
  // the drag; the input comes from inside the drag's own loop. Direct starts the drag from
  // code with no button down (its end is then no release).
  void Drag(TPoint from, TPoint by, std::function<void()> finish, bool direct = false) {
    ReleaseCapture();  // Popup (also a new placement) captured the mouse for the owner
    MouseMoveTo(from);
    InputScript script({[=] { Input(0, Point(from.x + by.x / 2, from.y + by.y / 2)); },
                        [=] { Input(0, Point(from.x + by.x, from.y + by.y)); }, finish, [] {}});
    if (direct)
      clip_->TrackMoveSize(from.x, from.y, 1, 1);
    else
      MouseButton(true);  // the press starts the drag
    for (int i = 0; !direct && i < 100 && !script.Done(); ++i) {
      Sleep(20);
      Pump();
    }
    EXPECT_FALSE(PopupTrackingActive);
    if (direct) return;  // the loop outside must not see a WM_QUIT
    MouseButton(false);
    Pump();
  }
  std::unique_ptr<TBitmap> Shoot(const TRect& r) {
    PopupProcessPaintMessages();
    Pump();
    auto b = std::make_unique<TBitmap>(RectWidth(r), RectHeight(r));
    HDC screen = GetDC(nullptr);
    BitBlt(b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return b;
  }
  TForm* form_;
  TEdit* edit_;
  TI_ClipPopup* clip_;
};

TEST_F(ClipDragTest, MoveAndResizeApplyAndSetPlacementZero) {
  clip_->SetPlacement(3);
  TRect r = WindowRect();
  bool sawFlag = false;
  Drag(Point(r.left + 40, r.top + 8), Point(30, 20), [&] {
    sawFlag = PopupTrackingActive;
    Input(MOUSEEVENTF_LEFTUP);
  });
  EXPECT_TRUE(sawFlag);
  TRect moved = WindowRect();
  EXPECT_EQ(moved, Bounds(r.left + 30, r.top + 20, RectWidth(r), RectHeight(r)));
  EXPECT_EQ(clip_->Placement(), 0);
  EXPECT_EQ(GetFocus(), edit_->Handle());
  // Resize by the grip; far to the upper left, it stops at the smallest size.
  clip_->SetPlacement(3);
  r = WindowRect();
  Drag(Point(r.right - 5, r.bottom - 5), Point(25, 15), [] { Input(MOUSEEVENTF_LEFTUP); });
  EXPECT_EQ(WindowRect(), Rect(r.left, r.top, r.right + 25, r.bottom + 15));
  EXPECT_EQ(clip_->Placement(), 0);
  r = WindowRect();
  Drag(Point(r.right - 5, r.bottom - 5), Point(-300, -300), [] { Input(MOUSEEVENTF_LEFTUP); });
  TRect small = WindowRect();
  RECT client;
  GetClientRect(clip_->Handle(), &client);
  EXPECT_EQ(client.right, 16);
  EXPECT_EQ(client.bottom, 16);
  EXPECT_EQ(RectHeight(small), 16 + 2 * 2 + 14 + 17);
}

TEST_F(ClipDragTest, EscASecondPressLostCaptureAndQuitChangeNothing) {
  const TRect r = WindowRect();
  TRect area = r;
  InflateRect(&area, 60, 60);
  auto before = Shoot(area);
  const TPoint from{r.left + 40, r.top + 8};
  struct Case {
    const char* name;
    std::function<void()> finish;
  } cases[] = {
      {"Esc",
       [] {
         Input(0, Point(-1, -1), VK_ESCAPE);
         Input(KEYEVENTF_KEYUP, Point(-1, -1), VK_ESCAPE);
       }},
      {"second press",
       [] {
         Input(MOUSEEVENTF_RIGHTDOWN);
         Input(MOUSEEVENTF_RIGHTUP);
         Input(MOUSEEVENTF_LEFTDOWN);
       }},
      {"lost capture", [] { ReleaseCapture(); }},
      {"quit", [] { PostQuitMessage(3); }},
  };
  for (const auto& c : cases) {
    const bool quit = std::string(c.name) == "quit";
    Drag(from, Point(40, 30), c.finish, quit);
    EXPECT_EQ(WindowRect(), r) << c.name;
    EXPECT_NE(GetCapture(), clip_->Handle()) << c.name;
    if (quit) {
      MSG m;
      ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // posted again
      EXPECT_EQ(m.wParam, 3u);
    }
    auto after = Shoot(area);
    int differing = 0;
    for (int y = 0; y < after->Height(); ++y)
      for (int x = 0; x < after->Width(); ++x) differing += after->Pixel(x, y) != before->Pixel(x, y);
    EXPECT_EQ(differing, 0) << c.name;  // the frame is gone, nothing else changed
  }
}

TEST_F(ClipDragTest, CtrlArrowsMoveByTenWithACaptionBar) {
  TRect r = WindowRect();
  {
    KeyHeld ctrl(VK_CONTROL);
    clip_->Perform(CN_KEYDOWN, VK_RIGHT, 0);
    clip_->Perform(CN_KEYDOWN, VK_DOWN, 0);
  }
  EXPECT_EQ(WindowRect(), Bounds(r.left + 10, r.top + 10, RectWidth(r), RectHeight(r)));
  clip_->SetOptions(2);  // no caption bar: the keys do nothing
  r = WindowRect();
  KeyHeld ctrl(VK_CONTROL);
  clip_->Perform(CN_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(WindowRect(), r);
}

TEST_F(ClipDragTest, CursorsFollowTheZoneUnderTheMouse) {
  TI_EditButton* b = clip_->Buttons()->Add();
  b->SetBoundsRect(Rect(30, 40, 40, 20));
  clip_->Invalidate();
  Pump();
  const TRect r = WindowRect();
  auto cursorAt = [&](TPoint p) {
    MouseMoveTo(p);
    CURSORINFO ci{};
    ci.cbSize = sizeof(ci);
    GetCursorInfo(&ci);
    return ci.hCursor;
  };
  const HCURSOR arrow = Screen->Cursors(crArrow), size = Screen->Cursors(crSizeNWSE);
  EXPECT_EQ(cursorAt(Point(r.right - 5, r.bottom - 5)), size);
  EXPECT_EQ(cursorAt(Point(r.left + 40, r.top + 8)), arrow);
  EXPECT_EQ(cursorAt(Point(r.left + 50, r.top + 50)), arrow);  // over the button
  EXPECT_EQ(cursorAt(Point(r.right - 5, r.bottom - 5)), size);
}

}  // namespace
