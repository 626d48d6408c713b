// The prop bar: filling it from a server's list, the slots and buttons of its width, scrolling,
// drawing the pieces, icons, hover frame and name tip, the cursor, and clicks that open the buy
// dialog (or the match room's refusal). The bar pieces are this program's, as a host's are.
#include "BitImage.h"
#include "BuyProbe.h"
#include "ChatWindows.h"
#include "DlgPropertyBuy.h"
#include "PngImage.h"
#include "Resource.h"
#include "TrinketryCtrl.h"
#include "TrinketryManager.h"
#include "TrinketryModule.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace trinketry_test;
using panekit_test::ShownPixel;

constexpr int kBarHeight = 66;
constexpr UINT kBarID = 300;
constexpr COLORREF kWellBorder = RGB(133, 177, 204);  // the frame of a cell's well
constexpr COLORREF kHoverRing = RGB(255, 147, 38);
constexpr COLORREF kTipFill = 0xF0F0F0;
constexpr COLORREF kTipBorder = 0x679599;

// The room's pieces: 24-pixel ends, a 56-pixel cell, icons every 56 pixels, 7 in and 21 down.
tagPropertyResource RoomResource() {
  return tagPropertyResource{344, 345, 346, 343, GetModuleHandle(nullptr), 56, 40, 7, 21};
}
// The table's: 48-pixel cells and pitch, icons 4 in and 9 down.
tagPropertyResource TableResource() {
  return tagPropertyResource{2076, 2077, 2078, 2081, GetModuleHandle(nullptr), 48, 40, 4, 9};
}

// The bar's state, read through a class of its own.
struct BarView : CTrinketryCtrl {
  using CTrinketryCtrl::m_btLeft;
  using CTrinketryCtrl::m_btRight;
  using CTrinketryCtrl::m_cbGiftCount;
  using CTrinketryCtrl::m_cbGiftOffset;
  using CTrinketryCtrl::m_cbToolCount;
  using CTrinketryCtrl::m_cbToolOffset;
  using CTrinketryCtrl::m_pGiftItems;
  using CTrinketryCtrl::m_pToolItems;
  using CTrinketryCtrl::m_wHoverIndex;
};

struct NoSink : IUnknownEx {
  void Release() override {}
  void* QueryInterface(const GUID&, DWORD) override { return nullptr; }
};

std::vector<tagPropertyInfo> Gifts(int nCount, WORD wArea = PROPERTY_AREA_ROOM | PROPERTY_AREA_TABLE) {
  std::vector<tagPropertyInfo> List;
  for (int i = 0; i < nCount; ++i) List.push_back(PropRecord(static_cast<WORD>(1 + i % 13), 100 + i, wArea));
  return List;
}

class BarTest : public panekit_test::SkinnedTest {
 protected:
  CTrinketryManager m_Manager;
  CDlgPropertyBuy m_Dialog;
  UserItems m_Users;
  HostSink m_Sink;
  panekit_test::StepRunner m_Runner;
  panekit_test::Host m_Host{0, 0, 600, 200};
  BarView m_Bar;

