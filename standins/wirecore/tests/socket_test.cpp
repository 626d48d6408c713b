// The socket against the platform simulator and small proxies on loopback.
#include "ComponentHelper.h"
#include "FakeProxy.h"
#include "SimulatorProcess.h"
#include "Wirecore.h"
#include "RecordingSocketSink.h"
#include "pump_until.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Script of the simulator, keyed by main and sub command. Command 1/1 brings three replies, the
// second without a body; 2/1 to 2/3 end the connection in different ways; 9/9 sends the request
// back. Bodies are written in hex, so 6f6e65 arrives as "one".
constexpr char kSimulatorData[] =
    "# answers of the socket tests\n"
    "kind 1 Cards\n"
    "room 10 1 9000 First room\n"
    "user 7 alice secret Alice\n"
    "on 1 1 reply 1 100 6f6e65\n"
    "on 1 1 reply 1 101\n"
    "on 1 1 reply 1 102 7468726565\n"
    "on 2 1 shut\n"
    "on 2 2 malformed\n"
    "on 2 3 oversized\n"
    "on 9 9 echo\n";


// Gives each test a simulator, a socket and a recording sink of its own. The socket reports
// through events, so the tests start an action, pump messages until the sink has recorded
// something, and then compare the records.
class WirecoreSocket : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can rely on a created
  // socket with its sink set.
  void SetUp() override {
    ASSERT_EQ(simulator_.start(TQSIM_PROGRAM, std::getenv("TQ_TEST_HOME"), kSimulatorData), "");
    ASSERT_TRUE(socket_.CreateInstance()) << socket_.GetErrorDescribe();
    ASSERT_TRUE(socket_->SetTCPSocketSink(&sink_));
  }

  // Connect only starts the attempt; the outcome comes later as a link event while messages are
  // pumped. The list must hold exactly one 0, so a caller that connects a second time has to clear
  // the sink first, or the old event would end the wait at once.
  bool ConnectToSimulator() {
    return socket_->Connect(htonl(INADDR_LOOPBACK), simulator_.port()) == CONNECT_RESULT_STARTED &&
           tq::PumpUntil([&] { return !sink_.links.empty(); }) && sink_.links == std::vector<INT>{0};
  }

  // The port is read before the local proxy is destroyed on return.
  static WORD ClosedPort() {
    tqsim::FakeProxy unused(tqsim::FakeProxy::Kind::Http);
    return unused.port();  // nothing listens there once the proxy is gone
  }

  tqsim::SimulatorProcess simulator_;
  ComponentHelper<ITCPSocket> socket_{IID_ITCPSocket, VER_ITCPSocket, WIRECORE_MODULE_NAME, "CreateTCPSocket"};
  CRecordingSocketSink sink_;
};

TEST_F(WirecoreSocket, SendsFromItsLinkEventAndReadsEveryReply) {
  // Set before connecting, as the event may come as soon as messages are pumped. It shows that the
  // connection is usable already inside the link event.
  sink_.onLink = [&](INT error) {
    if (error == 0) {
      EXPECT_TRUE(socket_->SendData(1, 1, const_cast<char*>("hello"), 5));
    }
  };
  ASSERT_TRUE(ConnectToSimulator());
  EXPECT_EQ(socket_->GetSocketStatus(), ITCPSocket::SOCKET_STATUS_CONNECTED);
  ASSERT_TRUE(tq::PumpUntil([&] { return sink_.packets.size() == 3; }));
  EXPECT_EQ(sink_.packets[0].subCmd, 100);
  EXPECT_EQ(sink_.packets[0].body, "one");
  EXPECT_EQ(sink_.packets[1].subCmd, 101);
  EXPECT_EQ(sink_.packets[1].body, "");
  EXPECT_EQ(sink_.packets[2].body, "three");

  // The largest body goes out and back, so it has to pass the limit on both the sending and the
  // receiving side.
  std::string largest(SOCKET_BODY_MAX, 'z');
  ASSERT_TRUE(socket_->SendData(9, 9, largest.data(), SOCKET_BODY_MAX));
  ASSERT_TRUE(tq::PumpUntil([&] { return sink_.packets.size() == 4; }));
  EXPECT_EQ(sink_.packets[3].body, largest);
  EXPECT_TRUE(sink_.shuts.empty());
}

