// COleControlSite: creates, connects and activates one control in its container's window and
// answers the control's questions as its client site and (windowless) in-place site.
#include <afxdisp.h>

#include "arg_list.h"

namespace {

constexpr LONG kHimetricPerInch = 2540;
constexpr int kPixelsPerInch = 96;

// Converts pixels to hundredths of a millimetre at a fixed 96 pixels per inch, whatever the
// screen's real density: 96 pixels give 2540 and 48 give 1270. MulDiv rounds to the nearest unit.
SIZEL himetricOf(const CRect& r) {
  return SIZEL{MulDiv(r.Width(), kHimetricPerInch, kPixelsPerInch), MulDiv(r.Height(), kHimetricPerInch, kPixelsPerInch)};
}

// Null while the site has no container or the container has no window, so callers test the result
// before they invalidate or hand it on.
HWND containerWindow(const COleControlSite* site) {
  return site->m_pCtrlCont && site->m_pCtrlCont->m_pWnd ? site->m_pCtrlCont->m_pWnd->m_hWnd : nullptr;
}

}  // namespace

// One OleIPSite part answers for the whole family of in-place interfaces, from IOleWindow up to
// the windowless one. The event sink is left out because IDispatch is already taken here by
// AmbientProps.
BEGIN_INTERFACE_MAP(COleControlSite, CCmdTarget)
  INTERFACE_PART(COleControlSite, IID_IOleClientSite, OleClientSite)
  INTERFACE_PART(COleControlSite, IID_IOleWindow, OleIPSite)
  INTERFACE_PART(COleControlSite, IID_IOleInPlaceSite, OleIPSite)
  INTERFACE_PART(COleControlSite, IID_IOleInPlaceSiteEx, OleIPSite)
  INTERFACE_PART(COleControlSite, IID_IOleInPlaceSiteWindowless, OleIPSite)
  INTERFACE_PART(COleControlSite, IID_IDispatch, AmbientProps)
END_INTERFACE_MAP()

COleControlSite::COleControlSite(COleControlContainer* pCtrlCont) : m_pCtrlCont(pCtrlCont) {}

// DestroyControl clears each pointer it releases, so running it here after an explicit call does
// nothing twice.
COleControlSite::~COleControlSite() { DestroyControl(); }

// Creates the object, gives it this site, connects its events and then activates it, in that
// order. A failure after creation returns with m_pObject still held; DestroyControl releases what
// was set up, and until then another CreateControl is refused.
HRESULT COleControlSite::CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCTSTR, DWORD dwStyle, const RECT& rect,
                                       UINT nID, CFile*, BOOL, BSTR) {
  // A site holds one control at a time.
  if (m_pObject || !pWndCtrl) return E_UNEXPECTED;
  m_pWndCtrl = pWndCtrl;
  m_nID = nID;
  m_dwStyle = dwStyle;
  // The rectangle must be stored before activation, because the control calls back into
  // GetWindowContext for its position while DoVerb is still running.
  m_rect = rect;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&m_pObject));
  if (FAILED(hr)) {
    m_pObject = nullptr;
    return hr;
  }
  if (FAILED(m_pObject->GetMiscStatus(DVASPECT_CONTENT, &m_dwMiscStatus))) m_dwMiscStatus = 0;
  // The control needs its client site before it is activated, since that is where it gets the
  // in-place site from.
  if (FAILED(hr = m_pObject->SetClientSite(&m_xOleClientSite))) return hr;
  SIZEL extent = himetricOf(m_rect);
  // The result is ignored: a control that refuses the size is still activated in m_rect.
  m_pObject->SetExtent(DVASPECT_CONTENT, &extent);
  LPDISPATCH dispatch = nullptr;
  // A control without IDispatch is still created; only later property and method calls fail, in
  // InvokeHelperV. TRUE hands the reference just obtained to the driver, which releases it in
  // DestroyControl.
  if (SUCCEEDED(m_pObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    m_dispDriver.AttachDispatch(dispatch, TRUE);
  // Connected before activation, so that events fired while the control activates already reach
  // the container's window.
  connectEvents();
  // During this call the control calls OnInPlaceActivate or OnInPlaceActivateEx on the site, and
  // these set m_bIsWindowless. The choice between attaching a window and invalidating the
  // container's area below depends on that.
  hr = m_pObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &m_xOleClientSite, 0, containerWindow(this), &m_rect);
  if (FAILED(hr)) return hr;
  if (FAILED(m_pObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_pInPlaceObject))))
    m_pInPlaceObject = nullptr;
  if (!m_bIsWindowless) attachWindow();
  else if (IsVisible()) ::InvalidateRect(containerWindow(this), &m_rect, FALSE);
  return S_OK;
}

