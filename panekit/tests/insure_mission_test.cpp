// The lobby's bank dialog against the platform simulator over a mission: query, save and take
// with their figures and the main window told of each; the server's refusals; the walk past a
// refused server to the list and the fallback; a silent server timing out to its box; a short
// reply refused; a text without its NUL; a broken connection.
#include "DlgInsurePlaza.h"
#include "GlobalUserInfo.h"
#include "InsureProbe.h"
#include "LogonServers.h"
#include "ParameterGlobal.h"
#include "SimulatorProcess.h"
#include "own_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"

namespace {

using namespace panekit_test;

// The same id stands in both lines of kBankData, and SetUp stores it as the signed-in user. Change
// it in all of these together, or the bank account no longer matches the user.
constexpr DWORD kUserID = 10001;
// The insure line gives the opening figures, 12000 in hand and 50000 in the bank, from which the
// figures expected below are worked out. StartSimulator appends fault lines directly after it, so
// the last newline must stay.
constexpr char kBankData[] =
    "user 10001 demo demo123 演示玩家\n"
    "insure 10001 12000 50000 6D2E1A6D8ED8B049C5773B212A4619AD\n";

// The application's main window: it keeps every figure the bank sends it.
class CMainWindow : public CWnd {
 public:
  // Kept in order of arrival, since the tests check the updates by index and by count.
  std::vector<tagInsureScoreUpdate> m_Updates;

