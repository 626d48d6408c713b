/*
 * Tests the worker thread base class and the two kinds of lock through small subclasses and helper
 * threads. The thread tests derive workers whose start, run and conclude steps are steered by
 * flags and an event, drive them with StartThread and ConcludeThread, and then read the log file
 * for the assertion and error lines expected. The lock tests need real second threads, because
 * ownership by the calling thread would hide whether a lock is held. Waiting goes through polling
 * with WaitUntil, and each helper thread is joined before the objects it uses go away.
 */
#include "LoggerImpl.h"
#include "ReadAndWriteLock.h"
#include "ServiceThread.h"
#include "ThreadLock.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace logtest;

namespace {

class LoggedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(logger.SetLogManagerPath(UniqueName("ServiceThreadSystem").c_str()));
    logger.InitLog("log", name.c_str(), 700);
  }
  void TearDown() override {
    logger.StopLog();
    std::error_code ignored;
    fs::remove(LogFile(), ignored);
    fs::remove(SystemLogFolder() / (UniqueName("ServiceThreadSystem") + "_" + DateText("%04u%02u%02u") + ".log"),
               ignored);
  }
  fs::path LogFile() const { return LogFolder() / (name + "_" + DateText("%04u_%02u_%02u") + ".log"); }
  // Stops the logger first so that every queued line is in the file. Later lines would be refused,
  // so it is called once the worker's part is over; the StopLog in TearDown then finds it stopped.
  std::string Logged() {
    logger.StopLog();
    return ReadFile(LogFile());
  }

  LoggerImpl logger;
  std::string name = UniqueName("ServiceThread");
};

// A worker whose steps the test controls.
class Worker : public CServiceThread {
 public:
  bool startResult = true;
  bool throwOnStart = false;
  int throwOnRuns = 0;
  // Manual reset and set from the start, so run steps pass freely until a test resets it to hold
  // the worker inside a step.
  HANDLE release = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // a run step waits for it
  std::atomic<int> runs{0};
  std::atomic<int> concludes{0};

  // The thread must end here, while the overrides and the event still exist; in the base
  // destructor they would be gone. The event is set first, because a run step held by it would
  // make the endless wait hang.
  ~Worker() override {
    SetEvent(release);
    ConcludeThread(INFINITE);
    CloseHandle(release);
  }

 protected:
  bool OnEventThreadStrat() override {
    if (throwOnStart) throw std::runtime_error("start");
    return startResult;
  }
  bool OnEventThreadRun() override {
    WaitForSingleObject(release, INFINITE);
    // The counter is compared before it grows: with throwOnRuns at 2 the steps seeing 0 and 1
    // throw, and the third goes on. It throws an int, so a handler for std::exception alone would
    // miss it.
    if (runs++ < throwOnRuns) throw 1;
    Sleep(1);
    return true;
  }
  bool OnEventThreadConclude() override {
    ++concludes;
    return true;
  }
};

TEST_F(LoggedTest, StartsRunsConcludesAndStartsAgain) {
  Worker worker;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(worker.StartThread());
    EXPECT_TRUE(worker.IsRuning());
    EXPECT_NE(worker.GetThreadID(), 0u);
    EXPECT_NE(worker.GetThreadHandle(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return worker.runs > 2; }));
    EXPECT_TRUE(worker.ConcludeThread(INFINITE));
    EXPECT_FALSE(worker.IsRuning());
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_EQ(worker.GetThreadID(), 0u);
    // The counter is kept over both rounds, so it reads 1 and then 2: one conclude step for each
    // start.
    EXPECT_EQ(worker.concludes, round + 1);
  }
}

TEST_F(LoggedTest, StartingARunningThreadWritesOneAssertionLine) {
  Worker worker;
  ASSERT_TRUE(worker.StartThread());
  EXPECT_FALSE(worker.StartThread());
  EXPECT_TRUE(worker.IsRuning());
  worker.ConcludeThread(INFINITE);
  const std::string line =
      "\"[ASSERT]\"ASSERT FAILED: CHECKFALSE(!IsRuning()) Location:[.\\ServiceThread] "
      "Name:[CServiceThread::StartThread] line:[96]";
  const std::string log = Logged();
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The first and the last hit being the same place means that the text occurs once.
  EXPECT_EQ(log.find("ASSERT FAILED"), log.rfind("ASSERT FAILED"));
}

