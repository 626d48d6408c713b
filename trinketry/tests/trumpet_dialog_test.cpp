// The loudspeaker dialog: its kinds, note and title from the props known, the length rule, the
// wait between big loudspeakers on the layer's clock, emoticons and colour, and what it hands to
// its host.
#include "BoxProbe.h"
#include "BuyProbe.h"
#include "ChatWindows.h"
#include "ComponentHelper.h"
#include "DlgTrumpetItem.h"
#include "ExpressionManager.h"
#include "IClientUserItem.h"
#include "Resource.h"
#include "TrinketryManager.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/controls.h"
#include "pf/kernel.h"
#include "pf/user.h"

namespace {

using panekit_test::AnswerBox;
using panekit_test::Host;
using panekit_test::SeenBox;
using panekit_test::StepRunner;
using panekit_test::WindowText;

// The dialog's own members, for the tests.
class TrumpetDialog : public CDlgTrumpetItem {
 public:
  // Derived access is enough for the emoticon test to see where the picker opened, so the dialog
  // needs no public accessor for it.
  CExpressionControl* Picker() const { return m_pExpressionControl; }
};

// The host: records each send with the text and colour it reads back from the dialog.
class RecordingHost : public ITrinketryUseSink {
 public:
  // The text is copied at the time of the call, so an entry stays as it was when the dialog's text
  // changes later.
  struct Send {
    WORD wPropertyID;
    std::string strText;
    COLORREF crColor;
  };

  // Only a reference is kept, so the dialog must outlive this host.
  explicit RecordingHost(CDlgTrumpetItem& dialog) : m_Dialog(dialog) {}

  // Does nothing because the host is a member of the fixture and is not freed through its
  // interface.
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    // Answering for this interface is what lets SetGameTrumpetSink accept the host; OtherListener
    // lacks the answer and is refused.
    QUERYINTERFACE(ITrinketryUseSink, Guid, dwQueryVer);
    QUERYINTERFACE_IUNKNOWNEX(ITrinketryUseSink, Guid, dwQueryVer);
    return nullptr;
  }
  bool OnEventUseProperty(WORD wPropertyID) override {
    char szContent[256];
    // The buffer starts full of 'x' so that any byte the dialog leaves unwritten shows up. A text
    // of 6 bytes must be followed by zeros in bytes 6 to 255, not just by one terminator.
    memset(szContent, 'x', sizeof(szContent));
    m_Dialog.GetTrumpetContent(szContent);
    // The bounded length keeps the read inside the buffer even if no terminator was written; the
    // result is then 256.
    const size_t cbLength = strnlen(szContent, sizeof(szContent));
    for (size_t i = cbLength; i < sizeof(szContent); ++i) EXPECT_EQ(szContent[i], '\0') << "byte " << i;
    m_Sends.push_back({wPropertyID, std::string(szContent, cbLength), m_Dialog.GetTrumpetColor()});
    return false;  // the dialog does not look at the answer
  }

  std::vector<Send> m_Sends;

 private:
  CDlgTrumpetItem& m_Dialog;
};

// A listener that is no loudspeaker host.
class OtherListener : public IUnknownEx {
 public:
  void Release() override {}
  // Answers for the base interface alone, so the object is a valid listener while a query for the
  // loudspeaker interface gives null.
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override {
    if (Guid == IID_IUnknownEx && InterfaceVersionCheck(dwQueryVer, VER_IUnknownEx)) return this;
    return nullptr;
  }
};

// Fixture with a skinned host window, a prop manager, a user with money in the bank and the dialog
// under test. The recording host is not attached by default; a test that wants to see sends calls
// SetGameTrumpetSink itself.
class TrumpetDialogTest : public panekit_test::SkinnedTest {
 protected:
  // The tests never hand the manager to the dialog, yet the kinds it offers follow the props put
  // in here.
  CTrinketryManager m_Manager;
  Host m_Host{100, 80, 800, 600};
  TrumpetDialog m_Dialog;
  // Must stay declared after m_Dialog: it is built from the dialog and, as members are destroyed
  // in reverse order, goes before it.
  RecordingHost m_Sink{m_Dialog};
  StepRunner m_Runner;
  ComponentHelper<IClientUserItem> m_UserHelper{IID_IClientUserItem, VER_IClientUserItem, RANKLORE_MODULE_NAME,
                                                CLIENT_USER_ITEM_CREATE_PROC};
  IClientUserItem* m_pUser = nullptr;

