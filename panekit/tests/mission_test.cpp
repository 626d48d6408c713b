// Missions against the platform simulator on loopback, with the server list, the last server
// and the fallback host written beside the test program as the lobby keeps them.
#include "FakeProxy.h"
#include "LogonServers.h"
#include "MissionManager.h"
#include "ParameterGlobal.h"
#include "SimulatorProcess.h"
#include "TQEncrypt.h"
#include "own_folder.h"
#include "pf/user.h"
#include "pump_until.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using panekit_test::ProgramFolder;
using panekit_test::RefusingPort;
using panekit_test::ServerEntry;
using panekit_test::WriteServers;

// Runs CMissionManager against a simulator process started for each test and checks which server
// it reaches, which events its items get and when the connection closes. A test first writes its
// server list, then activates an item and pumps messages until TestItem has recorded the event it
// waits for. TestItem's hooks let a test send, conclude or reconnect from inside the manager's
// callback. Tests that loop over cases build a new manager for each case, so that no connection or
// place in the server walk carries over.
constexpr char kSimulatorData[] =
    "on 1 1 reply 1 100 6f6e65\n"
    "on 1 1 reply 1 101\n"
    "on 1 1 reply 1 102 7468726565\n"
    "on 2 1 shut\n"
    "on 2 2 malformed\n"
    "on 9 9 echo\n";

// An item that records each event before it runs the hook, so a hook already sees the current
// event in the vectors: in the first link event links.size() is 1.
class TestItem : public CMissionItem {
 public:
  bool OnEventMissionLink(INT nErrorCode) override {
    links.push_back(nErrorCode);
    if (onLink) onLink(nErrorCode);
    return true;
  }
  bool OnEventMissionShut(BYTE cbShutReason) override {
    shuts.push_back(cbShutReason);
    if (onShut) onShut(cbShutReason);
    return true;
  }
  bool OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) override {
    reads.push_back(Command.wSubCmdID);
    // The length comes from wDataSize, not from a terminator. A reply without a body is recorded
    // as "", which keeps bodies and reads in step.
    bodies.emplace_back(static_cast<char*>(pData), wDataSize);
    if (onRead) onRead(Command);
    return true;
  }

  std::vector<INT> links;
  std::vector<BYTE> shuts;
  std::vector<WORD> reads;
  std::vector<std::string> bodies;
  // The hooks are empty unless a test sets them, and calling an empty std::function throws, hence
  // the check before each call.
  std::function<void(INT)> onLink;
  std::function<void(BYTE)> onShut;
  std::function<void(TCP_Command)> onRead;
};

class Mission : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside its own folder the test only reruns itself, so no simulator is started;
    // IN_OWN_FOLDER returns before it looks at the port.
    if (!tq::InOwnFolder()) return;
    // start returns an error text, empty on success. A fatal failure in SetUp keeps the test body
    // from running.
    ASSERT_EQ(simulator_.start(TQSIM_PROGRAM, ProgramFolder().string(), kSimulatorData), "");
    manager_.InsertMissionItem(&item_);
  }

  unsigned live() const { return simulator_.port(); }

  // Waits for the first link event, failed or not, so the caller checks the code itself. links is
  // never cleared, so a second wait on the same item returns at once.
  bool WaitLinked(TestItem& item) {
    return tq::PumpUntil([&] { return !item.links.empty(); });
  }

  // A port that refuses connections, for list entries that must fail.
  RefusingPort dead_;
  tqsim::SimulatorProcess simulator_;
  // The manager acts on the linger time and the proxy set here, though no test hands the object
  // over to it.
  CParameterGlobal options_;
  CMissionManager manager_;
  TestItem item_;
};

// A macro because both the return and the ASSERT must leave the test body itself; from a helper
// function they would leave only the helper.
#define IN_OWN_FOLDER()                                    \
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder(); \
  ASSERT_NE(simulator_.port(), 0)

