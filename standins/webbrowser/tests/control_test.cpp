// The web control as an OLE control in a container of the test's own: creation by class,
// in-place activation, IWebBrowser2 by dispatch ID and by interface, its events through the
// connection point, and the site's document host consulted in its slot order.
#include "WebBrowserControl.h"
#include "WebBrowserScript.h"

#include "pf/compose.h"
#include "pf/user.h"
#include "pump_until.h"
#include "test_host.h"

#include <exdispid.h>
#include <mshtmhst.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A null BSTR is a valid empty string, so it gives "". The length comes from SysStringLen and not
// from a terminator.
std::string utf8Of(BSTR text) {
  std::string out;
  for (UINT i = 0; text && i < SysStringLen(text); ++i) out += static_cast<char>(text[i]);  // the tests' text is ASCII
  return out;
}

// Widens each character by itself, which is right for ASCII only. The caller owns the result and
// must free it with SysFreeString, or with VariantClear once it is in a variant.
BSTR bstr(const char* text) {
  std::u16string units(text, text + std::strlen(text));
  return SysAllocString(units.c_str());
}

// The container's site: client site, in-place site and document host, recording what it is asked.
struct Site final : IOleClientSite, IOleInPlaceSite, IDocHostUIHandler {
  // The control's parent window. It must be set before activation, when the control asks for it
  // through GetWindow.
  HWND window = nullptr;
  // Smaller than the 200 by 120 frame, so a control that took the frame's size instead of this one
  // would be noticed.
  RECT position{0, 0, 160, 100};
  // The recorded calls in order. Only some methods record, so the tests' lists show the chosen
  // steps and not all the traffic.
  std::vector<std::string> calls;
  webtest::CountedExternal external;
  // Decides the answer to TranslateAccelerator: true means the host has taken the key.
  bool takeKeys = false;

  // Each cast picks the base whose vtable the caller expects, since the three interfaces sit at
  // different addresses in the object. IUnknown is answered with the same base each time, as COM
  // identity requires. No count is raised, because AddRef does nothing here.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IDocHostUIHandler) *ppv = static_cast<IDocHostUIHandler*>(this);
    else return E_NOINTERFACE;
    return S_OK;
  }
  // The counts are fixed because the fixture owns the site as a member. A Release must not delete
  // it, so it has to outlive the control's use of it; TearDown sees to that.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override {
    *phwnd = window;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  // A step in the activation sequence; the matching OnInPlaceDeactivate is recorded too, so the
  // tests can check when the control leaves.
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    calls.push_back("OnInPlaceActivate");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  // There is no frame or document window to offer, so both are null and the control must cope with
  // that. Position and clip are the same rectangle, so nothing of the control is cut off.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
    *frame = nullptr;
    *doc = nullptr;
    *pos = position;
    *clip = position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    calls.push_back("OnInPlaceDeactivate");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return E_NOTIMPL; }

  // S_OK means the host showed its own menu and the control must not. The ID tells what kind of
  // element was clicked.
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT*, IUnknown*, IDispatch*) override {
    calls.push_back("ShowContextMenu " + std::to_string(id));
    return S_OK;
  }
  // The size is recorded before the other fields are filled in, because the caller has to set it.
  // The test compares it with sizeof(DOCHOSTUIINFO).
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    calls.push_back("GetHostInfo " + std::to_string(info->cbSize));
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                   IOleInPlaceUIWindow*) override {
    calls.push_back("ShowUI");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HideUI() override {
    calls.push_back("HideUI");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
  // The key is recorded whichever way it is answered. The command group is read through the
  // pointer, so the control must pass one; the suffix shows whether it was the MSHTML group.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg, const GUID* group, DWORD) override {
    calls.push_back("TranslateAccelerator " + std::to_string(msg->wParam) + (*group == CGID_MSHTML ? " MSHTML" : ""));
    return takeKeys ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
  // The reference added here belongs to the caller. The count in external then tells whether the
  // document still holds the object.
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** out) override {
    calls.push_back("GetExternal");
    *out = &external;
    external.AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, OLECHAR*, OLECHAR**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject**) override { return E_NOTIMPL; }
};

// DWebBrowserEvents2 as a sink receives them: each event with its URL, optionally cancelling.
struct EventSink final : IDispatch {
  // The events as text, in order of arrival, compared as a whole or by first and last entry.
  std::vector<std::string> events;
  // The three flags are read while an event is being handled, so a test sets them before the step
  // that raises it. Navigation and errors go ahead by default, while closing is refused.
  bool cancelNavigation = false;
  bool cancelError = false;
  bool cancelClosing = true;

