// The buy dialog: what the bank pays for, the texts it shows for a prop, the checks of "购 买"
// before and after the host's, the host's answers, the commands of the prop bar, and the keys.
#include "BuyProbe.h"
#include "DlgPropertyBuy.h"
#include "Resource.h"
#include "SkinDialog.h"
#include "TrinketryManager.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace trinketry_test;
using panekit_test::ShownPixel;

// Pins down the division behind the buy limit: whole units, rounded down, so 2999 at a price of
// 1000 gives 2. A price of zero or below has to be caught before dividing and yields kNoLimit,
// even with an empty bank.
TEST(AffordableCount, IsTheBankAmountInWholeUnitsOfAPositivePrice) {
  struct Case {
    LONGLONG lBank, lPrice, lCount;
  };
  const Case cases[] = {
      {2999, 1000, 2},
      {999, 1000, 0},
      {49, 49, 1},
      {1000, 1000, 1},
      {0, 1000, 0},
      {-500, 100, 0},                           // a bank below zero pays for nothing
      {1000000000000LL, 7, 142857142857LL},     // beyond what a double keeps exact in 1 / price
      {LLONG_MAX, 3, LLONG_MAX / 3},
      {5000, 0, CDlgPropertyBuy::kNoLimit},     // no price, no limit
      {5000, -20, CDlgPropertyBuy::kNoLimit},
      {0, 0, CDlgPropertyBuy::kNoLimit},
  };
  // The printed bank and price identify the failing row, since all rows share this one check.
  for (const Case& c : cases)
    EXPECT_EQ(CDlgPropertyBuy::AffordableCount(c.lBank, c.lPrice), c.lCount) << c.lBank << " / " << c.lPrice;
}

// gtest builds a new fixture for each test, so the sink's recorded calls start empty. The manager
// is declared before the dialog and therefore destroyed after it, which keeps the items alive as
// long as the dialog that shows them.
class BuyDialogTest : public panekit_test::SkinnedTest {
 protected:
  CTrinketryManager m_Manager;
  CDlgPropertyBuy m_Dialog;  // the process's dialog while the test runs
  UserItems m_Users;
  HostSink m_Sink;
  panekit_test::StepRunner m_Runner;

  void SetUp() override {
    SkinnedTest::SetUp();
    // The items reach the dialog through GetInstance, so the tests are meaningful only if that is
    // m_Dialog. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(CDlgPropertyBuy::GetInstance(), &m_Dialog);
    // The bank starts at 0; a test that needs money calls SetBank.
    m_Sink.m_pUser = m_Users.Make("阿强", 0);
  }

  // Writes the user's record without telling the dialog, so tests call it before Open. It needs
  // m_pUser to be set.
  void SetBank(LONGLONG lInsure) { m_Sink.m_pUser->GetUserInfo()->lInsure = lInsure; }

  // Called again while the window exists, this refreshes it with the given item. A failing ASSERT
  // leaves just this helper, not the calling test.
  void Open(CTrinketryItem* pItem, ITrinketrySink* pSink) {
    ASSERT_NE(pItem, nullptr);
    pItem->ShowBuyPropertyWnd(pSink);
    pf::pumpUntilIdle();
    ASSERT_NE(m_Dialog.GetSafeHwnd(), nullptr);
  }
  void Open(CTrinketryItem* pItem) { Open(pItem, &m_Sink); }

  std::string Count() { return ItemText(m_Dialog, IDC_BUY_COUNT); }
  void SetCount(const char* pszCount) { m_Dialog.SetDlgItemText(IDC_BUY_COUNT, pszCount); }
  void SetNickName(const char* pszNickName) { m_Dialog.SetDlgItemText(IDC_BUY_NICKNAME, pszNickName); }
  bool AffordableShown() { return m_Dialog.GetDlgItem(IDC_BUY_AFFORDABLE)->IsWindowVisible() != FALSE; }
  // An empty result means that no message box opened, not that a request was sent; the sink's
  // m_Buys shows that.
  std::optional<panekit_test::SeenBox> PressBuy() { return CommandWithBox(m_Runner, m_Dialog, IDOK); }
};

