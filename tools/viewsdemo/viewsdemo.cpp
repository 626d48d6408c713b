// The views that host outside controls, side by side in one window: a prop movie played by the
// movie control, windowless and transparent over the window's own background, and an HTML view
// whose web control shows a page the demo serves on loopback (with the session cookies the
// program set, as the lobby does). Live with a display (the movie loops, links are followed),
// without one a PNG screenshot whose path it prints.
#include <afxdisp.h>
#include <afxhtml.h>
#include <wininet.h>

#include <ShockwaveFlash.h>

#include "DemoWebSite.h"
#include "pf/user.h"
#include "../demo_window.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr UINT kMovieId = 100;
constexpr UINT kWebId = 101;
constexpr int kPane = 200;        // the movie fills one square pane of the window
constexpr int kMovieSide = 160;
constexpr int kWebWidth = 420;    // the web view the pane beside it
constexpr char kMovie[] = "Property/xianhua.swf";

// The web view, telling when its page is complete or failed.
class DemoHtmlView : public CHtmlView {
 public:
  int completes = 0;
  bool failed = false;

  void OnDocumentComplete(LPCTSTR) override {
    ++completes;
    if (CWnd* frame = GetParent()) frame->SetWindowText(GetLocationName());
  }
  void OnNavigateError(LPCTSTR url, LPCTSTR, DWORD status, BOOL*) override {
    failed = true;
    std::fprintf(stderr, "viewsdemo: %s could not be shown (%08lX)\n", url, static_cast<unsigned long>(status));
  }
};

// The window the views sit in; its background is a chequer so that the movie's transparent
// parts show.
class ViewsFrame : public CWnd {
 public:
  CWnd movie;
  DemoHtmlView web;

  BOOL create() {
    if (!CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "控件视图",
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 80, 80, kPane + kWebWidth + 16, 300 + 40,
                  nullptr, nullptr))
      return FALSE;
    CRect client;
    GetClientRect(&client);
    if (!web.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(kPane, 0, client.right, client.bottom), this, kWebId)) {
      std::fprintf(stderr, "viewsdemo: the web control cannot be created\n");
      return FALSE;
    }
    const int inset = (kPane - kMovieSide) / 2;
    if (!movie.CreateControl(CLSID_ShockwaveFlash, "", WS_CHILD | WS_VISIBLE,
                             CRect(inset, inset, inset + kMovieSide, inset + kMovieSide), this, kMovieId)) {
      std::fprintf(stderr, "viewsdemo: the movie control cannot be created\n");
      return FALSE;
    }
    movie.SetProperty(DISPID_FLASH_WMODE, VT_BSTR, "Transparent");
    movie.InvokeHelper(DISPID_FLASH_LOADMOVIE, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_BSTR, 0, kMovie);
    return TRUE;
  }

 protected:
  afx_msg void OnPaint() {
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    for (int y = 0; y < client.bottom; y += 20)
      for (int x = 0; x < client.right; x += 20) {
        const RECT cell{x, y, x + 20, y + 20};
        HBRUSH brush = ::CreateSolidBrush(((x + y) / 20) % 2 ? RGB(200, 220, 240) : RGB(240, 245, 250));
        ::FillRect(hdc, &cell, brush);
        ::DeleteObject(brush);
      }
    ::EndPaint(m_hWnd, &ps);
  }
  afx_msg void OnDestroy() { ::PostQuitMessage(0); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ViewsFrame, CWnd)
  ON_WM_PAINT()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// Until the web view's page is complete (its fetches take real time), at most 20 s.
bool waitForPage(const DemoHtmlView& web) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (web.completes == 0 && !web.failed && std::chrono::steady_clock::now() < deadline) {
    pf::pumpUntilIdle();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return web.completes > 0;
}

}  // namespace

int main(int argc, char** argv) {
  demo::DemoWebSite site;
  if (!site.running()) {
    std::fprintf(stderr, "viewsdemo: cannot serve the web view's pages on loopback\n");
    return 1;
  }
  const std::string home = site.address("/");
  InternetSetCookie(home.c_str(), "UserID", "10001");
  InternetSetCookie(home.c_str(), "Accounts", "demo");
  AfxEnableControlContainer();
  ViewsFrame frame;
  try {
    if (!frame.create()) return 1;
  } catch (COleDispatchException* e) {
    std::fprintf(stderr, "viewsdemo: %s: %s\n", kMovie, e->m_strDescription.GetString());
    e->Delete();
    return 1;
  }
  frame.web.Navigate(home.c_str());
  if (demo::runLiveOnDisplay()) return 0;
  if (!waitForPage(frame.web)) {
    std::fprintf(stderr, "viewsdemo: the web view's page did not complete\n");
    return 1;
  }
  // A few frames into the movie.
  for (int i = 0; i < 6; ++i) pf::advanceClockAndPump(80);
  pf::pumpUntilIdle();
  const std::string path = argc > 1 ? argv[1] : "views.png";
  if (!demo::saveScreenshot("viewsdemo", frame.m_hWnd, path, "views")) return 1;
  frame.DestroyWindow();
  return 0;
}
