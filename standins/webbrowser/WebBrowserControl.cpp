// The web control as an OLE control: IWebBrowser2 through its interface and through dispatch
// with the standard dispatch IDs, in-place activation in its container's window, the
// DWebBrowserEvents2 events to every advised sink, and the container site's document host.
// Loading the library registers the class (CLSID_WebBrowser) with CoCreateInstance.
#include "WebBrowserControl.h"

#include "WebText.h"
#include "WebView.h"

#include "pf/class_registration.h"
#include "pf/connection_point.h"
#include "pf/dispatch_members.h"
#include "pf/ole_object.h"
#include "pf/text.h"

#include <exdispid.h>
#include <mshtmhst.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>

namespace webbrowser {
namespace {

// Limit for post data handed over as a byte array: 4 << 20 is 4,194,304 bytes.
constexpr size_t kMaxPostBytes = 4u << 20;

// ---- Text between BSTRs, the control (UTF-8) and the platform (GBK) ----

std::string utf8OfBstr(BSTR text) {
  // A null BSTR is a legal empty string in automation, so it becomes empty text. The length comes
  // from the BSTR itself, so embedded zeros do not cut it short.
  if (!text) return {};
  return utf8OfWide(pf::wideFromUtf16Le(text, SysStringLen(text)));
}

BSTR bstrOfUtf8(const std::string& text) { return SysAllocString(wideOfUtf8(text).c_str()); }

// ---- Arguments as automation passes them ----

const VARIANT* valueOf(const VARIANT* v) {
  while (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  // Null when a reference in the chain points nowhere; missing() counts that as an argument not
  // given.
  return v;
}

// An omitted optional argument reaches the control in several forms: no pointer, an empty or null
// variant, or VT_ERROR holding DISP_E_PARAMNOTFOUND, which is how automation marks a skipped
// position. The argument readers below treat them all as the default value, with success.
bool missing(const VARIANT* v) {
  v = valueOf(v);
  return !v || v->vt == VT_EMPTY || v->vt == VT_NULL || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

HRESULT textArg(const VARIANT* v, std::string& out) {
  out.clear();
  if (missing(v)) return S_OK;
  v = valueOf(v);
  if (v->vt == VT_BSTR) {
    out = utf8OfBstr(v->bstrVal);
    return S_OK;
  }
  // Script engines often pass variables by reference; the string is then one pointer further away.
  if (v->vt == (VT_BYREF | VT_BSTR)) {
    out = utf8OfBstr(v->pbstrVal ? *v->pbstrVal : nullptr);
    return S_OK;
  }
  // Other types go through automation's own conversion, so the number 42 arrives as "42". The
  // converted BSTR belongs to the local variant and is freed after the copy.
  VARIANT text;
  VariantInit(&text);
  const HRESULT hr = VariantChangeType(&text, const_cast<VARIANT*>(v), 0, VT_BSTR);
  if (SUCCEEDED(hr)) out = utf8OfBstr(text.bstrVal);
  VariantClear(&text);
  return hr;
}

// Leaves 0 in `out` both for a missing argument and for a failed conversion, so the HRESULT alone
// tells them apart. A boolean true converts to -1, which is why putBool tests for nonzero.
HRESULT longArg(const VARIANT* v, LONG& out) {
  out = 0;
  if (missing(v)) return S_OK;
  VARIANT number;
  VariantInit(&number);
  const HRESULT hr = VariantChangeType(&number, const_cast<VARIANT*>(valueOf(v)), 0, VT_I4);
  if (SUCCEEDED(hr)) out = number.lVal;
  VariantClear(&number);
  return hr;
}

// Post data: a byte array (or a string, taken as its UTF-8 bytes).
HRESULT bytesArg(const VARIANT* v, std::string& out) {
  out.clear();
  if (missing(v)) return S_OK;
  v = valueOf(v);
  SAFEARRAY* array = nullptr;
  if (v->vt == (VT_ARRAY | VT_UI1)) array = v->parray;
  else if (v->vt == (VT_BYREF | VT_ARRAY | VT_UI1)) array = v->pparray ? *v->pparray : nullptr;
  else return textArg(v, out);
  // A variant typed as an array but holding none counts as no post data.
  if (!array) return S_OK;
  if (SafeArrayGetDim(array) != 1) return DISP_E_TYPEMISMATCH;
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  // Bounds are inclusive, so 0 to 9 is 10 bytes. The sum is done in 64 bits because the span of
  // two LONG bounds can exceed 32 bits.
  const LONGLONG count = static_cast<LONGLONG>(high) - low + 1;
  if (count <= 0) return S_OK;
  if (static_cast<ULONGLONG>(count) > kMaxPostBytes) return E_INVALIDARG;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return DISP_E_TYPEMISMATCH;
  // The bytes are copied while the array is locked; `data` is no longer valid once the array is
  // unaccessed.
  out.assign(static_cast<const char*>(data), static_cast<size_t>(count));
  SafeArrayUnaccessData(array);
  return S_OK;
}

// VARIANT_TRUE is -1, not 1, so a C++ bool must not be cast straight to VARIANT_BOOL.
VARIANT_BOOL variantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// ---- Dispatch IDs of IWebBrowser2's members ----

enum Dispid : DISPID {
  // These values are a contract with callers that bind to the numbers directly, without asking for
  // names, so they must not be renumbered. The negative ones are stock dispatch IDs.
  kGoBack = 100, kGoForward = 101, kGoHome = 102, kGoSearch = 103, kNavigate = 104, kRefresh = -550,
  kRefresh2 = 105, kStop = 106, kApplication = 200, kParent = 201, kContainer = 202, kDocument = 203,
  kTopLevelContainer = 204, kType = 205, kLeft = 206, kTop = 207, kWidth = 208, kHeight = 209,
  kLocationName = 210, kLocationURL = 211, kBusy = 212, kQuit = 300, kClientToWindow = 301, kPutProperty = 302,
  kGetProperty = 303, kName = DISPID_VALUE, kHWND = -515, kFullName = 400, kPath = 401, kVisible = 402,
  kStatusBar = 403, kStatusText = 404, kToolBar = 405, kMenuBar = 406, kFullScreen = 407, kNavigate2 = 500,
  kQueryStatusWB = 501, kExecWB = 502, kShowBrowserBar = 503, kReadyState = DISPID_READYSTATE, kOffline = 550,
  kSilent = 551, kRegisterAsBrowser = 552, kRegisterAsDropTarget = 553, kTheaterMode = 554, kAddressBar = 555,
  kResizable = 556,
};

// The names late-bound callers may ask for; GetIDsOfNames hands this table to the lookup. A new
// member needs an entry here and a case in invokeMember.
constexpr pf::DispatchMember kMembers[] = {
    {"GoBack", kGoBack}, {"GoForward", kGoForward}, {"GoHome", kGoHome}, {"GoSearch", kGoSearch},
    {"Navigate", kNavigate}, {"Refresh", kRefresh}, {"Refresh2", kRefresh2}, {"Stop", kStop},
    {"Application", kApplication}, {"Parent", kParent}, {"Container", kContainer}, {"Document", kDocument},
    {"TopLevelContainer", kTopLevelContainer}, {"Type", kType}, {"Left", kLeft}, {"Top", kTop}, {"Width", kWidth},
    {"Height", kHeight}, {"LocationName", kLocationName}, {"LocationURL", kLocationURL}, {"Busy", kBusy},
    {"Quit", kQuit}, {"ClientToWindow", kClientToWindow}, {"PutProperty", kPutProperty},
    {"GetProperty", kGetProperty}, {"Name", kName}, {"HWND", kHWND}, {"FullName", kFullName}, {"Path", kPath},
    {"Visible", kVisible}, {"StatusBar", kStatusBar}, {"StatusText", kStatusText}, {"ToolBar", kToolBar},
    {"MenuBar", kMenuBar}, {"FullScreen", kFullScreen}, {"Navigate2", kNavigate2},
    {"QueryStatusWB", kQueryStatusWB}, {"ExecWB", kExecWB}, {"ShowBrowserBar", kShowBrowserBar},
    {"ReadyState", kReadyState}, {"Offline", kOffline}, {"Silent", kSilent},
    {"RegisterAsBrowser", kRegisterAsBrowser}, {"RegisterAsDropTarget", kRegisterAsDropTarget},
    {"TheaterMode", kTheaterMode}, {"AddressBar", kAddressBar}, {"Resizable", kResizable},
};

// One object carries all the interfaces and a single reference count. Calls arrive through the
// vtable or through Invoke, which ends in the same methods, and the work is passed to view_. The
// view answers through the private WebViewSink overrides, which turn its notices into events for
// the sinks or questions to the container's document host. The site pointers come from
// SetClientSite and activate, and releaseSite drops them together.
class WebBrowserControl final : public IWebBrowser2,
                                public pf::PlainOleObject,
                                public IOleInPlaceObject,
                                public pf::EventSource,
                                private WebViewSink {
 public:
  // view_ is given this object as its sink; the WebViewSink base is already constructed by then,
  // because bases come before members.
  WebBrowserControl() : EventSource(DIID_DWebBrowserEvents2), view_(*this) {}
  ~WebBrowserControl() {
    // The view goes first, while the site and host pointers that its callbacks read are still
    // held.
    view_.destroy();
    releaseSite();
    // Each stored variant owns its string, array or object, and the map would not free them by
    // itself.
    for (auto& [name, value] : properties_) VariantClear(&value);
  }

  // ---- IUnknown ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown and IDispatch are reachable through more than one base, so the cast names
    // IWebBrowser2. COM also requires that asking for IUnknown gives the same pointer every time,
    // since clients compare it to tell objects apart.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser || riid == IID_IWebBrowserApp ||
        riid == IID_IWebBrowser2)
      *ppv = static_cast<IWebBrowser2*>(this);
    else if (riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IConnectionPointContainer) *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
      *ppv = static_cast<IProvideClassInfo2*>(this);
    else return E_NOINTERFACE;
    // Reached only when an interface was found; the refusal above returns with *ppv null and the
    // count untouched.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once the object deletes itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // ---- IDispatch ----
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    // Zero tells callers that no type information is offered here, so they have to use
    // GetIDsOfNames and Invoke.
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return pf::idsOfMembers(kMembers, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argErr) override;

  // ---- IWebBrowser ----
  HRESULT STDMETHODCALLTYPE GoBack() override { return view_.goBack() ? S_OK : E_FAIL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return view_.goForward() ? S_OK : E_FAIL; }
  HRESULT STDMETHODCALLTYPE GoHome() override { return view_.goHome() ? S_OK : E_FAIL; }
  // The control has no search page.
  HRESULT STDMETHODCALLTYPE GoSearch() override { return E_NOTIMPL; }
  // The text and variants are turned into a Navigation, the form shared with Navigate2 and the
  // dispatch route. A null URL passes on as an empty address, whereas Navigate2 refuses a missing
  // one.
  HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                                     VARIANT* Headers) override {
    Navigation n;
    n.url = utf8OfBstr(URL);
    return navigateWith(n, Flags, TargetFrameName, PostData, Headers);
  }
  HRESULT STDMETHODCALLTYPE Refresh() override {
    view_.refresh();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* Level) override {
    LONG level = 0;
    // The level is converted only to turn away one that is not a number. Whatever its value, the
    // same refresh follows.
    if (FAILED(longArg(Level, level))) return E_INVALIDARG;
    view_.refresh();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    view_.stop();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Application(IDispatch** ppDisp) override { return self(ppDisp); }
  HRESULT STDMETHODCALLTYPE get_Parent(IDispatch** ppDisp) override { return self(ppDisp); }
  // Embedded in a container, the control has no container object of its own, and it keeps no
  // document object model (no script runs on its pages).
  HRESULT STDMETHODCALLTYPE get_Container(IDispatch** ppDisp) override { return none(ppDisp); }
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) override { return none(ppDisp); }
  HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL* pBool) override { return flag(pBool, false); }
  // The type is an empty string until the view has an address.
  HRESULT STDMETHODCALLTYPE get_Type(BSTR* Type) override {
    return text(Type, view_.locationUrl().empty() ? std::string() : std::string("HTML Document"));
  }
  // The four position members share placement() and place(), with the index choosing the value: 0
  // left, 1 top, 2 width, 3 height.
  HRESULT STDMETHODCALLTYPE get_Left(LONG* pl) override { return placement(pl, 0); }
  HRESULT STDMETHODCALLTYPE put_Left(LONG v) override { return place(0, v); }
  HRESULT STDMETHODCALLTYPE get_Top(LONG* pl) override { return placement(pl, 1); }
  HRESULT STDMETHODCALLTYPE put_Top(LONG v) override { return place(1, v); }
  HRESULT STDMETHODCALLTYPE get_Width(LONG* pl) override { return placement(pl, 2); }
  HRESULT STDMETHODCALLTYPE put_Width(LONG v) override { return place(2, v); }
  HRESULT STDMETHODCALLTYPE get_Height(LONG* pl) override { return placement(pl, 3); }
  HRESULT STDMETHODCALLTYPE put_Height(LONG v) override { return place(3, v); }
  HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* v) override { return text(v, view_.locationName()); }
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* v) override { return text(v, view_.locationUrl()); }
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* pBool) override { return flag(pBool, view_.busy()); }

  // ---- IWebBrowserApp ----
  // An embedded control does not quit; its container destroys it.
  HRESULT STDMETHODCALLTYPE Quit() override { return S_OK; }
  // The control has no frame around its pages.
  HRESULT STDMETHODCALLTYPE ClientToWindow(int* pcx, int* pcy) override { return pcx && pcy ? S_OK : E_POINTER; }
  HRESULT STDMETHODCALLTYPE PutProperty(BSTR Property, VARIANT vtValue) override {
    // A new name creates a zeroed variant, which is VT_EMPTY, so VariantCopy can clear the slot
    // before filling it. For a known name the same call frees the old value.
    VARIANT& slot = properties_[utf8OfBstr(Property)];
    return VariantCopy(&slot, &vtValue);
  }
  HRESULT STDMETHODCALLTYPE GetProperty(BSTR Property, VARIANT* pvtValue) override {
    if (!pvtValue) return E_POINTER;
    // The caller's variant is treated as uninitialised output: it is initialised, not cleared. An
    // unknown name therefore gives VT_EMPTY with S_OK.
    VariantInit(pvtValue);
    auto it = properties_.find(utf8OfBstr(Property));
    return it == properties_.end() ? S_OK : VariantCopy(pvtValue, &it->second);
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* Name) override { return text(Name, "Web Browser Control"); }
  HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* pHWND) override {
    if (!pHWND) return E_POINTER;
    *pHWND = reinterpret_cast<SHANDLE_PTR>(view_.window());
    // Without a window the caller still gets a defined null handle along with the failure.
    return view_.window() ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_FullName(BSTR* v) override { return text(v, programPath(false)); }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* v) override { return text(v, programPath(true)); }
  HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* pBool) override {
    // IsWindowVisible also looks at the parent windows, so this can read false inside a hidden
    // container even after put_Visible(true).
    return flag(pBool, view_.window() && IsWindowVisible(view_.window()));
  }
  HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL v) override {
    // Before activation there is no window to show or hide; the call then succeeds and the value
    // is not remembered.
    if (view_.window()) ShowWindow(view_.window(), v ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  // The boolean properties built on flag() and store() are kept and read back; the view is not
  // told about them.
  HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL* p) override { return flag(p, statusBar_); }
  HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL v) override { return store(statusBar_, v); }
  HRESULT STDMETHODCALLTYPE get_StatusText(BSTR* v) override { return text(v, statusText_); }
  HRESULT STDMETHODCALLTYPE put_StatusText(BSTR v) override {
    statusText_ = utf8OfBstr(v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ToolBar(int* v) override {
    if (!v) return E_POINTER;
    *v = toolBar_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ToolBar(int v) override {
    toolBar_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL* p) override { return flag(p, menuBar_); }
  HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL v) override { return store(menuBar_, v); }
  HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL* p) override { return flag(p, fullScreen_); }
  HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL v) override { return store(fullScreen_, v); }

  // ---- IWebBrowser2 ----
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                                      VARIANT* Headers) override {
    Navigation n;
    // The address comes as a variant, so it may be a string, a reference to one or anything
    // convertible to text. A missing one is refused here, before the view is involved.
    if (missing(URL) || FAILED(textArg(URL, n.url))) return E_INVALIDARG;
    return navigateWith(n, Flags, TargetFrameName, PostData, Headers);
  }
  HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID cmdID, OLECMDF* pcmdf) override {
    if (!pcmdf) return E_POINTER;
    const bool known = cmdID == OLECMDID_REFRESH || cmdID == OLECMDID_STOP;
    // Refresh needs a loaded address and stop needs a load in progress. For other commands
    // `enabled` is computed but ignored, and the status is 0.
    const bool enabled = cmdID == OLECMDID_REFRESH ? !view_.locationUrl().empty() : view_.busy();
    *pcmdf = static_cast<OLECMDF>(known ? OLECMDF_SUPPORTED | (enabled ? OLECMDF_ENABLED : 0) : 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID cmdID, OLECMDEXECOPT, VARIANT*, VARIANT*) override {
    // Accepts exactly the two commands that QueryStatusWB reports as supported; the execution
    // option and both variants are ignored.
    if (cmdID == OLECMDID_REFRESH) return Refresh();
    if (cmdID == OLECMDID_STOP) return Stop();
    return OLECMDERR_E_NOTSUPPORTED;
  }
  // The control has no explorer bars.
  HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* p) override {
    if (!p) return E_POINTER;
    *p = static_cast<READYSTATE>(view_.readyState());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL* p) override { return flag(p, offline_); }
  HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL v) override { return store(offline_, v); }
  // No script runs, so no script error is ever shown: the flag is kept and read back.
  HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* p) override { return flag(p, silent_); }
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL v) override { return store(silent_, v); }
  HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL* p) override { return flag(p, asBrowser_); }
  HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL v) override { return store(asBrowser_, v); }
  HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL* p) override { return flag(p, asDropTarget_); }
  HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL v) override { return store(asDropTarget_, v); }
  HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL* p) override { return flag(p, theaterMode_); }
  HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL v) override { return store(theaterMode_, v); }
  HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL* p) override { return flag(p, addressBar_); }
  HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL v) override { return store(addressBar_, v); }
  HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL* p) override { return flag(p, resizable_); }
  HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL v) override { return store(resizable_, v); }

  // ---- IOleObject ----
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released. If the same site is set twice,
    // the release could otherwise drop its last reference before it is stored again.
    if (site) site->AddRef();
    releaseSite();
    site_ = site;
    // The document host is optional. A site without it leaves host_ null, and the host functions
    // further down then give their defaults.
    if (site_) site_->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&host_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    // The save option is ignored because the control only takes down its window here. The object
    // itself lives until its last Release, and DoVerb can activate it again.
    InPlaceDeactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent,
                                   LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_WebBrowser;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // The extent is only remembered for GetExtent. The window's real size follows SetObjectRects
    // or the width and height properties.
    extent_ = *size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *size = extent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    // Asks the container to set the client site before anything else, to activate the control
    // whenever it is visible, to let it be active without being UI active, and to have it redrawn
    // rather than scaled on a resize.
    if (!status) return E_POINTER;
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
              OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
  }

  // ---- IOleWindow, IOleInPlaceObject ----
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override {
    if (!phwnd) return E_POINTER;
    *phwnd = view_.window();
    return view_.window() ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (!pos) return E_POINTER;
    // The rectangle is in the parent's client coordinates, as MoveWindow expects for a child
    // window. Before activation there is nothing to move, and the clip rectangle is not used.
    if (view_.window())
      MoveWindow(view_.window(), pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

 private:
  // ---- WebViewSink: events and the document host ----
  bool beforeNavigate(const Navigation& n) override;
  bool navigateError(const std::string& url, const std::string& targetFrame, long status) override;
  bool windowClosing() override;
  void documentComplete(const std::string& url) override;
  DWORD hostFlags() override;
  bool hostContextMenu(POINT screen) override;
  bool hostTranslateAccelerator(const MSG& message) override;
  void documentTakesExternal() override;
  // The view takes and gives back references through hold and letGo, on the same count as COM
  // clients. A letGo can be the last one and delete the control, and view_ with it, so nothing of
  // either may be touched after it.
  void hold() override { AddRef(); }
  void letGo() override { Release(); }

  // The caller has already filled n.url; the optional arguments are added here. They are read in
  // turn, and the first that cannot be converted stops the call before the view sees any of the
  // navigation.
  HRESULT navigateWith(Navigation& n, VARIANT* flags, VARIANT* target, VARIANT* post, VARIANT* headers) {
    if (FAILED(longArg(flags, n.flags)) || FAILED(textArg(target, n.targetFrame)) ||
        FAILED(bytesArg(post, n.postData)) || FAILED(textArg(headers, n.headers)))
      return E_INVALIDARG;
    view_.navigate(n);
    return S_OK;  // a refused navigation is told through NavigateError, as the real control does
  }
  bool activate(HWND parent, const RECT* rect, bool uiActivate);
  // The interfaces obtained from the site are released before the site itself. Each pointer is
  // nulled, so a second call, or one before any site was set, does nothing.
  void releaseSite() {
    if (external_) external_->Release();
    external_ = nullptr;
    if (host_) host_->Release();
    host_ = nullptr;
    if (inPlaceSite_) inPlaceSite_->Release();
    inPlaceSite_ = nullptr;
    if (site_) site_->Release();
    site_ = nullptr;
  }
  HRESULT self(IDispatch** p) {
    if (!p) return E_POINTER;
    *p = static_cast<IWebBrowser2*>(this);
    // The caller receives its own reference and must release it.
    AddRef();
    return S_OK;
  }
  static HRESULT none(IDispatch** p) {
    // Success with a null object means "there is none", which callers must tell apart from an
    // error.
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_OK;
  }
  static HRESULT flag(VARIANT_BOOL* p, bool value) {
    if (!p) return E_POINTER;
    *p = variantBool(value);
    return S_OK;
  }
  static HRESULT store(bool& slot, VARIANT_BOOL value) {
    // Any nonzero value counts as true: a caller passing 1 reads back VARIANT_TRUE, which is -1.
    slot = value != VARIANT_FALSE;
    return S_OK;
  }
  static HRESULT text(BSTR* p, const std::string& value) {
    if (!p) return E_POINTER;
    *p = bstrOfUtf8(value);
    // An empty value gives an empty BSTR, not null, so null here can only mean that the allocation
    // failed. The caller frees the string.
    return *p ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT placement(LONG* p, int which) {
    if (!p) return E_POINTER;
    RECT r{};
    if (view_.window()) {
      // Window rectangles come in screen coordinates, while the properties are relative to the
      // parent. The RECT is mapped as its two corner points: a window at (110,220)-(510,520) in a
      // parent whose client area starts at (100,200) gives left 10, top 20, width 400, height 300.
      // Without a window all four are 0.
      GetWindowRect(view_.window(), &r);
      MapWindowPoints(nullptr, GetParent(view_.window()), reinterpret_cast<POINT*>(&r), 2);
    }
    const LONG values[] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    *p = values[which];
    return S_OK;
  }
  HRESULT place(int which, LONG value) {
    if (!view_.window()) return E_FAIL;
    LONG values[4];
    // MoveWindow needs all four values, so the present ones are read and one is replaced. With 10,
    // 20, 400, 300 in place, setting index 2 to 500 moves the window to 10, 20, 500, 300.
    for (int i = 0; i < 4; ++i) placement(&values[i], i);
    values[which] = value;
    MoveWindow(view_.window(), values[0], values[1], values[2], values[3], TRUE);
    return S_OK;
  }
  static std::string programPath(bool folderOnly) {
    char path[MAX_PATH] = {};
    // A null module means the running program's own file, not the library that holds this control.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string out = path;
    if (folderOnly) {
      const size_t slash = out.find_last_of("\\/");
      if (slash != std::string::npos) out.resize(slash);
    }
    std::string utf8;
    // The path arrives in the platform's encoding while text() wants UTF-8; if it cannot be
    // converted, the bytes are passed on as they are.
    return pf::gbkToUtf8(out, utf8) ? utf8 : out;
  }
  HRESULT invokeMember(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result);

  // Starts at 1, the reference held by whoever creates the object.
  std::atomic<ULONG> refs_{1};
  WebView view_;
  // Looked up on the first activation and kept until the site changes; null when the site offers
  // no in-place support.
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  // A counted reference from the current site, null when the site is not a document host. Every
  // use checks it.
  IDocHostUIHandler* host_ = nullptr;
  IDispatch* external_ = nullptr;  // the current document's external object
  // Keeps the UI activation notices paired: activate sets it, UIDeactivate clears it, and each
  // does nothing when it already has the wanted value.
  bool uiActive_ = false;
  SIZEL extent_{0, 0};
  // Values stored by PutProperty, by UTF-8 name. The variants are deep copies owned by the map and
  // are cleared in the destructor.
  std::map<std::string, VARIANT> properties_;
  std::string statusText_;
  int toolBar_ = 0;
  bool statusBar_ = false, menuBar_ = false, fullScreen_ = false, offline_ = false, silent_ = false,
       asBrowser_ = false, asDropTarget_ = false, theaterMode_ = false, addressBar_ = false, resizable_ = false;
};

// ---- In-place activation ----

HRESULT WebBrowserControl::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent, LPCRECT rect) {
  // A container may name its site only here. It is taken over before activation, because activate
  // asks site_ for the in-place interface.
  if (activeSite && activeSite != site_) SetClientSite(activeSite);
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
      return activate(parent, rect, false) ? S_OK : E_FAIL;
    case OLEIVERB_UIACTIVATE:
      return activate(parent, rect, true) ? S_OK : E_FAIL;
    case OLEIVERB_HIDE:
      // Only hides the window: the page stays loaded, and a later show verb brings the same window
      // back.
      if (view_.window()) ShowWindow(view_.window(), SW_HIDE);
      return S_OK;
    default:
      // This is a success code, so a caller that tests only SUCCEEDED does not learn that the verb
      // was not carried out.
      return OLEOBJ_S_INVALIDVERB;
  }
}

