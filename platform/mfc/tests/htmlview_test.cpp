// CHtmlView over a web control the test registers in its place: creation by class ID, the
// members called by their DISPIDs (post data as a byte array), the navigation events turned
// into the view's virtual functions with BeforeNavigate2 cancelling, and a missing control.
#include <afxhtml.h>

#include "pf/com.h"
#include "pf/connection_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The event interface the fake control offers. FindConnectionPoint and GetGUID must both use this
// one value, or the container would ask for a connection the control refuses.
inline constexpr IID DIID_WebBrowserEvents = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// Converts a variant of any type to narrow text, and gives "?" if it has no text form. The
// conversion goes into a separate variant, which is cleared again before returning.
std::string textOf(const VARIANT& v) {
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "?";
  std::string out = pf::ansiFromBstr(text.bstrVal, SysStringLen(text.bstrVal));
  VariantClear(&text);
  return out;
}

// A web control that navigates at once: BeforeNavigate2, then DocumentComplete unless
// cancelled, or NavigateError for addresses that are not http.
class FakeBrowser final : public IDispatch, public IOleObject, public IConnectionPointContainer, public IProvideClassInfo2 {
 public:
  FakeBrowser() : events_(new pf::ConnectionPoint(this, DIID_WebBrowserEvents)) {}
  ~FakeBrowser() {
    // The connection point is detached from this object before it is released, because a client
    // may still hold the reference that FindConnectionPoint handed out.
    events_->detach();
    events_->Release();
    if (site_) site_->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // Every base has its own vtable pointer, so each interface needs its own cast. IUnknown is
    // answered through IDispatch, since COM expects the same pointer for it every time.
    if (riid == IID_IUnknown || riid == IID_IDispatch) *ppv = static_cast<IDispatch*>(this);
    else if (riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IConnectionPointContainer) *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo2 || riid == IID_IProvideClassInfo) *ppv = static_cast<IProvideClassInfo2*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    // Recorded before the member is looked at, so calls that are refused appear in the list as
    // well.
    calls.push_back(id);
    if (id == DISPID_HTML_SILENT && (flags & DISPATCH_PROPERTYPUT)) {
      silent = params->rgvarg[0].boolVal == VARIANT_TRUE;
      return S_OK;
    }
    if (id == DISPID_HTML_LOCATIONURL && (flags & DISPATCH_PROPERTYGET)) {
      result->vt = VT_BSTR;
      result->bstrVal = pf::bstrFromAnsi(location.c_str());
      return S_OK;
    }
    if (id == DISPID_HTML_NAVIGATE) return navigate(params);
    // GoBack and Stop succeed without doing anything. Other members, such as GoHome in the test,
    // are reported as not found.
    return id == DISPID_HTML_GOBACK || id == DISPID_HTML_STOP ? S_OK : DISP_E_MEMBERNOTFOUND;
  }

  // Runs a whole navigation inside the call: it records the arguments, fires BeforeNavigate2, and
  // then fires at most one closing event. When Navigate returns, the view has therefore seen
  // everything.
  HRESULT navigate(DISPPARAMS* params) {
    if (params->cArgs != 5) return DISP_E_BADPARAMCOUNT;
    // The arguments come in reverse order: URL at 4, flags at 3, target frame at 2, post data at 1
    // and headers at 0.
    VARIANT& url = params->rgvarg[4];
    VARIANT& post = params->rgvarg[1];
    VARIANT& headers = params->rgvarg[0];
    lastUrl = textOf(url);
    // Headers count only as a BSTR behind a variant reference; an omitted or differently typed
    // argument is recorded as an empty string.
    lastHeaders = headers.vt == (VT_BYREF | VT_VARIANT) && headers.pvarVal->vt == VT_BSTR ? textOf(*headers.pvarVal) : "";
    lastPost.clear();
    // The post data may come directly or behind a variant reference; body points to the actual
    // value in both cases.
    const VARIANT* body = post.vt == (VT_BYREF | VT_VARIANT) ? post.pvarVal : &post;
    if (body->vt == (VT_ARRAY | VT_UI1)) {
      void* bytes = nullptr;
      SafeArrayAccessData(body->parray, &bytes);
      // The length is element size times element count, as the bytes have no terminator and may
      // contain zeros. They are copied while the array is locked, because the pointer is valid
      // only until SafeArrayUnaccessData.
      lastPost.assign(static_cast<char*>(bytes), SafeArrayGetElemsize(body->parray) * body->parray->rgsabound[0].cElements);
      SafeArrayUnaccessData(body->parray);
    }
    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
    VARIANT urlValue;
    VariantInit(&urlValue);
    // Copies are passed to the event, so a handler that changes them does not touch the caller's
    // arguments.
    VariantCopy(&urlValue, &url);
    VARIANT flagsValue, frame, postValue, headerValue;
    VariantInit(&flagsValue);
    VariantInit(&frame);
    VariantInit(&postValue);
    VariantCopy(&postValue, body);
    VariantInit(&headerValue);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // Filled in declaration order, with pDisp at 0 and Cancel at 6, the opposite of the order in
    // which Invoke receives its arguments.
    std::vector<VARIANT> args(7);
    for (VARIANT& a : args) VariantInit(&a);
    args[0].vt = VT_DISPATCH;
    // No AddRef is needed for this borrowed pointer, because the argument vector is never cleared
    // and so never releases it.
    args[0].pdispVal = this;
    VARIANT* refs[] = {&urlValue, &flagsValue, &frame, &postValue, &headerValue};
    // Puts the five variants in places 1 to 5, each by reference, from the URL to the headers.
    for (int i = 0; i < 5; ++i) {
      args[1 + i].vt = VT_BYREF | VT_VARIANT;
      args[1 + i].pvarVal = refs[i];
    }
    args[6].vt = VT_BYREF | VT_BOOL;
    args[6].pboolVal = &cancel;
    events_->fire(DISPID_BEFORENAVIGATE2, args);
    // The handler writes its answer through the pointer while fire runs, so cancel is ready to be
    // read here.
    cancelled = cancel == VARIANT_TRUE;
    if (!cancelled) {
      const bool web = lastUrl.rfind("http://", 0) == 0;
      // The location changes only for a navigation that completes; a cancelled or failed one
      // leaves the previous address.
      if (web) location = lastUrl;
      // DocumentComplete takes two arguments and NavigateError five. The first two are the same in
      // both, so the other three are filled only for an error.
      std::vector<VARIANT> done(web ? 2 : 5);
      for (VARIANT& a : done) VariantInit(&a);
      done[0].vt = VT_DISPATCH;
      done[0].pdispVal = this;
      done[1].vt = VT_BYREF | VT_VARIANT;
      done[1].pvarVal = &urlValue;
      VARIANT status;
      VariantInit(&status);
      status.vt = VT_I4;
      status.lVal = 404;
      VARIANT_BOOL stop = VARIANT_FALSE;
      if (!web) {
        done[2].vt = VT_BYREF | VT_VARIANT;
        done[2].pvarVal = &frame;
        done[3].vt = VT_BYREF | VT_VARIANT;
        done[3].pvarVal = &status;
        done[4].vt = VT_BYREF | VT_BOOL;
        done[4].pboolVal = &stop;
      }
      events_->fire(web ? DISPID_DOCUMENTCOMPLETE : DISPID_NAVIGATEERROR, done);
    }
    // Only these two variants can own memory. The others stay empty or hold a plain number.
    VariantClear(&urlValue);
    VariantClear(&postValue);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site twice
    // cannot drop its last reference. A null site just lets go of the old one.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Reports success without creating a window, so the control has nothing to show.
  HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (riid != DIID_WebBrowserEvents) return CONNECT_E_NOCONNECTION;
    *point = events_;
    // The caller receives its own reference and has to release it.
    events_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo**) override { return E_NOTIMPL; }
  // Gives the event interface whatever kind of GUID is asked for, so that a container can learn
  // which connection point to look for.
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD, GUID* guid) override {
    *guid = DIID_WebBrowserEvents;
    return S_OK;
  }

  std::vector<DISPID> calls;
  std::string lastUrl, lastHeaders, lastPost, location;
  bool silent = false;
  bool cancelled = false;

 private:
  ULONG refs_ = 1;
  pf::ConnectionPoint* events_;
  IOleClientSite* site_ = nullptr;
};

