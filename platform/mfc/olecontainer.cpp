// The occ manager, the control containers of windows, and CWnd's side of OLE controls.
#include <afxdisp.h>

#include "arg_list.h"

#include "control_hooks.h"

#include <algorithm>
#include <atomic>

namespace {

// Null until AfxEnableControlContainer runs, and while it is null both CreateControl methods
// return FALSE.
std::atomic<COccManager*> g_occManager{nullptr};

COccManager& defaultOccManager() {
  // Built on the first call, so a program that supplies its own manager never constructs this one.
  static COccManager manager;
  return manager;
}

}  // namespace

COleControlContainer* COccManager::CreateContainer(CWnd* pWnd) { return new COleControlContainer(pWnd); }

COleControlSite* COccManager::CreateSite(COleControlContainer* pCtrlCont) { return new COleControlSite(pCtrlCont); }

void AfxEnableControlContainer(COccManager* pOccManager) {
  g_occManager = pOccManager ? pOccManager : &defaultOccManager();
}

COccManager* AfxGetOccManager() { return g_occManager; }

COleControlContainer::COleControlContainer(CWnd* pWnd) : m_pWnd(pWnd) {}

// DestroySite takes the site out of m_sites, which is what ends the loop. Sites go newest first.
COleControlContainer::~COleControlContainer() {
  while (!m_sites.empty()) DestroySite(m_sites.back());
}

BOOL COleControlContainer::CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle,
                                         const RECT& rect, UINT nID, CFile* pPersist, BOOL bStorage,
                                         BSTR bstrLicKey, COleControlSite** ppNewSite) {
  // Cleared before any check, so the caller sees null on each failing path.
  if (ppNewSite) *ppNewSite = nullptr;
  COccManager* occ = AfxGetOccManager();
  if (!occ || !pWndCtrl) return FALSE;
  COleControlSite* site = occ->CreateSite(this);
  if (!site) return FALSE;
  // Listed before the control exists, because DestroySite ignores sites it cannot find and the
  // failure path below relies on it for the cleanup.
  m_sites.push_back(site);
  const HRESULT hr = site->CreateControl(pWndCtrl, clsid, lpszWindowName, dwStyle, rect, nID, pPersist, bStorage,
                                         bstrLicKey);
  if (FAILED(hr)) {
    DestroySite(site);
    return FALSE;
  }
  // Linked only after success, so a failed attempt leaves the window object without a pointer to
  // the released site.
  pWndCtrl->m_pCtrlSite = site;
  if (ppNewSite) *ppNewSite = site;
  return TRUE;
}

void COleControlContainer::DestroySite(COleControlSite* pSite) {
  auto it = std::find(m_sites.begin(), m_sites.end(), pSite);
  // A site not in this container, or already destroyed, is ignored without being dereferenced.
  if (it == m_sites.end()) return;
  // Out of the list first, so a lookup or a second DestroySite reached from DestroyControl no
  // longer finds it. The release comes last, since the site may be gone after it.
  m_sites.erase(it);
  pSite->DestroyControl();
  pSite->InternalRelease();
}

// If two sites share an ID, the one created first is returned.
COleControlSite* COleControlContainer::FindItem(UINT nID) const {
  for (COleControlSite* site : m_sites)
    if (site->m_nID == nID) return site;
  return nullptr;
}

BOOL COleControlContainer::HasWindowlessControls() const {
  return std::any_of(m_sites.begin(), m_sites.end(), [](const COleControlSite* s) { return s->IsWindowlessActive(); });
}

void COleControlContainer::OnPaint(CDC* pDC) {
  RECT clip{};
  // An empty clip region means no pixel could change, so no site is asked to draw.
  if (::GetClipBox(pDC->GetSafeHdc(), &clip) == NULLREGION) return;
  // Creation order is also drawing order: where controls overlap, the later one ends up on top.
  for (COleControlSite* site : m_sites) {
    RECT meet{};
    // Sites wholly outside the clip box are skipped: with a clip of 0 to 50 vertically, a control
    // from 60 to 80 is not drawn. Touching edges do not count as overlap.
    if (site->IsWindowlessActive() && site->IsVisible() && ::IntersectRect(&meet, &clip, &site->m_rect))
      site->DrawWindowless(pDC->GetSafeHdc());
  }
}

