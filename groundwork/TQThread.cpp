/*
 * Runs a worker thread through virtual hooks and hands its start result back to the starter.
 * StartThread waits on an event until the start hook has run; the worker then loops while m_bRun
 * is set and the run hook returns true. ConcludeThread clears the flag, waits and closes the
 * handle.
 */
#include "TQThread.h"

#include <cstdlib>
#include <ctime>

namespace {

// Lives on the stack of StartThread until the worker signals the finish event.
struct tagThreadParameter {
  bool bSuccess;
  HANDLE hEventFinish;
  CTQThread* pServiceThread;
};

}  // namespace

CTQThread::CTQThread() : m_bRun(false), m_uThreadID(0), m_hThreadHandle(nullptr) {}

CTQThread::~CTQThread() { ConcludeThread(INFINITE); }

bool CTQThread::IsRuning() {
  return m_hThreadHandle != nullptr && WaitForSingleObject(m_hThreadHandle, 0) == WAIT_TIMEOUT;
}

bool CTQThread::StartThread() {
  if (IsRuning()) return false;
  // A worker that ended by itself still leaves a handle, which must be closed before it is
  // overwritten.
  CloseThreadHandle();

  tagThreadParameter ThreadParameter = {false, CreateEventA(nullptr, FALSE, FALSE, nullptr), this};
  if (ThreadParameter.hEventFinish == nullptr) return false;

  // Set before the thread exists, as the worker tests it right after the start hook.
  m_bRun = true;
  m_hThreadHandle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadFunction, &ThreadParameter, 0, &m_uThreadID));
  if (m_hThreadHandle == nullptr) {
    m_bRun = false;
    m_uThreadID = 0;
    CloseHandle(ThreadParameter.hEventFinish);
    return false;
  }

  WaitForSingleObject(ThreadParameter.hEventFinish, INFINITE);
  CloseHandle(ThreadParameter.hEventFinish);
  if (ThreadParameter.bSuccess) return true;
  // The worker is returning after its failed start; this waits for its end and releases the
  // handle.
  ConcludeThread(INFINITE);
  return false;
}

bool CTQThread::ConcludeThread(DWORD dwMillSeconds) {
  if (IsRuning()) {
    m_bRun = false;
    if (WaitForSingleObject(m_hThreadHandle, dwMillSeconds) == WAIT_TIMEOUT) return false;
  }
  CloseThreadHandle();
  return true;
}

LRESULT CTQThread::PostThreadMessage(UINT uMessage, WPARAM wParam, LPARAM lParam) {
  if (m_uThreadID == 0 || m_hThreadHandle == nullptr) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return ERROR_INVALID_THREAD_ID;
  }
  if (::PostThreadMessage(m_uThreadID, uMessage, wParam, lParam)) return 0;
  return GetLastError();
}

void CTQThread::CloseThreadHandle() {
  if (m_hThreadHandle != nullptr) {
    CloseHandle(m_hThreadHandle);
    m_hThreadHandle = nullptr;
  }
  m_uThreadID = 0;
}

unsigned __stdcall CTQThread::ThreadFunction(void* pThreadData) {
  auto* pThreadParameter = static_cast<tagThreadParameter*>(pThreadData);
  CTQThread* pServiceThread = pThreadParameter->pServiceThread;
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  bool bSuccess = false;
  try {
    bSuccess = pServiceThread->OnEventThreadStrat();
  } catch (...) {
    bSuccess = false;
  }
  pThreadParameter->bSuccess = bSuccess;
  // From here StartThread may return and its stack struct vanish, so the pointer must not be used
  // again.
  SetEvent(pThreadParameter->hEventFinish);
  if (!bSuccess) return 0;

  while (pServiceThread->m_bRun) {
    // An exception from the run hook does not end the loop; the flag is tested again.
    try {
      if (!pServiceThread->OnEventThreadRun()) break;
    } catch (...) {
    }
  }
  try {
    pServiceThread->OnEventThreadConclude();
  } catch (...) {
  }
  return 0;
}