// Takes over the window the control made for itself. Without a valid one m_hWnd stays null, and
// the control window object is not subclassed.
void COleControlSite::attachWindow() {
  if (!m_pInPlaceObject || FAILED(m_pInPlaceObject->GetWindow(&m_hWnd)) || !::IsWindow(m_hWnd)) {
    m_hWnd = nullptr;
    return;
  }
  ::SetWindowLongPtr(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(m_nID));
  // From here the window's messages pass through the CWnd object; DestroyControl undoes this
  // before the control is closed.
  m_pWndCtrl->SubclassWindow(m_hWnd);
  ::ShowWindow(m_hWnd, IsVisible() ? SW_SHOWNA : SW_HIDE);
}

// Events are optional: when any step fails, the method just returns, m_dwEventSink stays zero and
// the control works without them.
void COleControlSite::connectEvents() {
  IProvideClassInfo2* info = nullptr;
  if (FAILED(m_pObject->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)))) return;
  // m_iidEvents must be filled in before Advise, because the connection point may ask the sink for
  // exactly this interface and the sink's QueryInterface compares against it.
  const HRESULT hr = info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &m_iidEvents);
  info->Release();
  if (FAILED(hr)) return;
  IConnectionPointContainer* points = nullptr;
  if (FAILED(m_pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) return;
  IConnectionPoint* point = nullptr;
  if (SUCCEEDED(points->FindConnectionPoint(m_iidEvents, &point))) {
    // Zero marks "not connected" and is what disconnectEvents tests.
    if (FAILED(point->Advise(&m_xEventSink, &m_dwEventSink))) m_dwEventSink = 0;
    point->Release();
  }
  points->Release();
}

// Only the cookie is kept, not the connection point, so the point is looked up again through
// m_iidEvents.
void COleControlSite::disconnectEvents() {
  if (!m_dwEventSink || !m_pObject) return;
  IConnectionPointContainer* points = nullptr;
  if (SUCCEEDED(m_pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(points->FindConnectionPoint(m_iidEvents, &point))) {
      point->Unadvise(m_dwEventSink);
      point->Release();
    }
    points->Release();
  }
  m_dwEventSink = 0;
}

