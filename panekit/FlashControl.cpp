/*
 * Forwards the view's calls to the CFlashActiveX object it holds by value, so that host lives
 * exactly as long as the view.
 */
#include "FlashControl.h"

#include "PanekitModule.h"

CFlashControl::CFlashControl() = default;

CFlashControl::~CFlashControl() = default;

// Adds what the caller does not choose: the popup style with sibling clipping, and
// PanekitInstance() as the module for the window.
BOOL CFlashControl::CreateControl(CWnd* pParentWnd, CRect rcCreate, IUnknownEx* pIUnknownEx) {
  return m_FlashActiveX.CreateControl(WS_POPUP | WS_CLIPSIBLINGS, pParentWnd, rcCreate, PanekitInstance(), pIUnknownEx);
}

bool CFlashControl::LoadMovieFile(LPCTSTR pszFileName) { return m_FlashActiveX.LoadMovieFile(pszFileName); }

void CFlashControl::PlayMovie() { m_FlashActiveX.PlayMovie(); }

void CFlashControl::StopMovie() { m_FlashActiveX.StopMovie(); }

void CFlashControl::ReplayMovie() { m_FlashActiveX.ReplayMovie(); }

void CFlashControl::SetPosition(int x, int y, int cx, int cy, UINT uFlags) {
  m_FlashActiveX.SetPosition(x, y, cx, cy, uFlags);
}

void CFlashControl::ShowControl(WORD nCmdShow) { m_FlashActiveX.ShowControl(nCmdShow); }
