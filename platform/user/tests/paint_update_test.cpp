// Update regions and WM_PAINT: the queue's order, erasing before painting, RedrawWindow's
// flags over a parent and its child, region-shaped updates and LockWindowUpdate.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pf/gdi.h"
#include "pf/kernel.h"
#include "pf/user.h"

namespace {

// Runs one window procedure that logs each message it gets, and checks painting through that log,
// through pixel colours and through the update region. The class brush is red and the procedure's
// own painting is blue, so a pixel's colour tells whether it was last erased or painted. The
// global switches choose how the procedure answers and are read when a message arrives, so a test
// sets them before it pumps or makes a call that sends messages. Tests that compare messages first
// pump away the window's initial painting and then clear the log.
struct Logged {
  HWND hwnd;
  UINT msg;
};
std::vector<Logged> g_log;
bool g_eraseItself = false;   // WM_ERASEBKGND answers 1 without drawing
bool g_paintBlue = false;     // WM_PAINT fills what BeginPaint allows with blue
bool g_redrawInErase = false;  // WM_ERASEBKGND invalidates without erasing, updates and answers 1
BOOL g_lastFErase = FALSE;

LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before any handling, so nested messages follow the one that caused them: the
  // WM_ERASEBKGND sent by BeginPaint stands after its WM_PAINT.
  g_log.push_back({hwnd, msg});
  if (msg == WM_ERASEBKGND && g_eraseItself) return 1;
  if (msg == WM_ERASEBKGND && g_redrawInErase) {
    // The switch stays on during the nested paint, so a request to erase here would lead back into
    // this branch. FALSE adds none.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return 1;
  }
  if (msg == WM_PAINT && g_paintBlue) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // TRUE here means that WM_ERASEBKGND was answered with 0 and the background is still the
    // painter's job.
    g_lastFErase = ps.fErase;
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Larger than any window of these tests, so only the clipping of BeginPaint's DC limits the
    // blue. A pixel that stays red therefore lay outside the update region.
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::vector<UINT> messagesOf(HWND hwnd) {
  std::vector<UINT> out;
  for (const auto& e : g_log)
    if (e.hwnd == hwnd) out.push_back(e.msg);
  return out;
}

COLORREF pixelAt(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    // g_lastFErase is not reset: it means something only after a paint with g_paintBlue on.
    g_eraseItself = g_paintBlue = g_redrawInErase = false;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PaintProc;
    wc.hbrBackground = red_;
    wc.lpszClassName = "TqPainting";
    RegisterClassEx(&wc);
  }
  void TearDown() override {
    // Windows go first, because a class that still has windows cannot be unregistered.
    for (HWND w : made_) DestroyWindow(w);
    UnregisterClass("TqPainting", nullptr);
    DeleteObject(red_);
  }
  // The rectangle holds edges, not sizes: the default {10, 20, 110, 70} makes a window 100 wide
  // and 50 high. Only windows without a parent are recorded, since destroying a parent destroys
  // its children too.
  HWND create(DWORD style, HWND parent = nullptr, RECT r = {10, 20, 110, 70}) {
    HWND w = CreateWindowEx(0, "TqPainting", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                            nullptr, nullptr, nullptr);
    if (!parent) made_.push_back(w);
    return w;
  }
  HBRUSH red_ = CreateSolidBrush(RGB(255, 0, 0));
  std::vector<HWND> made_;
};

TEST_F(Painting, PaintComesAfterPostedMessagesAndTimers) {
  HWND w = create(WS_POPUP | WS_VISIBLE);
  pf::pumpUntilIdle();
  g_log.clear();
  // A period far beyond the test's real running time, so only the moved clock makes it due.
  SetTimer(w, 1, 60000, nullptr);
  // Invalidated first yet expected last: WM_PAINT is produced only when no posted message or due
  // timer is left. FALSE keeps WM_ERASEBKGND out of the expected list.
  InvalidateRect(w, nullptr, FALSE);
  PostMessage(w, WM_USER, 0, 0);
  pf::advanceClock(60000);
  pf::pumpUntilIdle();
  KillTimer(w, 1);
  EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_USER, WM_TIMER, WM_PAINT}));
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // the default painting validated it
}