  // The base class is set up first, then the user. A bank of 5000 is the basis of the counts in
  // the titles: a price of 3000 gives 1, 2000 gives 2 and 10000 gives 0. The clock is moved on
  // only if the uptime is still below the interval, so that a first big loudspeaker is not
  // refused.
  void SetUp() override {
    SkinnedTest::SetUp();
    ASSERT_TRUE(m_UserHelper.CreateInstance()) << m_UserHelper.GetErrorDescribe();
    m_pUser = m_UserHelper.GetInterface();
    m_pUser->GetUserInfo()->lInsure = 5000;
    // The first big loudspeaker waits for 30 s of the machine's uptime.
    if (GetTickCount() < CDlgTrumpetItem::kTyphonInterval) pf::advanceClock(CDlgTrumpetItem::kTyphonInterval);
  }
  void TearDown() override {
    // The handlers set by the tests can hold references to local variables of the test, so none
    // may stay installed for the next one.
    pf::setColorDialogHandler({});
    // Tests that never opened the dialog have no window to destroy.
    if (m_Dialog.GetSafeHwnd()) m_Dialog.DestroyWindow();
    SkinnedTest::TearDown();
  }

  // Called before the dialog opens, because the tests look at the checked and enabled kinds right
  // after opening.
  void AddProperty(WORD wPropertyID, LONGLONG lPrice) {
    tagPropertyInfo info = trinketry_test::PropRecord(wPropertyID, lPrice);
    m_Manager.CreatePropertyItem(info);
  }
  // A failed ASSERT here leaves only this helper, not the test that called it. Pumping lets posted
  // messages finish, so the checks that follow see the settled window.
  void Open() {
    m_Dialog.ShowTrumpetWindow(&m_Host, m_pUser);
    ASSERT_TRUE(m_Dialog.GetSafeHwnd());
    pf::pumpUntilIdle();
  }
  // The control is looked up on each call, so no handle is kept across closing and reopening.
  HWND Item(int nID) { return ::GetDlgItem(m_Dialog.GetSafeHwnd(), nID); }
  bool Checked(int nID) { return ::SendMessage(Item(nID), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int nID) { return ::IsWindowEnabled(Item(nID)) != FALSE; }
  // Setting the text directly goes round the edit's limit, which holds only for user input. That
  // is how the tests get 256 bytes into the box.
  void Type(const std::string& strText) { ::SetWindowText(Item(IDC_TRUMPET_CONTENT), strText.c_str()); }
  void Click(int nID) {
    ::SendMessage(Item(nID), BM_CLICK, 0, 0);
    pf::pumpUntilIdle();
  }
  // Confirms; a box that shows is answered and read into pSeen.
  void Confirm(SeenBox* pSeen = nullptr) {
    // The answer must be armed before the command is sent: a message box runs its own loop inside
    // SendMessage, which would not return until somebody answers. It is armed even when no box is
    // expected, so an unexpected one ends in a failed check instead of a hang.
    m_Runner.Start({AnswerBox(pSeen, IDOK)});
    m_Dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    pf::pumpUntilIdle();
    // The outcome is read before the runner is stopped; stopping keeps a step that met no box from
    // lingering into later actions.
    const bool bBoxShowed = m_Runner.Done();
    m_Runner.Stop();
    EXPECT_EQ(bBoxShowed, pSeen != nullptr) << (bBoxShowed ? "a box showed" : "no box showed");
  }
  // Sends a message of the kind: no box, the dialog closes.
  void SendAndClose(int nKind, const std::string& strText) {
    // A dialog that already shows is used as it stands, since the test may have prepared it. After
    // an earlier send it is hidden and has to be opened again.
    if (!m_Dialog.IsWindowVisible()) Open();
    Click(nKind);
    Type(strText);
    Confirm();
    EXPECT_FALSE(m_Dialog.IsWindowVisible());
  }
  // The same, and the host is asked to send it.
  void SendAccepted(int nKind, const std::string& strText) {
    // Comparing with the count from before lets the helper be used several times in one test.
    const size_t nSends = m_Sink.m_Sends.size();
    SendAndClose(nKind, strText);
    ASSERT_EQ(m_Sink.m_Sends.size(), nSends + 1);
  }
};

// With 5000 in the bank the small kind can be bought once and the big one not at all, yet both are
// enabled: being offered depends on the prop, not on the money.
TEST_F(TrumpetDialogTest, OpensWithTheSmallLoudspeakerItsNoteAndTitle) {
  AddProperty(PROPERTY_ID_TRUMPET, 3000);
  AddProperty(PROPERTY_ID_TYPHON, 10000);
  Open();
  EXPECT_TRUE(m_Dialog.IsWindowVisible());
  EXPECT_TRUE(Checked(IDC_TRUMPET_SMALL));
  EXPECT_TRUE(Enabled(IDC_TRUMPET_SMALL));
  EXPECT_FALSE(Checked(IDC_TRUMPET_BIG));
  EXPECT_TRUE(Enabled(IDC_TRUMPET_BIG));
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_NOTE)),
            "小喇叭3000桔川豆一条。每条消息不得超过255个字符，消息将在房间内的聊天框内以醒目的方式显示。");
  // 5000 / 3000 leaves one whole loudspeaker; the remainder of 2000 is dropped.
  EXPECT_EQ(WindowText(m_Dialog.GetSafeHwnd()), "您能购买的小喇叭数目为[ 1 ] 条");
  // 255 bytes and the terminator fill the 256-byte buffer that the host reads the text into.
  EXPECT_EQ(::SendMessage(Item(IDC_TRUMPET_CONTENT), EM_GETLIMITTEXT, 0, 0), 255);

  // Centred over the host, same size.
  CRect rcHost, rcDialog;
  m_Host.GetWindowRect(&rcHost);
  m_Dialog.GetWindowRect(&rcDialog);
  // One pixel of slack, because halving an odd difference in size has to round: widths of 800 and
  // 401 leave 199.5 on either side.
  EXPECT_LE(std::abs(rcDialog.CenterPoint().x - rcHost.CenterPoint().x), 1);
  EXPECT_LE(std::abs(rcDialog.CenterPoint().y - rcHost.CenterPoint().y), 1);

  // The big kind shows its own note and count.
  Click(IDC_TRUMPET_BIG);
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_NOTE)),
            "大喇叭10000桔川豆一条。每条消息不得超过255个字符，消息将在房间内的聊天框内以醒目的方式显示。");
  EXPECT_EQ(WindowText(m_Dialog.GetSafeHwnd()), "您能购买的大喇叭数目为[ 0 ] 条");

  // A second call while it shows does nothing; once closed, it opens again emptied and re-centred.
  Type("hello");
  // Opening empties the text, so "hello" still being there proves that the second call did not
  // open the dialog anew.
  m_Dialog.ShowTrumpetWindow(&m_Host, m_pUser);
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_CONTENT)), "hello");
  Click(IDCANCEL);
  EXPECT_FALSE(m_Dialog.IsWindowVisible());
  // Moved to the corner first; otherwise the final comparison of the rectangles would pass without
  // any centring.
  m_Dialog.MoveWindow(0, 0, rcDialog.Width(), rcDialog.Height());
  Open();
  EXPECT_TRUE(m_Dialog.IsWindowVisible());
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_CONTENT)), "");
  EXPECT_TRUE(Checked(IDC_TRUMPET_SMALL));
  CRect rcAgain;
  m_Dialog.GetWindowRect(&rcAgain);
  EXPECT_EQ(rcAgain, rcDialog);
}

