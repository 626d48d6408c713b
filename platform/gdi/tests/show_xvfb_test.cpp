// A painted window shows on a real display (an Xvfb server the test starts), answers a click
// made through the display, and the display shows its pixels; a flashing window asks the
// display for attention under its own name.
#include <windows.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pump_until.h"

extern char** environ;

// SDL's input-method support connects to the session bus, and libdbus keeps that connection's
// memory (with the X connection data it holds) for the life of the process; the leak checker
// is told it is not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n";
}

namespace {

constexpr COLORREF kBackground = RGB(0, 128, 255);
constexpr COLORREF kMark = RGB(255, 0, 0);
constexpr RECT kWindow{100, 80, 300, 230};  // screen
constexpr RECT kMarkRect{40, 30, 90, 70};   // client

struct Click {
  UINT message = 0;
  LPARAM at = 0;
};
std::vector<Click> g_clicks;

LRESULT CALLBACK ShownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) g_clicks.push_back({msg, lParam});
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{};
    GetClientRect(hwnd, &all);
    HBRUSH background = CreateSolidBrush(kBackground), mark = CreateSolidBrush(kMark);
    FillRect(dc, &all, background);
    FillRect(dc, &kMarkRect, mark);
    DeleteObject(background);
    DeleteObject(mark);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Pumps the thread's messages until `done` holds, for at most ten seconds.
bool pumpUntil(const std::function<bool()>& done) { return tq::PumpUntil(done, 10000); }

int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An Xvfb server on a display number it picks free itself (-displayfd).
class XvfbServer {
 public:
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      dup2(fds[1], 3);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }
  const std::string& display() const { return display_; }
  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

COLORREF expectedAt(LONG x, LONG y) {
  return x >= kMarkRect.left && x < kMarkRect.right && y >= kMarkRect.top && y < kMarkRect.bottom ? kMark : kBackground;
}

COLORREF colorOf(XImage* image, int x, int y) {
  const unsigned long p = XGetPixel(image, x, y);
  return RGB((p & image->red_mask) >> 16, (p & image->green_mask) >> 8, p & image->blue_mask);
}

// The window's place on the display as the X server has it now.
XImage* grabWindowArea(Display* x) {
  return XGetImage(x, DefaultRootWindow(x), kWindow.left, kWindow.top, kWindow.right - kWindow.left,
                   kWindow.bottom - kWindow.top, AllPlanes, ZPixmap);
}

bool displayShowsMark(Display* x) {
  XImage* image = grabWindowArea(x);
  if (!image) return false;
  const bool shown = colorOf(image, kMarkRect.left, kMarkRect.top) == kMark && colorOf(image, 0, 0) == kBackground;
  XDestroyImage(image);
  return shown;
}

// This process's display becomes the server's; the test's own connection to it.
Display* useDisplay(const XvfbServer& server) {
  setenv("DISPLAY", server.display().c_str(), 1);
  return XOpenDisplay(server.display().c_str());
}

// A window of a class of its own at kWindow painting the mark, once the display shows it.
HWND showMarkedWindow(Display* x, const char* className, HCURSOR cursor = nullptr) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ShownProc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.hCursor = cursor;
  wc.lpszClassName = className;
  if (!RegisterClass(&wc)) return nullptr;
  HWND hwnd = CreateWindowEx(0, className, "shown", WS_POPUP | WS_VISIBLE, kWindow.left, kWindow.top,
                             kWindow.right - kWindow.left, kWindow.bottom - kWindow.top, nullptr, nullptr,
                             wc.hInstance, nullptr);
  if (!hwnd) return nullptr;
  UpdateWindow(hwnd);
  return pumpUntil([&] { return displayShowsMark(x); }) ? hwnd : nullptr;
}

