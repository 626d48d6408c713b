// Winsock on loopback: WSAAsyncSelect notifications as window messages, connect results with
// Winsock numbers, the connect time-out on the layer's clock, names and addresses.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pf/kernel.h"
#include "pf/user.h"
#include "pump_until.h"

namespace {

constexpr UINT kSocketMessage = WM_USER + 100;

struct Event {
  SOCKET socket;
  WORD event;
  WORD error;
};
std::vector<Event> g_events;
std::string g_read;
int g_readSize = 4096;  // what the window reads at each FD_READ
int g_readError = 0;    // the last failed read's error
int g_readFlags = 0;    // what the window's reads pass to recv

LRESULT CALLBACK SocketProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kSocketMessage) return DefWindowProc(hwnd, msg, wParam, lParam);
  SOCKET s = static_cast<SOCKET>(wParam);
  g_events.push_back({s, WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
  if (WSAGETSELECTEVENT(lParam) == FD_READ) {
    char buffer[4096];
    int n = recv(s, buffer, std::min<int>(g_readSize, sizeof(buffer)), g_readFlags);
    if (n > 0) g_read.append(buffer, static_cast<size_t>(n));
    if (n < 0) g_readError = WSAGetLastError();
  }
  return 0;
}

sockaddr_in loopback(USHORT port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  return a;
}

class Sockets : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_read.clear();
    g_readSize = 4096;
    g_readError = 0;
    g_readFlags = 0;
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = SocketProc;
    wc.lpszClassName = "TqSockets";
    RegisterClass(&wc);
    hwnd_ = CreateWindowEx(0, "TqSockets", "", WS_CHILD, 0, 0, 0, 0, GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    WSACleanup();
  }

  // A listening socket on 127.0.0.1 and its port.
  SOCKET listener(USHORT* port, int backlog = 5) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(0);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    EXPECT_EQ(listen(s, backlog), 0);
    int length = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin_port);
    return s;
  }

  SOCKET asyncConnect(USHORT port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(WSAAsyncSelect(s, hwnd_, kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
    sockaddr_in a = loopback(port);
    int r = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    if (r == SOCKET_ERROR) {
      EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    return s;
  }

  // Pumps until `count` notifications came.
  static bool pumpForEvents(size_t count) {
    return tq::PumpUntil([count] { return g_events.size() >= count; });
  }

  // A client connected to a listener (its FD_CONNECT and FD_WRITE taken), and the accepted peer.
  void connectedPair(SOCKET* server, SOCKET* client, SOCKET* peer) {
    USHORT port = 0;
    *server = listener(&port);
    *client = asyncConnect(port);
    ASSERT_TRUE(pumpForEvents(2));
    *peer = accept(*server, nullptr, nullptr);
    ASSERT_NE(*peer, INVALID_SOCKET);
  }

  std::vector<WORD> events() const {
    std::vector<WORD> out;
    for (const auto& e : g_events) out.push_back(e.event);
    return out;
  }

  HWND hwnd_ = nullptr;
};

TEST_F(Sockets, ConnectWriteReadAndCloseArriveAsMessages) {
  USHORT port = 0;
  SOCKET server = listener(&port);
  SOCKET client = asyncConnect(port);
  ASSERT_TRUE(pumpForEvents(2));
  EXPECT_EQ(events(), (std::vector<WORD>{FD_CONNECT, FD_WRITE}));
  EXPECT_EQ(g_events[0].error, 0);
  EXPECT_EQ(g_events[0].socket, client);
  SOCKET peer = accept(server, nullptr, nullptr);
  ASSERT_NE(peer, INVALID_SOCKET);
  EXPECT_EQ(send(client, "ping", 4, 0), 4);
  char buffer[8] = {};
  EXPECT_EQ(recv(peer, buffer, sizeof(buffer), 0), 4);
  EXPECT_STREQ(buffer, "ping");
  EXPECT_EQ(send(peer, "hello", 5, 0), 5);
  ASSERT_TRUE(pumpForEvents(3));
  EXPECT_EQ(g_events[2].event, FD_READ);
  EXPECT_EQ(g_read, "hello");
  closesocket(peer);
  ASSERT_TRUE(pumpForEvents(4));
  EXPECT_EQ(g_events.back().event, FD_CLOSE);
  EXPECT_EQ(g_events.back().error, 0);
  pf::pumpUntilIdle();
  EXPECT_EQ(g_events.size(), 4u);  // one close, no more reads after it
  closesocket(client);
  closesocket(server);
}

// A read that leaves data behind brings the next FD_READ at once; the read that empties the
// socket brings none until more data comes.
TEST_F(Sockets, ReadsThatLeaveDataBringTheNextReadNotification) {
  SOCKET server = INVALID_SOCKET, client = INVALID_SOCKET, peer = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(connectedPair(&server, &client, &peer));
  g_readSize = 3;
  ASSERT_EQ(send(peer, "0123456789", 10, 0), 10);
  ASSERT_TRUE(pumpForEvents(6));
  pf::pumpUntilIdle();
  EXPECT_EQ(g_read, "0123456789");
  EXPECT_EQ(events(), (std::vector<WORD>{FD_CONNECT, FD_WRITE, FD_READ, FD_READ, FD_READ, FD_READ}));
  ASSERT_EQ(send(peer, "ab", 2, 0), 2);
  ASSERT_TRUE(pumpForEvents(7));
  pf::pumpUntilIdle();
  EXPECT_EQ(g_read, "0123456789ab");
  EXPECT_EQ(g_events.size(), 7u);
  closesocket(peer);
  ASSERT_TRUE(pumpForEvents(8));
  EXPECT_EQ(g_events.back().event, FD_CLOSE);
  closesocket(client);
  closesocket(server);
}

// A peeking read that comes short of its buffer still leaves the data, so the next FD_READ
// comes at once; the read that takes it brings no more.
TEST_F(Sockets, APeekingShortReadBringsTheNextReadNotification) {
  SOCKET server = INVALID_SOCKET, client = INVALID_SOCKET, peer = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(connectedPair(&server, &client, &peer));
  g_readFlags = MSG_PEEK;
  ASSERT_EQ(send(peer, "xy", 2, 0), 2);
  ASSERT_TRUE(pumpForEvents(4));
  g_readFlags = 0;
  g_read.clear();
  ASSERT_TRUE(pumpForEvents(5));
  pf::pumpUntilIdle();
  EXPECT_EQ(g_read, "xy");
  const size_t events = g_events.size();
  for (int i = 0; i < 3; ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    pf::pumpUntilIdle();
  }
  EXPECT_EQ(g_events.size(), events);
  closesocket(peer);
  closesocket(client);
  closesocket(server);
}

// A socket closed while its FD_READ waits in the queue: the notification already posted still
// arrives and its read fails; nothing more comes for that number.
TEST_F(Sockets, ASocketClosedWithItsNotificationPendingGetsNoMore) {
  SOCKET server = INVALID_SOCKET, client = INVALID_SOCKET, peer = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(connectedPair(&server, &client, &peer));
  g_readSize = 2;
  ASSERT_EQ(send(peer, "abcdef", 6, 0), 6);
  MSG first{};
  for (int i = 0; i < 500 && !PeekMessage(&first, hwnd_, kSocketMessage, kSocketMessage, PM_REMOVE); ++i)
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  ASSERT_EQ(first.message, kSocketMessage);
  DispatchMessage(&first);  // the read leaves data: the next FD_READ is queued
  MSG pending{};
  ASSERT_TRUE(PeekMessage(&pending, hwnd_, kSocketMessage, kSocketMessage, PM_NOREMOVE));
  closesocket(client);
  closesocket(peer);
  pf::pumpUntilIdle();
  for (int i = 0; i < 5; ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    pf::pumpUntilIdle();
  }
  EXPECT_EQ(events(), (std::vector<WORD>{FD_CONNECT, FD_WRITE, FD_READ, FD_READ}));
  EXPECT_EQ(g_read, "ab");
  EXPECT_NE(g_readError, 0);
  closesocket(server);
}

TEST_F(Sockets, ARefusedConnectReports10061) {
  USHORT port = 0;
  SOCKET probe = listener(&port);
  closesocket(probe);  // nothing listens on that port any more
  SOCKET client = asyncConnect(port);
  ASSERT_TRUE(pumpForEvents(1));
  EXPECT_EQ(g_events[0].event, FD_CONNECT);
  EXPECT_EQ(g_events[0].error, WSAECONNREFUSED);
  closesocket(client);
  // A blocking connect reports the same number through WSAGetLastError.
  SOCKET blocking = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  EXPECT_EQ(connect(blocking, reinterpret_cast<sockaddr*>(&a), sizeof(a)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  closesocket(blocking);
}

TEST_F(Sockets, AConnectNobodyAnswersTimesOutOnTheLayersClock) {
  USHORT port = 0;
  SOCKET server = listener(&port, 0);
  SOCKET filler = socket(AF_INET, SOCK_STREAM, 0);  // takes the only place in the backlog
  sockaddr_in a = loopback(port);
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  SOCKET client = asyncConnect(port);
  pf::pumpUntilIdle();
  EXPECT_TRUE(g_events.empty());
  pf::advanceClock(21000);
  ASSERT_TRUE(pumpForEvents(1));
  EXPECT_EQ(g_events[0].event, FD_CONNECT);
  EXPECT_EQ(g_events[0].error, WSAETIMEDOUT);
  closesocket(client);
  closesocket(filler);
  closesocket(server);
}

// A socket closed while its poll results wait to be applied, and its number taken by a new
// socket: the old socket's completed connect must not be reported for the new one, whose
// connect nobody answers, so that the only notification is the new one's time-out.
TEST_F(Sockets, PollResultsOfAClosedSocketDoNotReachTheSocketTakingItsNumber) {
  USHORT openPort = 0;
  SOCKET open = listener(&openPort);
  USHORT fullPort = 0;
  SOCKET full = listener(&fullPort, 0);
  SOCKET filler = socket(AF_INET, SOCK_STREAM, 0);  // takes the only place in the backlog
  sockaddr_in fullAddress = loopback(fullPort);
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&fullAddress), sizeof(fullAddress)), 0);

  struct Swap {
    SOCKET old = INVALID_SOCKET;
    SOCKET taken = INVALID_SOCKET;
    HWND hwnd = nullptr;
    sockaddr_in target{};
    std::atomic<bool> acted{false};
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  };
  auto swap = std::make_shared<Swap>();
  swap->hwnd = hwnd_;
  swap->target = fullAddress;
  SOCKET first = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  swap->old = first;
  pf::setSocketPollHook([swap](const std::vector<UINT_PTR>& ready) {
    if (swap->acted || std::find(ready.begin(), ready.end(), swap->old) == ready.end()) return;
    swap->acted = true;
    closesocket(swap->old);
    std::vector<SOCKET> lower;  // free numbers below the old one are taken first
    for (SOCKET s = socket(AF_INET, SOCK_STREAM, 0); s != INVALID_SOCKET; s = socket(AF_INET, SOCK_STREAM, 0)) {
      if (s == swap->old) {
        swap->taken = s;
        break;
      }
      lower.push_back(s);
    }
    for (SOCKET s : lower) closesocket(s);
    WSAAsyncSelect(swap->taken, swap->hwnd, kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE);
    connect(swap->taken, reinterpret_cast<const sockaddr*>(&swap->target), sizeof(swap->target));
    SetEvent(swap->done);
  });
  ASSERT_EQ(WSAAsyncSelect(first, hwnd_, kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
  sockaddr_in openAddress = loopback(openPort);
  ASSERT_EQ(connect(first, reinterpret_cast<sockaddr*>(&openAddress), sizeof(openAddress)), SOCKET_ERROR);
  ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(WaitForSingleObject(swap->done, 10000), WAIT_OBJECT_0);
  pf::setSocketPollHook({});
  ASSERT_EQ(swap->taken, first);

  pf::advanceClock(21000);
  ASSERT_TRUE(pumpForEvents(1));
  pf::pumpUntilIdle();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].socket, swap->taken);
  EXPECT_EQ(g_events[0].event, FD_CONNECT);
  EXPECT_EQ(g_events[0].error, WSAETIMEDOUT);
  closesocket(swap->taken);
  CloseHandle(swap->done);
  closesocket(filler);
  closesocket(full);
  closesocket(open);
}

TEST_F(Sockets, AcceptNotificationsAndAcceptedSocketsReportToTheSameWindow) {
  USHORT port = 0;
  SOCKET server = listener(&port);
  ASSERT_EQ(WSAAsyncSelect(server, hwnd_, kSocketMessage, FD_ACCEPT | FD_READ | FD_CLOSE), 0);
  SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_TRUE(pumpForEvents(1));
  EXPECT_EQ(g_events[0].event, FD_ACCEPT);
  sockaddr_in from{};
  int length = sizeof(from);
  SOCKET peer = accept(server, reinterpret_cast<sockaddr*>(&from), &length);
  ASSERT_NE(peer, INVALID_SOCKET);
  EXPECT_STREQ(inet_ntoa(from.sin_addr), "127.0.0.1");
  EXPECT_EQ(send(client, "abc", 3, 0), 3);
  ASSERT_TRUE(pumpForEvents(2));
  EXPECT_EQ(g_events[1].socket, peer);
  EXPECT_EQ(g_events[1].event, FD_READ);
  EXPECT_EQ(g_read, "abc");
  closesocket(peer);
  closesocket(client);
  closesocket(server);
}

// A window on a thread of its own that records the notifications it gets, with the thread
// that handled each, and reads what FD_READ announces.
class WindowThread {
 public:
  struct Seen {
    WORD event;
    WORD error;
    DWORD thread;
  };

  WindowThread() {
    thread_ = std::thread([this] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "TqSocketsThread";
      RegisterClass(&wc);
      HWND hwnd = CreateWindowEx(0, "TqSocketsThread", "", WS_CHILD, 0, 0, 0, 0, GetDesktopWindow(), nullptr,
                                 nullptr, nullptr);
      SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      threadId_ = GetCurrentThreadId();
      hwnd_ = hwnd;
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
      DestroyWindow(hwnd);
    });
    while (!hwnd_) Sleep(1);
  }
  ~WindowThread() {
    PostThreadMessage(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

  HWND hwnd() const { return hwnd_; }
  DWORD threadId() const { return threadId_; }
  // Waits up to ten seconds for `count` notifications.
  std::vector<Seen> waitFor(size_t count) {
    for (int i = 0; i < 10000; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (seen_.size() >= count) return seen_;
      }
      Sleep(1);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  std::string read() {
    std::lock_guard<std::mutex> lock(mutex_);
    return read_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (msg != kSocketMessage || !self) return DefWindowProc(hwnd, msg, wParam, lParam);
    char buffer[64];
    int n = WSAGETSELECTEVENT(lParam) == FD_READ ? recv(static_cast<SOCKET>(wParam), buffer, sizeof(buffer), 0) : 0;
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->seen_.push_back({WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam), GetCurrentThreadId()});
    if (n > 0) self->read_.append(buffer, static_cast<size_t>(n));
    return 0;
  }

  std::thread thread_;
  std::atomic<HWND> hwnd_{nullptr};
  std::atomic<DWORD> threadId_{0};
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::string read_;
};

// The thread of a socket's window finds its sockets ready in its own wait and posts their
// notifications itself: the poll runs on that thread, not on the one that asked to watch.
TEST_F(Sockets, AWindowsOwnThreadPollsItsSocketsAndGetsTheirNotificationsInOrder) {
  WindowThread window;
  std::mutex pollersMutex;
  std::vector<DWORD> pollers;
  pf::setSocketPollHook([&](const std::vector<UINT_PTR>&) {
    std::lock_guard<std::mutex> lock(pollersMutex);
    pollers.push_back(GetCurrentThreadId());
  });
  USHORT port = 0;
  SOCKET server = listener(&port);
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(WSAAsyncSelect(client, window.hwnd(), kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
  sockaddr_in a = loopback(port);
  connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ASSERT_EQ(window.waitFor(2).size(), 2u);
  SOCKET peer = accept(server, nullptr, nullptr);
  ASSERT_NE(peer, INVALID_SOCKET);
  ASSERT_EQ(send(peer, "ping", 4, 0), 4);
  ASSERT_EQ(window.waitFor(3).size(), 3u);
  closesocket(peer);
  const auto seen = window.waitFor(4);
  pf::setSocketPollHook({});
  ASSERT_EQ(seen.size(), 4u);
  const WORD expected[] = {FD_CONNECT, FD_WRITE, FD_READ, FD_CLOSE};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].event, expected[i]) << i;
    EXPECT_EQ(seen[i].error, 0) << i;
    EXPECT_EQ(seen[i].thread, window.threadId()) << i;
  }
  EXPECT_EQ(window.read(), "ping");
  std::lock_guard<std::mutex> lock(pollersMutex);
  ASSERT_FALSE(pollers.empty());
  for (DWORD poller : pollers) EXPECT_EQ(poller, window.threadId());
  closesocket(client);
  closesocket(server);
}

// A connect nobody answers fails on the layer's clock while its window's thread sleeps in
// GetMessage with nothing else to wake it.
TEST_F(Sockets, AConnectDeadlineEndsTheWaitOfItsWindowsThread) {
  WindowThread window;
  USHORT port = 0;
  SOCKET server = listener(&port, 0);
  SOCKET filler = socket(AF_INET, SOCK_STREAM, 0);  // takes the only place in the backlog
  sockaddr_in a = loopback(port);
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(WSAAsyncSelect(client, window.hwnd(), kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
  connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  Sleep(100);
  EXPECT_TRUE(window.waitFor(0).empty());
  pf::advanceClock(21000);
  const auto seen = window.waitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, FD_CONNECT);
  EXPECT_EQ(seen[0].error, WSAETIMEDOUT);
  EXPECT_EQ(seen[0].thread, window.threadId());
  closesocket(client);
  closesocket(filler);
  closesocket(server);
}

TEST_F(Sockets, AddressesAndNames) {
  struct Case {
    const char* text;
    ULONG expected;
  } cases[] = {{"127.0.0.1", htonl(0x7f000001)}, {"10.1.2.3", htonl(0x0a010203)}, {"1.2.3", htonl(0x01020003)},
               {"256.1.1.1", INADDR_NONE},       {"1.2.3.4.5", INADDR_NONE},       {"abc", INADDR_NONE},
               {"", INADDR_NONE}};
  for (const Case& c : cases) EXPECT_EQ(inet_addr(c.text), c.expected) << c.text;
  hostent* h = gethostbyname("localhost");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_length, 4);
  in_addr first{};
  std::memcpy(&first, h->h_addr, 4);
  EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
  EXPECT_EQ(gethostbyname(""), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  char name[256];
  EXPECT_EQ(gethostname(name, static_cast<int>(sizeof(name))), 0);
  EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

}  // namespace