// The sole kind is preselected even though it is the big one, and the title counts it: 5000 / 2000
// gives 2.
TEST_F(TrumpetDialogTest, WithOnlyTheBigLoudspeakerTheSmallOneIsDisabled) {
  AddProperty(PROPERTY_ID_TYPHON, 2000);
  Open();
  EXPECT_FALSE(Checked(IDC_TRUMPET_SMALL));
  EXPECT_FALSE(Enabled(IDC_TRUMPET_SMALL));
  EXPECT_TRUE(Checked(IDC_TRUMPET_BIG));
  EXPECT_TRUE(Enabled(IDC_TRUMPET_BIG));
  EXPECT_EQ(WindowText(m_Dialog.GetSafeHwnd()), "您能购买的大喇叭数目为[ 2 ] 条");
}

// The mirror case: the small kind is preselected and the absent big one cannot be chosen.
TEST_F(TrumpetDialogTest, WithOnlyTheSmallLoudspeakerTheBigOneIsDisabled) {
  AddProperty(PROPERTY_ID_TRUMPET, 2000);
  Open();
  EXPECT_TRUE(Checked(IDC_TRUMPET_SMALL));
  EXPECT_FALSE(Enabled(IDC_TRUMPET_BIG));
}

// Without a user no window is even created. With a user but no props it does open, but no kind is
// checked, the small button stays enabled, and note and title stay empty.
TEST_F(TrumpetDialogTest, WithoutLoudspeakersNothingIsSetAndNothingOpensWithoutAUser) {
  m_Dialog.ShowTrumpetWindow(&m_Host, nullptr);
  EXPECT_EQ(m_Dialog.GetSafeHwnd(), nullptr);
  Open();
  EXPECT_FALSE(Checked(IDC_TRUMPET_SMALL));
  EXPECT_FALSE(Checked(IDC_TRUMPET_BIG));
  EXPECT_TRUE(Enabled(IDC_TRUMPET_SMALL));
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_NOTE)), "");
  EXPECT_EQ(WindowText(m_Dialog.GetSafeHwnd()), "");
}

