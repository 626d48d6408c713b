// Scroll bars: Windows' clamping of the scroll information, the standard bars shown, hidden
// and hit, arrows, track and thumb driven by the mouse with auto-repeat on the layer's clock,
// the SCROLLBAR control, the wheel, a replaced scroll table, and ScrollWindowEx.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"

namespace {

// One scroll message taken apart: code and pos are the low and high words of wParam, so pos holds
// 16 bits. control is lParam, null for a standard bar and the window of a SCROLLBAR control.
struct Request {
  HWND to;
  UINT message;
  WORD code;
  WORD pos;
  HWND control;
};
// Shared by the window procedure and the tests. SetUp empties it, and a test that makes several
// gestures clears it between them so that codes() shows one gesture at a time.
std::vector<Request> g_requests;

// Records scroll requests without acting on them, so the bar's position stays where the test put
// it and the thumb can be found at the same place after a drag. The wheel is the exception: it
// really moves the vertical position.
LRESULT CALLBACK ScrolledProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      g_requests.push_back({hwnd, msg, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
      return 0;
    case WM_MOUSEWHEEL: {
      // Three lines a notch, as a list would scroll.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // A positive delta means the wheel turned away from the user, which scrolls up, hence the
      // subtraction. SetScrollPos clamps the result, so turning past either end is harmless.
      SetScrollPos(hwnd, SB_VERT, GetScrollPos(hwnd, SB_VERT) - 3 * notches, TRUE);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

std::vector<WORD> codes() {
  std::vector<WORD> out;
  for (const auto& r : g_requests) out.push_back(r.code);
  return out;
}

// Fields the mask does not name are ignored by SetScrollInfo, so their zero defaults do not alter
// the bar.
SCROLLINFO info(UINT mask, int min = 0, int max = 0, UINT page = 0, int pos = 0) {
  return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}

// A failed read is reported but does not stop the test; the caller then compares against the zeros
// info() filled in.
SCROLLINFO read(HWND hwnd, int bar) {
  SCROLLINFO si = info(SIF_ALL);
  EXPECT_TRUE(GetScrollInfo(hwnd, bar, &si));
  return si;
}

// Gives the tests a visible window with both standard bars at a fixed screen position. The mouse
// coordinates in the tests are screen coordinates and depend on that placement and on bars 16
// pixels wide.
class ScrollBars : public ::testing::Test {
 protected:
  void SetUp() override {
    g_requests.clear();
    WNDCLASS wc{};
    // The class outlives a single test. Later registrations of the same name fail without effect,
    // and the first one goes on serving.
    wc.lpfnWndProc = ScrolledProc;
    wc.lpszClassName = "TqScrolled";
    RegisterClass(&wc);
    // The client area is 184 x 184 at (100, 100); the vertical bar is x 284-300, the
    // horizontal one y 284-300.
    window_ = CreateWindowEx(0, "TqScrolled", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 100, 100, 200, 200,
                             nullptr, nullptr, nullptr, nullptr);
    // Makes the window active and works off its creation messages, so the tests start from a
    // settled window.
    SetActiveWindow(window_);
    pf::pumpUntilIdle();
  }
  void TearDown() override { DestroyWindow(window_); }

  // Presses the left button at `down`, moves through `moves` and lets go at the last point.
  void drag(POINT down, std::vector<POINT> moves = {}) {
    // The whole gesture is queued before anything is pumped. A press on a bar enters a tracking
    // loop that runs until the button comes up, so the moves and the release must already be
    // waiting for it.
    pf::injectMouse(WM_LBUTTONDOWN, down, MK_LBUTTON);
    for (POINT p : moves) pf::injectMouse(WM_MOUSEMOVE, p, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, moves.empty() ? down : moves.back());
    pf::pumpUntilIdle();
  }

  HWND window_ = nullptr;
};

TEST_F(ScrollBars, SetScrollInfoClampsAsWindowsDoes) {
  struct Case {
    SCROLLINFO given;
    int min, max;
    UINT page;
    int pos;
  };
  // The cases run in order on one bar, and a field left out of the mask keeps its earlier value.
  // The highest position is max - page + 1: 99 - 10 + 1 = 90 in the first case. In the fourth the
  // range shrinks to 50..50, which pulls the page from 100 to 1 and the position to 50 although
  // neither was given.
  const Case cases[] = {
      {info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95), 0, 99, 10, 90},   // the last page starts at 90
      {info(SIF_POS, 0, 0, 0, -5), 0, 99, 10, 0},                            // below the range
      {info(SIF_PAGE, 0, 0, 500, 0), 0, 99, 100, 0},                          // a page is at most the range
      {info(SIF_RANGE, 50, 20), 50, 50, 1, 50},                               // max is at least min
      {info(SIF_RANGE | SIF_PAGE | SIF_POS, -10, 10, 0, 10), -10, 10, 0, 10},  // no page: up to max
  };
  for (const Case& c : cases) {
    SetScrollInfo(window_, SB_VERT, &c.given, TRUE);
    const SCROLLINFO got = read(window_, SB_VERT);
    EXPECT_EQ(got.nMin, c.min);
    EXPECT_EQ(got.nMax, c.max);
    EXPECT_EQ(got.nPage, c.page);
    EXPECT_EQ(got.nPos, c.pos);
  }
  SCROLLINFO wrongSize = info(SIF_ALL);
  // cbSize tells the function which structure it was given. An unknown size fails with
  // ERROR_INVALID_PARAMETER.
  wrongSize.cbSize = 12;
  EXPECT_FALSE(GetScrollInfo(window_, SB_VERT, &wrongSize));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The last case left the position at 10 with no page, so 7 lies within -10..10 and is stored
  // unchanged.
  EXPECT_EQ(SetScrollPos(window_, SB_VERT, 7, FALSE), 10);  // the previous position
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 7);
}

TEST_F(ScrollBars, AStandardBarStartsAt0To100AndHidesOrDisablesWhenNothingScrolls) {
  // Starting from -1 shows that both values were really written.
  int min = -1, max = -1;
  EXPECT_TRUE(GetScrollRange(window_, SB_HORZ, &min, &max));
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  EXPECT_FALSE(GetScrollRange(window_, SB_HORZ, &min, nullptr));

  // Ten units against a page of 20 leave nothing to scroll. SIF_DISABLENOSCROLL turns the usual
  // hiding into disabling, so the style bit remains and a click on the arrow sends no request.
  SCROLLINFO fits = info(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 20);
  SetScrollInfo(window_, SB_VERT, &fits, TRUE);
  EXPECT_TRUE(GetWindowLong(window_, GWL_STYLE) & WS_VSCROLL);  // kept, with both arrows off
  g_requests.clear();
  drag({292, 276});  // the down arrow
  EXPECT_TRUE(g_requests.empty());

  // SetScrollRange has no flag to keep the bar, so an empty range removes it. That clears the
  // style bit and changes the frame, and the client width grows from 184 to the full 200.
  SetScrollRange(window_, SB_VERT, 0, 0, TRUE);
  EXPECT_FALSE(GetWindowLong(window_, GWL_STYLE) & WS_VSCROLL);
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 200);  // the room went back to the client area

  // A range with room to scroll brings the bar back without a call to ShowScrollBar. ShowScrollBar
  // can then hide both bars whatever their ranges are.
  SetScrollRange(window_, SB_VERT, 0, 50, TRUE);
  EXPECT_TRUE(GetWindowLong(window_, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(ShowScrollBar(window_, SB_BOTH, FALSE));
  EXPECT_FALSE(GetWindowLong(window_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(ScrollBars, TheStandardBarsAreDrawnInTheSystemLook) {
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
  SetScrollInfo(window_, SB_VERT, &si, TRUE);
  // RDW_FRAME includes the non-client area where the bars are drawn, and RDW_UPDATENOW paints
  // before the call returns, so the pixels can be read at once.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  HDC hdc = GetWindowDC(window_);  // window coordinates: the bar is x 184-200
  // The arrow button covers x 184-200 and y 0-16, so (192, 8) is its centre and (187, 3) is face
  // near the corner. The thumb is 15 long and starts at 16, so y 100 is well below it. At (192,
  // 188) the two bars meet.
  EXPECT_EQ(GetPixel(hdc, 192, 8), GetSysColor(COLOR_BTNTEXT));    // the up arrow's glyph
  EXPECT_EQ(GetPixel(hdc, 187, 3), GetSysColor(COLOR_BTNFACE));    // its face
  EXPECT_EQ(GetPixel(hdc, 192, 100), GetSysColor(COLOR_SCROLLBAR));  // the track below the thumb
  EXPECT_EQ(GetPixel(hdc, 192, 188), GetSysColor(COLOR_BTNFACE));  // the size box
  ReleaseDC(window_, hdc);
}

TEST_F(ScrollBars, TheBarsAreHitInTheNonClientArea) {
  // WM_NCHITTEST takes screen coordinates: 292 is the middle of the bar that runs from 284 to 300.
  EXPECT_EQ(SendMessage(window_, WM_NCHITTEST, 0, MAKELPARAM(292, 150)), HTVSCROLL);
  EXPECT_EQ(SendMessage(window_, WM_NCHITTEST, 0, MAKELPARAM(150, 292)), HTHSCROLL);
  EXPECT_EQ(SendMessage(window_, WM_NCHITTEST, 0, MAKELPARAM(150, 150)), HTCLIENT);
}

TEST_F(ScrollBars, ArrowsAndTheTrackSendTheirRequestsThenEndScroll) {
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
  SetScrollInfo(window_, SB_VERT, &si, TRUE);
  // The down arrow fills the last 16 pixels of the bar, y 268-284. Press and release are both
  // pumped before the check, so one line request and the closing SB_ENDSCROLL are expected.
  drag({292, 276});
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].to, window_);
  EXPECT_EQ(g_requests[0].message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(g_requests[0].control, nullptr);
  g_requests.clear();
  // With position 0 the thumb lies at y 116-131, so 200 is track below it and asks for a page. The
  // earlier line request did not move the thumb, because the window procedure just records.
  drag({292, 200});  // the track below the thumb
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_PAGEDOWN, SB_ENDSCROLL}));
  g_requests.clear();
  drag({108, 292});  // the left arrow of the horizontal bar
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_LINELEFT, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].message, static_cast<UINT>(WM_HSCROLL));
  g_requests.clear();
  // Disables one arrow and leaves the other. A press on a disabled arrow starts no tracking, so
  // SB_ENDSCROLL does not appear either.
  EnableScrollBar(window_, SB_VERT, ESB_DISABLE_DOWN);
  drag({292, 276});
  EXPECT_TRUE(g_requests.empty());
}

