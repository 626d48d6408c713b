// Scope lock over a critical section owned by someone else; it counts how often it holds the
// lock and leaves it that many times when destroyed. Meant to live on one thread's stack.
#pragma once

#include <afxmt.h>

class CTQDataLocker {
 public:
  explicit CTQDataLocker(CCriticalSection& CriticalSection, bool bLockAtOnce = true);
  virtual ~CTQDataLocker();
  CTQDataLocker(const CTQDataLocker&) = delete;
  CTQDataLocker& operator=(const CTQDataLocker&) = delete;

  void Lock();
  // Does nothing when the locker does not hold the lock.
  void UnLock();
  INT GetLockCount() const { return m_nLockCount; }

 private:
  INT m_nLockCount;
  CCriticalSection& m_CriticalSection;
};