BOOL CWnd::CreateControl(REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID, CFile* pPersist, BOOL bStorage, BSTR bstrLicKey) {
  COccManager* occ = AfxGetOccManager();
  // The parent needs a live window, and this object must not yet have a window or a control of its
  // own.
  if (!occ || !pParentWnd || !pParentWnd->m_hWnd || m_hWnd || m_pCtrlSite) return FALSE;
  // The container is made with the parent's first control and reused for the later ones; it stays
  // even if this control then fails.
  if (!pParentWnd->m_pCtrlCont) pParentWnd->m_pCtrlCont = occ->CreateContainer(pParentWnd);
  if (!pParentWnd->m_pCtrlCont) return FALSE;
  return pParentWnd->m_pCtrlCont->CreateControl(this, clsid, lpszWindowName, dwStyle, rect, nID, pPersist, bStorage,
                                                bstrLicKey);
}

LPUNKNOWN CWnd::GetControlUnknown() { return m_pCtrlSite ? m_pCtrlSite->GetControlUnknown() : nullptr; }

void AFX_CDECL CWnd::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const char* pbParamInfo,
                                  ...) {
  // Tested before va_start, so the throw leaves no started argument list behind.
  if (!m_pCtrlSite) AfxThrowNotSupportedException();
  va_list args;
  va_start(args, pbParamInfo);
  const pf::mfc::ArgListEnd end{args};
  m_pCtrlSite->InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, reinterpret_cast<const BYTE*>(pbParamInfo), args);
}

void CWnd::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
  if (!m_pCtrlSite) AfxThrowNotSupportedException();
  m_pCtrlSite->GetProperty(dwDispID, vtProp, pvProp);
}

// Exactly one value follows vtProp, which tells how to read it. It undergoes the usual variadic
// promotions: a float arrives as a double, a short as an int.
void AFX_CDECL CWnd::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
  if (!m_pCtrlSite) AfxThrowNotSupportedException();
  va_list args;
  va_start(args, vtProp);
  const pf::mfc::ArgListEnd end{args};
  m_pCtrlSite->SetPropertyV(dwDispID, vtProp, args);
}

bool pf::mfc::paintsWindowlessControls(const CWnd* wnd) {
  return wnd->m_pCtrlCont && wnd->m_pCtrlCont->HasWindowlessControls();
}

// A window can play both parts: a control sitting in its parent's container, and a parent with a
// container of its own. Each is undone separately.
void pf::mfc::destroyControlsOf(CWnd* wnd) {
  if (wnd->m_pCtrlSite) wnd->m_pCtrlSite->m_pCtrlCont->DestroySite(wnd->m_pCtrlSite);
  if (COleControlContainer* container = wnd->m_pCtrlCont) {
    // Cleared before the delete, so code reached while the sites are being destroyed sees no
    // container instead of a dying one.
    wnd->m_pCtrlCont = nullptr;
    delete container;
  }
}

// Windowless controls are drawn over what the window painted where it was invalid.
LRESULT pf::mfc::paintWithWindowlessControls(CWnd* wnd, WPARAM wParam, LPARAM lParam) {
  RECT update{};
  // Read before the handler runs, because its BeginPaint validates the window and the update area
  // would then be empty.
  const BOOL owed = ::GetUpdateRect(wnd->m_hWnd, &update, FALSE);
  LRESULT result = 0;
  if (!wnd->OnWndMsg(WM_PAINT, wParam, lParam, &result)) result = wnd->DefWindowProc(WM_PAINT, wParam, lParam);
  // The handler may have destroyed the window or its controls, so both are looked up again.
  if (owed && wnd->m_hWnd && wnd->m_pCtrlCont) {
    // This DC covers the whole client area, so it is clipped to the saved rectangle to keep
    // controls from drawing where nothing was invalid.
    HDC hdc = ::GetDC(wnd->m_hWnd);
    ::IntersectClipRect(hdc, update.left, update.top, update.right, update.bottom);
    CDC dc;
    dc.Attach(hdc);
    wnd->m_pCtrlCont->OnPaint(&dc);
    // Without this the CDC destructor would delete a DC that has to be given back with ReleaseDC.
    dc.Detach();
    ::ReleaseDC(wnd->m_hWnd, hdc);
  }
  return result;
}
