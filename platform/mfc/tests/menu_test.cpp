// CMenu: owner-drawn items measured and drawn by the menu object whichever window owns the
// popup, and the picked command reaching the owner's map.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/controls.h"
#include "pf/user.h"

namespace {

// The menu's callbacks and the owner's command handler both append here, so one comparison at the
// end checks the order of events across the two objects.
std::vector<std::string> g_events;

class CDrawnMenu : public CMenu {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    g_events.push_back("measure " + std::to_string(mis->itemID));
    // The size must not be empty: the popup handler in the test works out the middle of an item's
    // rectangle and clicks there.
    mis->itemWidth = 80;
    mis->itemHeight = 22;
  }
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    g_events.push_back("draw " + std::to_string(dis->itemID) + (dis->itemState & ODS_SELECTED ? " selected" : ""));
  }
};

class COwner : public CWnd {
 protected:
  afx_msg void OnPick() { g_events.push_back("command 501"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwner, CWnd)
  ON_COMMAND(501, OnPick)
END_MESSAGE_MAP()

TEST(CMenuTest, OwnerDrawnItemsGoToTheMenuObjectAndTheCommandToTheOwner) {
  COwner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  owner.SetActiveWindow();
  owner.SetFocus();
  CDrawnMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  // With MF_OWNERDRAW the last argument is the item's data and not a string, so 1 and 2 are plain
  // values cast to fit the parameter.
  ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW, 500, reinterpret_cast<LPCTSTR>(1)));
  ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW, 501, reinterpret_cast<LPCTSTR>(2)));
  EXPECT_EQ(CMenu::FromHandlePermanent(menu.m_hMenu), &menu);
  EXPECT_EQ(menu.GetMenuItemCount(), 2u);
  // CheckMenuItem returns the state before the call, so MF_UNCHECKED is the right answer although
  // the item is checked now.
  EXPECT_EQ(menu.CheckMenuItem(500, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));

  // This has to be installed before TrackPopupMenu, which does not return until the menu is
  // closed. Moving to the item highlights it, which gives "draw 501 selected", and releasing the
  // right button picks it, as TPM_RIGHTBUTTON allows.
  pf::setPopupMenuHandler([](HWND, HMENU hMenu) {
    RECT r{};
    // The index is a position counted from 0, so 1 is the item with command 501.
    GetMenuItemRect(nullptr, hMenu, 1, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    pf::injectMouse(WM_MOUSEMOVE, p);
    pf::injectMouse(WM_RBUTTONDOWN, p, MK_RBUTTON);
    pf::injectMouse(WM_RBUTTONUP, p);
  });
  EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 300, 300, &owner));
  pf::setPopupMenuHandler({});
  // The picked command is posted to the owner, so the queue has to be emptied before the log is
  // compared.
  pf::pumpUntilIdle();
  const std::vector<std::string> expected = {"measure 500", "measure 501", "draw 500", "draw 501",
                                             "draw 501 selected", "command 501"};
  EXPECT_EQ(g_events, expected);

  CString text;
  menu.AppendMenu(MF_STRING, 502, "Plain");
  EXPECT_EQ(menu.GetMenuString(502, text, MF_BYCOMMAND), 5);
  EXPECT_EQ(text, "Plain");
  // No CMenu object owns this new handle, so FromHandle makes a temporary wrapper. The handle is
  // copied out first because DeleteTempMap destroys the wrapper, and the menu itself must then be
  // destroyed by hand.
  CMenu* temporary = CMenu::FromHandle(::CreatePopupMenu());
  HMENU handle = temporary->m_hMenu;
  CMenu::DeleteTempMap();
  EXPECT_TRUE(::IsMenu(handle));  // only the wrapper went
  ::DestroyMenu(handle);
  ASSERT_TRUE(menu.DestroyMenu());
  EXPECT_EQ(menu.m_hMenu, nullptr);
  owner.DestroyWindow();
}

}  // namespace
