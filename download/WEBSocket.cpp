/*
 * Runs one TCP connection at a time for HTTP requests, driven by socket notices sent to an
 * invisible window, so the owning thread must pump messages. ConnectServer opens the socket
 * directly or through a proxy, and the connect notice tells the sink that it can send.
 * SendRequestData sends or queues a request; read notices then gather the response head up to its
 * blank line and pass on body pieces as they come. CloseSocket releases window, queue and socket,
 * and tells the sink unless the close came from inside.
 */
#include "WEBSocket.h"

#include "HostAddress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr UINT kNotifyWindowID = 100;
constexpr int kReadPieceSize = 4096;
constexpr int kSendPieceSize = 4096;
constexpr int kProxyAnswerSize = 512;
// FD_WRITE restarts a queue that stalled and FD_CLOSE reports the server's close, so both are
// needed besides connect and read.
constexpr long kSocketEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;

// The address of a dotted address or, failing that, the first address of the name.
bool ResolveAddress(LPCSTR pszServer, DWORD& dwServerAddr) {
  dwServerAddr = ResolveIPv4Address(pszServer);
  return dwServerAddr != INADDR_NONE;
}

// Searches by length and so works on data that has no terminator.
const char* FindBytes(const char* pszData, size_t cbData, const char* pszWord) {
  size_t cchWord = std::strlen(pszWord);
  for (size_t i = 0; i + cchWord <= cbData; ++i) {
    if (std::memcmp(pszData + i, pszWord, cchWord) == 0) return pszData + i;
  }
  return nullptr;
}

// The number after the first blank of the status line, read over at most 15 characters.
INT StatusCode(const char* pszHead, WORD wHeadSize) {
  // In "HTTP/1.1 200 OK" the blank is at index 8 and atoi reads 200, stopping at the next blank. A
  // head without a blank gives 0.
  const char* pszBlank = static_cast<const char*>(std::memchr(pszHead, ' ', wHeadSize));
  if (pszBlank == nullptr) return 0;
  char szNumber[16] = "";
  size_t cchLeft = static_cast<size_t>(pszHead + wHeadSize - (pszBlank + 1));
  size_t cchNumber = cchLeft < 15 ? cchLeft : 15;
  std::memcpy(szNumber, pszBlank + 1, cchNumber);
  szNumber[cchNumber] = '\0';
  return std::atoi(szNumber);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWEBSocket, CWnd)
  ON_MESSAGE(WM_SOCKET_NOTIFY, OnSocketNotify)
END_MESSAGE_MAP()

CWEBSocket::CWEBSocket()
    : m_wRequestID(1),
      m_bHeadValid(false),
      m_cbSocketStatus(SOCKET_STATUS_IDLE),
      m_wHeadSize(0),
      m_pcbDataBuffer(nullptr),
      m_dwBufferData(0),
      m_dwBufferSize(0),
      m_bNeedBuffer(false),
      m_hSocket(INVALID_SOCKET),
      m_pIWEBSocketSink(nullptr),
      m_cbProxyType(PROXY_NONE) {
  m_cbHeadData[0] = '\0';
  ZeroMemory(&m_ProxyServer, sizeof(m_ProxyServer));
}

CWEBSocket::~CWEBSocket() {
  m_pIWEBSocketSink = nullptr;  // the owner is going: it hears nothing more
  CloseSocket(SHUT_REASON_INSIDE);
}

// The stored sink is replaced whatever the outcome. Passing null counts as success; an object
// without the interface gives false.
bool CWEBSocket::SetWEBSocketSink(IUnknownEx* pIUnknownEx) {
  m_pIWEBSocketSink = QuerySinkInterface<IWEBSocketSink>(pIUnknownEx, IID_IWEBSocketSink, VER_IWEBSocketSink);
  return pIUnknownEx == nullptr || m_pIWEBSocketSink != nullptr;
}

