// The tab control's selection and notifications, the tool tip's delays on the layer's clock,
// and the hot-key and date-time controls' round trips.
#include <windows.h>

#include <gtest/gtest.h>

#include "notify_parent.h"
#include "pf/user.h"

namespace {

// A click asks the parent first with TCN_SELCHANGING and moves the selection only if the answer is
// zero, while TCM_SETCURSEL moves it without asking. The steps build on each other: each expected
// old index is what the step before left selected.
TEST(TabControlTest, SelectionByClickIsNotifiedAndMayBeRefused) {
  NotifyParent parent;
  HWND tabs = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | TCS_FIXEDWIDTH, 0, 0, 300, 100, parent.hwnd,
                             reinterpret_cast<HMENU>(3), nullptr, nullptr);
  const char* names[] = {"大厅", "房间", "好友"};
  for (int i = 0; i < 3; ++i) {
    // The mask covers only text and lParam, so the image index of -1 is not read. Each tab carries
    // 100 plus its index, which is how tab 2 is recognised by 102 further down.
    TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPSTR>(names[i]), 0, -1, 100 + i};
    ASSERT_EQ(SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
  }
  // Inserting the first tab selects it, with no TCM_SETCURSEL needed.
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
  // The message returns the previous size, expected to be zero here. TCS_FIXEDWIDTH is what makes
  // the width of 70 hold whatever the length of the text.
  EXPECT_EQ(SendMessage(tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(70, 24)), 0);
  RECT second{};
  ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
  EXPECT_EQ(second.right - second.left, 70);
  EXPECT_EQ(second.bottom - second.top, 24);

  // Item rectangles are in the tab control's client coordinates, but the mouse is injected at a
  // screen point, so the centre is converted first. Pumping lets the click be handled before the
  // caller checks its effects.
  auto clickTab = [&](const RECT& r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tabs, &p);
    pf::injectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, p);
    pf::pumpUntilIdle();
  };
  clickTab(second);
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(parent.codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));

  parent.heard.clear();
  // Answers 1 to TCN_SELCHANGING, which refuses the change, and 0 to everything else.
  parent.answer = [](NMHDR* nm) -> LRESULT { return nm->code == TCN_SELCHANGING; };
  RECT third{};
  SendMessage(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
  clickTab(third);
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
  // The refusal drops TCN_SELCHANGE, but the click itself is still reported.
  EXPECT_EQ(parent.codes(), (std::vector<UINT>{TCN_SELCHANGING, NM_CLICK}));

  parent.heard.clear();
  // The return value is the old index, 1. The refusing answer is still in place, so this also
  // shows that it has no say over a change made by the program.
  EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 2, 0), 1);  // by the program: no notification
  EXPECT_TRUE(parent.heard.empty());
  TCITEM read{TCIF_PARAM, 0, 0, nullptr, 0, 0, 0};
  ASSERT_TRUE(SendMessage(tabs, TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&read)));
  EXPECT_EQ(read.lParam, 102);
  RECT page{0, 0, 300, 100};
  // FALSE turns the control's outer rectangle into the page area under the tabs. With tabs 24
  // high, a top of at least 26 leaves two pixels or more below them.
  SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  EXPECT_GE(page.top, 26);
}

// Time passes only as the test advances the layer's clock, so no real waiting is involved. With an
// initial delay of 400, the tip is still hidden at 300 and visible at 300 + 150 = 450; 3100 more
// exceeds the 3000 of the auto-pop and hides it.
TEST(ToolTipTest, ATipShowsAfterItsDelayAndHidesAfterTheAutoPop) {
  NotifyParent parent;
  HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, parent.hwnd, nullptr, nullptr,
                            nullptr);
  // The flags stay zero, so uId is a plain number rather than a window, and the tip does not
  // subclass the parent: mouse moves have to be relayed by hand.
  TOOLINFO tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = parent.hwnd;
  tool.uId = 1;
  tool.rect = RECT{0, 0, 50, 50};
  tool.lpszText = const_cast<LPSTR>("最小化");
  ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool)));
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 400);
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 3000);
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 400);

  // The tool is found from the position in lParam, and (10, 10) lies inside its 50 by 50
  // rectangle.
  MSG move{parent.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {}};
  SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  pf::advanceClockAndPump(300);
  EXPECT_FALSE(IsWindowVisible(tip));
  pf::advanceClockAndPump(150);
  EXPECT_TRUE(IsWindowVisible(tip));
  pf::advanceClockAndPump(3100);
  EXPECT_FALSE(IsWindowVisible(tip));

  // The window and uId identify the tool, so the same structure can carry new text to it.
  tool.lpszText = const_cast<LPSTR>("关闭");
  SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&tool));
  char text[80] = {};
  // TTM_GETTEXT writes through lpszText, so it must point at a writable buffer instead of the
  // literal.
  tool.lpszText = text;
  SendMessage(tip, TTM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "关闭");

  // Outside every tool nothing shows; an inactive tip never shows.
  MSG away{parent.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100), 0, {}};
  SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&away));
  pf::advanceClockAndPump(500);
  EXPECT_FALSE(IsWindowVisible(tip));
  // The next move is the one that showed the tip earlier, and 500 is past the initial delay, so
  // only the deactivation can keep it hidden.
  SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
  SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  pf::advanceClockAndPump(500);
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(tip);
}