// The browser created last, held without a reference. It is valid only while the view keeps its
// control alive.
FakeBrowser* g_browser = nullptr;

// Lives inside the test fixture, so its counts are fixed numbers and Release never deletes it.
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    auto* browser = new FakeBrowser;
    g_browser = browser;
    const HRESULT hr = browser->QueryInterface(riid, ppv);
    // The browser starts with one reference and QueryInterface adds the caller's. Dropping the
    // first leaves the caller as sole owner, or deletes the browser if the interface was refused.
    static_cast<IDispatch*>(browser)->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Writes each event as a line of text, so one comparison checks the events, their order and their
// arguments.
class PageView : public CHtmlView {
 public:
  std::vector<std::string> seen;
  std::string posted;

  void OnBeforeNavigate2(LPCTSTR url, DWORD, LPCTSTR, CByteArray& post, LPCTSTR, BOOL* cancel) override {
    seen.push_back(std::string("before ") + url);
    // Copied by length, so binary data is kept whole and a navigation without post data gives an
    // empty string.
    posted.assign(reinterpret_cast<const char*>(post.GetData()), static_cast<size_t>(post.GetSize()));
    // Any address containing "blocked" is cancelled, which lets the test choose the outcome
    // through the URL.
    if (std::string(url).find("blocked") != std::string::npos) *cancel = TRUE;
  }
  void OnDocumentComplete(LPCTSTR url) override { seen.push_back(std::string("complete ") + url); }
  void OnNavigateError(LPCTSTR url, LPCTSTR, DWORD status, BOOL*) override {
    seen.push_back(std::string("error ") + url + " " + std::to_string(status));
  }
};