TEST_F(Mission, SendsFromItsLinkEventAndReadsEveryReply) {
  IN_OWN_FOLDER();
  WriteServers({{"Sim", "127.0.0.1", "", live()}}, "", 0);
  manager_.SetCustomServer("Sim");
  EXPECT_FALSE(manager_.SendData(1, 1));  // not connected: nothing is sent and that is said
  item_.onLink = [&](INT error) {
    if (error == 0) {
      EXPECT_TRUE(manager_.SendData(1, 1, const_cast<char*>("hello"), 5));
    }
  };
  // Concluding inside the third read event closes the connection from within the manager's own
  // callback, so everything is already settled when the wait below ends.
  item_.onRead = [&](TCP_Command command) {
    if (command.wSubCmdID == 102) manager_.ConcludeMissionItem(&item_, true);
  };
  ASSERT_TRUE(manager_.AvtiveMissionItem(&item_, false));
  ASSERT_TRUE(tq::PumpUntil([&] { return item_.reads.size() == 3; }));
  EXPECT_EQ(item_.links, std::vector<INT>{0});
  EXPECT_EQ(item_.reads, (std::vector<WORD>{100, 101, 102}));
  EXPECT_EQ(item_.bodies, (std::vector<std::string>{"one", "", "three"}));
  EXPECT_STREQ(manager_.GetCurrentServer(), "Sim");
  // The last reply concluded the only item, and without a linger time the connection closed.
  EXPECT_FALSE(item_.GetActiveStatus());
  EXPECT_FALSE(manager_.SendData(9, 9));
  // A close caused by concluding the item is not reported to it as a shut.
  EXPECT_TRUE(item_.shuts.empty());
}

