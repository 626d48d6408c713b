// CHtmlView: the web browser control filling a child window.
#include <afxhtml.h>

#include "pf/com.h"

#include <cstring>

namespace {

// A VARIANT argument's text (a BSTR, or what converts to one); empty when there is none.
CString textOf(const VARIANT* v) {
  if (!v) return CString();
  VARIANT text;
  VariantInit(&text);
  // Converting into a local variant leaves the caller's argument unchanged. A value that cannot
  // become text counts as empty.
  if (FAILED(VariantChangeType(&text, v, 0, VT_BSTR))) return CString();
  CString out(pf::ansiFromBstr(text.bstrVal, SysStringLen(text.bstrVal)).c_str());
  // The converted BSTR belongs to the local variant and is freed here, once its text has been
  // copied.
  VariantClear(&text);
  return out;
}

LONG numberOf(const VARIANT* v) {
  if (!v) return 0;
  VARIANT n;
  VariantInit(&n);
  // A VT_I4 variant owns no memory, so nothing needs clearing. A failed conversion gives 0.
  return SUCCEEDED(VariantChangeType(&n, v, 0, VT_I4)) ? n.lVal : 0;
}

// A by-value VARIANT of the text, or VT_EMPTY for none.
void setOptionalText(COleVariant& v, LPCTSTR text) {
  // Null and empty text both leave the variant as it was, which for a new COleVariant is VT_EMPTY,
  // an omitted argument.
  if (text && *text) v = text;
}

void postedBytes(const VARIANT* v, CByteArray& out) {
  // The data may arrive directly or behind one by-reference variant, so that level is removed
  // first.
  const VARIANT* data = v && v->vt == (VT_BYREF | VT_VARIANT) ? v->pvarVal : v;
  // Anything but an array of bytes leaves the output untouched.
  if (!data || data->vt != (VT_ARRAY | VT_UI1) || !data->parray) return;
  // The starting values describe an empty range, so if neither bound can be read nothing is
  // copied.
  LONG low = 0, high = -1;
  SafeArrayGetLBound(data->parray, 1, &low);
  SafeArrayGetUBound(data->parray, 1, &high);
  void* bytes = nullptr;
  if (high < low || FAILED(SafeArrayAccessData(data->parray, &bytes))) return;
  // Both bounds are inclusive: 0 to 9 means 10 bytes.
  out.SetSize(high - low + 1);
  std::memcpy(out.GetData(), bytes, static_cast<size_t>(high - low + 1));
  SafeArrayUnaccessData(data->parray);
}

}  // namespace

BEGIN_MESSAGE_MAP(CHtmlView, CWnd)
  ON_WM_SIZE()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CHtmlView, CWnd)
  ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_BEFORENAVIGATE2, BeforeNavigate2,
           VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
  ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_NAVIGATECOMPLETE2, NavigateComplete2, VTS_DISPATCH VTS_PVARIANT)
  ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_DOCUMENTCOMPLETE, DocumentComplete, VTS_DISPATCH VTS_PVARIANT)
  ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_NAVIGATEERROR, NavigateError,
           VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

CHtmlView::~CHtmlView() {
  // Gives back the reference that QueryInterface added in Create().
  if (m_pBrowserApp) m_pBrowserApp->Release();
}

BOOL CHtmlView::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext*) {
  // The view's own window comes first because the control needs it as a parent. The class name
  // passed by the caller is not used.
  if (!CWnd::Create(AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW)), lpszWindowName, dwStyle, rect,
                    pParentWnd, nID))
    return FALSE;
  CRect client;
  GetClientRect(&client);
  // The control's id must match the one in the event sink map, or its events would not reach the
  // handlers below.
  if (!m_wndBrowser.CreateControl(CLSID_WebBrowser, lpszWindowName, WS_VISIBLE | WS_CHILD, client, this,
                                  AFX_IDW_PANE_FIRST)) {
    // From here on each failure destroys the window, so the caller is not left with a view that
    // has no working browser.
    DestroyWindow();
    return FALSE;
  }
  LPUNKNOWN control = m_wndBrowser.GetControlUnknown();
  if (!control || FAILED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_pBrowserApp)))) {
    // The pointer is reset so that the destructor does not release an interface that was never
    // obtained.
    m_pBrowserApp = nullptr;
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

void CHtmlView::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // WM_SIZE can arrive while the window is being created, before the control has a site.
  if (m_wndBrowser.m_pCtrlSite) m_wndBrowser.m_pCtrlSite->MoveWindow(0, 0, cx, cy);
}

