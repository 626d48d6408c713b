// The chat target bar: its buttons and size, the last eight targets in order, the history menu
// and its commands, the close button, users leaving, what its sink hears, and its painting.
#include "BitImage.h"
#include "BoxProbe.h"
#include "ChatWindows.h"
#include "ComponentHelper.h"
#include "PanekitModule.h"
#include "Resource.h"
#include "SkinMenu.h"
#include "WndChatControl.h"

#include "pf/controls.h"

#include <atlimage.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using panekit_test::Host;
using panekit_test::shownPixel;
using panekit_test::SkinnedTest;

// One item of the open menu.
struct MenuEntry {
  UINT uID;
  bool bGrayed, bSeparator;
  std::string strText;
  bool operator==(const MenuEntry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MenuEntry& e) {
  return os << "{" << e.uID << (e.bGrayed ? " grey" : "") << (e.bSeparator ? " separator" : "") << " " << e.strText
            << "}";
}

// Opens the bar's button members to the tests and listens to the messages that measure its menu,
// because the text is read from the skin's item objects and not from the menu handle. The bar's
// own behaviour is unchanged.
class TestChatControl : public CWndChatControl {
 public:
  using CWndChatControl::m_btChatMenu;
  using CWndChatControl::m_btClose;

  // The skinned menu's items as the bar measures them, in menu order.
  std::vector<const CSkinMenuItem*> m_Measured;

  // Pairs the item at position i with the i-th measured object, so it relies on one WM_MEASUREITEM
  // for each item, in menu order, before it is called. The popup handler calls it from inside the
  // menu's loop, while the menu is open.
  std::vector<MenuEntry> ReadMenu(HMENU hMenu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
      const UINT uState = GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION);
      MenuEntry entry{GetMenuItemID(hMenu, i), (uState & MF_GRAYED) != 0, false, ""};
      // If fewer items were measured than the menu holds, the rest get a null object and keep an
      // empty text and no separator flag instead of reading past the end.
      const CSkinMenuItem* pItem = static_cast<size_t>(i) < m_Measured.size() ? m_Measured[i] : nullptr;
      if (pItem && pItem->m_MenuItemType == MenuItemType_Separator) entry.bSeparator = true;
      if (pItem && pItem->m_MenuItemType == MenuItemType_String)
        entry.strText = static_cast<LPCTSTR>(static_cast<const CSkinMenuString*>(pItem)->m_strString);
      entries.push_back(entry);
    }
    // The list grows with each opening, so it has to be emptied here; otherwise the next menu
    // would be paired with the objects of this one.
    m_Measured.clear();
    return entries;
  }

  std::vector<DWORD> History() {
    std::vector<DWORD> ids;
    for (INT_PTR i = 0; i < m_ChatUserItemArray.GetCount(); ++i) ids.push_back(m_ChatUserItemArray[i]->GetUserID());
    return ids;
  }

 protected:
  // Notes the item object and then passes the message on, so that the bar still measures the item.
  // The check for ODT_MENU keeps out measure requests from owner-drawn controls, whose item data
  // is no menu item.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MEASUREITEM) {
      const auto* pMeasure = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      if (pMeasure->CtlType == ODT_MENU) m_Measured.push_back(reinterpret_cast<const CSkinMenuItem*>(pMeasure->itemData));
    }
    return CWndChatControl::WindowProc(message, wParam, lParam);
  }
};

// What the owner heard: each change's user ID, 0 for none.
class RecordingSink : public IChatControlSink {
 public:
  void OnChangeChatTarget(IClientUserItem* pIClientUserItem) override {
    m_Heard.push_back(pIClientUserItem ? pIClientUserItem->GetUserID() : 0);
  }
  std::vector<DWORD> m_Heard;
};

class ChatControlTest : public SkinnedTest {
 protected:
  static constexpr int kBarWidth = 300;
  Host host{0, 0, 400, 100};
  TestChatControl bar;
  RecordingSink sink;
  // Each helper is held by pointer so that it stays put when the vector grows, and the vector
  // keeps the items alive until the fixture goes, after TearDown has destroyed the bar's window.
  std::vector<std::unique_ptr<ComponentHelper<IClientUserItem>>> made;

