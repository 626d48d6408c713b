// Shows the web control in MFC's control container: a window whose web view shows a page the
// demo serves on loopback (a style sheet, a picture, a table, the cookies the program set as
// the lobby does, and a link to a second page). With a display it runs live (the title follows
// the page; links are followed on click); without one it saves the page as a PNG screenshot
// and prints its path.
#include "DemoWebSite.h"
#include "WebBrowserControl.h"

#include <afxdisp.h>
#include <exdispid.h>
#include <wininet.h>

#include "pf/com.h"
#include "pf/user.h"
#include "../demo_window.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr UINT kBrowserId = 100;
constexpr DISPID kNavigate = 104;
constexpr int kWidth = 420, kHeight = 300;

class WebDemoFrame : public CWnd {
 public:
  int completes = 0;
  bool failed = false;

  BOOL create() {
    return CreateEx(0, AfxRegisterWndClass(0), "网页视图", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, kWidth, kHeight,
                    nullptr, nullptr);
  }
  BOOL createBrowser() {
    CRect client;
    GetClientRect(&client);
    return browser.CreateControl(CLSID_WebBrowser, "", WS_CHILD | WS_VISIBLE, client, this, kBrowserId);
  }
  void navigate(const std::string& url) {
    COleVariant none;
    browser.InvokeHelper(kNavigate, DISPATCH_METHOD, VT_EMPTY, nullptr,
                         VTS_BSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT, url.c_str(), &none, &none,
                         &none, &none);
  }

  CWnd browser;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (browser.m_hWnd) browser.MoveWindow(0, 0, cx, cy);
  }
  afx_msg void OnDestroy() {
    CWnd::OnDestroy();
    PostQuitMessage(0);
  }
  afx_msg void OnDocumentComplete(LPDISPATCH, VARIANT*) {
    ++completes;
    CString title;
    browser.GetProperty(210, VT_BSTR, &title);  // LocationName
    SetWindowText(title);
  }
  afx_msg void OnNavigateError(LPDISPATCH, VARIANT* url, VARIANT*, VARIANT*, BOOL*) {
    failed = true;
    std::fprintf(stderr, "webdemo: the page could not be shown\n");
  }
  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};

BEGIN_MESSAGE_MAP(WebDemoFrame, CWnd)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(WebDemoFrame, CWnd)
  ON_EVENT(WebDemoFrame, kBrowserId, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
  ON_EVENT(WebDemoFrame, kBrowserId, DISPID_NAVIGATEERROR, OnNavigateError,
           VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

bool pumpUntil(const WebDemoFrame& frame, int completes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frame.completes < completes && !frame.failed) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pf::pumpUntilIdle();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  pf::pumpUntilIdle();
  return !frame.failed;
}

}  // namespace

int main(int argc, char** argv) {
  webdemo::DemoWebSite site;
  if (!site.running()) {
    std::fprintf(stderr, "webdemo: cannot serve the demo's pages on loopback\n");
    return 1;
  }
  // The session cookies the lobby writes after logon, which the page shows back.
  const std::string home = site.address("/");
  InternetSetCookie(home.c_str(), "UserID", "10001");
  InternetSetCookie(home.c_str(), "Accounts", "demo");

  AfxEnableControlContainer();
  WebDemoFrame frame;
  if (!frame.create() || !frame.createBrowser()) {
    std::fprintf(stderr, "webdemo: cannot create the web control\n");
    return 1;
  }
  frame.navigate(home);
  if (demo::runLiveOnDisplay()) return 0;
  if (!pumpUntil(frame, 1)) {
    std::fprintf(stderr, "webdemo: the page did not complete\n");
    return 1;
  }
  const std::string path = argc > 1 ? argv[1] : "webview.png";
  const bool saved = demo::saveScreenshot("webdemo", frame.m_hWnd, path, "web view");
  frame.DestroyWindow();
  return saved ? 0 : 1;
}