  void SetUp() override {
    SkinnedTest::SetUp();
    ASSERT_TRUE(m_Bar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, kBarHeight), &m_Host, kBarID));
    EXPECT_TRUE(m_Bar.SetPropertyResource(RoomResource()));
    EXPECT_TRUE(m_Bar.SetTrinketrySink(&m_Sink));
    m_Sink.m_pUser = m_Users.Make("阿强", 5000);
  }
  void TearDown() override {
    m_Runner.Stop();
    SkinnedTest::TearDown();
  }

  void Fill(std::vector<tagPropertyInfo> List, WORD wKind = PROPERTY_AREA_ROOM) {
    EXPECT_TRUE(m_Bar.SetTrinketryInfo(List.data(), static_cast<BYTE>(List.size()), wKind));
    pf::pumpUntilIdle();
  }
  void Resize(int nWidth) {
    m_Bar.SetWindowPos(nullptr, 0, 0, nWidth, kBarHeight, SWP_NOMOVE | SWP_NOZORDER);
    pf::pumpUntilIdle();
  }
  void Scroll(UINT uButton) {
    m_Bar.SendMessage(WM_COMMAND, MAKEWPARAM(uButton, BN_CLICKED), 0);
    pf::pumpUntilIdle();
  }
  CRect ButtonRect(CWnd& Button) { return panekit_test::RectInParent(m_Bar.GetSafeHwnd(), Button.GetSafeHwnd()); }
  COLORREF Pixel(int x, int y) { return ShownPixel(m_Host.GetSafeHwnd(), x, y); }
  // Where the icon of a visible slot is drawn.
  CPoint IconAt(int nSlot) { return CPoint(m_Bar.SlotMargin() + 56 * nSlot + 7, 21); }
  void MoveTo(CPoint Point) {
    m_Bar.ClientToScreen(&Point);
    pf::injectMouse(WM_MOUSEMOVE, Point);
    pf::pumpUntilIdle();
  }
  void Press(CPoint Point, UINT uMessage) {
    m_Bar.ClientToScreen(&Point);
    pf::injectMouse(uMessage, Point, uMessage == WM_LBUTTONDOWN ? MK_LBUTTON : 0);
  }
  void Click(CPoint Down, CPoint Up) {
    MoveTo(Down);
    Press(Down, WM_LBUTTONDOWN);
    pf::pumpUntilIdle();
    MoveTo(Up);
    Press(Up, WM_LBUTTONUP);
    pf::pumpUntilIdle();
  }
  // The pixel a state of a prop's small image gives at a point of its 42x42 icon.
  COLORREF IconPixel(WORD wPropertyID, int nState, int x, int y) {
    tagPropertyImage Image{};
    m_Manager.GetPropertyItem(wPropertyID)->GetImageInfo(Image);
    CPngImage Png;
    EXPECT_TRUE(Png.LoadImageA(Image.hResInstance, Image.pszImageID));
    CImage Canvas;
    Canvas.Create(42, 42, 32);
    CDC* pDC = CDC::FromHandle(Canvas.GetDC());
    pDC->FillSolidRect(0, 0, 42, 42, RGB(247, 252, 255));  // the well's face
    const int nStateWidth = Png.GetWidth() / 3;
    Png.DrawImage(pDC, 0, 0, 42, 42, nState * nStateWidth, 0, nStateWidth, Png.GetHeight());
    const COLORREF crPixel = pDC->GetPixel(x, y);
    Canvas.ReleaseDC();
    return crPixel;
  }
};

TEST_F(BarTest, AServerListFillsTheGiftsOfTheBarsAreaAndKeepsTheTools) {
  std::vector<tagPropertyInfo> List = {
      PropRecord(5, 100),                          // a gift of both areas
      PropRecord(14, 300, PROPERTY_AREA_ROOM | 1), // a score card offered in rooms
      PropRecord(18, 500),                         // loudspeakers never show on the bar
      PropRecord(19, 900),
      PropRecord(2, 100, PROPERTY_AREA_TABLE),     // a gift offered only at tables
      PropRecord(27, 100),                         // unknown
      PropRecord(0, 100),
      PropRecord(13, 80),
      PropRecord(16, 40, PROPERTY_AREA_TABLE | 1),
  };
  Fill(List);
  ASSERT_EQ(m_Bar.m_cbGiftCount, 2);
  EXPECT_EQ(m_Bar.m_pGiftItems[0], m_Manager.GetPropertyItem(5));
  EXPECT_EQ(m_Bar.m_pGiftItems[1], m_Manager.GetPropertyItem(13));
  ASSERT_EQ(m_Bar.m_cbToolCount, 1);
  EXPECT_EQ(m_Bar.m_pToolItems[0], m_Manager.GetPropertyItem(14));
  // The loudspeakers are known to the manager with the server's price all the same.
  ASSERT_NE(m_Manager.GetPropertyItem(18), nullptr);
  EXPECT_EQ(m_Manager.GetPropertyItem(18)->GetPropertyInfo()->lPropertyPrice, 500);
  EXPECT_EQ(m_Manager.GetPropertyItem(2), nullptr);  // not in this bar's area: never asked for

  // At a table the same list gives the table's gifts; a new list replaces the old one.
  Fill(List, PROPERTY_AREA_TABLE);
  ASSERT_EQ(m_Bar.m_cbGiftCount, 3);
  EXPECT_EQ(m_Bar.m_pGiftItems[1], m_Manager.GetPropertyItem(2));
  ASSERT_EQ(m_Bar.m_cbToolCount, 1);
  EXPECT_EQ(m_Bar.m_pToolItems[0], m_Manager.GetPropertyItem(16));
}

