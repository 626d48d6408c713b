/*
 * Shares one server connection among several mission items. AvtiveMissionItem marks an item active
 * and starts a connect when the socket is idle. Socket events pass through CMissionSocket, which
 * moves on to other servers after certain failures, and then to CMissionManager, which gives link
 * and shut events to active items and received data to every item. When the last active item
 * concludes, the connection closes at once or after a delay timed by an invisible window. The
 * manager keeps plain pointers, so an item has to be deleted from it before it is destroyed.
 */
#include "MissionManager.h"

#include "GlobalServer.h"
#include "HostAddress.h"
#include "ParameterGlobal.h"
#include "TQService.h"

#include <winsock2.h>

#include <cstdio>

namespace {

constexpr UINT_PTR IDT_INTERMIT_CLOSE = 100;
constexpr UINT IDC_MISSION_WINDOW = 100;

// Failures that another server may not share. Any other error goes straight to the sink without
// trying the rest of the list.
bool IsRetryError(INT nErrorCode) {
  return nErrorCode == WSAEADDRNOTAVAIL || nErrorCode == WSAETIMEDOUT || nErrorCode == WSAECONNREFUSED;
}

void ReadFallbackServer(char (&szServer)[32]) {
  char szDirectory[MAX_PATH] = "";
  CTQService::GetWorkDirectory(szDirectory, sizeof(szDirectory));
  char szPath[MAX_PATH];
  // The full path matters: GetPrivateProfileString looks for a bare file name in the Windows
  // directory. A missing file, section or key yields the default.
  std::snprintf(szPath, sizeof(szPath), "%s\\%s", szDirectory, "ServerInfo.ini");
  GetPrivateProfileStringA(MISSION_FALLBACK_SECTION, MISSION_FALLBACK_KEY, MISSION_FALLBACK_DEFAULT, szServer,
                           sizeof(szServer), szPath);
}

}  // namespace

//////////////////////////////////////////////////////////////////////////////////////////////
// CMissionSocket

CMissionSocket::CMissionSocket()
    : m_TCPSocketModule(IID_ITCPSocket, VER_ITCPSocket, WIRECORE_MODULE_NAME, "CreateTCPSocket") {}

void* CMissionSocket::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(ITCPSocketSink, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(ITCPSocketSink, Guid, dwQueryVer);
  return nullptr;
}

void CMissionSocket::SetCustomServer(LPCSTR pszCustomServer) {
  // A null name is stored as empty, which makes the next fresh PerformConnect take the last
  // server's name instead. Longer names are cut to the buffer.
  lstrcpynA(m_szCustomServer, pszCustomServer ? pszCustomServer : "", sizeof(m_szCustomServer));
}

BYTE CMissionSocket::GetSocketStatus() {
  ITCPSocket* pSocket = m_TCPSocketModule.GetInterface();
  // Before the socket object exists the status reads as idle, which leads AvtiveMissionItem into
  // PerformConnect, where the object is created.
  return pSocket ? pSocket->GetSocketStatus() : ITCPSocket::SOCKET_STATUS_IDLE;
}

// Fails unless the socket is idle. With bContinue false a new round starts at the custom server,
// or at the last used one if none is set; with true the search goes on from where the previous
// round stopped. The socket object is created on first use and then kept.
bool CMissionSocket::PerformConnect(bool bContinue) {
  ITCPSocket* pSocket = m_TCPSocketModule.GetInterface();
  if (pSocket != nullptr && pSocket->GetSocketStatus() != ITCPSocket::SOCKET_STATUS_IDLE) return false;
  if (pSocket == nullptr) {
    if (!m_TCPSocketModule.CreateInstance()) return false;
    pSocket = m_TCPSocketModule.GetInterface();
    auto* pIUnknownEx = static_cast<IUnknownEx*>(QueryInterface(IID_IUnknownEx, VER_IUnknownEx));
    if (!pSocket->SetTCPSocketSink(pIUnknownEx)) return false;
  }
  if (!bContinue) {
    m_cbSwitchIndex = 0;
    m_cbFallbackUsed = 0;
    // SwitchServerItem increments before it reads, so 0xFFFF wraps to 0 and the first item of the
    // list comes first.
    m_wServerIndex = 0xFFFF;
    CParameterGlobal* pParameterGlobal = CParameterGlobal::GetInstance();
    tagProxyServer ProxyServer = {};
    BYTE cbProxyType = PROXY_NONE;
    if (pParameterGlobal != nullptr) {
      cbProxyType = pParameterGlobal->m_cbProxyType;
      ProxyServer = pParameterGlobal->m_ProxyServer;
    }
    if (!pSocket->SetProxyServerInfo(cbProxyType, ProxyServer)) return false;
    if (m_szCustomServer[0] == 0) CGlobalServer().GetLastServerName(m_szCustomServer);
    m_wCurrentPort = MISSION_DEFAULT_PORT;
    lstrcpynA(m_szCurrentServer, m_szCustomServer, sizeof(m_szCurrentServer));
    // Only a name that yields no address falls through to the list. Once there is an address, the
    // result of starting the connect is returned as it is.
    if (GetServerInfo()) return ConnectCurrent();
  }
  if (!SwitchServerItem()) return false;
  return ConnectCurrent();
}

