// The game link between two real processes: this test is the lobby, the program "linkgame"
// the game (see LinkScript.h for the exchange).
#include "LinkLobby.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the complete exchange anew for each test, with fresh processes, so the tests share no
// results and can run in any order.
class LinkBetweenProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Result = RunLobbySide();
    // A fatal failure in SetUp skips the test body, but TearDown still runs and prints the
    // transcript.
    ASSERT_EQ(m_Result.strFailure, "");
  }
  void TearDown() override {
    if (!HasFailure()) return;
    std::string strTranscript;
    for (const std::string& strLine : m_Result.Lines) strTranscript += strLine + "\n";
    // Reached only when the test has already failed, so it adds the transcript without changing
    // the verdict.
    ADD_FAILURE() << "what travelled:\n" << strTranscript;
  }

  tagLobbyRunResult m_Result;
};

TEST_F(LinkBetweenProcesses, CommandArrivesInsideTheSendAndDataLaterInOrder) {
  EXPECT_TRUE(m_Result.bHelloFromGame);
  EXPECT_EQ(m_Result.nDataSent, LOBBY_DATA_COUNT);
  EXPECT_TRUE(m_Result.bWelcomeSent);
  const tagScriptReport& Report = m_Result.Report;
  EXPECT_TRUE(Report.cbWelcomeInsideHello);
  EXPECT_TRUE(Report.cbWelcomeBeforeData);
  EXPECT_EQ(Report.cbDataCount, LOBBY_DATA_COUNT);
  EXPECT_TRUE(Report.cbDataInOrder);
  EXPECT_TRUE(Report.cbDataAfterHello);
  EXPECT_TRUE(Report.cbDataEachOwnReplay);
}

TEST_F(LinkBetweenProcesses, LargestBodyTravelsAsAFullPacketAndOneByteMoreIsRefused) {
  EXPECT_TRUE(m_Result.Report.cbLargestSent);
  EXPECT_TRUE(m_Result.Report.cbOversizeRefused);
  EXPECT_EQ(m_Result.nProbePackets, 1);
  EXPECT_EQ(m_Result.dwProbeKind, IPC_IDENTIFIER_DATA);
  // The 10232 bytes of the largest body and the 8 bytes of the head make 10240.
  EXPECT_EQ(m_Result.dwProbeBytes, 10240u);
  EXPECT_EQ(m_Result.ProbeHead.wVersion, 1);
  EXPECT_EQ(m_Result.ProbeHead.wPacketSize, 10240);
  EXPECT_EQ(m_Result.ProbeHead.wMainCmdID, MDM_SCRIPT);
  EXPECT_EQ(m_Result.ProbeHead.wSubCmdID, SUB_GAME_LARGEST);
  EXPECT_TRUE(m_Result.bProbeSenderIsGame);
  EXPECT_EQ(m_Result.wLargestSize, 10232);
  EXPECT_TRUE(m_Result.bLargestIntact);
  EXPECT_TRUE(m_Result.bLargestAfterReplay);
}

TEST_F(LinkBetweenProcesses, OnlyThePeerIsHeard) {
  EXPECT_FALSE(m_Result.Report.cbMalformedAnswer);
  // True here goes together with a foreign count of 0 below: the second window did send, yet
  // nothing reached the lobby's sink.
  EXPECT_TRUE(m_Result.Report.cbForeignWindowSent);
  EXPECT_EQ(m_Result.Report.dwStrangerExitCode, 0u);
  EXPECT_EQ(m_Result.dwClaimExitCode, 0u);
  EXPECT_EQ(m_Result.nForeignReached, 0);
  EXPECT_TRUE(m_Result.bCheckedReceived);
  EXPECT_EQ(m_Result.cbGameForeignReached, 0);
}

TEST_F(LinkBetweenProcesses, TheLobbyHearsOnlyTheChildItStartedForThisLink) {
  // The child exits with 0 only if both of its raw sends were answered FALSE; 1 means one was
  // heard, 11 that it could not open its own link.
  EXPECT_EQ(m_Result.dwUnnamedExitCode, 0u);
  EXPECT_EQ(m_Result.nForeignReached, 0);
  EXPECT_TRUE(m_Result.bHelloFromGame);
}

TEST_F(LinkBetweenProcesses, ACommandNamingNoSenderIsHeardOnlyFromThePeersProcess) {
  EXPECT_TRUE(m_Result.Report.cbAnonymousAnswer);
  EXPECT_TRUE(m_Result.bAnonymousFromGame);
  // The field starts as 0xFF, so 1 also proves that the game's reply to the check arrived.
  EXPECT_EQ(m_Result.cbGameAnonymousReached, 1);
  EXPECT_EQ(m_Result.Report.dwStrangerExitCode, 0u);  // a stranger's is refused
}

TEST_F(LinkBetweenProcesses, SendToAPeerThatEndsInsideItsHandlerFails) {
  // These three fields start with values that fail here, so a run that never got to the leave
  // command cannot pass.
  EXPECT_FALSE(m_Result.bLeaveDelivered);
  EXPECT_EQ(m_Result.dwGameExitCode, 0u);
  EXPECT_FALSE(m_Result.bSendAfterExit);
}

}  // namespace
