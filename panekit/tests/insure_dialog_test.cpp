// The bank dialog without a server: the page's amount edit (cut to the larger figure, separators
// and capital numerals), the refusals before anything is sent, a save and a take handed to the
// dialog's own action with the password's digest; the figures' drawing; and the room's dialog
// over a recording socket (1201/1, 1201/450, 1201/451 sent; 602/100 to 602/102 handled).
#include "ComponentHelper.h"
#include "DlgInsureServer.h"
#include "GlobalData.h"
#include "IClientUserItem.h"
#include "InsureProbe.h"
#include "InsureRecords.h"
#include "InsureScoreText.h"
#include "PanekitModule.h"
#include "TQEncrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pf/shell.h"

namespace {

using namespace panekit_test;

// The three actions only record their arguments, so the dialog runs its own checks and nothing
// leaves it. An entry in m_Saves or m_Takes means the amount got past those checks.
class CRecordingInsure : public CDlgInsureMain {
 public:
  void PerformQueryInfo() override { ++m_nQueries; }
  void PerformSaveScore(__int64 lSaveScore) override { m_Saves.push_back(lSaveScore); }
  void PerformTakeScore(__int64 lTakeScore, LPCTSTR pszInsurePass) override {
    m_Takes.push_back({lTakeScore, pszInsurePass});
  }
  // Stands in for a query's reply by writing the figures and marking them valid. It does not
  // repaint, so a test that looks at the drawing has to call Invalidate itself.
  void SetFigures(__int64 lUserScore, __int64 lUserInsure) {
    m_UserInsureInfo.lUserScore = lUserScore;
    m_UserInsureInfo.lUserInsure = lUserInsure;
    m_bInitInfo = true;
  }

  int m_nQueries = 0;
  std::vector<__int64> m_Saves;
  // The second member copies the text handed to the action, so it can be compared after the
  // caller's buffer is gone. That text is the digest, not the password as typed.
  std::vector<std::pair<__int64, std::string>> m_Takes;
};

// A game room's socket that keeps what is sent.
class CRecordingSocket : public ITCPSocket {
 public:
  struct Sent {
    WORD wMain, wSub;
    std::string body;
  };
  void Release() override {}
  void* QueryInterface(const GUID&, DWORD) override { return nullptr; }
  void SetSocketID(WORD) override {}
  WORD GetSocketID() override { return 0; }
  bool SetTCPSocketSink(IUnknownEx*) override { return true; }
  void* GetTCPSocketSink(const GUID&, DWORD) override { return nullptr; }
  // Reports a live connection at all times, so a sender that looks at the status first is not held
  // back.
  BYTE GetSocketStatus() override { return SOCKET_STATUS_CONNECTED; }
  DWORD GetLastSendTick() override { return 0; }
  DWORD GetLastRecvTick() override { return 0; }
  BYTE GetProxyServerType() override { return 0; }
  bool SetProxyServerInfo(BYTE, const tagProxyServer&) override { return true; }
  void CloseSocket() override {}
  BYTE Connect(LPCSTR, WORD) override { return 0; }
  BYTE Connect(DWORD, WORD) override { return 0; }
  // Copies exactly wDataSize bytes, zeros included, before returning, since the caller may build
  // the packet on its stack. The sizes of two bodies are therefore compared along with their
  // bytes.
  bool SendData(WORD wMain, WORD wSub, VOID* pData, WORD wDataSize) override {
    m_Sent.push_back({wMain, wSub, std::string(static_cast<char*>(pData), wDataSize)});
    return true;
  }
  // Kept with an empty body, which stays distinct from a request that carries a single zero byte.
  bool SendData(WORD wMain, WORD wSub) override {
    m_Sent.push_back({wMain, wSub, {}});
    return true;
  }
  std::vector<Sent> m_Sent;
};

std::string Digest(const char* pszPassword) {
  // 32 hexadecimal digits and the closing zero.
  char szDigest[33] = {};
  CTQEncrypt::MD5Encrypt(pszPassword, szDigest);
  return szDigest;
}

// Whether a colour shows anywhere in the rectangle of the window.
bool Shows(HWND hWnd, const CRect& rc, COLORREF crColor) {
  // Lets pending paints happen first; otherwise the pixels read below could be from before the
  // last change.
  pf::pumpUntilIdle();
  // The right and bottom edges are excluded, and the match is exact: a pixel blended with its
  // surroundings does not count.
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x)
      if (ShownPixel(hWnd, x, y) == crColor) return true;
  return false;
}

