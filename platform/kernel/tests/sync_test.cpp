/*
 * Exercises the Win32 threading and synchronization calls, and the MFC lock classes over them, by
 * probing objects from the test's thread and from worker threads. A worker is started by
 * startThread and joined by waitAndClose, so its verdict usually travels back as the thread's exit
 * code and the test's own thread asserts on it. Worker lambdas mostly capture locals by reference,
 * so those threads must be joined before the test returns. A wait with a timeout of 0 serves as a
 * probe, but a successful one also takes the object (signal, count or ownership), so the order of
 * probes matters. The named-object tests also read TQ_RUNTIME_DIR and TQ_TEST_HOME, which must be
 * set before they run.
 */
#include <afxmt.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "pf/kernel.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Runs fn on a thread made by CreateThread and returns its handle.
template <class Fn>
HANDLE startThread(Fn fn, DWORD flags = 0, DWORD* threadId = nullptr) {
  // CreateThread passes a single pointer, and startThread may return before the new thread runs,
  // so the callable must live on the heap rather than on this stack.
  auto* heapFn = new Fn(std::move(fn));
  return CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        // The new thread takes ownership here, so the callable and its captures are destroyed once
        // the call has returned.
        std::unique_ptr<Fn> f(static_cast<Fn*>(p));
        // The callable's result becomes the thread's exit code, which is what waitAndClose hands
        // back.
        return (*f)();
      },
      heapFn, flags, threadId);
}

// Joins a worker, with 10 seconds as the limit, and gives back its exit code. The handle is closed
// here, so the caller must not use it again. The checks are EXPECT because gtest's ASSERT macros
// need a function that returns void.
DWORD waitAndClose(HANDLE thread) {
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_TRUE(CloseHandle(thread));
  return code;
}

TEST(Events, AutoResetWakesOneWaiterManualStaysSignaled) {
  HANDLE autoEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(autoEvent && manual);
  // The event was created unsignaled, so the first probe finds nothing. After SetEvent one probe
  // takes the signal and the next finds it gone.
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(autoEvent));
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT) << "an auto-reset event resets when a wait ends";

  // The manual event was created signaled and a wait does not consume it, so two probes in a row
  // succeed and only ResetEvent ends that.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  // Two waiters on the auto-reset event: one SetEvent frees exactly one of them.
  std::atomic<int> woken{0};
  // The comma expression counts the wake-up before it yields exit code 0. A thread whose handle is
  // signaled has therefore already been added to woken, and a timed-out wait gives 1 without
  // counting.
  HANDLE a = startThread([&] { return WaitForSingleObject(autoEvent, 10000) == WAIT_OBJECT_0 ? (++woken, 0u) : 1u; });
  HANDLE b = startThread([&] { return WaitForSingleObject(autoEvent, 10000) == WAIT_OBJECT_0 ? (++woken, 0u) : 1u; });
  // No handshake with the two threads is needed: if neither waits yet, the signal stays set until
  // the first of them takes it.
  SetEvent(autoEvent);
  HANDLE both[] = {a, b};
  // The result is the index of the thread that ended, 0 or 1, so both[1 - first] is the one still
  // waiting.
  DWORD first = WaitForMultipleObjects(2, both, FALSE, 10000);
  ASSERT_LT(first, 2u);
  EXPECT_EQ(woken.load(), 1);
  EXPECT_EQ(WaitForSingleObject(both[1 - first], 50), WAIT_TIMEOUT) << "the second waiter must still wait";
  SetEvent(autoEvent);
  EXPECT_EQ(waitAndClose(a), 0u);
  EXPECT_EQ(waitAndClose(b), 0u);
  EXPECT_EQ(woken.load(), 2);

  CloseHandle(autoEvent);
  CloseHandle(manual);
}