  // The requested height of 40 is only a start: the bar takes its bitmap's height. A failed
  // creation ends SetUp before the sink is set, and GoogleTest then skips the test body.
  void SetUp() override {
    SkinnedTest::SetUp();
    ASSERT_TRUE(bar.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 20, 10 + kBarWidth, 60), &host, 303));
    bar.SetChatControlSink(&sink);
  }
  void TearDown() override {
    pf::setPopupMenuHandler({});
    if (bar.GetSafeHwnd()) bar.DestroyWindow();
    SkinnedTest::TearDown();
  }
  // Makes a new item at each call, even for an ID already used, which is how tests get two items
  // of one user. lstrcpynA cuts a long name to NAME_LEN - 1 characters and ends it with a null.
  IClientUserItem* user(DWORD dwUserID, const char* pszNickName) {
    made.push_back(std::make_unique<ComponentHelper<IClientUserItem>>(IID_IClientUserItem, VER_IClientUserItem,
                                                                      RANKLORE_MODULE_NAME,
                                                                      CLIENT_USER_ITEM_CREATE_PROC));
    EXPECT_TRUE(made.back()->CreateInstance()) << made.back()->GetErrorDescribe();
    IClientUserItem* pItem = made.back()->GetInterface();
    pItem->GetUserInfo()->dwUserID = dwUserID;
    lstrcpynA(pItem->GetUserInfo()->szNickName, pszNickName, NAME_LEN);
    return pItem;
  }
  CRect rectInBar(CWnd& child) {
    CRect rc;
    child.GetWindowRect(&rc);
    bar.ScreenToClient(&rc);
    return rc;
  }
  // Opens the menu with the menu button; the handler reads it and may pick an entry by index.
  std::vector<MenuEntry> openMenu(int nPick = -1) {
    std::vector<MenuEntry> seen;
    bool bOpened = false;
    // The handler runs while the menu is open and must bring it to an end, by EndMenu or by a
    // click, or the menu's loop would go on waiting. nPick counts separators too: with two users,
    // a separator and the cancel entry, the cancel is 3.
    pf::setPopupMenuHandler([&](HWND, HMENU hMenu) {
      bOpened = true;
      seen = bar.ReadMenu(hMenu);
      if (nPick < 0) {
        EndMenu();
        return;
      }
      RECT r{};
      // With a null window the popup's own window is looked up, and the rectangle comes in screen
      // coordinates, which are what injectMouse takes.
      GetMenuItemRect(nullptr, hMenu, static_cast<UINT>(nPick), &r);
      const POINT target{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      pf::injectMouse(WM_MOUSEMOVE, target);
      pf::injectMouse(WM_LBUTTONDOWN, target, MK_LBUTTON);
      pf::injectMouse(WM_LBUTTONUP, target);
    });
    // clickButton pumps the messages, so the menu opens, is read and closes within this call; the
    // captured locals are still alive then, and the handler is taken off before they go.
    clickButton(bar.m_btChatMenu);
    pf::setPopupMenuHandler({});
    // A marker entry tells a menu that never opened from one that opened empty.
    if (!bOpened) return {{0xFFFF, false, false, "no menu"}};
    return seen;
  }
  void clickButton(CWnd& button) {
    CRect rc;
    button.GetWindowRect(&rc);
    const POINT centre = rc.CenterPoint();
    pf::injectMouse(WM_MOUSEMOVE, centre);
    pf::injectMouse(WM_LBUTTONDOWN, centre, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, centre);
    pf::pumpUntilIdle();
  }
  COLORREF barPixel(int x, int y) {
    CRect rc;
    bar.GetWindowRect(&rc);
    // The host is a popup without a frame, so its client coordinates are also the window
    // coordinates shownPixel expects. With the bar at (10, 20), barPixel(30, 0) reads the host's
    // pixel (40, 20).
    host.ScreenToClient(&rc);
    return shownPixel(host.GetSafeHwnd(), rc.left + x, rc.top + y);
  }
};