// Creates the window on the first call and only shows it on later ones, then takes UI activation
// if asked. A site without in-place support can still host the control when the caller supplies a
// parent window. False means that no window could be made or that the container refused.
bool WebBrowserControl::activate(HWND parent, const RECT* rect, bool uiActivate) {
  if (!inPlaceSite_ && site_) site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_));
  RECT position = rect ? *rect : RECT{};
  if (!view_.window()) {
    if (inPlaceSite_) {
      // Only S_OK is consent. The usual refusal is S_FALSE, which SUCCEEDED would take for a yes.
      if (inPlaceSite_->CanInPlaceActivate() != S_OK) return false;
      HWND siteWindow = nullptr;
      // A parent given by the caller wins; the site's window is asked for only when there is none.
      if (!parent && SUCCEEDED(inPlaceSite_->GetWindow(&siteWindow))) parent = siteWindow;
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* document = nullptr;
      RECT pos{}, clip{};
      OLEINPLACEFRAMEINFO info{};
      // The size field must be set before the call, since it tells the container which form of the
      // structure it may fill.
      info.cb = sizeof(info);
      // The container's position is used only when the caller gave no rectangle, though the
      // context is asked for in both cases.
      if (SUCCEEDED(inPlaceSite_->GetWindowContext(&frame, &document, &pos, &clip, &info)) && !rect) position = pos;
      // Both interfaces come back with a reference for the caller. The control does not keep them,
      // so they are released at once.
      if (frame) frame->Release();
      if (document) document->Release();
      inPlaceSite_->OnInPlaceActivate();
    }
    if (!parent || !view_.create(parent, position, true)) return false;
    // Asks the container to bring the new control into view.
    if (site_) site_->ShowObject();
  } else {
    ShowWindow(view_.window(), SW_SHOW);
  }
  if (uiActivate && !uiActive_) {
    // The flag is set before calling out, so a container that activates the control again from
    // inside these calls does not get the notices twice.
    uiActive_ = true;
    if (inPlaceSite_) inPlaceSite_->OnUIActivate();
    // The nulls mean that the control hands the host no active object, command target, frame or
    // document window.
    if (host_) host_->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr);
    SetFocus(view_.window());
  }
  return true;
}