class HtmlViewTest : public testing::Test {
 protected:
  void SetUp() override {
    // Control containment has to be enabled before the view tries to create its control.
    AfxEnableControlContainer();
    ASSERT_EQ(CoRegisterClassObject(CLSID_WebBrowser, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  }
  void TearDown() override {
    parent.DestroyWindow();
    // A cookie of 0 means that nothing is registered, either because registration failed or
    // because the test revoked it already.
    if (cookie) CoRevokeClassObject(cookie);
  }
  Factory factory;
  DWORD cookie = 0;
  CWnd parent;
};

TEST_F(HtmlViewTest, NavigatesAndTurnsEventsIntoItsFunctions) {
  PageView view;
  ASSERT_TRUE(view.Create(nullptr, "page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 100));
  ASSERT_NE(view.m_wndBrowser.m_pCtrlSite, nullptr);
  // The control has its own fixed ID within the view, independent of the 100 given to the view
  // itself.
  EXPECT_EQ(view.m_wndBrowser.m_pCtrlSite->m_nID, static_cast<UINT>(AFX_IDW_PANE_FIRST));
  EXPECT_NE(view.GetHtmlDocumentDispatch(), nullptr);
  view.SetSilent(TRUE);
  EXPECT_TRUE(g_browser->silent);

  const char body[] = "user=阿强&x=1";
  // The length is passed without the terminating null. The same bytes must reach the control and
  // come back in the event.
  view.Navigate("http://127.0.0.1/welcome.html", 0, nullptr, "X-Room: 7\r\n", const_cast<char*>(body), sizeof body - 1);
  EXPECT_EQ(g_browser->lastUrl, "http://127.0.0.1/welcome.html");
  EXPECT_EQ(g_browser->lastHeaders, "X-Room: 7\r\n");
  EXPECT_EQ(g_browser->lastPost, std::string(body));
  EXPECT_EQ(view.posted, std::string(body));
  EXPECT_EQ(view.seen, (std::vector<std::string>{"before http://127.0.0.1/welcome.html",
                                                 "complete http://127.0.0.1/welcome.html"}));
  EXPECT_STREQ(view.GetLocationURL(), "http://127.0.0.1/welcome.html");

  view.seen.clear();
  view.Navigate("http://127.0.0.1/blocked.html");
  EXPECT_TRUE(g_browser->cancelled);
  EXPECT_EQ(view.seen, std::vector<std::string>{"before http://127.0.0.1/blocked.html"});
  // The cancelled page never became the location, so the earlier address is still reported.
  EXPECT_STREQ(view.GetLocationURL(), "http://127.0.0.1/welcome.html");

  view.seen.clear();
  view.Navigate("ftp://127.0.0.1/file");
  EXPECT_EQ(view.seen, (std::vector<std::string>{"before ftp://127.0.0.1/file", "error ftp://127.0.0.1/file 404"}));

  view.GoBack();
  view.Stop();
  EXPECT_EQ(g_browser->calls.back(), DISPID_HTML_STOP);
  // A member the control does not have is an exception.
  bool caught = false;
  try {
    view.GoHome();
  } catch (COleDispatchException* e) {
    caught = e->m_scError == DISP_E_MEMBERNOTFOUND;
    e->Delete();
  }
  EXPECT_TRUE(caught);
}

TEST_F(HtmlViewTest, FailsWithoutTheControlAndLeavesNoWindow) {
  CoRevokeClassObject(cookie);
  // Cleared so that TearDown does not revoke the same registration a second time.
  cookie = 0;
  PageView view;
  EXPECT_FALSE(view.Create(nullptr, "page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 100));
  EXPECT_EQ(view.m_hWnd, nullptr);
  // The view's window may have existed before the control failed, so the parent is checked for a
  // child left behind.
  EXPECT_EQ(parent.GetWindow(GW_CHILD), nullptr);
}

}  // namespace