TEST_F(ChatControlTest, TheBarTakesItsBitmapsHeightAndPlacesItsButtons) {
  CBitImage back;
  back.LoadFromResource(PanekitInstance(), IDB_CHAT_CONTROL_BACK);
  ASSERT_FALSE(back.IsNull());
  CRect rcBar;
  bar.GetClientRect(&rcBar);
  EXPECT_EQ(rcBar.Width(), kBarWidth);
  EXPECT_EQ(rcBar.Height(), back.GetHeight());
  ASSERT_TRUE(bar.m_btChatMenu.GetSafeHwnd() && bar.m_btClose.GetSafeHwnd());
  EXPECT_EQ(bar.m_btClose.GetDlgCtrlID(), 100);
  EXPECT_EQ(bar.m_btChatMenu.GetDlgCtrlID(), 101);
  EXPECT_TRUE(bar.m_btClose.IsWindowVisible() && bar.m_btChatMenu.IsWindowVisible());
  const CRect rcMenu = rectInBar(bar.m_btChatMenu), rcClose = rectInBar(bar.m_btClose);
  EXPECT_EQ(rcMenu.Size(), CSize(18, 18));  // one of the strip's five frames
  EXPECT_EQ(rcClose.Size(), CSize(18, 18));
  EXPECT_EQ(rcMenu.left, 3);
  EXPECT_EQ(rcClose.right, kBarWidth - 3);
  EXPECT_EQ(rcMenu.bottom, rcBar.bottom);
  EXPECT_EQ(rcClose.bottom, rcBar.bottom);
  // Wider: the close button follows the right edge.
  bar.SetWindowPos(nullptr, 0, 0, 200, rcBar.Height(), SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(rectInBar(bar.m_btClose).right, 197);
  EXPECT_EQ(rectInBar(bar.m_btChatMenu).left, 3);
}

TEST_F(ChatControlTest, TheLastEightTargetsAreKeptOldestFirst) {
  std::vector<IClientUserItem*> users;
  for (DWORD i = 1; i <= 9; ++i) users.push_back(user(i, ("玩家" + std::to_string(i)).c_str()));
  EXPECT_EQ(bar.GetChatTargetUserItem(), nullptr);
  EXPECT_EQ(bar.GetChatTargetUserID(), 0u);
  for (IClientUserItem* pUser : users) bar.SetChatTargetUser(pUser);
  EXPECT_EQ(bar.History(), (std::vector<DWORD>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(bar.GetChatTargetUserItem(), users[8]);
  EXPECT_EQ(bar.GetChatTargetUserID(), 9u);
  // An earlier target chosen again moves to the newest place.
  bar.SetChatTargetUser(users[3]);
  EXPECT_EQ(bar.History(), (std::vector<DWORD>{2, 3, 5, 6, 7, 8, 9, 4}));
  // Another item of the same user replaces its entry.
  IClientUserItem* pAgain = user(6, "玩家6");
  bar.SetChatTargetUser(pAgain);
  // Entries are matched by user ID and not by pointer. The old entry of user 6 leaves before the
  // new one is added, so the history stays at eight and user 2 is not pushed out.
  EXPECT_EQ(bar.History(), (std::vector<DWORD>{2, 3, 5, 7, 8, 9, 4, 6}));
  EXPECT_EQ(bar.GetChatTargetUserItem(), pAgain);
  // None: the history stays, the sink hears none.
  sink.m_Heard.clear();
  bar.SetChatTargetUser(nullptr);
  EXPECT_EQ(bar.GetChatTargetUserItem(), nullptr);
  EXPECT_EQ(bar.History().size(), 8u);
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{0}));
}

TEST_F(ChatControlTest, TheMenuOffersTheOtherTargetsAndTheCancel) {
  // Without a target the button opens nothing.
  EXPECT_EQ(openMenu(), (std::vector<MenuEntry>{{0xFFFF, false, false, "no menu"}}));
  IClientUserItem* pA = user(11, "阿明");
  bar.SetChatTargetUser(pA);
  EXPECT_EQ(openMenu(), (std::vector<MenuEntry>{{0, true, false, "没有历史聊天对象"},
                                                {0, false, true, ""},
                                                {1124, false, false, "取消与 [ 阿明 ] 交谈"}}));
  IClientUserItem* pB = user(12, "波波");
  IClientUserItem* pC = user(13, "陈哥");
  bar.SetChatTargetUser(pB);
  bar.SetChatTargetUser(pC);
  bar.SetChatTargetUser(pB);  // history: A, C, B; target B
  EXPECT_EQ(openMenu(), (std::vector<MenuEntry>{{1125, false, false, "与 [ 阿明 ] 交谈"},
                                                {1126, false, false, "与 [ 陈哥 ] 交谈"},
                                                {0, false, true, ""},
                                                {1124, false, false, "取消与 [ 波波 ] 交谈"}}));
  // Picking an entry makes it the target.
  sink.m_Heard.clear();
  // Index 1 is user 13, who then moves to the newest place. The menu becomes users 11 and 12, the
  // separator and the cancel entry, which is why index 3 cancels below.
  openMenu(1);
  EXPECT_EQ(bar.GetChatTargetUserItem(), pC);
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{13}));
  EXPECT_EQ(bar.History(), (std::vector<DWORD>{11, 12, 13}));
  // The cancel entry drops the target; the menu is then not offered.
  openMenu(3);
  EXPECT_EQ(bar.GetChatTargetUserItem(), nullptr);
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{13, 0}));
  EXPECT_EQ(openMenu(), (std::vector<MenuEntry>{{0xFFFF, false, false, "no menu"}}));
}