// Undoes the UI half of activate: the host hides its UI, then the site is told. The window and
// page stay. Repeated calls are harmless because uiActive_ is cleared before either of them hears
// of it.
HRESULT WebBrowserControl::UIDeactivate() {
  if (!uiActive_) return S_OK;
  uiActive_ = false;
  if (host_) host_->HideUI();
  // FALSE says that no undo state is kept, in line with ReactivateAndUndo, which is not
  // implemented.
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT WebBrowserControl::InPlaceDeactivate() {
  // UI activity must end before in-place activity, so the site hears OnUIDeactivate before
  // OnInPlaceDeactivate.
  UIDeactivate();
  // With no window the control is not in-place active, so the site gets no second notice.
  if (!view_.window()) return S_OK;
  view_.destroy();  // the document goes with its window, and so does its external object
  if (external_) external_->Release();
  external_ = nullptr;
  if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
  return S_OK;
}

// ---- Events ----

VARIANT dispatchArg(IDispatch* value) {
  // The pointer is lent without a reference, so this variant must not be cleared. It stays valid
  // because each event holds a reference to the control while it fires.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = value;
  return v;
}

// Only points at the caller's variant, which must outlive the event; the OwnedValue locals in the
// event methods see to that.
VARIANT refArg(VARIANT* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = value;
  return v;
}

// The sinks write their answer into the caller's variable, which starts as VARIANT_FALSE. All
// sinks share it, so a later one can overwrite an earlier answer.
VARIANT cancelArg(VARIANT_BOOL* cancel) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = cancel;
  return v;
}