class InsureDialog : public SkinnedTest {
 protected:
  // Blocks until the dialog closes, so each list of steps here ends with CloseDialog. The steps
  // may capture the test's locals by reference because those outlive this call.
  INT_PTR Run(CDlgInsureMain& dialog, std::deque<StepRunner::Step> steps) {
    return RunModal(m_Runner, dialog, std::move(steps));
  }
  StepRunner m_Runner;
};

TEST_F(InsureDialog, OpeningQueriesAndTheAmountIsCutToTheLargerFigureWithItsCapitalNumerals) {
  CRecordingInsure dialog;
  // The limit is the larger of the two figures, max(500, 800) = 800, so a typed 99999 becomes 800.
  dialog.SetFigures(500, 800);
  std::string edit, label;
  Run(dialog, {OnDialog(dialog,
                        [&] {
                          EXPECT_EQ(ControlText(dialog), "银行");
                          EXPECT_EQ(dialog.m_nQueries, 1);
                          TypeAmount(dialog, "99999");
                          // Read inside the step, as the controls exist only while the dialog is
                          // open; the values are compared after Run.
                          edit = ControlText(dialog.GetSaveTakePage().m_edScore);
                          label = CapitalLabel(dialog);
                          // Zero counts as no amount: the edit is emptied and the numerals go with
                          // it.
                          TypeAmount(dialog, "0");
                          EXPECT_EQ(ControlText(dialog.GetSaveTakePage().m_edScore), "");
                          EXPECT_EQ(CapitalLabel(dialog), "");
                          // The limit follows the new figures at once: max(5000000, 0) lets
                          // 1234567 through uncut, so only the separators are added.
                          dialog.SetFigures(5000000, 0);
                          TypeAmount(dialog, "1234567");
                          EXPECT_EQ(ControlText(dialog.GetSaveTakePage().m_edScore), "1,234,567");
                          EXPECT_EQ(CapitalLabel(dialog), "壹佰贰拾叁万肆仟伍佰陆拾柒");
                          // The refresh button queries again.
                          dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INSURE_REFRESH, BN_CLICKED),
                                             reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_INSURE_REFRESH)->GetSafeHwnd()));
                          EXPECT_EQ(dialog.m_nQueries, 2);
                          // Escape and Enter do not close it.
                          PressKey(VK_ESCAPE);
                          // Whether the dialog survived is checked in the next step, once both
                          // keys have been dealt with.
                          PressKey(VK_RETURN);
                        }),
               OnDialog(dialog, [&] { EXPECT_TRUE(dialog.IsWindowVisible()); }), CloseDialog(dialog)});
  EXPECT_EQ(edit, "800");
  EXPECT_EQ(label, "捌佰");
}

TEST_F(InsureDialog, ZeroAmountsShortBalancesAndAnEmptyPasswordAreRefusedBeforeAnythingIsSent) {
  CRecordingInsure dialog;
  // 600 is under the edit's limit of 800 and so stays as typed, but it is more than the 500
  // carried, which leaves the save's own check to refuse it. 300 is covered by the 800 banked, so
  // that take fails on the empty password alone.
  dialog.SetFigures(500, 800);
  struct Case {
    const char* amount;
    const char* password;
    UINT button;
    const char* text;
  } cases[] = {
      {"", "", IDC_INSURE_SAVE, "存入的桔川豆数量不能为空，请重新输入桔川豆数量！"},
      {"600", "", IDC_INSURE_SAVE, "您所携带桔川豆的数目余额不足，请重新输入桔川豆数量！"},
      {"", "bank123", IDC_INSURE_TAKE, "取出的桔川豆数量不能为空，请重新输入桔川豆数量！"},
      {"300", "", IDC_INSURE_TAKE, "保险柜密码不能为空，请重新输入保险柜密码！"},
  };
  // Sized before the loop because the steps keep pointers to its elements; growing it later would
  // move them.
  std::vector<SeenBox> seen(std::size(cases));
  std::deque<StepRunner::Step> steps;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The case is captured by value, so the step holds its own copy when it runs, long after this
    // pass of the loop has ended.
    steps.push_back(OnDialog(dialog, [&dialog, c] {
      TypeAmount(dialog, c.amount);
      TypePassword(dialog, c.password);
      // Posted rather than sent, so this step can end before the refusal opens its box, and the
      // following step can answer it.
      PostClick(dialog, c.button);
    }));
    steps.push_back(AnswerBox(&seen[i], IDOK));
  }
  steps.push_back(CloseDialog(dialog));
  Run(dialog, steps);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(seen[i].text, cases[i].text);
    // The whole value is compared: MB_OK is zero, so an error box with a lone OK button is just
    // its icon flag.
    EXPECT_EQ(seen[i].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(seen[i].seconds, 30u);
    EXPECT_EQ(seen[i].title, "系统提示");
  }
  EXPECT_TRUE(dialog.m_Saves.empty());
  EXPECT_TRUE(dialog.m_Takes.empty());
}