// Takes the control down in the reverse direction of CreateControl: links to the window object
// first, then events, activation, dispatch and the object itself. It also copes with a site whose
// creation stopped halfway, as each step tests its pointer.
void COleControlSite::DestroyControl() {
  // Kept aside because InPlaceDeactivate calls back into OnInPlaceDeactivate, which clears m_hWnd.
  // The check near the end still needs the handle to find a window left behind.
  const HWND own = m_hWnd;
  if (m_pWndCtrl) {
    // The window object may have been given another site meanwhile; that link is left alone.
    if (m_pWndCtrl->m_pCtrlSite == this) m_pWndCtrl->m_pCtrlSite = nullptr;
    // Done while the window still exists, before the control gets a chance to destroy it. The
    // second test keeps two null handles from counting as a match.
    if (m_pWndCtrl->m_hWnd == m_hWnd && m_hWnd) m_pWndCtrl->UnsubclassWindow();
  }
  // Disconnecting first keeps events fired during the shutdown away from the container's window.
  disconnectEvents();
  if (m_pWindowlessObject) m_pWindowlessObject->Release();
  // Cleared before InPlaceDeactivate, whose callback releases this pointer too and would otherwise
  // release it a second time.
  m_pWindowlessObject = nullptr;
  if (m_pInPlaceObject) {
    m_pInPlaceObject->InPlaceDeactivate();
    m_pInPlaceObject->Release();
  }
  m_pInPlaceObject = nullptr;
  m_dispDriver.ReleaseDispatch();
  if (m_pObject) {
    m_pObject->Close(OLECLOSE_NOSAVE);
    // Makes the control drop its reference to this site before the site gives up its own reference
    // to the control.
    m_pObject->SetClientSite(nullptr);
    m_pObject->Release();
  }
  m_pObject = nullptr;
  // A control that left its window behind does not keep it.
  if (own && ::IsWindow(own)) ::DestroyWindow(own);
  m_hWnd = nullptr;
  // A windowless control leaves its pixels in the container, so that area is erased and repainted.
  // OnInPlaceDeactivate leaves m_bIsWindowless as it was, which is why the flag can still be read
  // here.
  if (m_bIsWindowless && containerWindow(this)) ::InvalidateRect(containerWindow(this), &m_rect, TRUE);
  m_bIsWindowless = FALSE;
  m_pWndCtrl = nullptr;
}

void COleControlSite::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                                    va_list argList) {
  // Without a dispatch interface the call ends in an OLE exception, not in a return value; callers
  // of the property methods get it too.
  if (!m_dispDriver.m_lpDispatch) AfxThrowOleException(E_NOINTERFACE);
  m_dispDriver.InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, argList);
}

void AFX_CDECL COleControlSite::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                             const char* pbParamInfo, ...) {
  va_list args;
  va_start(args, pbParamInfo);
  // InvokeHelperV can throw, so a plain statement placed after the call would be skipped in that
  // case.
  const pf::mfc::ArgListEnd end{args};
  InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, reinterpret_cast<const BYTE*>(pbParamInfo), args);
}

void COleControlSite::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
  // The invoking path is not const, hence the cast. The caller's pvProp must point to storage of
  // the type that vtProp names.
  const_cast<COleControlSite*>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, VTS_NONE);
}

void COleControlSite::SetPropertyV(DISPID dwDispID, VARTYPE vtProp, va_list argList) {
  // The parameter list is a zero-terminated string of type bytes, so one value of type VT_I4 (3)
  // becomes {3, 0}.
  const BYTE info[2] = {static_cast<BYTE>(vtProp), 0};
  // An object is assigned by reference; other types are assigned by value.
  const WORD flags = vtProp == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  InvokeHelperV(dwDispID, flags, VT_EMPTY, nullptr, info, argList);
}

void AFX_CDECL COleControlSite::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
  va_list args;
  va_start(args, vtProp);
  const pf::mfc::ArgListEnd end{args};
  SetPropertyV(dwDispID, vtProp, args);
}

// Takes a position and a size but stores edges: (10, 20, 100, 50) becomes the rectangle 10, 20,
// 110, 70. The extent is then 2646 by 1323. Before the control exists only m_rect changes, and
// CreateControl replaces that.
void COleControlSite::MoveWindow(int x, int y, int nWidth, int nHeight) {
  const CRect old = m_rect;
  m_rect = CRect(x, y, x + nWidth, y + nHeight);
  SIZEL extent = himetricOf(m_rect);
  if (m_pObject) m_pObject->SetExtent(DVASPECT_CONTENT, &extent);
  if (m_pInPlaceObject) m_pInPlaceObject->SetObjectRects(&m_rect, &m_rect);
  // A windowless control has no window that would repaint by itself, so the container repaints
  // both the place it left and the place it took.
  if (m_bIsWindowless && containerWindow(this)) {
    ::InvalidateRect(containerWindow(this), &old, TRUE);
    ::InvalidateRect(containerWindow(this), &m_rect, FALSE);
  }
}