TEST_F(TrumpetDialogTest, TheTitleCountsWholeLoudspeakersTheBankPaysFor) {
  struct Case {
    LONGLONG lInsure;
    LONGLONG lPrice;
    const char* pszTitle;
  };
  // The count is bank divided by price, rounded down: 2999 / 1000 gives 2 and 999 / 1000 gives 0.
  // A quotient too large for an int stops at 2147483647, and a negative bank balance gives 0
  // rather than a negative count.
  const Case cases[] = {
      {5000, 3000, "您能购买的小喇叭数目为[ 1 ] 条"},
      {2999, 1000, "您能购买的小喇叭数目为[ 2 ] 条"},
      {999, 1000, "您能购买的小喇叭数目为[ 0 ] 条"},
      {49, 49, "您能购买的小喇叭数目为[ 1 ] 条"},
      // Exact in integers where a product with 1/price in floating point falls short.
      {999999999999999999LL, 999999999999999999LL, "您能购买的小喇叭数目为[ 1 ] 条"},
      {0x7FFFFFFFFFFFFFFFLL, 1, "您能购买的小喇叭数目为[ 2147483647 ] 条"},
      {-5000, 1000, "您能购买的小喇叭数目为[ 0 ] 条"},
  };
  // This price only makes the small kind available; each case puts its own in its place.
  AddProperty(PROPERTY_ID_TRUMPET, 1);
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lInsure);
    m_pUser->GetUserInfo()->lInsure = c.lInsure;
    m_Manager.GetPropertyItem(PROPERTY_ID_TRUMPET)->GetPropertyInfo()->lPropertyPrice = c.lPrice;
    // The dialog stays open throughout, so this call has to pick up the changed bank and price by
    // itself.
    m_Dialog.UpdateControlSurface();
    EXPECT_EQ(WindowText(m_Dialog.GetSafeHwnd()), c.pszTitle);
  }
  // A price of 0 or less leaves the title as it was.
  for (LONGLONG lPrice : {0LL, -3LL}) {
    m_Manager.GetPropertyItem(PROPERTY_ID_TRUMPET)->GetPropertyInfo()->lPropertyPrice = lPrice;
    m_pUser->GetUserInfo()->lInsure = 5000;
    m_Dialog.UpdateControlSurface();
    // The 0 is left over from the last case, -5000 at a price of 1000. The bank is back at 5000,
    // so a freshly worked out count would differ, and a price of 0 must not be divided by.
    EXPECT_EQ(WindowText(m_Dialog.GetSafeHwnd()), "您能购买的小喇叭数目为[ 0 ] 条");
  }
}

