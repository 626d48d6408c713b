#include "ThreadLock.h"

CThreadLock::CThreadLock(CCriticalSection& section, bool lockNow) : m_Section(section), m_nLockCount(0) {
  if (lockNow) Lock();
}

CThreadLock::~CThreadLock() {
  while (m_nLockCount > 0) UnLock();
}

void CThreadLock::Lock() {
  // Counted only once entered, so that a failed entry is never left later.
  if (!m_Section.Lock()) AfxThrowMemoryException();
  ++m_nLockCount;
}

void CThreadLock::UnLock() {
  if (m_nLockCount == 0) return;
  --m_nLockCount;
  m_Section.Unlock();
}
