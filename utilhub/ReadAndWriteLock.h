// Many readers or one writer. Readers pass a gate one at a time and then share the resource;
// a writer holds the gate for its whole turn, so readers that come after it wait behind it.
#pragma once

#include <afx.h>

class CReadAndWriteLock {
 public:
  explicit CReadAndWriteLock(const char* name);
  ~CReadAndWriteLock();
  CReadAndWriteLock(const CReadAndWriteLock&) = delete;
  CReadAndWriteLock& operator=(const CReadAndWriteLock&) = delete;

  void EnterReadLock();
  void LeaveReadUnLock();
  void EnterWriteLock();
  void LeaveWriteUnLock();

 private:
  CRITICAL_SECTION m_Gate;
  // Taken by the first reader and given back by the last, who may be on another thread: a
  // binary semaphore, which any thread may release.
  HANDLE m_hResource;
  char m_szName[128];
  volatile LONG m_lReaderCount;
};

class CReadLock {
 public:
  explicit CReadLock(CReadAndWriteLock* lock);
  ~CReadLock();
  CReadLock(const CReadLock&) = delete;
  CReadLock& operator=(const CReadLock&) = delete;

 private:
  CReadAndWriteLock* m_pLock;
};

class CWriteLock {
 public:
  explicit CWriteLock(CReadAndWriteLock* lock);
  ~CWriteLock();
  CWriteLock(const CWriteLock&) = delete;
  CWriteLock& operator=(const CWriteLock&) = delete;

 private:
  CReadAndWriteLock* m_pLock;
};