TEST_F(TrumpetDialogTest, TheTextAndColourGoToTheHost) {
  AddProperty(PROPERTY_ID_TRUMPET, 3000);
  AddProperty(PROPERTY_ID_TYPHON, 10000);
  ASSERT_TRUE(m_Dialog.SetGameTrumpetSink(&m_Sink));
  Open();
  EXPECT_EQ(m_Dialog.GetTrumpetColor(), RGB(0, 0, 0));

  pf::ColorDialogRequest seen;
  // Setting the colour and returning true plays a user who picks it and confirms.
  pf::setColorDialogHandler([&seen](const pf::ColorDialogRequest& request, COLORREF& chosen) {
    seen = request;
    chosen = RGB(200, 10, 30);
    return true;
  });
  Click(IDC_TRUMPET_COLOR);
  EXPECT_TRUE(seen.fullOpen);
  EXPECT_EQ(seen.initial, RGB(0, 0, 0));
  EXPECT_EQ(seen.owner, m_Dialog.GetSafeHwnd());
  EXPECT_EQ(m_Dialog.GetTrumpetColor(), RGB(200, 10, 30));
  // The focus returns to the text, so the user can type on after choosing a colour.
  EXPECT_EQ(::GetFocus(), Item(IDC_TRUMPET_CONTENT));

  // Cancelling the colour dialog keeps the colour, which it starts from.
  pf::setColorDialogHandler([&seen](const pf::ColorDialogRequest& request, COLORREF&) {
    // Returning false plays the cancel button; the request is still recorded to show which colour
    // the dialog started from.
    seen = request;
    return false;
  });
  Click(IDC_TRUMPET_COLOR);
  EXPECT_EQ(seen.initial, RGB(200, 10, 30));
  EXPECT_EQ(m_Dialog.GetTrumpetColor(), RGB(200, 10, 30));

  SendAccepted(IDC_TRUMPET_SMALL, "大家好");
  // The first send closed the dialog, so this one opens it again before choosing the big kind.
  SendAccepted(IDC_TRUMPET_BIG, "全服的朋友们好");
  // Must be an ASSERT, since the lines below index both entries.
  ASSERT_EQ(m_Sink.m_Sends.size(), 2u);
  EXPECT_EQ(m_Sink.m_Sends[0].wPropertyID, PROPERTY_ID_TRUMPET);
  EXPECT_EQ(m_Sink.m_Sends[0].strText, "大家好");
  EXPECT_EQ(m_Sink.m_Sends[0].crColor, RGB(200, 10, 30));
  EXPECT_EQ(m_Sink.m_Sends[1].wPropertyID, PROPERTY_ID_TYPHON);
  EXPECT_EQ(m_Sink.m_Sends[1].strText, "全服的朋友们好");

  // The text stays readable after the dialog closed; a null buffer is left alone.
  char szContent[256];
  m_Dialog.GetTrumpetContent(szContent);
  EXPECT_STREQ(szContent, "全服的朋友们好");
  m_Dialog.GetTrumpetContent(nullptr);
}

