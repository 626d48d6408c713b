/*
 * Runs a framed TCP connection on Winsock's window messages. Connect opens a socket and a
 * message-only window, NotifyWndProc hands each notice to a handler, and the status moves from
 * idle through connect, and through proxy when one is set, to connected. Received bytes go to the
 * proxy handshake first, then through the frame reader to the sink; outgoing frames wait in a
 * buffer until Winsock takes them. CloseConnection leads back to idle and raises the generation,
 * which tells handlers whether their connection survived a sink call. The thread that calls
 * Connect must pump messages.
 */
#include "TCPSocket.h"

#include "HostAddress.h"

#include <algorithm>

namespace {

constexpr UINT WM_SOCKET_NOTIFY = WM_USER + 100;
constexpr UINT WM_SOCKET_FAILED = WM_USER + 101;
constexpr char kNotifyClass[] = "WirecoreSocketNotify";
constexpr size_t kSendBufferMax = 1 << 20;  // a peer that reads nothing for this long is dropped
constexpr int kReadChunk = 16384;

// A class of that name whose procedure is not this copy's was left by an earlier load of the
// library (class names outlive a library's code), so it is put back with this copy's.
bool RegisterNotifyClass() {
  WNDCLASS existing = {};
  if (GetClassInfo(nullptr, kNotifyClass, &existing)) {
    if (existing.lpfnWndProc == CTCPSocket::NotifyWndProc) return true;
    if (!UnregisterClass(kNotifyClass, existing.hInstance)) return false;
  }
  WNDCLASS windowClass = {};
  windowClass.lpfnWndProc = CTCPSocket::NotifyWndProc;
  windowClass.lpszClassName = kNotifyClass;
  return RegisterClass(&windowClass) != 0;
}

}  // namespace