// Takes effect at the next ConnectServer. A type above PROXY_SOCKS5 is refused and the stored
// settings stay as they were.
bool CWEBSocket::SetProxyServerInfo(BYTE cbProxyType, const tagProxyServer& ProxyServer) {
  if (cbProxyType == PROXY_NONE) {
    m_cbProxyType = PROXY_NONE;
    ZeroMemory(&m_ProxyServer, sizeof(m_ProxyServer));
    return true;
  }
  if (cbProxyType > PROXY_SOCKS5) return false;
  m_cbProxyType = cbProxyType;
  m_ProxyServer = ProxyServer;
  // Forces an end on each text, because the logon later measures them with strlen and copies that
  // many bytes.
  m_ProxyServer.szUserName[sizeof(m_ProxyServer.szUserName) - 1] = '\0';
  m_ProxyServer.szPassword[sizeof(m_ProxyServer.szPassword) - 1] = '\0';
  m_ProxyServer.szProxyServer[sizeof(m_ProxyServer.szProxyServer) - 1] = '\0';
  return true;
}

// Without a proxy, success means only that the attempt has started; its outcome comes later
// through OnSocketLink. Every failure here closes with the inside reason, so the return value is
// the only report.
BYTE CWEBSocket::ConnectServer(LPCSTR pszServer, WORD wPort) {
  m_wHeadSize = 0;
  m_cbHeadData[0] = '\0';
  DWORD dwServerAddr = INADDR_NONE;
  if (!ResolveAddress(pszServer, dwServerAddr)) {
    CloseSocket(SHUT_REASON_INSIDE);
    return CONNECT_FAILURE;
  }
  m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_hSocket == INVALID_SOCKET) {
    CloseSocket(SHUT_REASON_INSIDE);
    return CONNECT_FAILURE;
  }
  // CloseSocket destroys the window, so each new connection after a close creates it again.
  if (m_hWnd == nullptr && !Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(GetDesktopWindow()),
                                   kNotifyWindowID)) {
    CloseSocket(SHUT_REASON_INSIDE);
    return CONNECT_FAILURE;
  }

  if (m_cbProxyType == PROXY_NONE) {
    // Has to come before connect: it makes the socket non-blocking and ensures that the outcome
    // arrives as a notice.
    if (WSAAsyncSelect(m_hSocket, m_hWnd, WM_SOCKET_NOTIFY, kSocketEvents) == SOCKET_ERROR) {
      CloseSocket(SHUT_REASON_INSIDE);
      return CONNECT_FAILURE;
    }
    SOCKADDR_IN SocketAddr = {};
    SocketAddr.sin_family = AF_INET;
    SocketAddr.sin_port = htons(wPort);
    SocketAddr.sin_addr.s_addr = dwServerAddr;
    // WSAEWOULDBLOCK is the normal answer of a non-blocking connect that is still under way.
    if (connect(m_hSocket, reinterpret_cast<SOCKADDR*>(&SocketAddr), sizeof(SocketAddr)) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
      CloseSocket(SHUT_REASON_INSIDE);
      return CONNECT_FAILURE;
    }
    m_cbSocketStatus = SOCKET_STATUS_WAIT;
    return CONNECT_SUCCESS;
  }

  // The proxy exchange runs while the socket still blocks, so this call does not return until the
  // proxy has answered or failed.
  if (ConnectProxyServer() != CONNECT_PROXY_SUCCESS || !AskProxyForTarget(dwServerAddr, wPort)) {
    CloseSocket(SHUT_REASON_INSIDE);
    return CONNECT_FAILURE;
  }
  m_cbSocketStatus = SOCKET_STATUS_CONNECT;
  // The socket was connected before notices were turned on, so the connect notice is posted by
  // hand. Posting it before WSAAsyncSelect puts it ahead of the read and write notices.
  PostMessage(WM_SOCKET_NOTIFY, static_cast<WPARAM>(m_hSocket), WSAMAKESELECTREPLY(FD_CONNECT, 0));
  if (WSAAsyncSelect(m_hSocket, m_hWnd, WM_SOCKET_NOTIFY, kSocketEvents) == SOCKET_ERROR) {
    CloseSocket(SHUT_REASON_INSIDE);
    return CONNECT_FAILURE;
  }
  return CONNECT_SUCCESS;
}

