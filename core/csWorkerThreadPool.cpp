/*
 * Runs jobs on a limited number of worker threads. AddJob gives a job to a worker through job_ and
 * its event, or queues it; a worker frees each finished job and asks DispatchNextJob for another,
 * so it sleeps on its events only once the queue is empty. The lists, the queue and busy_ change
 * under the lock in TPoolCore, which pool and workers share so that a worker can outlive the pool.
 * Shutdown sets the stop mark, empties both lists and then waits outside the lock.
 */
#include "core/csWorkerThreadPool.h"

#include <vector>

namespace csWorkerThreadPool {

namespace {
const char kExListIndexError[] = "Der Index der Liste überschreitet das Maximum (%d)";
const char kExListCapacityError[] = "Die Kapazität der Liste ist erschöpft (%d)";
const char kExListCountError[] = "Zu viele Einträge in der Liste (%d)";
}  // namespace

AnsiString TExList::ClassName() const { return "TExList"; }

const char* TExList::ErrorText(TListErrorKind Kind) const {
  switch (Kind) {
    case leCapacity:
      return kExListCapacityError;
    case leCount:
      return kExListCountError;
    default:
      return kExListIndexError;
  }
}

// Clears here because a Clear from a base destructor would no longer reach this class's Notify.
TObjectList::~TObjectList() { Clear(); }
AnsiString TObjectList::ClassName() const { return "TObjectList"; }

void TObjectList::Notify(Pointer Ptr, TListNotification Action) {
  // Only a deletion frees: TrimIdleWorkers and Shutdown take workers out with Extract and go on
  // using them.
  if (Action == lnDeleted) delete static_cast<TObject*>(Ptr);
}

Pointer TOrderedList::Push(Pointer Item) {
  PushItem(Item);
  return Item;
}

Pointer TOrderedList::Pop() {
  if (list_.Count() == 0) return nullptr;
  Pointer item = list_.Items(list_.Count() - 1);
  list_.Delete(list_.Count() - 1);
  return item;
}

Pointer TOrderedList::Peek() const { return list_.Count() == 0 ? nullptr : list_.Items(list_.Count() - 1); }

AnsiString TQueue::ClassName() const { return "TQueue"; }

}  // namespace csWorkerThreadPool

// The part of the pool that a worker may still need after the pool is gone.
struct TPoolCore {
  TPoolCore() { InitializeCriticalSection(&lock); }
  ~TPoolCore() { DeleteCriticalSection(&lock); }
  TPoolCore(const TPoolCore&) = delete;
  TPoolCore& operator=(const TPoolCore&) = delete;
  CRITICAL_SECTION lock;
  // Set by Shutdown under the lock and not cleared again.
  bool stopping = false;
};

namespace {
class TPoolLock {
 public:
  explicit TPoolLock(TPoolCore& core) : core_(core) { EnterCriticalSection(&core_.lock); }
  ~TPoolLock() { LeaveCriticalSection(&core_.lock); }
  TPoolLock(const TPoolLock&) = delete;
  TPoolLock& operator=(const TPoolLock&) = delete;

 private:
  TPoolCore& core_;
};

void FreeJob(TWorkerThreadJob* job) {
  try {
    delete job;
  } catch (...) {
    // A job's destructor must not take a worker or the pool down.
  }
}
}  // namespace

// ---- Worker -----------------------------------------------------------------------------

TclWorkerThread::TclWorkerThread(TclThreadPool* APool) : pool_(APool), core_(APool->core_) {}

TclWorkerThread::~TclWorkerThread() {
  // Must not run under the pool's lock: a worker ending its job needs that lock, and the wait
  // would not end.
  if (Started() && !Finished()) {
    Stop();
    WaitFor();
  }
  // A job assigned but never begun (the stop came first).
  if (job_) {
    FreeJob(job_);
    job_ = nullptr;
    // AddJob counted this job; the pool must still exist here.
    InterlockedDecrement(&pool_->jobCount_);
  }
}

AnsiString TclWorkerThread::ClassName() const { return "TclWorkerThread"; }

void TclWorkerThread::AssignJob(TWorkerThreadJob* AJob) {
  job_ = AJob;
  // Marked by the giver, not by the worker when it wakes, so the next AddJob cannot choose the
  // same worker.
  busy_ = true;
  jobEvent_.SetEvent();
}

void TclWorkerThread::Stop() {
  // The flag alone does not wake a sleeping worker; the event does. A running job is not
  // interrupted.
  Terminate();
  stopEvent_.SetEvent();
}

void TclWorkerThread::Execute() {
  while (!Terminated()) {
    if (WaitForEither(stopEvent_.Handle(), jobEvent_.Handle(), INFINITE) != 1) break;
    TWorkerThreadJob* job;
    {
      TPoolLock lock(*core_);
      job = job_;
    }
    while (job) {
      try {
        job->Execute();
      } catch (...) {
        // Jobs' failures never leave the worker.
      }
      FreeJob(job);
      // One lock spans the stop check and the use of the pool, so Shutdown cannot come between
      // them. It is released at the end of the round, before the next job runs.
      TPoolLock lock(*core_);
      job_ = nullptr;
      if (core_->stopping) {
        // The pool may be gone already: touch nothing of it.
        busy_ = false;
        return;
      }
      InterlockedDecrement(&pool_->jobCount_);
      job = pool_->DispatchNextJob(this);
    }
  }
}