TEST_F(BarTest, EachListHoldsAtMost128AndAFullListEndsTheFilling) {
  Fill(Gifts(130));
  EXPECT_EQ(m_Bar.m_cbGiftCount, 128);
  EXPECT_EQ(m_Bar.m_pGiftItems[127], m_Manager.GetPropertyItem(1 + 127 % 13));

  std::vector<tagPropertyInfo> List(128, PropRecord(20, 10, PROPERTY_AREA_ROOM));
  List.push_back(PropRecord(5, 100));
  Fill(List);
  EXPECT_EQ(m_Bar.m_cbToolCount, 128);
  EXPECT_EQ(m_Bar.m_cbGiftCount, 0);
}

TEST_F(BarTest, AListOutsideTheBarsAreaLeavesItEmptyWithBothButtonsDisabled) {
  Fill(Gifts(10, PROPERTY_AREA_TABLE));
  EXPECT_EQ(m_Bar.m_cbGiftCount, 0);
  EXPECT_EQ(m_Bar.m_cbToolCount, 0);
  EXPECT_FALSE(m_Bar.m_btLeft.IsWindowEnabled());
  EXPECT_FALSE(m_Bar.m_btRight.IsWindowEnabled());
  EXPECT_EQ(m_Bar.HitTestSlot(IconAt(0) + CPoint(10, 10)), CTrinketryCtrl::kNoSlot);
}

TEST_F(BarTest, TheWidthGivesTheSlotsTheMarginAndTheButtonsPlaces) {
  Fill(Gifts(10));
  struct Case {
    int nWidth, nSlots;
  };
  for (const Case& c : {Case{400, 6}, Case{371, 6}, Case{370, 5}, Case{91, 1}, Case{60, 0}, Case{20, 0}, Case{0, 0}}) {
    Resize(c.nWidth);
    EXPECT_EQ(m_Bar.VisibleSlotCount(), c.nSlots) << c.nWidth;  // never below 0
    const int nMargin = (c.nWidth - 56 * c.nSlots) / 2;
    EXPECT_EQ(m_Bar.SlotMargin(), nMargin) << c.nWidth;
    const int nInset = (nMargin - 16) / 2;
    EXPECT_EQ(ButtonRect(m_Bar.m_btLeft), CRect(nInset + 2, 21, nInset + 18, 45)) << c.nWidth;
    EXPECT_EQ(ButtonRect(m_Bar.m_btRight), CRect(c.nWidth - nInset - 19, 21, c.nWidth - nInset - 3, 45)) << c.nWidth;
  }
  // A bar without room for a slot hits nothing.
  EXPECT_EQ(m_Bar.HitTestSlot(CPoint(5, 30)), CTrinketryCtrl::kNoSlot);
}

TEST_F(BarTest, ABarNarrowerThanTheButtonsSpaceHasNoSlotsEvenWithNarrowCells) {
  tagPropertyResource Narrow = RoomResource();
  Narrow.uImageItem = 345;  // 8 pixels wide: (width - 35) / 8 would go below 0
  Narrow.nItemWidth = 8;
  m_Bar.SetPropertyResource(Narrow);
  Fill(Gifts(10));
  for (int nWidth : {0, 9, 20, 26, 34}) {
    Resize(nWidth);
    EXPECT_EQ(m_Bar.VisibleSlotCount(), 0) << nWidth;
    EXPECT_EQ(m_Bar.SlotMargin(), nWidth / 2) << nWidth;
    EXPECT_EQ(m_Bar.HitTestSlot(CPoint(nWidth / 2, 30)), CTrinketryCtrl::kNoSlot) << nWidth;
    EXPECT_FALSE(m_Bar.m_btLeft.IsWindowEnabled()) << nWidth;
    EXPECT_EQ(m_Bar.m_cbGiftOffset, 0) << nWidth;
  }
  Resize(43);
  EXPECT_EQ(m_Bar.VisibleSlotCount(), 1);
  EXPECT_TRUE(m_Bar.m_btRight.IsWindowEnabled());
}