bool CWEBSocket::AskProxyForTarget(DWORD dwServerAddr, WORD wPort) {
  // The address is held in network order, so its bytes in memory are already the four parts from
  // left to right.
  const BYTE* pcbAddr = reinterpret_cast<const BYTE*>(&dwServerAddr);
  WORD wNetPort = htons(wPort);
  switch (m_cbProxyType) {
    case PROXY_HTTP: {
      char szRequest[256] = "";
      int nLength = _snprintf(szRequest, sizeof(szRequest), "CONNECT %d.%d.%d.%d:%d HTTP/1.0\r\nUser-Agent: TQPlatform/0.1\r\n\r\n",
                              pcbAddr[0], pcbAddr[1], pcbAddr[2], pcbAddr[3], wPort);
      if (!SendAll(szRequest, nLength)) return false;
      char szAnswer[kProxyAnswerSize + 1] = "";
      int nAnswer = recv(m_hSocket, szAnswer, kProxyAnswerSize, 0);
      if (nAnswer <= 0) return false;
      return FindBytes(szAnswer, static_cast<size_t>(nAnswer), " 200") != nullptr;
    }
    case PROXY_SOCKS4: {
      // SOCKS4 connect request: version 4, command 1, port, address, and a zero byte that ends an
      // empty user name, 9 bytes in all.
      BYTE cbRequest[9] = {4, 1};
      std::memcpy(cbRequest + 2, &wNetPort, 2);
      std::memcpy(cbRequest + 4, pcbAddr, 4);
      if (!SendAll(cbRequest, sizeof(cbRequest))) return false;
      BYTE cbAnswer[8] = {};
      // A SOCKS4 answer starts with 0, and 90 means the request was granted.
      return ReceiveAll(cbAnswer, sizeof(cbAnswer)) && cbAnswer[0] == 0 && cbAnswer[1] == 90;
    }
    case PROXY_SOCKS5: {
      // SOCKS5 connect request: version 5, command 1, a reserved zero, and address type 1 for
      // IPv4.
      BYTE cbRequest[10] = {5, 1, 0, 1};
      std::memcpy(cbRequest + 4, pcbAddr, 4);
      std::memcpy(cbRequest + 8, &wNetPort, 2);
      if (!SendAll(cbRequest, sizeof(cbRequest))) return false;
      BYTE cbAnswer[4] = {};
      if (!ReceiveAll(cbAnswer, sizeof(cbAnswer)) || cbAnswer[0] != 5 || cbAnswer[1] != 0) return false;
      // The bound address: IPv4, IPv6 or a name with its length byte, then the port.
      BYTE cbBound[255 + 2] = {};
      switch (cbAnswer[3]) {
        case 1: return ReceiveAll(cbBound, 4 + 2);
        case 4: return ReceiveAll(cbBound, 16 + 2);
        case 3: {
          BYTE cbLength = 0;
          return ReceiveAll(&cbLength, 1) && ReceiveAll(cbBound, cbLength + 2);
        }
        default: return false;
      }
    }
    default: return false;
  }
}