bool CMissionSocket::ConnectCurrent() {
  // True means only that the attempt has begun; its outcome comes later through
  // OnEventTCPSocketLink.
  return m_TCPSocketModule->Connect(m_dwServerAddr, m_wCurrentPort) == CONNECT_RESULT_STARTED;
}

bool CMissionSocket::PerformClose() {
  if (m_TCPSocketModule.GetInterface() != nullptr) m_TCPSocketModule->CloseSocket();
  return true;
}

bool CMissionSocket::PerformSendData(WORD wMainCmdID, WORD wSubCmdID) {
  if (GetSocketStatus() != ITCPSocket::SOCKET_STATUS_CONNECTED) return false;
  return m_TCPSocketModule->SendData(wMainCmdID, wSubCmdID);
}

bool CMissionSocket::PerformSendData(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize) {
  if (GetSocketStatus() != ITCPSocket::SOCKET_STATUS_CONNECTED) return false;
  return m_TCPSocketModule->SendData(wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool CMissionSocket::GetServerInfo() {
  if (m_szCurrentServer[0] == 0) return false;
  m_wCurrentPort = MISSION_DEFAULT_PORT;
  // INADDR_NONE stands for "no address yet" through all the steps below, and each step runs only
  // while it is still there.
  m_dwServerAddr = INADDR_NONE;
  tagServerItem ServerItem = {};
  bool bFound = CGlobalServer().GetServerItemInfo(m_szCurrentServer, ServerItem);
  // The second pass over the list resolves the domain first and uses the stored address as a
  // reserve. The first pass takes the stored address, with the domain only read as a dotted
  // address, so it needs no name lookup for such an item.
  if (bFound && m_cbSwitchIndex == 1) {
    m_dwServerAddr = ResolveIPv4Address(ServerItem.szServerDomain);
    if (m_dwServerAddr == INADDR_NONE) m_dwServerAddr = ServerItem.dwServerAddr;
  } else if (bFound) {
    m_dwServerAddr = ServerItem.dwServerAddr;
    if (m_dwServerAddr == INADDR_NONE) m_dwServerAddr = inet_addr(ServerItem.szServerDomain);
  }
  // The list gave no address, so the server name itself is tried, first as a dotted address and
  // then as a host name.
  if (m_dwServerAddr == INADDR_NONE) {
    m_dwServerAddr = inet_addr(m_szCurrentServer);
    if (m_dwServerAddr == INADDR_NONE) m_dwServerAddr = ResolveIPv4Address(m_szCurrentServer);
    if (m_dwServerAddr == INADDR_NONE) return false;
  }
  m_wCurrentPort = ServerItem.wServerPort;
  return true;
}

// Finds the next server with a usable address and leaves it ready for ConnectCurrent. The list is
// walked twice, by stored address and then by domain, and after that the server from the ini file
// is tried once. With servers A and B and A as the custom server, the order is B, A, B, fallback.
// The position lives in the members, so each call resumes after the server tried last.
bool CMissionSocket::SwitchServerItem() {
  CGlobalServer GlobalServer;
  for (;;) {
    ++m_wServerIndex;
    m_szCurrentServer[0] = 0;
    if (m_wServerIndex < GlobalServer.GetItemCount()) GlobalServer.GetServerItemName(m_wServerIndex, m_szCurrentServer);
    // An empty name marks the end of the list: the first time it starts the second pass, the next
    // time it ends the search.
    if (m_szCurrentServer[0] == 0) {
      if (m_cbSwitchIndex == 1) break;
      m_cbSwitchIndex = 1;
      m_wServerIndex = 0xFFFF;
      continue;
    }
    // The custom server was tried first.
    if (m_cbSwitchIndex == 0 && lstrcmpA(m_szCurrentServer, m_szCustomServer) == 0) continue;
    if (GetServerInfo()) return true;
  }
  if (m_cbFallbackUsed != 0) return false;
  m_cbFallbackUsed = 1;
  ReadFallbackServer(m_szCurrentServer);
  return GetServerInfo();
}

bool CMissionSocket::OnEventTCPSocketLink(WORD wSocketID, INT nErrorCode) {
  // While another server can be started the sink hears nothing of the failure. If none can, it
  // gets the error of the attempt that has just failed.
  if (IsRetryError(nErrorCode) && SwitchServerItem() && ConnectCurrent()) return true;
  if (m_pIMissionSocketSink != nullptr) m_pIMissionSocketSink->OnEventMissionLink(nErrorCode);
  return true;
}

bool CMissionSocket::OnEventTCPSocketShut(WORD wSocketID, BYTE cbShutReason) {
  if (m_pIMissionSocketSink != nullptr) m_pIMissionSocketSink->OnEventMissionShut(cbShutReason);
  return true;
}

bool CMissionSocket::OnEventTCPSocketRead(WORD wSocketID, TCP_Command Command, VOID* pData, WORD wDataSize) {
  if (m_pIMissionSocketSink != nullptr) m_pIMissionSocketSink->OnEventMissionRead(Command, pData, wDataSize);
  return true;
}

//////////////////////////////////////////////////////////////////////////////////////////////
// CMissionManager

BEGIN_MESSAGE_MAP(CMissionManager, CWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CMissionManager::CMissionManager() { m_MissionSocket.SetMissionSocketSink(this); }

CMissionManager::~CMissionManager() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// The seconds an unused connection stays open. 0, also the answer when there is no
// CParameterGlobal, makes ConcludeMissionItem close at once.
WORD CMissionManager::IntermitTime() {
  CParameterGlobal* pParameterGlobal = CParameterGlobal::GetInstance();
  return pParameterGlobal ? pParameterGlobal->m_wIntermitTime : 0;
}

bool CMissionManager::InsertMissionItem(CMissionItem* pMissionItem) {
  for (INT_PTR i = 0; i < m_MissionItemArray.GetCount(); ++i) {
    // An item already in the array keeps its active state; inserting it twice does no more than
    // report success.
    if (m_MissionItemArray.GetAt(i) == pMissionItem) return true;
  }
  pMissionItem->m_bActiveStatus = false;
  pMissionItem->m_pMissionManager = this;
  m_MissionItemArray.Add(pMissionItem);
  return true;
}

bool CMissionManager::DeleteMissionItem(CMissionItem* pMissionItem) {
  for (INT_PTR i = 0; i < m_MissionItemArray.GetCount(); ++i) {
    if (m_MissionItemArray.GetAt(i) != pMissionItem) continue;
    // An active item is concluded while still listed, so if it was the last one the connection is
    // closed or its delay begins. Clearing the manager pointer below makes AvtiveMissionItem
    // refuse the item until it is inserted again.
    if (pMissionItem->m_bActiveStatus) ConcludeMissionItem(pMissionItem, true);
    // The conclusion may have changed the array; find the item again.
    for (INT_PTR j = 0; j < m_MissionItemArray.GetCount(); ++j) {
      if (m_MissionItemArray.GetAt(j) == pMissionItem) {
        m_MissionItemArray.RemoveAt(j);
        break;
      }
    }
    pMissionItem->m_bActiveStatus = false;
    pMissionItem->m_pMissionManager = nullptr;
    return true;
  }
  return false;
}

bool CMissionManager::AvtiveMissionItem(CMissionItem* pMissionItem, bool bContinue) {
  if (pMissionItem->m_pMissionManager != this) return false;
  // Destroying the window ends a pending close timer, so a connection that is still open is used
  // again.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  // Set before connecting so that link events find the item active, and taken back if the connect
  // cannot start.
  pMissionItem->m_bActiveStatus = true;
  switch (m_MissionSocket.GetSocketStatus()) {
    case ITCPSocket::SOCKET_STATUS_IDLE:
      if (!m_MissionSocket.PerformConnect(bContinue)) {
        pMissionItem->m_bActiveStatus = false;
        return false;
      }
      break;
    case ITCPSocket::SOCKET_STATUS_CONNECTED:
      // No link event will come on an open connection, so the item is told of success directly.
      // While a connect is still under way the flag is enough: the item hears that link event
      // along with the others.
      pMissionItem->OnEventMissionLink(0);
      break;
    default:
      break;
  }
  return true;
}

bool CMissionManager::ConcludeMissionItem(CMissionItem* pMissionItem, bool bDeferIntermit) {
  if (!pMissionItem->m_bActiveStatus) return false;
  pMissionItem->m_bActiveStatus = false;
  for (INT_PTR i = 0; i < m_MissionItemArray.GetCount(); ++i) {
    // Another item still needs the connection, so it stays open.
    if (m_MissionItemArray.GetAt(i)->m_bActiveStatus) return false;
  }
  if (m_MissionSocket.GetSocketStatus() == ITCPSocket::SOCKET_STATUS_IDLE) return false;
  WORD wIntermitTime = IntermitTime();
  if (bDeferIntermit && wIntermitTime > 0) {
    // The timer needs a window; this one has no size and is not made visible. Setting the same
    // timer ID again restarts the delay, so a time of 30 closes the connection 30000 ms after the
    // latest conclusion.
    if (GetSafeHwnd() == nullptr) Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(::GetDesktopWindow()),
                                        IDC_MISSION_WINDOW);
    SetTimer(IDT_INTERMIT_CLOSE, static_cast<UINT>(wIntermitTime) * 1000, nullptr);
    return false;
  }
  m_MissionSocket.PerformClose();
  return false;
}

bool CMissionManager::SendData(WORD wMainCmdID, WORD wSubCmdID) {
  return m_MissionSocket.PerformSendData(wMainCmdID, wSubCmdID);
}

bool CMissionManager::SendData(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize) {
  return m_MissionSocket.PerformSendData(wMainCmdID, wSubCmdID, pData, wDataSize);
}

void CMissionManager::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != IDT_INTERMIT_CLOSE) {
    CWnd::OnTimer(nIDEvent);
    return;
  }
  // Ends the timer along with its window, so the close happens once. The object goes on without a
  // window until the next deferred close.
  DestroyWindow();
  m_MissionSocket.PerformClose();
}

