// CWnd's painting calls that take a CRgn.
#include <afxwin.h>

namespace {
// A null CRgn becomes a null handle, which InvalidateRgn and ValidateRgn take as the whole client
// area, while RedrawWindow then goes by lpRectUpdate.
HRGN handleOf(CRgn* rgn) { return rgn ? static_cast<HRGN>(rgn->GetSafeHandle()) : nullptr; }
}  // namespace

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, handleOf(prgnUpdate), flags);
}
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) { ::InvalidateRgn(m_hWnd, handleOf(pRgn), bErase); }
void CWnd::ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, handleOf(pRgn)); }
int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase) { return ::GetUpdateRgn(m_hWnd, handleOf(pRgn), bErase); }
