// The mouse hook of one thread on real input (SendInput): which messages it sees and in what
// form, what swallowing does, and that it never sees another thread's windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/MouseHook.h"
#include "platform/win/UtilWindow.h"

namespace {

using vcltest::Pump;

// Releases, moves and double clicks do not count, so one click adds at most one entry.
bool IsPress(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN;
}
// Quick presses at one place come as double clicks.
bool IsLeftClientPress(UINT msg) { return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK; }

// Shows a form with a button that counts presses reaching it and a scrolling list, and supplies
// screen positions on them for synthetic clicks. Filters in the tests run inside the message
// handling of this thread, so they see the clicks while the test is still in MouseClickQueued.
class ThreadMouseHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 320, 220);
    button_ = new TButton(form_);
    button_->SetParent(form_);
    button_->SetBounds(10, 10, 80, 25);
    button_->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++buttonPresses_; };
    list_ = new TListBox(form_);
    list_->SetParent(form_);
    list_->SetBounds(150, 10, 120, 100);
    // Forty lines are far more than 100 pixels can show, which gives the list the vertical scroll
    // bar that ListScrollBar aims at.
    for (int i = 0; i < 40; ++i) list_->Items()->Add("Zeile " + IntToStr(i));
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // A test may end with the form disabled, as the table of presses does in its last row.
    if (IsWindow(form_->Handle())) EnableWindow(form_->Handle(), TRUE);
    delete form_;
    Pump();
  }
  // Halfway across the window, and halfway between its top edge and the top of the client area.
  // With the window at y = 100 and the client area from y = 131 this gives (100 + 131) / 2 = 115.
  TPoint Caption() const {
    RECT w;
    GetWindowRect(form_->Handle(), &w);
    POINT c{0, 0};
    ClientToScreen(form_->Handle(), &c);
    return TPoint((w.left + w.right) / 2, (w.top + c.y) / 2);
  }
  // Input is injected at screen positions, so points inside a control have to be converted first.
  TPoint InClient(TWinControl* control, int x, int y) const {
    POINT p{x, y};
    ClientToScreen(control->Handle(), &p);
    return TPoint(p.x, p.y);
  }
  TPoint ListScrollBar() const {
    RECT w;
    GetWindowRect(list_->Handle(), &w);
    // The right edge of a window rectangle is exclusive, hence the 1. With an edge at 400 and a
    // bar 17 wide, x is 400 - 1 - 8 = 391, the middle of the bar.
    return TPoint(w.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, (w.top + w.bottom) / 2);
  }

  TForm* form_ = nullptr;
  TButton* button_ = nullptr;
  TListBox* list_ = nullptr;
  int buttonPresses_ = 0;
};

TEST_F(ThreadMouseHookTest, SeesEachPressAsItsWindowWillGetIt) {
  std::vector<TMouseHookMessage> presses;
  // Non-client presses are swallowed here so that no move loop or system menu starts.
  TThreadMouseHook hook([&](const TMouseHookMessage& m) {
    // Returning false passes a message on unchanged, returning true swallows it.
    if (!IsPress(m.Msg)) return false;
    presses.push_back(m);
    return m.Msg == WM_NCLBUTTONDOWN || m.Msg == WM_NCRBUTTONDOWN;
  });
  ASSERT_TRUE(hook.Installed());
  struct Case {
    const char* name;
    std::function<TPoint()> where;
    bool right;
    bool disabled;  // the form is disabled, as the other windows are while a form is modal
    // Positions and window handles are looked up when the row runs and compared with what the hook
    // reported.
    std::function<HWND()> wnd;
    UINT msg;
    // On a disabled form the hook sees HTERROR in place of the real part, and the message is a
    // non-client one even when the point lies in the client area, as the last row shows.
    UINT hitTest;
  } cases[] = {
      {"left on the caption", [&] { return Caption(); }, false, false, [&] { return form_->Handle(); },
       WM_NCLBUTTONDOWN, HTCAPTION},
      {"right on the caption", [&] { return Caption(); }, true, false, [&] { return form_->Handle(); },
       WM_NCRBUTTONDOWN, HTCAPTION},
      {"left on a button", [&] { return InClient(button_, 20, 10); }, false, false,
       [&] { return button_->Handle(); }, WM_LBUTTONDOWN, HTCLIENT},
      {"left on a list's scroll bar", [&] { return ListScrollBar(); }, false, false,
       [&] { return list_->Handle(); }, WM_NCLBUTTONDOWN, HTVSCROLL},
      {"left on a disabled form's caption", [&] { return Caption(); }, false, true,
       [&] { return form_->Handle(); }, WM_NCLBUTTONDOWN, static_cast<UINT>(HTERROR)},
      {"right in a disabled form's client area", [&] { return InClient(form_, 60, 150); }, true, true,
       [&] { return form_->Handle(); }, WM_NCRBUTTONDOWN, static_cast<UINT>(HTERROR)},
  };
  for (const Case& c : cases) {
    presses.clear();
    // Set for every row, because the previous one may have left the form in the other state.
    EnableWindow(form_->Handle(), c.disabled ? FALSE : TRUE);
    const TPoint at = c.where();
    vcltest::MouseClickQueued(at, c.right);
    ASSERT_EQ(presses.size(), 1u) << c.name;
    EXPECT_EQ(presses[0].Msg, c.msg) << c.name;
    EXPECT_EQ(presses[0].HitTest, c.hitTest) << c.name;
    EXPECT_EQ(presses[0].Wnd, c.wnd()) << c.name;
    EXPECT_EQ(presses[0].Pt.x, at.x) << c.name;
    EXPECT_EQ(presses[0].Pt.y, at.y) << c.name;
  }
}