// A value the event's sinks see by reference; freed when the event is over.
struct OwnedValue {
  VARIANT v;
  OwnedValue() { VariantInit(&v); }
  // The variant is initialised by the constructor this one delegates to, then given its type and
  // value. The destructor frees the string.
  explicit OwnedValue(const std::string& text) : OwnedValue() {
    v.vt = VT_BSTR;
    v.bstrVal = bstrOfUtf8(text);
  }
  explicit OwnedValue(LONG number) : OwnedValue() {
    v.vt = VT_I4;
    v.lVal = number;
  }
  ~OwnedValue() { VariantClear(&v); }
  OwnedValue(const OwnedValue&) = delete;
  OwnedValue& operator=(const OwnedValue&) = delete;
};

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel).
bool WebBrowserControl::beforeNavigate(const Navigation& n) {
  // Every value goes to the sinks by reference, as the event requires, but only `cancel` is read
  // afterwards. An address or header changed by a sink does not alter the navigation.
  OwnedValue url(n.url), flags(n.flags), frame(n.targetFrame), post, headers(n.headers);
  // Without post data the variant stays VT_EMPTY, which is how sinks recognise a plain request.
  if (!n.postData.empty()) {
    // The bound is an element count and then the lowest index: 10 bytes make {10, 0}, indexes 0 to
    // 9, the same shape that bytesArg reads.
    SAFEARRAYBOUND bound{static_cast<ULONG>(n.postData.size()), 0};
    post.v.parray = SafeArrayCreate(VT_UI1, 1, &bound);
    void* data = nullptr;
    if (post.v.parray && SUCCEEDED(SafeArrayAccessData(post.v.parray, &data))) {
      std::memcpy(data, n.postData.data(), n.postData.size());
      SafeArrayUnaccessData(post.v.parray);
      // The type is set only once the bytes are in, so sinks see either a filled array or an empty
      // variant.
      post.v.vt = VT_ARRAY | VT_UI1;
    }
  }
  VARIANT_BOOL cancel = VARIANT_FALSE;
  AddRef();  // a sink may release the control from inside its handler
  events().fire(DISPID_BEFORENAVIGATE2, {dispatchArg(this), refArg(&url.v), refArg(&flags.v), refArg(&frame.v),
                                         refArg(&post.v), refArg(&headers.v), cancelArg(&cancel)});
  Release();
  // `cancel` is on the stack, so it can still be read if the Release above was the last one and
  // deleted the control.
  return cancel != VARIANT_FALSE;
}

