/*
 * Checks the event wrapper, the wait on two events and the wait that goes on dispatching window
 * messages. The event tests wait with a timeout of 0, which only polls, so they need no second
 * thread. The message wait gets a helper thread that ends it after a pause.
 */
#include <gtest/gtest.h>

#include "platform/win/Thread.h"

namespace {

// A thread that signals an event after a pause.
class Signaller : public TThread {
 public:
  Signaller(HANDLE event, DWORD delayMs) : event_(event), delay_(delayMs) {}
  void Execute() override {
    Sleep(delay_);
    SetEvent(event_);
  }

 private:
  HANDLE event_;
  DWORD delay_;
};

}  // namespace

TEST(EventTest, AutoResetWakesOnceAndEitherOfTwoTellsWhich) {
  TEvent first(false, false), second(false, false);
  EXPECT_FALSE(first.WaitFor(0));
  first.SetEvent();
  EXPECT_TRUE(first.WaitFor(0));
  EXPECT_FALSE(first.WaitFor(0)) << "auto-reset";
  // The result is -1 when neither event is set, otherwise the position of the one that ended the
  // wait. Only that one is reset, so after both are set the next two calls return 0 and then 1.
  EXPECT_EQ(WaitForEither(first.Handle(), second.Handle(), 0), -1);
  second.SetEvent();
  EXPECT_EQ(WaitForEither(first.Handle(), second.Handle(), 0), 1);
  first.SetEvent();
  second.SetEvent();
  EXPECT_EQ(WaitForEither(first.Handle(), second.Handle(), 0), 0) << "the first wins";
  EXPECT_EQ(WaitForEither(first.Handle(), second.Handle(), 0), 1);
  TEvent manual(true, true);
  EXPECT_TRUE(manual.WaitFor(0));
  EXPECT_TRUE(manual.WaitFor(0));
  manual.ResetEvent();
  EXPECT_FALSE(manual.WaitFor(0));
}

TEST(EventTest, WaitingWithMessagesDispatchesPostedOnesAndKeepsTheQuit) {
  // A thread message cannot be dispatched to a window; a window's posted timer message can.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  static int ticks = 0;
  // The callback captures nothing and so needs a static counter; resetting it keeps a repeated run
  // of the test correct.
  ticks = 0;
  SetTimer(window, 1, 10, [](HWND w, UINT, UINT_PTR id, DWORD) {
    ++ticks;
    KillTimer(w, id);
  });
  TEvent done(true, false);
  Signaller signaller(done.Handle(), 300);
  signaller.Start();
  EXPECT_EQ(WaitWithMessages(done.Handle(), 20000), static_cast<DWORD>(WAIT_OBJECT_0));
  // The event is set before Execute returns, so the thread is awaited before it and the event go
  // out of scope.
  signaller.WaitFor();
  EXPECT_EQ(ticks, 1) << "the timer's message was dispatched during the wait";

  TEvent never(true, false);
  // The wait must neither end early because of the quit nor swallow it.
  PostQuitMessage(7);
  EXPECT_EQ(WaitWithMessages(never.Handle(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
      << "the quit stays for the caller's loop";
  EXPECT_EQ(msg.wParam, 7u);
  DestroyWindow(window);
}
