// The non-client area: the client rectangle and hit codes of the frame styles, moving a
// window by its caption and sizing it by its border with the mouse, WM_GETMINMAXINFO's
// limits, maximising into the work area.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pf/user.h"

namespace {

std::vector<UINT> g_log;
bool g_postCaptionDrag = false;  // a click in the client area drags the window, as skinned dialogs do
MINMAXINFO g_limits{};           // non-zero fields replace the defaults
std::vector<MSG> g_dragInput;    // injected once the move loop runs
bool g_escapeDrag = false;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_log.push_back(msg);
  // The user moves the mouse once the drag has started.
  if (msg == WM_ENTERSIZEMOVE) {
    for (const MSG& m : g_dragInput) pf::injectMouse(m.message, m.pt, m.wParam);
    if (g_escapeDrag) pf::injectKey(VK_ESCAPE, true);
    g_dragInput.clear();
  }
  if (msg == WM_LBUTTONDOWN && g_postCaptionDrag) {
    PostMessage(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, lParam);  // the client point, as the callers pass it
    return 0;
  }
  if (msg == WM_GETMINMAXINFO) {
    auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
    if (g_limits.ptMinTrackSize.x) mmi->ptMinTrackSize = g_limits.ptMinTrackSize;
    if (g_limits.ptMaxTrackSize.x) mmi->ptMaxTrackSize = g_limits.ptMaxTrackSize;
    if (g_limits.ptMaxSize.x) mmi->ptMaxSize = g_limits.ptMaxSize;
    if (g_limits.ptMaxSize.x) mmi->ptMaxPosition = g_limits.ptMaxPosition;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool logged(UINT msg) { return std::find(g_log.begin(), g_log.end(), msg) != g_log.end(); }

class NonClient : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_postCaptionDrag = false;
    g_limits = MINMAXINFO{};
    g_dragInput.clear();
    g_escapeDrag = false;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TqFrame";
    RegisterClassEx(&wc);
  }
  void TearDown() override {
    for (HWND w : made_) DestroyWindow(w);
    UnregisterClass("TqFrame", nullptr);
  }
  HWND create(DWORD style, DWORD exStyle = 0, RECT r = {100, 100, 400, 300}) {
    HWND w = CreateWindowEx(exStyle, "TqFrame", "", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(w);
    pf::pumpUntilIdle();
    return w;
  }
  static RECT windowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  std::vector<HWND> made_;
};

// Presses the left button at `from` and, once the move or size loop runs (the mouse is then
// captured), moves it to `to` and lets go.
void drag(POINT from, POINT to) {
  g_dragInput = {MSG{nullptr, WM_MOUSEMOVE, MK_LBUTTON, 0, 0, to}, MSG{nullptr, WM_LBUTTONUP, 0, 0, 0, to}};
  pf::injectMouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
  pf::pumpUntilIdle();
  g_dragInput.clear();
}

LRESULT hitAt(HWND w, int x, int y) { return SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)); }

TEST_F(NonClient, ClientRectangleFollowsTheFrameStyles) {
  struct Case {
    DWORD style, exStyle;
    LONG width, height;
  };
  const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  for (const Case& c : std::vector<Case>{
           {WS_POPUP, 0, 300, 200},
           {WS_POPUP | WS_BORDER, 0, 298, 198},
           {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, 294, 194},
           {WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, 0, 300 - 2 * frame, 200 - 2 * frame - caption},
       }) {
    HWND w = create(c.style, c.exStyle);
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, c.width) << std::hex << c.style;
    EXPECT_EQ(client.bottom, c.height) << std::hex << c.style;
  }
}

TEST_F(NonClient, DefaultHitCodes) {
  HWND w = create(WS_OVERLAPPEDWINDOW);  // 100,100 - 400,300; frame 4, caption 19, buttons 18
  struct Case {
    int x, y;
    LRESULT hit;
  };
  for (const Case& c : std::vector<Case>{
           {50, 50, HTNOWHERE},      {250, 200, HTCLIENT},     {101, 200, HTLEFT},        {398, 200, HTRIGHT},
           {250, 101, HTTOP},        {250, 298, HTBOTTOM},     {101, 101, HTTOPLEFT},     {398, 101, HTTOPRIGHT},
           {101, 298, HTBOTTOMLEFT}, {398, 298, HTBOTTOMRIGHT}, {110, 101, HTTOPLEFT},    {101, 290, HTBOTTOMLEFT},
           {250, 110, HTCAPTION},    {106, 110, HTSYSMENU},    {390, 110, HTCLOSE},       {370, 110, HTMAXBUTTON},
           {350, 110, HTMINBUTTON},
       }) {
    EXPECT_EQ(hitAt(w, c.x, c.y), c.hit) << c.x << "," << c.y;
  }
  HWND bordered = create(WS_POPUP | WS_BORDER, 0, {500, 100, 600, 200});
  EXPECT_EQ(hitAt(bordered, 500, 150), HTBORDER);
  EXPECT_EQ(hitAt(bordered, 550, 150), HTCLIENT);
  // Outside the window region nothing of the window is hit.
  SetWindowRgn(bordered, CreateEllipticRgn(0, 0, 100, 100), FALSE);
  EXPECT_EQ(hitAt(bordered, 502, 102), HTNOWHERE);
  EXPECT_EQ(hitAt(bordered, 550, 150), HTCLIENT);
}