TEST_F(LoggedTest, AFailedOrThrowingStartLeavesTheObjectIdle) {
  // The first round refuses by returning false, the second by throwing. In both the destructor
  // still calls ConcludeThread, which has to return for an object without a thread.
  for (bool throws : {false, true}) {
    Worker worker;
    worker.startResult = false;
    worker.throwOnStart = throws;
    EXPECT_FALSE(worker.StartThread());
    EXPECT_FALSE(worker.IsRuning());
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_EQ(worker.runs, 0);
    EXPECT_EQ(worker.concludes, 0);
  }
  EXPECT_NE(Logged().find("\"[ERROR]\"●●●●●●OnEventThreadStrat!●●●●●●"), std::string::npos);
}

TEST_F(LoggedTest, ConcludeWithoutWaitingLeavesABusyWorkerRunning) {
  Worker worker;
  // With the event reset the worker is stuck in its run step, so a wait of 0 must fail and leave
  // the handle usable for the second, endless conclude.
  ResetEvent(worker.release);
  ASSERT_TRUE(worker.StartThread());
  EXPECT_FALSE(worker.ConcludeThread(0));
  EXPECT_TRUE(worker.IsRuning());
  EXPECT_NE(worker.GetThreadHandle(), nullptr);
  SetEvent(worker.release);
  EXPECT_TRUE(worker.ConcludeThread(INFINITE));
  EXPECT_FALSE(worker.IsRuning());
}

TEST_F(LoggedTest, AThrowingRunStepIsLoggedAndTheLoopGoesOn) {
  Worker worker;
  worker.throwOnRuns = 2;
  ASSERT_TRUE(worker.StartThread());
  // More than four runs, with only the first two throwing, shows that the loop outlived the
  // exceptions.
  ASSERT_TRUE(WaitUntil([&] { return worker.runs > 4; }));
  worker.ConcludeThread(INFINITE);
  EXPECT_EQ(worker.concludes, 1);
  const std::string log = Logged();
  const std::string line = "\"[ERROR]\"●OnEventThreadRun ERROR!●";
  size_t count = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) ++count;
  EXPECT_EQ(count, 2u);
}

TEST_F(LoggedTest, PostingWithoutAThreadWritesItsAssertionLine) {
  Worker worker;
  // Zero means the message was posted, so any other value is the failure expected without a
  // thread.
  EXPECT_NE(worker.PostThreadMessageA(0x0400, 1, 2), 0);
  EXPECT_NE(Logged().find("ASSERT FAILED: CHECKFALSE(m_uThreadID != 0) Location:[.\\ServiceThread] "
                          "Name:[CServiceThread::PostThreadMessageA] line:[182]"),
            std::string::npos);
}

// A worker that reads its thread's message queue.
class Listener : public CServiceThread {
 public:
  std::atomic<WPARAM> wParam{0};
  std::atomic<LPARAM> lParam{0};
  ~Listener() override { ConcludeThread(INFINITE); }

 protected:
  bool OnEventThreadStrat() override {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue before StartThread returns
    return true;
  }
  bool OnEventThreadRun() override {
    MSG msg;
    // PM_REMOVE takes the message without blocking when there is none, so the step returns and the
    // thread can still be concluded.
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_USER + 1) {
      // wParam is stored before lParam because the test waits for lParam and then reads wParam at
      // once; in the other order it could still see 0.
      wParam = msg.wParam;
      lParam = msg.lParam;
    }
    Sleep(1);
    return true;
  }
};

