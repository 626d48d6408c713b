// Menus: building by command and position, item states, and popup menus picked by keys and
// clicks, with what the owner hears.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/controls.h"
#include "pf/gdi.h"
#include "pf/user.h"

namespace {

// Drives the menu calls through an owner window whose procedure writes what it receives into two
// file-wide lists: strings for the menu messages, ids for WM_COMMAND. The fixture gives each test
// a new owner and an empty popup, and clears both lists last. TrackPopupMenu does not return until
// the menu closes, so a test installs a handler with pf::setPopupMenuHandler first, and that
// handler supplies the keys and clicks once the popup is up. Picked commands are read after
// pf::pumpUntilIdle has delivered them.
std::vector<std::string> g_heard;
std::vector<UINT> g_commands;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP: g_heard.push_back("init"); return 0;
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      g_heard.push_back("measure " + std::to_string(mis->itemID) + " data " + std::to_string(mis->itemData));
      // The height set here comes back as the "h 22" in the draw strings.
      mis->itemWidth = 100;
      mis->itemHeight = 22;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // itemState is written as the decimal sum of its ODS_ flags: selected 1, grayed 2, checked
      // 8. A highlighted grayed item therefore reads "state 3".
      g_heard.push_back("draw " + std::to_string(dis->itemID) + " state " + std::to_string(dis->itemState) + " h " +
                        std::to_string(dis->rcItem.bottom - dis->rcItem.top));
      return TRUE;
    }
    case WM_COMMAND: g_commands.push_back(LOWORD(wParam)); return 0;
    case WM_EXITMENULOOP: g_heard.push_back("exit"); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "TqMenuOwner";
    // Runs for each test; once the name is registered, a repeat fails and leaves the first class
    // in place, so the result is not looked at.
    RegisterClass(&wc);
    owner_ = CreateWindowEx(0, "TqMenuOwner", "", WS_POPUP | WS_VISIBLE, 50, 50, 300, 300, nullptr, nullptr, nullptr,
                            nullptr);
    SetActiveWindow(owner_);
    SetFocus(owner_);
    menu_ = CreatePopupMenu();
    // Cleared after the owner exists, so messages from its creation don't count.
    g_heard.clear();
    g_commands.clear();
  }
  void TearDown() override {
    // The handlers capture test locals by reference; dropping the handler keeps it from running in
    // a later test after those locals are gone.
    pf::setPopupMenuHandler({});
    DestroyMenu(menu_);
    DestroyWindow(owner_);
    // Drains what is still queued so that it can't reach the next test's lists.
    pf::pumpUntilIdle();
  }
  // The point is in screen coordinates, as the popup's item rectangles are, and goes to
  // injectMouse unchanged.
  static POINT itemCentre(HMENU menu, UINT index) {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(nullptr, menu, index, &r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(MenuTest, BuildsByCommandAndByPosition) {
  ASSERT_TRUE(AppendMenu(menu_, MF_STRING, 10, "Ten"));
  ASSERT_TRUE(AppendMenu(menu_, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(menu_, MF_STRING, 30, "Thirty"));
  ASSERT_TRUE(InsertMenu(menu_, 30, MF_BYCOMMAND | MF_STRING, 20, "Twenty"));  // before command 30
  ASSERT_TRUE(InsertMenu(menu_, 0, MF_BYPOSITION | MF_STRING, 5, "Five"));
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 41, "Inner");
  ASSERT_TRUE(AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));

  ASSERT_EQ(GetMenuItemCount(menu_), 6);
  // Order after the inserts: Five, Ten, separator, Twenty, Thirty, More. The separator has id 0,
  // and an item that opens a submenu answers -1.
  const UINT ids[] = {5, 10, 0, 20, 30, 0xFFFFFFFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMenuItemID(menu_, i), ids[i]) << i;
  char text[32];
  EXPECT_EQ(GetMenuString(menu_, 41, text, sizeof(text), MF_BYCOMMAND), 5);  // found inside the submenu
  EXPECT_STREQ(text, "Inner");
  // The size of 4 includes the terminator, so three characters of "Twenty" fit.
  EXPECT_EQ(GetMenuString(menu_, 3, text, 4, MF_BYPOSITION), 3);
  EXPECT_STREQ(text, "Twe");
  EXPECT_EQ(GetSubMenu(menu_, 5), sub);
  // For a submenu item the high byte holds the submenu's item count, here 1, and the low byte the
  // flags.
  EXPECT_EQ(GetMenuState(menu_, 5, MF_BYPOSITION), (1u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(menu_, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));

  // The item keeps position 1 but takes a new id, so from here on 10 finds nothing and 11 does.
  ASSERT_TRUE(ModifyMenu(menu_, 10, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 11, "Eleven"));
  EXPECT_EQ(GetMenuItemID(menu_, 1), 11u);
  EXPECT_EQ(GetMenuState(menu_, 11, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_FALSE(ModifyMenu(menu_, 99, MF_BYCOMMAND, 1, "x"));

  ASSERT_TRUE(RemoveMenu(menu_, 5, MF_BYPOSITION));  // the submenu stays
  EXPECT_TRUE(IsMenu(sub));
  ASSERT_TRUE(AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
  ASSERT_TRUE(DeleteMenu(menu_, 5, MF_BYPOSITION));  // the submenu goes with it
  EXPECT_FALSE(IsMenu(sub));
  // This 5 is the command id of "Five", where the 5 above was a position. Six items less "More"
  // and "Five" leave four.
  ASSERT_TRUE(DeleteMenu(menu_, 5, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(menu_), 4);
  EXPECT_FALSE(DeleteMenu(menu_, 5, MF_BYCOMMAND));
}

TEST_F(MenuTest, StatesAnswerThePreviousStateOrMinusOne) {
  AppendMenu(menu_, MF_STRING, 1, "One");
  AppendMenu(menu_, MF_STRING, 2, "Two");
  EXPECT_EQ(CheckMenuItem(menu_, 1, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu_, 1, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu_, 1, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));  // position 1 is "Two"
  EXPECT_EQ(GetMenuState(menu_, 2, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu_, 77, MF_CHECKED), 0xFFFFFFFF);
  // Without MF_BYPOSITION the number is a command id, since MF_BYCOMMAND is 0.
  EXPECT_EQ(EnableMenuItem(menu_, 2, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(menu_, 2, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(static_cast<UINT>(EnableMenuItem(menu_, 77, MF_ENABLED)), 0xFFFFFFFF);

  EXPECT_TRUE(SetMenuDefaultItem(menu_, 2, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(menu_, FALSE, 0), 2u);
  // TRUE makes the 0 a position, so the default moves to "One"; there is one default at a time,
  // and item 2 loses its flag.
  EXPECT_TRUE(SetMenuDefaultItem(menu_, 0, TRUE));
  EXPECT_EQ(GetMenuDefaultItem(menu_, TRUE, 0), 0u);
  EXPECT_EQ(GetMenuState(menu_, 2, MF_BYCOMMAND) & MF_DEFAULT, 0u);
  EXPECT_FALSE(SetMenuDefaultItem(menu_, 9, FALSE));
  EXPECT_FALSE(AppendMenu(reinterpret_cast<HMENU>(0x1234), MF_STRING, 1, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredDrawnAndPickedByKeys) {
  // With MF_OWNERDRAW the last argument is a plain value instead of text; the owner gets it back
  // as itemData.
  AppendMenu(menu_, MF_OWNERDRAW, 101, reinterpret_cast<LPCSTR>(7));
  AppendMenu(menu_, MF_OWNERDRAW | MF_GRAYED, 102, reinterpret_cast<LPCSTR>(8));
  AppendMenu(menu_, MF_OWNERDRAW | MF_CHECKED, 103, reinterpret_cast<LPCSTR>(9));
  // Down, Down lands on the grayed item, which Enter cannot pick; a further Down and Enter do.
  pf::setPopupMenuHandler([](HWND, HMENU) {
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}) {
      pf::injectKey(vk, true);
      pf::injectKey(vk, false);
    }
  });
  // Without TPM_RETURNCMD the result only tells success, and the pick arrives as a WM_COMMAND,
  // hence the pump before the check.
  EXPECT_TRUE(TrackPopupMenu(menu_, TPM_LEFTALIGN, 400, 300, 0, owner_, nullptr));
  pf::pumpUntilIdle();
  ASSERT_EQ(g_commands, std::vector<UINT>{103});
  // Stops the test here if entries are missing, as the lines below index up to 6.
  ASSERT_GE(g_heard.size(), 7u);
  EXPECT_EQ(g_heard[0], "init");
  EXPECT_EQ(g_heard[1], "measure 101 data 7");
  EXPECT_EQ(g_heard[2], "measure 102 data 8");
  EXPECT_EQ(g_heard[3], "measure 103 data 9");
  // The first paint goes through the items in order with none highlighted: plain 0, grayed 2,
  // checked 8.
  EXPECT_EQ(g_heard[4], "draw 101 state 0 h 22");
  EXPECT_EQ(g_heard[5], "draw 102 state 2 h 22");
  EXPECT_EQ(g_heard[6], "draw 103 state 8 h 22");
  auto heard = [](const std::string& what) { return std::find(g_heard.begin(), g_heard.end(), what) != g_heard.end(); };
  EXPECT_TRUE(heard("draw 101 state 1 h 22"));  // highlighted
  EXPECT_TRUE(heard("draw 102 state 3 h 22"));  // highlighted and grayed
  // Checked 8 plus selected 1.
  EXPECT_TRUE(heard("draw 103 state 9 h 22"));
  EXPECT_EQ(g_heard.back(), "exit");
}

TEST_F(MenuTest, TheDefaultItemIsDrawnBold) {
  // Both items carry the same text, so a difference in ink can only come from how each is drawn.
  AppendMenu(menu_, MF_STRING, 301, "查看资料");
  AppendMenu(menu_, MF_STRING, 302, "查看资料");
  SetMenuDefaultItem(menu_, 301, FALSE);
  std::vector<int> ink;
  pf::setPopupMenuHandler([&](HWND menuWindow, HMENU menu) {
    auto surface = pf::gdi::windowSurface(menuWindow);
    RECT window{};
    GetWindowRect(menuWindow, &window);
    const COLORREF text = GetSysColor(COLOR_MENUTEXT);
    // With no surface nothing is pushed, and the size check after the menu closes fails.
    for (UINT index = 0; index < 2 && surface; ++index) {
      RECT item{};
      GetMenuItemRect(nullptr, menu, index, &item);
      int count = 0;
      for (LONG y = item.top; y < item.bottom; ++y)
        for (LONG x = item.left; x < item.right; ++x) {
          // Item rectangles are in screen coordinates while the surface starts at the window's
          // corner, so the window's origin is taken off.
          const uint32_t p = surface->rawAt(x - window.left, y - window.top);
          // The raw pixel has red in the high byte and COLORREF has it in the low one, so the
          // channels are reordered. Only exact matches count; blended edge pixels don't.
          count += RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == text;
        }
      ink.push_back(count);
    }
    // No input is injected here, so the menu has to be closed from the handler for TrackPopupMenu
    // to return.
    EndMenu();
  });
  TrackPopupMenu(menu_, TPM_LEFTALIGN, 400, 300, 0, owner_, nullptr);
  ASSERT_EQ(ink.size(), 2u);
  EXPECT_GT(ink[1], 20);                 // the plain item's text is drawn
  // Whole-number form of "more than 1.2 times": with 100 plain pixels, 120 fails (1200 against
  // 1200) and 121 passes.
  EXPECT_GT(ink[0] * 10, ink[1] * 12);   // the default one's strokes are heavier
}

TEST_F(MenuTest, AClickPicksAndReturnCmdAnswersInsteadOfACommand) {
  AppendMenu(menu_, MF_STRING, 201, "&Alpha");
  AppendMenu(menu_, MF_STRING, 202, "&Beta\tCtrl+B");
  pf::setPopupMenuHandler([](HWND, HMENU menu) {
    POINT p = itemCentre(menu, 1);
    pf::injectMouse(WM_MOUSEMOVE, p);
    pf::injectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, p);
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 202);
  // Pumping first makes the empty list mean that no command was posted, not that one is still
  // waiting.
  pf::pumpUntilIdle();
  EXPECT_TRUE(g_commands.empty());

  pf::setPopupMenuHandler([](HWND, HMENU) {  // the mnemonic picks at once
    pf::injectKey('A', true);
    pf::injectKey('A', false);
  });
  EXPECT_TRUE(TrackPopupMenu(menu_, 0, 10, 10, 0, owner_, nullptr));
  pf::pumpUntilIdle();
  EXPECT_EQ(g_commands, std::vector<UINT>{201});
}

TEST_F(MenuTest, EscapeOrAClickOutsideDismissesAndSubmenusOpenWithTheirOwnInit) {
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 301, "Inner");
  // Once attached, the submenu is destroyed along with menu_ in TearDown.
  AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  int shown = 0;
  pf::setPopupMenuHandler([&shown](HWND, HMENU) {
    ++shown;
    pf::injectKey(VK_ESCAPE, true);
  });
  // With TPM_RETURNCMD, 0 means that nothing was picked.
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 0);

  // The point lies well away from the popup tracked at 10, 10.
  pf::setPopupMenuHandler([](HWND, HMENU) { pf::injectMouse(WM_LBUTTONDOWN, POINT{1500, 900}, MK_LBUTTON); });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 0);

  // Both dismissed menus above sent their own "init", which would spoil the count below.
  g_heard.clear();
  std::vector<HMENU> opened;
  pf::setPopupMenuHandler([&opened](HWND, HMENU menu) {
    opened.push_back(menu);
    // The handler runs again for the submenu's window. The first call highlights "More" and opens
    // it with Right; the second presses Enter with no Down before it, so "Inner" must already be
    // highlighted.
    if (opened.size() == 1) {
      pf::injectKey(VK_DOWN, true);
      pf::injectKey(VK_RIGHT, true);
    } else {
      pf::injectKey(VK_RETURN, true);
    }
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 301);
  EXPECT_EQ(opened, (std::vector<HMENU>{menu_, sub}));
  EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), "init"), 2);
  // Only the first handler counts, and it was replaced after one popup.
  EXPECT_EQ(shown, 1);
}

}  // namespace