// NavigateError(pDisp, URL, Frame, StatusCode, Cancel).
bool WebBrowserControl::navigateError(const std::string& address, const std::string& targetFrame, long status) {
  // The status code travels as a 32-bit number inside a variant passed by reference, like the
  // other values. True is returned when a sink set Cancel.
  OwnedValue url(address), frame(targetFrame), code(static_cast<LONG>(status));
  VARIANT_BOOL cancel = VARIANT_FALSE;
  AddRef();
  events().fire(DISPID_NAVIGATEERROR,
                {dispatchArg(this), refArg(&url.v), refArg(&frame.v), refArg(&code.v), cancelArg(&cancel)});
  Release();
  return cancel != VARIANT_FALSE;
}

// WindowClosing(IsChildWindow, Cancel): the page asking is the control's own top page.
bool WebBrowserControl::windowClosing() {
  // Passed by value, unlike the other events' values: a boolean owns nothing, so no OwnedValue is
  // needed to free it.
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_BOOL;
  child.boolVal = VARIANT_FALSE;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  AddRef();
  events().fire(DISPID_WINDOWCLOSING, {child, cancelArg(&cancel)});
  Release();
  return cancel != VARIANT_FALSE;
}

// DocumentComplete(pDisp, URL).
void WebBrowserControl::documentComplete(const std::string& address) {
  OwnedValue url(address);
  // The reference also keeps `this`, lent to the sinks as the first argument, valid until the last
  // handler returns.
  AddRef();
  events().fire(DISPID_DOCUMENTCOMPLETE, {dispatchArg(this), refArg(&url.v)});
  Release();
}

