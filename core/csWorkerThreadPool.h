// A small pool of worker threads for jobs that may block (opening files and links through
// the shell): jobs go to an idle worker or a new one up to MaxThreads, else wait in a queue
// that finishing workers empty, oldest first.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/win/Thread.h"

namespace csWorkerThreadPool {

// A pointer list with the pool's own error texts; growth and notifications as TList.
class TExList : public TList {
 public:
  AnsiString ClassName() const override;

 protected:
  const char* ErrorText(TListErrorKind Kind) const override;
};

// Owns its items and frees an item when it is deleted.
class TObjectList : public TExList {
 public:
  ~TObjectList() override;
  AnsiString ClassName() const override;
  TObject* Items(int Index) const { return static_cast<TObject*>(TExList::Items(Index)); }

 protected:
  void Notify(Pointer Ptr, TListNotification Action) override;
};

// Push places an item, Pop takes the last one, Peek shows it.
class TOrderedList : public TObject {
 public:
  TOrderedList() = default;
  TOrderedList(const TOrderedList&) = delete;
  TOrderedList& operator=(const TOrderedList&) = delete;
  int Count() const { return list_.Count(); }
  bool AtLeast(int N) const { return list_.Count() >= N; }
  Pointer Push(Pointer Item);
  // nullptr when empty.
  Pointer Pop();
  Pointer Peek() const;

 protected:
  virtual void PushItem(Pointer Item) = 0;
  TExList list_;
};

// First in, first out: Push inserts at the front, Pop takes the oldest from the back.
class TQueue : public TOrderedList {
 public:
  AnsiString ClassName() const override;

 protected:
  void PushItem(Pointer Item) override { list_.Insert(0, Item); }
};

}  // namespace csWorkerThreadPool

class TWorkerThreadJob : public TObject {
 public:
  virtual void Execute() = 0;
};

class TclThreadPool;

class TclWorkerThread : public TThread {
 public:
  // Made suspended; the pool lists it and then starts it.
  explicit TclWorkerThread(TclThreadPool* APool);
  ~TclWorkerThread() override;
  AnsiString ClassName() const;

  void AssignJob(TWorkerThreadJob* AJob);
  void Stop();
  bool Busy() const { return busy_; }
  TWorkerThreadJob* Job() const { return job_; }
  TclThreadPool* Pool() const { return pool_; }

 protected:
  void Execute() override;

 private:
  friend class TclThreadPool;
  TclThreadPool* pool_;
  // The lock and the stop mark outlive the pool while a worker left running still needs them.
  std::shared_ptr<struct TPoolCore> core_;
  bool busy_ = false;
  TWorkerThreadJob* job_ = nullptr;
  TEvent jobEvent_{false, false};
  TEvent stopEvent_{false, false};
};

class TclThreadPool : public TObject {
 public:
  TclThreadPool();
  ~TclThreadPool() override;
  TclThreadPool(const TclThreadPool&) = delete;
  TclThreadPool& operator=(const TclThreadPool&) = delete;

  // Both accept only 2 <= N <= 64.
  void SetMinThreads(int N);
  void SetMaxThreads(int N);
  int MinThreads() const { return minThreads_; }
  int MaxThreads() const { return maxThreads_; }

  // The pool owns Job from here on; after Shutdown a job is freed unrun.
  void AddJob(TWorkerThreadJob* Job);
  // Frees the queued jobs unrun, stops every worker and waits for them (at most
  // ShutdownWaitMs in all, serving the calling thread's messages); a worker still in its
  // job then is left to finish it on its own.
  void Shutdown();

  LONG JobCount() const { return jobCount_; }
  int WorkerCount();
  int BusyCount();
  int QueuedCount();
  // Workers that were still in a job when Shutdown gave up waiting for them.
  int AbandonedCount() const { return abandoned_; }

  static DWORD ShutdownWaitMs;  // 5000

 protected:
  virtual TclWorkerThread* CreateWorker();
  // These run under the lock.
  TclWorkerThread* FindIdleWorker();
  TclWorkerThread* AddWorker();
  void EnsureMinWorkers();
  // Idle workers beyond the minimum leave the list, the last ones first, and are stopped;
  // the caller frees them outside the lock (an idle worker no longer asks for it).
  void TrimIdleWorkers(std::vector<TclWorkerThread*>& Stopped);

 private:
  friend class TclWorkerThread;
  // Called by a worker after its job: hands it the oldest queued job, or marks it idle.
  TWorkerThreadJob* DispatchNextJob(TclWorkerThread* Worker);

  volatile LONG jobCount_ = 0;
  csWorkerThreadPool::TObjectList workers_;
  csWorkerThreadPool::TQueue queue_;
  int minThreads_ = 1;
  int maxThreads_ = 5;
  std::shared_ptr<TPoolCore> core_;
  int abandoned_ = 0;
};

class TWorkerThreadPool2 : public TclThreadPool {};

class TWorkerThreadPool : public TclThreadPool {
 public:
  TWorkerThreadPool(int Min, int Max);
};