// With 2999 in the bank and a price of 1000 the limit is 2, while the count starts at 1. Being a
// gift, the prop gets the "礼物" labels, and its unit "个" appears in the price, the unit field and
// the limit text.
TEST_F(BuyDialogTest, ShowsTheGiftWithItsPriceUnitAndWhatTheBankPaysFor) {
  SetBank(2999);
  CTrinketryItem* pBeer = MakeProp(m_Manager, 5, 1000);
  Open(pBeer);
  EXPECT_TRUE(m_Dialog.IsWindowVisible());
  EXPECT_EQ(GetActiveWindow(), m_Dialog.GetSafeHwnd());
  EXPECT_EQ(panekit_test::WindowText(m_Dialog.GetSafeHwnd()), "啤酒礼物");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NAME), "啤酒礼物");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NAME_LABEL), "礼物名称");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_PRICE_LABEL), "礼物价格");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_PRICE), "1000 桔川豆/个");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_UNIT), "个");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_DESCRIBE), "出现在获赠者头像附近，有喝啤酒的动画声效");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_AFFORDABLE), "（您最多能购买 2 个）");
  EXPECT_TRUE(AffordableShown());
  EXPECT_EQ(Count(), "1");
  EXPECT_EQ(m_Dialog.GetAffordableCount(), 2);
  EXPECT_EQ(::IsDlgButtonChecked(m_Dialog.GetSafeHwnd(), IDC_BUY_INSURE), static_cast<UINT>(BST_CHECKED));
  EXPECT_FALSE(m_Dialog.GetDlgItem(IDC_BUY_CARRIED)->IsWindowVisible());
  // Disabled for the user's typing, but SetDlgItemText still writes to it, which is what SetCount
  // relies on.
  EXPECT_FALSE(m_Dialog.GetDlgItem(IDC_BUY_COUNT)->IsWindowEnabled());
  EXPECT_EQ(static_cast<CEdit*>(m_Dialog.GetDlgItem(IDC_BUY_NICKNAME))->GetLimitText(), 31u);
  EXPECT_EQ(static_cast<CEdit*>(m_Dialog.GetDlgItem(IDC_BUY_COUNT))->GetLimitText(), 12u);

  // A count above what the bank pays for is lowered at the next refresh, the caret at its end.
  SetCount("3");
  Open(pBeer);
  EXPECT_EQ(Count(), "2");
  // GetSel packs the start into the low word and the end into the high word. Both being 1 means
  // nothing is selected and the caret stands behind the single digit of "2".
  DWORD dwSelection = static_cast<CEdit*>(m_Dialog.GetDlgItem(IDC_BUY_COUNT))->GetSel();
  EXPECT_EQ(LOWORD(dwSelection), 1);
  EXPECT_EQ(HIWORD(dwSelection), 1);
}

// ID 20 is a tool card, so the labels switch to "道具" and the unit is "小时". A bank of 100 at a
// price of 30 pays for 3 whole hours.
TEST_F(BuyDialogTest, ATicketShowsToolLabelsAndItsOwnUnit) {
  SetBank(100);
  Open(MakeProp(m_Manager, 20, 30));
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NAME_LABEL), "道具名称");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_PRICE_LABEL), "道具价格");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_PRICE), "30 桔川豆/小时");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_AFFORDABLE), "（您最多能购买 3 小时）");
  EXPECT_EQ(panekit_test::WindowText(m_Dialog.GetSafeHwnd()), "防踢卡");
}

// 999 at a price of 1000 pays for 0 units, so the starting count of 1 is lowered to 0.
TEST_F(BuyDialogTest, TooLittleInTheBankLowersTheCountToZeroAndRefusesTheBuy) {
  SetBank(999);
  Open(MakeProp(m_Manager, 5, 1000));
  EXPECT_EQ(Count(), "0");
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_AFFORDABLE), "（您最多能购买 0 个）");
  // A valid name leaves the amount as the reason for the refusal.
  SetNickName("小红");
  auto Box = PressBuy();
  ASSERT_TRUE(Box);
  EXPECT_EQ(Box->text, "对不起，您银行的桔川豆不足以购买此道具！");
  // The mask 0xF0 picks the icon bits out of the message box type.
  EXPECT_EQ(Box->type & 0xF0, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(Box->seconds, 0u);
  EXPECT_EQ(GetFocus(), m_Dialog.GetDlgItem(IDC_BUY_COUNT)->GetSafeHwnd());
  // Both lists are empty: the dialog refuses by itself, before the host's check.
  EXPECT_TRUE(m_Sink.m_Preps.empty());
  EXPECT_TRUE(m_Sink.m_Buys.empty());
  EXPECT_TRUE(IsWindow(m_Dialog.GetSafeHwnd()));
}

