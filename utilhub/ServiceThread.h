// The worker-thread base of Utilhub: start, run and conclude events on a thread of its own;
// failed checks and exceptions go to the process log.
#pragma once

#include <afx.h>

#include <atomic>

class CServiceThread {
 public:
  virtual ~CServiceThread();
  virtual bool IsRuning();
  virtual bool StartThread();
  virtual bool ConcludeThread(DWORD dwMillSeconds);

  // 0 when posted, else the system's last-error code.
  LONG PostThreadMessageA(UINT uMessage, WPARAM wParam, LPARAM lParam);
  UINT GetThreadID() const { return m_uThreadID; }
  HANDLE GetThreadHandle() const { return m_hThreadHandle; }

 protected:
  CServiceThread();
  // Runs again and again while the thread runs; false ends the loop.
  virtual bool OnEventThreadRun() { return true; }
  // Runs first on the new thread; false fails StartThread.
  virtual bool OnEventThreadStrat() { return true; }
  // Runs last on the thread.
  virtual bool OnEventThreadConclude() { return true; }

 private:
  static unsigned __stdcall ThreadFunction(LPVOID pThreadData);

  std::atomic<bool> m_bRun;
  UINT m_uThreadID;
  HANDLE m_hThreadHandle;
};