TEST_F(Painting, BackgroundIsErasedWithTheClassBrushBeforePainting) {
  HWND w = create(WS_POPUP | WS_VISIBLE);
  pf::pumpUntilIdle();
  EXPECT_EQ(pixelAt(w, 5, 5), RGB(255, 0, 0));  // shown: erased with the class brush
  g_log.clear();
  g_paintBlue = true;
  // Right and bottom edges are exclusive, so this covers pixels 0 to 9 each way: (5, 5) is inside
  // and (10, 10) just outside.
  RECT part{0, 0, 10, 10};
  InvalidateRect(w, &part, TRUE);
  pf::pumpUntilIdle();
  EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_FALSE(g_lastFErase);  // the default procedure erased
  EXPECT_EQ(pixelAt(w, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(pixelAt(w, 10, 10), RGB(255, 0, 0));  // outside the update region nothing was painted

  g_log.clear();
  InvalidateRect(w, &part, FALSE);
  pf::pumpUntilIdle();
  EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_PAINT}));

  g_eraseItself = true;
  InvalidateRect(w, &part, TRUE);
  pf::pumpUntilIdle();
  // Answering 1 counts as erased even though nothing was drawn.
  EXPECT_FALSE(g_lastFErase);
  g_eraseItself = false;
  g_log.clear();
  // A window that answers 0 leaves the erasing to its painter.
  SetClassLongPtr(w, GCL_HBRBACKGROUND, 0);
  InvalidateRect(w, &part, TRUE);
  pf::pumpUntilIdle();
  EXPECT_TRUE(g_lastFErase);
  SetClassLongPtr(w, GCL_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(red_));
}

TEST_F(Painting, UpdateRegionKeepsItsShape) {
  HWND w = create(WS_POPUP | WS_VISIBLE);
  pf::pumpUntilIdle();
  RECT a{0, 0, 10, 10}, b{50, 20, 60, 30};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  RECT box{};
  // FALSE asks for no erasing, and the query leaves the region invalid for the checks and the
  // paint below. The box spans both rectangles: (0, 0) to (60, 30).
  EXPECT_TRUE(GetUpdateRect(w, &box, FALSE));
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 30);
  // GetUpdateRgn fills an existing region, so got starts as an empty one.
  HRGN expected = CreateRectRgn(0, 0, 10, 10), got = CreateRectRgn(0, 0, 0, 0);
  HRGN second = CreateRectRgn(50, 20, 60, 30);
  CombineRgn(expected, expected, second, RGN_OR);
  EXPECT_EQ(GetUpdateRgn(w, got, FALSE), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(expected, got));
  g_paintBlue = true;
  pf::pumpUntilIdle();
  EXPECT_EQ(pixelAt(w, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(pixelAt(w, 55, 25), RGB(0, 0, 255));
  EXPECT_EQ(pixelAt(w, 30, 15), RGB(255, 0, 0));  // inside the box, outside the region

  ValidateRgn(w, nullptr);
  // The invalid region and the validated rectangle are the same area, so nothing may remain.
  InvalidateRgn(w, second, FALSE);
  ValidateRect(w, &b);
  EXPECT_EQ(GetUpdateRgn(w, got, FALSE), NULLREGION);
  for (HRGN r : {expected, got, second}) DeleteObject(r);
}

TEST_F(Painting, ErasingAtOnceIsAskedOnceAndAnUnansweredEraseIsLeftToThePainter) {
  HWND w = create(WS_POPUP | WS_VISIBLE);
  pf::pumpUntilIdle();
  g_log.clear();
  // Redrawn from inside its own WM_ERASEBKGND: painted once, not erased again.
  g_redrawInErase = true;
  // RDW_ERASENOW sends WM_ERASEBKGND, whose handler updates the window and so gets WM_PAINT nested
  // inside it. That paint validates the window, which leaves RDW_UPDATENOW nothing to send.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_UPDATENOW);
  EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}));
  g_redrawInErase = false;

  g_paintBlue = true;
  SetClassLongPtr(w, GCL_HBRBACKGROUND, 0);
  // Without a class brush the default procedure answers 0, so the paint made inside this call sees
  // fErase set. With the brush back, the same call clears it.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_UPDATENOW);
  EXPECT_TRUE(g_lastFErase);
  SetClassLongPtr(w, GCL_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(red_));
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_UPDATENOW);
  EXPECT_FALSE(g_lastFErase);
}

// What a parent and its child owe after one RedrawWindow call on the parent.
struct RedrawCase {
  const char* name;
  DWORD parentStyle;
  UINT flags;
  // The first two tell whether WM_PAINT is pending right after the call. The last two tell whether
  // the parent gets WM_ERASEBKGND or WM_NCPAINT in the later pump, so they are false where the
  // call itself already sent them, as in "erasenow".
  bool parentOwes, childOwes, parentErase, parentFrame;
  std::vector<UINT> parentMessagesNow;  // sent before RedrawWindow returns
};