// Connects to the proxy and, for SOCKS5 only, agrees on a logon method. The other types send their
// request straight away in AskProxyForTarget.
BYTE CWEBSocket::ConnectProxyServer() {
  DWORD dwProxyAddr = INADDR_NONE;
  if (!ResolveAddress(m_ProxyServer.szProxyServer, dwProxyAddr)) return CONNECT_PROXY_FAILURE;
  SOCKADDR_IN ProxyAddr = {};
  ProxyAddr.sin_family = AF_INET;
  ProxyAddr.sin_port = htons(m_ProxyServer.wProxyPort);
  ProxyAddr.sin_addr.s_addr = dwProxyAddr;
  if (connect(m_hSocket, reinterpret_cast<SOCKADDR*>(&ProxyAddr), sizeof(ProxyAddr)) == SOCKET_ERROR) {
    return CONNECT_PROXY_FAILURE;
  }
  if (m_cbProxyType != PROXY_SOCKS5) return CONNECT_PROXY_SUCCESS;

  bool bUserName = m_ProxyServer.szUserName[0] != '\0';
  // Offers a single method: 2 for user name and password when a name is set, otherwise 0 for no
  // logon.
  BYTE cbGreeting[3] = {5, 1, static_cast<BYTE>(bUserName ? 2 : 0)};
  BYTE cbChoice[2] = {};
  if (!SendAll(cbGreeting, sizeof(cbGreeting)) || !ReceiveAll(cbChoice, sizeof(cbChoice)) || cbChoice[0] != 5) {
    return CONNECT_PROXY_FAILURE;
  }
  // The proxy may choose no logon, and then the name and password are never sent.
  if (cbChoice[1] == 0) return CONNECT_PROXY_SUCCESS;
  if (cbChoice[1] != 2) return CONNECT_PROXY_FAILURE;

  // Room for the version, two length bytes and both texts at their full size, so the copies below
  // cannot run past the end.
  BYTE cbLogon[3 + sizeof(m_ProxyServer.szUserName) + sizeof(m_ProxyServer.szPassword)] = {};
  size_t cchUserName = std::strlen(m_ProxyServer.szUserName);
  size_t cchPassword = std::strlen(m_ProxyServer.szPassword);
  size_t cbLogonSize = 0;
  cbLogon[cbLogonSize++] = 1;
  cbLogon[cbLogonSize++] = static_cast<BYTE>(cchUserName);
  std::memcpy(cbLogon + cbLogonSize, m_ProxyServer.szUserName, cchUserName);
  cbLogonSize += cchUserName;
  cbLogon[cbLogonSize++] = static_cast<BYTE>(cchPassword);
  std::memcpy(cbLogon + cbLogonSize, m_ProxyServer.szPassword, cchPassword);
  cbLogonSize += cchPassword;
  BYTE cbVerdict[2] = {};
  bool bAccepted = SendAll(cbLogon, static_cast<int>(cbLogonSize)) && ReceiveAll(cbVerdict, sizeof(cbVerdict)) &&
                   cbVerdict[0] == 1 && cbVerdict[1] == 0;
  // Wiped whether or not the logon succeeded, so the password does not stay on the stack.
  SecureZeroMemory(cbLogon, sizeof(cbLogon));
  return bAccepted ? CONNECT_PROXY_SUCCESS : CONNECT_PROXY_USER_INVALID;
}

// Loops because send may take only a part. It relies on the socket still blocking; after
// WSAAsyncSelect a full send buffer would count as a failure.
bool CWEBSocket::SendAll(const void* pData, int nSize) {
  const char* pcbData = static_cast<const char*>(pData);
  while (nSize > 0) {
    int nSent = send(m_hSocket, pcbData, nSize, 0);
    if (nSent == SOCKET_ERROR || nSent == 0) return false;
    pcbData += nSent;
    nSize -= nSent;
  }
  return true;
}

// Reads exactly nSize bytes, since a proxy answer may arrive in parts. A close before the last
// byte gives false.
bool CWEBSocket::ReceiveAll(void* pData, int nSize) {
  char* pcbData = static_cast<char*>(pData);
  while (nSize > 0) {
    int nReceived = recv(m_hSocket, pcbData, nSize, 0);
    if (nReceived == SOCKET_ERROR || nReceived == 0) return false;
    pcbData += nReceived;
    nSize -= nReceived;
  }
  return true;
}

// Returns the whole size when the data was sent or queued and 0 when it was refused or the
// connection was lost. It works only after the connect notice has set SOCKET_STATUS_CONNECT.
WORD CWEBSocket::SendRequestData(VOID* pData, WORD wDataSize) {
  if (wDataSize == 0 || pData == nullptr || m_hSocket == INVALID_SOCKET || m_cbSocketStatus != SOCKET_STATUS_CONNECT) {
    return 0;
  }
  m_wHeadSize = 0;
  // The next bytes received are then read as a new head, so the body of the previous answer must
  // be finished before another request is sent.
  m_bHeadValid = false;
  // Tells ReadHead that the answer it is handling has been replaced.
  ++m_wRequestID;
  // While older bytes wait, new ones must go behind them, or the requests would mix on the wire.
  if (m_bNeedBuffer) {
    AmortizeBuffer(pData, wDataSize);
    // AmortizeBuffer closes the socket when memory runs out, and the handle is how that shows
    // here.
    return m_hSocket == INVALID_SOCKET ? 0 : wDataSize;
  }
  const char* pcbData = static_cast<const char*>(pData);
  WORD wSent = 0;
  while (wSent < wDataSize) {
    int nSent = send(m_hSocket, pcbData + wSent, wDataSize - wSent, 0);
    if (nSent == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) {
        // Only the unsent rest is queued: if 300 of 500 bytes went out, 200 wait for the next
        // write notice.
        AmortizeBuffer(const_cast<char*>(pcbData + wSent), static_cast<WORD>(wDataSize - wSent));
        return m_hSocket == INVALID_SOCKET ? 0 : wDataSize;
      }
      CloseSocket(SHUT_REASON_EXCEPTION);
      return 0;
    }
    wSent = static_cast<WORD>(wSent + nSent);
  }
  return wDataSize;
}