TEST_F(NonClient, CaptionDragMovesTheWindowByTheMouseDelta) {
  HWND w = create(WS_OVERLAPPED | WS_CAPTION);
  pf::injectMouse(WM_LBUTTONDOWN, {200, 110}, MK_LBUTTON);  // on the caption
  pf::injectMouse(WM_MOUSEMOVE, {230, 130}, MK_LBUTTON);
  pf::injectMouse(WM_MOUSEMOVE, {260, 150}, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, {260, 150});
  pf::pumpUntilIdle();
  RECT r = windowRect(w);
  EXPECT_EQ(r.left, 160);
  EXPECT_EQ(r.top, 140);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_TRUE(logged(WM_ENTERSIZEMOVE));
  EXPECT_TRUE(logged(WM_MOVING));
  EXPECT_TRUE(logged(WM_EXITSIZEMOVE));
  EXPECT_EQ(GetCapture(), nullptr);

  // A posted WM_NCLBUTTONDOWN from a click in the client area drags the same way; Escape
  // puts the window back.
  g_postCaptionDrag = true;
  g_dragInput = {MSG{nullptr, WM_MOUSEMOVE, MK_LBUTTON, 0, 0, {290, 240}}, MSG{nullptr, WM_LBUTTONUP, 0, 0, 0, {290, 240}}};
  pf::injectMouse(WM_LBUTTONDOWN, {300, 250}, MK_LBUTTON);
  pf::pumpUntilIdle();
  r = windowRect(w);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 130);
  g_dragInput = {MSG{nullptr, WM_MOUSEMOVE, MK_LBUTTON, 0, 0, {400, 400}}};
  g_escapeDrag = true;
  pf::injectMouse(WM_LBUTTONDOWN, {300, 250}, MK_LBUTTON);
  pf::pumpUntilIdle();
  r = windowRect(w);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 130);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(NonClient, SizingFromTheBorderKeepsWithinTheTrackingLimits) {
  g_limits.ptMinTrackSize = {200, 150};
  g_limits.ptMaxTrackSize = {400, 320};
  HWND w = create(WS_OVERLAPPEDWINDOW);
  drag({398, 298}, {450, 320});  // bottom-right corner
  EXPECT_EQ(windowRect(w).right, 452);
  EXPECT_EQ(windowRect(w).bottom, 322);
  EXPECT_TRUE(logged(WM_SIZING));

  drag({450, 320}, {900, 900});  // bottom-right corner again
  RECT r = windowRect(w);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 320);

  drag({101, 250}, {451, 250});  // left edge, dragged past the minimum
  r = windowRect(w);
  EXPECT_EQ(r.right, 500);  // the opposite edge stays
  EXPECT_EQ(r.right - r.left, 200);

  SetWindowPos(w, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
  r = windowRect(w);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 150);
}

TEST_F(NonClient, MaximisingFillsTheWorkAreaOrWhatTheWindowAsks) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN));
  HWND w = create(WS_OVERLAPPEDWINDOW);
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  const int frame = GetSystemMetrics(SM_CXFRAME);
  RECT r = windowRect(w);
  EXPECT_EQ(r.left, work.left - frame);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMAXIMIZED));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMAXIMIZED));
  // A maximised window is neither moved nor sized by its frame.
  drag({500, 5}, {600, 105});
  EXPECT_EQ(windowRect(w).left, work.left - frame);
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_EQ(windowRect(w).left, 100);
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  ShowWindow(w, SW_RESTORE);

  g_limits.ptMaxSize = {800, 600};
  g_limits.ptMaxPosition = {10, 20};
  ShowWindow(w, SW_MAXIMIZE);
  r = windowRect(w);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
}

}  // namespace