TEST_F(WirecoreSocket, SendReportsWhatWasNotSent) {
  EXPECT_FALSE(socket_->SendData(1, 1));  // no connection yet
  ASSERT_TRUE(ConnectToSimulator());
  std::string tooLarge(SOCKET_BODY_MAX + 1, 'z');
  // One byte over the limit is refused without harming the connection: the next send works, and
  // its echo is the first packet to arrive.
  EXPECT_FALSE(socket_->SendData(9, 9, tooLarge.data(), static_cast<WORD>(tooLarge.size())));
  EXPECT_TRUE(socket_->SendData(9, 9));
  ASSERT_TRUE(tq::PumpUntil([&] { return sink_.packets.size() == 1; }));
  // A socket that is connected refuses a second Connect instead of dropping the first connection.
  EXPECT_EQ(socket_->Connect(htonl(INADDR_LOOPBACK), simulator_.port()), CONNECT_RESULT_BUSY);
}

// Each way of ending must give one shut event with its own reason and leave the socket idle. The
// same socket is used for the five cases, so every pass also proves that it can connect again
// after the end before it.
TEST_F(WirecoreSocket, EndsOfTheConnectionGiveTheirReasons) {
  struct Case {
    const char* what;
    WORD mainCmd;  // the request that makes the server end it; 0: the owner closes
    WORD subCmd;
    bool acceptReads;
    BYTE reason;
  } cases[] = {
      {"the server closes", 2, 1, true, ITCPSocketSink::SHUT_REASON_REMOTE},
      {"a frame with a wrong check", 2, 2, true, ITCPSocketSink::SHUT_REASON_BROKEN},
      {"a head claiming an oversized body", 2, 3, true, ITCPSocketSink::SHUT_REASON_BROKEN},
      {"the read handler refuses a packet", 9, 9, false, ITCPSocketSink::SHUT_REASON_BROKEN},
      {"the owner closes", 0, 0, true, ITCPSocketSink::SHUT_REASON_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning over the sink clears its records but keeps its address, which the socket still
    // holds from SetUp.
    sink_ = CRecordingSocketSink();
    sink_.acceptReads = c.acceptReads;
    ASSERT_TRUE(ConnectToSimulator());
    if (c.mainCmd == 0) {
      socket_->CloseSocket();
    } else {
      ASSERT_TRUE(socket_->SendData(c.mainCmd, c.subCmd));
    }
    ASSERT_TRUE(tq::PumpUntil([&] { return !sink_.shuts.empty(); }));
    // Comparing the whole list also catches a second shut event for the same connection.
    EXPECT_EQ(sink_.shuts, std::vector<BYTE>{c.reason});
    EXPECT_EQ(socket_->GetSocketStatus(), ITCPSocket::SOCKET_STATUS_IDLE);
    EXPECT_FALSE(socket_->SendData(9, 9));
  }
}

// Connect still answers STARTED, because the refusal is known only later and travels as the error
// of the link event.
TEST_F(WirecoreSocket, RefusedConnectReachesTheLinkEvent) {
  ASSERT_EQ(socket_->Connect(htonl(INADDR_LOOPBACK), ClosedPort()), CONNECT_RESULT_STARTED);
  ASSERT_TRUE(tq::PumpUntil([&] { return !sink_.links.empty(); }));
  EXPECT_EQ(sink_.links, std::vector<INT>{WSAECONNREFUSED});
  EXPECT_EQ(socket_->GetSocketStatus(), ITCPSocket::SOCKET_STATUS_IDLE);
  // The socket connects again after a failure.
  sink_.links.clear();
  EXPECT_TRUE(ConnectToSimulator());
}

// An earlier load of the library leaves its notify class behind, pointing at code that is gone
// once the library is unloaded; a later copy must not create its windows from it.
TEST_F(WirecoreSocket, ANotifyClassLeftByAnEarlierLoadIsReplaced) {
  // An earlier socket in this process may have registered the name, and RegisterClass would then
  // fail. The result is ignored because the class may just as well be absent.
  UnregisterClass("WirecoreSocketNotify", nullptr);
  WNDCLASS leftover = {};
  // DefWindowProc ignores socket notifications, so a window made from this class would never
  // report the link event and the wait below would fail.
  leftover.lpfnWndProc = DefWindowProc;
  leftover.lpszClassName = "WirecoreSocketNotify";
  ASSERT_NE(RegisterClass(&leftover), 0);
  ASSERT_EQ(socket_->Connect(htonl(INADDR_LOOPBACK), ClosedPort()), CONNECT_RESULT_STARTED);
  ASSERT_TRUE(tq::PumpUntil([&] { return !sink_.links.empty(); }));
  EXPECT_EQ(sink_.links, std::vector<INT>{WSAECONNREFUSED});
}

// The sink releases the socket from inside its read event, while calls of that socket are still on
// the stack. After that neither the two waiting replies nor a shut event may reach the sink.
TEST_F(WirecoreSocket, ReleaseInsideItsOwnEventIsSafe) {
  // This reference keeps the code of the library loaded until the pumping is over, whatever
  // Release does, so FreeLibrary comes last.
  HMODULE hModule = LoadLibraryA(WIRECORE_MODULE_NAME);
  ASSERT_NE(hModule, nullptr);
  auto* pCreate = GetExportedProc<ModuleCreateProc>(hModule, "CreateTCPSocket");
  ASSERT_NE(pCreate, nullptr);
  auto* pSocket = static_cast<ITCPSocket*>(pCreate(IID_ITCPSocket, VER_ITCPSocket));
  ASSERT_NE(pSocket, nullptr);
  struct ReleasingSink : CRecordingSocketSink {
    ITCPSocket* socket = nullptr;
    bool OnEventTCPSocketRead(WORD wSocketID, TCP_Command Command, VOID* pData, WORD wDataSize) override {
      CRecordingSocketSink::OnEventTCPSocketRead(wSocketID, Command, pData, wDataSize);
      // The packet is recorded first; from here on the socket must not be used again.
      socket->Release();  // the two replies after this one are not delivered
      return true;
    }
  } releasing;
  releasing.socket = pSocket;
  releasing.onLink = [&](INT error) {
    if (error == 0) pSocket->SendData(1, 1);
  };
  ASSERT_TRUE(pSocket->SetTCPSocketSink(&releasing));
  ASSERT_EQ(pSocket->Connect(htonl(INADDR_LOOPBACK), simulator_.port()), CONNECT_RESULT_STARTED);
  ASSERT_TRUE(tq::PumpUntil([&] { return !releasing.packets.empty(); }));
  // This wait is meant to time out: a second packet within it would mean that a released socket
  // still delivers.
  EXPECT_FALSE(tq::PumpUntil([&] { return releasing.packets.size() > 1; }, 300));
  EXPECT_TRUE(releasing.shuts.empty());
  FreeLibrary(hModule);
}

// The user and password are what the client presents, the proxy pair what the proxy demands. Each
// case expects two results: the error of the link event and the answer of ProxyServerTesting.
struct ProxyCase {
  const char* what;
  tqsim::FakeProxy::Kind kind;
  BYTE type;
  const char* user;
  const char* password;
  const char* proxyUser;
  const char* proxyPassword;
  INT linkError;
  BYTE testResult;
};

// Wrong or missing credentials give WSAEACCES with HTTP and SOCKS 5. SOCKS 4 has no password step,
// so there an unknown user looks like any other refusal and gives WSAECONNREFUSED.
TEST_F(WirecoreSocket, ConnectsThroughEachProxyKind) {
  using Kind = tqsim::FakeProxy::Kind;
  const ProxyCase cases[] = {
      {"HTTP", Kind::Http, PROXY_HTTP, "", "", "", "", 0, PROXY_TEST_SUCCESS},
      {"HTTP with a password", Kind::Http, PROXY_HTTP, "ann", "pw", "ann", "pw", 0, PROXY_TEST_SUCCESS},
      {"HTTP with a wrong password", Kind::Http, PROXY_HTTP, "ann", "no", "ann", "pw", WSAEACCES, PROXY_TEST_AUTH_FAILED},
      {"SOCKS 4", Kind::Socks4, PROXY_SOCKS4, "ann", "", "ann", "", 0, PROXY_TEST_SUCCESS},
      {"SOCKS 4 with another user", Kind::Socks4, PROXY_SOCKS4, "bob", "", "ann", "", WSAECONNREFUSED, PROXY_TEST_REFUSED},
      {"SOCKS 5", Kind::Socks5, PROXY_SOCKS5, "", "", "", "", 0, PROXY_TEST_SUCCESS},
      {"SOCKS 5 with a password", Kind::Socks5, PROXY_SOCKS5, "ann", "pw", "ann", "pw", 0, PROXY_TEST_SUCCESS},
      {"SOCKS 5 with a wrong password", Kind::Socks5, PROXY_SOCKS5, "ann", "no", "ann", "pw", WSAEACCES,
       PROXY_TEST_AUTH_FAILED},
      {"SOCKS 5 asking a password we lack", Kind::Socks5, PROXY_SOCKS5, "", "", "ann", "pw", WSAEACCES,
       PROXY_TEST_AUTH_FAILED},
  };
  ComponentHelper<ITQNetwork> network(IID_ITQNetwork, VER_ITQNetwork, WIRECORE_MODULE_NAME, "CreateTQNetwork");
  ASSERT_TRUE(network.CreateInstance());
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.what);
    tqsim::FakeProxy proxy(c.kind, c.proxyUser, c.proxyPassword);
    tagProxyServer settings = {};
    settings.wProxyPort = proxy.port();
    std::strcpy(settings.szProxyServer, "127.0.0.1");
    std::strcpy(settings.szUserName, c.user);
    std::strcpy(settings.szPassword, c.password);
    EXPECT_EQ(network->ProxyServerTesting(c.type, settings), c.testResult);

    sink_ = CRecordingSocketSink();
    ASSERT_TRUE(socket_->SetProxyServerInfo(c.type, settings));
    ASSERT_EQ(socket_->Connect(htonl(INADDR_LOOPBACK), simulator_.port()), CONNECT_RESULT_STARTED);
    ASSERT_TRUE(tq::PumpUntil([&] { return !sink_.links.empty(); }));
    EXPECT_EQ(sink_.links, std::vector<INT>{c.linkError});
    // A failed attempt leaves nothing open, so there is nothing to send through or to close.
    if (c.linkError != 0) continue;
    // The proxy has seen the port of the simulator, which proves that the connection did not go
    // around it.
    EXPECT_EQ(proxy.lastTargetPort(), simulator_.port());
    ASSERT_TRUE(socket_->SendData(9, 9, const_cast<char*>("via proxy"), 9));
    ASSERT_TRUE(tq::PumpUntil([&] { return !sink_.packets.empty(); }));
    EXPECT_EQ(sink_.packets[0].body, "via proxy");
    // An open connection would make the Connect of the next case answer BUSY.
    socket_->CloseSocket();
  }
  tagProxyServer none = {};
  ASSERT_TRUE(socket_->SetProxyServerInfo(PROXY_NONE, none));
}