TEST_F(ThreadMouseHookTest, ASwallowedPressNeverReachesItsWindowAndNewerHooksComeFirst) {
  std::vector<const char*> asked;
  bool olderSwallows = false;
  // Held by pointer so that the steps can free the two hooks one at a time, the newer first.
  auto older = std::make_unique<TThreadMouseHook>([&](const TMouseHookMessage& m) {
    // The name is noted before the decision, so a filter that swallows the press still shows up as
    // asked.
    if (IsLeftClientPress(m.Msg)) asked.push_back("older");
    return IsLeftClientPress(m.Msg) && olderSwallows;
  });
  bool newerSwallows = true;
  auto newer = std::make_unique<TThreadMouseHook>([&](const TMouseHookMessage& m) {
    if (IsLeftClientPress(m.Msg)) asked.push_back("newer");
    return IsLeftClientPress(m.Msg) && newerSwallows;
  });
  const TPoint at = InClient(button_, 20, 10);
  // The steps build on each other: before changes only what differs from the state left by the
  // previous one. The older hook starts swallowing in the third step and still does in the fourth,
  // so the button gets nothing until both are gone.
  struct Step {
    const char* name;
    std::function<void()> before;
    std::vector<const char*> asked;
    int presses;  // reaching the button
  } steps[] = {
      {"the newer swallows: the older is not asked", [] {}, {"newer"}, 0},
      {"neither swallows", [&] { newerSwallows = false; }, {"newer", "older"}, 1},
      {"the older swallows", [&] { olderSwallows = true; }, {"newer", "older"}, 0},
      {"the newer freed", [&] { newer.reset(); }, {"older"}, 0},
      {"both freed", [&] { older.reset(); }, {}, 1},
  };
  for (const Step& s : steps) {
    s.before();
    asked.clear();
    buttonPresses_ = 0;
    vcltest::MouseClickQueued(at);
    EXPECT_EQ(asked, s.asked) << s.name;
    EXPECT_EQ(buttonPresses_, s.presses) << s.name;
  }
}

TEST_F(ThreadMouseHookTest, AFilterThatRaisesPassesThePressOnAndIsReported) {
  std::vector<std::string> reported;
  auto* saved = UtilWindowExceptionHook;
  // The exception hook is a plain function pointer, so its lambda cannot capture. The static
  // pointer gives it the way to this test's list.
  static std::vector<std::string>* sink = nullptr;
  sink = &reported;
  UtilWindowExceptionHook = [](const std::exception* e) { sink->push_back(e ? e->what() : "?"); };
  {
    TThreadMouseHook hook([](const TMouseHookMessage& m) -> bool {
      if (IsLeftClientPress(m.Msg)) throw Exception("kaputt");
      return false;
    });
    vcltest::MouseClickQueued(InClient(button_, 20, 10));
  }
  // The hook is process-wide and has to be put back, or later errors would be written to a list
  // that no longer exists.
  UtilWindowExceptionHook = saved;
  EXPECT_EQ(reported, std::vector<std::string>{"kaputt"});
  // The filter's exception counts as not swallowed: the button still gets its press.
  EXPECT_EQ(buttonPresses_, 1);
}

// A window of a second thread, with its own message loop; it counts its left presses.
LRESULT CALLBACK OtherThreadProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN) {
    // The counter's address is stored in the window after its creation but before its thread
    // starts dispatching, so a queued press finds it in place.
    auto* presses = reinterpret_cast<std::atomic<int>*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    ++*presses;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

TEST_F(ThreadMouseHookTest, NeverSeesTheWindowsOfAnotherThread) {
  std::vector<TMouseHookMessage> seen;
  TThreadMouseHook hook([&](const TMouseHookMessage& m) {
    if (IsPress(m.Msg)) seen.push_back(m);
    return false;
  });
  std::atomic<int> presses{0};
  std::atomic<HWND> other{nullptr};
  std::atomic<DWORD> otherThread{0};
  std::thread t([&] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = OtherThreadProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"GlasOtherThreadWindow";
    RegisterClassW(&wc);
    // The window spans 500 to 620 by 150 to 230, clear of the form that ends at x = 420. The click
    // at (560, 190) hits its centre, and being topmost keeps other windows from covering it.
    HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 500, 150, 120, 80,
                             nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&presses));
    // Stored before the window handle, because the test thread waits only for the handle and later
    // needs this id to end the loop.
    otherThread = GetCurrentThreadId();
    other = w;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // A window can be destroyed only by the thread that created it, so this happens here once
    // WM_QUIT has ended the loop.
    DestroyWindow(w);
  });
  while (!other) Sleep(1);
  vcltest::MouseClickQueued(TPoint(560, 190));
  // The other thread takes its input in its own time: wait for the press to arrive there.
  for (int i = 0; i < 500 && presses == 0; ++i) Sleep(10);
  PostThreadMessageW(otherThread, WM_QUIT, 0, 0);
  // The thread works on locals of this test by reference, so it must be finished before they go
  // out of scope.
  t.join();
  EXPECT_EQ(presses, 1) << "the window of the other thread got the press";
  EXPECT_TRUE(seen.empty()) << "the hook of this thread saw none of it";
  // The same hook sees a press on this thread's window.
  vcltest::MouseClickQueued(InClient(button_, 20, 10));
  // Shows that the empty list above was not due to a hook that sees nothing at all.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Wnd, button_->Handle());
}

}  // namespace