BOOL COleControlSite::ShowWindow(int nCmdShow) {
  // Read before the style changes, because the caller gets the earlier visibility, as with the
  // Win32 function.
  const BOOL wasVisible = IsVisible();
  if (nCmdShow == SW_HIDE) m_dwStyle &= ~WS_VISIBLE;
  else m_dwStyle |= WS_VISIBLE;
  // Without a window of its own, the control appears or vanishes only when the container repaints
  // its area, erasing the background first.
  if (m_hWnd && ::IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, nCmdShow);
  else if (containerWindow(this)) ::InvalidateRect(containerWindow(this), &m_rect, TRUE);
  return wasVisible;
}

// Lets the control paint itself into the container's device context, at m_rect in the container's
// coordinates. Nothing is drawn while the control is inactive or when it has no IViewObject.
void COleControlSite::DrawWindowless(HDC hdc) {
  if (!m_pObject || !m_bInPlaceActive) return;
  IViewObject* view = nullptr;
  if (FAILED(m_pObject->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) return;
  const RECTL bounds{m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
  view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &bounds, nullptr, nullptr, 0);
  view->Release();
}

// The client site.

STDMETHODIMP_(ULONG) COleControlSite::XOleClientSite::AddRef() {
  METHOD_PROLOGUE_EX_(COleControlSite, OleClientSite)
  return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XOleClientSite::Release() {
  METHOD_PROLOGUE_EX_(COleControlSite, OleClientSite)
  return pThis->ExternalRelease();
}
// The nested interfaces forward identity and lifetime to the site: references are counted on the
// site, and queries go through its interface map.
STDMETHODIMP COleControlSite::XOleClientSite::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleClientSite)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
STDMETHODIMP COleControlSite::XOleClientSite::SaveObject() { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::XOleClientSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}
// The control learns of no container object and so cannot enumerate its siblings through it; the
// output is cleared because callers may look at it despite the error.
STDMETHODIMP COleControlSite::XOleClientSite::GetContainer(IOleContainer** ppContainer) {
  if (ppContainer) *ppContainer = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP COleControlSite::XOleClientSite::ShowObject() { return S_OK; }
STDMETHODIMP COleControlSite::XOleClientSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP COleControlSite::XOleClientSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// The in-place site, windowed and windowless.

STDMETHODIMP_(ULONG) COleControlSite::XOleIPSite::AddRef() {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XOleIPSite::Release() {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  return pThis->ExternalRelease();
}
STDMETHODIMP COleControlSite::XOleIPSite::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
// This is the window the control is to live in, not the control's own; it fails while the
// container has none.
STDMETHODIMP COleControlSite::XOleIPSite::GetWindow(HWND* phwnd) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  if (!phwnd) return E_POINTER;
  *phwnd = containerWindow(pThis);
  return *phwnd ? S_OK : E_FAIL;
}
STDMETHODIMP COleControlSite::XOleIPSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::XOleIPSite::CanInPlaceActivate() { return S_OK; }
// The plain form of activation carries no windowless flag, so the control is taken to have a
// window. OnInPlaceActivateEx is the one that can say otherwise.
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceActivate() {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  pThis->m_bInPlaceActive = TRUE;
  pThis->m_bIsWindowless = FALSE;
  return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::OnUIActivate() { return S_OK; }
// Position and clip are both m_rect, so the control is not clipped further. There is no frame or
// document object to offer; only the top-level window above the container is reported, or null
// without a container window.
STDMETHODIMP COleControlSite::XOleIPSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                          LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                          LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo) return E_POINTER;
  *ppFrame = nullptr;
  *ppDoc = nullptr;
  *lprcPosRect = pThis->m_rect;
  *lprcClipRect = pThis->m_rect;
  HWND window = containerWindow(pThis);
  lpFrameInfo->fMDIApp = FALSE;
  lpFrameInfo->hwndFrame = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
  lpFrameInfo->haccel = nullptr;
  lpFrameInfo->cAccelEntries = 0;
  return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::XOleIPSite::OnUIDeactivate(BOOL) { return S_OK; }
// A control's window goes when it deactivates (a control may activate again without one).
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceDeactivate() {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  pThis->m_bInPlaceActive = FALSE;
  pThis->m_hWnd = nullptr;
  // The reference belongs to one activation: it is dropped here and fetched anew by
  // OnInPlaceActivateEx if the control activates windowless again.
  if (pThis->m_pWindowlessObject) pThis->m_pWindowlessObject->Release();
  pThis->m_pWindowlessObject = nullptr;
  return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::DiscardUndoState() { return S_OK; }
STDMETHODIMP COleControlSite::XOleIPSite::DeactivateAndUndo() { return S_OK; }
STDMETHODIMP COleControlSite::XOleIPSite::OnPosRectChange(LPCRECT lprcPosRect) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  if (!lprcPosRect) return E_INVALIDARG;
  // The rectangle the control asks for is accepted as it is and confirmed through SetObjectRects.
  // While CreateControl is still activating, m_pInPlaceObject is null and the rectangle is only
  // recorded.
  pThis->m_rect = *lprcPosRect;
  if (pThis->m_pInPlaceObject) pThis->m_pInPlaceObject->SetObjectRects(&pThis->m_rect, &pThis->m_rect);
  return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  if (pfNoRedraw) *pfNoRedraw = FALSE;
  pThis->m_bInPlaceActive = TRUE;
  pThis->m_bIsWindowless = (dwFlags & ACTIVATE_WINDOWLESS) != 0;
  // The interface is fetched only when none is held, so repeated activation does not leak a
  // reference. If the control lacks it, the pointer stays null and activation still succeeds.
  if (pThis->m_bIsWindowless && !pThis->m_pWindowlessObject && pThis->m_pObject &&
      FAILED(pThis->m_pObject->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                              reinterpret_cast<void**>(&pThis->m_pWindowlessObject))))
    pThis->m_pWindowlessObject = nullptr;
  return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceDeactivateEx(BOOL) { return OnInPlaceDeactivate(); }
STDMETHODIMP COleControlSite::XOleIPSite::RequestUIActivate() { return S_OK; }
STDMETHODIMP COleControlSite::XOleIPSite::CanWindowlessActivate() { return S_OK; }
// Capture is held by the container's window on the control's behalf, so the answer is yes only
// when that window has it and the control is windowless.
STDMETHODIMP COleControlSite::XOleIPSite::GetCapture() {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  return ::GetCapture() == containerWindow(pThis) && pThis->m_bIsWindowless ? S_OK : S_FALSE;
}
// Capture is released only if the container's window holds it, so another window's capture is not
// cut short.
STDMETHODIMP COleControlSite::XOleIPSite::SetCapture(BOOL fCapture) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  if (fCapture) ::SetCapture(containerWindow(pThis));
  else if (::GetCapture() == containerWindow(pThis)) ::ReleaseCapture();
  return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::GetFocus() { return S_FALSE; }
STDMETHODIMP COleControlSite::XOleIPSite::SetFocus(BOOL) { return S_OK; }
// The context covers the container's whole window; the requested rectangle and flags are not
// applied. The control must hand it back through ReleaseDC.
STDMETHODIMP COleControlSite::XOleIPSite::GetDC(LPCRECT, DWORD, HDC* phDC) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  if (!phDC) return E_POINTER;
  HWND window = containerWindow(pThis);
  *phDC = window ? ::GetDC(window) : nullptr;
  return *phDC ? S_OK : E_FAIL;
}
STDMETHODIMP COleControlSite::XOleIPSite::ReleaseDC(HDC hDC) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  ::ReleaseDC(containerWindow(pThis), hDC);
  return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::InvalidateRect(LPCRECT pRect, BOOL fErase) {
  METHOD_PROLOGUE_EX_(COleControlSite, OleIPSite)
  RECT area = pThis->m_rect;
  // A null rectangle means the whole control; any other is clipped to m_rect. With m_rect 10, 10,
  // 110, 60 a request for 100, 50, 200, 200 invalidates 100, 50, 110, 60. A request outside the
  // control succeeds without doing anything.
  if (pRect && !::IntersectRect(&area, pRect, &pThis->m_rect)) return S_OK;
  if (HWND window = containerWindow(pThis)) ::InvalidateRect(window, &area, fErase);
  return S_OK;
}
// The region is not examined; the whole control is invalidated, which may repaint more than was
// asked.
STDMETHODIMP COleControlSite::XOleIPSite::InvalidateRgn(HRGN, BOOL fErase) { return InvalidateRect(nullptr, fErase); }
STDMETHODIMP COleControlSite::XOleIPSite::ScrollRect(INT, INT, LPCRECT, LPCRECT) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::XOleIPSite::AdjustRect(LPRECT prc) { return prc ? S_OK : E_INVALIDARG; }
// S_FALSE tells the control that the container did not process the message.
STDMETHODIMP COleControlSite::XOleIPSite::OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT* plResult) {
  if (plResult) *plResult = 0;
  return S_FALSE;
}