bool CMissionManager::OnEventMissionLink(INT nErrorCode) {
  for (INT_PTR i = 0; i < m_MissionItemArray.GetCount(); ++i) {
    CMissionItem* pMissionItem = m_MissionItemArray.GetAt(i);
    if (!pMissionItem->m_bActiveStatus) continue;
    // A failed link clears the flag before the callback, so an item that activates itself again
    // from there keeps its new state.
    if (nErrorCode != 0) pMissionItem->m_bActiveStatus = false;
    pMissionItem->OnEventMissionLink(nErrorCode);
  }
  return true;
}

bool CMissionManager::OnEventMissionShut(BYTE cbShutReason) {
  for (INT_PTR i = 0; i < m_MissionItemArray.GetCount(); ++i) {
    CMissionItem* pMissionItem = m_MissionItemArray.GetAt(i);
    if (!pMissionItem->m_bActiveStatus) continue;
    // Cleared before the callback for the same reason as in OnEventMissionLink: the item may ask
    // for a new connection from within it.
    pMissionItem->m_bActiveStatus = false;
    pMissionItem->OnEventMissionShut(cbShutReason);
  }
  return true;
}

bool CMissionManager::OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) {
  for (INT_PTR i = 0; i < m_MissionItemArray.GetCount(); ++i) {
    // Unlike link and shut events, data also reaches inactive items, so each item has to tell from
    // the command whether it is concerned.
    m_MissionItemArray.GetAt(i)->OnEventMissionRead(Command, pData, wDataSize);
  }
  return true;
}
