// CWnd's thin wrappers over the window functions.
#include <afxwin.h>

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}
// Returns once the message is queued, before any handler has run, so whatever wParam or lParam
// point to must stay valid until the window processes it. SendMessage above returns only after the
// handler has finished.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}
// Sends to the direct children in Z order. The window itself does not get the message, and replies
// are dropped.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) const {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessage(child, message, wParam, lParam);
    // Recursion is depth-first: a child handles the message before its own children do, and its
    // whole subtree is done before its next sibling. FromHandle supplies the CWnd whose m_hWnd
    // becomes the parent of the next level.
    if (bDeep) CWnd::FromHandle(child)->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}
void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied before the lookup, so a missing control leaves an empty string instead of the caller's
  // old text. The result 0 therefore covers both a missing control and a control without text.
  rString.Empty();
  HWND hItem = ::GetDlgItem(m_hWnd, nID);
  if (!hItem) return 0;
  CWnd::FromHandle(hItem)->GetWindowText(rString);
  return rString.GetLength();
}

// A null pFont sends a null handle, which tells the control to draw with the system font. The
// window does not take over the font, so the caller must keep it alive while the window uses it.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->GetSafeHandle() : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
  // A null reply means the window uses the system font, and the caller sees that as nullptr.
  HFONT hFont = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
  return hFont ? CFont::FromHandle(hFont) : nullptr;
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  int length = ::GetWindowTextLength(m_hWnd);
  // The extra character is room for the terminator, which the count given to GetWindowText
  // includes. A title of 4 characters needs a buffer of 5.
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  int got = ::GetWindowText(m_hWnd, buffer.data(), length + 1);
  // The string is built from the number of characters actually copied, because the reported text
  // length may be larger than the real one.
  rString = CString(buffer.c_str(), got);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
// True for a descendant at any depth, not just for a direct child.
BOOL CWnd::IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
// The result is the window that had the focus before, not this one. SetActiveWindow and SetCapture
// below return the previous holder in the same way.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
// Right and bottom are exclusive edges, so the size is a plain difference: {10, 20, 110, 70} puts
// the window at (10, 20) with size 100 by 50.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}
// The values 0, 1, -1 and -2 are HWND_TOP, HWND_BOTTOM, HWND_TOPMOST and HWND_NOTOPMOST. They must
// be recognised before m_hWnd is read, since no object lies at those addresses. A null pointer is
// one of them and means HWND_TOP.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // MFC passes the special positions (wndTop, wndTopMost...) as pseudo-objects whose
  // address is the HWND value itself.
  HWND after = reinterpret_cast<uintptr_t>(pWndInsertAfter) <= 1 ||
                       reinterpret_cast<intptr_t>(pWndInsertAfter) == -1 || reinterpret_cast<intptr_t>(pWndInsertAfter) == -2
                   ? reinterpret_cast<HWND>(const_cast<CWnd*>(pWndInsertAfter))
                   : pWndInsertAfter->m_hWnd;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  // The primary screen is the fallback area, used when there is no window to centre on, or when a
  // top-level window's owner is hidden or minimized.
  RECT self{}, area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  ::GetWindowRect(m_hWnd, &self);
  HWND around = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  // A child is centred in the client area of the window around it, a top-level window on the outer
  // rectangle. The client area is mapped to the screen as two points, so that both rectangles are
  // in screen coordinates for the arithmetic below.
  bool child = (GetStyle() & WS_CHILD) != 0;
  if (child && around) {
    ::GetClientRect(around, &area);
    ::MapWindowPoints(around, nullptr, reinterpret_cast<LPPOINT>(&area), 2);
  } else if (around && ::IsWindowVisible(around) && !::IsIconic(around)) {
    ::GetWindowRect(around, &area);
  }
  int width = self.right - self.left, height = self.bottom - self.top;
  // A 200 by 100 window over {0, 0, 1000, 800} goes to (400, 350). Nothing clamps the result, so a
  // window larger than the area starts to the left of it or above it.
  POINT pos{(area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2};
  // SetWindowPos places a child in its parent's client coordinates. The conversion uses the real
  // parent even when pAlternateOwner supplied the area.
  if (child) ::ScreenToClient(::GetParent(m_hWnd), &pos);
  ::SetWindowPos(m_hWnd, nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
// A RECT is laid out as two consecutive POINTs, left/top and right/bottom, so each corner is
// converted in place. ScreenToClient and MapWindowPoints for rectangles rely on the same layout.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), reinterpret_cast<LPPOINT>(lpRect), 2);
}
// For an owned popup this yields the owner, whereas GetTopLevelParent climbs real parents only and
// never crosses to an owner.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
// On a top-level window GWLP_HWNDPARENT sets the owner, which GetOwner reads back through
// GW_OWNER; it does not make the window a child.
void CWnd::SetOwner(CWnd* pOwnerWnd) {
  ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(pOwnerWnd->GetSafeHwnd()));
}
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, nID)); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

namespace {
// Bits are removed before others are added, so a bit named in both ends up set: style 5, remove 4,
// add 2 gives 3.
BOOL modifyStyle(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, index));
  DWORD changed = (style & ~remove) | add;
  // FALSE means the style already had the requested bits. The window is then left alone, and flags
  // have no effect either.
  if (changed == style) return FALSE;
  ::SetWindowLong(hwnd, index, static_cast<LONG>(changed));
  // Windows caches frame data, so a border or caption change shows only after SetWindowPos with
  // SWP_FRAMECHANGED, which the caller passes in flags. The added flags make the zero position and
  // size ignored.
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modifyStyle(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modifyStyle(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
// With a null lpfnTimer the ticks arrive as WM_TIMER messages. Reusing an nIDEvent on the same
// window replaces the earlier timer.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// Turning drawing back on does not repaint what changed meanwhile; the caller has to invalidate
// the window afterwards.
void CWnd::SetRedraw(BOOL bRedraw) { ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
BOOL CWnd::LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
// Only one window can be locked at a time, so unlocking names no window and m_hWnd is not used.
void CWnd::UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }
int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}