TEST_F(BarTest, TheHitTestCountsFromTheMarginInPitchesAndRows) {
  Fill(Gifts(4));
  const int m = m_Bar.SlotMargin();  // 32 for six slots
  ASSERT_EQ(m, 32);
  struct Case {
    int x, y;
    WORD wSlot;
  };
  const Case cases[] = {
      {m, 21, 0},
      {m + 42, 21 + 40, 0},  // the row's last line counts, as its first
      {m + 43, 30, CTrinketryCtrl::kNoSlot},  // the gap between two icons
      {m + 56, 30, 1},       {m + 56 * 3 + 10, 30, 3},
      {m + 56 * 4 + 10, 30, CTrinketryCtrl::kNoSlot},  // a slot without a gift
      {m - 1, 30, CTrinketryCtrl::kNoSlot},            {m + 10, 20, CTrinketryCtrl::kNoSlot},
      {m + 10, 62, CTrinketryCtrl::kNoSlot},           {m + 56 * 6 + 1, 30, CTrinketryCtrl::kNoSlot},
  };
  for (const Case& c : cases) EXPECT_EQ(m_Bar.HitTestSlot(CPoint(c.x, c.y)), c.wSlot) << c.x << "," << c.y;
}

TEST_F(BarTest, ScrollingMovesBothListsWithinWhatTheSlotsShow) {
  std::vector<tagPropertyInfo> List = Gifts(10);
  for (int i = 0; i < 8; ++i) List.push_back(PropRecord(20, 10));
  Fill(List);
  ASSERT_EQ(m_Bar.VisibleSlotCount(), 6);
  EXPECT_FALSE(m_Bar.m_btLeft.IsWindowEnabled());
  EXPECT_TRUE(m_Bar.m_btRight.IsWindowEnabled());
  for (int i = 0; i < 4; ++i) Scroll(101);
  EXPECT_EQ(m_Bar.m_cbGiftOffset, 4);
  EXPECT_EQ(m_Bar.m_cbToolOffset, 2);
  EXPECT_FALSE(m_Bar.m_btRight.IsWindowEnabled());
  EXPECT_TRUE(m_Bar.m_btLeft.IsWindowEnabled());
  Scroll(101);  // nothing further
  EXPECT_EQ(m_Bar.m_cbGiftOffset, 4);
  EXPECT_EQ(m_Bar.m_cbToolOffset, 2);
  // The first visible slot now shows the fifth gift.
  EXPECT_EQ(m_Bar.m_pGiftItems[4], m_Manager.GetPropertyItem(5));

  // Grown to eight slots, the offsets come back so that the slots stay filled.
  Resize(483);
  ASSERT_EQ(m_Bar.VisibleSlotCount(), 8);
  EXPECT_EQ(m_Bar.m_cbGiftOffset, 2);
  EXPECT_EQ(m_Bar.m_cbToolOffset, 0);
  Scroll(100);
  EXPECT_EQ(m_Bar.m_cbGiftOffset, 1);
  EXPECT_EQ(m_Bar.m_cbToolOffset, 0);
  Scroll(100);
  Scroll(100);
  EXPECT_EQ(m_Bar.m_cbGiftOffset, 0);
  EXPECT_FALSE(m_Bar.m_btLeft.IsWindowEnabled());
  EXPECT_TRUE(m_Bar.m_btRight.IsWindowEnabled());
}

TEST_F(BarTest, DrawsTheEndsTheCellsOfTheVisibleSlotsAndTheGifts) {
  Fill(Gifts(3));
  const int m = m_Bar.SlotMargin();
  EXPECT_EQ(Pixel(0, 30), RGB(63, 122, 158));    // the left end's outline
  EXPECT_EQ(Pixel(399, 30), RGB(63, 122, 158));  // the right end's
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(m + 56 * i + 6, 40), kWellBorder) << i;
  EXPECT_NE(Pixel(m + 56 * 6 + 6, 40), kWellBorder);  // past the slots: the middle piece
  // The gifts in their normal state; the slots after them stay empty wells.
  for (int i = 0; i < 3; ++i) {
    const CPoint Icon = IconAt(i);
    EXPECT_EQ(Pixel(Icon.x + 21, Icon.y + 21), IconPixel(static_cast<WORD>(1 + i), 0, 21, 21)) << i;
  }
  EXPECT_EQ(Pixel(IconAt(3).x + 21, 42), RGB(247, 252, 255));
}