TEST_F(ScrollBars, DraggingTheThumbTracksThenSetsThePosition) {
  // Track 152 pixels, thumb MulDiv(10, 152, 100) = 15 long, 137 free for 90 positions.
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
  SetScrollInfo(window_, SB_VERT, &si, TRUE);
  // The press is 5 pixels into the thumb, which starts at 116. Moving from 121 to 190 shifts it 69
  // pixels, and 69 * 90 / 137 rounds to 45; where in the thumb it was taken does not count.
  drag({292, 121}, {{292, 190}});
  ASSERT_EQ(codes(), (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].pos, MulDiv(69, 90, 137));
  EXPECT_EQ(g_requests[1].pos, MulDiv(69, 90, 137));
  g_requests.clear();
  // The position was not changed by the requests, so the thumb is back at 116 and 121 hits it
  // again. Without a move there is no SB_THUMBTRACK, but letting go still reports the position.
  drag({292, 121});  // taken and let go where it is
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].pos, 0);
}

// Steps a press through time from inside the tracking loop: the first request comes at once,
// the next 400 ms later, then one every 50 ms while the arrow is held.
int g_linesBeforeRepeat = 0;
// Runs as a timer callback while the tracking loop dispatches messages, and chooses its step from
// the number of line requests seen so far. After the third it stops its timer and releases the
// button, which lets the loop end and pumpUntilIdle return.
void CALLBACK holdArrow(HWND, UINT, UINT_PTR timer, DWORD) {
  int lines = 0;
  for (const auto& r : g_requests) lines += r.code == SB_LINEDOWN;
  // The flag makes the 400 ms step happen once. If the callback runs again before the second
  // request has arrived, it waits instead of pushing the clock further.
  if (lines == 1 && g_linesBeforeRepeat == 0) {
    g_linesBeforeRepeat = lines;
    pf::advanceClock(400);
  } else if (lines == 2) {
    pf::advanceClock(50);
  } else if (lines >= 3) {
    KillTimer(nullptr, timer);
    pf::injectMouse(WM_LBUTTONUP, {292, 276});
  }
}