  // The event interface is a dispinterface, which is called through IDispatch's own vtable, so the
  // same pointer serves all three IDs.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  // Fixed counts again: the fixture owns the sink, and Unadvise in TearDown ends the control's use
  // of it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The arg helper turns the documented order into the array's reversed one. With 7 arguments,
  // arg(0) is rgvarg[6] and arg(6), the cancel flag, is rgvarg[0].
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    // Arguments come last first; the URL is the second, by reference.
    auto arg = [&](UINT i) -> VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
    // Follows one by-reference level and takes a string without checking, so it is called only for
    // events whose second argument is a URL.
    auto url = [&] { return utf8Of(arg(1).pvarVal->bstrVal); };
    switch (id) {
      case DISPID_BEFORENAVIGATE2:
        EXPECT_EQ(p->cArgs, 7u);
        EXPECT_EQ(arg(0).vt, VT_DISPATCH);
        EXPECT_EQ(arg(6).vt, VT_BYREF | VT_BOOL);
        // Headers are the sixth argument. A null string gives "", so a navigation without headers
        // ends in "headers=".
        events.push_back("BeforeNavigate2 " + url() + " headers=" + utf8Of(arg(5).pvarVal->bstrVal));
        *arg(6).pboolVal = cancelNavigation ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case DISPID_NAVIGATEERROR:
        EXPECT_EQ(p->cArgs, 5u);
        // The status is the fourth argument: an HTTP status such as 404, or a negative number when
        // it holds a failure code.
        events.push_back("NavigateError " + url() + " " + std::to_string(arg(3).pvarVal->lVal));
        *arg(4).pboolVal = cancelError ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case DISPID_DOCUMENTCOMPLETE:
        EXPECT_EQ(p->cArgs, 2u);
        events.push_back("DocumentComplete " + url());
        break;
      case DISPID_WINDOWCLOSING:
        EXPECT_EQ(p->cArgs, 2u);
        EXPECT_EQ(arg(0).boolVal, VARIANT_FALSE);  // the top page's window
        events.push_back("WindowClosing");
        *arg(1).pboolVal = cancelClosing ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      default:
        // An event without a case of its own is still recorded by number, so it breaks an exact
        // comparison instead of passing unseen.
        events.push_back("event " + std::to_string(id));
    }
    return S_OK;
  }
};

class ControlTest : public ::testing::Test {
 protected:
  // The order matters: the sink is connected before the site is set and the control activated, so
  // no event can be missed, and the site comes before DoVerb, because activation needs its window
  // and position.
  void SetUp() override {
    site_.window = webtest::plainFrame(200, 120);
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    ASSERT_EQ(browser_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object_)), S_OK);
    IConnectionPointContainer* points = nullptr;
    ASSERT_EQ(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
    ASSERT_EQ(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_), S_OK);
    points->Release();
    // The cookie identifies this connection and is needed again to end it.
    ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
    ASSERT_EQ(object_->SetClientSite(&site_), S_OK);
    ASSERT_EQ(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, site_.window, &site_.position), S_OK);
  }
  // Undoes SetUp from the outside in. The sink is disconnected first so that closing raises no
  // more events, then the control is closed and lets go of the site, and the container's window is
  // destroyed only after the last references are released.
  void TearDown() override {
    point_->Unadvise(cookie_);
    point_->Release();
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_->Release();
    browser_->Release();
    DestroyWindow(site_.window);
    WebScriptClear();
  }

  // Asks the control for its window afresh at each call, so the answer follows activation. The
  // queried interface is released at once, as browser_ keeps the control alive.
  HWND controlWindow() {
    HWND window = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    browser_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
    inPlace->GetWindow(&window);
    inPlace->Release();
    return window;
  }
  // The flag starts as busy on each pass, so a failing call keeps the wait going and is not taken
  // for a finished load.
  bool settle() {
    return tq::PumpUntil([&] {
      VARIANT_BOOL busy = VARIANT_TRUE;
      browser_->get_Busy(&busy);
      return busy == VARIANT_FALSE;
    });
  }
  // One dispatch call; its result as text ("" for none).
  HRESULT invoke(DISPID id, WORD flags, std::vector<VARIANT> args, std::string* result = nullptr) {
    // Callers list arguments in documented order, while DISPPARAMS wants the last one first. The
    // vector is a copy, but the strings in it are not, so freeing them stays with the caller.
    std::reverse(args.begin(), args.end());
    // A property put must name its value argument with this special ID; other calls have no named
    // arguments.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, static_cast<UINT>(args.size()),
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = browser_->Invoke(id, IID_NULL, 0, flags, &params, &out, nullptr, nullptr);
    if (result) {
      // The result is converted to text whatever its type, so one table can hold them all.
      // VARIANT_TRUE becomes "-1", false "0" and the number 4 "4". A value that cannot be
      // converted gives "?", and no value gives "".
      VARIANT text;
      VariantInit(&text);
      *result = out.vt == VT_EMPTY ? "" : SUCCEEDED(VariantChangeType(&text, &out, 0, VT_BSTR)) ? utf8Of(text.bstrVal) : "?";
      VariantClear(&text);
    }
    // Frees a string or object that came back, even when the caller did not ask for the result.
    VariantClear(&out);
    return hr;
  }
  // The variant owns a new string, so each one must be cleared with VariantClear after the call.
  static VARIANT text(const char* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = bstr(value);
    return v;
  }
  // Holds no memory, so it can be made inside a call and dropped without clearing.
  static VARIANT number(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
  }

  Site site_;
  EventSink sink_;
  IWebBrowser2* browser_ = nullptr;
  IOleObject* object_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