// Free uses bypass the bank check: the limit is 0, yet the request goes out with count 1. The
// price field shows the remaining free uses instead of a price.
TEST_F(BuyDialogTest, AFreeUseGoesToTheHostWithAnEmptyBankAndCountOne) {
  SetBank(0);
  Open(MakeProp(m_Manager, 13, 500, 2));
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_PRICE), "今日剩余免费使用次数[2]次");
  EXPECT_EQ(m_Dialog.GetAffordableCount(), 0);
  EXPECT_EQ(Count(), "1");  // not lowered: a free use is never sent with count 0
  // The blanks around the name must be gone in both the check and the buy request.
  SetNickName("  小红 ");
  EXPECT_FALSE(PressBuy());
  ASSERT_EQ(m_Sink.m_Preps.size(), 1u);
  EXPECT_EQ(m_Sink.m_Preps[0].nickName, "小红");
  EXPECT_EQ(m_Sink.m_Preps[0].wPropertyID, 13);
  ASSERT_EQ(m_Sink.m_Buys.size(), 1u);
  EXPECT_EQ(m_Sink.m_Buys[0].nickName, "小红");
  EXPECT_EQ(m_Sink.m_Buys[0].wCount, 1);
  EXPECT_EQ(m_Sink.m_Buys[0].wPropertyID, 13);
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);  // sent: closed
}

// The first prop leaves "0" in the count field of the open window. Opening a prop with a free use
// must set it back to 1, or the free use would be sent with count 0.
TEST_F(BuyDialogTest, AFreeUseAfterAPropTheBankCouldNotPayForCountsOneAgain) {
  SetBank(999);
  Open(MakeProp(m_Manager, 5, 1000));
  EXPECT_EQ(Count(), "0");
  Open(MakeProp(m_Manager, 6, 1000, 1));
  EXPECT_EQ(Count(), "1");
  SetNickName("小红");
  EXPECT_FALSE(PressBuy());
  ASSERT_EQ(m_Sink.m_Buys.size(), 1u);
  EXPECT_EQ(m_Sink.m_Buys[0].wCount, 1);
}

// With an empty bank a price of 0 or -100 still allows a count of 3, and the limit text is hidden
// because there is no number to show.
TEST_F(BuyDialogTest, APriceOfZeroOrBelowSetsNoLimit) {
  for (LONGLONG lPrice : {0LL, -100LL}) {
    SetBank(0);
    Open(MakeProp(m_Manager, 4, lPrice));
    EXPECT_EQ(m_Dialog.GetAffordableCount(), CDlgPropertyBuy::kNoLimit) << lPrice;
    EXPECT_FALSE(AffordableShown()) << lPrice;
    SetCount("3");
    // The second opening is the refresh that would lower the count if a limit applied.
    Open(MakeProp(m_Manager, 4, lPrice));
    EXPECT_EQ(Count(), "3") << lPrice;  // not lowered
    SetNickName("小红");
    EXPECT_FALSE(PressBuy()) << lPrice;
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(m_Sink.m_Buys.empty());
    EXPECT_EQ(m_Sink.m_Buys.back().wCount, 3) << lPrice;
  }
  // One request from each round; the first one closed the window, so the second round opened it
  // anew.
  EXPECT_EQ(m_Sink.m_Buys.size(), 2u);
}

// The price of 0 sets no limit, so the count of 0 alone must cause the refusal. The box shows the
// same text as for too little money.
TEST_F(BuyDialogTest, ACountOfZeroIsRefusedWithoutALimitToo) {
  Open(MakeProp(m_Manager, 4, 0));
  SetNickName("小红");
  SetCount("0");
  auto Box = PressBuy();
  ASSERT_TRUE(Box);
  EXPECT_EQ(Box->text, "对不起，您银行的桔川豆不足以购买此道具！");
  EXPECT_TRUE(m_Sink.m_Preps.empty());
}