TEST_F(TrumpetDialogTest, EmptyAndOverlongTextsNeverReachTheHost) {
  AddProperty(PROPERTY_ID_TRUMPET, 3000);
  ASSERT_TRUE(m_Dialog.SetGameTrumpetSink(&m_Sink));
  Open();

  SeenBox box;
  // Passing a box makes Confirm expect one; the text is still empty from opening.
  Confirm(&box);
  EXPECT_EQ(box.text, "输入内容不能为空！");
  // The mask 0xF0 keeps only the icon bits of the box style, so the buttons do not matter to the
  // check.
  EXPECT_EQ(box.type & 0xF0, static_cast<UINT>(MB_ICONWARNING));

  // 256 bytes get past the edit's limit only when set from outside, as emoticons are.
  Type(std::string(256, 'a'));
  Confirm(&box);
  EXPECT_EQ(box.text, "输入内容最多为255个字符！");
  EXPECT_EQ(box.type & 0xF0, static_cast<UINT>(MB_ICONWARNING));
  // No countdown here, unlike the box for the wait between big loudspeakers.
  EXPECT_EQ(box.seconds, 0u);
  EXPECT_TRUE(m_Dialog.IsWindowVisible());
  EXPECT_TRUE(m_Sink.m_Sends.empty());

  // A refused text read back by the host is cut before a character it cannot hold whole.
  std::string strTooLong;
  // 128 characters of two bytes make 256 bytes, one more than is allowed.
  for (int i = 0; i < 128; ++i) strTooLong += "长";
  Type(strTooLong);
  Confirm(&box);
  EXPECT_EQ(box.text, "输入内容最多为255个字符！");
  char szContent[256];
  m_Dialog.GetTrumpetContent(szContent);
  // The buffer has room for 255 bytes of text, but byte 255 would be the first half of character
  // 128. The cut falls before it and leaves 127 whole characters, 254 bytes.
  EXPECT_EQ(std::string(szContent), strTooLong.substr(0, 254));

  // 127 two-byte characters and one more byte: 255 bytes pass whole.
  std::string strLongest;
  for (int i = 0; i < 127; ++i) strLongest += "长";
  strLongest += "!";
  // Guards the premise that the character takes two bytes; in an encoding with three bytes each
  // the length would be 382 and the test would prove nothing about the limit.
  ASSERT_EQ(strLongest.size(), 255u);
  SendAccepted(IDC_TRUMPET_SMALL, strLongest);
  EXPECT_EQ(m_Sink.m_Sends.back().strText, strLongest);
}

TEST_F(TrumpetDialogTest, EmoticonsAppendTheirCodeAndCannotPushPastTheLimit) {
  CExpressionManager expressions;
  ASSERT_TRUE(expressions.LoadExpression());
  // The test needs at least one emoticon, as it takes the one at index 0 below.
  ASSERT_GT(expressions.GetExpressionCount(), 0);
  AddProperty(PROPERTY_ID_TRUMPET, 3000);
  ASSERT_TRUE(m_Dialog.SetGameTrumpetSink(&m_Sink));
  Open();

  // The button opens the picker over itself, reporting to the dialog.
  Click(IDC_TRUMPET_EXPRESSION);
  ASSERT_NE(m_Dialog.Picker(), nullptr);
  ASSERT_TRUE(m_Dialog.Picker()->GetSafeHwnd());
  EXPECT_TRUE(m_Dialog.Picker()->IsWindowVisible());
  CRect rcButton, rcPicker;
  ::GetWindowRect(Item(IDC_TRUMPET_EXPRESSION), &rcButton);
  m_Dialog.Picker()->GetWindowRect(&rcPicker);
  EXPECT_EQ(rcPicker.left, rcButton.left);
  // The picker's lower edge meets the button's upper edge, with the left edges in line.
  EXPECT_EQ(rcPicker.bottom, rcButton.top);
  // Takes the focus off the picker before the text box is tested.
  m_Dialog.SetFocus();
  pf::pumpUntilIdle();

  CExpression* pExpression = expressions.GetExpressionItem(0);
  ASSERT_NE(pExpression, nullptr);
  tagExpressionInfo info = pExpression->GetExpressionInfo();
  // The code put into the text is a slash followed by the name at index 1.
  const std::string strCode = std::string("/") + info.szExpression[1];
  Type("hi");
  // The handler is called directly with the chosen item, so no click inside the picker is needed.
  m_Dialog.OnExpressionSelect(pExpression, &info);
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_CONTENT)), "hi" + strCode);
  EXPECT_EQ(::GetFocus(), Item(IDC_TRUMPET_CONTENT));
  DWORD dwStart = 0, dwEnd = 0;
  ::SendMessage(Item(IDC_TRUMPET_CONTENT), EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
  // Equal start and end at the end of the text mean a bare caret, so further typing goes after the
  // code and overwrites nothing.
  EXPECT_EQ(dwStart, ("hi" + strCode).size());
  EXPECT_EQ(dwEnd, dwStart);

  // Emoticons after a text just under the limit push it past: refused.
  const std::string strNearlyFull(255 - strCode.size() + 1, 'a');
  Type(strNearlyFull);
  m_Dialog.OnExpressionSelect(pExpression, &info);
  // The code is appended in full although it passes the limit; the refusal comes only on
  // confirming.
  EXPECT_EQ(::GetWindowTextLength(Item(IDC_TRUMPET_CONTENT)), 256);
  SeenBox box;
  Confirm(&box);
  EXPECT_EQ(box.text, "输入内容最多为255个字符！");
  EXPECT_TRUE(m_Sink.m_Sends.empty());
}