TEST_F(Painting, RedrawWindowFlags) {
  // The border gives the parent a non-client area for RDW_FRAME to repaint.
  const DWORD framed = WS_POPUP | WS_VISIBLE | WS_BORDER;
  const std::vector<RedrawCase> cases = {
      {"invalidate", framed, RDW_INVALIDATE, true, true, false, false, {}},
      {"clipchildren keeps children out", framed | WS_CLIPCHILDREN, RDW_INVALIDATE, true, false, false, false, {}},
      {"allchildren", framed | WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true, true, false, false, {}},
      {"nochildren", framed, RDW_INVALIDATE | RDW_NOCHILDREN, true, false, false, false, {}},
      {"erase", framed, RDW_INVALIDATE | RDW_ERASE, true, true, true, false, {}},
      {"frame only", framed, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN, true, false, false, true, {}},
      {"erasenow", framed, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW | RDW_NOCHILDREN, true, false, false,
       false, {WM_NCPAINT, WM_ERASEBKGND}},
      {"updatenow", framed, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN, false, false, false, false,
       {WM_ERASEBKGND, WM_PAINT}},
      {"updatenow with the frame", framed, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN, false, false,
       false, false, {WM_NCPAINT, WM_PAINT}},
      {"internalpaint", framed, RDW_INTERNALPAINT | RDW_NOCHILDREN, true, false, false, false, {}},
      {"validate", framed, RDW_VALIDATE | RDW_NOINTERNALPAINT, false, false, false, false, {}},
  };
  for (const RedrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = create(c.parentStyle, nullptr, {0, 0, 100, 100});
    HWND child = create(WS_CHILD | WS_VISIBLE, parent, {10, 10, 40, 40});
    pf::pumpUntilIdle();
    // Validation needs something to cancel: without this, parent and child would owe nothing
    // anyway and the case would prove nothing.
    if (c.flags & RDW_VALIDATE) RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ALLCHILDREN);
    g_log.clear();
    RECT none{};
    EXPECT_TRUE(RedrawWindow(parent, nullptr, nullptr, c.flags));
    EXPECT_EQ(messagesOf(parent), c.parentMessagesNow);
    MSG m;
    // PM_NOREMOVE only looks, so the pending paint is still there for the pump below.
    EXPECT_EQ(PeekMessage(&m, parent, WM_PAINT, WM_PAINT, PM_NOREMOVE) != FALSE, c.parentOwes);
    EXPECT_EQ(PeekMessage(&m, child, WM_PAINT, WM_PAINT, PM_NOREMOVE) != FALSE, c.childOwes);
    // Cleared again to keep messages sent during the call apart from those the pump brings.
    g_log.clear();
    pf::pumpUntilIdle();
    std::vector<UINT> later = messagesOf(parent);
    auto has = [&](UINT msg) { return std::find(later.begin(), later.end(), msg) != later.end(); };
    EXPECT_EQ(has(WM_ERASEBKGND), c.parentErase);
    EXPECT_EQ(has(WM_NCPAINT), c.parentFrame);
    EXPECT_FALSE(GetUpdateRect(parent, &none, FALSE));
    DestroyWindow(parent);
    // The parent is the last entry in made_, as its child was not recorded. Removing it keeps
    // TearDown from destroying it a second time.
    made_.pop_back();
  }
}

TEST_F(Painting, LockedWindowDrawsNothingUntilUnlocked) {
  HWND w = create(WS_POPUP | WS_VISIBLE);
  pf::pumpUntilIdle();
  ASSERT_TRUE(LockWindowUpdate(w));
  // Only one window can be locked at a time, so this fails and the first lock stays.
  EXPECT_FALSE(LockWindowUpdate(create(WS_POPUP | WS_VISIBLE)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SCREEN_ALREADY_LOCKED));
  g_paintBlue = true;
  InvalidateRect(w, nullptr, FALSE);
  pf::pumpUntilIdle();
  EXPECT_EQ(pixelAt(w, 5, 5), CLR_INVALID);  // a DC of the locked window reaches no pixel
  // Reads the surface directly, past the locked DC, to show that the old red is untouched. Red is
  // the high colour byte here, 0xFF0000, unlike in a COLORREF, where RGB(255, 0, 0) is 0x0000FF.
  // The mask drops the top byte.
  EXPECT_EQ(pf::gdi::windowSurface(w)->rawAt(5, 5) & 0xFFFFFF, 0xFF0000u);
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  // g_paintBlue is still on, so the paint delivered after unlocking turns the window blue without
  // another InvalidateRect.
  pf::pumpUntilIdle();
  EXPECT_EQ(pixelAt(w, 5, 5), RGB(0, 0, 255));
}

}  // namespace