TEST_F(ScrollBars, HoldingAnArrowRepeatsOnTheLayersClock) {
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
  SetScrollInfo(window_, SB_VERT, &si, TRUE);
  g_linesBeforeRepeat = 0;
  pf::injectMouse(WM_LBUTTONDOWN, {292, 276}, MK_LBUTTON);
  // Must be set before pumping: the queued press keeps the pump inside the tracking loop, and this
  // timer is what gets it out again.
  SetTimer(nullptr, 0, 1, holdArrow);
  pf::pumpUntilIdle();
  // One request had arrived when the clock was first moved, so the press itself sent it and not
  // the repeat. Three line requests and SB_ENDSCROLL make at least four, and the mouse capture
  // must be gone afterwards.
  EXPECT_EQ(g_linesBeforeRepeat, 1);
  ASSERT_GE(g_requests.size(), 4u);
  EXPECT_EQ(g_requests.back().code, SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBars, TheWheelReachesTheParentOfTheFocusAndScrolls) {
  WNDCLASS wc{};
  // DefWindowProc passes a wheel message it receives on to the parent, which is how it gets from
  // the focused child to ScrolledProc.
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "TqPlainChild";
  RegisterClass(&wc);
  HWND child = CreateWindowEx(0, "TqPlainChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window_, nullptr, nullptr, nullptr);
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 10);
  SetScrollInfo(window_, SB_VERT, &si, TRUE);
  SetFocus(child);
  // The delta belongs in the high word of wParam. Narrowing to WORD before the shift keeps the
  // negative value's sign bits out of the upper half of a 64-bit wParam.
  pf::injectMouse(WM_MOUSEWHEEL, {120, 120}, static_cast<WPARAM>(static_cast<WORD>(-2 * WHEEL_DELTA)) << 16);
  pf::pumpUntilIdle();
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 16);  // two notches down, three lines each
}