// A 20 by 20 blue block at the top left corner with no margin, so a point inside it and one beyond
// it tell whether the page was drawn.
const std::string kPage = "<html><head><title>Blue</title></head><body style='margin:0'>"
                          "<div style='width:20px;height:20px;background:#0000ff'></div></body></html>";

TEST_F(ControlTest, ActivatesInItsContainersWindowAndNamesItsEvents) {
  const HWND window = controlWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), site_.window);
  RECT r{};
  // The control must take the 160 by 100 rectangle given by the site and not the size of the frame
  // around it.
  GetClientRect(window, &r);
  EXPECT_EQ(r.right, 160);
  EXPECT_EQ(r.bottom, 100);
  // A container that does not know the class finds its event interface this way, so it must name
  // the one the sink is connected to.
  IProvideClassInfo2* info = nullptr;
  ASSERT_EQ(browser_->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
  GUID events{};
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_EQ(events, DIID_DWebBrowserEvents2);
  info->Release();
  CLSID clsid{};
  object_->GetUserClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_WebBrowser);
  IOleInPlaceObject* inPlace = nullptr;
  browser_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
  // The rectangle runs from 10 to 110 across, so Left must read 10 and Width 110 - 10 = 100.
  const RECT moved{10, 5, 110, 65};
  inPlace->SetObjectRects(&moved, &moved);
  inPlace->Release();
  LONG left = 0, width = 0;
  browser_->get_Left(&left);
  browser_->get_Width(&width);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(width, 100);
}

