/*
 * Pairs every acquisition made through Lock with a count, so that the destructor can give back
 * whatever nested calls still hold.
 */
#include "TQDataLocker.h"

CTQDataLocker::CTQDataLocker(CCriticalSection& CriticalSection, bool bLockAtOnce)
    : m_nLockCount(0), m_CriticalSection(CriticalSection) {
  if (bLockAtOnce) Lock();
}

CTQDataLocker::~CTQDataLocker() {
  while (m_nLockCount > 0) UnLock();
}

void CTQDataLocker::Lock() {
  m_CriticalSection.Lock();
  m_nLockCount++;
}

void CTQDataLocker::UnLock() {
  if (m_nLockCount <= 0) return;
  m_nLockCount--;
  m_CriticalSection.Unlock();
}