TEST_F(TrumpetDialogTest, BigLoudspeakersWaitThirtySecondsOnTheLayersClock) {
  AddProperty(PROPERTY_ID_TRUMPET, 100);
  AddProperty(PROPERTY_ID_TYPHON, 100);
  ASSERT_TRUE(m_Dialog.SetGameTrumpetSink(&m_Sink));
  // The wait is counted from this send.
  SendAccepted(IDC_TRUMPET_BIG, "first");

  // 10 of the 30 seconds pass, which leaves 20 for the box to show.
  pf::advanceClock(10000);
  Open();
  Click(IDC_TRUMPET_BIG);
  Type("second");
  SeenBox box;
  Confirm(&box);
  EXPECT_EQ(box.text, "大喇叭30秒内只能发送一次！");
  EXPECT_EQ(box.type & 0xF0, static_cast<UINT>(MB_ICONWARNING));
  // Whole seconds left: real time runs on between the two reads of the clock.
  EXPECT_TRUE(box.seconds == 19 || box.seconds == 20) << box.seconds;
  EXPECT_EQ(m_Sink.m_Sends.size(), 1u);
  EXPECT_TRUE(m_Dialog.IsWindowVisible());

  // A small loudspeaker goes at once and does not change the wait.
  SendAccepted(IDC_TRUMPET_SMALL, "small");
  // 10 + 15 seconds have passed since "first", so about 5 remain. Had the small send restarted the
  // wait, about 15 would.
  pf::advanceClock(15000);
  Open();
  Click(IDC_TRUMPET_BIG);
  Type("third");
  Confirm(&box);
  EXPECT_TRUE(box.seconds == 4 || box.seconds == 5) << box.seconds;

  // A refused try does not restart the wait either.
  pf::advanceClock(5000);
  // The refused try left the dialog open, so it is not opened again. 10 + 15 + 5 seconds make up
  // the full 30, and the send must now pass without a box.
  Click(IDC_TRUMPET_BIG);
  Type("fourth");
  // Counted afresh, because the small loudspeaker has added an entry as well.
  const size_t nSends = m_Sink.m_Sends.size();
  Confirm();
  ASSERT_EQ(m_Sink.m_Sends.size(), nSends + 1);
  EXPECT_EQ(m_Sink.m_Sends.back().wPropertyID, PROPERTY_ID_TYPHON);
  EXPECT_EQ(m_Sink.m_Sends.back().strText, "fourth");
}

TEST_F(TrumpetDialogTest, TheRuleSpansOpeningsAndAppliesWithoutAHost) {
  AddProperty(PROPERTY_ID_TYPHON, 100);
  // No host is attached in this test, yet the send closes the dialog and starts the wait.
  SendAndClose(IDC_TRUMPET_BIG, "sent without a host");
  Open();
  // The big kind needs no click here: it is the only prop and so is preselected.
  Type("again");
  SeenBox box;
  Confirm(&box);
  EXPECT_EQ(box.text, "大喇叭30秒内只能发送一次！");
  // The clock is not moved on, so nearly the whole wait is left; reopening has not cleared it.
  EXPECT_TRUE(box.seconds == 29 || box.seconds == 30) << box.seconds;
}