TEST_F(BarTest, TheHostsPiecesFollowTheSkinColour) {
  Fill(Gifts(2));
  m_Resources.SetSkinResource(tagSkinRenderInfo{120, 0.0, 0.0});
  m_Bar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // What the left end's outline becomes at that hue.
  CBitImage Left;
  Left.LoadFromResource(GetModuleHandle(nullptr), 344);
  ASSERT_FALSE(Left.IsNull());
  m_Render.RenderImage(Left);
  const COLORREF crOutline = Left.GetPixel(0, 30);
  EXPECT_NE(crOutline, RGB(63, 122, 158));
  EXPECT_EQ(Pixel(0, 30), crOutline);
  EXPECT_NE(Pixel(m_Bar.SlotMargin() + 6, 40), kWellBorder);  // the cells too
}

TEST_F(BarTest, HoverFramesTheIconShowsItsNameAndTheHandAndLeavingClearsIt) {
  Fill(Gifts(6));
  HCURSOR hHand = LoadCursor(TrinketryInstance(), MAKEINTRESOURCE(IDC_PROPERTY_HAND));
  ASSERT_NE(hHand, nullptr);
  const CPoint Icon = IconAt(1);
  MoveTo(Icon + CPoint(10, 10));
  EXPECT_EQ(m_Bar.m_wHoverIndex, 1);
  EXPECT_EQ(GetCursor(), hHand);
  EXPECT_EQ(Pixel(Icon.x - 1, Icon.y + 21), kHoverRing);
  EXPECT_EQ(Pixel(Icon.x + 21, Icon.y + 21), IconPixel(2, 2, 21, 21));  // the hover state
  // The tip: right of the frame for a slot in the first half.
  const CPoint Tip(Icon.x - 3 + 62, Icon.y - 3 + 26);
  EXPECT_EQ(Pixel(Tip.x, Tip.y + 10), kTipBorder);
  EXPECT_EQ(Pixel(Tip.x + 79, Tip.y + 10), kTipBorder);
  EXPECT_EQ(Pixel(Tip.x + 3, Tip.y + 2), kTipFill);
  int nInk = 0;  // the name "臭蛋礼物" in black
  for (int y = Tip.y + 1; y < Tip.y + 19; ++y)
    for (int x = Tip.x + 1; x < Tip.x + 79; ++x) nInk += Pixel(x, y) == RGB(0, 0, 0);
  EXPECT_GT(nInk, 40);

  // In the second half the tip is left of the frame.
  const CPoint Late = IconAt(5);
  MoveTo(Late + CPoint(10, 10));
  EXPECT_EQ(m_Bar.m_wHoverIndex, 5);
  EXPECT_NE(Pixel(Icon.x - 1, Icon.y + 21), kHoverRing);
  EXPECT_EQ(Pixel(Late.x - 3 - 62, Late.y - 3 + 26 + 10), kTipBorder);
  EXPECT_EQ(Pixel(Late.x - 3 - 62 + 3, Late.y - 3 + 26 + 2), kTipFill);

  // Off the icons: no hover; leaving the bar clears it as well.
  MoveTo(CPoint(5, 5));
  EXPECT_EQ(m_Bar.m_wHoverIndex, CTrinketryCtrl::kNoSlot);
  EXPECT_NE(GetCursor(), hHand);
  MoveTo(Icon + CPoint(10, 10));
  EXPECT_EQ(m_Bar.m_wHoverIndex, 1);
  MoveTo(CPoint(300, 150));  // on the host, outside the bar
  EXPECT_EQ(m_Bar.m_wHoverIndex, CTrinketryCtrl::kNoSlot);
  EXPECT_NE(Pixel(Icon.x - 1, Icon.y + 21), kHoverRing);
}

