// The room's bank dialog over a real game-server socket: the room's Wirecore socket connected
// to the platform simulator, which answers 1201/1, 1201/450 and 1201/451 with 602/100 to
// 602/102 from its data file; the socket's sink hands each main-602 packet to the open dialog,
// as the room does. Also a short 602/100 and a 602/102 without its NUL.
#include "ComponentHelper.h"
#include "DlgInsureServer.h"
#include "IClientUserItem.h"
#include "InsureProbe.h"
#include "InsureRecords.h"
#include "SimulatorProcess.h"
#include "Wirecore.h"

#include "BorrowedSink.h"
#include "pump_until.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace panekit_test;

// Reply bodies are written in the simulator's data file as hex, two digits a byte: 0xE5 becomes
// "e5". The unsigned char matters, because a signed byte above 0x7F would give a negative index
// into the digits.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0x0F];
  }
  return hex;
}

// Copies the record's raw memory, zero bytes included, since the length is passed explicitly. Fit
// for plain packet structures, not for types that hold pointers or own memory.
template <class T>
std::string Bytes(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// The record is zeroed first, so fields not set here go out as zeros.
std::string InfoBody(__int64 lUserScore, __int64 lInsureScore) {
  CMD_GR_InsureInfo info = {};
  info.lUserScore = lUserScore;
  info.lInsureScore = lInsureScore;
  return Bytes(info);
}

// The text follows the fixed record directly. Its NUL is added by hand, since joining strings does
// not put one into the bytes.
std::string SuccessBody(__int64 lUserScore, __int64 lInsureScore, const std::string& text) {
  CMD_GR_InsureSuccess success = {};
  success.lUserScore = lUserScore;
  success.lInsureScore = lInsureScore;
  return Bytes(success) + text + std::string(1, '\0');
}

// The room's sink: every bank reply goes to the open dialog.
class CRoomSink : public CBorrowedSink<ITCPSocketSink, IID_ITCPSocketSink, VER_ITCPSocketSink> {
 public:
  bool OnEventTCPSocketLink(WORD, INT nErrorCode) override {
    // Zero means connected; Start waits for the first entry and requires it to be exactly that.
    m_Links.push_back(nErrorCode);
    return true;
  }
  bool OnEventTCPSocketShut(WORD, BYTE) override { return true; }
  bool OnEventTCPSocketRead(WORD, TCP_Command Command, VOID* pData, WORD wDataSize) override {
    // Bank replies that arrive while no dialog is set are dropped and leave no entry in m_Results.
    if (Command.wMainCmdID == MDM_GR_INSURE_REPLY && m_pDialog)
      m_Results.push_back(m_pDialog->OnServerInsureMessage(Command.wMainCmdID, Command.wSubCmdID, pData, wDataSize));
    return true;
  }
  // Borrowed from the test, which sets it before running the dialog.
  CDlgInsureServer* m_pDialog = nullptr;
  std::vector<INT> m_Links;
  // What the dialog returned for each reply: true when it took the packet, a refusal by the server
  // included, and false for one too short.
  std::vector<bool> m_Results;
};

class RoomSocketInsure : public SkinnedTest {
 protected:
  // Ends with a connected socket and a user. The simulator goes first because its port is needed,
  // and the sink is set before Connect so that the link event has somewhere to go.
  void Start(const std::string& strReplies) {
    ASSERT_EQ(m_Simulator.start(TQSIM_PROGRAM, std::getenv("TQ_TEST_HOME"), strReplies), "");
    ASSERT_TRUE(m_Socket.CreateInstance()) << m_Socket.GetErrorDescribe();
    ASSERT_TRUE(m_Socket->SetTCPSocketSink(&m_Sink));
    // Connect just begins the attempt; its outcome comes later through OnEventTCPSocketLink, which
    // is why messages are pumped next. The address is passed in network byte order.
    ASSERT_EQ(m_Socket->Connect(htonl(INADDR_LOOPBACK), m_Simulator.port()), CONNECT_RESULT_STARTED);
    ASSERT_TRUE(tq::PumpUntil([&] { return !m_Sink.m_Links.empty(); }));
    ASSERT_EQ(m_Sink.m_Links, std::vector<INT>{0});
    m_pUser = m_User.Create();
    ASSERT_NE(m_pUser, nullptr);
  }
  // The dialog is a local of the test body and is gone by now, so the sink must let go of it
  // before anything else is taken down.
  void TearDown() override {
    m_Sink.m_pDialog = nullptr;
    SkinnedTest::TearDown();
  }

  tqsim::SimulatorProcess m_Simulator;
  ComponentHelper<ITCPSocket> m_Socket{IID_ITCPSocket, VER_ITCPSocket, WIRECORE_MODULE_NAME, "CreateTCPSocket"};
  CRoomSink m_Sink;
  CRoomUser m_User;
  IClientUserItem* m_pUser = nullptr;
  StepRunner m_Runner;
};

TEST_F(RoomSocketInsure, QuerySaveAndTakeGoOverTheRoomSocketAndTheRepliesComeBackToTheDialog) {
  // The failure body is a zeroed record with the text straight after it.
  std::string failure(sizeof(CMD_GR_InsureFailure), '\0');
  failure += "保险柜密码错误";  // no NUL: the text ends with the packet
  // The figures in these replies are scripted, not worked out by the simulator, so what the dialog
  // shows must come from the packets.
  ASSERT_NO_FATAL_FAILURE(Start("on 1201 1 reply 602 100 " + Hex(InfoBody(12000, 50000)) + "\n" +
                                "on 1201 450 reply 602 101 " + Hex(SuccessBody(11000, 51000, "存入成功")) + "\n" +
                                "on 1201 451 reply 602 102 " + Hex(failure) + "\n"));
  CDlgInsureServer dialog;
  dialog.Initialization(m_Socket.GetInterface(), m_pUser);
  // Set before the dialog opens, since opening sends the query and its reply has to find the
  // dialog.
  m_Sink.m_pDialog = &dialog;
  SeenBox saved, refused;
  RunModal(m_Runner, dialog,
           {// The user's figures show first, then the server's answer to the query of the opening.
            WaitFor([&] { return dialog.GetUserInsureInfo().lUserScore == 12000; }),
            OnDialog(dialog,
                     [&] {
                       EXPECT_EQ(dialog.GetUserInsureInfo().lUserInsure, 50000);
                       TypeAmount(dialog, "1000");
                       PostClick(dialog, IDC_INSURE_SAVE);
                     }),
            AnswerBox(&saved, IDOK),
            OnDialog(dialog,
                     [&] {
                       // The save's reply carried both figures, and they are already in place once
                       // its box has been answered.
                       EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, 11000);
                       EXPECT_EQ(dialog.GetUserInsureInfo().lUserInsure, 51000);
                       TypeAmount(dialog, "500");
                       TypePassword(dialog, "bank123");
                       PostClick(dialog, IDC_INSURE_TAKE);
                     }),
            AnswerBox(&refused, IDOK), CloseDialog(dialog)});
  EXPECT_EQ(saved.text, "存入成功");
  EXPECT_EQ(saved.type, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(refused.text, "保险柜密码错误");
  EXPECT_EQ(refused.type, static_cast<UINT>(MB_ICONERROR));
  // The refusal leaves the figures of the save standing.
  EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, 11000);
  // One entry each for the query, the save and the refused take.
  EXPECT_EQ(m_Sink.m_Results, (std::vector<bool>{true, true, true}));
}

TEST_F(RoomSocketInsure, AShortFigureReplyIsRefusedAndTheUsersFiguresStay) {
  // One byte less than the full record is enough for the reply to be refused.
  ASSERT_NO_FATAL_FAILURE(
      Start("on 1201 1 reply 602 100 " + Hex(InfoBody(12000, 50000).substr(0, sizeof(CMD_GR_InsureInfo) - 1)) + "\n"));
  CDlgInsureServer dialog;
  dialog.Initialization(m_Socket.GetInterface(), m_pUser);
  m_Sink.m_pDialog = &dialog;
  // Waits for the sink's result and not for new figures, because a refused reply changes none.
  RunModal(m_Runner, dialog, {WaitFor([&] { return !m_Sink.m_Results.empty(); }), CloseDialog(dialog)});
  EXPECT_EQ(m_Sink.m_Results, std::vector<bool>{false});
  // 700 and 300 are the room user's own figures, shown before any reply; no part of the short
  // record's 12000 and 50000 may get through.
  EXPECT_EQ(dialog.GetUserInsureInfo().lUserScore, 700);
  EXPECT_EQ(dialog.GetUserInsureInfo().lUserInsure, 300);
}

}  // namespace