// A type of PROXY_NONE or an empty host counts as no proxy, and a closed port as unreachable.
// SetProxyServerInfo turns down an unknown type or a missing host at once, before any connect.
TEST_F(WirecoreSocket, ProxyTestTellsAMissingProxy) {
  ComponentHelper<ITQNetwork> network(IID_ITQNetwork, VER_ITQNetwork, WIRECORE_MODULE_NAME, "CreateTQNetwork");
  ASSERT_TRUE(network.CreateInstance());
  tagProxyServer settings = {};
  settings.wProxyPort = ClosedPort();
  std::strcpy(settings.szProxyServer, "127.0.0.1");
  EXPECT_EQ(network->ProxyServerTesting(PROXY_NONE, settings), PROXY_TEST_NO_PROXY);
  EXPECT_EQ(network->ProxyServerTesting(PROXY_SOCKS5, settings), PROXY_TEST_UNREACHABLE);
  EXPECT_FALSE(socket_->SetProxyServerInfo(9, settings));
  settings.szProxyServer[0] = 0;
  EXPECT_EQ(network->ProxyServerTesting(PROXY_HTTP, settings), PROXY_TEST_NO_PROXY);
  EXPECT_FALSE(socket_->SetProxyServerInfo(PROXY_HTTP, settings));
}

}  // namespace