TEST(HotKeyTest, KeepsTheKeyAndModifiersAndTakesWhatIsPressed) {
  NotifyParent parent;
  HWND hotkey = CreateWindowEx(0, HOTKEY_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 20, parent.hwnd, nullptr, nullptr,
                               nullptr);
  // The low byte holds the key and the high byte the modifiers, both when setting and when
  // reading.
  SendMessage(hotkey, HKM_SETHOTKEY, MAKEWORD('Z', HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
  EXPECT_EQ(SendMessage(hotkey, HKM_GETHOTKEY, 0, 0), MAKEWORD('Z', HOTKEYF_CONTROL | HOTKEYF_ALT));
  SetActiveWindow(parent.hwnd);
  SetFocus(hotkey);
  // Shift goes down before K and comes up after it, so K is pressed while Shift is held. The value
  // is read once both are up, so releasing them must not clear it.
  for (auto [vk, down] : {std::pair{VK_SHIFT, true}, {'K', true}, {'K', false}, {VK_SHIFT, false}}) {
    pf::injectKey(static_cast<UINT>(vk), down);
    pf::pumpUntilIdle();
  }
  EXPECT_EQ(SendMessage(hotkey, HKM_GETHOTKEY, 0, 0), MAKEWORD('K', HOTKEYF_SHIFT));
  DestroyWindow(hotkey);
}

TEST(DateTimeTest, GetsAndSetsTheDateOrNone) {
  NotifyParent parent;
  HWND picker = CreateWindowEx(0, DATETIMEPICK_CLASS, "", WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, 0, 0, 120, 20,
                               parent.hwnd, nullptr, nullptr, nullptr);
  // The third field is the day of the week, given as 0 although the date is a Saturday. Reading
  // back 6 shows that the control works it out from the date.
  SYSTEMTIME set{2026, 12, 0, 26, 22, 30, 5, 0};
  ASSERT_TRUE(SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&set)));
  SYSTEMTIME got{};
  EXPECT_EQ(SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
  EXPECT_EQ(got.wYear, 2026);
  EXPECT_EQ(got.wMonth, 12);
  EXPECT_EQ(got.wDay, 26);
  EXPECT_EQ(got.wDayOfWeek, 6);  // a Saturday
  EXPECT_EQ(got.wHour, 22);
  ASSERT_TRUE(SendMessage(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  EXPECT_EQ(SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_NONE);
  // Month 13 is rejected and leaves the state as it was, which is still "none" from the step
  // before.
  SYSTEMTIME bad{2026, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_EQ(SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_NONE);

  // The picker holds no date at this point, so one is set again for the Up key to step from: 26
  // becomes 27.
  ASSERT_TRUE(SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&set)));
  SetActiveWindow(parent.hwnd);
  SetFocus(picker);
  pf::injectKey(VK_UP, true);
  pf::pumpUntilIdle();
  SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.wDay, 27);
  // The list was not cleared during this test, so a single entry also shows that the earlier
  // changes made by message sent no notification.
  EXPECT_EQ(parent.codes(), std::vector<UINT>{DTN_DATETIMECHANGE});

  HWND plain = CreateWindowEx(0, DATETIMEPICK_CLASS, "", WS_CHILD, 0, 0, 120, 20, parent.hwnd, nullptr, nullptr, nullptr);
  EXPECT_FALSE(SendMessage(plain, DTM_SETSYSTEMTIME, GDT_NONE, 0));  // no "none" without DTS_SHOWNONE
}

}  // namespace