// Ambient properties: none.

STDMETHODIMP_(ULONG) COleControlSite::XAmbientProps::AddRef() {
  METHOD_PROLOGUE_EX_(COleControlSite, AmbientProps)
  return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XAmbientProps::Release() {
  METHOD_PROLOGUE_EX_(COleControlSite, AmbientProps)
  return pThis->ExternalRelease();
}
STDMETHODIMP COleControlSite::XAmbientProps::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE_EX_(COleControlSite, AmbientProps)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
STDMETHODIMP COleControlSite::XAmbientProps::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo) *pctinfo = 0;
  return S_OK;
}
STDMETHODIMP COleControlSite::XAmbientProps::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::XAmbientProps::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
STDMETHODIMP COleControlSite::XAmbientProps::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                                    UINT*) {
  // Each ambient property is answered as unknown, which leaves the control to its own defaults.
  return DISP_E_MEMBERNOTFOUND;
}

// The event sink.

STDMETHODIMP_(ULONG) COleControlSite::XEventSink::AddRef() {
  METHOD_PROLOGUE_EX_(COleControlSite, EventSink)
  return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XEventSink::Release() {
  METHOD_PROLOGUE_EX_(COleControlSite, EventSink)
  return pThis->ExternalRelease();
}
STDMETHODIMP COleControlSite::XEventSink::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE_EX_(COleControlSite, EventSink)
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  // Answered here and not through the interface map: there IDispatch would lead to AmbientProps,
  // and the control's event interface is known only at run time.
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != pThis->m_iidEvents) return E_NOINTERFACE;
  *ppvObj = this;
  AddRef();
  return S_OK;
}
STDMETHODIMP COleControlSite::XEventSink::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo) *pctinfo = 0;
  return S_OK;
}
STDMETHODIMP COleControlSite::XEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::XEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
// Turns an event into a CN_EVENT command for the container's window, with the control's ID as the
// command ID; the window's handlers are found from these and the event's DISPID.
STDMETHODIMP COleControlSite::XEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                                 VARIANT*, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  METHOD_PROLOGUE_EX(COleControlSite, EventSink)
  CWnd* owner = pThis->m_pCtrlCont ? pThis->m_pCtrlCont->m_pWnd : nullptr;
  if (!owner) return S_OK;
  // Stands in for missing parameters, so that handlers can rely on a non-null structure.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  AFX_EVENT event{dispIdMember, pDispParams ? pDispParams : &none, pExcepInfo, puArgErr, FALSE, S_OK};
  // The site stays while its handler runs, even when the handler destroys the control.
  pThis->InternalAddRef();
  owner->OnCmdMsg(pThis->m_nID, CN_EVENT, &event, nullptr);
  pThis->InternalRelease();
  // The handler's result, or the initial S_OK when nothing handled the event. The structure is
  // local, so it can still be read even if the release above ended the site.
  return event.m_hResult;
}
