/*
 * Runs work on separate threads and lets them call methods on the main thread. Thread::Initialize
 * must run first, on the main thread: it records that thread's id and makes the event and window
 * that wake it. Synchronize queues a request and blocks; the main thread runs it in
 * CheckSynchronize, reached from its message loop or the waits here, and then signals the caller.
 * A thread goes from Start through ThreadProc, which runs Execute and then OnTerminate. The queue
 * and its signal flag are shared under g_syncLock.
 */
#include "platform/win/Thread.h"

#include <deque>
#include <exception>
#include <mutex>

#include "platform/win/UtilWindow.h"

namespace {

// Posted to the sync window so that any message loop of the main thread serves the
// waiting calls, not only our own waits.
constexpr UINT kWmSynchronize = WM_APP + 0x3F0;

// Lives on the calling thread's stack, and the queue holds only its address. This works because
// the caller stays blocked until done is set.
struct SyncRequest {
  const TThread::TThreadMethod* method = nullptr;
  HANDLE done = nullptr;
  std::exception_ptr error;
};

DWORD g_mainThreadId = 0;
HANDLE g_syncEvent = nullptr;
HWND g_syncWindow = nullptr;
std::mutex g_syncLock;
std::deque<SyncRequest*> g_syncQueue;
bool g_syncSignalled = false;  // g_syncEvent set and the window woken; under g_syncLock

// The TThread running on this thread, whose event its synchronised calls reuse.
thread_local TThread* t_current = nullptr;

}  // namespace

DWORD MainThreadID() { return g_mainThreadId; }
HANDLE SyncEvent() { return g_syncEvent; }

bool CheckSynchronize() {
  if (g_mainThreadId == 0 || GetCurrentThreadId() != g_mainThreadId) return false;
  bool ran = false;
  for (;;) {
    SyncRequest* request;
    {
      std::lock_guard<std::mutex> lock(g_syncLock);
      if (g_syncQueue.empty()) {
        // Reset under the same lock that found the queue empty: a call queued afterwards sees the
        // flag cleared and sets the event again, so no wake-up is lost.
        if (g_syncSignalled) ResetEvent(g_syncEvent);
        g_syncSignalled = false;
        break;
      }
      request = g_syncQueue.front();
      g_syncQueue.pop_front();
    }
    try {
      (*request->method)();
    } catch (...) {
      request->error = std::current_exception();
    }
    ran = true;
    // The last use of request: once done is set the caller may return, and its stack frame goes
    // with it.
    SetEvent(request->done);
  }
  return ran;
}

DWORD WaitWithSynchronize(HANDLE handle, DWORD timeoutMs) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      ULONGLONG spent = GetTickCount64() - start;
      if (spent >= timeoutMs) return WAIT_TIMEOUT;
      // Only the rest of the time is waited for: with 500 ms asked and 120 spent, the next wait
      // gets 380.
      left = static_cast<DWORD>(timeoutMs - spent);
    }
    HANDLE handles[2] = {handle, g_syncEvent};
    DWORD count = g_syncEvent ? 2 : 1;
    DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, left, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0) return WAIT_OBJECT_0;
    if (result == WAIT_TIMEOUT) return WAIT_TIMEOUT;
    if (result == WAIT_FAILED) return WAIT_FAILED;
    // With two handles, index 1 is the sync event and 2 a message; with one handle, index 1
    // already means a message, hence the test of count.
    if (count == 2 && result == WAIT_OBJECT_0 + 1) {
      CheckSynchronize();
    } else {
      // Sent messages are delivered by a peek; posted ones stay queued.
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
  }
}

TEvent::TEvent(bool manualReset, bool initialState)
    : handle_(CreateEventW(nullptr, manualReset, initialState, nullptr)) {
  if (!handle_) throw EThread("Ereignis kann nicht erzeugt werden");
}

TEvent::~TEvent() { CloseHandle(handle_); }
void TEvent::SetEvent() { ::SetEvent(handle_); }
void TEvent::ResetEvent() { ::ResetEvent(handle_); }
bool TEvent::WaitFor(DWORD timeoutMs) { return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0; }

// When both are set the lower index wins, so first takes precedence. A timeout and a failed wait
// both give -1.
int WaitForEither(HANDLE first, HANDLE second, DWORD timeoutMs) {
  HANDLE handles[2] = {first, second};
  const DWORD result = WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
  if (result == WAIT_OBJECT_0) return 0;
  if (result == WAIT_OBJECT_0 + 1) return 1;
  return -1;
}

