// Base of a worker thread: OnEventThreadStrat runs once on the new thread before StartThread
// returns, OnEventThreadRun is repeated while the thread should run, OnEventThreadConclude
// runs once at the end of a thread that started successfully.
#pragma once

#include <windows.h>

#include <atomic>

class CTQThread {
 public:
  virtual ~CTQThread();

  virtual bool IsRuning();
  virtual bool StartThread();
  // Asks the worker to stop and waits up to dwMillSeconds; false on a timeout, the handle
  // then stays held and a later call may wait again.
  virtual bool ConcludeThread(DWORD dwMillSeconds);

  UINT GetThreadID() const { return m_uThreadID; }
  HANDLE GetThreadHandle() const { return m_hThreadHandle; }
  // 0 when posted, otherwise the system's error code (ERROR_INVALID_THREAD_ID without a thread).
  LRESULT PostThreadMessage(UINT uMessage, WPARAM wParam, LPARAM lParam);

 protected:
  CTQThread();

  virtual bool OnEventThreadRun() { return true; }
  virtual bool OnEventThreadStrat() { return true; }
  virtual bool OnEventThreadConclude() { return true; }

 private:
  static unsigned __stdcall ThreadFunction(void* pThreadData);
  void CloseThreadHandle();

  std::atomic<bool> m_bRun;  // written by ConcludeThread, read by the worker
  UINT m_uThreadID;
  HANDLE m_hThreadHandle;
};