TEST_F(LoggedTest, PostsToTheWorkersQueue) {
  Listener listener;
  ASSERT_TRUE(listener.StartThread());
  EXPECT_EQ(listener.PostThreadMessageA(WM_USER + 1, 7, 9), 0);
  ASSERT_TRUE(WaitUntil([&] { return listener.lParam == 9; }));
  EXPECT_EQ(listener.wParam, 7u);
  listener.ConcludeThread(INFINITE);
  EXPECT_NE(listener.PostThreadMessageA(WM_USER + 1, 7, 9), 0);
}

// Whether another thread can enter the section now.
bool SectionIsFree(CCriticalSection& section) {
  // A critical section lets its owner enter again, so a try on the calling thread would succeed
  // even while it is held. The join makes the result ready to read.
  bool free = false;
  std::thread probe([&] {
    if (TryEnterCriticalSection(&section.m_sect)) {
      free = true;
      LeaveCriticalSection(&section.m_sect);
    }
  });
  probe.join();
  return free;
}

TEST(ThreadLock, CountsAndNeverLeavesTheSectionHeld) {
  CCriticalSection section;
  {
    // Locks once on construction, so two more calls give 3. Leaving the scope has to undo all
    // three, or the probe below finds the section still taken.
    CThreadLock lock(section, true);
    lock.Lock();
    lock.Lock();
    EXPECT_EQ(lock.GetLockCount(), 3);
    EXPECT_FALSE(SectionIsFree(section));
  }
  EXPECT_TRUE(SectionIsFree(section));

  CThreadLock lock(section, false);
  EXPECT_EQ(lock.GetLockCount(), 0);
  lock.UnLock();  // nothing held: nothing happens
  EXPECT_EQ(lock.GetLockCount(), 0);
  lock.Lock();
  lock.UnLock();
  EXPECT_TRUE(SectionIsFree(section));
}

// Runs the step on a thread of its own and tells whether it finished while the test waited.
class Step {
 public:
  explicit Step(std::function<void()> step) : thread_([this, step] {
    step();
    done_ = true;
  }) {}
  // Joins without a limit, so a step that never ends blocks the test here. Steps are declared
  // after the locals they capture and are therefore destroyed before them.
  ~Step() { thread_.join(); }
  bool Finishes() { return WaitUntil([this] { return done_.load(); }); }
  bool Done() const { return done_; }

 private:
  // Must stay above thread_: members are set up in this order, and the thread may write the flag
  // as soon as it starts.
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(ReadAndWriteLock, ReadersShareAndTheLastOneOnAnotherThreadFreesIt) {
  CReadAndWriteLock lock("shared");
  HANDLE firstMayLeave = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> firstIn{false};
  Step first([&] {
    lock.EnterReadLock();
    firstIn = true;
    WaitForSingleObject(firstMayLeave, INFINITE);
    lock.LeaveReadUnLock();
  });
  ASSERT_TRUE(WaitUntil([&] { return firstIn.load(); }));
  // The second reader enters and its thread ends without leaving, so the lock stays held by a
  // reader whose thread is gone. A lock bound to the thread that took it could not be freed by the
  // last step.
  Step second([&] { lock.EnterReadLock(); });
  EXPECT_TRUE(second.Finishes());  // readers share
  SetEvent(firstMayLeave);
  EXPECT_TRUE(first.Finishes());
  Step last([&] { lock.LeaveReadUnLock(); });  // the resource is given back by another thread
  EXPECT_TRUE(last.Finishes());
  // A writer gets in only when no reader is counted any more, which proves that both leaves took
  // effect.
  Step writer([&] {
    CWriteLock write(&lock);
  });
  EXPECT_TRUE(writer.Finishes());
  CloseHandle(firstMayLeave);
}

TEST(ReadAndWriteLock, AWriterKeepsReadersOutUntilItLeaves) {
  CReadAndWriteLock lock("exclusive");
  lock.EnterWriteLock();
  Step reader([&] { CReadLock read(&lock); });
  // Gives the reader time to get in wrongly; the check can only show that it did not do so within
  // 50 ms.
  Sleep(50);
  EXPECT_FALSE(reader.Done());
  lock.LeaveWriteUnLock();
  EXPECT_TRUE(reader.Finishes());
}

}  // namespace