TEST_F(Mission, WalksTheServersUntilOneAnswers) {
  IN_OWN_FOLDER();
  // A second refusing port, so that the list and the fallback host can both fail.
  RefusingPort deadFallback;
  struct Case {
    const char* what;
    std::vector<ServerEntry> list;
    const char* custom;
    const char* last;
    const char* fallback;
    unsigned fallbackPort;
    INT linkError;
    const char* reached;  // empty when the walk ended
  } cases[] = {
      {"the last server before the list", {{"A", "127.0.0.1", "", live()}, {"B", "127.0.0.1", "", live()}}, "", "B",
       "127.0.0.1", deadFallback.port(), 0, "B"},
      {"past a refused first server to the second",
       {{"Dead", "127.0.0.1", "", dead_.port()}, {"Live", "127.0.0.1", "", live()}}, "", "", "127.0.0.1",
       deadFallback.port(), 0, "Live"},
      {"a refused custom server, then the list without it",
       {{"Dead", "127.0.0.1", "", dead_.port()}, {"Live", "127.0.0.1", "", live()}}, "Dead", "", "127.0.0.1",
       deadFallback.port(), 0, "Live"},
      {"the second pass looks the domain up instead of the stored address",
       {{"Dead", "127.0.0.1", "", dead_.port()}, {"Domain", "127.0.0.2", "localhost", live()}}, "", "", "127.0.0.1",
       deadFallback.port(), 0, "Domain"},
      {"a domain read as an address in the first pass", {{"Dotted", "", "127.0.0.1", live()}}, "", "", "127.0.0.1",
       deadFallback.port(), 0, "Dotted"},
      {"the fallback host after the list", {{"Dead", "127.0.0.1", "", dead_.port()}}, "", "", "127.0.0.1", live(), 0,
       "127.0.0.1"},
      {"the fallback host once, then the error", {{"Dead", "127.0.0.1", "", dead_.port()}}, "", "", "127.0.0.1",
       deadFallback.port(), WSAECONNREFUSED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteServers(c.list, c.fallback, c.fallbackPort, c.last);
    CMissionManager manager;
    TestItem item;
    manager.InsertMissionItem(&item);
    manager.SetCustomServer(c.custom);
    ASSERT_TRUE(manager.AvtiveMissionItem(&item, false));
    ASSERT_TRUE(WaitLinked(item));
    // Exactly one link event, however many servers refused on the way: refusals within the walk
    // stay inside the manager, and only the final result is told.
    EXPECT_EQ(item.links, std::vector<INT>{c.linkError});
    EXPECT_EQ(item.GetActiveStatus(), c.linkError == 0);
    EXPECT_STREQ(manager.GetCurrentServer(), c.reached);
  }
}

TEST_F(Mission, NothingToConnectToFailsTheActivation) {
  IN_OWN_FOLDER();
  WriteServers({}, "", 0);
  // With no list, no custom server and no fallback the activation fails in the call itself, so
  // there is no event to wait for.
  EXPECT_FALSE(manager_.AvtiveMissionItem(&item_, false));
  EXPECT_FALSE(item_.GetActiveStatus());
  TestItem stranger;
  EXPECT_FALSE(manager_.AvtiveMissionItem(&stranger, false));  // not in this manager
}

TEST_F(Mission, LingersAfterTheLastItemAndClosesWhenNoneIsActive) {
  IN_OWN_FOLDER();
  WriteServers({{"Sim", "127.0.0.1", "", live()}}, "", 0);
  manager_.SetCustomServer("Sim");
  TestItem second;
  manager_.InsertMissionItem(&second);
  ASSERT_TRUE(manager_.AvtiveMissionItem(&item_, false));
  ASSERT_TRUE(WaitLinked(item_));
  // Activating while connected links at once, inside the call.
  ASSERT_TRUE(manager_.AvtiveMissionItem(&second, false));
  EXPECT_EQ(second.links, std::vector<INT>{0});

  // The linger time is in seconds and the test clock in milliseconds: still open after 1000,
  // closed after 2000.
  options_.m_wIntermitTime = 2;
  // False because the second item is still active, so the connection stays and no linger begins.
  EXPECT_FALSE(manager_.ConcludeMissionItem(&item_, true));
  EXPECT_TRUE(manager_.SendData(9, 9));  // one item is still active
  manager_.ConcludeMissionItem(&second, true);
  pf::advanceClockAndPump(1000);
  EXPECT_TRUE(manager_.SendData(9, 9));  // lingering
  // An activation before the timer keeps the connection and cancels the close.
  ASSERT_TRUE(manager_.AvtiveMissionItem(&item_, false));
  EXPECT_EQ(item_.links, (std::vector<INT>{0, 0}));
  // This brings the clock to 4000 ms after the conclusion, well past the 2000 ms limit, so a timer
  // left running would have closed the connection by now.
  pf::advanceClockAndPump(3000);
  EXPECT_TRUE(manager_.SendData(9, 9));
  manager_.ConcludeMissionItem(&item_, true);
  pf::advanceClockAndPump(2000);
  EXPECT_FALSE(manager_.SendData(9, 9));  // closed by the timer

  // Without linger, or with a linger time of 0, the close is at once.
  for (auto [intermit, linger] : {std::pair<WORD, bool>{2, false}, {0, true}}) {
    options_.m_wIntermitTime = intermit;
    ASSERT_TRUE(manager_.AvtiveMissionItem(&item_, false));
    // The connection was closed before each round, so this activation connects anew. Polling
    // SendData shows when it is up; WaitLinked would return at once on the old link events.
    ASSERT_TRUE(tq::PumpUntil([&] { return manager_.SendData(9, 9); }));
    manager_.ConcludeMissionItem(&item_, linger);
    EXPECT_FALSE(manager_.SendData(9, 9));
  }
}

TEST_F(Mission, ReadsReachInactiveItemsAndDeletingConcludes) {
  IN_OWN_FOLDER();
  WriteServers({{"Sim", "127.0.0.1", "", live()}}, "", 0);
  manager_.SetCustomServer("Sim");
  TestItem listener;
  ASSERT_TRUE(manager_.InsertMissionItem(&listener));
  ASSERT_TRUE(manager_.InsertMissionItem(&listener));  // once only
  item_.onLink = [&](INT) { manager_.SendData(1, 1); };
  ASSERT_TRUE(manager_.AvtiveMissionItem(&item_, false));
  // The listener is inserted but never activated, and still gets each reply. Were it held twice,
  // the count would go 2, 4, 6 and not stop at 3.
  ASSERT_TRUE(tq::PumpUntil([&] { return listener.reads.size() == 3; }));
  EXPECT_EQ(item_.reads.size(), 3u);
  EXPECT_TRUE(listener.links.empty());

  EXPECT_TRUE(manager_.DeleteMissionItem(&item_));
  EXPECT_EQ(item_.GetMissionManager(), nullptr);
  EXPECT_FALSE(manager_.SendData(9, 9));  // deleting the last active item concluded it
  EXPECT_FALSE(manager_.DeleteMissionItem(&item_));
  ASSERT_TRUE(manager_.DeleteMissionItem(&listener));
}

TEST_F(Mission, EndsFromTheServerReachActiveItems) {
  IN_OWN_FOLDER();
  // Both names lead to the same simulator, so only the name tells whether the item moved on to the
  // next server.
  WriteServers({{"Sim", "127.0.0.1", "", live()}, {"Sim2", "127.0.0.1", "", live()}}, "", 0);
  struct Case {
    const char* what;
    WORD request;
    BYTE reason;
  } cases[] = {
      {"the server closes", 1, ITCPSocketSink::SHUT_REASON_REMOTE},
      {"a malformed frame", 2, ITCPSocketSink::SHUT_REASON_BROKEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMissionManager manager;
    TestItem item;
    manager.InsertMissionItem(&item);
    manager.SetCustomServer("Sim");
    item.onLink = [&](INT error) {
      // Only the first connection asks to be ended. Without the size check the second one would be
      // broken too, and the item would go on reconnecting.
      if (error == 0 && item.links.size() == 1) manager.SendData(2, c.request);
    };
    // A broken connection: the item tries the next server, as the lobby windows do.
    item.onShut = [&](BYTE reason) {
      if (reason != ITCPSocketSink::SHUT_REASON_NORMAL) {
        // The true asks for the next server instead of starting again at the custom one; it is
        // called from inside the shut event.
        EXPECT_TRUE(manager.AvtiveMissionItem(&item, true));
      }
    };
    ASSERT_TRUE(manager.AvtiveMissionItem(&item, false));
    ASSERT_TRUE(tq::PumpUntil([&] { return item.links.size() == 2; }));
    EXPECT_EQ(item.shuts, std::vector<BYTE>{c.reason});
    EXPECT_EQ(item.links, (std::vector<INT>{0, 0}));
    EXPECT_STREQ(manager.GetCurrentServer(), "Sim2");
  }
}

TEST_F(Mission, ConnectsThroughTheProxyOfTheOptions) {
  IN_OWN_FOLDER();
  WriteServers({{"Sim", "127.0.0.1", "", live()}}, "", 0);
  tqsim::FakeProxy proxy(tqsim::FakeProxy::Kind::Socks5, "ann", "pw");
  // The proxy options must be in place before the activation that connects.
  options_.m_cbProxyType = PROXY_SOCKS5;
  options_.m_ProxyServer.wProxyPort = proxy.port();
  std::strcpy(options_.m_ProxyServer.szProxyServer, "127.0.0.1");
  std::strcpy(options_.m_ProxyServer.szUserName, "ann");
  std::strcpy(options_.m_ProxyServer.szPassword, "pw");
  manager_.SetCustomServer("Sim");
  item_.onLink = [&](INT) { manager_.SendData(9, 9, const_cast<char*>("proxied"), 7); };
  ASSERT_TRUE(manager_.AvtiveMissionItem(&item_, false));
  ASSERT_TRUE(tq::PumpUntil([&] { return !item_.bodies.empty(); }));
  EXPECT_EQ(item_.links, std::vector<INT>{0});
  EXPECT_EQ(item_.bodies[0], "proxied");
  // The echo alone would also come back over a direct connection; the proxy's record of the target
  // port proves the route.
  EXPECT_EQ(proxy.lastTargetPort(), live());
}

}  // namespace
