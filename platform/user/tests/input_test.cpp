// Injected input: targeting and hit-testing, activation by a click, capture, the end of mouse
// tracking, the key state and the characters TranslateMessage makes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Filled by InputProc in order of arrival. Tests clear it right before the step they look at.
std::vector<Seen> g_seen;

LRESULT CALLBACK InputProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages outside this list, such as WM_KEYUP, are handled but not recorded, so the exact lists
  // in the tests need not name them.
  switch (msg) {
    case WM_NCHITTEST:
    case WM_MOUSEACTIVATE:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case WM_MOUSEHOVER:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_CHAR:
      g_seen.push_back({hwnd, msg, wParam, lParam});
      break;
    default: break;
  }
  // A test stores HTCAPTION in a window's user data to make its whole area act as a caption. The
  // child has its own user data and keeps the default answer.
  if (msg == WM_NCHITTEST && GetWindowLongPtr(hwnd, GWLP_USERDATA) == HTCAPTION) return HTCAPTION;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = InputProc;
    wc.lpszClassName = "TqInput";
    RegisterClass(&wc);
    // On the screen top_ covers 100 to 300 both ways and the child 110 to 160; other_ lies apart,
    // from 400 across and 100 down. The tests pick their points from this.
    top_ = CreateWindowEx(0, "TqInput", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr, nullptr, nullptr);
    child_ = CreateWindowEx(0, "TqInput", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top_, nullptr, nullptr, nullptr);
    other_ = CreateWindowEx(0, "TqInput", "", WS_POPUP | WS_VISIBLE, 400, 100, 50, 50, nullptr,
                            nullptr, nullptr, nullptr);
    // Leaves top_ inactive, so that a click in it has something to activate. The messages this
    // causes are pumped and dropped before the test begins.
    SetActiveWindow(other_);
    pf::pumpUntilIdle();
    g_seen.clear();
  }
  void TearDown() override {
    // Takes the child with it.
    DestroyWindow(top_);
    DestroyWindow(other_);
  }
  std::vector<UINT> messages() const {
    std::vector<UINT> out;
    for (const auto& s : g_seen) out.push_back(s.msg);
    return out;
  }
  HWND top_ = nullptr, child_ = nullptr, other_ = nullptr;
};

TEST_F(Input, AClickInAnInactiveWindowActivatesItAndArrivesInClientCoordinates) {
  // The point is inside the child, whose origin is at 110, 110, hence the client position 5, 15
  // below. The window the input went to is returned, and top_ is active before anything is pumped.
  EXPECT_EQ(pf::injectMouse(WM_LBUTTONDOWN, {115, 125}, MK_LBUTTON), child_);
  EXPECT_EQ(GetActiveWindow(), top_);
  pf::pumpUntilIdle();
  // The child's default WM_SETCURSOR asks its parent.
  std::vector<UINT> expected{WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_SETCURSOR, WM_LBUTTONDOWN};
  EXPECT_EQ(messages(), expected);
  EXPECT_EQ(g_seen[3].hwnd, top_);
  EXPECT_EQ(g_seen.back().hwnd, child_);
  EXPECT_EQ(g_seen.back().lParam, MAKELPARAM(5, 15));
  // The high bit tells whether the button is down.
  EXPECT_TRUE(GetKeyState(VK_LBUTTON) & 0x8000);
  pf::injectMouse(WM_LBUTTONUP, {115, 125});
  EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 115);
}

TEST_F(Input, NonClientHitsCaptureAndTheEndOfTracking) {
  SetWindowLongPtr(top_, GWLP_USERDATA, HTCAPTION);
  // Inside top_ but outside the child, so the hit test answers HTCAPTION and the click becomes a
  // non-client one.
  EXPECT_EQ(pf::injectMouse(WM_LBUTTONDOWN, {250, 250}), top_);
  pf::injectMouse(WM_LBUTTONUP, {250, 250});  // ends the move loop the caption starts
  pf::pumpUntilIdle();
  auto down = std::find_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_NCLBUTTONDOWN; });
  ASSERT_NE(down, g_seen.end());
  EXPECT_EQ(down->wParam, static_cast<WPARAM>(HTCAPTION));
  // Non-client messages carry screen coordinates, unlike the client ones, and the hit-test code in
  // wParam.
  EXPECT_EQ(down->lParam, MAKELPARAM(250, 250));
  g_seen.clear();
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, child_, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  pf::injectMouse(WM_MOUSEMOVE, {120, 120});  // still over the child
  pf::injectMouse(WM_MOUSEMOVE, {420, 120});  // over the other window
  pf::pumpUntilIdle();
  std::vector<HWND> left;
  for (const auto& s : g_seen)
    if (s.msg == WM_MOUSELEAVE) left.push_back(s.hwnd);
  EXPECT_EQ(left, std::vector<HWND>{child_});
  TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
  TrackMouseEvent(&query);
  // A leave uses up the request, so the query finds no window being tracked.
  EXPECT_EQ(query.hwndTrack, nullptr);
  g_seen.clear();
  // With the capture set, the child gets the move although the point is over other_. No hit test
  // or cursor message comes with it, and the client position may lie outside the window: 310, 10.
  SetCapture(child_);
  EXPECT_EQ(pf::injectMouse(WM_MOUSEMOVE, {420, 120}), child_);
  pf::pumpUntilIdle();
  EXPECT_EQ(messages(), std::vector<UINT>{WM_MOUSEMOVE});
  EXPECT_EQ(g_seen.back().lParam, MAKELPARAM(420 - 110, 120 - 110));
  ReleaseCapture();
  EXPECT_EQ(pf::injectMouse(WM_MOUSEMOVE, {1000, 900}), nullptr);  // over no window
}