TEST(ShowOnDisplay, PaintedWindowShowsAnswersAClickAndMatchesItsPixels) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb on this machine";
  XvfbServer server;
  ASSERT_TRUE(server.start()) << "Xvfb did not start";
  Display* x = useDisplay(server);
  ASSERT_NE(x, nullptr) << "cannot connect to " << server.display();
  HWND hwnd = showMarkedWindow(x, "ShownOnDisplay");
  ASSERT_NE(hwnd, nullptr) << "the window never showed on the display";

  const POINT client{60, 40};
  ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(kWindow.left + client.x),
                 std::to_string(kWindow.top + client.y), "click", "1"}), 0);
  ASSERT_TRUE(pumpUntil([] { return g_clicks.size() >= 2; })) << "the click never came";
  EXPECT_EQ(g_clicks[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(GET_X_LPARAM(g_clicks[0].at), client.x);
  EXPECT_EQ(GET_Y_LPARAM(g_clicks[0].at), client.y);
  EXPECT_EQ(g_clicks[1].message, static_cast<UINT>(WM_LBUTTONUP));

  XImage* image = grabWindowArea(x);
  ASSERT_NE(image, nullptr);
  int wrong = 0;
  for (LONG y = 0; y < kWindow.bottom - kWindow.top; ++y)
    for (LONG px = 0; px < kWindow.right - kWindow.left; ++px) wrong += colorOf(image, px, y) != expectedAt(px, y);
  XDestroyImage(image);
  EXPECT_EQ(wrong, 0) << "pixels on the display differ from what the window painted";

  // Destroying the window takes it off the display, and the display is let go.
  DestroyWindow(hwnd);
  EXPECT_TRUE(pumpUntil([&] { return !displayShowsMark(x); }));
  int rounds = 0;
  pumpUntil([&] { return ++rounds > 10; });  // a few of the display's turns, so that it closes
  XCloseDisplay(x);
  unsetenv("DISPLAY");
}

// The cursor the X server shows now: its size and hot spot.
struct ShownCursor {
  int width = 0, height = 0, xhot = -1, yhot = -1;
};
ShownCursor cursorOnDisplay(Display* x) {
  ShownCursor shown;
  if (XFixesCursorImage* image = XFixesGetCursorImage(x)) {
    shown = ShownCursor{image->width, image->height, image->xhot, image->yhot};
    XFree(image);
  }
  return shown;
}

TEST(ShowOnDisplay, TheClassCursorOfTheWindowUnderTheMouseShowsWithItsHotSpot) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb on this machine";
  XvfbServer server;
  ASSERT_TRUE(server.start()) << "Xvfb did not start";
  Display* x = useDisplay(server);
  ASSERT_NE(x, nullptr) << "cannot connect to " << server.display();
  int eventBase = 0, errorBase = 0;
  ASSERT_TRUE(XFixesQueryExtension(x, &eventBase, &errorBase));
  // The cursor resource is 16 x 16 with its hot spot at (5, 1).
  HCURSOR finger = LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(3010));
  ASSERT_NE(finger, nullptr);
  HWND hwnd = showMarkedWindow(x, "CursorOnDisplay", finger);
  ASSERT_NE(hwnd, nullptr) << "the window never showed on the display";

  ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(kWindow.left + 50), std::to_string(kWindow.top + 50)}), 0);
  ASSERT_TRUE(pumpUntil([&] {
    const ShownCursor c = cursorOnDisplay(x);
    return GetCursor() == finger && c.width == 16 && c.height == 16 && c.xhot == 5 && c.yhot == 1;
  })) << "the display never showed the window's cursor";

  DestroyWindow(hwnd);
  int rounds = 0;
  pumpUntil([&] { return ++rounds > 10; });
  XCloseDisplay(x);
  unsetenv("DISPLAY");
}

// The name a display window goes by (_NET_WM_NAME, UTF-8).
std::string nameOf(Display* x, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_NAME", False), 0, 256, False,
                         XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return name;
}

// The display's window named `utf8Name`, or 0.
Window windowNamed(Display* x, const std::string& utf8Name) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i)
    if (nameOf(x, children[i]) == utf8Name) found = children[i];
  if (children) XFree(children);
  return found;
}

bool asksForAttention(Display* x, Window w) {
  XWMHints* hints = XGetWMHints(x, w);
  const bool urgent = hints && (hints->flags & XUrgencyHint);
  if (hints) XFree(hints);
  return urgent;
}

TEST(ShowOnDisplay, AFlashingWindowAsksTheDisplayForAttentionUnderItsName) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb on this machine";
  XvfbServer server;
  ASSERT_TRUE(server.start()) << "Xvfb did not start";
  Display* x = useDisplay(server);
  ASSERT_NE(x, nullptr) << "cannot connect to " << server.display();
  HWND hwnd = showMarkedWindow(x, "FlashOnDisplay");
  ASSERT_NE(hwnd, nullptr) << "the window never showed on the display";
  SetWindowTextA(hwnd, "有人邀请你");
  Window shown = 0;
  const std::string utf8Name = reinterpret_cast<const char*>(u8"有人邀请你");
  ASSERT_TRUE(pumpUntil([&] { return (shown = windowNamed(x, utf8Name)) != 0; }))
      << "the display never named the window by its text";
  EXPECT_FALSE(asksForAttention(x, shown));
  // The person works in another program: a window of the test's own takes the keyboard.
  Window elsewhere = XCreateSimpleWindow(x, DefaultRootWindow(x), 600, 500, 100, 100, 0, 0, 0);
  XMapRaised(x, elsewhere);
  XSync(x, False);
  XSetInputFocus(x, elsewhere, RevertToParent, CurrentTime);
  XSync(x, False);
  const DWORD told = GetTickCount() + 300;  // time for the display to tell the window it lost the keyboard
  pumpUntil([&] { return GetTickCount() >= told; });
  FlashWindow(hwnd, TRUE);
  EXPECT_TRUE(pumpUntil([&] { return asksForAttention(x, shown); })) << "the flash never reached the display";

  XDestroyWindow(x, elsewhere);
  DestroyWindow(hwnd);
  int rounds = 0;
  pumpUntil([&] { return ++rounds > 10; });
  XCloseDisplay(x);
  unsetenv("DISPLAY");
}

}  // namespace
