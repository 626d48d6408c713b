// CWinThread's pump and idle time, the application object and the program's start.
#include <afxwin.h>

#include <unistd.h>

namespace {

// Runs a program through its application object and gives threads their CWinThread. The CWinApp
// constructor registers the object in g_app, so it must exist before AfxWinMain, which fills it
// in, calls the start-up hooks and enters Run. Run alternates idle work with PumpMessage, which
// offers each message to PreTranslateMessage before dispatching it. t_thread holds the calling
// thread's object, with g_app as the fallback, and AfxBeginThread starts workers through
// workerStart.
CWinApp* g_app = nullptr;
thread_local CWinThread* t_thread = nullptr;

DWORD WINAPI workerStart(LPVOID param) {
  auto* thread = static_cast<CWinThread*>(param);
  // Set before the procedure runs, so that AfxGetThread finds the worker there and not the
  // application object.
  t_thread = thread;
  UINT code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  // With m_bAutoDelete set, the object and its handle are gone once the procedure returns, so the
  // creator must not rely on the pointer afterwards.
  if (thread->m_bAutoDelete) delete thread;
  return code;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() {
  // The first object built on a thread claims its slot, and later ones leave it alone.
  if (!t_thread) t_thread = this;
  m_nThreadID = GetCurrentThreadId();
}

CWinThread::~CWinThread() {
  if (t_thread == this) t_thread = nullptr;
  if (m_hThread && m_pfnThreadProc) CloseHandle(m_hThread);
}

BOOL CWinThread::InitInstance() { return FALSE; }
CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }

BOOL CWinThread::dispatchThreadMessage(MSG* pMsg) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e) {
      // Other signatures are skipped because the cast below suits only a handler that takes WPARAM
      // and LPARAM and returns nothing.
      if (e->nSig != AfxSig_vwl || e->nMessage != pMsg->message) continue;
      (this->*std::bit_cast<void (CCmdTarget::*)(WPARAM, LPARAM)>(e->pfn))(pMsg->wParam, pMsg->lParam);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // A message without a window has no window procedure to go to, so the message maps get it here.
  if (!pMsg->hwnd && dispatchThreadMessage(pMsg)) return TRUE;
  CWnd* main = GetMainWnd();
  if (CWnd::WalkPreTranslateTree(main->GetSafeHwnd(), pMsg)) return TRUE;
  if (main && pMsg->hwnd) {
    // A message for a window outside the main window's tree gets the main window's look too.
    HWND root = ::GetAncestor(pMsg->hwnd, GA_ROOT);
    if (root != main->m_hWnd) return main->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  // On WM_QUIT GetMessage returns zero and leaves the message in m_msgCur, from which ExitInstance
  // takes the exit code.
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

// Paint and timer messages can recur without any user action, so they do not start a new round of
// idle work.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  return pMsg->message != WM_PAINT && pMsg->message != WM_TIMER && pMsg->message != 0x0118;  // WM_SYSTIMER
}

// Count 0 just asks for another call. Count 1 frees the temporary wrappers and returns FALSE,
// which ends the round, so wrappers from FromHandle must not be kept across idle time.
BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) return TRUE;
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
  return FALSE;
}

int CWinThread::Run() {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  MSG peek{};
  for (;;) {
    // Once OnIdle returns FALSE this loop is passed over, and PumpMessage waits inside GetMessage
    // instead of spinning.
    while (idle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

int CWinThread::ExitInstance() {
  CWnd::DeleteTempMap();
  return static_cast<int>(m_msgCur.wParam);
}

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  g_app = this;
  if (lpszAppName) {
    m_appName = lpszAppName;
    // Points into m_appName, so the pointer must be set again whenever that string changes.
    m_pszAppName = m_appName;
  }
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::Run() {
  if (!m_pMainWnd) PostQuitMessage(0);  // nothing to run a loop for
  return CWinThread::Run();
}
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

CWinApp* AfxGetApp() { return g_app; }
CWinThread* AfxGetThread() { return t_thread ? t_thread : g_app; }
CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }
LPCTSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : ""; }

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  CWnd* main = AfxGetMainWnd();
  return ::MessageBox(main ? main->m_hWnd : nullptr, lpszText, AfxGetAppName(), nType);
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  t_thread = app;
  app->m_nThreadID = GetCurrentThreadId();
  app->m_hInstance = hInstance;
  app->m_cmdLine = lpCmdLine ? lpCmdLine : "";
  app->m_lpCmdLine = const_cast<LPTSTR>(static_cast<LPCTSTR>(app->m_cmdLine));
  app->m_nCmdShow = nCmdShow;
  char path[MAX_PATH] = {};
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  // With no slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole name.
  // "/opt/app/tool.bin" becomes "tool.bin" here and "tool" below, while a name such as ".tool"
  // keeps its leading dot.
  exe = exe.substr(exe.rfind('/') + 1);
  if (size_t dot = exe.rfind('.'); dot != std::string::npos && dot > 0) exe.resize(dot);
  app->m_exeName = exe.c_str();
  app->m_pszExeName = app->m_exeName;
  if (!app->m_pszAppName) {
    app->m_appName = exe.c_str();
    app->m_pszAppName = app->m_appName;
  }
  // A failed hook skips the message loop but still passes through ExitInstance.
  if (!app->InitApplication() || !app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return nullptr;
  auto* thread = new CWinThread;
  if (t_thread == thread) t_thread = nullptr;  // the creating thread keeps its own object
  thread->m_pfnThreadProc = pfnThreadProc;
  thread->m_pThreadParams = pParam;
  DWORD id = 0;
  // The thread starts suspended so that its handle and ID are stored before the worker can run and
  // perhaps delete the object. It is resumed below unless the caller asked for suspension.
  thread->m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, workerStart, thread, dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!thread->m_hThread) {
    delete thread;
    return nullptr;
  }
  thread->m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(thread->m_hThread);
  return thread;
}
