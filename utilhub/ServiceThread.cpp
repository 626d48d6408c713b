/*
 * Runs a derived class's start, run and conclude handlers on a thread of their own. StartThread
 * passes the new thread a record on the caller's stack and blocks on an event until ThreadFunction
 * has stored the start handler's result there, so the caller learns at once whether the start
 * succeeded. From then on the two sides share m_bRun: ConcludeThread clears it, waits for the loop
 * to notice and closes the handle. The handle and thread ID are written by StartThread and
 * ConcludeThread, not by the worker.
 */
#include "ServiceThread.h"

#include "LoggerImpl.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr char kSourceFile[] = ".\\ServiceThread";
// These numbers are constants, not __LINE__, so the logged line numbers stay the same when code
// here moves.
constexpr int kLineStartWhileRunning = 96;
constexpr int kLineNoStartEvent = 121;
constexpr int kLinePostNoThreadId = 182;
constexpr int kLinePostNoHandle = 183;
constexpr int kLineNoThreadData = 200;
constexpr int kLineNoThreadObject = 205;
constexpr int kLineNoFinishEvent = 227;

struct tagThreadParameter {
  bool bSuccess;
  HANDLE hEventFinish;
  CServiceThread* pServiceThread;
};

void LogError(const char* text) {
  if (LoggerImpl* logger = LoggerImpl::GetInstancePtr()) logger->Log(LOG_LEVEL_ERROR, "%s", text);
}

}  // namespace

CServiceThread::CServiceThread() : m_bRun(false), m_uThreadID(0), m_hThreadHandle(nullptr) {}

// Within a destructor the virtual call resolves to this class's own ConcludeThread; INFINITE makes
// destruction block until the thread has ended.
CServiceThread::~CServiceThread() { ConcludeThread(INFINITE); }

bool CServiceThread::IsRuning() {
  // A thread handle is signalled once its thread ends, so a zero wait that times out means it is
  // still running. A finished thread gives false although its handle is still open.
  return m_hThreadHandle && WaitForSingleObject(m_hThreadHandle, 0) == WAIT_TIMEOUT;
}

bool CServiceThread::StartThread() {
  if (IsRuning()) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKFALSE, "!IsRuning()", kSourceFile, "CServiceThread::StartThread",
                                kLineStartWhileRunning);
    return false;
  }
  // A thread that ended by itself leaves its handle open; it is closed here before a new one
  // overwrites it.
  if (m_hThreadHandle) {
    CloseHandle(m_hThreadHandle);
    m_hThreadHandle = nullptr;
    m_uThreadID = 0;
  }
  tagThreadParameter parameter{false, CreateEventA(nullptr, FALSE, FALSE, nullptr), this};
  if (!parameter.hEventFinish) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKFALSE, "ThreadParameter.hEventFinish != NULL", kSourceFile,
                                "CServiceThread::StartThread", kLineNoStartEvent);
    return false;
  }
  // Set before the thread exists: set later, the worker could reach its loop test first and stop
  // without a single run.
  m_bRun = true;
  unsigned threadId = 0;
  m_hThreadHandle =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadFunction, &parameter, 0, &threadId));
  if (!m_hThreadHandle) {
    m_bRun = false;
    CloseHandle(parameter.hEventFinish);
    return false;
  }
  m_uThreadID = threadId;
  WaitForSingleObject(parameter.hEventFinish, INFINITE);
  CloseHandle(parameter.hEventFinish);
  if (parameter.bSuccess) return true;
  // After a failed start the worker returns without its conclude handler; waiting for it here and
  // closing the handle lets StartThread be called again.
  ConcludeThread(INFINITE);
  return false;
}

// The flag is tested only between calls of OnEventThreadRun, so the wait lasts at least until the
// current call returns. On a timeout the handle and ID are kept and the stop request stands, so a
// later call can go on waiting. A thread that was never started gives true.
bool CServiceThread::ConcludeThread(DWORD dwMillSeconds) {
  if (IsRuning()) {
    m_bRun = false;
    if (WaitForSingleObject(m_hThreadHandle, dwMillSeconds) == WAIT_TIMEOUT) return false;
  }
  if (m_hThreadHandle) {
    CloseHandle(m_hThreadHandle);
    m_hThreadHandle = nullptr;
    m_uThreadID = 0;
  }
  return true;
}

LONG CServiceThread::PostThreadMessageA(UINT uMessage, WPARAM wParam, LPARAM lParam) {
  if (m_uThreadID == 0) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKFALSE, "m_uThreadID != 0", kSourceFile,
                                "CServiceThread::PostThreadMessageA", kLinePostNoThreadId);
    return ERROR_INVALID_THREAD_ID;
  }
  if (!m_hThreadHandle) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKFALSE, "m_hThreadHandle != NULL", kSourceFile,
                                "CServiceThread::PostThreadMessageA", kLinePostNoHandle);
    return ERROR_INVALID_HANDLE;
  }
  // Windows refuses the post while the target thread has no message queue; that error reaches the
  // caller like any other.
  if (::PostThreadMessage(m_uThreadID, uMessage, wParam, lParam)) return 0;
  return static_cast<LONG>(GetLastError());
}

unsigned __stdcall CServiceThread::ThreadFunction(LPVOID pThreadData) {
  auto* parameter = static_cast<tagThreadParameter*>(pThreadData);
  if (!parameter) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKZERO, "pThreadData != NULL", kSourceFile,
                                "CServiceThread::ThreadFunction", kLineNoThreadData);
    return 0;
  }
  CServiceThread* thread = parameter->pServiceThread;
  if (!thread) {
    LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKZERO, "pServiceThread != NULL", kSourceFile,
                                "CServiceThread::ThreadFunction", kLineNoThreadObject);
    return 0;
  }
  // The Microsoft C runtime keeps the state of rand per thread, so a seed set on another thread
  // would not count here.
  srand(static_cast<unsigned>(time(nullptr)));

  bool started = false;
  try {
    started = thread->OnEventThreadStrat();
  } catch (...) {
    LogError("●●●●●●OnEventThreadStrat!●●●●●●");
  }
  // The record lives on the starter's stack: it is gone once the event is signalled.
  parameter->bSuccess = started;
  if (parameter->hEventFinish)
    SetEvent(parameter->hEventFinish);
  else
    LoggerImpl::LogAssertFailed(ASSERT_KIND_IF_OK, "pThreadParameter->hEventFinish != NULL", kSourceFile,
                                "CServiceThread::ThreadFunction", kLineNoFinishEvent);
  if (!started) return 0;

  // An exception from a run is logged and the loop goes on; only a false result or a cleared
  // m_bRun ends it. Both ways lead to the conclude handler, whose result is ignored.
  while (thread->m_bRun) {
    try {
      if (!thread->OnEventThreadRun()) break;
    } catch (...) {
      LogError("●OnEventThreadRun ERROR!●");
    }
  }
  try {
    thread->OnEventThreadConclude();
  } catch (...) {
    LogError("●●●●●●OnEventThreadConclude!●●●●●●");
  }
  return 0;
}
