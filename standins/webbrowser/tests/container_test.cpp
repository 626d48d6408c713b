// The web control inside MFC's control container, as the lobby hosts it: created by class ID,
// driven with InvokeHelper and the standard dispatch IDs, its events reaching the window's event
// sink map, and a program's own sites answering the document host handler through an interface
// map. Pages come from the script table and from a server on loopback.
#include "WebBrowserControl.h"
#include "WebBrowserScript.h"

#include <afxdisp.h>
#include <afxhtml.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <wininet.h>

#include "ScriptServer.h"
#include "pf/com.h"
#include "pf/compose.h"
#include "pf/user.h"
#include "pump_until.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// The same number goes to CreateControl and to each ON_EVENT entry. MFC picks a handler by control
// ID and dispatch ID together, so if the two drift apart the events stop arriving and no error is
// raised.
constexpr UINT kBrowserId = 100;
// IWebBrowser2's dispatch IDs as a class wrapper calls them.
constexpr DISPID kNavigate = 104, kStop = 106, kLocationName = 210, kLocationURL = 211, kBusy = 212,
                 kSilent = 551, kReadyState = -525;

// What the sites were asked, in call order. It is global because MFC creates the site through the
// control container manager and the tests never hold a pointer to it. SetUp empties it.
std::vector<std::string> g_hostCalls;

// The page's external object, as the lobby gives its pages one.
webtest::CountedExternal g_external;

// A site with the document host handler in its interface map, answering as the lobby's does.
class HostSite : public COleControlSite {
 public:
  // The container passes itself in and the base class keeps the tie to it; the site adds only the
  // extra interface.
  explicit HostSite(COleControlContainer* container) : COleControlSite(container) {}