TEST_F(ChatControlTest, HistoryCommandsOutsideTheHistoryDoNothing) {
  IClientUserItem* pA = user(11, "阿明");
  IClientUserItem* pB = user(12, "波波");
  bar.SetChatTargetUser(pA);
  bar.SetChatTargetUser(pB);
  sink.m_Heard.clear();
  // The offset is an index into the history, here A then B, so 0 picks A and reorders the history
  // to B, A. Offsets 2 and 7 are then past the two entries.
  bar.SendMessage(WM_COMMAND, CWndChatControl::kHistoryCommandBase + 0);
  EXPECT_EQ(bar.GetChatTargetUserItem(), pA);
  bar.SendMessage(WM_COMMAND, CWndChatControl::kHistoryCommandBase + 2);
  bar.SendMessage(WM_COMMAND, CWndChatControl::kHistoryCommandBase + 7);
  EXPECT_EQ(bar.GetChatTargetUserItem(), pA);
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{11}));
  bar.SendMessage(WM_COMMAND, CWndChatControl::kCancelChatCommand);
  EXPECT_EQ(bar.GetChatTargetUserItem(), nullptr);
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{11, 0}));
}

TEST_F(ChatControlTest, TheCloseButtonAsksTheOwnerWithoutChangingTheTarget) {
  IClientUserItem* pA = user(11, "阿明");
  bar.SetChatTargetUser(pA);
  sink.m_Heard.clear();
  clickButton(bar.m_btClose);
  // The sink hears the same null as for a dropped target, but the bar keeps its target: clearing
  // it is left to the owner.
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{0}));
  EXPECT_EQ(bar.GetChatTargetUserItem(), pA);
}

TEST_F(ChatControlTest, AUserWhoLeavesLeavesTheHistoryAndTheBar) {
  IClientUserItem* pA = user(11, "阿明");
  IClientUserItem* pB = user(12, "波波");
  bar.SetChatTargetUser(pA);
  bar.SetChatTargetUser(pB);
  sink.m_Heard.clear();
  // Not the target: only the history changes.
  bar.DeleteUserItem(pA);
  EXPECT_EQ(bar.History(), (std::vector<DWORD>{12}));
  EXPECT_TRUE(sink.m_Heard.empty());
  EXPECT_EQ(bar.GetChatTargetUserItem(), pB);
  // Another item with the target's user ID: its entry goes, the target stays.
  IClientUserItem* pTwin = user(12, "波波");
  // The history is matched by user ID but the target by pointer, so the twin removes user 12's
  // entry and leaves pB as the target.
  bar.DeleteUserItem(pTwin);
  EXPECT_TRUE(bar.History().empty());
  EXPECT_EQ(bar.GetChatTargetUserItem(), pB);
  EXPECT_TRUE(sink.m_Heard.empty());
  // The target leaves: the bar empties and the sink hears none.
  bar.SetChatTargetUser(pB);
  sink.m_Heard.clear();
  bar.DeleteUserItem(pB);
  EXPECT_EQ(bar.GetChatTargetUserItem(), nullptr);
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{0}));
  // The target is null by now, so a null item would compare equal to it; the call must still tell
  // the sink nothing.
  bar.DeleteUserItem(nullptr);
  EXPECT_EQ(sink.m_Heard.size(), 1u);
}

