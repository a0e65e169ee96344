/*
 * Exercises TThread and the utility windows from the main thread: work handed over by Synchronize,
 * the values WaitFor gives back, and messages sent to a window made by AllocateHWnd. A worker
 * blocked in Synchronize needs the main thread to serve it, so the tests that use it either sit in
 * WaitFor or pump messages until the worker has ended.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "platform/win/Thread.h"
#include "platform/win/UtilWindow.h"

namespace {

class LambdaThread : public TThread {
 public:
  explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
  using TThread::SetReturnValue;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(LambdaThread&)> body_;
};

// Returns true as soon as cond holds and false once more than timeoutMs has passed. The wait lasts
// at most 5 ms per round, so a condition that changes without a message arriving is still noticed.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 5000) {
  ULONGLONG start = GetTickCount64();
  while (!cond()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (GetTickCount64() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

}  // namespace

TEST(Thread, SynchronizeRunsOnTheMainThreadAndRaisesBackInTheWorker) {
  DWORD ranOn = 0;
  std::string caught;
  LambdaThread t([&](LambdaThread& self) {
    TThread::Synchronize([&] { ranOn = GetCurrentThreadId(); });
    try {
      TThread::Synchronize([] { throw EConvertError("im Hauptthread"); });
    } catch (const EConvertError& e) {
      caught = e.Message();
    }
    self.SetReturnValue(42);
  });
  DWORD terminatedOn = 0;
  t.OnTerminate = [&](TThread* sender) {
    EXPECT_EQ(sender, &t);
    terminatedOn = GetCurrentThreadId();
  };
  t.Start();
  // WaitFor on the main thread serves the calls; a plain wait would deadlock here.
  EXPECT_EQ(t.WaitFor(), 42u);
  EXPECT_EQ(ranOn, MainThreadID());
  EXPECT_EQ(terminatedOn, MainThreadID());
  EXPECT_EQ(caught, "im Hauptthread");
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, AnyMessageLoopServesSynchronize) {
  bool served = false;
  bool ended = false;
  auto* t = new LambdaThread([&](LambdaThread&) { TThread::Synchronize([&] { served = true; }); });
  // The thread object frees itself, so nothing here may touch t after Start; the pump watches the
  // captured flag instead.
  t->SetFreeOnTerminate(true);
  t->OnTerminate = [&](TThread*) { ended = true; };
  t->Start();
  EXPECT_TRUE(PumpUntil([&] { return ended; }));
  EXPECT_TRUE(served);
}

TEST(Thread, TerminateAndFatalException) {
  LambdaThread loop([](LambdaThread& self) {
    while (!self.Terminated()) Sleep(1);
  });
  loop.Start();
  loop.Terminate();
  // The body leaves its loop without calling SetReturnValue, which gives 0.
  EXPECT_EQ(loop.WaitFor(), 0u);

  LambdaThread failing([](LambdaThread&) { throw EAbort("abgebrochen"); });
  failing.Start();
  failing.WaitFor();
  EXPECT_EQ(failing.FatalException(), "abgebrochen");
}

TEST(UtilWindow, MessagesReachTheBoundMethodAndExceptionsStopAtTheWindow) {
  std::string hooked;
  auto* previous = UtilWindowExceptionHook;
  // Being static, the pointer can be used by the hook lambda without a capture; it leads to the
  // local string.
  static std::string* sink = nullptr;
  sink = &hooked;
  UtilWindowExceptionHook = [](const std::exception* e) { *sink = e ? e->what() : "?"; };
  HWND wnd = AllocateHWnd([](TUtilMessage& m) {
    if (m.Msg == WM_APP + 1) {
      m.Result = static_cast<LRESULT>(m.WParam + m.LParam);
    } else if (m.Msg == WM_APP + 2) {
      throw EConvertError("im Fensterprozess");
    } else {
      m.Result = DefUtilWindowProc(m);
    }
  });
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(SendMessageW(wnd, WM_APP + 1, 40, 2), 42);
  SendMessageW(wnd, WM_APP + 2, 0, 0);
  EXPECT_EQ(hooked, "im Fensterprozess");
  DeallocateHWnd(wnd);
  EXPECT_FALSE(IsWindow(wnd));
  UtilWindowExceptionHook = previous;
}
