/*
 * Lets many readers or one writer in, using a gate and a one-count semaphore. The first reader
 * takes the semaphore and the last one returns it. A writer keeps the gate from its request to its
 * release, so new readers queue behind it.
 */
#include "ReadAndWriteLock.h"

#include <cstdio>

namespace {

constexpr DWORD kGateSpinCount = 4000;

}  // namespace

CReadAndWriteLock::CReadAndWriteLock(const char* name)
    : m_hResource(CreateSemaphoreA(nullptr, 1, 1, nullptr)), m_szName{}, m_lReaderCount(0) {
  InitializeCriticalSectionAndSpinCount(&m_Gate, kGateSpinCount);
  snprintf(m_szName, sizeof(m_szName), "%s", name ? name : "");
}

CReadAndWriteLock::~CReadAndWriteLock() {
  DeleteCriticalSection(&m_Gate);
  if (m_hResource) CloseHandle(m_hResource);
}

void CReadAndWriteLock::EnterReadLock() {
  EnterCriticalSection(&m_Gate);
  if (InterlockedIncrement(&m_lReaderCount) == 1) WaitForSingleObject(m_hResource, INFINITE);
  LeaveCriticalSection(&m_Gate);
}

void CReadAndWriteLock::LeaveReadUnLock() {
  // Takes no gate: a waiting writer holds it until this release arrives.
  if (InterlockedDecrement(&m_lReaderCount) == 0) ReleaseSemaphore(m_hResource, 1, nullptr);
}

void CReadAndWriteLock::EnterWriteLock() {
  EnterCriticalSection(&m_Gate);
  WaitForSingleObject(m_hResource, INFINITE);
}

void CReadAndWriteLock::LeaveWriteUnLock() {
  ReleaseSemaphore(m_hResource, 1, nullptr);
  LeaveCriticalSection(&m_Gate);
}

// A null lock makes the guard do nothing.
CReadLock::CReadLock(CReadAndWriteLock* lock) : m_pLock(lock) {
  if (m_pLock) m_pLock->EnterReadLock();
}

CReadLock::~CReadLock() {
  if (m_pLock) m_pLock->LeaveReadUnLock();
}

CWriteLock::CWriteLock(CReadAndWriteLock* lock) : m_pLock(lock) {
  if (m_pLock) m_pLock->EnterWriteLock();
}

CWriteLock::~CWriteLock() {
  if (m_pLock) m_pLock->LeaveWriteUnLock();
}