// A pulse is not remembered: it reaches only threads already waiting and leaves even a
// manual-reset event unsignaled.
TEST(Events, PulseFreesTheWaitersOfThatMomentAndLeavesItReset) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(PulseEvent(event));  // nobody waits: no effect
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  HANDLE waiter = startThread([&] {
    // This tells the test only that the thread runs, not that its wait has begun. A pulse falling
    // between these two lines is lost, so one pulse would not be enough.
    SetEvent(started);
    return WaitForSingleObject(event, 10000);
  });
  WaitForSingleObject(started, INFINITE);
  // The waiter may not have begun its wait yet: pulse until it is freed.
  while (WaitForSingleObject(waiter, 1) == WAIT_TIMEOUT) PulseEvent(event);
  // The exit code is the waiter's own wait result, which separates being freed by a pulse from
  // running into the 10 second timeout.
  EXPECT_EQ(waitAndClose(waiter), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
  CloseHandle(started);
}

TEST(Semaphores, CountDownAndReleaseUpToTheMaximum) {
  // Starts with a count of 2 and a maximum of 3, so two probes succeed and the third finds 0.
  HANDLE s = CreateSemaphoreA(nullptr, 2, 3, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // From 0, releasing 3 lands exactly on the maximum. One more would make 3 + 1 = 4, so the next
  // release fails and the count stays at 3.
  EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(previous, 0) << "a failed release leaves the previous count untouched";
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(s);

  // The initial count must lie between 0 and the maximum, and the maximum must be at least 1; 4 of
  // 3 and 0 of 0 each break one of these rules.
  EXPECT_EQ(CreateSemaphoreA(nullptr, 4, 3, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 0, nullptr), nullptr);
}

TEST(Mutexes, RecursivePerThreadAndOnlyTheOwnerReleases) {
  // TRUE makes the creating thread the owner at once. The wait below adds a second ownership, so
  // two releases are needed before another thread can take the mutex.
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owned twice now
  HANDLE other = startThread([&] {
    DWORD result = WaitForSingleObject(m, 0);
    // Clears the thread's last error so that ERROR_NOT_OWNER can only come from the ReleaseMutex
    // below.
    SetLastError(0);
    BOOL released = ReleaseMutex(m);
    return result == WAIT_TIMEOUT && !released && GetLastError() == ERROR_NOT_OWNER ? 0u : 1u;
  });
  EXPECT_EQ(waitAndClose(other), 0u);
  EXPECT_TRUE(ReleaseMutex(m));
  // One of the two ownerships is left, so another thread still gets a timeout.
  HANDLE stillOwned = startThread([&] { return WaitForSingleObject(m, 0); });
  EXPECT_EQ(waitAndClose(stillOwned), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  HANDLE freeNow = startThread([&] {
    DWORD result = WaitForSingleObject(m, 0);
    // Without this release the thread would end as owner and leave the mutex abandoned.
    ReleaseMutex(m);
    return result;
  });
  EXPECT_EQ(waitAndClose(freeNow), WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST(Mutexes, OwnerThreadEndingAbandonsIt) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  // The thread takes the mutex and returns without releasing it, which is what abandons it.
  HANDLE owner = startThread([&] { return WaitForSingleObject(m, 0); });
  EXPECT_EQ(waitAndClose(owner), WAIT_OBJECT_0);
  // WAIT_ABANDONED still grants ownership and is reported once: the next wait is an ordinary
  // recursive one. The two releases below undo these two acquisitions.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "now owned by this thread, recursively";
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Mutexes, AWaiterWakesWhenTheOwnerEndsWithoutReleasing) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE owner = startThread([&] {
    WaitForSingleObject(m, 0);
    // Set only after the mutex is taken, so the test cannot start the waiter while the mutex is
    // still free.
    SetEvent(taken);
    return WaitForSingleObject(go, 10000);
  });
  ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
  // The waiter is already waiting when the owner ends, so only the owner's end can wake it.
  HANDLE waiter = startThread([&] {
    SetEvent(go);
    // There is no timeout here, so a lost wake-up would block this thread for good; the 10 second
    // limit on the wait for its handle turns that into a failure.
    return WaitForSingleObject(m, INFINITE);
  });
  ASSERT_EQ(WaitForSingleObject(waiter, 10000), WAIT_OBJECT_0);
  DWORD result = 0;
  EXPECT_TRUE(GetExitCodeThread(waiter, &result));
  EXPECT_EQ(result, WAIT_ABANDONED);
  waitAndClose(owner);
  CloseHandle(waiter);
  for (HANDLE h : {m, taken, go}) CloseHandle(h);
}

TEST(Waits, AnyAllTimeoutsAndLimits) {
  HANDLE e1 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE e2 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {e1, e2};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
  SetEvent(e2);
  // Only e2 is signaled, so the wait for all must time out and must leave e2's signal in place for
  // the probe that follows.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(e2, 0), WAIT_OBJECT_0) << "a wait for all takes nothing until all are signaled";
  SetEvent(e1);
  SetEvent(e2);
  // With both signaled, a wait for any takes only the object it reports. Index 0 consumes e1 and
  // leaves e2, which the next call then finds at index 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0) << "the lowest signaled index wins";
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);

  // A wait for all ends when the last object is signaled by another thread.
  SetEvent(e1);
  // e1 is already signaled, so the main thread's wait for all can finish only when this thread
  // sets e2.
  HANDLE setter = startThread([&] {
    Sleep(20);
    SetEvent(e2);
    return 0u;
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
  // The completed wait for all consumed both auto-reset signals, so nothing is left to find.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  waitAndClose(setter);

  // One handle more than the limit: MAXIMUM_WAIT_OBJECTS is 64, so 65 entries are refused, as is a
  // count of 0 below.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, e1);
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  CloseHandle(e1);
  // No handle has been created since e1 was closed, so its old value cannot name a newer object
  // and must be rejected.
  EXPECT_EQ(WaitForSingleObject(e1, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(e1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // GetCurrentThread returns a pseudo handle, which owns nothing; closing it is accepted.
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  EXPECT_TRUE(CloseHandle(e2));
}

// Looks signaled but refuses to be taken, as a lock file another process takes between the
// look and the take does.
class RefusingObject : public pf::Waitable {
 public:
  // The two answers contradict each other on every call, so a wait finds the object ready and yet
  // can never take it.
  bool isSignaled(DWORD) const override { return true; }
  bool tryAcquire(DWORD) override { return false; }
};

TEST(Waits, AWaitForAllThatCannotTakeEveryObjectGivesBackWhatItTook) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE refusing = pf::insertHandle(std::make_shared<RefusingObject>());
  // The refusing object stands last, so a wait that takes objects in array order already holds the
  // other three when it fails and has to undo them.
  HANDLE all[] = {semaphore, mutex, event, refusing};
  EXPECT_EQ(WaitForMultipleObjects(4, all, TRUE, 0), WAIT_TIMEOUT);

  // Another thread finds each object as it was: the count, the free mutex, the signal.
  HANDLE other = startThread([&] {
    DWORD taken = 0;
    // Adds 1 for each object that can be taken, 3 in all. It must run on another thread: a mutex
    // wrongly left owned by the test's thread would be granted to that thread again and hide the
    // error.
    for (HANDLE h : {semaphore, mutex, event}) taken += WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    return taken;
  });
  EXPECT_EQ(waitAndClose(other), 3u);

  // A count of one cannot satisfy a wait for all on one semaphore named twice, and stays.
  HANDLE twice[] = {semaphore, semaphore};
  // The other thread used up the count, so this brings it from 0 back to 1, one short of what
  // naming the semaphore twice requires.
  ReleaseSemaphore(semaphore, 1, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  for (HANDLE h : all) CloseHandle(h);
}

TEST(Waits, SignalObjectAndWaitHandsOverAMutex) {
  // The test's thread owns the mutex from the start, so the taker blocks until SignalObjectAndWait
  // releases it.
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE taker = startThread([&] {
    DWORD result = WaitForSingleObject(m, 10000);
    ReleaseMutex(m);
    SetEvent(e);
    return result;
  });
  // Releases m, then waits on e. The taker sets e only after it has held m, so success here proves
  // that the release came first.
  EXPECT_EQ(SignalObjectAndWait(m, e, 10000, FALSE), WAIT_OBJECT_0);
  EXPECT_EQ(waitAndClose(taker), WAIT_OBJECT_0);
  // The signal step fails because this thread no longer owns m, and the call ends there. Had it
  // gone on to wait, the consumed event would have given WAIT_TIMEOUT instead.
  EXPECT_EQ(SignalObjectAndWait(m, e, 0, FALSE), WAIT_FAILED) << "the mutex is not ours any more";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  CloseHandle(m);
  CloseHandle(e);
}

// A thread waiting on one event sleeps through changes of other objects: each wait is woken
// only by what it waits on.
TEST(Waits, OnlyTheWaitersOfAChangedObjectAreWoken) {
  HANDLE awaited = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE other = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1000, nullptr);
  ASSERT_TRUE(awaited && other && semaphore);
  std::atomic<DWORD> waiterId{0};
  HANDLE waiter = startThread([&]() -> DWORD {
    // The id is published before the wait begins, so a nonzero waiterId does not yet prove that
    // the thread is asleep.
    waiterId = GetCurrentThreadId();
    return WaitForSingleObject(awaited, 10000);
  });
  // Its wait is under way once it has an entry and nothing wakes it.
  for (int i = 0; i < 1000 && waiterId == 0; ++i) Sleep(1);
  // Gives the waiter time to get from publishing its id into its wait before the count is read.
  Sleep(50);
  const uint64_t before = pf::wakeUpsOfThread(waiterId);
  // Each round changes objects the waiter does not wait on. The semaphore climbs to 200, well
  // below its maximum of 1000, so no release can fail.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(SetEvent(other));
    ASSERT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  }
  // Compared before awaited is set, since that signal is meant to wake the thread.
  EXPECT_EQ(pf::wakeUpsOfThread(waiterId), before);
  ASSERT_TRUE(SetEvent(awaited));
  EXPECT_EQ(waitAndClose(waiter), WAIT_OBJECT_0);
  for (HANDLE h : {awaited, other, semaphore}) CloseHandle(h);
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION section;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
  EnterCriticalSection(&section);
  // The owner may enter again, so the recursion count is 2 and two leaves are needed before
  // OwningThread returns to 0.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EXPECT_EQ(section.RecursionCount, 2);
  EXPECT_EQ(section.OwningThread, GetCurrentThreadId());
  // The exit code carries the BOOL itself, so FALSE shows that the other thread was turned away
  // without blocking.
  HANDLE other = startThread([&] { return static_cast<DWORD>(TryEnterCriticalSection(&section)); });
  EXPECT_EQ(waitAndClose(other), static_cast<DWORD>(FALSE));
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  EXPECT_EQ(section.OwningThread, 0u);

  // Many threads adding under the section lose no update.
  long total = 0;
  // The total is a plain long, so only the section keeps the additions apart: 4 threads of 10000
  // make 40000. All are joined before the section is deleted.
  std::vector<HANDLE> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(startThread([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&section);
        ++total;
        LeaveCriticalSection(&section);
      }
      return 0u;
    }));
  }
  for (HANDLE h : threads) waitAndClose(h);
  EXPECT_EQ(total, 40000);
  DeleteCriticalSection(&section);
}

TEST(Threads, SuspendedUntilResumedAndExitCodes) {
  std::atomic<bool> ran{false};
  DWORD threadId = 0;
  HANDLE thread = startThread(
      [&] {
        ran = true;
        return 42u;
      },
      CREATE_SUSPENDED, &threadId);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(threadId, 0u);
  EXPECT_EQ(GetThreadId(thread), threadId);
  // A suspended thread has not ended, so its handle stays unsignaled and its exit code reads
  // STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
  EXPECT_FALSE(ran.load());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // Both calls return the count before the change. It goes from 1 to 2 here and back to 1 at the
  // next resume, so the thread still does not run; only the last ResumeThread brings it to 0.
  EXPECT_EQ(SuspendThread(thread), 1u);
  EXPECT_EQ(ResumeThread(thread), 2u);
  EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
  EXPECT_FALSE(SetThreadPriority(thread, 7));
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(waitAndClose(thread), 42u);
  EXPECT_TRUE(ran.load());

  HANDLE exiting = startThread([] {
    // ExitThread ends the thread on the spot, so the code is 7 and the return below is not
    // reached.
    ExitThread(7);
    return 0u;
  });
  EXPECT_EQ(waitAndClose(exiting), 7u);

  HANDLE running = startThread([] {
    Sleep(10000);
    return 0u;
  });
  // Suspension works on the thread above because it has not started; one already running is
  // refused with ERROR_NOT_SUPPORTED, and so is terminating it.
  EXPECT_EQ(SuspendThread(running), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(TerminateThread(running, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // Closing the handle does not stop the thread. It captures nothing, so it may sleep on past the
  // end of this test without a join.
  CloseHandle(running);
}

// The argument picks the way out: null returns normally with 5, anything else leaves early through
// _endthreadex with 9. A 6 would mean that the thread's id equals the process id.
unsigned __stdcall crtThread(void* argument) {
  if (argument) _endthreadex(9);
  return GetCurrentThreadId() != GetCurrentProcessId() ? 5 : 6;
}

TEST(Threads, RuntimeThreadsAndDuplicatedPseudoHandles) {
  unsigned threadId = 0;
  auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, crtThread, nullptr, 0, &threadId));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(waitAndClose(thread), 5u);
  // The address serves only as a non-null argument that selects the _endthreadex path.
  thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, crtThread, &threadId, 0, nullptr));
  EXPECT_EQ(waitAndClose(thread), 9u);

  // A thread not made by CreateThread gets a real, waitable handle through DuplicateHandle.
  HANDLE handle = nullptr;
  std::atomic<bool> release{false};
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread plain([&] {
    // GetCurrentThread means whichever thread uses it, so the duplication has to run on the plain
    // thread itself to yield a handle to it.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetEvent(ready);
    while (!release) Sleep(1);
  });
  // The handle is an ordinary variable; waiting for ready makes sure it has been written before it
  // is read here.
  WaitForSingleObject(ready, INFINITE);
  ASSERT_NE(handle, nullptr);
  // The thread loops until release is set, so it is certainly alive at this probe. The duplicated
  // handle stays usable even after join.
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
  release = true;
  plain.join();
  EXPECT_EQ(WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
  CloseHandle(handle);
  CloseHandle(ready);

  std::atomic<bool> ran{false};
  // A thread from _beginthread closes its own handle when it ends, so the result is only compared
  // with -1 and the test polls ran instead of waiting on it.
  uintptr_t selfClosing = _beginthread([](void* p) { *static_cast<std::atomic<bool>*>(p) = true; }, 0, &ran);
  EXPECT_NE(selfClosing, static_cast<uintptr_t>(-1));
  while (!ran) Sleep(1);
}

TEST(ThreadLocalSlots, PerThreadValuesAndFreedSlotsReadNull) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1, theirs = 2;
  EXPECT_TRUE(TlsSetValue(slot, &mine));
  HANDLE other = startThread([&] {
    // Null is also what a failed TlsGetValue returns. The last error tells them apart: success
    // sets ERROR_SUCCESS, a freed slot ERROR_INVALID_PARAMETER.
    bool emptyAtStart = TlsGetValue(slot) == nullptr && GetLastError() == ERROR_SUCCESS;
    TlsSetValue(slot, &theirs);
    return emptyAtStart && TlsGetValue(slot) == &theirs ? 0u : 1u;
  });
  EXPECT_EQ(waitAndClose(other), 0u);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD again = TlsAlloc();
  // Getting the same index back is what gives the next check its meaning, because &mine was stored
  // under it earlier.
  EXPECT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr) << "a value stored under the freed slot must not come back";
  TlsFree(again);
  EXPECT_FALSE(TlsFree(100000));
}