VOID CWEBSocket::AmortizeBuffer(VOID* pData, WORD wDataSize) {
  DWORD dwNeeded = m_dwBufferData + wDataSize;
  if (dwNeeded > m_dwBufferSize) {
    // Grows to at least double, so repeated appends copy less. From empty, 300 bytes allocate 300;
    // 100 more need 400 and allocate 600.
    DWORD dwNewSize = dwNeeded > m_dwBufferSize * 2 ? dwNeeded : m_dwBufferSize * 2;
    BYTE* pcbNewBuffer = new (std::nothrow) BYTE[dwNewSize];
    if (pcbNewBuffer == nullptr) {
      CloseSocket(SHUT_REASON_EXCEPTION);
      return;
    }
    if (m_dwBufferData > 0) std::memcpy(pcbNewBuffer, m_pcbDataBuffer, m_dwBufferData);
    delete[] m_pcbDataBuffer;
    m_pcbDataBuffer = pcbNewBuffer;
    m_dwBufferSize = dwNewSize;
  }
  std::memcpy(m_pcbDataBuffer + m_dwBufferData, pData, wDataSize);
  m_dwBufferData = dwNeeded;
  m_bNeedBuffer = true;
}

// May be called in any state, also twice. The sink hears of a close only if a socket was open and
// the reason is not the inside one.
VOID CWEBSocket::CloseSocket(BYTE cbShutReason) {
  if (m_hWnd != nullptr) DestroyWindow();
  delete[] m_pcbDataBuffer;
  m_pcbDataBuffer = nullptr;
  m_dwBufferData = 0;
  m_dwBufferSize = 0;
  m_bNeedBuffer = false;
  m_bHeadValid = false;
  m_cbSocketStatus = SOCKET_STATUS_IDLE;
  // Raised even without a socket, so a callback that closes the connection can be noticed by
  // ReadHead.
  ++m_wRequestID;
  if (m_hSocket == INVALID_SOCKET) return;
  closesocket(m_hSocket);
  m_hSocket = INVALID_SOCKET;
  // Called last, when everything is already reset, so the sink may connect again from inside this
  // call.
  if (cbShutReason != SHUT_REASON_INSIDE && m_pIWEBSocketSink != nullptr) m_pIWEBSocketSink->OnSocketShut(cbShutReason);
}

LRESULT CWEBSocket::OnSocketNotify(WPARAM wParam, LPARAM lParam) {
  if (static_cast<SOCKET>(wParam) != m_hSocket) return 0;  // left over from an earlier connection
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_CONNECT: OnSocketNotifyConnect(wParam, lParam); break;
    case FD_READ: OnSocketNotifyRead(wParam, lParam); break;
    case FD_WRITE: OnSocketNotifyWrite(wParam, lParam); break;
    case FD_CLOSE: OnSocketNotifyClose(wParam, lParam); break;
  }
  return 0;
}

VOID CWEBSocket::OnSocketNotifyConnect(WPARAM wParam, LPARAM lParam) {
  INT nErrorCode = WSAGETSELECTERROR(lParam);
  if (nErrorCode != 0) {
    // The inside reason keeps OnSocketShut quiet, so a failed attempt reaches the sink once,
    // through OnSocketLink below.
    CloseSocket(SHUT_REASON_INSIDE);
  } else {
    m_cbSocketStatus = SOCKET_STATUS_CONNECT;
  }
  if (m_pIWEBSocketSink != nullptr) m_pIWEBSocketSink->OnSocketLink(nErrorCode);
}

VOID CWEBSocket::OnSocketNotifyRead(WPARAM wParam, LPARAM lParam) {
  if (!m_bHeadValid) {
    ReadHead();
  } else {
    ReadBody();
  }
}