// ---- The document host ----

DWORD WebBrowserControl::hostFlags() {
  // The host is asked afresh on each call and nothing is cached. With no host, or one that fails,
  // the flags are 0.
  if (!host_) return 0;
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  if (FAILED(host_->GetHostInfo(&info))) return 0;
  // The host allocates these two strings and the caller must free them. They are not used here,
  // and CoTaskMemFree accepts null.
  CoTaskMemFree(info.pchHostCss);
  CoTaskMemFree(info.pchHostNS);
  return info.dwFlags;
}

bool WebBrowserControl::hostContextMenu(POINT screen) {
  // Only S_OK means that the host dealt with the menu. S_FALSE, an error or a missing host gives
  // false and leaves the menu to the view.
  return host_ && host_->ShowContextMenu(CONTEXT_MENU_DEFAULT, &screen, nullptr, nullptr) == S_OK;
}

bool WebBrowserControl::hostTranslateAccelerator(const MSG& message) {
  // The interface takes a pointer to a message it may change, so it gets a copy and the view's own
  // message stays as it was. True means the host used up the key.
  MSG copy = message;
  return host_ && host_->TranslateAccelerator(&copy, &CGID_MSHTML, 0) == S_OK;
}

void WebBrowserControl::documentTakesExternal() {
  // The previous document's object is dropped before the host is asked for the new one. The
  // pointer is reset on failure so that later releases never act on a leftover value.
  if (external_) external_->Release();
  external_ = nullptr;
  if (host_ && FAILED(host_->GetExternal(&external_))) external_ = nullptr;
}