TEST(Interlocked, ResultsAsWin32GivesThem) {
  // Increment and decrement return the new value; the exchange calls return the old one. v runs 5,
  // 6, 5, 9, 5, stays 5 when the comparand is 4, and ends at 1.
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, -4), 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 4), 5) << "no exchange when the comparand differs";
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 5), 5);
  EXPECT_EQ(v, 1);
  // Starts beyond 32 bits so that a truncated operation would show: 2^40, then 2^40 + 1, then 2^41
  // + 1.
  LONGLONG w = 1ll << 40;
  EXPECT_EQ(InterlockedIncrement64(&w), (1ll << 40) + 1);
  EXPECT_EQ(InterlockedExchangeAdd64(&w, 1ll << 40), (1ll << 40) + 1);
  EXPECT_EQ(InterlockedCompareExchange64(&w, 3, (1ll << 41) + 1), (1ll << 41) + 1);
  EXPECT_EQ(InterlockedExchange64(&w, 4), 3);
  EXPECT_EQ(InterlockedDecrement64(&w), 3);
  int a, b;
  PVOID p = &a;
  // p holds &a while the comparand is &b, so nothing is stored and the old value comes back.
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &b), &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(p, &b);
}

TEST(NamedObjects, SameNameSameObjectAndSafeFileNames) {
  // The Global and Local prefixes are not part of the name, so this and the two names below all
  // come down to Room\..\Lock.
  HANDLE m1 = CreateMutexA(nullptr, TRUE, "Global\\Room\\..\\Lock");
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE m2 = CreateMutexA(nullptr, FALSE, "Room\\..\\Lock");
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE m3 = OpenMutexA(SYNCHRONIZE, FALSE, "Local\\Room\\..\\Lock");
  ASSERT_NE(m3, nullptr);
  HANDLE other = startThread([&] { return WaitForSingleObject(m2, 0); });
  EXPECT_EQ(waitAndClose(other), WAIT_TIMEOUT) << "all three handles name the mutex this thread owns";
  // The mutex was owned once, through m1. Releasing it through m3 gives that up, so a release
  // through m2 finds nothing left to release.
  EXPECT_TRUE(ReleaseMutex(m3));
  EXPECT_FALSE(ReleaseMutex(m2));

  // The name is one file name inside the runtime folder, never a path.
  std::filesystem::path folder = std::getenv("TQ_RUNTIME_DIR");
  bool found = false;
  // The walk is recursive so that a subfolder made from the name's backslashes would be caught.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    EXPECT_EQ(entry.path().parent_path(), folder) << entry.path();
    // Each backslash becomes %5C and each dot %2E, so the ".." cannot act as a parent folder.
    found = found || entry.path().filename() == "Room%5C%2E%2E%5CLock.mutex";
  }
  EXPECT_TRUE(found);

  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "NoSuchMutex"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "Room\\..\\Lock"), nullptr) << "the name is a mutex's";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  std::string longName(400, 'x');
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, longName.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // At three characters per escaped byte, 120 bytes grow to 360, above the 255 that common file
  // systems allow, while the name itself is still shorter than MAX_PATH.
  std::string gbkName(120, '\xB0');
  HANDLE wide = CreateMutexA(nullptr, FALSE, gbkName.c_str());
  EXPECT_NE(wide, nullptr) << "a name that escapes to more than a file name holds is shortened";

  for (HANDLE h : {m1, m2, m3, wide}) CloseHandle(h);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "objects.lock") << "the last close removes the object's files";
}