// Adds a SCROLLBAR control to the window with the standard bars. The base SetUp has to run first
// because the control needs window_ as its parent, and it is destroyed together with that parent.
class ScrollBarControl : public ScrollBars {
 protected:
  void SetUp() override {
    ScrollBars::SetUp();
    // The control's client area is (10, 10)-(26, 110) of the window's client area.
    control_ = CreateWindowEx(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 100, window_,
                              reinterpret_cast<HMENU>(42), nullptr, nullptr);
    ASSERT_NE(control_, nullptr);
  }
  HWND control_ = nullptr;
};

TEST_F(ScrollBarControl, StartsEmptyAndClampsAsTheStandardBars) {
  int min = -1, max = -1;
  EXPECT_TRUE(GetScrollRange(control_, SB_CTL, &min, &max));
  // Unlike a standard bar, which starts at 0 to 100, a control starts with an empty range.
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95);
  // SetScrollInfo returns the position after clamping, 95 brought down to 90, while SetScrollPos
  // returns the one it replaces. That is why both calls give 90.
  EXPECT_EQ(SetScrollInfo(control_, SB_CTL, &si, TRUE), 90);
  EXPECT_EQ(SetScrollPos(control_, SB_CTL, 3, TRUE), 90);
  EXPECT_EQ(GetScrollPos(control_, SB_CTL), 3);
  // The result tells whether the arrows changed, so repeating the same call answers FALSE.
  EXPECT_TRUE(EnableScrollBar(control_, SB_CTL, ESB_DISABLE_BOTH));
  EXPECT_FALSE(EnableScrollBar(control_, SB_CTL, ESB_DISABLE_BOTH));  // nothing changed
}

TEST_F(ScrollBarControl, ClicksReachTheParentWithTheControl) {
  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
  SetScrollInfo(control_, SB_CTL, &si, TRUE);
  // On the screen the control covers x 110-126 and y 110-210, so y 205 is in its lower arrow. The
  // request goes to the parent, with the control's handle in lParam to tell it from a standard
  // bar.
  drag({118, 205});  // the down arrow
  ASSERT_EQ(codes(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(g_requests[0].to, window_);
  EXPECT_EQ(g_requests[0].control, control_);
  g_requests.clear();
  // Keys go to the window with the focus. Page Down pressed and released gives the same pair of
  // requests as a click on the track.
  SetFocus(control_);
  pf::injectKey(VK_NEXT, true);
  pf::injectKey(VK_NEXT, false);
  pf::pumpUntilIdle();
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_PAGEDOWN, SB_ENDSCROLL}));
}