TEST_F(InsureDialog, ASaveAndATakeGoToTheDialogsActionWithThePasswordsDigest) {
  CRecordingInsure dialog;
  // A save is measured against the 500 carried and a take against the 800 banked. 450 passes the
  // first, and 700 passes the second although it is more than is carried. The recorded save
  // changes neither figure.
  dialog.SetFigures(500, 800);
  HWND hFocusAfterRefusal = nullptr, hAmountEdit = nullptr;
  Run(dialog, {OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "450");
                          PostClick(dialog, IDC_INSURE_SAVE);
                        }),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "700");
                          TypePassword(dialog, "bank123");
                          PostClick(dialog, IDC_INSURE_TAKE);
                        }),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "");
                          PostClick(dialog, IDC_INSURE_TAKE);
                        }),
               AnswerBox(nullptr, IDOK),
               OnDialog(dialog,
                        [&] {
                          // Looked at only after the box is answered, when the focus has come back
                          // from it. Both handles are saved here because the windows are gone once
                          // Run returns.
                          hFocusAfterRefusal = GetFocus();
                          hAmountEdit = dialog.GetSaveTakePage().m_edScore.GetSafeHwnd();
                        }),
               CloseDialog(dialog)});
  EXPECT_EQ(dialog.m_Saves, std::vector<__int64>{450});
  ASSERT_EQ(dialog.m_Takes.size(), 1u);
  EXPECT_EQ(dialog.m_Takes[0].first, 700);
  EXPECT_EQ(dialog.m_Takes[0].second, Digest("bank123"));
  // The literal pins the digest's form, upper-case hexadecimal; the comparison above would follow
  // any change made in CTQEncrypt.
  EXPECT_EQ(dialog.m_Takes[0].second, "6D2E1A6D8ED8B049C5773B212A4619AD");
  // Without this, two null handles would satisfy the comparison below.
  EXPECT_NE(hFocusAfterRefusal, nullptr);
  EXPECT_EQ(hFocusAfterRefusal, hAmountEdit);  // a refusal gives the focus back to the field
}

TEST_F(InsureDialog, TheFiguresAreDrawnOnlyOnceTheyAreValid) {
  const COLORREF kDigitInk = RGB(200, 60, 20);
  CRecordingInsure dialog;
  // Both start as the opposite of what is expected, so a step that never ran fails the test.
  bool bBefore = true, bAfter = false;
  Run(dialog, {OnDialog(dialog,
                        [&] {
                          CRect rcClient;
                          dialog.GetClientRect(&rcClient);
                          // The layout is a block 420 wide, centred in the client area. With a
                          // client width of 420, x0 is 0 and the digits are looked for from x =
                          // 136 up to 244, which is nine cells of 12, on rows 93 to 108.
                          const int x0 = (rcClient.Width() - 420) / 2;
                          const CRect rcDigits(x0 + 136, 93, x0 + 136 + 12 * 9, 93 + 16);
                          bBefore = Shows(dialog.GetSafeHwnd(), rcDigits, kDigitInk);
                          dialog.SetFigures(1234567, 0);
                          // SetFigures leaves the window as it was; this asks for the repaint that
                          // Shows then lets happen.
                          dialog.Invalidate();
                          bAfter = Shows(dialog.GetSafeHwnd(), rcDigits, kDigitInk);
                        }),
               CloseDialog(dialog)});
  EXPECT_FALSE(bBefore);
  EXPECT_TRUE(bAfter);
}