 protected:
  // The part macros declare a nested object, XDocHostUIHandler, embedded in the site. It has its
  // own vtable but no reference count, so its IUnknown methods must be forwarded to the site.
  DECLARE_INTERFACE_MAP()
  BEGIN_INTERFACE_PART(DocHostUIHandler, IDocHostUIHandler)
    STDMETHOD(ShowContextMenu)(DWORD, POINT*, IUnknown*, IDispatch*) override;
    STDMETHOD(GetHostInfo)(DOCHOSTUIINFO*) override;
    STDMETHOD(ShowUI)(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override;
    STDMETHOD(HideUI)() override;
    STDMETHOD(UpdateUI)() override;
    STDMETHOD(EnableModeless)(BOOL) override;
    STDMETHOD(OnDocWindowActivate)(BOOL) override;
    STDMETHOD(OnFrameWindowActivate)(BOOL) override;
    STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override;
    STDMETHOD(TranslateAccelerator)(LPMSG, const GUID*, DWORD) override;
    STDMETHOD(GetOptionKeyPath)(LPOLESTR*, DWORD) override;
    STDMETHOD(GetDropTarget)(IDropTarget*, IDropTarget**) override;
    STDMETHOD(GetExternal)(IDispatch**) override;
    STDMETHOD(TranslateUrl)(DWORD, OLECHAR*, OLECHAR**) override;
    STDMETHOD(FilterDataObject)(IDataObject*, IDataObject**) override;
  END_INTERFACE_PART(DocHostUIHandler)
};

// Naming COleControlSite as the base map keeps the interfaces MFC's own site answers reachable;
// the one entry below adds to them.
BEGIN_INTERFACE_MAP(HostSite, COleControlSite)
  INTERFACE_PART(HostSite, IID_IDocHostUIHandler, DocHostUIHandler)
END_INTERFACE_MAP()

STDMETHODIMP_(ULONG) HostSite::XDocHostUIHandler::AddRef() {
  // The prologue works out pThis by subtracting the nested member's offset from its own address.
  // Without it, the method would have only the embedded part and no way to reach the site.
  METHOD_PROLOGUE_EX_(HostSite, DocHostUIHandler)
  return pThis->ExternalAddRef();
}
// References taken through the handler are counted on the site, so the part and the site live and
// die together.
STDMETHODIMP_(ULONG) HostSite::XDocHostUIHandler::Release() {
  METHOD_PROLOGUE_EX_(HostSite, DocHostUIHandler)
  return pThis->ExternalRelease();
}
// Queries go back to the site's full interface map, so a caller holding the handler can reach the
// other site interfaces, as COM identity requires.
STDMETHODIMP HostSite::XDocHostUIHandler::QueryInterface(REFIID iid, LPVOID* ppvObj) {
  METHOD_PROLOGUE_EX_(HostSite, DocHostUIHandler)
  return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
// S_OK tells the control that the host has dealt with the menu, so the control shows none of its
// own and the test cannot get stuck in a menu loop.
STDMETHODIMP HostSite::XDocHostUIHandler::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  g_hostCalls.push_back("ShowContextMenu");
  return S_OK;
}
STDMETHODIMP HostSite::XDocHostUIHandler::GetHostInfo(DOCHOSTUIINFO* info) {
  g_hostCalls.push_back("GetHostInfo");
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}
// The expected list in the host test has no ShowUI entry, so recording the call here makes an
// unexpected one fail that comparison.
STDMETHODIMP HostSite::XDocHostUIHandler::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                                 IOleInPlaceFrame*, IOleInPlaceUIWindow*) {
  g_hostCalls.push_back("ShowUI");
  return S_OK;
}
STDMETHODIMP HostSite::XDocHostUIHandler::HideUI() { return S_OK; }
STDMETHODIMP HostSite::XDocHostUIHandler::UpdateUI() { return S_OK; }
STDMETHODIMP HostSite::XDocHostUIHandler::EnableModeless(BOOL) { return E_NOTIMPL; }
STDMETHODIMP HostSite::XDocHostUIHandler::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP HostSite::XDocHostUIHandler::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP HostSite::XDocHostUIHandler::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }
// The key code is recorded and S_FALSE returned, which means the host did not take the key and the
// control may handle it.
STDMETHODIMP HostSite::XDocHostUIHandler::TranslateAccelerator(LPMSG msg, const GUID*, DWORD) {
  g_hostCalls.push_back("TranslateAccelerator " + std::to_string(msg->wParam));
  return S_FALSE;
}
STDMETHODIMP HostSite::XDocHostUIHandler::GetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }
STDMETHODIMP HostSite::XDocHostUIHandler::GetDropTarget(IDropTarget*, IDropTarget**) { return E_NOTIMPL; }
// The pointer handed out carries its own reference, which the caller must release. The host test
// watches this count to see when the document lets go.
STDMETHODIMP HostSite::XDocHostUIHandler::GetExternal(IDispatch** ppDispatch) {
  g_hostCalls.push_back("GetExternal");
  *ppDispatch = &g_external;
  g_external.AddRef();
  return S_OK;
}
STDMETHODIMP HostSite::XDocHostUIHandler::TranslateUrl(DWORD, OLECHAR*, OLECHAR**) { return E_NOTIMPL; }
STDMETHODIMP HostSite::XDocHostUIHandler::FilterDataObject(IDataObject*, IDataObject**) { return E_NOTIMPL; }

// MFC asks the manager for a site for each control it creates, so overriding this one method puts
// a HostSite under the browser. The container takes over the new object.
class HostOccManager : public COccManager {
 public:
  COleControlSite* CreateSite(COleControlContainer* container) override { return new HostSite(container); }
};