CTCPSocket::CTCPSocket() {
  WSADATA data = {};
  // WSAStartup is counted per process, so its success is remembered and the destructor makes the
  // matching WSACleanup call.
  m_bWinsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CTCPSocket::~CTCPSocket() {
  m_pSink = nullptr;
  CloseConnection(0);
  if (m_bWinsockStarted) WSACleanup();
}

void CTCPSocket::Release() {
  if (m_nDispatchDepth > 0) {
    // Called from inside one of our own sink calls: finish once that call has returned.
    m_pSink = nullptr;
    CloseConnection(0);
    // The sink call on the stack still uses this object, so NotifyWndProc or CloseSocket deletes
    // it when the dispatch depth is back at zero.
    m_bReleasePending = true;
    return;
  }
  delete this;
}

void* CTCPSocket::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(ITCPSocket, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(ITCPSocket, Guid, dwQueryVer);
  return nullptr;
}

bool CTCPSocket::SetTCPSocketSink(IUnknownEx* pIUnknownEx) {
  m_pSink = QuerySinkInterface<ITCPSocketSink>(pIUnknownEx, IID_ITCPSocketSink, VER_ITCPSocketSink);
  return pIUnknownEx == nullptr || m_pSink != nullptr;
}

void* CTCPSocket::GetTCPSocketSink(const GUID& Guid, DWORD dwQueryVer) {
  return m_pSink ? m_pSink->QueryInterface(Guid, dwQueryVer) : nullptr;
}

bool CTCPSocket::SetProxyServerInfo(BYTE cbProxyType, const tagProxyServer& ProxyServer) {
  if (m_cbSocketStatus != SOCKET_STATUS_IDLE || cbProxyType > PROXY_SOCKS5) return false;
  if (cbProxyType != PROXY_NONE && (ProxyServer.szProxyServer[0] == 0 || ProxyServer.wProxyPort == 0)) return false;
  m_cbProxyType = cbProxyType;
  m_ProxyServer = ProxyServer;
  // The caller's arrays may lack an end mark, so the last byte of each is forced to zero; a text
  // that fills its array loses its last character.
  m_ProxyServer.szUserName[sizeof(m_ProxyServer.szUserName) - 1] = 0;
  m_ProxyServer.szPassword[sizeof(m_ProxyServer.szPassword) - 1] = 0;
  m_ProxyServer.szProxyServer[sizeof(m_ProxyServer.szProxyServer) - 1] = 0;
  return true;
}

void CTCPSocket::CloseSocket() {
  CloseConnection(ITCPSocketSink::SHUT_REASON_NORMAL);
  // The sink may call Release while it is told of the shut; the deletion left pending is done
  // here, once no sink call is running.
  if (m_nDispatchDepth == 0 && m_bReleasePending) delete this;
}

BYTE CTCPSocket::Connect(LPCSTR pszServerIP, WORD wPort) {
  return Connect(ResolveIPv4Address(pszServerIP), wPort);
}

// CONNECT_RESULT_STARTED means only that the attempt runs; its outcome reaches the sink later
// through ReportLink. The address is in network order and the port in host order.
BYTE CTCPSocket::Connect(DWORD dwServerIP, WORD wPort) {
  if (m_cbSocketStatus != SOCKET_STATUS_IDLE) return CONNECT_RESULT_BUSY;
  if (dwServerIP == INADDR_NONE || dwServerIP == INADDR_ANY || wPort == 0) return CONNECT_RESULT_NO_ADDRESS;
  DWORD dwPeerIP = dwServerIP;
  WORD wPeerPort = wPort;
  m_pHandshake.reset();
  if (m_cbProxyType != PROXY_NONE) {
    dwPeerIP = ResolveIPv4Address(m_ProxyServer.szProxyServer);
    wPeerPort = m_ProxyServer.wProxyPort;
    if (dwPeerIP == INADDR_NONE) return CONNECT_RESULT_NO_ADDRESS;
    m_pHandshake = std::make_unique<wirecore::ProxyHandshake>(m_cbProxyType, m_ProxyServer, dwServerIP, wPort);
  }
  if (!RegisterNotifyClass()) return CONNECT_RESULT_FAILED;
  m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_hSocket == INVALID_SOCKET) return CONNECT_RESULT_FAILED;
  m_hNotifyWnd = CreateWindowEx(0, kNotifyClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (m_hNotifyWnd == nullptr) {
    CloseConnection(0);
    return CONNECT_RESULT_FAILED;
  }
  // The pointer is stored before notices are switched on, since NotifyWndProc drops messages of a
  // window without one.
  SetWindowLongPtr(m_hNotifyWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // WSAAsyncSelect also makes the socket non-blocking, so the connect below normally returns at
  // once with WSAEWOULDBLOCK.
  if (WSAAsyncSelect(m_hSocket, m_hNotifyWnd, WM_SOCKET_NOTIFY, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    CloseConnection(0);
    return CONNECT_RESULT_FAILED;
  }
  int nNoDelay = 1;
  setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&nNoDelay), sizeof(nNoDelay));
  SOCKADDR_IN address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(wPeerPort);
  address.sin_addr.s_addr = dwPeerIP;
  m_cbSocketStatus = SOCKET_STATUS_CONNECT;
  if (connect(m_hSocket, reinterpret_cast<const SOCKADDR*>(&address), sizeof(address)) == SOCKET_ERROR) {
    int nError = WSAGetLastError();
    // An error known at once still reaches the sink as the outcome of the attempt, as every
    // other outcome does, after Connect has returned.
    if (nError != WSAEWOULDBLOCK) PostMessage(m_hNotifyWnd, WM_SOCKET_NOTIFY, m_hSocket, WSAMAKESELECTREPLY(FD_CONNECT, nError));
  }
  return CONNECT_RESULT_STARTED;
}

bool CTCPSocket::SendData(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize) {
  return QueueFrame(wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool CTCPSocket::SendData(WORD wMainCmdID, WORD wSubCmdID) { return QueueFrame(wMainCmdID, wSubCmdID, nullptr, 0); }

// True means the frame was sent or is waiting in the buffer, not that the peer has it.
bool CTCPSocket::QueueFrame(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) {
  if (m_cbSocketStatus != SOCKET_STATUS_CONNECTED) {
    SetLastError(WSAENOTCONN);
    return false;
  }
  // Room is checked for the largest frame, 8 + 16368 = 16376 bytes, whatever this one's size: with
  // more than 1048576 - 16376 = 1032200 bytes waiting, the send is refused and the connection is
  // broken off.
  if (m_SendBuffer.size() + wirecore::kFrameMax > kSendBufferMax) {
    SetLastError(WSAENOBUFS);
    FailLater();
    return false;
  }
  if (!wirecore::appendFrame(m_SendBuffer, wMainCmdID, wSubCmdID, pData, wDataSize)) {
    SetLastError(WSAEMSGSIZE);
    return false;
  }
  m_dwSendTick = GetTickCount();
  return FlushSendBuffer();
}

// Sends from the front of the buffer and cuts off what went in one step at the end. With 30000
// bytes waiting and 12000 taken before WSAEWOULDBLOCK, 18000 stay, in order, for the next FD_WRITE
// or the next send.
bool CTCPSocket::FlushSendBuffer() {
  size_t sent = 0;
  while (sent < m_SendBuffer.size()) {
    int chunk = static_cast<int>(std::min<size_t>(m_SendBuffer.size() - sent, 0x10000));
    int result = send(m_hSocket, reinterpret_cast<const char*>(m_SendBuffer.data() + sent), chunk, 0);
    if (result == SOCKET_ERROR) {
      int nError = WSAGetLastError();
      if (nError == WSAEWOULDBLOCK) break;  // the rest goes when FD_WRITE says there is room
      m_SendBuffer.clear();
      SetLastError(nError);
      FailLater();
      return false;
    }
    sent += static_cast<size_t>(result);
  }
  m_SendBuffer.erase(m_SendBuffer.begin(), m_SendBuffer.begin() + static_cast<std::ptrdiff_t>(sent));
  return true;
}

// A write failed inside a caller's send: the break is reported from the window, not from
// inside the caller's call.
void CTCPSocket::FailLater() { PostMessage(m_hNotifyWnd, WM_SOCKET_FAILED, m_hSocket, 0); }

LRESULT CALLBACK CTCPSocket::NotifyWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg != WM_SOCKET_NOTIFY && uMsg != WM_SOCKET_FAILED) return DefWindowProc(hWnd, uMsg, wParam, lParam);
  auto* pSocket = reinterpret_cast<CTCPSocket*>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
  // A notice counts only if window and socket handle both belong to the current connection, so one
  // left from a closed connection is ignored.
  if (pSocket == nullptr || pSocket->m_hNotifyWnd != hWnd || pSocket->m_hSocket != wParam) return 0;
  if (uMsg == WM_SOCKET_FAILED) {
    pSocket->CloseConnection(ITCPSocketSink::SHUT_REASON_BROKEN);
  } else {
    pSocket->OnSocketNotify(WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
  }
  // A handler may have released the object during a sink call. If a sink call further up the stack
  // is pumping messages, the depth is above zero and the deletion waits for the outer call.
  if (pSocket->m_nDispatchDepth == 0 && pSocket->m_bReleasePending) delete pSocket;
  return 0;
}

void CTCPSocket::OnSocketNotify(WORD wEvent, WORD wError) {
  switch (wEvent) {
    case FD_CONNECT: OnSocketConnect(wError); break;
    case FD_READ: OnSocketRead(); break;
    case FD_WRITE:
      if (m_cbSocketStatus == SOCKET_STATUS_CONNECTED && !FlushSendBuffer()) CloseConnection(ITCPSocketSink::SHUT_REASON_BROKEN);
      break;
    case FD_CLOSE: {
      // Data that arrived before the close is read first; its handlers may close or connect anew.
      DWORD dwGeneration = m_dwGeneration;
      if (wError == 0) OnSocketRead();
      // An unchanged generation shows that the read did not already close the connection; without
      // the test, a connection newly begun by a handler would be torn down.
      if (dwGeneration == m_dwGeneration) OnSocketClose(wError);
      break;
    }
    default: break;
  }
}

void CTCPSocket::OnSocketConnect(int nError) {
  if (m_cbSocketStatus != SOCKET_STATUS_CONNECT) return;
  if (nError != 0) {
    // Closing comes before the report, so the sink finds the socket idle and may call Connect
    // again from inside the callback.
    CloseConnection(0);
    ReportLink(nError);
    return;
  }
  if (!m_pHandshake) {
    m_cbSocketStatus = SOCKET_STATUS_CONNECTED;
    ReportLink(0);
    return;
  }
  m_cbSocketStatus = SOCKET_STATUS_PROXY;
  std::vector<uint8_t> request = m_pHandshake->start();
  if (send(m_hSocket, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size())) {
    CloseConnection(0);
    ReportLink(WSAECONNRESET);
  }
}

void CTCPSocket::OnSocketRead() {
  BYTE buffer[kReadChunk];
  DWORD dwGeneration = m_dwGeneration;
  // Reads until recv would block. A sink call may close this connection and open another, whose
  // handle is then in m_hSocket; the generation ends the loop before that one's data is read here.
  while (dwGeneration == m_dwGeneration && m_hSocket != INVALID_SOCKET) {
    int result = recv(m_hSocket, reinterpret_cast<char*>(buffer), sizeof(buffer), 0);
    if (result == SOCKET_ERROR) {
      int nError = WSAGetLastError();
      if (nError != WSAEWOULDBLOCK) OnSocketClose(nError);
      return;
    }
    if (result == 0) {
      OnSocketClose(0);
      return;
    }
    m_dwRecvTick = GetTickCount();
    if (m_cbSocketStatus == SOCKET_STATUS_PROXY) {
      OnProxyData(buffer, static_cast<size_t>(result));
    } else {
      m_FrameReader.append(buffer, static_cast<size_t>(result));
      DispatchFrames();
    }
  }
}

void CTCPSocket::OnProxyData(const BYTE* pData, size_t cbSize) {
  size_t consumed = 0;
  std::vector<uint8_t> reply;
  auto state = m_pHandshake->receive(pData, cbSize, consumed, reply);
  using State = wirecore::ProxyHandshake::State;
  if (state == State::Waiting) {
    if (!reply.empty() &&
        send(m_hSocket, reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()), 0) !=
            static_cast<int>(reply.size())) {
      CloseConnection(0);
      ReportLink(WSAECONNRESET);
    }
    return;
  }
  if (state != State::Open) {
    CloseConnection(0);
    ReportLink(state == State::AuthFailed ? WSAEACCES : state == State::Refused ? WSAECONNREFUSED : WSAECONNRESET);
    return;
  }
  m_pHandshake.reset();
  m_cbSocketStatus = SOCKET_STATUS_CONNECTED;
  // Bytes behind the handshake belong to the first frames: of 60 received with 45 consumed, 15 go
  // to the reader. They are dispatched after the link report, so the sink hears of the connection
  // before its first data.
  m_FrameReader.append(pData + consumed, cbSize - consumed);
  DWORD dwGeneration = m_dwGeneration;
  ReportLink(0);
  if (dwGeneration == m_dwGeneration) DispatchFrames();
}

void CTCPSocket::DispatchFrames() {
  DWORD dwGeneration = m_dwGeneration;
  wirecore::Frame frame;
  while (dwGeneration == m_dwGeneration && m_cbSocketStatus == SOCKET_STATUS_CONNECTED) {
    auto next = m_FrameReader.next(frame);
    if (next == wirecore::FrameReader::Next::NeedMore) return;
    // Each frame is found by the length of the one before, so after a bad head or check no later
    // boundary is known and the connection ends.
    if (next == wirecore::FrameReader::Next::Malformed) {
      CloseConnection(ITCPSocketSink::SHUT_REASON_BROKEN);
      return;
    }
    if (m_pSink == nullptr) continue;
    TCP_Command command = {frame.mainCmd, frame.subCmd};
    // The body is copied: the handler may send, close or connect again while it reads it.
    std::vector<uint8_t> body(frame.body, frame.body + frame.bodySize);
    // The raised depth makes a Release in the handler wait, so the members used after the call
    // still exist.
    ++m_nDispatchDepth;
    bool bAccepted = m_pSink->OnEventTCPSocketRead(m_wSocketID, command, body.empty() ? nullptr : body.data(),
                                                   frame.bodySize);
    --m_nDispatchDepth;
    if (!bAccepted && dwGeneration == m_dwGeneration) CloseConnection(ITCPSocketSink::SHUT_REASON_BROKEN);
  }
}

void CTCPSocket::OnSocketClose(int nError) {
  if (m_cbSocketStatus == SOCKET_STATUS_CONNECT || m_cbSocketStatus == SOCKET_STATUS_PROXY) {
    CloseConnection(0);
    ReportLink(nError != 0 ? nError : WSAECONNRESET);
    return;
  }
  if (m_cbSocketStatus != SOCKET_STATUS_CONNECTED) return;
  // A connection that ends inside a frame, or with an error, broke; else the server closed it.
  bool bOrderly = nError == 0 && m_FrameReader.pending() == 0;
  CloseConnection(bOrderly ? ITCPSocketSink::SHUT_REASON_REMOTE : ITCPSocketSink::SHUT_REASON_BROKEN);
}

// Also clears up a half-built connection from Connect. With a window open it must run on the
// thread that called Connect, because DestroyWindow works only on the creating thread.
void CTCPSocket::CloseConnection(BYTE cbShutReason) {
  bool bWasConnected = m_cbSocketStatus == SOCKET_STATUS_CONNECTED;
  ++m_dwGeneration;
  if (m_hSocket != INVALID_SOCKET) {
    // Notices are switched off before the handle is closed; those already queued go with the
    // window.
    if (m_hNotifyWnd != nullptr) WSAAsyncSelect(m_hSocket, m_hNotifyWnd, 0, 0);
    closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
  }
  if (m_hNotifyWnd != nullptr) {
    HWND hNotifyWnd = m_hNotifyWnd;
    m_hNotifyWnd = nullptr;
    DestroyWindow(hNotifyWnd);
  }
  m_cbSocketStatus = SOCKET_STATUS_IDLE;
  m_pHandshake.reset();
  m_FrameReader.clear();
  m_SendBuffer.clear();
  // The status is already idle and the buffers are empty, so the sink may connect again from
  // inside this report.
  if (bWasConnected && cbShutReason != 0) ReportShut(cbShutReason);
}

void CTCPSocket::ReportLink(int nError) {
  if (m_pSink == nullptr) return;
  ++m_nDispatchDepth;
  m_pSink->OnEventTCPSocketLink(m_wSocketID, nError);
  --m_nDispatchDepth;
}

void CTCPSocket::ReportShut(BYTE cbShutReason) {
  if (m_pSink == nullptr) return;
  ++m_nDispatchDepth;
  m_pSink->OnEventTCPSocketShut(m_wSocketID, cbShutReason);
  --m_nDispatchDepth;
}

DECLARE_CREATE_MODULE(TCPSocket, CTCPSocket)