TEST_F(InsureDialog, TheForgottenPasswordLinkOpensOnlyAWebAddress) {
  std::vector<std::string> opened;
  pf::setWebOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  CRecordingInsure dialog;
  auto click = [&dialog](const char* pszLink) {
    // strncpy fills the rest of the count with zeros, so a short link leaves no tail of a longer
    // one set before it.
    std::strncpy(CGlobalData::m_szPlatformLink, pszLink, sizeof(CGlobalData::m_szPlatformLink) - 1);
    CDlgInsureSaveTake& page = dialog.GetSaveTakePage();
    // Sent, not posted: the handler finishes with this link before the next click overwrites it.
    // It goes to the page, which is the parent of the link's control.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INSURE_FORGET, STN_CLICKED),
                     reinterpret_cast<LPARAM>(page.GetDlgItem(IDC_INSURE_FORGET)->GetSafeHwnd()));
  };
  Run(dialog, {OnDialog(dialog,
                        [&] {
                          click("https://www.example.com");
                          click("file:///etc");
                          click("");
                          click("HTTP://www.example.com");
                        }),
               CloseDialog(dialog)});
  // The opener refers to the local vector and must be removed before the test returns.
  pf::setWebOpener({});
  // The link is global to the process, so it is emptied for the tests that follow.
  CGlobalData::m_szPlatformLink[0] = '\0';
  // Two of the four clicks open something. The scheme is accepted in either case, and the page's
  // path is appended to the link with its spelling kept.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.example.com/member/fpass.html",
                                              "HTTP://www.example.com/member/fpass.html"}));
}

class RoomInsure : public InsureDialog {
 protected:
  void SetUp() override {
    InsureDialog::SetUp();
    m_pUser = m_User.Create();
    // A fatal failure in SetUp keeps the test body from running, so the bodies use m_pUser without
    // checking it.
    ASSERT_NE(m_pUser, nullptr);
  }
  CRoomUser m_User;
  IClientUserItem* m_pUser = nullptr;
  CRecordingSocket m_Socket;
};

// Takes the bytes as they lie, padding included, so the structures passed in are zeroed first.
std::string Packet(const void* pData, size_t cbSize) { return std::string(static_cast<const char*>(pData), cbSize); }

TEST_F(RoomInsure, TheUsersFiguresShowAtOnceAndEachRequestGoesOutOverTheRoomSocket) {
  CDlgInsureServer dialog;
  // Takes the figures from the room's user, 700 carried and 300 banked, so they are valid before
  // the dialog opens and before any reply.
  dialog.Initialization(&m_Socket, m_pUser);
  EXPECT_TRUE(dialog.IsFiguresValid());
  EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, 700);
  EXPECT_EQ(dialog.GetUserInsureInfo().lUserInsure, 300);
  Run(dialog, {OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "650");
                          PostClick(dialog, IDC_INSURE_SAVE);
                        }),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "200");
                          TypePassword(dialog, "bank123");
                          PostClick(dialog, IDC_INSURE_TAKE);
                        }),
               CloseDialog(dialog)});
  // The query made on opening, then the save, then the take. Asserted, since the lines below index
  // into the list.
  ASSERT_EQ(m_Socket.m_Sent.size(), 3u);
  EXPECT_EQ(m_Socket.m_Sent[0].wMain, 1201);
  EXPECT_EQ(m_Socket.m_Sent[0].wSub, 1);
  // Built by count, because a literal would be cut at its zero and give an empty string.
  EXPECT_EQ(m_Socket.m_Sent[0].body, std::string(1, '\0'));
  CMD_GR_InsureSave save = {};
  save.lSaveScore = 650;
  EXPECT_EQ(m_Socket.m_Sent[1].wSub, 450);
  EXPECT_EQ(m_Socket.m_Sent[1].body, Packet(&save, sizeof(save)));
  CMD_GR_InsureTake take = {};
  take.lTakeScore = 200;
  // Copies the 32 digits without a terminator; whatever follows them in the field is already zero
  // from the initialiser.
  std::memcpy(take.szInsurePass, "6D2E1A6D8ED8B049C5773B212A4619AD", 32);
  EXPECT_EQ(m_Socket.m_Sent[2].wSub, 451);
  EXPECT_EQ(m_Socket.m_Sent[2].body, Packet(&take, sizeof(take)));
}