DWORD WaitWithMessages(HANDLE handle, DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  // Only the main thread can empty the queue; another thread waiting on the event, which stays set
  // until then, would wake over and over.
  const bool onMain = g_mainThreadId != 0 && GetCurrentThreadId() == g_mainThreadId && g_syncEvent;
  bool quitSeen = false;
  int quitCode = 0;
  DWORD outcome = WAIT_TIMEOUT;
  for (;;) {
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= timeoutMs) break;
      left = static_cast<DWORD>(timeoutMs - spent);
    }
    HANDLE handles[2] = {handle, g_syncEvent};
    const DWORD count = onMain ? 2 : 1;
    // After a WM_QUIT only sent messages are served, so the quit stays the last word.
    const DWORD wake = quitSeen ? QS_SENDMESSAGE : QS_ALLINPUT;
    const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, left, wake);
    if (result == WAIT_OBJECT_0) {
      outcome = WAIT_OBJECT_0;
      break;
    }
    if (result == WAIT_TIMEOUT || result == WAIT_FAILED) break;
    if (count == 2 && result == WAIT_OBJECT_0 + 1) {
      CheckSynchronize();
      continue;
    }
    MSG msg;
    if (quitSeen) {
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
      continue;
    }
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quitSeen = true;
        quitCode = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The quit was taken off the queue above; posting it again hands it, with its exit code, to the
  // caller's own message loop.
  if (quitSeen) PostQuitMessage(quitCode);
  return outcome;
}

void TThread::Synchronize(const TThreadMethod& method) {
  // On the main thread the method runs directly; queued, it would wait for the very thread that is
  // blocked here.
  if (GetCurrentThreadId() == g_mainThreadId) {
    method();
    return;
  }
  if (g_mainThreadId == 0) throw EThread("Synchronize ohne Hauptthread (Thread::Initialize fehlt)");
  SyncRequest request;
  request.method = &method;
  // A thread of ours waits on its own auto-reset event, made once; any other thread on one
  // made for this call.
  TThread* self = t_current;
  if (self && !self->syncDone_) self->syncDone_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  request.done = self ? self->syncDone_ : CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!request.done) throw EThread("Synchronize: kein Ereignis verfügbar");
  {
    // Calls already waiting have woken the main thread; the next one only queues.
    std::lock_guard<std::mutex> lock(g_syncLock);
    g_syncQueue.push_back(&request);
    if (!g_syncSignalled) {
      g_syncSignalled = true;
      SetEvent(g_syncEvent);
      if (g_syncWindow) PostMessageW(g_syncWindow, kWmSynchronize, 0, 0);
    }
  }
  WaitForSingleObject(request.done, INFINITE);
  if (!self) CloseHandle(request.done);
  if (request.error) std::rethrow_exception(request.error);
}

TThread::TThread() = default;

TThread::~TThread() {
  if (handle_) {
    // A thread that frees itself gets here on its own thread, where waiting for its own end would
    // never return.
    if (!finished_ && GetCurrentThreadId() != threadId_) {
      Terminate();
      WaitFor();
    }
    CloseHandle(handle_);
  }
  if (syncDone_) CloseHandle(syncDone_);
}

void TThread::Start() {
  if (handle_) throw EThread("Thread läuft bereits");
  handle_ = CreateThread(nullptr, 0, &TThread::ThreadProc, this, 0, &threadId_);
  if (!handle_) throw EThread("Thread-Erzeugungsfehler: " + IntToStr(GetLastError()));
}

DWORD TThread::WaitFor() {
  if (!handle_) throw EThread("Thread wurde nicht gestartet");
  // The ending thread may still need the main thread for a synchronised call such as OnTerminate;
  // a plain wait here would leave both blocked.
  if (GetCurrentThreadId() == g_mainThreadId) {
    WaitWithSynchronize(handle_, INFINITE);
  } else {
    WaitForSingleObject(handle_, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeThread(handle_, &code);
  return code;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

DWORD WINAPI TThread::ThreadProc(void* param) {
  auto* thread = static_cast<TThread*>(param);
  t_current = thread;
  try {
    // When Terminate came before the thread got this far, Execute is skipped, yet OnTerminate
    // still follows.
    if (!thread->terminated_) thread->Execute();
  } catch (const std::exception& e) {
    thread->fatalException_ = e.what();
  } catch (...) {
    thread->fatalException_ = "Unbekannte Exception im Thread";
  }
  bool freeThread = thread->freeOnTerminate_;
  DWORD result = static_cast<DWORD>(thread->returnValue_);
  try {
    thread->DoTerminate();
  } catch (...) {
    // An OnTerminate handler's exception ends here: the thread is over either way.
  }
  thread->finished_ = true;
  t_current = nullptr;
  if (freeThread) delete thread;
  return result;
}

namespace Thread {

void Initialize() {
  g_mainThreadId = GetCurrentThreadId();
  // Manual reset, so it stays set until CheckSynchronize finds the queue empty.
  if (!g_syncEvent) g_syncEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!g_syncWindow) {
    g_syncWindow = AllocateHWnd([](TUtilMessage& m) {
      if (m.Msg == kWmSynchronize) {
        CheckSynchronize();
      } else {
        m.Result = DefUtilWindowProc(m);
      }
    });
  }
}

void Finalize() {
  // Waiting calls are served while g_mainThreadId is still set, since CheckSynchronize does
  // nothing once it is 0.
  CheckSynchronize();
  if (g_syncWindow) DeallocateHWnd(g_syncWindow);
  g_syncWindow = nullptr;
  if (g_syncEvent) CloseHandle(g_syncEvent);
  g_syncEvent = nullptr;
  g_mainThreadId = 0;
}

}  // namespace Thread