// ---- Dispatch ----

HRESULT WebBrowserControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT*) {
  // A null parameter block is treated as a call without arguments, so invokeMember can rely on
  // having one.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Members that return nothing, and calls that fail, leave the result as VT_EMPTY.
  if (result) VariantInit(result);
  AddRef();  // a call may make a sink release the control
  const HRESULT hr = invokeMember(id, flags, params ? *params : none, result);
  Release();
  return hr;
}

// Maps a dispatch ID to the matching interface method, converting arguments on the way in and
// results on the way out. The lambdas hold the conversion for each kind of member, and the switch
// only chooses among them.
HRESULT WebBrowserControl::invokeMember(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result) {
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  // Arguments are stored last to first, with named ones at the front. Navigate(url, flags) has
  // cArgs 2, so arg(0) is rgvarg[1], the address, and arg(1) is rgvarg[0], the flags. A property
  // put has one argument, which is named, so it has no positional ones.
  const UINT positional = params.cArgs - params.cNamedArgs;
  // Positional argument i (0 first); null when it was not passed.
  auto arg = [&](UINT i) -> VARIANT* { return i < positional ? &params.rgvarg[params.cArgs - 1 - i] : nullptr; };
  // The new value of a property put is the single argument named DISPID_PROPERTYPUT. In any other
  // shape this is null, and the put branches answer DISP_E_TYPEMISMATCH.
  VARIANT* putValue = put && params.cNamedArgs == 1 && params.rgdispidNamedArgs &&
                              params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT
                          ? &params.rgvarg[0]
                          : nullptr;
  auto giveBool = [&](HRESULT (WebBrowserControl::*getter)(VARIANT_BOOL*)) {
    VARIANT_BOOL value = VARIANT_FALSE;
    const HRESULT hr = (this->*getter)(&value);
    if (SUCCEEDED(hr) && result) {
      result->vt = VT_BOOL;
      result->boolVal = value;
    }
    return hr;
  };
  // A caller that passes a result takes over the string. Without one it is freed here, as the
  // getter has already allocated it; SysFreeString accepts the null left by a failed getter.
  auto giveText = [&](HRESULT (WebBrowserControl::*getter)(BSTR*)) {
    BSTR value = nullptr;
    const HRESULT hr = (this->*getter)(&value);
    if (SUCCEEDED(hr) && result) {
      result->vt = VT_BSTR;
      result->bstrVal = value;
    } else {
      SysFreeString(value);
    }
    return hr;
  };
  auto giveLong = [&](LONG value) {
    if (result) {
      result->vt = VT_I4;
      result->lVal = value;
    }
    return S_OK;
  };
  auto giveDispatch = [&](HRESULT (WebBrowserControl::*getter)(IDispatch**)) {
    IDispatch* value = nullptr;
    const HRESULT hr = (this->*getter)(&value);
    // The getter's reference passes to the result, or is released when nobody takes it. A null
    // object is still returned as VT_DISPATCH.
    if (SUCCEEDED(hr) && result) {
      result->vt = VT_DISPATCH;
      result->pdispVal = value;
    } else if (value) {
      value->Release();
    }
    return hr;
  };
  // The value goes through a number, so true (-1), 1 and "5" all set the property, and 0 clears
  // it.
  auto putBool = [&](HRESULT (WebBrowserControl::*setter)(VARIANT_BOOL)) {
    LONG value = 0;
    if (!putValue || FAILED(longArg(putValue, value))) return DISP_E_TYPEMISMATCH;
    return (this->*setter)(variantBool(value != 0));
  };
  auto boolProperty = [&](HRESULT (WebBrowserControl::*getter)(VARIANT_BOOL*),
                          HRESULT (WebBrowserControl::*setter)(VARIANT_BOOL)) {
    // The put flag alone decides; a call flagged as both method and property get reads the value.
    return put ? putBool(setter) : giveBool(getter);
  };
  auto longProperty = [&](HRESULT (WebBrowserControl::*getter)(LONG*), HRESULT (WebBrowserControl::*setter)(LONG)) {
    if (put) {
      LONG value = 0;
      if (!putValue || FAILED(longArg(putValue, value))) return DISP_E_TYPEMISMATCH;
      return (this->*setter)(value);
    }
    // Only a successful read reaches the result. On failure the getter's own error goes back and
    // the result stays empty.
    LONG value = 0;
    const HRESULT hr = (this->*getter)(&value);
    return SUCCEEDED(hr) ? giveLong(value) : hr;
  };

  switch (id) {
    case kGoBack: return GoBack();
    case kGoForward: return GoForward();
    case kGoHome: return GoHome();
    case kGoSearch: return GoSearch();
    case kRefresh: return Refresh();
    case kStop: return Stop();
    case kQuit: return Quit();
    // arg(0) is null when the caller left the level out, and Refresh2 reads that as 0.
    case kRefresh2: return Refresh2(arg(0));
    case kNavigate:
    case kNavigate2: {
      Navigation n;
      // Both navigation members share this route, so a late-bound Navigate also needs an address.
      // The four arguments after it may be absent: arg() then gives null and the defaults apply.
      if (positional < 1 || missing(arg(0)) || FAILED(textArg(arg(0), n.url))) return DISP_E_TYPEMISMATCH;
      return navigateWith(n, arg(1), arg(2), arg(3), arg(4));
    }
    case kApplication: return giveDispatch(&WebBrowserControl::get_Application);
    case kParent: return giveDispatch(&WebBrowserControl::get_Parent);
    case kContainer: return giveDispatch(&WebBrowserControl::get_Container);
    case kDocument: return giveDispatch(&WebBrowserControl::get_Document);
    case kTopLevelContainer: return giveBool(&WebBrowserControl::get_TopLevelContainer);
    case kBusy: return giveBool(&WebBrowserControl::get_Busy);
    case kType: return giveText(&WebBrowserControl::get_Type);
    case kLocationName: return giveText(&WebBrowserControl::get_LocationName);
    case kLocationURL: return giveText(&WebBrowserControl::get_LocationURL);
    case kName: return giveText(&WebBrowserControl::get_Name);
    case kFullName: return giveText(&WebBrowserControl::get_FullName);
    case kPath: return giveText(&WebBrowserControl::get_Path);
    case kHWND: {
      SHANDLE_PTR window = 0;
      const HRESULT hr = get_HWND(&window);
      return SUCCEEDED(hr) ? giveLong(static_cast<LONG>(window)) : hr;
    }
    case kReadyState: return giveLong(static_cast<LONG>(view_.readyState()));
    case kLeft: return longProperty(&WebBrowserControl::get_Left, &WebBrowserControl::put_Left);
    case kTop: return longProperty(&WebBrowserControl::get_Top, &WebBrowserControl::put_Top);
    case kWidth: return longProperty(&WebBrowserControl::get_Width, &WebBrowserControl::put_Width);
    case kHeight: return longProperty(&WebBrowserControl::get_Height, &WebBrowserControl::put_Height);
    // Handled apart because the tool bar methods take int where longProperty expects LONG.
    case kToolBar:
      if (put) {
        LONG value = 0;
        if (!putValue || FAILED(longArg(putValue, value))) return DISP_E_TYPEMISMATCH;
        return put_ToolBar(value);
      }
      return giveLong(toolBar_);
    case kVisible: return boolProperty(&WebBrowserControl::get_Visible, &WebBrowserControl::put_Visible);
    case kStatusBar: return boolProperty(&WebBrowserControl::get_StatusBar, &WebBrowserControl::put_StatusBar);
    case kMenuBar: return boolProperty(&WebBrowserControl::get_MenuBar, &WebBrowserControl::put_MenuBar);
    case kFullScreen: return boolProperty(&WebBrowserControl::get_FullScreen, &WebBrowserControl::put_FullScreen);
    case kOffline: return boolProperty(&WebBrowserControl::get_Offline, &WebBrowserControl::put_Offline);
    case kSilent: return boolProperty(&WebBrowserControl::get_Silent, &WebBrowserControl::put_Silent);
    case kRegisterAsBrowser:
      return boolProperty(&WebBrowserControl::get_RegisterAsBrowser, &WebBrowserControl::put_RegisterAsBrowser);
    case kRegisterAsDropTarget:
      return boolProperty(&WebBrowserControl::get_RegisterAsDropTarget, &WebBrowserControl::put_RegisterAsDropTarget);
    case kTheaterMode: return boolProperty(&WebBrowserControl::get_TheaterMode, &WebBrowserControl::put_TheaterMode);
    case kAddressBar: return boolProperty(&WebBrowserControl::get_AddressBar, &WebBrowserControl::put_AddressBar);
    case kResizable: return boolProperty(&WebBrowserControl::get_Resizable, &WebBrowserControl::put_Resizable);
    case kStatusText:
      if (put) {
        std::string value;
        if (!putValue || FAILED(textArg(putValue, value))) return DISP_E_TYPEMISMATCH;
        // Stored directly, since textArg already gives UTF-8 and put_StatusText would only convert
        // it from a BSTR again.
        statusText_ = value;
        return S_OK;
      }
      return giveText(&WebBrowserControl::get_StatusText);
    case kClientToWindow: {
      // Both sizes come back unchanged: the control has no frame.
      return positional == 2 ? S_OK : DISP_E_BADPARAMCOUNT;
    }
    case kPutProperty: {
      std::string name;
      if (positional != 2 || FAILED(textArg(arg(0), name))) return DISP_E_BADPARAMCOUNT;
      // A reference to a variant is followed before the copy, so the map keeps the value rather
      // than a pointer to the caller's variable.
      return VariantCopy(&properties_[name], const_cast<VARIANT*>(valueOf(arg(1))));
    }
    case kGetProperty: {
      std::string name;
      if (positional != 1 || FAILED(textArg(arg(0), name))) return DISP_E_BADPARAMCOUNT;
      auto it = properties_.find(name);
      // An unknown name succeeds and leaves the VT_EMPTY set by Invoke, as GetProperty does.
      return it == properties_.end() || !result ? S_OK : VariantCopy(result, &it->second);
    }
    case kQueryStatusWB: {
      LONG command = 0;
      if (positional < 1 || FAILED(longArg(arg(0), command))) return DISP_E_TYPEMISMATCH;
      OLECMDF status{};
      // The status is returned as a number: refresh with a page loaded gives supported 1 plus
      // enabled 2, that is 3. With no page it gives 1, and for an unknown command 0.
      QueryStatusWB(static_cast<OLECMDID>(command), &status);
      return giveLong(status);
    }
    case kExecWB: {
      LONG command = 0, option = 0;
      // The command is required. An omitted option reads as 0, which ExecWB ignores anyway.
      if (positional < 1 || FAILED(longArg(arg(0), command)) || FAILED(longArg(arg(1), option)))
        return DISP_E_TYPEMISMATCH;
      return ExecWB(static_cast<OLECMDID>(command), static_cast<OLECMDEXECOPT>(option), arg(2), arg(3));
    }
    case kShowBrowserBar: return ShowBrowserBar(arg(0), arg(1), arg(2));
    default:
      // IDs outside the switch end here, so a member listed in kMembers without a case would be
      // found by name and then fail when called.
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---- The class ----

const pf::ClassRegistration<WebBrowserControl, IWebBrowser2> registration(CLSID_WebBrowser);

}  // namespace
}  // namespace webbrowser
