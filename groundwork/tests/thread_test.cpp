/*
 * Takes CTQThread through its life: start, repeated passes, conclusion and restart, along with
 * refused starts, exceptions and posted messages. A scripted subclass overrides the three thread
 * events and counts their calls in atomics, which the test reads while the worker runs.
 * StartThread returns after the start event has run, passes repeat until one returns false or the
 * thread is concluded, and the conclude event follows only a successful start.
 */
#include "TQThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

constexpr UINT WM_TEST_PING = WM_USER + 7;

// A worker whose events are scripted by the test and counted.
class CScriptedThread : public CTQThread {
 public:
  // Manual reset and not set at first: once set it stays set, so later passes do not block again.
  CScriptedThread() : m_hEventRelease(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~CScriptedThread() override {
    // The order matters. A pass blocked on the event must be released first, or the endless wait
    // below would hang. The thread must end while this class and its overrides still exist, and
    // the event is closed last because the worker waits on it.
    SetEvent(m_hEventRelease);
    ConcludeThread(INFINITE);
    CloseHandle(m_hEventRelease);
  }

  enum class StartResult { Succeed, Fail, Throw };
  StartResult m_StartResult = StartResult::Succeed;
  int m_nThrowingPasses = 0;  // the first passes throw
  std::atomic<bool> m_bStopAfterThrows{false};
  bool m_bBlockInRun = false;  // each pass waits for the release event
  std::atomic<int> m_nStarts{0};
  std::atomic<int> m_nPasses{0};
  std::atomic<int> m_nConcludes{0};
  std::atomic<int> m_nPings{0};
  HANDLE m_hEventRelease;

 protected:
  bool OnEventThreadStrat() override {
    m_nStarts++;
    MSG Message;
    // Peeking makes the system create the queue before StartThread returns, so a message posted
    // right afterwards has somewhere to go.
    PeekMessage(&Message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's message queue
    if (m_StartResult == StartResult::Throw) throw std::runtime_error("start refused");
    return m_StartResult == StartResult::Succeed;
  }
  bool OnEventThreadRun() override {
    // Counted before the throw, so failed passes are included. The thrown int is no
    // std::exception, so a handler for that type alone would miss it.
    int nPass = ++m_nPasses;
    if (nPass <= m_nThrowingPasses) throw 7;
    if (m_bStopAfterThrows) return false;
    MSG Message;
    while (PeekMessage(&Message, nullptr, 0, 0, PM_REMOVE))
      if (Message.message == WM_TEST_PING) m_nPings++;
    // The wait of one millisecond keeps an unblocked loop from spinning.
    WaitForSingleObject(m_hEventRelease, m_bBlockInRun ? INFINITE : 1);
    return true;
  }
  bool OnEventThreadConclude() override {
    m_nConcludes++;
    return true;
  }
};

TEST(Thread, RunsBetweenStartAndConclude) {
  CScriptedThread Thread;
  EXPECT_FALSE(Thread.IsRuning());
  ASSERT_TRUE(Thread.StartThread());
  EXPECT_EQ(Thread.m_nStarts, 1);
  EXPECT_TRUE(Thread.IsRuning());
  EXPECT_NE(Thread.GetThreadID(), 0u);
  EXPECT_NE(Thread.GetThreadHandle(), nullptr);
  // A second start is refused and leaves the running thread as it was.
  EXPECT_FALSE(Thread.StartThread());
  EXPECT_TRUE(Thread.IsRuning());
  EXPECT_EQ(Thread.m_nStarts, 1);

  EXPECT_TRUE(Thread.ConcludeThread(INFINITE));
  EXPECT_FALSE(Thread.IsRuning());
  EXPECT_EQ(Thread.GetThreadID(), 0u);
  EXPECT_EQ(Thread.GetThreadHandle(), nullptr);
  EXPECT_EQ(Thread.m_nConcludes, 1);
  // With no thread left there is nothing to wait for, so even a zero timeout succeeds.
  EXPECT_TRUE(Thread.ConcludeThread(0));

  ASSERT_TRUE(Thread.StartThread());
  EXPECT_EQ(Thread.m_nStarts, 2);
  EXPECT_TRUE(Thread.ConcludeThread(INFINITE));
  EXPECT_EQ(Thread.m_nConcludes, 2);
}

TEST(Thread, FailedOrThrowingStartEndsTheThreadWithoutConclude) {
  for (auto Result : {CScriptedThread::StartResult::Fail, CScriptedThread::StartResult::Throw}) {
    CScriptedThread Thread;
    Thread.m_StartResult = Result;
    EXPECT_FALSE(Thread.StartThread());
    EXPECT_FALSE(Thread.IsRuning());
    EXPECT_EQ(Thread.GetThreadHandle(), nullptr);
    EXPECT_EQ(Thread.m_nStarts, 1);
    EXPECT_EQ(Thread.m_nPasses, 0);
    EXPECT_EQ(Thread.m_nConcludes, 0);
  }
}

TEST(Thread, ThrowingPassesAreSwallowedAndTheLoopGoesOn) {
  CScriptedThread Thread;
  Thread.m_nThrowingPasses = 3;
  Thread.m_bStopAfterThrows = true;
  ASSERT_TRUE(Thread.StartThread());
  EXPECT_EQ(WaitForSingleObject(Thread.GetThreadHandle(), INFINITE), WAIT_OBJECT_0);
  // Passes 1 to 3 throw, and the fourth returns false and ends the loop.
  EXPECT_EQ(Thread.m_nPasses, 4);
  EXPECT_EQ(Thread.m_nConcludes, 1);
  EXPECT_FALSE(Thread.IsRuning());
  EXPECT_NE(Thread.GetThreadHandle(), nullptr);  // until concluded or started again
  EXPECT_TRUE(Thread.ConcludeThread(0));
  EXPECT_EQ(Thread.GetThreadHandle(), nullptr);
}

TEST(Thread, ConcludeTimesOutAndKeepsTheHandle) {
  CScriptedThread Thread;
  Thread.m_bBlockInRun = true;
  ASSERT_TRUE(Thread.StartThread());
  HANDLE hThread = Thread.GetThreadHandle();
  EXPECT_FALSE(Thread.ConcludeThread(0));
  // The handle stays after a timeout, so the conclusion can be tried again.
  EXPECT_EQ(Thread.GetThreadHandle(), hThread);
  EXPECT_TRUE(Thread.IsRuning());
  SetEvent(Thread.m_hEventRelease);
  EXPECT_TRUE(Thread.ConcludeThread(INFINITE));
  EXPECT_EQ(Thread.m_nConcludes, 1);
}

TEST(Thread, PostingNeedsALiveThread) {
  CScriptedThread Thread;
  // Cleared first, so the error checked below must come from this post.
  SetLastError(0);
  EXPECT_EQ(Thread.PostThreadMessage(WM_TEST_PING, 0, 0), ERROR_INVALID_THREAD_ID);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));

  ASSERT_TRUE(Thread.StartThread());
  EXPECT_EQ(Thread.PostThreadMessage(WM_TEST_PING, 0, 0), 0);
  while (Thread.m_nPings == 0) Sleep(1);

  Thread.m_bStopAfterThrows = true;  // the next pass ends the thread on its own
  EXPECT_EQ(WaitForSingleObject(Thread.GetThreadHandle(), INFINITE), WAIT_OBJECT_0);
  // The object still holds its handle here, so the refusal depends on whether the thread lives,
  // not on the handle.
  EXPECT_EQ(Thread.PostThreadMessage(WM_TEST_PING, 0, 0), ERROR_INVALID_THREAD_ID);
}

}  // namespace