// Collects the head over as many reads as it takes. Bytes of the body that arrive in the same read
// are handed on after the head.
void CWEBSocket::ReadHead() {
  // One byte is kept back for the terminator written after each read.
  int nRoom = static_cast<int>(sizeof(m_cbHeadData)) - 1 - m_wHeadSize;
  int nReceived = recv(m_hSocket, m_cbHeadData + m_wHeadSize, nRoom, 0);
  if (nReceived == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) CloseSocket(SHUT_REASON_EXCEPTION);
    return;
  }
  if (nReceived == 0) return;  // the close notice follows
  m_wHeadSize = static_cast<WORD>(m_wHeadSize + nReceived);
  m_cbHeadData[m_wHeadSize] = '\0';

  // The whole head is searched each time, because the four bytes of the blank line may be split
  // between two reads.
  const char* pszBlankLine = FindBytes(m_cbHeadData, m_wHeadSize, "\r\n\r\n");
  if (pszBlankLine == nullptr) {
    if (m_wHeadSize >= sizeof(m_cbHeadData) - 1) CloseSocket(SHUT_REASON_EXCEPTION);  // a head too long to keep
    return;
  }
  WORD wReceived = m_wHeadSize;
  // The head includes its blank line, hence the 4. If 500 bytes came and the blank line starts at
  // 296, the head is 300 and 200 belong to the body.
  m_wHeadSize = static_cast<WORD>(pszBlankLine + 4 - m_cbHeadData);
  m_bHeadValid = true;
  INT nStatusCode = StatusCode(m_cbHeadData, m_wHeadSize);

  // The sink may close, reconnect or send a new request while it handles the head. The number then
  // differs, and the leftover bytes no longer belong to the current answer.
  WORD wRequestID = m_wRequestID;
  if (m_pIWEBSocketSink != nullptr) m_pIWEBSocketSink->OnSocketDataHead(m_cbHeadData, m_wHeadSize, nStatusCode);
  if (wReceived > m_wHeadSize && wRequestID == m_wRequestID && m_pIWEBSocketSink != nullptr) {
    m_pIWEBSocketSink->OnSocketDataMain(m_cbHeadData + m_wHeadSize, static_cast<WORD>(wReceived - m_wHeadSize));
  }
}

// Takes one piece for each notice. Winsock posts another read notice after recv while data
// remains, so no loop is needed.
void CWEBSocket::ReadBody() {
  char cbData[kReadPieceSize];
  int nReceived = recv(m_hSocket, cbData, sizeof(cbData), 0);
  if (nReceived == SOCKET_ERROR) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return;
    CloseSocket(SHUT_REASON_EXCEPTION);
    return;
  }
  // At most 4096 bytes were read, so the cast to WORD keeps the size. The piece lies on the stack
  // and the sink must use it before returning.
  if (m_pIWEBSocketSink != nullptr) m_pIWEBSocketSink->OnSocketDataMain(cbData, static_cast<WORD>(nReceived));
}

VOID CWEBSocket::OnSocketNotifyWrite(WPARAM wParam, LPARAM lParam) {
  // A write notice also comes right after connecting, when nothing is queued yet.
  if (!m_bNeedBuffer) return;
  DWORD dwSent = 0;
  while (dwSent < m_dwBufferData) {
    DWORD dwPiece = m_dwBufferData - dwSent < kSendPieceSize ? m_dwBufferData - dwSent : kSendPieceSize;
    int nSent = send(m_hSocket, reinterpret_cast<char*>(m_pcbDataBuffer + dwSent), static_cast<int>(dwPiece), 0);
    if (nSent == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) {
        CloseSocket(SHUT_REASON_EXCEPTION);
        return;
      }
      // Moves the unsent rest to the front. Of 10000 bytes with two pieces sent, 1808 remain; the
      // flag stays set, so later requests queue behind them and the next write notice goes on from
      // there.
      std::memmove(m_pcbDataBuffer, m_pcbDataBuffer + dwSent, m_dwBufferData - dwSent);
      m_dwBufferData -= dwSent;
      return;
    }
    dwSent += static_cast<DWORD>(nSent);
  }
  // The memory is kept for the next stall; only CloseSocket frees it.
  m_dwBufferData = 0;
  m_bNeedBuffer = false;
}

// The remote reason lets the sink treat the close as the normal end of a body that has no other
// end mark.
VOID CWEBSocket::OnSocketNotifyClose(WPARAM wParam, LPARAM lParam) { CloseSocket(SHUT_REASON_REMOTE); }