// A table that sees every call and hands it to the entries it replaced.
PLATFORM_SCROLL_FUNCTIONS g_previous{};
// What the replaced table has seen. g_reads comes from getScrollInfo alone, g_writes counts the
// three setters for info, position and range, and g_written notes the windows passed to
// setScrollInfo.
std::vector<std::pair<HWND, int>> g_reads;
int g_writes = 0;
std::vector<HWND> g_written;

// Notes the call and then forwards to g_previous. Calling SetScrollInfo here instead would go
// through the table and come straight back. g_previous must therefore be filled by the swap before
// an entry runs.
int WINAPI seenSetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
  ++g_writes;
  g_written.push_back(h);
  return g_previous.setScrollInfo(h, bar, si, redraw);
}
BOOL WINAPI seenGetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
  g_reads.emplace_back(h, bar);
  return g_previous.getScrollInfo(h, bar, si);
}
int WINAPI seenSetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  ++g_writes;
  return g_previous.setScrollPos(h, bar, pos, redraw);
}
int WINAPI seenGetScrollPos(HWND h, int bar) { return g_previous.getScrollPos(h, bar); }
BOOL WINAPI seenSetScrollRange(HWND h, int bar, int min, int max, BOOL redraw) {
  ++g_writes;
  return g_previous.setScrollRange(h, bar, min, max, redraw);
}
BOOL WINAPI seenGetScrollRange(HWND h, int bar, LPINT min, LPINT max) { return g_previous.getScrollRange(h, bar, min, max); }
BOOL WINAPI seenShowScrollBar(HWND h, int bar, BOOL show) { return g_previous.showScrollBar(h, bar, show); }
BOOL WINAPI seenEnableScrollBar(HWND h, UINT bar, UINT arrows) { return g_previous.enableScrollBar(h, bar, arrows); }

// Tells whether a window's bar was read since g_reads was last cleared, so each step below clears
// the list before its gesture.
bool readOf(HWND hwnd, int bar) {
  for (const auto& r : g_reads)
    if (r.first == hwnd && r.second == bar) return true;
  return false;
}

TEST_F(ScrollBarControl, AReplacedTableSeesTheLayersOwnBarsAndIsRestored) {
  const PLATFORM_SCROLL_FUNCTIONS seen{seenSetScrollInfo,  seenGetScrollInfo,  seenSetScrollPos,  seenGetScrollPos,
                                       seenSetScrollRange, seenGetScrollRange, seenShowScrollBar, seenEnableScrollBar};
  // A table with a null entry is refused as a whole and the current one stays in force. The swap
  // below could not save the right entries in g_previous otherwise.
  PLATFORM_SCROLL_FUNCTIONS incomplete = seen;
  incomplete.enableScrollBar = nullptr;
  EXPECT_FALSE(PlatformSwapScrollFunctions(&incomplete, nullptr));
  ASSERT_TRUE(PlatformSwapScrollFunctions(&seen, &g_previous));
  g_reads.clear();
  g_writes = 0;

  SCROLLINFO si = info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
  SetScrollInfo(control_, SB_CTL, &si, TRUE);
  SetScrollInfo(window_, SB_VERT, &si, TRUE);
  // One write for each call: an entry that forwards does not cause a second write through the
  // table.
  EXPECT_EQ(g_writes, 2);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(readOf(control_, SB_CTL));   // the control paints from the scroll functions
  EXPECT_TRUE(readOf(window_, SB_VERT));   // and so do the standard bars
  g_reads.clear();
  // Moves the thumb of the standard bar, so a read seen here comes from the tracking itself.
  drag({292, 121}, {{292, 150}});
  EXPECT_TRUE(readOf(window_, SB_VERT));   // tracking reads them too
  g_reads.clear();
  // y 115 is in the upper arrow of the control, which covers 110-126.
  drag({118, 115});
  EXPECT_TRUE(readOf(control_, SB_CTL));

  // The standard controls keep their bars through the table too.
  g_written.clear();
  // The list sizes its own bar while items are added. Twenty items give the positions 0 to 19, and
  // finding the list in g_written shows that this went through the replaced table.
  HWND list = CreateWindowEx(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 40, 10, 100, 60, window_, nullptr,
                             nullptr, nullptr);
  for (int i = 0; i < 20; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  EXPECT_NE(std::find(g_written.begin(), g_written.end(), list), g_written.end());
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(read(list, SB_VERT).nMax, 19);
  HWND notes = CreateWindowEx(0, WC_EDIT, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 40, 80, 100, 40, window_, nullptr,
                              nullptr, nullptr);
  // Paints at once, so the edit control has its lines laid out and its bar set before the checks.
  // Ten lines give a maximum of 9.
  UpdateWindow(notes);
  EXPECT_NE(std::find(g_written.begin(), g_written.end(), notes), g_written.end());
  EXPECT_EQ(read(notes, SB_VERT).nMax, 9);
  g_written.clear();
  RECT listOnScreen{};
  GetWindowRect(list, &listOnScreen);
  // Eight pixels in from the right and bottom edges is the middle of a 16 pixel arrow. The list
  // answers its own request, so its position really becomes 1.
  drag({listOnScreen.right - 8, listOnScreen.bottom - 8});  // the list's down arrow
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
  EXPECT_NE(std::find(g_written.begin(), g_written.end(), list), g_written.end());

  PLATFORM_SCROLL_FUNCTIONS mine{};
  // The table is shared, so the old entries must go back before other tests run. The swap hands
  // out the table it removes, which is how mine can be checked to hold the recording entries.
  ASSERT_TRUE(PlatformSwapScrollFunctions(&g_previous, &mine));
  EXPECT_EQ(mine.getScrollInfo, seenGetScrollInfo);
  g_reads.clear();
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 0);
  // Read through the restored table, so g_reads stays empty. The position above is still 0 because
  // the drags were recorded and not applied.
  read(window_, SB_VERT);
  EXPECT_TRUE(g_reads.empty());
}

