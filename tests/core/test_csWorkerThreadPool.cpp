/*
 * Tests the pointer lists and the queue, and then the pool of worker threads that takes ownership
 * of the jobs given to it. Jobs write into a shared JobLog when they start, run and are freed, and
 * the tests poll that log and the pool's counters, since the work happens on other threads.
 * Blocking jobs wait for one event in the log, which lets a test hold the workers busy while it
 * looks at the queue. A log must outlive its jobs, also those that a shutdown leaves running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/csWorkerThreadPool.h"

using namespace csWorkerThreadPool;

namespace {

// Polls until pred holds; generous bound for a loaded machine.
bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs = 20000) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!pred()) {
    // The condition is tested before the time, so one that already holds succeeds even after a
    // long delay.
    if (GetTickCount64() > end) return false;
    Sleep(2);
  }
  return true;
}

// What the jobs of one test report: which ran, in which order, and which were freed.
struct JobLog {
  // The vectors get their full size here, because atomics can be neither copied nor moved and the
  // vectors could not grow later.
  explicit JobLog(int n) : runs(n), frees(n) {}
  std::vector<std::atomic<int>> runs, frees;
  std::atomic<int> started{0};
  // Guards order alone; the counters are atomic.
  std::mutex lock;
  std::vector<int> order;
  // Manual reset and not set at first: one SetEvent must release every blocked job, including a
  // queued one that reaches its wait later.
  TEvent release{true, false};
};

class LoggedJob : public TWorkerThreadJob {
 public:
  LoggedJob(JobLog& log, int id, bool block, bool fail = false)
      : log_(log), id_(id), block_(block), fail_(fail) {}
  // Counting in the destructor makes it visible whether the pool freed a job, and whether it did
  // so once.
  ~LoggedJob() override { ++log_.frees[id_]; }
  void Execute() override {
    {
      std::lock_guard<std::mutex> guard(log_.lock);
      log_.order.push_back(id_);
    }
    // Counted before the wait, so a test can tell that a blocked job occupies a worker. The lock
    // is already released here, or the other jobs could not log.
    ++log_.started;
    if (block_) log_.release.WaitFor(INFINITE);
    // Counted before the throw, so a failing job also counts as run.
    ++log_.runs[id_];
    if (fail_) throw Exception("Job fehlgeschlagen");
  }

 private:
  JobLog& log_;
  int id_;
  bool block_, fail_;
};

int Sum(const std::vector<std::atomic<int>>& v) {
  int s = 0;
  for (const auto& x : v) s += x;
  return s;
}

}  // namespace

TEST(ExListTest, GrowsInStepsAndRaisesWithItsOwnTexts) {
  TExList list;
  std::vector<int> capacities;
  int item = 0;
  for (int i = 0; i < 80; ++i) {
    const int before = list.Capacity();
    list.Add(&item);
    if (list.Capacity() != before) capacities.push_back(list.Capacity());
  }
  // The steps depend on the old capacity: 4 up to 8, then 16 up to 64, then a quarter. From 76
  // that is 19 more, which gives 95.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));

  TExList empty;
  // Each text carries the number that was refused. Index 80 is one past the last of the 80
  // entries, and a capacity of 3 is below the count.
  const struct {
    std::function<void()> call;
    const char* text;
  } errors[] = {
      {[&] { empty.Items(5); }, "Der Index der Liste überschreitet das Maximum (5)"},
      {[&] { list.Delete(80); }, "Der Index der Liste überschreitet das Maximum (80)"},
      {[&] { list.SetCapacity(3); }, "Die Kapazität der Liste ist erschöpft (3)"},
      {[&] { list.SetCount(-1); }, "Zu viele Einträge in der Liste (-1)"},
  };
  for (const auto& e : errors) {
    try {
      e.call();
      ADD_FAILURE() << "no error for " << e.text;
    } catch (const EListError& error) {
      EXPECT_STREQ(error.what(), e.text);
    }
  }
}

TEST(ExListTest, ObjectListFreesDeletedItemsButNotExtractedOnes) {
  JobLog log(3);
  // Extract hands the job back to the caller, so the test has to delete it itself.
  auto* kept = new LoggedJob(log, 2, false);
  {
    TObjectList list;
    list.Add(new LoggedJob(log, 0, false));
    list.Add(new LoggedJob(log, 1, false));
    list.Add(kept);
    list.Delete(0);
    EXPECT_EQ(log.frees[0], 1);
    list.Extract(kept);
  }
  EXPECT_EQ(log.frees[1], 1);
  EXPECT_EQ(log.frees[2], 0);
  delete kept;
}

TEST(ExListTest, QueueGivesTheOldestFirst) {
  TQueue queue;
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_EQ(queue.Peek(), nullptr);
  queue.Push(&a);
  queue.Push(&b);
  queue.Push(&c);
  EXPECT_TRUE(queue.AtLeast(3));
  EXPECT_FALSE(queue.AtLeast(4));
  EXPECT_EQ(queue.Peek(), &a);
  EXPECT_EQ(queue.Pop(), &a);
  EXPECT_EQ(queue.Pop(), &b);
  // A push after some pops still goes behind the entry that was waiting: c comes out before a.
  queue.Push(&a);
  EXPECT_EQ(queue.Pop(), &c);
  EXPECT_EQ(queue.Pop(), &a);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(WorkerThreadPoolTest, ThreadLimitsAcceptOnlyTwoToSixtyFour) {
  const struct {
    // A value outside 2 to 64 is ignored and the limits stay at 1 and 5.
    int value, min, max;
  } cases[] = {{1, 1, 5}, {0, 1, 5}, {-3, 1, 5}, {65, 1, 5}, {2, 2, 2}, {64, 64, 64}, {7, 7, 7}};
  for (const auto& c : cases) {
    TclThreadPool pool;
    pool.SetMinThreads(c.value);
    pool.SetMaxThreads(c.value);
    EXPECT_EQ(pool.MinThreads(), c.min) << c.value;
    EXPECT_EQ(pool.MaxThreads(), c.max) << c.value;
  }
  TWorkerThreadPool pool(1, 5);
  EXPECT_EQ(pool.MinThreads(), 1);
  EXPECT_EQ(pool.MaxThreads(), 5);
  EXPECT_EQ(pool.WorkerCount(), 0) << "no worker before the first job";
}

TEST(WorkerThreadPoolTest, SixJobsOnFiveWorkersQueueOneAndAllRunOnce) {
  JobLog log(6);
  {
    TWorkerThreadPool pool(1, 5);
    for (int i = 0; i < 6; ++i) pool.AddJob(new LoggedJob(log, i, true));
    ASSERT_TRUE(WaitUntil([&] { return log.started == 5; }));
    EXPECT_EQ(pool.WorkerCount(), 5);
    EXPECT_EQ(pool.BusyCount(), 5);
    EXPECT_EQ(pool.QueuedCount(), 1);
    EXPECT_EQ(pool.JobCount(), 6);
    // Gives a sixth job time to start wrongly before the count is checked again.
    Sleep(50);
    EXPECT_EQ(log.started, 5) << "the sixth waits while every worker is busy";

    // A finishing worker takes the queued job itself.
    log.release.SetEvent();
    ASSERT_TRUE(WaitUntil([&] { return Sum(log.frees) == 6; }));
    // The free is counted inside the destructor, while the worker is still busy with the job, so
    // the pool's own counters may lag and are polled as well.
    ASSERT_TRUE(WaitUntil([&] { return pool.JobCount() == 0 && pool.BusyCount() == 0; }));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(log.runs[i], 1) << i;
    EXPECT_EQ(log.order.back(), 5) << "the queued job ran last";
    EXPECT_EQ(pool.QueuedCount(), 0);

    // The next job trims the idle workers back to the minimum.
    JobLog more(1);
    pool.AddJob(new LoggedJob(more, 0, false));
    // Read without polling: the surplus workers must already be out of the count when AddJob
    // returns.
    EXPECT_EQ(pool.WorkerCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return more.frees[0] == 1; }));
    EXPECT_EQ(more.runs[0], 1);
  }
  // Checked once more after the pool is destroyed, to show that it frees no job twice.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(log.frees[i], 1) << i;
}

TEST(WorkerThreadPoolTest, AFailingJobIsFreedAndTheWorkerGoesOn) {
  JobLog log(3);
  TWorkerThreadPool pool(1, 2);
  pool.AddJob(new LoggedJob(log, 0, false, true));
  // The exception has to be caught in the worker. The jobs added next show that the pool still
  // works.
  ASSERT_TRUE(WaitUntil([&] { return log.frees[0] == 1; }));
  pool.AddJob(new LoggedJob(log, 1, false));
  pool.AddJob(new LoggedJob(log, 2, false, true));
  ASSERT_TRUE(WaitUntil([&] { return Sum(log.frees) == 3 && pool.JobCount() == 0; }));
  EXPECT_EQ(Sum(log.runs), 3);
}

TEST(WorkerThreadPoolTest, ManyJobsFromTwoThreadsRunExactlyOnce) {
  constexpr int kJobs = 400;
  JobLog log(kJobs);
  TWorkerThreadPool pool(2, 5);
  // A second thread adds half the jobs at the same time.
  struct Adder : TThread {
    Adder(TclThreadPool& p, JobLog& l) : pool(p), log(l) {}
    void Execute() override {
      // This thread adds the odd ids and the main thread the even ones, 200 each, so no id is
      // added twice.
      for (int i = 1; i < kJobs; i += 2) pool.AddJob(new LoggedJob(log, i, false));
    }
    TclThreadPool& pool;
    JobLog& log;
  } adder(pool, log);
  adder.Start();
  for (int i = 0; i < kJobs; i += 2) pool.AddJob(new LoggedJob(log, i, false));
  // The adder holds references to pool and log, and it must have added its last job before the
  // totals mean anything.
  adder.WaitFor();
  ASSERT_TRUE(WaitUntil([&] { return Sum(log.frees) == kJobs && pool.JobCount() == 0; }));
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(log.runs[i], 1) << i;
  EXPECT_LE(pool.WorkerCount(), 5);
  EXPECT_EQ(pool.QueuedCount(), 0);
}

TEST(WorkerThreadPoolTest, ShutdownFreesQueuedJobsAndDoesNotWaitForeverForARunningOne) {
  JobLog log(4);
  // The limit is static and so applies to every pool; it is put back below.
  const DWORD savedWait = TclThreadPool::ShutdownWaitMs;
  TclThreadPool::ShutdownWaitMs = 300;
  auto pool = std::make_unique<TWorkerThreadPool>(1, 2);
  for (int i = 0; i < 4; ++i) pool->AddJob(new LoggedJob(log, i, true));
  // With two workers, jobs 0 and 1 run and block while 2 and 3 stay in the queue.
  ASSERT_TRUE(WaitUntil([&] { return log.started == 2; }));
  const ULONGLONG start = GetTickCount64();
  pool->Shutdown();
  EXPECT_LT(GetTickCount64() - start, 10000u) << "bounded by the wait limit";
  EXPECT_EQ(pool->AbandonedCount(), 2);
  EXPECT_EQ(log.frees[2] + log.frees[3], 2) << "queued jobs freed unrun";
  EXPECT_EQ(log.runs[2] + log.runs[3], 0);
  EXPECT_EQ(log.frees[0] + log.frees[1], 0) << "a running job is not freed under its worker";
  // Jobs added after the shutdown are freed at once.
  JobLog late(1);
  pool->AddJob(new LoggedJob(late, 0, false));
  EXPECT_EQ(late.frees[0], 1);
  EXPECT_EQ(late.runs[0], 0);
  // The pool is destroyed while two of its jobs are still blocked, so their workers must not need
  // it any more.
  pool.reset();
  TclThreadPool::ShutdownWaitMs = savedWait;

  // The jobs left running end after the pool is gone; their workers free them.
  log.release.SetEvent();
  // This wait also protects the log, a local variable that the two workers still write to until
  // their jobs are freed.
  ASSERT_TRUE(WaitUntil([&] { return log.frees[0] + log.frees[1] == 2; }));
  EXPECT_EQ(log.runs[0] + log.runs[1], 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(log.frees[i], 1) << i;
}

TEST(WorkerThreadPoolTest, ShutdownWaitsForJobsThatEndInTime) {
  JobLog log(3);
  {
    TWorkerThreadPool pool(1, 5);
    for (int i = 0; i < 3; ++i) pool.AddJob(new LoggedJob(log, i, true));
    ASSERT_TRUE(WaitUntil([&] { return log.started == 3; }));
    // Released from another thread while Shutdown waits.
    struct Releaser : TThread {
      explicit Releaser(TEvent& e) : event(e) {}
      void Execute() override {
        // Leaves Shutdown time to begin waiting before the jobs are let go.
        Sleep(100);
        event.SetEvent();
      }
      TEvent& event;
    } releaser(log.release);
    releaser.Start();
    pool.Shutdown();
    // Jobs that end within the limit are not abandoned, and their workers are gone when Shutdown
    // returns.
    EXPECT_EQ(pool.AbandonedCount(), 0);
    EXPECT_EQ(pool.WorkerCount(), 0);
    releaser.WaitFor();
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(log.runs[i], 1);
    EXPECT_EQ(log.frees[i], 1);
  }
}