TEST(NamedObjects, RuntimeFolderFromTheEnvironmentIsPrivate) {
  const std::string configured = std::getenv("TQ_RUNTIME_DIR");
  const std::string xdg = std::string(std::getenv("TQ_TEST_HOME")) + "/xdg";
  std::filesystem::create_directory(xdg);
  std::filesystem::create_directory(xdg + "/juchuan");
  // The folder exists beforehand with 0755, so the owner_all check below shows that an existing
  // folder is tightened, not just a new one.
  std::filesystem::permissions(xdg + "/juchuan", std::filesystem::perms(0755));
  unsetenv("TQ_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  std::string folder = pf::runtimeDirectory();
  // Put back straight after the call, since the other named-object tests rely on this variable.
  setenv("TQ_RUNTIME_DIR", configured.c_str(), 1);
  EXPECT_EQ(folder, xdg + "/juchuan");
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  // XDG_RUNTIME_DIR is still set here, so this shows that TQ_RUNTIME_DIR wins and that the folder
  // is looked up anew on each call.
  EXPECT_EQ(pf::runtimeDirectory(), configured);
}

TEST(NamedObjects, EventsAreSharedByName) {
  HANDLE created = CreateEventA(nullptr, FALSE, FALSE, "Done");
  ASSERT_NE(created, nullptr);
  HANDLE opened = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Done");
  ASSERT_NE(opened, nullptr);
  HANDLE setter = startThread([&] {
    Sleep(20);
    return static_cast<DWORD>(SetEvent(opened));
  });
  // The signal set through one handle ends a wait on the other and is consumed for both.
  EXPECT_EQ(WaitForSingleObject(created, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT) << "auto reset";
  waitAndClose(setter);
  HANDLE both[] = {created, opened};
  SetEvent(created);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT)
      << "one signal cannot satisfy a wait for all on two handles of one auto-reset event";
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0) << "and the failed wait gave the signal back";
  CloseHandle(created);
  CloseHandle(opened);
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "Done"), nullptr) << "the event ended with its last handle";
}