 protected:
  afx_msg LRESULT OnInsureUpdateScore(WPARAM wParam, LPARAM) {
    // Copied, because the message carries a pointer to the sender's record while the tests read
    // the figures after the dialog has closed.
    m_Updates.push_back(*reinterpret_cast<const tagInsureScoreUpdate*>(wParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainWindow, CWnd)
  ON_MESSAGE(WM_INSURE_UPDATE_SCORE, OnInsureUpdateScore)
END_MESSAGE_MAP()

class InsureMission : public SkinnedTest {
 protected:
  // Outside its own folder the test is run again by IN_OWN_FOLDER, so this pass stops before
  // making a window, and TearDown must cope with there being none.
  void SetUp() override {
    SkinnedTest::SetUp();
    if (!tq::InOwnFolder()) return;
    m_UserInfo.GetGlobalUserData()->dwUserID = kUserID;
    ASSERT_TRUE(m_MainWindow.CreateEx(0, AfxRegisterWndClass(0), "大厅", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    // From here AfxGetMainWnd finds this window, which has to exist before a dialog opens and
    // sends its first figures.
    m_App.m_pMainWnd = &m_MainWindow;
  }
  // Unlinks the window from the application before destroying it, so m_pMainWnd does not point at
  // a destroyed window. The handle is null when SetUp stopped early.
  void TearDown() override {
    m_App.m_pMainWnd = nullptr;
    if (m_MainWindow.GetSafeHwnd()) m_MainWindow.DestroyWindow();
    SkinnedTest::TearDown();
  }

  // Starts the simulator with the bank and these fault lines; the server list names it.
  void StartSimulator(const std::string& strFaults = {}) {
    // An empty string means the simulator started; otherwise the text shows in the failed
    // assertion. An ASSERT leaves this helper but not the test calling it, hence the
    // ASSERT_NO_FATAL_FAILURE around each call.
    ASSERT_EQ(m_Simulator.start(TQSIM_PROGRAM, ProgramFolder().string(), std::string(kBankData) + strFaults), "");
    // Comes after the start because the port is asked of the running simulator. With no fallback
    // address, the list's one entry is the way to the bank.
    WriteServers({{"Sim", "127.0.0.1", "", m_Simulator.port()}}, "", 0);
  }

  INT_PTR Run(CDlgInsurePlaza& dialog, std::deque<StepRunner::Step> steps) {
    return RunModal(m_Runner, dialog, std::move(steps));
  }

  // A step that returns false is run again on a later tick, so this one holds back the steps after
  // it until the figures have arrived. It keeps a reference, so the dialog must outlive the run.
  static StepRunner::Step WaitFigures(CDlgInsurePlaza& dialog) {
    return [&dialog] { return dialog.IsFiguresValid(); };
  }
  static StepRunner::Step ExpectFigures(CDlgInsurePlaza& dialog, __int64 lScore, __int64 lInsure) {
    return OnDialog(dialog, [&dialog, lScore, lInsure] {
      EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, lScore);
      EXPECT_EQ(dialog.GetUserInsureInfo().lUserInsure, lInsure);
    });
  }
  // Moves the layer's clock a second a tick until a box shows; the timers that come due fire in
  // the dialog's loop, after the step.
  static StepRunner::Step ClockUntilBox() {
    // Looks for the box before moving the clock, so no further second is added once a box is open.
    return [] {
      if (OpenBox()) return true;
      pf::advanceClock(1000);
      return false;
    };
  }

  CWinApp m_App{"InsureTest"};
  CParameterGlobal m_Options;
  CGlobalUserInfo m_UserInfo;
  CMainWindow m_MainWindow;
  tqsim::SimulatorProcess m_Simulator;
  StepRunner m_Runner;
};

// A macro, since the return has to leave the test body itself. It stands first in each test, so
// the outer pass starts no simulator and opens no dialog.
#define IN_OWN_FOLDER() \
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder()

// Saving 1000 turns 12000 and 50000 into 11000 and 51000; taking 500 then gives 11500 and 50500.
// The take with the wrong password must leave those last figures as they are.
TEST_F(InsureMission, QuerySaveAndTakeShowTheirFiguresAndTellTheMainWindow) {
  IN_OWN_FOLDER();
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  CDlgInsurePlaza dialog;
  SeenBox saved, taken, wrong;
  Run(dialog, {WaitFigures(dialog), ExpectFigures(dialog, 12000, 50000),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "1000");
                          PostClick(dialog, IDC_INSURE_SAVE);
                        }),
               AnswerBox(&saved, IDOK), ExpectFigures(dialog, 11000, 51000),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "500");
                          TypePassword(dialog, "bank123");
                          PostClick(dialog, IDC_INSURE_TAKE);
                        }),
               AnswerBox(&taken, IDOK), ExpectFigures(dialog, 11500, 50500),
               OnDialog(dialog,
                        [&] {
                          // A successful take empties the password box, so each take needs its
                          // password typed anew.
                          EXPECT_EQ(ControlText(dialog.GetSaveTakePage().m_PasswordControl.GetPasswordEdit()), "");
                          TypeAmount(dialog, "500");
                          TypePassword(dialog, "wrong");
                          PostClick(dialog, IDC_INSURE_TAKE);
                        }),
               AnswerBox(&wrong, IDOK), ExpectFigures(dialog, 11500, 50500), CloseDialog(dialog)});
  EXPECT_EQ(saved.text, "桔川豆存入成功！");
  EXPECT_EQ(saved.type, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(saved.seconds, 60u);
  EXPECT_EQ(taken.text, "桔川豆取出成功！");
  EXPECT_EQ(wrong.text, "保险柜密码错误，请重新输入！");
  EXPECT_EQ(wrong.type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(wrong.seconds, 60u);
  // The refused take adds no fourth update: the main window hears of figures that were accepted,
  // not of refusals.
  ASSERT_EQ(m_MainWindow.m_Updates.size(), 3u);  // the query, the save and the take
  EXPECT_EQ(m_MainWindow.m_Updates[0].lUserScore, 12000);
  EXPECT_EQ(m_MainWindow.m_Updates[1].lUserInsure, 51000);
  EXPECT_EQ(m_MainWindow.m_Updates[2].lUserScore, 11500);
  EXPECT_EQ(m_MainWindow.m_Updates[2].lUserInsure, 50500);
}

TEST_F(InsureMission, TheServersRefusalAndATextWithoutItsNulAreShownAsTheyCame) {
  IN_OWN_FOLDER();
  // The numbers after "on" are the request's main and sub command: 400 is the save and 401 the
  // take. The opening query has no fault line, so the figures arrive before either step.
  ASSERT_NO_FATAL_FAILURE(StartSimulator("on 4 400 refuse 今日存款已达上限\non 4 401 unterminated\n"));
  CDlgInsurePlaza dialog;
  SeenBox refused, unterminated;
  Run(dialog, {WaitFigures(dialog),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "100");
                          PostClick(dialog, IDC_INSURE_SAVE);
                        }),
               AnswerBox(&refused, IDOK), ExpectFigures(dialog, 12000, 50000),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "100");
                          TypePassword(dialog, "bank123");
                          PostClick(dialog, IDC_INSURE_TAKE);
                        }),
               AnswerBox(&unterminated, IDOK), CloseDialog(dialog)});
  EXPECT_EQ(refused.text, "今日存款已达上限");
  EXPECT_EQ(refused.type, static_cast<UINT>(MB_ICONERROR));
  // The same text as for a properly ended reply, with no stray bytes after it.
  EXPECT_EQ(unterminated.text, "桔川豆取出成功！");
  EXPECT_EQ(unterminated.type, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(InsureMission, TheWalkGoesPastRefusedServersToTheListAndToTheFallback) {
  IN_OWN_FOLDER();
  // Started directly, because StartSimulator would write a server list and each case here writes
  // its own.
  ASSERT_EQ(m_Simulator.start(TQSIM_PROGRAM, ProgramFolder().string(), kBankData), "");
  RefusingPort dead, deadToo;
  // Each case leaves one live address. In the first the fallback is dead, so the figures can come
  // just from the second list entry; in the second both entries are dead, so they must come
  // through the fallback.
  struct Case {
    const char* what;
    std::vector<ServerEntry> list;
    unsigned fallbackPort;
  } cases[] = {
      {"a refused server, then the next", {{"Dead", "127.0.0.1", "", dead.port()}, {"Live", "127.0.0.1", "", m_Simulator.port()}},
       deadToo.port()},
      {"every server refused, then the fallback",
       {{"Dead", "127.0.0.1", "", dead.port()}, {"DeadToo", "127.0.0.1", "", deadToo.port()}},
       m_Simulator.port()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written before the dialog is made, and a fresh dialog is used for each case, so no
    // connection is carried over from the case before.
    WriteServers(c.list, "127.0.0.1", c.fallbackPort);
    CDlgInsurePlaza dialog;
    Run(dialog, {WaitFigures(dialog), ExpectFigures(dialog, 12000, 50000), CloseDialog(dialog)});
  }
}

TEST_F(InsureMission, WhenNoServerCanBeReachedTheRequestsBoxSaysSo) {
  IN_OWN_FOLDER();
  RefusingPort dead;
  // The list and the fallback share one refused port, and no simulator runs, so the walk comes to
  // its end without an answer.
  WriteServers({{"Dead", "127.0.0.1", "", dead.port()}}, "127.0.0.1", dead.port());
  CDlgInsurePlaza dialog;
  SeenBox seen;
  // No clock step is needed: refused connections bring up the box without the reply timeout having
  // to pass.
  Run(dialog, {AnswerBox(&seen, IDOK), CloseDialog(dialog)});
  EXPECT_EQ(seen.text, "连接服务器超时，保险柜资料获取失败！");
  EXPECT_EQ(seen.type, static_cast<UINT>(MB_ICONERROR));
  // The query's box stays for 30 seconds, where those of the save and the take stay for 60.
  EXPECT_EQ(seen.seconds, 30u);
  EXPECT_FALSE(dialog.IsFiguresValid());
}

TEST_F(InsureMission, ASilentServerTimesOutToTheRequestsBox) {
  IN_OWN_FOLDER();
  // Just the save goes unanswered; the query still gets its reply, both at the opening and after
  // the timeout.
  ASSERT_NO_FATAL_FAILURE(StartSimulator("on 4 400 silent\n"));
  CDlgInsurePlaza dialog;
  SeenBox seen;
  // The timeout is reached on the layer's clock, not by real waiting. The opening query gives the
  // first update, the unanswered save none, and the query repeated after the box the second, which
  // is why the last wait is for two.
  Run(dialog, {WaitFigures(dialog),
               OnDialog(dialog,
                        [&] {
                          TypeAmount(dialog, "100");
                          PostClick(dialog, IDC_INSURE_SAVE);
                        }),
               ClockUntilBox(), AnswerBox(&seen, IDOK), ExpectFigures(dialog, 12000, 50000),
               // The dialog still works after it gave up: the next query reaches the server.
               OnDialog(dialog, [&] { dialog.QueryUserInsureInfo(); }),
               WaitFor([&] { return m_MainWindow.m_Updates.size() == 2; }), CloseDialog(dialog)});
  EXPECT_EQ(seen.text, "连接服务器超时，桔川豆存入失败，请稍后再次重试！");
  EXPECT_EQ(seen.type, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(InsureMission, AShortReplyIsRefusedAndChangesNothing) {
  IN_OWN_FOLDER();
  // 404 is the query, so the dialog never gets a first set of figures.
  ASSERT_NO_FATAL_FAILURE(StartSimulator("on 4 404 short\n"));
  CDlgInsurePlaza dialog;
  // Starts as true, so the test also fails if the step that reads it is not run.
  bool bValidAfterShortQuery = true;
  const DWORD dwStart = GetTickCount();
  Run(dialog, {// The short 4/403 is not taken: the figures stay unknown until the timeout.
               ClockUntilBox(), AnswerBox(nullptr, IDOK),
               OnDialog(dialog, [&] { bValidAfterShortQuery = dialog.IsFiguresValid(); }), CloseDialog(dialog)});
  EXPECT_FALSE(bValidAfterShortQuery);
  // Shows that the box came from the timeout and not from the short reply itself. The DWORD
  // subtraction stays right even if the tick count wraps between the two readings.
  EXPECT_GE(GetTickCount() - dwStart, CDlgInsurePlaza::kReplyTimeout);
  EXPECT_TRUE(m_MainWindow.m_Updates.empty());
}

TEST_F(InsureMission, ABrokenConnectionTriesAgainAndThenSaysTheConnectionBroke) {
  IN_OWN_FOLDER();
  ASSERT_NO_FATAL_FAILURE(StartSimulator("on 4 404 shut 3\n"));
  CDlgInsurePlaza dialog;
  SeenBox seen;
  // The box comes without moving the clock, so it is the break that ends the request, not the
  // reply timeout.
  Run(dialog, {AnswerBox(&seen, IDOK), CloseDialog(dialog)});
  // Differs from the text for a server that cannot be reached, so the two failures can be told
  // apart.
  EXPECT_EQ(seen.text, "与服务器的连接异常断开了，保险柜资料获取失败！");
  EXPECT_EQ(seen.type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(dialog.IsFiguresValid());
}

}  // namespace
