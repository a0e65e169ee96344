// Worker threads with the platform's TThread protocol: Execute on the worker,
// Synchronize and OnTerminate on the main thread, and a WaitFor that keeps serving
// synchronised calls while the main thread waits.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/rtl/SysUtils.h"

class TThread {
 public:
  using TThreadMethod = std::function<void()>;
  using TThreadNotify = std::function<void(TThread* sender)>;

  // The thread is made suspended: C++ runs Execute only once the most derived
  // constructor has finished, so the creator calls Start.
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate() { terminated_ = true; }
  // Waits for the end of the thread and answers its return value. On the main thread
  // the wait keeps running synchronised calls and sent messages.
  DWORD WaitFor();

  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  bool Started() const { return handle_ != nullptr; }
  bool FreeOnTerminate() const { return freeOnTerminate_; }
  void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
  HANDLE Handle() const { return handle_; }
  DWORD ThreadID() const { return threadId_; }
  int ReturnValue() const { return returnValue_; }
  // Message of an exception that escaped Execute (empty when none did).
  const AnsiString& FatalException() const { return fatalException_; }

  // Runs on the main thread when the thread ends.
  TThreadNotify OnTerminate;

  // Runs the method on the main thread and waits for it; an exception raised in it is
  // raised again in the calling thread. Called on the main thread, it runs at once.
  static void Synchronize(const TThreadMethod& method);

 protected:
  virtual void Execute() = 0;
  // Calls OnTerminate through Synchronize.
  virtual void DoTerminate();
  void SetReturnValue(int value) { returnValue_ = value; }

 private:
  static DWORD WINAPI ThreadProc(void* param);

  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
  volatile bool terminated_ = false;
  volatile bool finished_ = false;
  bool freeOnTerminate_ = false;
  int returnValue_ = 0;
  AnsiString fatalException_;
  HANDLE syncDone_ = nullptr;  // this thread's synchronised calls wait on it
};

// Id of the main thread (the one that ran Thread::Initialize).
DWORD MainThreadID();
// Runs the synchronised calls waiting for the main thread; true when one ran.
// Only the main thread runs them; elsewhere it does nothing.
bool CheckSynchronize();
// Signalled while synchronised calls wait; a main-thread wait can include it.
HANDLE SyncEvent();
// Waits on the main thread for a handle while serving synchronised calls and sent
// messages; WAIT_OBJECT_0 when the handle was signalled, WAIT_TIMEOUT otherwise.
DWORD WaitWithSynchronize(HANDLE handle, DWORD timeoutMs);

// A Win32 event; auto-reset ones wake one waiter per signal.
class TEvent {
 public:
  TEvent(bool manualReset, bool initialState);
  ~TEvent();
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;
  void SetEvent();
  void ResetEvent();
  // True when the event was signalled within timeoutMs.
  bool WaitFor(DWORD timeoutMs);
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

// Waits for the first of two handles: 0 or 1 for the one signalled (the first wins when
// both are), -1 on time-out or failure.
int WaitForEither(HANDLE first, HANDLE second, DWORD timeoutMs);
// Waits on the calling thread for a handle while dispatching every message of its queue,
// posted ones too (WaitWithSynchronize serves only synchronised calls and sent messages),
// and synchronised calls on the main thread. A WM_QUIT met on the way is posted again and
// the wait goes on without pumping. WAIT_OBJECT_0 or WAIT_TIMEOUT.
DWORD WaitWithMessages(HANDLE handle, DWORD timeoutMs);

namespace Thread {
// Records the main thread and makes the hidden window that wakes its message loop for
// synchronised calls. Call on the main thread before the first Synchronize.
void Initialize();
void Finalize();
}  // namespace Thread
