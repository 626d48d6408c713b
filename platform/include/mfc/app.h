// MFC's threads and the application object: the message pump with PreTranslateMessage and
// idle time, InitInstance/Run/ExitInstance, the main window and the command line.
#pragma once

#include "mfc/wnd.h"

#define AFX_CDECL
typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  ~CWinThread() override;

  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // Takes one message and handles it; FALSE once WM_QUIT came.
  virtual BOOL PumpMessage();
  virtual CWnd* GetMainWnd();

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};
  AFX_THREADPROC m_pfnThreadProc = nullptr;  // a worker thread's function and argument
  LPVOID m_pThreadParams = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // Thread messages (no window) go to this object's ON_THREAD_MESSAGE entries.
  BOOL dispatchThreadMessage(MSG* pMsg);
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;

  // The settings: after SetRegistryKey, values of HKEY_CURRENT_USER\Software\<key>\<profile
  // name>\<section>, the profile name being the application's name; before it, the INI file
  // "<exe name>.INI" of the program's folder.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

 private:
  CString m_appName;
  CString m_exeName;
  CString m_cmdLine;
  CString m_registryKey;
  CString m_profileName;
  HKEY openSectionKey(LPCTSTR section, bool create);
  friend int AfxWinMain(HINSTANCE, HINSTANCE, LPTSTR, int);
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module resources are loaded from by default: the program's until set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
LPCTSTR AfxGetAppName();
// The program's start: fills in the application object, then InitApplication, InitInstance
// and Run (or ExitInstance when initialising failed); returns the exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// A worker thread running pfnThreadProc; the object deletes itself when the thread ends
// (m_bAutoDelete), closing its handle.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = 0, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