TEST_F(Input, NonClientTrackingEndsWithTheNonClientLeave) {
  SetWindowLongPtr(top_, GWLP_USERDATA, HTCAPTION);
  // The mouse has to be over the frame before tracking is asked for, or the leave would be due at
  // once.
  pf::injectMouse(WM_MOUSEMOVE, {250, 250});
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_NONCLIENT, top_, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  pf::injectMouse(WM_MOUSEMOVE, {251, 250});  // still over the frame
  pf::pumpUntilIdle();
  g_seen.clear();
  pf::injectMouse(WM_MOUSEMOVE, {420, 120});
  pf::pumpUntilIdle();
  std::vector<UINT> leaves;
  // Both kinds of leave are collected, so that a client leave sent in addition would show.
  for (const auto& s : g_seen)
    if (s.hwnd == top_ && (s.msg == WM_NCMOUSELEAVE || s.msg == WM_MOUSELEAVE)) leaves.push_back(s.msg);
  EXPECT_EQ(leaves, std::vector<UINT>{WM_NCMOUSELEAVE});
}

TEST_F(Input, HoverIsReportedOnceTheMouseRestedForTheHoverTime) {
  pf::injectMouse(WM_MOUSEMOVE, {120, 120});
  TRACKMOUSEEVENT track{sizeof(track), TME_HOVER | TME_LEAVE, child_, 100};
  ASSERT_TRUE(TrackMouseEvent(&track));
  pf::advanceClockAndPump(60);
  pf::injectMouse(WM_MOUSEMOVE, {121, 120});  // a move starts the time again
  // 120 ms after the request but only 60 after the move: a hover here would mean the move did not
  // start the 100 ms again. The next 50 bring the rest to 110.
  pf::advanceClockAndPump(60);
  auto hovers = [] { return std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_MOUSEHOVER; }); };
  EXPECT_EQ(hovers(), 0);
  pf::advanceClockAndPump(50);
  ASSERT_EQ(hovers(), 1);
  auto hover = std::find_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_MOUSEHOVER; });
  EXPECT_EQ(hover->hwnd, child_);
  // The place of the last move, 121, 120, in the child's client coordinates.
  EXPECT_EQ(hover->lParam, MAKELPARAM(11, 10));
  pf::advanceClockAndPump(500);
  EXPECT_EQ(hovers(), 1);  // once per request; leave tracking goes on
  pf::injectMouse(WM_MOUSEMOVE, {420, 120});
  pf::pumpUntilIdle();
  EXPECT_TRUE(std::any_of(g_seen.begin(), g_seen.end(),
                          [this](const Seen& s) { return s.msg == WM_MOUSELEAVE && s.hwnd == child_; }));
}

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters) {
  SetActiveWindow(top_);
  // Comes after the activation, which gives the focus to top_ itself.
  SetFocus(child_);
  g_seen.clear();
  struct Case {
    bool shift, control;
    UINT vk;
    // The character WM_CHAR should carry; 0 stands for a key that makes none, such as F5.
    WPARAM expected;
  } cases[] = {{false, false, 'A', 'a'}, {true, false, 'A', 'A'},    {false, true, 'C', 3},
               {false, false, '7', '7'}, {true, false, '7', '&'},    {false, false, VK_RETURN, '\r'},
               {false, false, VK_OEM_PERIOD, '.'}, {false, false, VK_F5, 0}};
  for (const Case& c : cases) {
    if (c.shift) pf::injectKey(VK_SHIFT, true);
    if (c.control) pf::injectKey(VK_CONTROL, true);
    // Drops what the modifier keys caused, so that a WM_CHAR found later comes from the key under
    // test.
    g_seen.clear();
    EXPECT_EQ(pf::injectKey(c.vk, true), child_);
    // Pumped while Shift or Control is still down, because the translation depends on their state.
    // They are released afterwards so that the next case starts without them.
    pf::pumpUntilIdle();
    pf::injectKey(c.vk, false);
    if (c.shift) pf::injectKey(VK_SHIFT, false);
    if (c.control) pf::injectKey(VK_CONTROL, false);
    pf::pumpUntilIdle();
    WPARAM typed = 0;
    for (const auto& s : g_seen)
      if (s.msg == WM_CHAR) typed = s.wParam;
    EXPECT_EQ(typed, c.expected) << c.vk;
  }
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  g_seen.clear();
  EXPECT_EQ(pf::injectMouse(WM_MOUSEWHEEL, {0, 0}, MAKEWPARAM(0, 120)), child_);  // the wheel goes to the focus
  pf::pumpUntilIdle();
  ASSERT_FALSE(g_seen.empty());
  // The high word is read as a signed short, since turning the wheel the other way gives a
  // negative distance.
  EXPECT_EQ(static_cast<short>(HIWORD(g_seen.front().wParam)), 120);
}

}  // namespace
