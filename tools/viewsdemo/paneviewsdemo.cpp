// Panekit's views over outside controls, in one window: a web view showing the demo site's page
// (served on loopback) after its loading animation, and the Flash view playing a gift prop's
// movie in its layered popup over the window's chequered background; then the browser dialog
// and the notice window. Live with a display (the movie plays again each time it has finished;
// the dialog opens when the window closes), without one PNG screenshots whose paths it prints:
// the view loading, the page, the view after an error, the dialog, the notice.
#include "DemoWebSite.h"

#include <winsock2.h>

#include "DlgBrowser.h"
#include "FlashControl.h"
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "TQService.h"
#include "WebMessage.h"
#include "WebPublicize.h"

#include "pf/user.h"
#include "../demo_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPane = 240;
constexpr int kMovieSide = 160;
constexpr UINT kWebId = 101;
constexpr char kMovie[] = "Property\\xianhua.swf";

// The owner of the Flash view: plays the movie again when it has finished, as long as it runs live.
class ReplaySink : public IFlashControlSink {
 public:
  explicit ReplaySink(CFlashControl& flash) : flash_(flash) {}
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    QUERYINTERFACE(IFlashControlSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(IFlashControlSink, Guid, dwQueryVer);
    return nullptr;
  }
  void OnEventFlashFinish() override {
    if (live) flash_.ReplayMovie();
  }
  bool live = false;

 private:
  CFlashControl& flash_;
};

// The web view in the left pane, the Flash view's background in the right one.
class PaneViewsFrame : public CWnd {
 public:
  CWebPublicize web;
  bool quitOnClose = false;  // live: closing the window ends the message loop

  BOOL create() {
    if (!CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "面板视图",
                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 80, 80, 2 * kPane + 16, kPane + 40, nullptr,
                  nullptr))
      return FALSE;
    return web.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(8, 8, kPane - 8, kPane - 8),
                      this, kWebId);
  }
  // The middle of the right pane, in screen coordinates.
  CRect movieRect() {
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    const CPoint corner(client.left + kPane + (kPane - kMovieSide) / 2, client.top + (client.Height() - kMovieSide) / 2);
    return CRect(corner, CSize(kMovieSide, kMovieSide));
  }

 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    for (int y = 0; y < client.bottom; y += 20)
      for (int x = 0; x < client.right; x += 20)
        dc.FillSolidRect(x, y, 20, 20, ((x + y) / 20) % 2 ? RGB(200, 220, 240) : RGB(240, 245, 250));
  }
  afx_msg void OnDestroy() {
    if (quitOnClose) ::PostQuitMessage(0);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaneViewsFrame, CWnd)
  ON_WM_PAINT()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// Listens on loopback and never accepts: a request to it waits for an answer that never comes.
class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(at);
    if (socket_ != INVALID_SOCKET && ::bind(socket_, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0 && ::listen(socket_, 4) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      port_ = ntohs(at.sin_port);
  }
  ~SilentServer() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    ::WSACleanup();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  unsigned short port_ = 0;
};

bool waitForStatus(CWebPublicize& view, BYTE status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (view.GetBrowserStatus() != status && std::chrono::steady_clock::now() < deadline) {
    pf::pumpUntilIdle();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return view.GetBrowserStatus() == status;
}

// Without a display: the dialog is saved once its page has completed, then closed.
std::string g_dialogShot;
bool g_dialogSaved = false;

void CALLBACK shootDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  auto* dialog = dynamic_cast<CDlgBrowser*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  if (!dialog) return;
  auto* view = static_cast<CWebPublicize*>(dialog->GetDlgItem(CDlgBrowser::IDC_WEB_PUBLICIZE));
  if (!view || view->GetBrowserStatus() != CWebPublicize::BROWSER_STATUS_FINISH) return;
  ::KillTimer(nullptr, timer);
  pf::pumpUntilIdle();
  g_dialogSaved = demo::saveScreenshot("paneviewsdemo", dialog->m_hWnd, g_dialogShot, "browser dialog");
  dialog->EndDialog(IDOK);
}