void CHtmlView::navigate(DISPID id, LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                         LPVOID lpvPostData, DWORD dwPostDataLen) {
  COleVariant flags(static_cast<long>(dwFlags), VT_I4);
  // These start as VT_EMPTY and stay that way for arguments the caller left out.
  COleVariant target, headers, post;
  setOptionalText(target, lpszTargetFrameName);
  setOptionalText(headers, lpszHeaders);
  if (lpvPostData && dwPostDataLen) {
    // Post data travels as a one-dimensional byte array, so the caller's bytes are copied into
    // one.
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, dwPostDataLen);
    if (!bytes) AfxThrowMemoryException();
    void* data = nullptr;
    SafeArrayAccessData(bytes, &data);
    std::memcpy(data, lpvPostData, dwPostDataLen);
    SafeArrayUnaccessData(bytes);
    // Setting the type and the pointer hands the array to post, whose destructor frees it, also if
    // the call below throws.
    post.vt = VT_ARRAY | VT_UI1;
    post.parray = bytes;
  }
  // The control takes post data before headers, the reverse of this method's parameters. The casts
  // matter because variable arguments are not converted, and VTS_PVARIANT needs a plain VARIANT
  // pointer.
  m_wndBrowser.InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, nullptr,
                            VTS_BSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT, lpszURL ? lpszURL : "",
                            static_cast<VARIANT*>(&flags), static_cast<VARIANT*>(&target), static_cast<VARIANT*>(&post),
                            static_cast<VARIANT*>(&headers));
}

void CHtmlView::Navigate(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                         LPVOID lpvPostData, DWORD dwPostDataLen) {
  navigate(DISPID_HTML_NAVIGATE, lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
}

void CHtmlView::Navigate2(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                          LPVOID lpvPostData, DWORD dwPostDataLen) {
  // Differs from Navigate() only in the dispatch id; the arguments are packed the same way.
  navigate(500, lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
}

void CHtmlView::GoBack() { m_wndBrowser.InvokeHelper(DISPID_HTML_GOBACK, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE); }
void CHtmlView::GoForward() {
  m_wndBrowser.InvokeHelper(DISPID_HTML_GOFORWARD, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
}
void CHtmlView::GoHome() { m_wndBrowser.InvokeHelper(DISPID_HTML_GOHOME, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE); }
void CHtmlView::Stop() { m_wndBrowser.InvokeHelper(DISPID_HTML_STOP, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE); }
void CHtmlView::Refresh() {
  m_wndBrowser.InvokeHelper(DISPID_HTML_REFRESH2, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
}
void CHtmlView::SetSilent(BOOL bSilent) { m_wndBrowser.SetProperty(DISPID_HTML_SILENT, VT_BOOL, bSilent); }

CString CHtmlView::GetLocationURL() const {
  CString url;
  m_wndBrowser.GetProperty(DISPID_HTML_LOCATIONURL, VT_BSTR, &url);
  return url;
}

CString CHtmlView::GetLocationName() const {
  CString name;
  m_wndBrowser.GetProperty(DISPID_HTML_LOCATIONNAME, VT_BSTR, &name);
  return name;
}

BOOL CHtmlView::GetBusy() const {
  BOOL busy = FALSE;
  m_wndBrowser.GetProperty(DISPID_HTML_BUSY, VT_BOOL, &busy);
  return busy;
}

// Turns the control's variants into plain values for the overridable handler. Cancel is passed
// straight through, so an override that sets it to TRUE stops the navigation.
void CHtmlView::BeforeNavigate2(LPDISPATCH, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                                VARIANT* Headers, BOOL* Cancel) {
  // Holds a copy of the post data, so changes an override makes to it do not reach the browser. It
  // stays empty when no bytes were posted.
  CByteArray posted;
  postedBytes(PostData, posted);
  OnBeforeNavigate2(textOf(URL), static_cast<DWORD>(numberOf(Flags)), textOf(TargetFrameName), posted,
                    textOf(Headers), Cancel);
}

// The dispatch pointer that identifies the frame is dropped here and in the two handlers after it,
// so overrides learn only the URL and, for errors, the frame name.
void CHtmlView::NavigateComplete2(LPDISPATCH, VARIANT* URL) { OnNavigateComplete2(textOf(URL)); }
void CHtmlView::DocumentComplete(LPDISPATCH, VARIANT* URL) { OnDocumentComplete(textOf(URL)); }
void CHtmlView::NavigateError(LPDISPATCH, VARIANT* URL, VARIANT* Frame, VARIANT* StatusCode, BOOL* Cancel) {
  // The status may be an HTTP code or a failure HRESULT. 404 stays 404, while a negative HRESULT
  // becomes a large unsigned number.
  OnNavigateError(textOf(URL), textOf(Frame), static_cast<DWORD>(numberOf(StatusCode)), Cancel);
}

// The default handlers do nothing, so a derived view overrides just those it needs. This one
// leaves Cancel as it came.
void CHtmlView::OnBeforeNavigate2(LPCTSTR, DWORD, LPCTSTR, CByteArray&, LPCTSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCTSTR) {}
void CHtmlView::OnDocumentComplete(LPCTSTR) {}
void CHtmlView::OnNavigateError(LPCTSTR, LPCTSTR, DWORD, BOOL*) {}