// A bank of 5000 covers the count of 1, so the money check passes and the name is what fails. A
// name of three blanks counts as empty.
TEST_F(BuyDialogTest, AnEmptyOrBlankNicknameIsRefusedBeforeTheHostIsAsked) {
  SetBank(5000);
  Open(MakeProp(m_Manager, 5, 1000));
  for (const char* pszNickName : {"", "   "}) {
    SetNickName(pszNickName);
    auto Box = PressBuy();
    ASSERT_TRUE(Box) << "[" << pszNickName << "]";
    EXPECT_EQ(Box->text, "用户昵称不正确，请重新输入");
    EXPECT_EQ(Box->type & 0xF0, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(GetFocus(), m_Dialog.GetDlgItem(IDC_BUY_NICKNAME)->GetSafeHwnd());
  }
  EXPECT_TRUE(m_Sink.m_Preps.empty());
  EXPECT_TRUE(IsWindow(m_Dialog.GetSafeHwnd()));
}

// Follows one window through a refusal, an overlong refusal, a failed send and a successful one.
// The name is entered once, so the later presses also prove that it was kept.
TEST_F(BuyDialogTest, TheHostsRefusalIsShownAndTheInputKept) {
  SetBank(5000);
  Open(MakeProp(m_Manager, 5, 1000));
  SetNickName("路人");
  m_Sink.m_bPrepAnswer = false;
  auto Box = PressBuy();
  ASSERT_TRUE(Box);
  EXPECT_EQ(Box->text, "您指定的使用对象不在本房间中或不存在！");
  EXPECT_EQ(Box->type & 0xF0, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_TRUE(m_Sink.m_Buys.empty());
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NICKNAME), "路人");

  // A refusal filling the whole buffer is shown cut, not read past its end.
  m_Sink.m_strRefusal = std::string(200, 'x');
  Box = PressBuy();
  ASSERT_TRUE(Box);
  // The sink copies 128 of the 200 characters and no terminating zero; the dialog gives up the
  // last one for its own zero, leaving 127.
  EXPECT_EQ(Box->text, std::string(127, 'x'));

  // A send the host could not make keeps the dialog open; a sent one closes it.
  m_Sink.m_bPrepAnswer = true;
  m_Sink.m_bBuyAnswer = false;
  // A failed send opens no box; the window staying open is the sign that nothing was sent.
  EXPECT_FALSE(PressBuy());
  ASSERT_EQ(m_Sink.m_Buys.size(), 1u);
  EXPECT_EQ(m_Sink.m_Buys[0].wCount, 1);
  EXPECT_EQ(m_Sink.m_Buys[0].wPropertyID, 5);
  EXPECT_TRUE(IsWindow(m_Dialog.GetSafeHwnd()));
  m_Sink.m_bBuyAnswer = true;
  EXPECT_FALSE(PressBuy());
  // The sink records failed sends too, so this is the second entry.
  EXPECT_EQ(m_Sink.m_Buys.size(), 2u);
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
}

// Without a known bank amount the limit is 0 rather than kNoLimit, and its text is hidden instead
// of claiming 0 units.
TEST_F(BuyDialogTest, WithoutASinkOrUserNothingIsAffordableAndNothingSent) {
  Open(MakeProp(m_Manager, 5, 1000), nullptr);
  EXPECT_EQ(m_Dialog.GetAffordableCount(), 0);
  EXPECT_FALSE(AffordableShown());
  SetNickName("小红");
  // The box is the dialog's own refusal, as there is no host to ask.
  EXPECT_TRUE(PressBuy());  // 0 units affordable

  // With free uses the checks pass, and without a sink nothing more happens.
  Open(MakeProp(m_Manager, 6, 1000, 3), nullptr);
  // The window stays open because no request was sent.
  EXPECT_FALSE(PressBuy());
  EXPECT_TRUE(IsWindow(m_Dialog.GetSafeHwnd()));

  // A sink without a user: no limit is known either.
  m_Sink.m_pUser = nullptr;
  Open(MakeProp(m_Manager, 5, 1000));
  EXPECT_EQ(m_Dialog.GetAffordableCount(), 0);
  EXPECT_FALSE(AffordableShown());
}

// The commands go through the item, not straight to the dialog, so this also covers the forwarding
// in OnEventPerformCommand.
TEST_F(BuyDialogTest, TheBarsCommandsCloseItAndFillTheReceiver) {
  CTrinketryItem* pCake = MakeProp(m_Manager, 6, 10);
  IClientUserItem* pFriend = m_Users.Make("老王", 0);
  // Nothing happens before the window exists.
  pCake->OnEventPerformCommand(PROPERTY_COMMAND_SELECT_USER, pFriend);
  pCake->OnEventPerformCommand(PROPERTY_COMMAND_CLOSE, nullptr);
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);

  Open(pCake);
  // Selecting no user must leave the receiver field as it is.
  pCake->OnEventPerformCommand(PROPERTY_COMMAND_SELECT_USER, nullptr);
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NICKNAME), "");
  pCake->OnEventPerformCommand(PROPERTY_COMMAND_SELECT_USER, pFriend);
  EXPECT_EQ(ItemText(m_Dialog, IDC_BUY_NICKNAME), "老王");
  pCake->OnEventPerformCommand(PROPERTY_COMMAND_CLOSE, nullptr);
  // Closing destroys the window while the C++ object and its registration remain.
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(CDlgPropertyBuy::GetInstance(), &m_Dialog);  // the object stays for the next opening
}

