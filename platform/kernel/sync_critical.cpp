// Critical sections: recursive POSIX mutexes that also record their owner, as Win32's do.
#include "sync_objects.h"

#include "win/sync.h"

using pf::currentThreadId;

namespace {

void noteEntered(LPCRITICAL_SECTION section) {
  section->OwningThread = currentThreadId();
  ++section->RecursionCount;
}

}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  int result = pthread_mutex_init(&lpCriticalSection->Mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  lpCriticalSection->OwningThread = 0;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->SpinCount = dwSpinCount;
  if (result != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  DWORD previous = static_cast<DWORD>(lpCriticalSection->SpinCount);
  lpCriticalSection->SpinCount = dwSpinCount;
  return previous;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutex_lock(&lpCriticalSection->Mutex);
  noteEntered(lpCriticalSection);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (pthread_mutex_trylock(&lpCriticalSection->Mutex) != 0) return FALSE;
  noteEntered(lpCriticalSection);
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Leaving a section the thread does not hold is a caller's fault that Win32 does not report
  // either; here it is ignored instead of corrupting the lock.
  if (lpCriticalSection->OwningThread != currentThreadId()) return;
  if (--lpCriticalSection->RecursionCount == 0) lpCriticalSection->OwningThread = 0;
  pthread_mutex_unlock(&lpCriticalSection->Mutex);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutex_destroy(&lpCriticalSection->Mutex);
}

}  // extern "C"
