// CFrameWnd: creation over a registered class, closing, and the object's end with its window.
#include <afxwin.h>

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext*) {
  // Only rect.left is tested for the default. Width and height must then be CW_USEDEFAULT too,
  // since subtracting that value from rectDefault's zero right edge would overflow an int.
  const bool defaultRect = rect.left == CW_USEDEFAULT;
  const int width = defaultRect ? CW_USEDEFAULT : rect.right - rect.left;
  const int height = defaultRect ? CW_USEDEFAULT : rect.bottom - rect.top;
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, width, height,
                  pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A class named by the caller is kept. The background brush is a system colour index plus one,
  // the form window classes expect.
  if (!cs.lpszClass)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
  return cs.lpszClass != nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  // With -1 a minimized frame is restored, and another is shown without changing its size.
  ShowWindow(nCmdShow == -1 ? (IsIconic() ? SW_RESTORE : SW_SHOW) : nCmdShow);
  BringWindowToTop();
}

// OnClose() leads here through DestroyWindow(), so a frame must be created with new and not
// touched once its window is destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnClose() { DestroyWindow(); }