TEST(ScrollWindow, MovesThePixelsAndReportsWhatWasUncovered) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "TqScrollPixels";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, "TqScrollPixels", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  pf::pumpUntilIdle();
  HDC hdc = GetDC(hwnd);
  // A red band on the top five rows serves as the marker whose movement can be read back.
  RECT top{0, 0, 40, 5};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(hdc, &top, red);
  DeleteObject(red);
  RECT update{};
  // The region has to exist before the call, which replaces its content with the uncovered area.
  // Moving everything down by 10 uncovers rows 0 to 9, a single rectangle, hence SIMPLEREGION.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ScrollWindowEx(hwnd, 0, 10, nullptr, nullptr, region, &update, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(GetPixel(hdc, 5, 12), RGB(255, 0, 0));  // rows 0-4 are now rows 10-14
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.bottom, 10);
  EXPECT_EQ(update.right, 40);
  RECT pending{};
  // SW_INVALIDATE also adds the uncovered strip to the window's update region. FALSE asks for it
  // without sending an erase.
  EXPECT_TRUE(GetUpdateRect(hwnd, &pending, FALSE));
  EXPECT_EQ(pending.bottom, 10);
  DeleteObject(region);
  ReleaseDC(hwnd, hdc);

  // Clears what the first scroll left owing, so the rectangle invalidated next is the whole update
  // region.
  ValidateRect(hwnd, nullptr);
  RECT owed{0, 20, 40, 24};
  InvalidateRect(hwnd, &owed, FALSE);
  // Without SW_INVALIDATE the newly uncovered rows at the bottom are not added. The pending rows
  // 20 to 24 move up by 5, to 15 and 19; left where they were, the wrong rows would be repainted.
  ScrollWindowEx(hwnd, 0, -5, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(GetUpdateRect(hwnd, &pending, FALSE));
  EXPECT_EQ(pending.top, 15);  // what was owed moved with the pixels
  EXPECT_EQ(pending.bottom, 19);
  HWND child = CreateWindowEx(0, "TqScrollPixels", "", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, hwnd, nullptr, nullptr, nullptr);
  // ScrollWindow moves child windows along with the pixels when no rectangle is given, from x 5 to
  // 8. The parent stands at the screen's origin, so the child's screen and client coordinates are
  // the same.
  EXPECT_TRUE(ScrollWindow(hwnd, 3, 0, nullptr, nullptr));
  RECT placed{};
  GetWindowRect(child, &placed);
  EXPECT_EQ(placed.left, 8);
  DestroyWindow(hwnd);
}

}  // namespace