// Covers each key and close path. Enter has to act like the buy button, while Escape must not act
// as the usual dialog cancel.
TEST_F(BuyDialogTest, EscapeIsSwallowedEnterBuysAndCloseDestroysTheWindow) {
  SetBank(5000);
  Open(MakeProp(m_Manager, 5, 1000));
  HWND hNickName = m_Dialog.GetDlgItem(IDC_BUY_NICKNAME)->GetSafeHwnd();
  MSG Escape{hNickName, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  // TRUE means the message is consumed, so normal dialog handling does not turn Escape into
  // IDCANCEL.
  EXPECT_TRUE(m_Dialog.PreTranslateMessage(&Escape));
  pf::pumpUntilIdle();
  EXPECT_TRUE(IsWindow(m_Dialog.GetSafeHwnd()));

  SetNickName("小红");
  ::SetFocus(hNickName);
  MSG Enter{hNickName, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(m_Dialog.PreTranslateMessage(&Enter));
  pf::pumpUntilIdle();
  // One request shows that Enter took the buy path and did not merely close the window.
  EXPECT_EQ(m_Sink.m_Buys.size(), 1u);
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);

  Open(MakeProp(m_Manager, 5, 1000));
  // Cancel closes without asking anything, hence no box.
  EXPECT_FALSE(CommandWithBox(m_Runner, m_Dialog, IDCANCEL));
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
  Open(MakeProp(m_Manager, 5, 1000));
  // WM_CLOSE takes a different way in than IDCANCEL but must end the same.
  m_Dialog.SendMessage(WM_CLOSE);
  pf::pumpUntilIdle();
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
}

// Compares single pixels: one on the frame's border and one in the middle of the picture.
TEST_F(BuyDialogTest, DrawsTheFramedPictureOfTheProp) {
  const tagEncircleInfo& Frame = CSkinDialog::m_SkinAttribute.m_EncircleInfoFrame;
  // Derived from the skin's border widths, so the positions follow the skin; the box begins 10
  // pixels inside them.
  const int nBoxLeft = Frame.nLBorder + 10, nBoxTop = Frame.nTBorder + 10;
  Open(MakeProp(m_Manager, 5, 1000));
  // The 128-pixel frame is centred on the 120-pixel box: its border lies 4 pixels outside.
  EXPECT_EQ(ShownPixel(m_Dialog.GetSafeHwnd(), nBoxLeft + 60, nBoxTop - 4), RGB(80, 141, 178));
  const COLORREF crBeer = ShownPixel(m_Dialog.GetSafeHwnd(), nBoxLeft + 60, nBoxTop + 60);
  Open(MakeProp(m_Manager, 9, 1000));
  // A changed centre pixel shows that switching from prop 5 to prop 9 redraws the picture, while
  // the border colour below stays the same.
  EXPECT_NE(ShownPixel(m_Dialog.GetSafeHwnd(), nBoxLeft + 60, nBoxTop + 60), crBeer);
  EXPECT_EQ(ShownPixel(m_Dialog.GetSafeHwnd(), nBoxLeft + 60, nBoxTop - 4), RGB(80, 141, 178));
}

// Uses no fixture because BuyDialogTest brings its own dialog object, and here the opening itself
// has to create it. The skin objects are therefore set up by hand.
TEST(BuyDialogInstance, TheFirstOpeningMakesTheProcesssDialogAndKeepsIt) {
  CSkinRenderManager Render;
  CSkinResourceManager Resources;
  Resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  CTrinketryManager Manager;
  // An instance left over from elsewhere would make the creation check below pass without proving
  // anything.
  ASSERT_EQ(CDlgPropertyBuy::GetInstance(), nullptr);
  CTrinketryItem* pCar = MakeProp(Manager, 1, 100);
  pCar->ShowBuyPropertyWnd(nullptr);
  CDlgPropertyBuy* pDialog = CDlgPropertyBuy::GetInstance();
  ASSERT_NE(pDialog, nullptr);
  EXPECT_TRUE(pDialog->IsWindowVisible());
  pCar->OnEventPerformCommand(PROPERTY_COMMAND_CLOSE, nullptr);
  EXPECT_EQ(pDialog->GetSafeHwnd(), nullptr);
  MakeProp(Manager, 2, 100)->ShowBuyPropertyWnd(nullptr);
  // The second prop reuses the same object; the title checked next shows that its content was
  // replaced.
  EXPECT_EQ(CDlgPropertyBuy::GetInstance(), pDialog);
  EXPECT_EQ(panekit_test::WindowText(pDialog->GetSafeHwnd()), "臭蛋礼物");
  // Kept for the life of a process; a test cleans up after itself.
  delete pDialog;
  // The destructor has to clear the instance pointer, otherwise later callers would get a deleted
  // dialog.
  EXPECT_EQ(CDlgPropertyBuy::GetInstance(), nullptr);
  pf::pumpUntilIdle();
}

}  // namespace
