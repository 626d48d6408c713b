// Buttons: clicks by mouse, keyboard and BM_CLICK, check boxes and radio groups, owner-drawn
// states, the dialog codes, and the look of push buttons and check boxes.
#include <windows.h>

#include <gtest/gtest.h>

#include "control_host.h"

namespace {

using tq::ControlHost;

// Drives button windows inside a parent that records what they send, then compares that record,
// the window state and the painted pixels with what is expected. Each test builds its own
// ControlHost, adds buttons with a position, a size and a control id, and acts on them by injected
// mouse input or by direct messages. Injected input has to be pumped before its effect can be
// read, while a SendMessage has finished by the time it returns. The codes are looked up by
// control id, and clear() starts a new record, so a list of codes covers the steps since the last
// clear.
TEST(Button, ClickReportsOnlyWhenReleasedOverTheButton) {
  ControlHost host;
  HWND b = host.add(WC_BUTTON, "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 7);
  ControlHost::click(b, 5, 5);
  EXPECT_EQ(host.codesFrom(7), std::vector<int>{BN_CLICKED});
  EXPECT_EQ(GetFocus(), b);

  host.clear();
  // Press and release are injected separately here, because the pushed state in between is what is
  // being checked.
  pf::injectMouse(WM_LBUTTONDOWN, ControlHost::screenPoint(b, 5, 5), MK_LBUTTON);
  pf::pumpUntilIdle();
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  // The button is 80 wide, so x = 200 is well outside it. The move still reaches the button
  // because it holds the mouse capture from the press until the release.
  pf::injectMouse(WM_MOUSEMOVE, ControlHost::screenPoint(b, 200, 5), MK_LBUTTON);
  pf::pumpUntilIdle();
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);  // dragged off: shown released
  pf::injectMouse(WM_LBUTTONUP, ControlHost::screenPoint(b, 200, 5));
  pf::pumpUntilIdle();
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(GetCapture(), nullptr);

  // The space bar works like the mouse: key down shows the button pushed and key up makes the
  // click. BM_CLICK then adds a second click, which is why two codes are expected below.
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  SendMessage(b, WM_KEYUP, VK_SPACE, 0);
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(host.codesFrom(7), (std::vector<int>{BN_CLICKED, BN_CLICKED}));
}

// A double click arrives as a plain click first and a double-click message second. What the second
// one is reported as depends on the button's kind and on BS_NOTIFY, so three kinds are compared.
TEST(Button, DoubleClicksOfRadioAndOwnerDrawnButtonsAreReportedAsSuch) {
  ControlHost host;
  HWND push = host.add(WC_BUTTON, "push", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  HWND drawn = host.add(WC_BUTTON, "", BS_OWNERDRAW, 10, 40, 80, 24, 2);
  // A check box reports double clicks because of BS_NOTIFY; without that style it would treat the
  // second press as another click.
  HWND notifying = host.add(WC_BUTTON, "", BS_CHECKBOX | BS_NOTIFY, 10, 70, 80, 24, 3);
  ControlHost::click(push, 5, 5);
  ControlHost::click(push, 5, 5, true);
  EXPECT_EQ(host.codesFrom(1), (std::vector<int>{BN_CLICKED, BN_CLICKED}));  // a second click
  ControlHost::click(drawn, 5, 5);
  ControlHost::click(drawn, 5, 5, true);
  EXPECT_EQ(host.codesFrom(2), (std::vector<int>{BN_CLICKED, BN_DOUBLECLICKED}));
  // No single click is made beforehand, so just the last code is compared and any codes before it
  // are left open.
  ControlHost::click(notifying, 5, 5, true);
  EXPECT_EQ(host.codesFrom(3).back(), BN_DOUBLECLICKED);
}

// Compares who changes the check mark. A plain check box reports the click and leaves its state
// alone, the automatic kinds change state by themselves, and a push button has no state to change.
TEST(Button, CheckBoxesAndThreeStates) {
  ControlHost host;
  HWND manual = host.add(WC_BUTTON, "manual", BS_CHECKBOX, 10, 10, 100, 20, 1);
  HWND automatic = host.add(WC_BUTTON, "auto", BS_AUTOCHECKBOX, 10, 40, 100, 20, 2);
  HWND three = host.add(WC_BUTTON, "three", BS_AUTO3STATE, 10, 70, 100, 20, 3);
  HWND push = host.add(WC_BUTTON, "push", BS_PUSHBUTTON, 10, 100, 100, 20, 4);

  SendMessage(manual, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // the owner checks it
  SendMessage(manual, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessage(manual, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_CHECKED);  // only 3-state buttons have a third

  SendMessage(automatic, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(automatic, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The second click goes back to unchecked: a two-state button never passes through
  // BST_INDETERMINATE.
  SendMessage(automatic, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(automatic, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Starting unchecked, three clicks walk the whole cycle 0 to 1 to 2 and back to 0, so the last
  // entry also proves that the state wraps round.
  std::vector<LRESULT> cycle;
  for (int i = 0; i < 3; ++i) {
    SendMessage(three, BM_CLICK, 0, 0);
    cycle.push_back(SendMessage(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(cycle, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), 0);
  // One BN_CLICKED for each of the three clicks: changing its own state does not stop the button
  // from telling the parent.
  EXPECT_EQ(host.codesFrom(3).size(), 3u);
}

// A group runs from one WS_GROUP control up to the next in creation order, so a, b and c form one
// group and d starts another. The order of the add calls therefore matters as much as the styles.
TEST(Button, AutoRadioButtonsCheckOnlyOneOfTheirGroup) {
  ControlHost host;
  HWND a = host.add(WC_BUTTON, "a", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 1);
  HWND b = host.add(WC_BUTTON, "b", BS_AUTORADIOBUTTON, 10, 35, 80, 20, 2);
  HWND c = host.add(WC_BUTTON, "c", BS_AUTORADIOBUTTON, 10, 60, 80, 20, 3);
  HWND d = host.add(WC_BUTTON, "d", BS_AUTORADIOBUTTON | WS_GROUP, 10, 85, 80, 20, 4);  // the next group
  // Checked in advance so that the last entry of every later comparison shows that clicks in the
  // first group leave this one alone.
  SendMessage(d, BM_SETCHECK, BST_CHECKED, 0);

  // Reads the four states in the order a, b, c, d, with 1 for checked. {0, 1, 0, 1} therefore
  // means that b and d are checked.
  auto checks = [&] {
    std::vector<LRESULT> out;
    for (HWND h : {a, b, c, d}) out.push_back(SendMessage(h, BM_GETCHECK, 0, 0));
    return out;
  };
  ControlHost::click(b, 5, 5);
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 1, 0, 1}));
  SendMessage(c, BM_CLICK, 0, 0);
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 0, 1, 1}));
  SendMessage(a, BM_CLICK, 0, 0);
  EXPECT_EQ(checks(), (std::vector<LRESULT>{1, 0, 0, 1}));
  // One code comes from c's own click. Losing its check when a was clicked is not reported.
  EXPECT_EQ(host.codesFrom(3), std::vector<int>{BN_CLICKED});
  // The checked radio button is the group's tab stop.
  EXPECT_TRUE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
  // c was checked before a, so this shows that the tab stop moved on instead of being added to a
  // second button.
  EXPECT_FALSE(GetWindowLong(c, GWL_STYLE) & WS_TABSTOP);
}

// The click lands at (25, 35) in the parent, which lies inside both the group box and the radio
// button. The group box has to give up the mouse for the button below it to be hit.
TEST(Button, GroupBoxLetsClicksThroughToTheButtonsInside) {
  ControlHost host;
  host.add(WC_BUTTON, "group", BS_GROUPBOX, 5, 5, 200, 100, 9);  // above the radio in Z order
  HWND inside = host.add(WC_BUTTON, "inside", BS_AUTORADIOBUTTON, 20, 30, 100, 20, 10);
  ControlHost::click(inside, 5, 5);
  EXPECT_EQ(SendMessage(inside, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(host.codesFrom(9).empty());
}

// The dialog code tells the dialog manager how to treat a control, for example which button Enter
// may press. Each row pairs a style with the exact set of flags, so an extra flag fails as well.
TEST(Button, DialogCodes) {
  ControlHost host;
  struct Case {
    DWORD style;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_CHECKBOX, DLGC_BUTTON},                          {BS_AUTOCHECKBOX, DLGC_BUTTON},
      {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},    {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_GROUPBOX, DLGC_STATIC},                          {BS_OWNERDRAW, DLGC_BUTTON},
  };
  for (const Case& c : cases) {
    HWND b = host.add(WC_BUTTON, "", c.style, 0, 0, 10, 10, 1);
    // The style is printed on failure, since the loop would not otherwise show which row was
    // wrong.
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    DestroyWindow(b);
  }
  HWND b = host.add(WC_BUTTON, "", BS_PUSHBUTTON | BS_NOTIFY, 0, 0, 10, 10, 1);
  // BM_SETSTYLE is how a dialog moves the default mark between buttons. It must replace the kind
  // bits and keep the other style bits, or the button would stop sending its extra notifications.
  SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & BS_NOTIFY);  // only the kind changes
}

// An owner-drawn button paints nothing itself: each change of focus, pressed or enabled state has
// to reach the parent as a draw request with the right action and state.
TEST(Button, OwnerDrawnButtonDrawsEachStateChange) {
  ControlHost host;
  // Exists to take the focus away from the owner-drawn button later on.
  HWND other = host.add(WC_BUTTON, "other", BS_PUSHBUTTON, 150, 10, 60, 24, 2);
  HWND b = host.add(WC_BUTTON, "drawn", BS_OWNERDRAW, 10, 10, 80, 24, 5);
  pf::pumpUntilIdle();
  ASSERT_FALSE(host.draws.empty());
  EXPECT_EQ(host.draws.back().CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(host.draws.back().CtlID, 5u);
  EXPECT_EQ(host.draws.back().itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(host.draws.back().hwndItem, b);
  // The item rectangle is in the button's own coordinates, so its right edge is the width, 80, and
  // not 10 + 80.
  EXPECT_EQ(host.draws.back().rcItem.right, 80);

  host.clear();
  pf::injectMouse(WM_LBUTTONDOWN, ControlHost::screenPoint(b, 3, 3), MK_LBUTTON);
  pf::pumpUntilIdle();
  pf::injectMouse(WM_LBUTTONUP, ControlHost::screenPoint(b, 3, 3));
  pf::pumpUntilIdle();
  // Whole repaints are left out because their number depends on when painting happens. Focus and
  // select draws follow the input directly, so their order can be compared exactly.
  std::vector<std::pair<UINT, UINT>> seen;  // (action, state) of each immediate draw
  for (const auto& d : host.draws)
    if (d.itemAction != ODA_DRAWENTIRE) seen.push_back({d.itemAction, d.itemState});
  // The press takes the focus first and then selects, so the second state holds both flags. The
  // release drops the selected flag and keeps the focus.
  const std::vector<std::pair<UINT, UINT>> expected = {
      {ODA_FOCUS, ODS_FOCUS}, {ODA_SELECT, ODS_SELECTED | ODS_FOCUS}, {ODA_SELECT, ODS_FOCUS}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(host.codesFrom(5), std::vector<int>{BN_CLICKED});

  host.clear();
  SetFocus(other);
  EnableWindow(b, FALSE);
  pf::pumpUntilIdle();
  // Guards front() and back() below and stops the test if either change went undrawn.
  ASSERT_GE(host.draws.size(), 2u);
  EXPECT_EQ(host.draws.front().itemAction, static_cast<UINT>(ODA_FOCUS));
  // The focus is lost while the button is still enabled, so no flag is left. Disabling comes
  // afterwards and shows in the last draw.
  EXPECT_EQ(host.draws.front().itemState, 0u);
  EXPECT_EQ(host.draws.back().itemState, static_cast<UINT>(ODS_DISABLED));
}

TEST(Button, PushButtonAndCheckBoxLook) {
  ControlHost host;
  HWND push = host.add(WC_BUTTON, "", BS_PUSHBUTTON, 10, 10, 60, 24, 1);
  HWND def = host.add(WC_BUTTON, "", BS_DEFPUSHBUTTON, 80, 10, 60, 24, 2);
  HWND check = host.add(WC_BUTTON, "", BS_CHECKBOX, 10, 50, 60, 20, 3);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  (void)push;
  (void)def;
  // A raised face: light outer top-left, dark outer bottom-right, the face inside.
  EXPECT_EQ(host.pixel(10, 10), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(host.pixel(11, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
  // The last pixel of a 60 by 24 button at (10, 10) is 10 + 60 - 1 = 69 across and 10 + 24 - 1 =
  // 33 down. The inner ring lies one pixel further in, at (68, 32).
  EXPECT_EQ(host.pixel(69, 33), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(host.pixel(68, 32), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host.pixel(40, 20), GetSysColor(COLOR_BTNFACE));
  // The default button has a frame line around its face.
  EXPECT_EQ(host.pixel(80, 10), GetSysColor(COLOR_WINDOWFRAME));
  // The frame line takes the outermost pixel, so the raised edge starts one pixel further in than
  // on the plain button.
  EXPECT_EQ(host.pixel(81, 11), GetSysColor(COLOR_3DLIGHT));
  // The check box: a sunken 13-pixel box, white inside, with a dark tick when checked.
  const int top = 50 + (20 - 13) / 2;
  // The box is centred in the 20-pixel height: 50 + 7 / 2 gives 53 in whole numbers. Its edge is
  // two pixels thick, so the inside starts at x = 12 and y = 55.
  EXPECT_EQ(host.pixel(10, top), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host.pixel(12, top + 2), GetSysColor(COLOR_WINDOW));
  // Counts dark pixels in the 9 by 9 inside of the box and asks for more than 10, so the exact
  // shape of the tick may change without failing the test.
  int dark = 0;
  for (int y = top + 2; y < top + 11; ++y)
    for (int x = 12; x < 21; ++x) dark += host.pixel(x, y) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_GT(dark, 10);
  SendMessage(check, BM_SETCHECK, BST_UNCHECKED, 0);
  // The count has to start again at zero, or the pixels of the checked state would be added in.
  dark = 0;
  for (int y = top + 2; y < top + 11; ++y)
    for (int x = 12; x < 21; ++x) dark += host.pixel(x, y) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_EQ(dark, 0);
}

TEST(Button, RadioButtonAndGroupBoxLook) {
  ControlHost host;
  HWND radio = host.add(WC_BUTTON, "", BS_RADIOBUTTON, 10, 10, 60, 12, 1);
  host.add(WC_BUTTON, "", BS_GROUPBOX, 100, 10, 80, 60, 2);
  // A white circle with a shadowed rim, and a dark dot in its middle once checked.
  EXPECT_EQ(host.pixel(16, 16), GetSysColor(COLOR_WINDOW));
  // The same column as the centre, at the top row of the control, where the circle's rim touches
  // the edge.
  EXPECT_EQ(host.pixel(16, 10), GetSysColor(COLOR_BTNSHADOW));
  SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(host.pixel(16, 16), GetSysColor(COLOR_WINDOWTEXT));
  // The group box: an etched frame, its top through the middle of the (empty) label line.
  TEXTMETRIC tm{};
  // The label line depends on the font height, so it is measured from the system font instead of
  // being written as a number.
  HDC dc = GetDC(radio);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  GetTextMetrics(dc, &tm);
  ReleaseDC(radio, dc);
  const int line = 10 + tm.tmHeight / 2;
  // An etched line is a dark row with a light row directly beneath it. x = 140 is the middle of
  // the box, well away from its corners.
  EXPECT_EQ(host.pixel(140, line), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host.pixel(140, line + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(host.pixel(100, 40), GetSysColor(COLOR_BTNSHADOW));
  // A point inside the frame keeps the face colour: the box draws its outline and does not fill
  // itself with the window colour.
  EXPECT_EQ(host.pixel(140, 40), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