// Switching rewrites note and title but must not empty the text, as opening does. Both directions
// are tried.
TEST_F(TrumpetDialogTest, SwitchingTheKindKeepsTheTypedText) {
  AddProperty(PROPERTY_ID_TRUMPET, 100);
  AddProperty(PROPERTY_ID_TYPHON, 100);
  Open();
  Type("typed before switching");
  Click(IDC_TRUMPET_BIG);
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_CONTENT)), "typed before switching");
  Click(IDC_TRUMPET_SMALL);
  EXPECT_EQ(WindowText(Item(IDC_TRUMPET_CONTENT)), "typed before switching");
}

TEST_F(TrumpetDialogTest, TheHostMustBeALoudspeakerHost) {
  OtherListener other;
  EXPECT_TRUE(m_Dialog.SetGameTrumpetSink(&m_Sink));
  // The refusal also drops the host accepted just before, which the empty list after the next send
  // shows.
  EXPECT_FALSE(m_Dialog.SetGameTrumpetSink(&other));
  AddProperty(PROPERTY_ID_TRUMPET, 100);
  SendAndClose(IDC_TRUMPET_SMALL, "nobody hears this");
  EXPECT_TRUE(m_Sink.m_Sends.empty());
  EXPECT_TRUE(m_Dialog.SetGameTrumpetSink(&m_Sink));
  // Null is accepted as a way to detach the host, whereas a listener of the wrong kind returns
  // false.
  EXPECT_TRUE(m_Dialog.SetGameTrumpetSink(nullptr));
  SendAndClose(IDC_TRUMPET_SMALL, "nor this");
  EXPECT_TRUE(m_Sink.m_Sends.empty());
}

TEST_F(TrumpetDialogTest, TheMessageIsOutlinedAndDrawnInItsColour) {
  AddProperty(PROPERTY_ID_TRUMPET, 100);
  Open();
  CRect rcEdit;
  ::GetWindowRect(Item(IDC_TRUMPET_CONTENT), &rcEdit);
  // The edit's rectangle goes from screen to client coordinates, while the pixels are read
  // relative to the whole window; hence the offset below.
  m_Dialog.ScreenToClient(&rcEdit);
  CRect rcWindow, rcClient;
  m_Dialog.GetWindowRect(&rcWindow);
  m_Dialog.GetClientRect(&rcClient);
  m_Dialog.ClientToScreen(&rcClient);
  // The width of the frame and the height of the caption: a client area at (108, 110) in a window
  // at (100, 80) gives (8, 30).
  const CPoint offset = rcClient.TopLeft() - rcWindow.TopLeft();
  // Paints at once, children included, so the pixels exist before they are read.
  m_Dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const HWND hDialog = m_Dialog.GetSafeHwnd();
  // left - 1 is the first column outside the edit. The bottom edge of a rectangle is exclusive, so
  // the row at bottom is the first one below it. At left - 3 the outline must have ended.
  EXPECT_EQ(panekit_test::ShownPixel(hDialog, offset.x + rcEdit.left - 1, offset.y + rcEdit.CenterPoint().y), RGB(0, 0, 0));
  EXPECT_EQ(panekit_test::ShownPixel(hDialog, offset.x + rcEdit.CenterPoint().x, offset.y + rcEdit.bottom), RGB(0, 0, 0));
  EXPECT_NE(panekit_test::ShownPixel(hDialog, offset.x + rcEdit.left - 3, offset.y + rcEdit.CenterPoint().y), RGB(0, 0, 0));

  // The edit is asked for its colours with the chosen text colour.
  pf::setColorDialogHandler([](const pf::ColorDialogRequest&, COLORREF& chosen) {
    chosen = RGB(10, 160, 20);
    return true;
  });
  Click(IDC_TRUMPET_COLOR);
  const HDC hDC = ::GetDC(Item(IDC_TRUMPET_CONTENT));
  // An edit sends this message to its parent before painting. Sending it by hand lets the test
  // read the text colour back from the device context.
  m_Dialog.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hDC), reinterpret_cast<LPARAM>(Item(IDC_TRUMPET_CONTENT)));
  EXPECT_EQ(::GetTextColor(hDC), RGB(10, 160, 20));
  ::ReleaseDC(Item(IDC_TRUMPET_CONTENT), hDC);
}

}  // namespace
