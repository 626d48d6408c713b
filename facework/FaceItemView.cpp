/*
 * Holds either a system face number or a custom face's pixels and paints whichever is set. Each
 * setter puts the other kind back to its invalid value, and painting relies on this to choose the
 * drawing call. With neither set, the background and frame are still drawn.
 */
#include "FaceItemView.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CFaceItemView, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CFaceItemView::CFaceItemView()
    : m_wFaceID(INVALID_SYSTEM_FACE), m_dwCustomID(INVALID_CUSTOM_FACE), m_dwCustomFace{},
      m_crBackColor(kDefaultBackColor) {}

CFaceItemView::~CFaceItemView() = default;

// Made or subclassed: the face covers the whole window, so the class erases nothing.
void CFaceItemView::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  SetClassLongPtr(m_hWnd, GCLP_HBRBACKGROUND, 0);
}

void CFaceItemView::SetControlColor(COLORREF crBackColor) {
  if (m_crBackColor == crBackColor) return;
  m_crBackColor = crBackColor;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CFaceItemView::SetSystemFace(WORD wFaceID) {
  if (m_wFaceID == wFaceID) return;
  m_wFaceID = wFaceID;
  m_dwCustomID = INVALID_CUSTOM_FACE;
  std::memset(m_dwCustomFace, 0, sizeof(m_dwCustomFace));
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CFaceItemView::SetCustomFace(DWORD dwCustomID, DWORD dwCustomFace[]) {
  // The id alone decides whether anything changed, so different pixels under the current id are
  // not taken over.
  if (m_dwCustomID == dwCustomID || dwCustomFace == nullptr) return;
  m_dwCustomID = dwCustomID;
  m_wFaceID = INVALID_SYSTEM_FACE;
  // The pixels are copied, so the caller's array need not outlive the call, but it must hold
  // FACE_ITEM_PIXELS entries.
  std::memcpy(m_dwCustomFace, dwCustomFace, sizeof(m_dwCustomFace));
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CFaceItemView::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  dc.FillSolidRect(&rcClient, m_crBackColor);
  CFaceItemControl* pFaceItemControl = CFaceItemControl::m_pFaceItemControl;
  if (pFaceItemControl == nullptr) return;
  // Centres the face at its fixed size; in a client area smaller than the face the offsets turn
  // negative and the edges are clipped.
  const int nXPos = (rcClient.Width() - FACE_ITEM_CX) / 2, nYPos = (rcClient.Height() - FACE_ITEM_CY) / 2;
  if (m_wFaceID != INVALID_SYSTEM_FACE && m_dwCustomID == INVALID_CUSTOM_FACE)
    pFaceItemControl->DrawFaceNormal(&dc, nXPos, nYPos, m_wFaceID);
  else if (m_wFaceID == INVALID_SYSTEM_FACE && m_dwCustomID != INVALID_CUSTOM_FACE)
    pFaceItemControl->DrawFaceNormal(&dc, nXPos, nYPos, m_dwCustomFace);
  pFaceItemControl->DrawFaceItemFrame(&dc, nXPos, nYPos, 1);
}