// Follows by-reference variants down to the value itself, through as many levels as there are. A
// null pointer comes back as null, so callers must check.
const VARIANT* valueOf(const VARIANT* v) {
  while (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  return v;
}
// Null and anything other than a string give an empty string, so a wrongly typed URL shows up as a
// mismatch in the event list and not as a crash.
std::string textOf(const VARIANT* v) {
  v = valueOf(v);
  return v && v->vt == VT_BSTR ? pf::ansiFromBstr(v->bstrVal) : std::string();
}

// The window holding the browser, with the events the lobby's views sink.
class BrowserHost : public CWnd {
 public:
  // One line for each event, in the order they arrive. The tests compare the whole list, wait for
  // it to reach a size, or look at its last entry.
  std::vector<std::string> events;
  // Read at the moment BeforeNavigate2 arrives, so it must be set before the navigation starts.
  bool cancelNext = false;
  bool cancelClosing = true;
  // When set, this window is destroyed from inside the DocumentComplete handler, while the control
  // is still in the middle of raising the event.
  CWnd* destroyOnComplete = nullptr;

  // A popup without borders, the same 160 by 100 as the control, so a point in the control has the
  // same coordinates in the host window.
  BOOL create() {
    return CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 160, 100, nullptr, nullptr);
  }

 protected:
  afx_msg void OnBeforeNavigate2(LPDISPATCH, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*, BOOL* cancel) {
    // The URL is recorded before the answer is given, so a cancelled navigation still leaves its
    // line in the list.
    events.push_back("BeforeNavigate2 " + textOf(url));
    *cancel = cancelNext;
  }
  afx_msg void OnDocumentComplete(LPDISPATCH, VARIANT* url) {
    events.push_back("DocumentComplete " + textOf(url));
    // The event is recorded first, and nothing in the handler touches the control after it is
    // destroyed.
    if (destroyOnComplete) destroyOnComplete->DestroyWindow();
  }
  // Setting cancel to TRUE turns down the control's error page. That is why the expected lists
  // have no DocumentComplete after a NavigateError.
  afx_msg void OnNavigateError(LPDISPATCH, VARIANT* url, VARIANT*, VARIANT* status, BOOL* cancel) {
    events.push_back("NavigateError " + textOf(url) + " " + std::to_string(valueOf(status)->lVal));
    *cancel = TRUE;
  }
  afx_msg void OnWindowClosing(BOOL child, BOOL* cancel) {
    events.push_back(std::string("WindowClosing ") + (child ? "child" : "top"));
    *cancel = cancelClosing;
  }
  DECLARE_EVENTSINK_MAP()
};