TEST(MfcSync, LocksOverEachKind) {
  CCriticalSection section;
  {
    CSingleLock lock(&section, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(section.m_sect.OwningThread, GetCurrentThreadId());
  }
  EXPECT_EQ(section.m_sect.OwningThread, 0u) << "the lock gives the section back when it goes";

  // Unsignaled and manual-reset: the first Lock over all three fails on it, and it stays signaled
  // after the second one succeeds.
  CEvent event(FALSE, TRUE);
  CSemaphore semaphore(1, 2);
  CMutex mutex;
  CSyncObject* objects[] = {&event, &semaphore, &mutex};
  CMultiLock all(objects, 3);
  EXPECT_EQ(all.Lock(0, TRUE), WAIT_TIMEOUT);
  event.SetEvent();
  EXPECT_EQ(all.Lock(0, TRUE), WAIT_OBJECT_0);
  EXPECT_TRUE(all.IsLocked(0) && all.IsLocked(1) && all.IsLocked(2));
  EXPECT_TRUE(all.Unlock());
  EXPECT_FALSE(all.IsLocked(2));
  // The count goes 1, 0 by Lock, 1 by Unlock, and 0 by this probe; the Unlock below restores it
  // for the next block.
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0) << "Unlock gave the semaphore's count back";
  EXPECT_TRUE(semaphore.Unlock());
  {
    // Without TRUE the constructor does not lock. Lock(0) then takes the count from 1 to 0, which
    // is the previous count that Unlock reports.
    CSingleLock lock(&semaphore);
    EXPECT_TRUE(lock.Lock(0));
    LONG previous = -1;
    EXPECT_TRUE(lock.Unlock(1, &previous));
    EXPECT_EQ(previous, 0);
  }

  CMutex abandonedMutex;
  // The thread ends while holding the mutex, which leaves it abandoned for the Lock below.
  HANDLE owner = startThread([&] { return static_cast<DWORD>(abandonedMutex.Lock(0)); });
  EXPECT_EQ(waitAndClose(owner), static_cast<DWORD>(TRUE));
  EXPECT_TRUE(abandonedMutex.Lock(1000)) << "an abandoned mutex is locked all the same";
  EXPECT_TRUE(abandonedMutex.Unlock());

  std::string tooLong(MAX_PATH + 1, 'x');
  bool thrown = false;
  try {
    CMutex unnamable(FALSE, tooLong.c_str());
  } catch (CResourceException* e) {
    thrown = true;
    // MFC exceptions are caught by pointer, and the handler that ends them must call Delete.
    e->Delete();
  }
  EXPECT_TRUE(thrown) << "a mutex that cannot be made throws, as MFC's does";
}

}  // namespace
