/*
 * Sends and receives link packets for code that owns its windows. CProcessSendData keeps a target
 * and a sender window and passes its sends through one private method, which builds and delivers
 * the packet. CProcessRecvData checks a forwarded message and its sender, then calls the sink
 * directly, for data as well as commands, so both are handled while the sender waits.
 */
#include "ProcessTrade.h"

CProcessSendData::CProcessSendData(HWND hWndServer, HWND hWndClient)
    : m_hWndServer(hWndServer), m_hWndClient(hWndClient) {}

bool CProcessSendData::SetServerHwnd(HWND hWndServer) {
  // Cleared first, so a failed call leaves no earlier target to send to by mistake.
  m_hWndServer = nullptr;
  if (!::IsWindow(hWndServer)) return false;
  m_hWndServer = hWndServer;
  return true;
}

bool CProcessSendData::SetClientHwnd(HWND hWndClient) {
  m_hWndClient = nullptr;
  if (!::IsWindow(hWndClient)) return false;
  m_hWndClient = hWndClient;
  return true;
}

bool CProcessSendData::SetServerHwnd(LPCSTR pszClassName) {
  if (pszClassName == nullptr) return false;
  // A class name with no window clears the target, unlike a null name.
  m_hWndServer = FindWindow(pszClassName, nullptr);
  return m_hWndServer != nullptr;
}

// Asked again before each send, because the target window may have been closed since it was set.
bool CProcessSendData::IsConnect() const { return ::IsWindow(m_hWndServer) != FALSE; }

bool CProcessSendData::SendData(WORD wMainCmdID, WORD wSubCmdID) {
  return SendPacket(IPC_IDENTIFIER_DATA, wMainCmdID, wSubCmdID, nullptr, 0);
}

bool CProcessSendData::SendData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) {
  return SendPacket(IPC_IDENTIFIER_DATA, wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool CProcessSendData::TransferCommand(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) {
  return SendPacket(IPC_IDENTIFIER_COMMAND, wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool CProcessSendData::SendPacket(DWORD dwPacketKind, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) {
  if (!IsConnect()) return false;
  tagLinkPacket Packet;
  if (!BuildLinkPacket(Packet, wMainCmdID, wSubCmdID, pData, wDataSize)) return false;
  return DeliverLinkPacket(m_hWndServer, m_hWndClient, dwPacketKind, Packet);
}

// The guard is reset only here, so the peer read from the command line holds for the object's
// lifetime.
CProcessRecvData::CProcessRecvData() : m_pIProcessTradeSink(nullptr) { m_PeerGuard.Reset(); }

bool CProcessRecvData::SetProcessTradeSink(IUnknownEx* pIUnknownEx) {
  m_pIProcessTradeSink =
      QuerySinkInterface<IProcessTradeSink>(pIUnknownEx, IID_IProcessTradeSink, VER_IProcessTradeSink);
  // Passing null detaches the sink and succeeds; an object that is refused also leaves no sink.
  return pIUnknownEx == nullptr || m_pIProcessTradeSink != nullptr;
}

bool CProcessRecvData::OnCopyData(HWND hWndSend, COPYDATASTRUCT* pCopyDataStruct) {
  if (m_pIProcessTradeSink == nullptr) return false;
  const IPC_Head* pHead = CheckLinkPacket(pCopyDataStruct);
  // The receiving window is not known here, so null lets a started child name any window of this
  // process.
  if (pHead == nullptr || !m_PeerGuard.AcceptSender(hWndSend, nullptr)) return false;

  WORD wDataSize = static_cast<WORD>(pHead->wPacketSize - sizeof(IPC_Head));
  auto* pData = static_cast<BYTE*>(pCopyDataStruct->lpData) + sizeof(IPC_Head);
  if (pCopyDataStruct->dwData == IPC_IDENTIFIER_COMMAND) {
    m_pIProcessTradeSink->OnProcessCommand(pHead->wMainCmdID, pHead->wSubCmdID, pData, wDataSize, hWndSend);
    return true;
  }
  if (pCopyDataStruct->dwData == IPC_IDENTIFIER_DATA) {
    // There is no queue: pData points into the sender's packet and is valid only until this call
    // returns. A null hWndSend is passed on as it is.
    m_pIProcessTradeSink->OnProcessData(pHead->wMainCmdID, pHead->wSubCmdID, pData, wDataSize, hWndSend);
    return true;
  }
  return false;
}