TEST_F(RoomInsure, TheRoomsRepliesUpdateTheFiguresAndShowTheServersTexts) {
  CDlgInsureServer dialog;
  dialog.Initialization(&m_Socket, m_pUser);
  SeenBox success, failure;
  // They start true so that only a refusal seen in the step can turn them false.
  bool bShortInfo = true, bShortSuccess = true, bShortFailure = true;
  // Hands the handler a writable copy of exactly cbSize bytes, always under main command 602.
  auto feed = [&dialog](WORD wSub, const void* pData, size_t cbSize) {
    std::vector<BYTE> bytes(static_cast<const BYTE*>(pData), static_cast<const BYTE*>(pData) + cbSize);
    return dialog.OnServerInsureMessage(602, wSub, bytes.data(), static_cast<WORD>(bytes.size()));
  };
  Run(dialog,
      {OnDialog(dialog,
                [&] {
                  CMD_GR_InsureInfo info = {};
                  info.lUserScore = 1111;
                  info.lInsureScore = 2222;
                  // One byte short of the fixed part: refused, with the user's own 700 left
                  // standing.
                  bShortInfo = feed(100, &info, sizeof(info) - 1);
                  EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, 700);
                  EXPECT_TRUE(feed(100, &info, sizeof(info)));
                  EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, 1111);
                  EXPECT_EQ(dialog.GetUserInsureInfo().lUserInsure, 2222);
                  EXPECT_TRUE(dialog.OnServerInsureMessage(601, 100, &info, sizeof(info)));  // not the bank's
                  // An unknown subcommand is answered true as well, unlike a packet that is too
                  // short.
                  EXPECT_TRUE(feed(999, &info, sizeof(info)));
                  CMD_GR_InsureSuccess fixed = {};
                  bShortSuccess = feed(101, &fixed, sizeof(fixed) - 1);
                  CMD_GR_InsureFailure failed = {};
                  bShortFailure = feed(102, &failed, sizeof(failed) - 1);
                  // A success without a text updates the figures without a box.
                  fixed.lUserScore = 1000;
                  fixed.lInsureScore = 2333;
                  // Exactly the fixed part, with no byte left over for a text.
                  EXPECT_TRUE(feed(101, &fixed, sizeof(fixed)));
                  EXPECT_EQ(dialog.GetUserInsureInfo().lUserInsure, 2333);
                  EXPECT_EQ(OpenBox(), nullptr);
                }),
       // Each reply with a text opens its box inside the handler; the next step answers it.
       OnDialog(dialog,
                [&] {
                  // Typed so that the check at the end of this step can show that a success
                  // empties the field.
                  TypePassword(dialog, "bank123");
                  std::string body(sizeof(CMD_GR_InsureSuccess), '\0');
                  const __int64 lScores[2] = {900, 2433};
                  // The scores fill the first 16 bytes, and the text is appended after the full
                  // fixed part.
                  std::memcpy(body.data(), lScores, sizeof(lScores));
                  body += "取出成功";
                  body += '\0';
                  // feed does not return until its box is answered, and the answer is the next
                  // step. This lets that step run while the present one is still in progress.
                  StepRunner::WhileStepsRun([&] { EXPECT_TRUE(feed(101, body.data(), body.size())); });
                  EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, 900);
                  EXPECT_EQ(ControlText(dialog.GetSaveTakePage().m_PasswordControl.GetPasswordEdit()), "");
                }),
       AnswerBox(&success, IDOK),
       OnDialog(dialog,
                [&] {
                  // Four zero bytes stand before the text in a failure packet.
                  std::string failed(4, '\0');
                  failed += "密码错误";  // no NUL: the text ends with the packet
                  StepRunner::WhileStepsRun([&] { EXPECT_TRUE(feed(102, failed.data(), failed.size())); });
                }),
       AnswerBox(&failure, IDOK), CloseDialog(dialog)});
  EXPECT_FALSE(bShortInfo);
  EXPECT_FALSE(bShortSuccess);
  EXPECT_FALSE(bShortFailure);
  EXPECT_EQ(success.text, "取出成功");
  EXPECT_EQ(success.type, static_cast<UINT>(MB_ICONINFORMATION));
  // The server's texts stay up for 60 seconds, twice as long as the dialog's own refusals.
  EXPECT_EQ(success.seconds, 60u);
  EXPECT_EQ(failure.text, "密码错误");
  EXPECT_EQ(failure.type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(failure.seconds, 60u);
}

}  // namespace
