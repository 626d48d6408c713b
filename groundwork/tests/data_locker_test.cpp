/*
 * Checks that CTQDataLocker counts the locks it holds and gives back exactly those, at UnLock or
 * on destruction. Whether the section is really free is asked from a second thread.
 */
#include "TQDataLocker.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Whether another thread can take the critical section now (it is left again at once).
bool FreeForOtherThreads(CCriticalSection& CriticalSection) {
  bool bEntered = false;
  // A critical section can be entered again by its owner, so a try on the test's own thread would
  // succeed even while it is held.
  std::thread Other([&] {
    bEntered = TryEnterCriticalSection(CriticalSection) != FALSE;
    if (bEntered) LeaveCriticalSection(CriticalSection);
  });
  Other.join();
  return bEntered;
}

TEST(DataLocker, CountsItsLocksAndLeavesThemAllWhenDestroyed) {
  CCriticalSection CriticalSection;
  {
    CTQDataLocker Locker(CriticalSection);
    EXPECT_EQ(Locker.GetLockCount(), 1);
    Locker.Lock();
    EXPECT_EQ(Locker.GetLockCount(), 2);
    EXPECT_FALSE(FreeForOtherThreads(CriticalSection));
  }
  EXPECT_TRUE(FreeForOtherThreads(CriticalSection));
}

TEST(DataLocker, UnlockWithoutHoldingDoesNothing) {
  CCriticalSection CriticalSection;
  EnterCriticalSection(CriticalSection);  // held by this thread, not by the locker
  {
    CTQDataLocker Locker(CriticalSection, false);
    EXPECT_EQ(Locker.GetLockCount(), 0);
    Locker.UnLock();
    EXPECT_EQ(Locker.GetLockCount(), 0);
  }
  // Still taken, so neither UnLock nor the destructor gave back the entry made outside the locker.
  EXPECT_FALSE(FreeForOtherThreads(CriticalSection));
  LeaveCriticalSection(CriticalSection);
  EXPECT_TRUE(FreeForOtherThreads(CriticalSection));
}

TEST(DataLocker, UnlockLeavesOnceAndLockTakesAgain) {
  CCriticalSection CriticalSection;
  CTQDataLocker Locker(CriticalSection);
  Locker.UnLock();
  EXPECT_EQ(Locker.GetLockCount(), 0);
  EXPECT_TRUE(FreeForOtherThreads(CriticalSection));
  Locker.Lock();
  EXPECT_EQ(Locker.GetLockCount(), 1);
  EXPECT_FALSE(FreeForOtherThreads(CriticalSection));
}

}  // namespace
