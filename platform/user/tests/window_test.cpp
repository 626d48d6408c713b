// Windows within one process: the messages of creation and destruction in Windows' order,
// the window tree, long values, properties, text, positions.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/user.h"

namespace {

// Parameters are left out because these tests compare only which window got which message.
struct Logged {
  HWND hwnd;
  UINT msg;
};
std::vector<Logged> g_log;
// Makes LoggingProc refuse WM_CREATE. SetUp resets it, so a test that turns it on does not affect
// the next one.
bool g_failCreate = false;

LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_log.push_back({hwnd, msg});
  // Returning -1 from WM_CREATE makes CreateWindowEx destroy the window again and return null.
  if (msg == WM_CREATE && g_failCreate) return -1;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::vector<UINT> messagesOf(HWND hwnd) {
  std::vector<UINT> out;
  for (const auto& e : g_log)
    if (e.hwnd == hwnd) out.push_back(e.msg);
  return out;
}

// There is no TearDown, so each test has to destroy the windows it creates. A leftover one would
// upset the tests that compare the top window or the complete list of a thread's windows.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_failCreate = false;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LoggingProc;
    // The 16 extra bytes hold two eight-byte values, at offsets 0 and 8.
    wc.cbWndExtra = 16;
    wc.lpszClassName = "TqLogging";
    RegisterClassEx(&wc);
  }
  // The default rectangle makes a window of 100 by 50 at (10, 20). The id travels in the menu
  // argument, which is how a child gets its control id.
  HWND create(DWORD style, HWND parent = nullptr, int id = 0, const char* title = "", RECT r = {10, 20, 110, 70},
              DWORD exStyle = 0) {
    return CreateWindowEx(exStyle, "TqLogging", title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
};

TEST_F(Windows, CreationAndDestructionFollowWindowsOrder) {
  HWND top = create(WS_OVERLAPPED | WS_CAPTION);
  ASSERT_NE(top, nullptr);
  // The window is created hidden, so no WM_SHOWWINDOW appears. WM_GETMINMAXINFO comes even before
  // WM_NCCREATE; the child below does not get it.
  EXPECT_EQ(messagesOf(top),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  g_log.clear();
  HWND child = create(WS_CHILD | WS_VISIBLE, top, 7);
  ASSERT_NE(child, nullptr);
  std::vector<UINT> childCreate{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  std::vector<UINT> seen;
  for (const auto& e : g_log) seen.push_back(e.msg);
  // The parent hears of the child after its WM_CREATE; showing comes last.
  EXPECT_EQ(std::vector<UINT>(seen.begin(), seen.begin() + 6),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY}));
  // Entry 5 of the whole log is the WM_PARENTNOTIFY sent to the parent. Entry 5 of the child's own
  // messages is therefore the next one in the log, WM_SHOWWINDOW.
  EXPECT_EQ(g_log[5].hwnd, top);
  EXPECT_EQ(messagesOf(child)[5], static_cast<UINT>(WM_SHOWWINDOW));
  HWND grandchild = create(WS_CHILD, child, 8);
  HWND owned = create(WS_POPUP, child);  // owned by the top-level window above the child
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // Owned windows first; then WM_DESTROY from the parent down and WM_NCDESTROY from the leaves up.
  std::vector<Logged> order;
  for (const auto& e : g_log)
    if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY) order.push_back(e);
  // Four windows with two messages each make eight entries.
  ASSERT_EQ(order.size(), 8u);
  EXPECT_EQ(order[0].hwnd, owned);
  EXPECT_EQ(order[0].msg, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(order[1].hwnd, owned);
  EXPECT_EQ(order[2].hwnd, top);
  EXPECT_EQ(order[3].hwnd, child);
  EXPECT_EQ(order[4].hwnd, grandchild);
  EXPECT_EQ(order[5].hwnd, grandchild);
  EXPECT_EQ(order[5].msg, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(order[6].hwnd, child);
  EXPECT_EQ(order[7].hwnd, top);
  for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, CreationFailsCleanly) {
  // Clearing the error first ensures that the code read afterwards was set by this call.
  SetLastError(0);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(create(WS_CHILD), nullptr);  // a child needs a parent
  g_failCreate = true;
  HWND none = create(WS_POPUP);
  EXPECT_EQ(none, nullptr);
  ASSERT_GE(g_log.size(), 2u);
  // A window refused in WM_CREATE is still torn down in the normal way, so its procedure can
  // release what it set up earlier.
  EXPECT_EQ(g_log[g_log.size() - 2].msg, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(g_log.back().msg, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_FALSE(IsWindow(g_log.back().hwnd));
  WNDCLASS again{};
  again.lpfnWndProc = LoggingProc;
  again.lpszClassName = "tqlogging";  // class names ignore case
  EXPECT_EQ(RegisterClass(&again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
}

TEST_F(Windows, TreeOrderAndEnumeration) {
  HWND top = create(WS_POPUP);
  HWND a = create(WS_CHILD, top, 1), b = create(WS_CHILD, top, 2), c = create(WS_CHILD, top, 3);
  HWND a1 = create(WS_CHILD, a, 11);
  // Children keep creation order; new top-level windows go on top.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  // GetAncestor reports the desktop as the parent of a top-level window.
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(a, b));
  EXPECT_EQ(GetDlgItem(top, 2), b);
  EXPECT_EQ(GetDlgCtrlID(c), 3);
  std::vector<HWND> all;
  EnumChildWindows(
      top, [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&all));
  // The enumeration goes depth first: a1 follows its parent directly, before the siblings b and c.
  EXPECT_EQ(all, (std::vector<HWND>{a, a1, b, c}));
  // Moving the last child to the top makes it the first one that GW_CHILD finds.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  HWND later = create(WS_POPUP);
  EXPECT_EQ(GetTopWindow(nullptr), later);
  std::vector<HWND> threadWindows;
  EnumThreadWindows(
      GetWindowThreadProcessId(top, nullptr),
      [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&threadWindows));
  // Top-level windows are listed from the top of the z-order down, so the newest comes first.
  // Their children are not included.
  EXPECT_EQ(threadWindows, (std::vector<HWND>{later, top}));
  // SetParent returns the previous parent. From here on b belongs to `later`, so it outlives the
  // destruction of `top` and goes with its new parent.
  EXPECT_EQ(SetParent(b, later), top);
  EXPECT_EQ(GetParent(b), later);
  DestroyWindow(top);
  DestroyWindow(later);
  EXPECT_FALSE(IsWindow(b));
}

TEST_F(Windows, LongValuesPropertiesAndText) {
  HWND w = create(WS_POPUP, nullptr, 0, "caption");
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(LoggingProc));
  // The setters return the previous value, which is 0 for storage not yet written.
  EXPECT_EQ(SetWindowLongPtr(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 1234);
  // Offset 8 is the last at which an eight-byte value fits: 8 + 8 = 16. The value uses its upper
  // half, so a cut to 32 bits would be noticed.
  EXPECT_EQ(SetWindowLongPtr(w, 8, 0x1122334455667788LL), 0);
  EXPECT_EQ(GetWindowLongPtr(w, 8), 0x1122334455667788LL);
  EXPECT_EQ(SetWindowLong(w, 0, 99), 0);
  EXPECT_EQ(GetWindowLong(w, 0), 99);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtr(w, 12), 0);  // eight bytes from offset 12 leave the 16 extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  g_log.clear();
  SetWindowLong(w, GWL_STYLE, WS_POPUP | WS_BORDER);
  // Changing the style sends just these two messages. The frame is not recalculated until a
  // SetWindowPos with SWP_FRAMECHANGED asks for it.
  EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER));
  EXPECT_TRUE(SetProp(w, "Tag", reinterpret_cast<HANDLE>(5)));
  // Property names ignore case, so three spellings reach the same entry.
  EXPECT_EQ(GetProp(w, "TAG"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(RemoveProp(w, "tag"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetProp(w, "Tag"), nullptr);
  char text[8];
  EXPECT_EQ(GetWindowTextLength(w), 7);
  // The count includes the terminator: a limit of 4 leaves room for the three characters "cap",
  // and 3 is returned.
  EXPECT_EQ(GetWindowText(w, text, 4), 3);
  EXPECT_STREQ(text, "cap");
  EXPECT_TRUE(SetWindowText(w, "新标题"));
  char wide[32];
  GetWindowText(w, wide, sizeof(wide));
  EXPECT_STREQ(wide, "新标题");
  DestroyWindow(w);
  SetLastError(0);
  // A destroyed handle yields 0 like an unset value. The last error tells the two apart.
  EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, RectanglesAndCoordinates) {
  HWND top = create(WS_POPUP | WS_BORDER, nullptr, 0, "", {100, 50, 300, 250});
  HWND child = create(WS_CHILD, top, 1, "", {10, 20, 60, 40});
  RECT r{};
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 250);
  GetClientRect(top, &r);
  EXPECT_EQ(r.right, 198);  // one pixel of border on each side
  GetWindowRect(child, &r);
  // The child's position counts from the parent's client area: 100 + 1 of border + 10 = 111 across
  // and 50 + 1 + 20 = 71 down.
  EXPECT_EQ(r.left, 111);
  EXPECT_EQ(r.top, 71);
  POINT p{5, 5};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 116);
  ScreenToClient(top, &p);
  // The screen point is (116, 76) and the parent's client origin (101, 51), which leaves (15, 25).
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 25);
  POINT q{0, 0};
  MapWindowPoints(child, top, &q, 1);
  EXPECT_EQ(q.x, 10);
  g_log.clear();
  MoveWindow(top, 0, 0, 400, 300, TRUE);
  // Both position and size change here, so WM_MOVE and WM_SIZE follow, in the reverse of their
  // order at creation.
  EXPECT_EQ(messagesOf(top),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 11);  // children move with the parent
  RECT adjusted{0, 0, 100, 100};
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPED | WS_CAPTION, FALSE, 0);
  EXPECT_EQ(adjusted.left, -3);
  EXPECT_EQ(adjusted.top, -22);
  HDWP d = BeginDeferWindowPos(1);
  // DeferWindowPos may return a different handle, so the result replaces the old one. The child is
  // moved when EndDeferWindowPos runs, to 3 by 4 at (1, 2).
  d = DeferWindowPos(d, child, nullptr, 1, 2, 3, 4, SWP_NOZORDER);
  EXPECT_TRUE(EndDeferWindowPos(d));
  GetWindowRect(child, &r);
  EXPECT_EQ(r.right - r.left, 3);
  DestroyWindow(top);
}

TEST_F(Windows, ShowingActivationAndFocus) {
  HWND a = create(WS_POPUP);
  HWND b = create(WS_POPUP);
  HWND edit = create(WS_CHILD | WS_VISIBLE, b, 5);
  g_log.clear();
  ShowWindow(a, SW_SHOW);
  // The activation is nested inside the position change: it starts after WM_WINDOWPOSCHANGING and
  // is finished, focus included, before WM_WINDOWPOSCHANGED.
  EXPECT_EQ(messagesOf(a), (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE,
                                              WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED}));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_TRUE(IsWindowVisible(a));
  // The edit has WS_VISIBLE itself, but IsWindowVisible also requires its ancestors to be visible.
  EXPECT_FALSE(IsWindowVisible(edit));  // its parent is hidden
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(SetFocus(edit), b);
  EXPECT_EQ(GetFocus(), edit);
  ShowWindow(b, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(b));
  RECT r{};
  GetWindowRect(b, &r);
  // This popup has no sizing frame, so maximised it ends exactly at the screen's edge.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  ShowWindow(b, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(b));
  GetWindowRect(b, &r);
  // Restoring brings back the left edge of 10 from the default rectangle.
  EXPECT_EQ(r.left, 10);
  ShowWindow(b, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(b));
  EnableWindow(b, FALSE);
  EXPECT_FALSE(IsWindowEnabled(b));
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  DestroyWindow(a);
  // Destroying the window that holds the capture must release it, or mouse input would stay bound
  // to a dead handle.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_NE(GetActiveWindow(), a);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, PaintComesAfterOtherMessagesUntilValidated) {
  HWND w = create(WS_POPUP | WS_VISIBLE);
  // The first painting is worked off here, so the count and the log below cover just what the test
  // causes.
  pf::pumpUntilIdle();
  g_log.clear();
  InvalidateRect(w, nullptr, TRUE);
  // Posted after the invalidation but received first: WM_PAINT is produced when no posted message
  // is waiting.
  PostMessage(w, WM_USER, 0, 0);
  RECT r{};
  EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
  // The two are WM_USER and WM_PAINT. WM_ERASEBKGND is sent directly during the painting and does
  // not pass through the queue, so it is logged but not counted.
  EXPECT_EQ(pf::pumpUntilIdle(), 2);
  // The default painting erases the background the invalidation asked to erase.
  EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_USER, WM_PAINT, WM_ERASEBKGND}));
  // The default painting validated the window. Otherwise WM_PAINT would be handed out again and
  // again and the pump would not become idle.
  EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
  DestroyWindow(w);
}

}  // namespace