// Each VTS list tells MFC how to unpack the event's arguments, so it must match the handler's
// parameters in number, order and type. A mismatch is not caught by the compiler.
BEGIN_EVENTSINK_MAP(BrowserHost, CWnd)
  ON_EVENT(BrowserHost, kBrowserId, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2,
           VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
  ON_EVENT(BrowserHost, kBrowserId, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
  ON_EVENT(BrowserHost, kBrowserId, DISPID_NAVIGATEERROR, OnNavigateError,
           VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
  ON_EVENT(BrowserHost, kBrowserId, DISPID_WINDOWCLOSING, OnWindowClosing, VTS_BOOL VTS_PBOOL)
END_EVENTSINK_MAP()

class WebContainer : public testing::Test {
 protected:
  // The order matters: the call list is emptied before the control exists, so that calls made
  // during creation are kept, and the manager is installed before CreateControl, which asks it for
  // the site.
  void SetUp() override {
    g_hostCalls.clear();
    AfxEnableControlContainer(&occ_);
    ASSERT_TRUE(host_.create());
    ASSERT_TRUE(browser_.CreateControl(CLSID_WebBrowser, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 100), &host_,
                                       kBrowserId));
  }
  // Destroying the host takes the child control and its site with it while occ_ is still
  // installed. The default manager is then put back, because occ_ dies with the fixture and MFC
  // would be left with a dangling pointer.
  void TearDown() override {
    host_.DestroyWindow();
    AfxEnableControlContainer();
    WebScriptClear();
  }
  // Navigate(URL, Flags, TargetFrameName, PostData, Headers) with the optional ones empty.
  void navigate(const std::string& url) {
    // One empty variant serves all four optional arguments, since they are passed by reference and
    // carry no value.
    COleVariant none;
    browser_.InvokeHelper(kNavigate, DISPATCH_METHOD, VT_EMPTY, nullptr,
                          VTS_BSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT, url.c_str(), &none, &none,
                          &none, &none);
  }
  // Pumps messages until the control says it is no longer busy. The value starts as TRUE on each
  // pass, so a failed read counts as still busy and does not end the wait early.
  bool settle() {
    return tq::PumpUntil([&] {
      BOOL busy = TRUE;
      browser_.GetProperty(kBusy, VT_BOOL, &busy);
      return !busy;
    });
  }
  // Waiting paints are handled first, then the composed window is read. The mask drops the top
  // byte and leaves 0xRRGGBB, so #ff8000 reads as 0xFF8000.
  uint32_t pixel(int x, int y) {
    pf::pumpUntilIdle();
    uint32_t c = 0;
    pf::composeWindow(host_.m_hWnd)->readColors(x, y, 1, &c);
    return c & 0xFFFFFF;
  }

  // Declared before the windows so that it is destroyed after them, since members are destroyed in
  // reverse order.
  HostOccManager occ_;
  BrowserHost host_;
  CWnd browser_;
};

// Takes one page through properties, events and pixels, then shows that a cancelled and a refused
// navigation leave it in place.
TEST_F(WebContainer, DrivenByDispatchIdsWithItsEventsInTheSinkMap) {
  const std::string page = "<html><head><title>Green</title></head><body style='margin:0'>"
                           "<div style='width:30px;height:30px;background:#00ff00'></div></body></html>";
  WebScriptPage("http://web.test/green", "text/html", page.data(), page.size());
  EXPECT_EQ(::GetParent(browser_.m_hWnd), host_.m_hWnd);
  // Written and read back by the same dispatch ID, which shows that the value is kept by the
  // control and converts to BOOL both ways.
  browser_.SetProperty(kSilent, VT_BOOL, TRUE);
  BOOL silent = FALSE;
  browser_.GetProperty(kSilent, VT_BOOL, &silent);
  EXPECT_TRUE(silent);

  navigate("http://web.test/green");
  ASSERT_TRUE(settle());
  CString location, name;
  browser_.GetProperty(kLocationURL, VT_BSTR, &location);
  browser_.GetProperty(kLocationName, VT_BSTR, &name);
  LONG state = 0;
  browser_.GetProperty(kReadyState, VT_I4, &state);
  EXPECT_STREQ(location, "http://web.test/green");
  EXPECT_STREQ(name, "Green");
  EXPECT_EQ(state, READYSTATE_COMPLETE);
  // The green block is 30 pixels wide from the left edge with no margin, so x=5 lies inside it and
  // x=40 on the white page.
  EXPECT_EQ(pixel(5, 5), 0x00FF00u);
  EXPECT_EQ(pixel(40, 5), 0xFFFFFFu);

  // Cancelled in BeforeNavigate2: nothing else happens. A non-web address: NavigateError.
  host_.cancelNext = true;
  // The flag is cleared straight after the call, with no messages pumped between. The test
  // therefore depends on BeforeNavigate2 being raised inside Navigate; a later event would find
  // the flag already false and load the page again.
  navigate("http://web.test/green");
  host_.cancelNext = false;
  navigate("mailto:someone@web.test");
  browser_.InvokeHelper(kStop, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
  pf::pumpUntilIdle();
  // The status is a signed 32-bit number, so 0x800C000D prints as -2146697203. The cast gives the
  // expected text the same sign. Only the first navigation has a DocumentComplete.
  EXPECT_EQ(host_.events, (std::vector<std::string>{
                              "BeforeNavigate2 http://web.test/green", "DocumentComplete http://web.test/green",
                              "BeforeNavigate2 http://web.test/green", "BeforeNavigate2 mailto:someone@web.test",
                              "NavigateError mailto:someone@web.test " + std::to_string(static_cast<LONG>(0x800C000D)),
                          }));
  // The page still shows: the refused navigation changed nothing.
  browser_.GetProperty(kLocationURL, VT_BSTR, &location);
  EXPECT_STREQ(location, "http://web.test/green");
}

TEST_F(WebContainer, TheProgramsSiteIsTheDocumentHost) {
  const std::string page = "<body style='margin:0'><a href='javascript:window.close()' "
                           "style='display:block;width:50px;height:50px'>x</a></body>";
  WebScriptPage("http://web.test/host", "text/html", page.data(), page.size());
  navigate("http://web.test/host");
  ASSERT_TRUE(settle());
  // One reference is the object's own and one is held by the loaded page, so the count is 2 while
  // the page is shown.
  EXPECT_EQ(g_external.refs, 2u);
  ::SendMessageA(browser_.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(browser_.m_hWnd), MAKELPARAM(2, 2));
  ::SendMessageA(browser_.m_hWnd, WM_KEYDOWN, VK_NEXT, 0);
  // VK_NEXT is 34. The list was last emptied before the control was created, so it covers creation
  // as well as loading and input.
  EXPECT_EQ(g_hostCalls, (std::vector<std::string>{"GetHostInfo", "GetHostInfo", "GetExternal", "ShowContextMenu",
                                                   "TranslateAccelerator 34"}));
  // The close the page asks for is refused by the host window, which stays.
  ::SendMessageA(browser_.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  ::SendMessageA(browser_.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  pf::pumpUntilIdle();
  // The click at 10,10 falls on the 50 by 50 link, whose script closes the window. The child flag
  // is false, because the page is not in a window opened by script.
  EXPECT_EQ(host_.events.back(), "WindowClosing top");
  EXPECT_TRUE(::IsWindow(host_.m_hWnd));
  // Destroying the browser lets go of the page's external object.
  browser_.DestroyWindow();
  EXPECT_EQ(g_external.refs, 1u);
}

// A handler may destroy the control that told it the page is complete; the pictures still
// on their way are dropped.
TEST_F(WebContainer, AHandlerMayDestroyTheControlThatSentTheEvent) {
  const std::string page = "<body><img src='late.bmp'><img src='other.bmp'></body>";
  WebScriptPage("http://web.test/gone", "text/html", page.data(), page.size());
  WebScriptError("http://web.test/late.bmp", 404);
  WebScriptError("http://web.test/other.bmp", 404);
  // Must be set before navigating, as the handler reads it when the event arrives.
  host_.destroyOnComplete = &browser_;
  navigate("http://web.test/gone");
  // The wait is on the window handle and not on settle(), because a destroyed control can no
  // longer be asked whether it is busy. MFC clears m_hWnd when the window goes.
  ASSERT_TRUE(tq::PumpUntil([&] { return browser_.m_hWnd == nullptr; }));
  // Lets anything still queued for the pictures run after the control has gone; work that still
  // reached for the control would fail here.
  pf::pumpUntilIdle();
  EXPECT_EQ(host_.events.back(), "DocumentComplete http://web.test/gone");
  // The container must have dropped its site as well, or it would keep an entry for a control that
  // no longer exists.
  EXPECT_EQ(host_.m_pCtrlCont->FindItem(kBrowserId), nullptr);
}

// A page from a server on loopback, drawn in the host window; the cookie it sets and the one
// the program set come back with the next request.
TEST_F(WebContainer, ARealPageOnLoopbackAndItsCookie) {
  // Guards heads, which the server's handler fills while the test is pumping messages.
  std::mutex lock;
  std::vector<std::string> heads;
  script::Server server(
      [&](script::Connection& c) {
        const std::string head = c.ReadHead();
        {
          std::lock_guard<std::mutex> hold(lock);
          heads.push_back(head);
        }
        const std::string body = "<html><head><title>Served</title><style>#bar{height:12px;background:#ff8000}"
                                 "</style></head><body style='margin:4px'><div id=bar></div></body></html>";
        // The length is taken from the body, so the two stay in step when the page is edited.
        // Connection: close makes the second navigation open a new connection, the second the
        // server is told to expect.
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nSet-Cookie: seen=1; Path=/\r\n"
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      },
      2);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  // Set before the first navigation, so the first request must already carry it. The server's own
  // cookie can appear only from the second request on.
  ASSERT_TRUE(InternetSetCookie(base.c_str(), "Accounts", "player"));
  navigate(base + "/page");
  // Each navigation adds two events, BeforeNavigate2 and DocumentComplete, so the list holds 2
  // after the first page and 4 after the second.
  ASSERT_TRUE(tq::PumpUntil([&] { return host_.events.size() == 2; }));
  EXPECT_EQ(host_.events.back(), "DocumentComplete " + base + "/page");
  // With a 4 pixel margin and a height of 12, the bar covers rows 4 to 15. These points test its
  // first pixel, its last row near the right end, the margin, and the row just below at 16.
  EXPECT_EQ(pixel(4, 4), 0xFF8000u);
  EXPECT_EQ(pixel(150, 15), 0xFF8000u);
  EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
  EXPECT_EQ(pixel(4, 16), 0xFFFFFFu);
  navigate(base + "/again");
  ASSERT_TRUE(tq::PumpUntil([&] { return host_.events.size() == 4; }));
  // Join comes before heads is read, so the handler has finished with it and no lock is needed.
  server.Join();
  ASSERT_EQ(heads.size(), 2u);
  // The line end is part of the match, so the first request must carry this cookie and no other
  // after it. The second must send both in a single header, the program's first.
  EXPECT_NE(heads[0].find("Cookie: Accounts=player\r\n"), std::string::npos) << heads[0];
  EXPECT_NE(heads[1].find("Cookie: Accounts=player; seen=1\r\n"), std::string::npos) << heads[1];
}

// The MFC HTML view over the real control: a form posted with its headers to a loopback
// server, the view's virtual functions told of the navigation, and a refused address.
class RecordingHtmlView : public CHtmlView {
 public:
  std::vector<std::string> events;
  // CHtmlView has already unpacked the event's variants. The posted size and the headers are
  // recorded to show that both reach the virtual function.
  void OnBeforeNavigate2(LPCTSTR url, DWORD, LPCTSTR, CByteArray& posted, LPCTSTR headers, BOOL*) override {
    events.push_back(std::string("BeforeNavigate2 ") + url + " posted=" + std::to_string(posted.GetSize()) +
                     " headers=" + headers);
  }
  void OnDocumentComplete(LPCTSTR url) override { events.push_back(std::string("DocumentComplete ") + url); }
  // The view delivers the status as a DWORD; casting it to LONG prints the same negative number as
  // the event sink tests expect.
  void OnNavigateError(LPCTSTR url, LPCTSTR, DWORD status, BOOL* cancel) override {
    events.push_back(std::string("NavigateError ") + url + " " + std::to_string(static_cast<LONG>(status)));
    *cancel = TRUE;
  }
};

TEST(HtmlViewOverTheWebControl, PostsAFormAndReportsItsNavigations) {
  std::string head, body;
  script::Server server(
      [&](script::Connection& c) {
        head = c.ReadHead();
        // Exactly 7 bytes are read, the length of the form text. Asking for more would leave the
        // server waiting for data that never comes.
        body = c.ReadBytes(7);
        const std::string page = "<title>Posted</title>";
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
               "\r\nConnection: close\r\n\r\n" + page);
      },
      1);
  AfxEnableControlContainer();
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr));
  RecordingHtmlView view;
  ASSERT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 80), &frame, 200));
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/form";
  const char form[] = "a=1&b=2";
  // The length is given as 7, without the terminating null, which would otherwise be sent as an
  // eighth byte. The cast is needed because the parameter is not const, and the headers must end
  // with a line break.
  view.Navigate(url.c_str(), 0, nullptr, "Content-Type: application/x-www-form-urlencoded\r\n",
                const_cast<char*>(form), 7);
  ASSERT_TRUE(tq::PumpUntil([&] { return view.events.size() == 2; }));
  server.Join();
  EXPECT_EQ(view.GetLocationName(), CString("Posted"));
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // request begins with POST and the right path.
  EXPECT_EQ(head.rfind("POST /form ", 0), 0u) << head;
  EXPECT_NE(head.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
  EXPECT_EQ(body, "a=1&b=2");
  view.Navigate("ftp://127.0.0.1/file");
  pf::pumpUntilIdle();
  EXPECT_EQ(view.events, (std::vector<std::string>{
                             "BeforeNavigate2 " + url + " posted=7 headers=Content-Type: application/x-www-form-urlencoded\r\n",
                             "DocumentComplete " + url,
                             "BeforeNavigate2 ftp://127.0.0.1/file posted=0 headers=",
                             "NavigateError ftp://127.0.0.1/file " + std::to_string(static_cast<LONG>(0x800C000D)),
                         }));
  // The refused address must not replace the location of the page on show.
  EXPECT_EQ(view.GetLocationURL(), CString(url.c_str()));
  frame.DestroyWindow();
  AfxEnableControlContainer();
}

}  // namespace