TEST_F(BarTest, AClickOpensTheBuyDialogWhichChecksTheBankAndBuysThroughTheHost) {
  Fill(Gifts(6));
  m_Bar.SetPropertyFreeCount(0);
  m_Sink.m_pUser->GetUserInfo()->lInsure = 450;
  const CPoint Beer = IconAt(4) + CPoint(10, 10);  // prop 5, price 104
  MoveTo(Beer);
  Press(Beer, WM_LBUTTONDOWN);
  pf::pumpUntilIdle();
  EXPECT_EQ(Pixel(IconAt(4).x + 21, 42), IconPixel(5, 1, 21, 21));  // the pressed state
  Press(Beer, WM_LBUTTONUP);
  pf::pumpUntilIdle();
  ASSERT_NE(m_Dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(panekit_test::WindowText(m_Dialog.GetSafeHwnd()), "啤酒礼物");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_AFFORDABLE), "（您最多能购买 4 个）");

  // A user picked in the host's list becomes the receiver; the purchase goes to the host.
  m_Bar.OnSelectedUserItemChange(nullptr);
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NICKNAME), "");
  m_Bar.OnSelectedUserItemChange(m_Users.Make("小红", 0));
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NICKNAME), "小红");
  m_Dialog.SetDlgItemText(IDC_BUY_COUNT, "4");
  EXPECT_FALSE(CommandWithBox(m_Runner, m_Dialog, IDOK));
  ASSERT_EQ(m_Sink.m_Buys.size(), 1u);
  EXPECT_EQ(m_Sink.m_Buys[0].nickName, "小红");
  EXPECT_EQ(m_Sink.m_Buys[0].wCount, 4);
  EXPECT_EQ(m_Sink.m_Buys[0].wPropertyID, 5);
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);

  // Five units are more than the bank pays for.
  Click(Beer, Beer);
  ASSERT_NE(m_Dialog.GetSafeHwnd(), nullptr);
  m_Dialog.SetDlgItemText(IDC_BUY_NICKNAME, "小红");
  m_Dialog.SetDlgItemText(IDC_BUY_COUNT, "5");
  auto Box = CommandWithBox(m_Runner, m_Dialog, IDOK);
  ASSERT_TRUE(Box);
  EXPECT_EQ(Box->text, "对不起，您银行的桔川豆不足以购买此道具！");
  EXPECT_EQ(m_Sink.m_Buys.size(), 1u);
}

TEST_F(BarTest, TheBarsFreeUsesGoWithTheOpenedPropAndTheScrolledSlotCounts) {
  std::vector<tagPropertyInfo> List = Gifts(10);
  Fill(List);
  m_Bar.SetPropertyFreeCount(3);
  for (int i = 0; i < 4; ++i) Scroll(101);
  Click(IconAt(0) + CPoint(5, 5), IconAt(0) + CPoint(30, 30));  // released on the same icon
  CTrinketryItem* pFifth = m_Manager.GetPropertyItem(5);
  ASSERT_NE(m_Dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(panekit_test::WindowText(m_Dialog.GetSafeHwnd()), "啤酒礼物");
  EXPECT_EQ(pFifth->GetPropertyFreeCount(), 3);
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_PRICE), "今日剩余免费使用次数[3]次");

  m_Bar.UsePropertyFreeCount(1);
  EXPECT_EQ(m_Bar.GetPropertyFreeCount(), 2u);
  m_Bar.UsePropertyFreeCount(5);
  EXPECT_EQ(m_Bar.GetPropertyFreeCount(), 0u);
}