bool showNotice(const std::string& path) {
  CWebMessage notice;
  if (!notice.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 100, 100, 320, 22, nullptr, nullptr))
    return false;
  pf::pumpUntilIdle();
  const bool saved = demo::saveScreenshot("paneviewsdemo", notice.m_hWnd, path, "notice window");
  notice.DestroyWindow();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  demo::DemoWebSite site;
  if (!site.running()) {
    std::fprintf(stderr, "paneviewsdemo: cannot serve the web view's pages on loopback\n");
    return 1;
  }
  CSkinRenderManager render;
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  AfxEnableControlContainer();
  PaneViewsFrame frame;
  if (!frame.create()) return 1;
  CFlashControl flash;
  ReplaySink sink(flash);
  if (!flash.CreateControl(&frame, frame.movieRect(), &sink)) {
    std::fprintf(stderr, "paneviewsdemo: the Flash view cannot be created\n");
    return 1;
  }
  char directory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(directory, sizeof(directory));
  if (!flash.LoadMovieFile((std::string(directory) + "\\" + kMovie).c_str())) {
    std::fprintf(stderr, "paneviewsdemo: %s does not load\n", kMovie);
    return 1;
  }
  flash.ShowControl(SW_SHOWNA);
  flash.PlayMovie();

  const char* display = std::getenv("DISPLAY");
  sink.live = frame.quitOnClose = display && *display;
  if (sink.live) frame.web.Navigate(site.address("/").c_str());
  if (demo::runLiveOnDisplay()) {
    CDlgBrowser dialog;
    dialog.CreateBrowserControl("游戏规则", site.address("/rules.html").c_str(), CSize(420, 320));
    return 0;
  }
  bool saved = true;
  const HWND shown[] = {frame.m_hWnd, flash.GetSafeHwnd()};
  {
    // A server that takes the request and never answers: the view shows its loading animation.
    SilentServer silent;
    frame.web.Navigate(silent.address().c_str());
    pf::pumpUntilIdle();
    for (int i = 0; i < 6; ++i) pf::advanceClockAndPump(80);  // the animation a few steps on, the movie a few frames
    saved = demo::saveScreenPng("paneviewsdemo", {shown[0], shown[1]}, folder + "/paneviews_loading.png",
                                "web view loading") && saved;
    frame.web.GetWebBrowser()->Stop();
  }
  frame.web.Navigate(site.address("/").c_str());
  if (!waitForStatus(frame.web, CWebPublicize::BROWSER_STATUS_FINISH)) {
    std::fprintf(stderr, "paneviewsdemo: the web view's page did not complete\n");
    return 1;
  }
  pf::pumpUntilIdle();
  saved = demo::saveScreenPng("paneviewsdemo", {shown[0], shown[1]}, folder + "/paneviews.png", "web and Flash views") &&
          saved;
  frame.web.Navigate(site.address("/missing.html").c_str());
  if (waitForStatus(frame.web, CWebPublicize::BROWSER_STATUS_ERROR)) {
    pf::advanceClockAndPump(200);
    saved = demo::saveScreenshot("paneviewsdemo", frame.web.m_hWnd, folder + "/paneviews_error.png",
                                 "web view after an error") && saved;
  }
  frame.DestroyWindow();

  g_dialogShot = folder + "/browserdialog.png";
  ::SetTimer(nullptr, 0, 20, shootDialog);
  CDlgBrowser dialog;
  const INT_PTR result = dialog.CreateBrowserControl("游戏规则", site.address("/rules.html").c_str(), CSize(420, 320));
  if (!g_dialogSaved) std::fprintf(stderr, "paneviewsdemo: the browser dialog ended (%ld) before it was saved\n", static_cast<long>(result));
  saved = g_dialogSaved && showNotice(folder + "/webmessage.png") && saved;
  return saved ? 0 : 1;
}