TEST_F(ChatControlTest, TheBarPaintsItsStripAndTheTarget) {
  CBitImage back;
  back.LoadFromResource(PanekitInstance(), IDB_CHAT_CONTROL_BACK);
  m_Render.RenderImage(back);
  const int nStrip = back.GetWidth();
  // The strip, tiled from the left, where no button and no text lie.
  for (int y : {0, 3, back.GetHeight() - 1}) {
    // Columns one and four tiles further on must repeat column 30. This holds while the strip is
    // wider than 30 pixels and 30 + 4 * nStrip stays left of the close button, which begins at 300
    // - 3 - 18 = 279.
    EXPECT_EQ(barPixel(30, y), back.GetPixel(30, y)) << y;
    EXPECT_EQ(barPixel(30 + nStrip, y), back.GetPixel(30, y)) << y;
    EXPECT_EQ(barPixel(30 + 4 * nStrip, y), back.GetPixel(30, y)) << y;
  }
  // Counts pixels of exactly the text colour between x = 22 and 259. The count of 0 before a
  // target is set shows that the strip has none of its own there, so later ones come from the
  // text.
  auto textPixels = [&] {
    int n = 0;
    for (int y = 0; y < back.GetHeight(); ++y)
      for (int x = 22; x < kBarWidth - 40; ++x) n += barPixel(x, y) == RGB(10, 10, 10);
    return n;
  };
  EXPECT_EQ(textPixels(), 0);
  // The buttons show their frames, before and after the bar repaints for a new target.
  CBitImage menuStrip;
  menuStrip.LoadFromResource(PanekitInstance(), IDB_CHAT_CONTROL_MENU);
  m_Render.RenderImage(menuStrip);
  const CRect rcMenu = rectInBar(bar.m_btChatMenu);
  auto showsMenuButton = [&] {
    for (int y = 1; y < rcMenu.Height() - 1; ++y)
      for (int x = 1; x < rcMenu.Width() - 1; ++x)
        if (barPixel(rcMenu.left + x, rcMenu.top + y) != menuStrip.GetPixel(x, y)) return false;
    return true;
  };
  EXPECT_TRUE(showsMenuButton());
  bar.SetChatTargetUser(user(11, "阿明"));
  EXPECT_GT(textPixels(), 30);
  EXPECT_TRUE(showsMenuButton());
  // The same text drawn alone over the strip matches what the bar shows.
  CImage reference;
  reference.Create(kBarWidth, back.GetHeight(), 32);
  CDC* pDC = CDC::FromHandle(reference.GetDC());
  for (int x = 0; x < kBarWidth; x += nStrip) back.BitBlt(pDC->GetSafeHdc(), x, 0);
  CFont* pOld = pDC->SelectObject(&m_Resources.GetDefaultFont());
  pDC->SetTextColor(RGB(10, 10, 10));
  pDC->SetBkMode(TRANSPARENT);
  // The rectangle, font, colour and flags have to equal the bar's own drawing, since the
  // comparison below allows no difference in any pixel.
  CRect rcText(22, 6, kBarWidth - 40, back.GetHeight());
  pDC->DrawText("目标用户“阿明”", -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  pDC->SelectObject(pOld);
  reference.ReleaseDC();
  for (int y = 0; y < back.GetHeight(); ++y)
    for (int x = 22; x < kBarWidth - 40; ++x) ASSERT_EQ(barPixel(x, y), reference.GetPixel(x, y)) << x << "," << y;
  // Dropping the target clears the text at once; the skin colour recolours the strip.
  bar.SetChatTargetUser(nullptr);
  EXPECT_EQ(textPixels(), 0);
  m_Resources.SetSkinResource(tagSkinRenderInfo{120, 0.0, 0.0});
  EXPECT_NE(barPixel(30, back.GetHeight() - 1), back.GetPixel(30, back.GetHeight() - 1));
}

TEST_F(ChatControlTest, TheWindowsEndClearsTheTarget) {
  bar.SetChatTargetUser(user(11, "阿明"));
  bar.DestroyWindow();
  EXPECT_EQ(bar.GetChatTargetUserItem(), nullptr);
  EXPECT_EQ(bar.GetChatTargetUserID(), 0u);
  // Without a window the bar still keeps its targets and tells its sink.
  sink.m_Heard.clear();
  bar.SetChatTargetUser(user(12, "波波"));
  EXPECT_EQ(sink.m_Heard, (std::vector<DWORD>{12}));
}

}  // namespace