TEST_F(BarTest, APressReleasedOverAnotherIconOrOffTheIconsOpensNothing) {
  Fill(Gifts(6));
  Click(IconAt(1) + CPoint(10, 10), IconAt(2) + CPoint(10, 10));
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
  Click(IconAt(1) + CPoint(10, 10), CPoint(5, 5));
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
  Click(CPoint(5, 5), IconAt(1) + CPoint(10, 10));  // no press pending
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(BarTest, AMatchRoomRefusesGifts) {
  Fill(Gifts(6));
  EXPECT_TRUE(m_Bar.SetServerType(0x0001));
  std::optional<panekit_test::SeenBox> Seen;
  m_Runner.Start({RecordBox(Seen)});
  Click(IconAt(0) + CPoint(10, 10), IconAt(0) + CPoint(10, 10));
  ASSERT_TRUE(Seen);
  EXPECT_EQ(Seen->text, "比赛房间不允许使用礼物功能！");
  EXPECT_EQ(Seen->type & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(Seen->seconds, 10u);
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);

  // Other room types do not.
  m_Runner.Stop();
  EXPECT_TRUE(m_Bar.SetServerType(0x0002));
  Click(IconAt(0) + CPoint(10, 10), IconAt(0) + CPoint(10, 10));
  EXPECT_NE(m_Dialog.GetSafeHwnd(), nullptr);
}

TEST_F(BarTest, TheSinkMustAnswerTheInterfaceAndNullClearsIt) {
  NoSink Other;
  EXPECT_FALSE(m_Bar.SetTrinketrySink(&Other));
  Fill(Gifts(2));
  Click(IconAt(0) + CPoint(10, 10), IconAt(0) + CPoint(10, 10));
  ASSERT_NE(m_Dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(m_Dialog.GetAffordableCount(), 0);  // no host to ask for the user
  EXPECT_TRUE(m_Bar.SetTrinketrySink(nullptr));
  EXPECT_TRUE(m_Bar.SetTrinketrySink(&m_Sink));
}

TEST_F(BarTest, ATablesBarHasItsOwnButtonsAndSpace) {
  m_Bar.SetPropertyResource(TableResource());
  Fill(Gifts(10), PROPERTY_AREA_TABLE);
  // (400 - 40) / 48 = 7 slots; the table's buttons are 14 x 20.
  EXPECT_EQ(m_Bar.VisibleSlotCount(), 7);
  const int nMargin = (400 - 7 * 48) / 2;
  EXPECT_EQ(m_Bar.SlotMargin(), nMargin);
  const int nInset = (nMargin - 14) / 2;
  EXPECT_EQ(ButtonRect(m_Bar.m_btLeft), CRect(nInset + 2, 23, nInset + 16, 43));
  EXPECT_EQ(ButtonRect(m_Bar.m_btRight), CRect(400 - nInset - 17, 23, 400 - nInset - 3, 43));
  Resize(327);
  EXPECT_EQ(m_Bar.VisibleSlotCount(), 5);  // 287 / 48
  const CPoint Icon(m_Bar.SlotMargin() + 48 * 2 + 4, 9);
  EXPECT_EQ(m_Bar.HitTestSlot(Icon + CPoint(1, 1)), 2);
}

TEST_F(BarTest, WithoutItsPiecesTheBarShowsNoSlot) {
  BarView Bare;
  ASSERT_TRUE(Bare.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 100, 400, 166), &m_Host, kBarID + 1));
  std::vector<tagPropertyInfo> List = Gifts(5);
  EXPECT_TRUE(Bare.SetTrinketryInfo(List.data(), 5, PROPERTY_AREA_ROOM));
  pf::pumpUntilIdle();
  EXPECT_EQ(Bare.m_cbGiftCount, 5);
  EXPECT_EQ(Bare.VisibleSlotCount(), 0);
  EXPECT_EQ(Bare.HitTestSlot(CPoint(40, 30)), CTrinketryCtrl::kNoSlot);
  tagPropertyResource Missing = RoomResource();
  Missing.uImageItem = 9999;
  EXPECT_TRUE(Bare.SetPropertyResource(Missing));
  EXPECT_EQ(Bare.VisibleSlotCount(), 0);
  Bare.DestroyWindow();
}

TEST(BarLifetime, DestroyingTheBarClosesTheBuyDialogItOpened) {
  CSkinRenderManager Render;
  CSkinResourceManager Resources;
  Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  CTrinketryManager Manager;
  CDlgPropertyBuy Dialog;
  panekit_test::Host Host(0, 0, 600, 200);
  {
    BarView Bar;
    ASSERT_TRUE(Bar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, kBarHeight), &Host, kBarID));
    Bar.SetPropertyResource(RoomResource());
    std::vector<tagPropertyInfo> List = Gifts(3);
    Bar.SetTrinketryInfo(List.data(), 3, PROPERTY_AREA_ROOM);
    pf::pumpUntilIdle();
    CPoint Point(Bar.SlotMargin() + 10, 30);
    Bar.ClientToScreen(&Point);
    pf::injectMouse(WM_MOUSEMOVE, Point);
    pf::injectMouse(WM_LBUTTONDOWN, Point, MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, Point);
    pf::pumpUntilIdle();
    ASSERT_NE(Dialog.GetSafeHwnd(), nullptr);
    Bar.DestroyWindow();
  }
  EXPECT_EQ(Dialog.GetSafeHwnd(), nullptr);
  pf::pumpUntilIdle();
}

}  // namespace