// ---- Pool -------------------------------------------------------------------------------

DWORD TclThreadPool::ShutdownWaitMs = 5000;

TclThreadPool::TclThreadPool() : core_(std::make_shared<TPoolCore>()) {}

TclThreadPool::~TclThreadPool() { Shutdown(); }

void TclThreadPool::SetMinThreads(int N) {
  if (N >= 2 && N <= 64) minThreads_ = N;
}

void TclThreadPool::SetMaxThreads(int N) {
  if (N >= 2 && N <= 64) maxThreads_ = N;
}

int TclThreadPool::WorkerCount() {
  TPoolLock lock(*core_);
  return workers_.Count();
}

int TclThreadPool::BusyCount() {
  TPoolLock lock(*core_);
  int busy = 0;
  for (int i = 0; i < workers_.Count(); ++i)
    busy += static_cast<TclWorkerThread*>(workers_.TExList::Items(i))->busy_;
  return busy;
}

int TclThreadPool::QueuedCount() {
  TPoolLock lock(*core_);
  return queue_.Count();
}

TclWorkerThread* TclThreadPool::CreateWorker() { return new TclWorkerThread(this); }

TclWorkerThread* TclThreadPool::AddWorker() {
  TclWorkerThread* worker = CreateWorker();
  workers_.Add(worker);
  worker->Start();
  return worker;
}

TclWorkerThread* TclThreadPool::FindIdleWorker() {
  // Searches from the front while TrimIdleWorkers takes from the back, so work gathers on the
  // first workers.
  for (int i = 0; i < workers_.Count(); ++i) {
    auto* worker = static_cast<TclWorkerThread*>(workers_.TExList::Items(i));
    if (!worker->busy_) return worker;
  }
  return nullptr;
}

void TclThreadPool::EnsureMinWorkers() {
  while (workers_.Count() < minThreads_) AddWorker();
}

void TclThreadPool::AddJob(TWorkerThreadJob* Job) {
  std::vector<TclWorkerThread*> trimmed;
  {
    TPoolLock lock(*core_);
    if (core_->stopping) {
      FreeJob(Job);
      return;
    }
    InterlockedIncrement(&jobCount_);
    // With the limits 1 and 5, a job that finds five busy workers waits in the queue; with fewer,
    // it gets an idle or a new one.
    TclWorkerThread* worker = FindIdleWorker();
    if (!worker && workers_.Count() < maxThreads_) worker = AddWorker();
    if (worker)
      worker->AssignJob(Job);
    else
      queue_.Push(Job);
    EnsureMinWorkers();
    TrimIdleWorkers(trimmed);
  }
  for (TclWorkerThread* worker : trimmed) delete worker;
}

void TclThreadPool::TrimIdleWorkers(std::vector<TclWorkerThread*>& Stopped) {
  // Counting down keeps the remaining indexes valid after Extract. With a minimum of 1 and workers
  // idle, busy, idle, index 2 goes, index 1 stays and index 0 is not looked at.
  for (int i = workers_.Count() - 1; i >= minThreads_; --i) {
    auto* idle = static_cast<TclWorkerThread*>(workers_.TExList::Items(i));
    if (idle->busy_) continue;
    workers_.Extract(idle);
    idle->Stop();
    Stopped.push_back(idle);
  }
}

TWorkerThreadJob* TclThreadPool::DispatchNextJob(TclWorkerThread* Worker) {
  // The finishing worker takes the oldest job itself: handing it to another worker could
  // strand it when none is idle and the limit is reached.
  auto* job = static_cast<TWorkerThreadJob*>(queue_.Pop());
  if (job) {
    // No event is needed: the caller runs the returned job in its own loop, with busy_ still set.
    Worker->job_ = job;
  } else {
    // Set under the lock that found the queue empty, so no job can be queued in between.
    Worker->busy_ = false;
  }
  return job;
}

void TclThreadPool::Shutdown() {
  std::vector<TclWorkerThread*> stopping;
  {
    TPoolLock lock(*core_);
    core_->stopping = true;
    while (auto* job = static_cast<TWorkerThreadJob*>(queue_.Pop())) {
      FreeJob(job);
      InterlockedDecrement(&jobCount_);
    }
    while (workers_.Count() > 0) {
      auto* worker = static_cast<TclWorkerThread*>(workers_.TExList::Items(workers_.Count() - 1));
      workers_.Extract(worker);
      worker->Stop();
      stopping.push_back(worker);
    }
  }
  // One deadline for all workers: if the first takes 3000 of 5000 ms, 2000 remain for the others.
  // Once it has passed, a wait of 0 still finds workers that have ended.
  const ULONGLONG deadline = GetTickCount64() + ShutdownWaitMs;
  for (TclWorkerThread* worker : stopping) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    if (WaitWithMessages(worker->Handle(), left) == WAIT_OBJECT_0) {
      delete worker;
    } else {
      // Still in its job: it frees the job itself when it returns, then ends.
      ++abandoned_;
    }
  }
}

// The setters ignore values outside 2 to 64, so (1, 5) keeps the default minimum of 1.
TWorkerThreadPool::TWorkerThreadPool(int Min, int Max) {
  SetMinThreads(Min);
  SetMaxThreads(Max);
}
