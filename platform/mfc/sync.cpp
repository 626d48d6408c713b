// MFC's synchronisation classes.
#include "mfc/sync.h"

#include <algorithm>

namespace {

// Throwing from a derived constructor still runs the CSyncObject destructor, which skips the null
// handle.
void throwUnlessMade(HANDLE object) {
  if (!object) AfxThrowResourceException();
}

// An abandoned mutex now belongs to the waiter, so it counts as taken and must be released. With
// count 3, results 0 to 2 and 0x80 to 0x82 pass, while a timeout (0x102) or a failure (0xFFFFFFFF)
// does not.
bool taken(DWORD waitResult, DWORD count) {
  return waitResult < WAIT_OBJECT_0 + count || (waitResult >= WAIT_ABANDONED_0 && waitResult < WAIT_ABANDONED_0 + count);
}

}  // namespace

// The name is not kept; derived constructors pass it to their own create call.
CSyncObject::CSyncObject(LPCTSTR) : m_hObject(NULL) {}

CSyncObject::~CSyncObject() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout) { return taken(WaitForSingleObject(m_hObject, dwTimeout), 1); }

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCTSTR pstrName, LPSECURITY_ATTRIBUTES lpsaAttributes)
    : CSyncObject(pstrName) {
  m_hObject = CreateSemaphoreA(lpsaAttributes, lInitialCount, lMaxCount, pstrName);
  throwUnlessMade(m_hObject);
}

BOOL CSemaphore::Unlock() { return Unlock(1, NULL); }

BOOL CSemaphore::Unlock(LONG lCount, LPLONG lprevCount) { return ReleaseSemaphore(m_hObject, lCount, lprevCount); }

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) : CSyncObject(lpszName) {
  m_hObject = CreateMutexA(lpsaAttribute, bInitiallyOwn, lpszName);
  throwUnlessMade(m_hObject);
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName) {
  // CreateEventA takes manual reset before the initial state, the reverse of this constructor's
  // parameters.
  m_hObject = CreateEventA(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
  throwUnlessMade(m_hObject);
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
// An event has nothing to give back. Returning TRUE lets the lock classes clear their flag without
// changing the event's state.
BOOL CEvent::Unlock() { return TRUE; }

// m_hObject stays null because a critical section has no waitable handle, which is why this class
// replaces Lock instead of using the base wait.
CCriticalSection::CCriticalSection() : CSyncObject(NULL) { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock() {
  EnterCriticalSection(&m_sect);
  return TRUE;
}

// The timeout is ignored: the call blocks until the section is entered.
BOOL CCriticalSection::Lock(DWORD) { return Lock(); }

BOOL CCriticalSection::Unlock() {
  LeaveCriticalSection(&m_sect);
  return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock)
    : m_pObject(pObject), m_hObject(pObject ? pObject->m_hObject : NULL), m_bAcquired(FALSE) {
  if (bInitialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeOut) {
  if (!m_pObject) return FALSE;
  // A lock already held is not taken a second time, so a single Unlock is enough however often
  // Lock was called.
  if (!m_bAcquired) m_bAcquired = m_pObject->Lock(dwTimeOut);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // The flag drops only if the object really unlocked, so after a failure the destructor tries
  // again. The result is TRUE whenever nothing is held, even if Lock never succeeded.
  if (m_pObject && m_bAcquired) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG lCount, LPLONG lPrevCount) {
  if (m_pObject && m_bAcquired) m_bAcquired = !m_pObject->Unlock(lCount, lPrevCount);
  return !m_bAcquired;
}

// The handles are copied but the pointer array is not: the caller's array and its objects must
// outlive this lock, since Unlock goes through them. A null array counts as zero objects.
CMultiLock::CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock)
    : m_ppObjectArray(ppObjects), m_dwCount(ppObjects ? dwCount : 0), m_hPreallocated(), m_bPreallocated() {
  for (DWORD i = 0; i < std::min<DWORD>(m_dwCount, MAXIMUM_WAIT_OBJECTS); ++i)
    m_hPreallocated[i] = ppObjects[i] ? ppObjects[i]->m_hObject : NULL;
  if (bInitialLock) Lock();
}

CMultiLock::~CMultiLock() { Unlock(); }

DWORD CMultiLock::Lock(DWORD dwTimeOut, BOOL bWaitForAll) {
  // The count is passed unclamped, so more than MAXIMUM_WAIT_OBJECTS makes the wait fail instead
  // of covering only some objects. Flags are therefore set below only for counts that fit the
  // arrays.
  DWORD result = WaitForMultipleObjects(m_dwCount, m_hPreallocated, bWaitForAll, dwTimeOut);
  if (!taken(result, m_dwCount)) return result;
  if (bWaitForAll) {
    std::fill(m_bPreallocated, m_bPreallocated + m_dwCount, TRUE);
  } else {
    // A wait for any object takes just one, named by the result's offset: 0x82 is the abandoned
    // object at index 2.
    DWORD index = result >= WAIT_ABANDONED_0 ? result - WAIT_ABANDONED_0 : result - WAIT_OBJECT_0;
    m_bPreallocated[index] = TRUE;
  }
  return result;
}

BOOL CMultiLock::Unlock() {
  for (DWORD i = 0; i < std::min<DWORD>(m_dwCount, MAXIMUM_WAIT_OBJECTS); ++i) {
    // Only flagged objects are released, so after a wait for any the others are left alone. A
    // failed release keeps its flag.
    if (m_bPreallocated[i]) m_bPreallocated[i] = !m_ppObjectArray[i]->Unlock();
  }
  return TRUE;
}

// Returns FALSE if any held object failed to unlock. Each release is given the same lPrevCount, so
// it ends up with the last count written.
BOOL CMultiLock::Unlock(LONG lCount, LPLONG lPrevCount) {
  BOOL all = TRUE;
  for (DWORD i = 0; i < std::min<DWORD>(m_dwCount, MAXIMUM_WAIT_OBJECTS); ++i) {
    if (!m_bPreallocated[i]) continue;
    m_bPreallocated[i] = !m_ppObjectArray[i]->Unlock(lCount, lPrevCount);
    all = all && !m_bPreallocated[i];
  }
  return all;
}

BOOL CMultiLock::IsLocked(DWORD dwItem) const {
  // An index past the end reads as not locked.
  return dwItem < std::min<DWORD>(m_dwCount, MAXIMUM_WAIT_OBJECTS) && m_bPreallocated[dwItem];
}
