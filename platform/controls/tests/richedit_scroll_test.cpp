// Scrolling the rich edit: its vertical bar follows the content through the scroll table (and
// the narrower text the bar leaves), the scroll requests, the wheel and the scroll messages
// agree on the first visible line, and a dragged thumb scrolls beyond 16 bits.
#include <richedit.h>

#include <gtest/gtest.h>

#include <string>

#include "richedit_host.h"
#include "scroll_recorder.h"

namespace {

using tq::RichHost;

std::string lines(int count, const char* text = "一行文字") {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(text) + "\r\n";
  return out;
}

LRESULT send(const RichHost& host, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(host.edit, message, wParam, lParam);
}

LONG firstLine(const RichHost& host) { return static_cast<LONG>(send(host, EM_GETFIRSTVISIBLELINE)); }
LONG lineStart(const RichHost& host, LONG line) { return static_cast<LONG>(send(host, EM_LINEINDEX, line)); }
// How far the document is scrolled: the first character's distance above the client area.
int scrolled(const RichHost& host) { return -host.pointOf(0).y; }

TEST(RichEditScroll, TheBarFollowsTheContentThroughTheScrollTable) {
  tq::ScrollRecorder recorder;
  RichHost host(300, 200);
  host.appendColoured(lines(3), RGB(0, 0, 0));
  EXPECT_FALSE(tq::hasBar(host.edit, SB_VERT));  // everything fits
  host.appendColoured(lines(40), RGB(0, 0, 0));
  EXPECT_TRUE(tq::ScrollRecorder::saw("SetScrollInfo", host.edit, SB_VERT));
  ASSERT_TRUE(tq::hasBar(host.edit, SB_VERT));
  RECT client{};
  GetClientRect(host.edit, &client);
  EXPECT_EQ(client.right, 300 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO si = tq::scrollInfoOf(host.edit, SB_VERT);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nPage, 200u);
  EXPECT_EQ(si.nMax + 1, host.pointOf(host.length()).y + host.pointOf(lineStart(host, 1)).y);  // to the last line's end
  EXPECT_EQ(si.nPos, 0);

  // The text wraps inside what the bar leaves.
  const std::string longLine(200, 'w');
  host.appendColoured(longLine, RGB(0, 0, 0));
  const LONG end = host.length();
  for (LONG pos = end - 200; pos < end; ++pos) EXPECT_LT(host.pointOf(pos).x, client.right) << pos;

  // The bar keeps scrolling the text once it has changed the frame.
  send(host, WM_VSCROLL, SB_BOTTOM);
  si = tq::scrollInfoOf(host.edit, SB_VERT);
  EXPECT_EQ(si.nPos + static_cast<int>(si.nPage), si.nMax + 1);
  EXPECT_EQ(scrolled(host), si.nPos);
  EXPECT_LT(host.pointOf(end - 1).y, 200);
  send(host, WM_VSCROLL, SB_TOP);
  for (LONG line = 1; line <= 3; ++line) {
    send(host, WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(firstLine(host), line);
    EXPECT_EQ(host.pointOf(lineStart(host, line)).y, 0);
    EXPECT_EQ(GetScrollPos(host.edit, SB_VERT), scrolled(host));
  }

  // Clearing everything takes the bar away and the view back to the top.
  send(host, EM_SETSEL, 0, -1);
  send(host, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
  EXPECT_FALSE(tq::hasBar(host.edit, SB_VERT));
  EXPECT_EQ(scrolled(host), 0);
}

TEST(RichEditScroll, DisableNoScrollKeepsTheBarWhileEverythingFits) {
  RichHost host(300, 200, WS_VSCROLL | ES_DISABLENOSCROLL);
  host.appendColoured(lines(2), RGB(0, 0, 0));
  EXPECT_TRUE(tq::hasBar(host.edit, SB_VERT));
  host.appendColoured(lines(40), RGB(0, 0, 0));
  send(host, WM_VSCROLL, SB_BOTTOM);
  EXPECT_GT(GetScrollPos(host.edit, SB_VERT), 0);
}

TEST(RichEditScroll, ScrollMessagesTheWheelAndTheFirstVisibleLineAgree) {
  RichHost host(300, 200);
  host.appendColoured(lines(60), RGB(0, 0, 0));
  const int lineHeight = host.pointOf(lineStart(host, 1)).y;
  ASSERT_GT(lineHeight, 0);
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LONG first;
    LRESULT result;
  } cases[] = {
      {EM_LINESCROLL, 0, 5, 5, TRUE},
      {EM_SCROLL, SB_LINEDOWN, 0, 6, MAKELONG(1, TRUE)},
      {EM_SCROLL, SB_LINEUP, 0, 5, MAKELONG(0xFFFF, TRUE)},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0, 8, 0},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), 0, 2, 0},
      {EM_LINESCROLL, 0, -100, 0, TRUE},
      {EM_SCROLL, 99, 0, 0, FALSE},  // not a scroll request
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send(host, c.message, c.wParam, c.lParam), c.result) << c.message << " " << c.wParam;
    EXPECT_EQ(firstLine(host), c.first) << c.message << " " << c.wParam;
    EXPECT_EQ(host.pointOf(lineStart(host, c.first)).y, 0);
    EXPECT_EQ(GetScrollPos(host.edit, SB_VERT), scrolled(host));
  }
  const LRESULT paged = send(host, EM_SCROLL, SB_PAGEDOWN);
  EXPECT_EQ(HIWORD(paged), TRUE);
  EXPECT_EQ(static_cast<short>(LOWORD(paged)), firstLine(host));
  EXPECT_GE(firstLine(host), 200 / lineHeight - 2);
  EXPECT_EQ(GetScrollPos(host.edit, SB_VERT), scrolled(host));
}

TEST(RichEditScroll, TheDraggedThumbScrollsAndTheTrackPositionWidensItBeyond16Bits) {
  tq::ScrollRecorder recorder;
  RichHost host(300, 200);
  host.appendColoured(lines(6000, "line"), RGB(0, 0, 0));
  ASSERT_GT(tq::scrollInfoOf(host.edit, SB_VERT).nMax, 80000);

  // The standard bar's thumb, dragged with the mouse (it sits just below the up arrow).
  RECT window{};
  GetWindowRect(host.edit, &window);
  const int x = window.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int thumbTop = window.top + GetSystemMetrics(SM_CXVSCROLL) + 2;
  pf::injectMouse(WM_LBUTTONDOWN, POINT{x, thumbTop}, MK_LBUTTON);
  pf::injectMouse(WM_MOUSEMOVE, POINT{x, thumbTop + 60}, MK_LBUTTON);
  pf::injectMouse(WM_LBUTTONUP, POINT{x, thumbTop + 60});
  pf::pumpUntilIdle();
  EXPECT_GT(scrolled(host), 0);
  EXPECT_EQ(GetScrollPos(host.edit, SB_VERT), scrolled(host));

  // A bar that keeps its own state answers the whole track position; the request carries
  // only its low 16 bits.
  tq::ScrollRecorder::trackPos() = 70000;
  send(host, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70000 & 0xFFFF));
  EXPECT_EQ(scrolled(host), 70000);
  EXPECT_EQ(GetScrollPos(host.edit, SB_VERT), 70000);
  // A track position that does not match the request leaves the request as it is.
  send(host, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1234));
  EXPECT_EQ(scrolled(host), 1234);
}

}  // namespace
