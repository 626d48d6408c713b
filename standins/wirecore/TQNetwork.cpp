/*
 * Answers address questions and tests a proxy with blocking calls, each under its own Winsock
 * session. The test resolves the proxy's name, connects, sends the first handshake bytes, then
 * passes received data to ProxyHandshake and its replies back until the handshake leaves its
 * waiting state. The socket is non-blocking underneath, and the waits take their limit from one
 * start tick, so the steps share a single time budget. The handshake's final state, or the step
 * that failed, decides the result code.
 */
#include "TQNetwork.h"

#include "HostAddress.h"
#include "ProxyHandshake.h"

#include <winsock2.h>

#include <vector>

namespace {

// Winsock started for the length of one call.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data = {};
    m_bStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (m_bStarted) WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

 private:
  bool m_bStarted = false;
};

class ScopedSocket {
 public:
  ScopedSocket() : m_hSocket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
  ~ScopedSocket() {
    if (m_hSocket != INVALID_SOCKET) closesocket(m_hSocket);
  }
  ScopedSocket(const ScopedSocket&) = delete;
  ScopedSocket& operator=(const ScopedSocket&) = delete;
  SOCKET get() const { return m_hSocket; }

 private:
  SOCKET m_hSocket;
};

// Milliseconds left of a test that started at dwStart, 0 when the time is up.
DWORD TimeLeft(DWORD dwStart, DWORD dwTimeout) {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives
  // 0x200, or 512 ms, and a limit of 10000 leaves 9488.
  DWORD dwSpent = GetTickCount() - dwStart;
  return dwSpent >= dwTimeout ? 0 : dwTimeout - dwSpent;
}

bool WaitFor(SOCKET hSocket, bool bWrite, DWORD dwMilliseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<int>(hSocket), &set);
  // 1500 ms become 1 s and 500000 microseconds; 0 ms makes select look once without waiting.
  timeval timeout = {static_cast<long>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000};
  int result = select(0, bWrite ? nullptr : &set, bWrite ? &set : nullptr, nullptr, &timeout);
  // Both a timeout and a select error give false.
  return result == 1;
}

bool ConnectWithin(SOCKET hSocket, DWORD dwAddress, WORD wPort, DWORD dwStart, DWORD dwTimeout) {
  // The socket stays non-blocking after this, which SendWithin and the receive loop of the proxy
  // test rely on.
  u_long nonBlocking = 1;
  if (ioctlsocket(hSocket, FIONBIO, &nonBlocking) != 0) return false;
  SOCKADDR_IN address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(wPort);
  address.sin_addr.s_addr = dwAddress;
  if (connect(hSocket, reinterpret_cast<const SOCKADDR*>(&address), sizeof(address)) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
  if (!WaitFor(hSocket, true, TimeLeft(dwStart, dwTimeout))) return false;
  // Writability alone is not taken as proof of a connection; the pending error must read zero as
  // well.
  int nError = 0;
  int nLength = sizeof(nError);
  return getsockopt(hSocket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&nError), &nLength) == 0 && nError == 0;
}

bool SendWithin(SOCKET hSocket, const std::vector<uint8_t>& data, DWORD dwStart, DWORD dwTimeout) {
  size_t sent = 0;
  while (sent < data.size()) {
    int result = send(hSocket, reinterpret_cast<const char*>(data.data() + sent), static_cast<int>(data.size() - sent), 0);
    if (result > 0) {
      sent += static_cast<size_t>(result);
      continue;
    }
    // A full send buffer is waited out within the time left; another error, or no time left, fails
    // the send.
    if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitFor(hSocket, true, TimeLeft(dwStart, dwTimeout))) return false;
  }
  return true;
}

BYTE TestResult(wirecore::ProxyHandshake::State state) {
  using State = wirecore::ProxyHandshake::State;
  switch (state) {
    case State::Open: return PROXY_TEST_SUCCESS;
    case State::AuthFailed: return PROXY_TEST_AUTH_FAILED;
    default: return PROXY_TEST_REFUSED;
  }
}

}  // namespace

void* CTQNetwork::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(ITQNetwork, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(ITQNetwork, Guid, dwQueryVer);
  return nullptr;
}

DWORD CTQNetwork::ConversionAddr(LPCSTR pszAddress) {
  WinsockSession session;
  return ResolveIPv4Address(pszAddress);
}

DWORD CTQNetwork::GetLocalNetworkIP() {
  // gethostname fails unless Winsock is started.
  WinsockSession session;
  char szHostName[256] = "";
  if (gethostname(szHostName, sizeof(szHostName)) != 0) return INADDR_NONE;
  return ResolveIPv4Address(szHostName);
}

BYTE CTQNetwork::ProxyServerTesting(BYTE cbProxyType, const tagProxyServer& ProxyServer) {
  if (cbProxyType == PROXY_NONE || cbProxyType > PROXY_SOCKS5) return PROXY_TEST_NO_PROXY;
  tagProxyServer proxy = ProxyServer;
  proxy.szProxyServer[sizeof(proxy.szProxyServer) - 1] = 0;
  if (proxy.szProxyServer[0] == 0 || proxy.wProxyPort == 0) return PROXY_TEST_NO_PROXY;
  // Declared before the socket and so destroyed after it: closesocket must run before WSACleanup.
  WinsockSession session;
  // The clock starts before the name lookup, so a slow lookup shortens the time left for the steps
  // after it.
  DWORD dwStart = GetTickCount();
  DWORD dwProxyIP = ResolveIPv4Address(proxy.szProxyServer);
  if (dwProxyIP == INADDR_NONE) return PROXY_TEST_UNREACHABLE;
  ScopedSocket connection;
  if (connection.get() == INVALID_SOCKET) return PROXY_TEST_UNREACHABLE;
  if (!ConnectWithin(connection.get(), dwProxyIP, proxy.wProxyPort, dwStart, m_dwTimeout)) return PROXY_TEST_UNREACHABLE;

  wirecore::ProxyHandshake handshake(cbProxyType, proxy, dwProxyIP, proxy.wProxyPort);
  if (!SendWithin(connection.get(), handshake.start(), dwStart, m_dwTimeout)) return PROXY_TEST_REFUSED;
  std::vector<uint8_t> reply;
  uint8_t buffer[1024];
  while (handshake.state() == wirecore::ProxyHandshake::State::Waiting) {
    // Silence until the time is up counts as unreachable, even though the connection was made; a
    // proxy that closes the connection instead counts as refusing.
    if (!WaitFor(connection.get(), false, TimeLeft(dwStart, m_dwTimeout))) return PROXY_TEST_UNREACHABLE;
    int result = recv(connection.get(), reinterpret_cast<char*>(buffer), sizeof(buffer), 0);
    if (result <= 0) {
      if (result < 0 && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return PROXY_TEST_REFUSED;
    }
    size_t consumed = 0;
    handshake.receive(buffer, static_cast<size_t>(result), consumed, reply);
    if (!reply.empty() && !SendWithin(connection.get(), reply, dwStart, m_dwTimeout)) return PROXY_TEST_REFUSED;
  }
  return TestResult(handshake.state());
}

DECLARE_CREATE_MODULE(TQNetwork, CTQNetwork)
