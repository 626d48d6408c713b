// Counted guard over a critical section; whatever it still holds is left on destruction.
#pragma once

#include <afxmt.h>

class CThreadLock {
 public:
  CThreadLock(CCriticalSection& section, bool lockNow);
  virtual ~CThreadLock();
  CThreadLock(const CThreadLock&) = delete;
  CThreadLock& operator=(const CThreadLock&) = delete;

  void Lock();
  void UnLock();
  int GetLockCount() const { return m_nLockCount; }

 private:
  CCriticalSection& m_Section;
  int m_nLockCount;
};