// Makes one scripted page the subject of a series of late-bound calls: reads, writes, methods, an
// unknown member and lookups by name.
TEST_F(ControlTest, MembersByTheirDispatchIds) {
  WebScriptPage("http://web.test/blue", "text/html", kPage.data(), kPage.size());
  VARIANT headers = text("X-Test: 1");
  VARIANT empty;
  VariantInit(&empty);
  VARIANT byRef;
  VariantInit(&byRef);
  // The headers are wrapped in a variant that points to another, as wrappers pass optional
  // arguments. The control has to follow the pointer to find the string.
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &headers;
  // Navigate(URL, Flags, TargetFrameName, PostData, Headers) as a class wrapper passes it.
  VARIANT url = text("http://web.test/blue");
  ASSERT_EQ(invoke(104, DISPATCH_METHOD, {url, empty, empty, empty, byRef}), S_OK);
  // The strings are freed before the load is waited for, so the control must not depend on them
  // once the call has returned.
  VariantClear(&url);
  VariantClear(&headers);
  ASSERT_TRUE(settle());
  // Expected values are in the text form invoke() gives: Visible is "-1" for true, and Silent and
  // Busy are "0" for false. Width and Height are those of the site's rectangle.
  struct Case {
    DISPID id;
    const char* value;
  } reads[] = {
      {211, "http://web.test/blue"},  // LocationURL
      {210, "Blue"},                  // LocationName
      {212, "0"},                     // Busy
      {-525, "4"},                    // ReadyState: complete
      {205, "HTML Document"},         // Type
      {204, "0"},                     // TopLevelContainer
      {208, "160"},                   // Width
      {209, "100"},                   // Height
      {402, "-1"},                    // Visible
      {551, "0"},                     // Silent
  };
  for (const Case& c : reads) {
    // Adds the dispatch ID to a failure message, since the same two checks serve all the rows.
    SCOPED_TRACE(c.id);
    std::string value;
    EXPECT_EQ(invoke(c.id, DISPATCH_PROPERTYGET, {}, &value), S_OK);
    EXPECT_EQ(value, c.value);
  }
  std::string value;
  EXPECT_EQ(invoke(-515, DISPATCH_PROPERTYGET, {}, &value), S_OK);  // HWND
  // The handle comes back as a number, so the expected text is made from the same signed integer
  // form.
  EXPECT_EQ(value, std::to_string(reinterpret_cast<LONG_PTR>(controlWindow())));
  // Properties written by dispatch read back through the interface, and the other way round.
  EXPECT_EQ(invoke(551, DISPATCH_PROPERTYPUT, {number(1)}), S_OK);
  // The number 1 was written, yet the interface must give VARIANT_TRUE, which is -1; the control
  // has to convert the value and not store it as it came.
  VARIANT_BOOL silent = VARIANT_FALSE;
  browser_->get_Silent(&silent);
  EXPECT_EQ(silent, VARIANT_TRUE);
  VARIANT status = text("ready");
  EXPECT_EQ(invoke(404, DISPATCH_PROPERTYPUT, {status}), S_OK);
  VariantClear(&status);
  // The getter returns a new string that the caller has to free.
  BSTR statusText = nullptr;
  browser_->get_StatusText(&statusText);
  EXPECT_EQ(utf8Of(statusText), "ready");
  SysFreeString(statusText);
  EXPECT_EQ(invoke(208, DISPATCH_PROPERTYPUT, {number(120)}), S_OK);  // Width
  EXPECT_EQ(invoke(208, DISPATCH_PROPERTYGET, {}, &value), S_OK);
  EXPECT_EQ(value, "120");
  // PutProperty / GetProperty keep a value by name.
  VARIANT name = text("score");
  // The value is a number and not a string, and it must be found again under the same name in the
  // next call.
  EXPECT_EQ(invoke(302, DISPATCH_METHOD, {name, number(42)}), S_OK);
  EXPECT_EQ(invoke(303, DISPATCH_METHOD, {name}, &value), S_OK);
  EXPECT_EQ(value, "42");
  VariantClear(&name);
  EXPECT_EQ(invoke(501, DISPATCH_METHOD, {number(OLECMDID_REFRESH)}, &value), S_OK);  // QueryStatusWB
  EXPECT_EQ(value, std::to_string(OLECMDF_SUPPORTED | OLECMDF_ENABLED));
  EXPECT_EQ(invoke(9999, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);

  // The name is in lower case on purpose: lookup must ignore case, as late-bound callers expect.
  // The cast is there because the parameter is not const.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"navigate2")};
  DISPID id = 0;
  EXPECT_EQ(browser_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 500);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Fly")};
  // At this point id still holds 500 from the lookup before, so the next check shows that a failed
  // lookup overwrites it.
  EXPECT_EQ(browser_->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  // The headers the container gave reached BeforeNavigate2.
  ASSERT_FALSE(sink_.events.empty());
  EXPECT_EQ(sink_.events.front(), "BeforeNavigate2 http://web.test/blue headers=X-Test: 1");
}

// Runs a cancelled navigation, an HTTP error, a refused scheme and a good page through one
// control, so the list also shows that none of them spoils the next.
TEST_F(ControlTest, EventsCancelAndReportErrors) {
  WebScriptPage("http://web.test/blue", "text/html", kPage.data(), kPage.size());
  WebScriptError("http://web.test/gone", 404);
  BSTR url = bstr("http://web.test/blue");
  sink_.cancelNavigation = true;
  EXPECT_EQ(browser_->Navigate(url, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Gives a navigation that was wrongly allowed the time to go ahead before the location is
  // checked.
  pf::pumpUntilIdle();
  sink_.cancelNavigation = false;
  BSTR location = nullptr;
  browser_->get_LocationURL(&location);
  // Nothing has been loaded yet, so a cancelled first navigation must leave the location empty.
  EXPECT_EQ(utf8Of(location), "");
  SysFreeString(location);

  VARIANT gone = text("http://web.test/gone");
  // Stays set for the refused address as well. With the error page turned down, neither failure is
  // followed by DocumentComplete.
  sink_.cancelError = true;
  EXPECT_EQ(browser_->Navigate2(&gone, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_TRUE(settle());
  VariantClear(&gone);
  VARIANT ftp = text("ftp://web.test/");
  EXPECT_EQ(browser_->Navigate2(&ftp, nullptr, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&ftp);
  // No messages are pumped between the refused address and this call, yet its NavigateError is
  // expected before this BeforeNavigate2. The refusal must therefore be reported inside Navigate2.
  EXPECT_EQ(browser_->Navigate(url, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_TRUE(settle());
  SysFreeString(url);
  EXPECT_EQ(sink_.events, (std::vector<std::string>{
                              "BeforeNavigate2 http://web.test/blue headers=",
                              "BeforeNavigate2 http://web.test/gone headers=",
                              "NavigateError http://web.test/gone 404",
                              "BeforeNavigate2 ftp://web.test/ headers=",
                              "NavigateError ftp://web.test/ " + std::to_string(static_cast<LONG>(0x800C000D)),
                              "BeforeNavigate2 http://web.test/blue headers=",
                              "DocumentComplete http://web.test/blue",
                          }));
  // The page is drawn in the control's window inside the container's.
  pf::pumpUntilIdle();
  auto shown = pf::composeWindow(site_.window);
  uint32_t blue = 0, white = 0;
  // The control sits at the frame's top left corner, so the page's coordinates hold here too: 5
  // lies inside the 20 pixel block and 30 beyond it.
  shown->readColors(5, 5, 1, &blue);
  shown->readColors(30, 5, 1, &white);
  EXPECT_EQ(blue & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(white & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ControlTest, TheDocumentHostIsConsultedInOrder) {
  const std::string page = "<body style='margin:0'><a href='javascript:window.close()' "
                           "style='display:block;width:50px;height:50px'>close</a></body>";
  WebScriptPage("http://web.test/host", "text/html", page.data(), page.size());
  // Drops what SetUp recorded, such as OnInPlaceActivate, so the list below starts with the UI
  // activation.
  site_.calls.clear();
  ASSERT_EQ(object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &site_, 0, site_.window, &site_.position), S_OK);
  BSTR url = bstr("http://web.test/host");
  browser_->Navigate(url, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(url);
  ASSERT_TRUE(settle());
  EXPECT_EQ(site_.external.refs, 2u);  // the document holds the external object
  const HWND window = controlWindow();
  SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(3, 3));
  SendMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
  // The first key is left to the control and the second taken by the host. Both must be offered to
  // the host, whatever it answered before.
  site_.takeKeys = true;
  SendMessageA(window, WM_KEYDOWN, VK_F5, 0);
  pf::pumpUntilIdle();
  const std::string hostInfo = "GetHostInfo " + std::to_string(sizeof(DOCHOSTUIINFO));
  // ShowUI comes from the activation, the next two calls from loading the page and the rest from
  // input. VK_DOWN is 40 and VK_F5 is 116.
  EXPECT_EQ(site_.calls, (std::vector<std::string>{"ShowUI", hostInfo, "GetExternal", "ShowContextMenu 0",
                                                    "TranslateAccelerator 40 MSHTML",
                                                    "TranslateAccelerator 116 MSHTML"}));
  // The page's close link: the container refuses, and the window stays.
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  // Press and release are both at 10,10, inside the 50 by 50 link, so together they count as a
  // click on it.
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  pf::pumpUntilIdle();
  EXPECT_EQ(sink_.events.back(), "WindowClosing");
  EXPECT_TRUE(IsWindow(site_.window));
  // Deactivating lets go of the document's external object.
  site_.calls.clear();
  IOleInPlaceObject* inPlace = nullptr;
  browser_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
  inPlace->InPlaceDeactivate();
  inPlace->Release();
  // The user interface is hidden before the control reports that it has left its place, the
  // reverse of the order in which they were set up.
  EXPECT_EQ(site_.calls, (std::vector<std::string>{"HideUI", "OnInPlaceDeactivate"}));
  // Only the object's own reference is left. A count of 2 would mean that the document was still
  // holding on to it.
  EXPECT_EQ(site_.external.refs, 1u);
}

}  // namespace
