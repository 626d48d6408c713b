#include "LinkPacket.h"

#include "ICrosslink.h"
#include "TQCommandLine.h"

#include <cstdlib>
#include <cstring>

bool BuildLinkPacket(tagLinkPacket& Packet, WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) {
  Packet.Head.wVersion = IPC_VERSION;
  Packet.Head.wPacketSize = sizeof(IPC_Head);
  Packet.Head.wMainCmdID = wMainCmdID;
  Packet.Head.wSubCmdID = wSubCmdID;
  if (pData == nullptr) return true;
  if (wDataSize > IPC_DATA_MAX) return false;
  if (wDataSize > 0) std::memcpy(Packet.cbData, pData, wDataSize);
  Packet.Head.wPacketSize = static_cast<WORD>(sizeof(IPC_Head) + wDataSize);
  return true;
}

bool DeliverLinkPacket(HWND hWndTarget, HWND hWndSend, DWORD dwPacketKind, const tagLinkPacket& Packet) {
  COPYDATASTRUCT CopyDataStruct = {dwPacketKind, Packet.Head.wPacketSize, const_cast<tagLinkPacket*>(&Packet)};
  DWORD_PTR dwAnswer = 0;
  return SendMessageTimeout(hWndTarget, WM_COPYDATA, reinterpret_cast<WPARAM>(hWndSend),
                            reinterpret_cast<LPARAM>(&CopyDataStruct), SMTO_NORMAL, INFINITE, &dwAnswer) != 0;
}

const IPC_Head* CheckLinkPacket(const COPYDATASTRUCT* pCopyDataStruct) {
  if (pCopyDataStruct == nullptr || pCopyDataStruct->lpData == nullptr) return nullptr;
  if (pCopyDataStruct->cbData < sizeof(IPC_Head)) return nullptr;
  const auto* pHead = static_cast<const IPC_Head*>(pCopyDataStruct->lpData);
  if (pHead->wVersion != IPC_VERSION) return nullptr;
  if (pHead->wPacketSize != pCopyDataStruct->cbData) return nullptr;
  // No sender of ours builds more; a larger packet would outgrow every receiver's fixed buffers.
  if (pHead->wPacketSize > IPC_PACKET_MAX) return nullptr;
  return pHead;
}

void CLinkPeerGuard::Reset() {
  m_hWndLinked = nullptr;
  m_dwLinkedProcessId = 0;
  char szPeer[32] = {};
  CTQCommandLine CommandLine;
  m_bPeerNamed = CommandLine.SearchCommandItem(GetCommandLine(), CROSSLINK_TRANSMITTAL_SWITCH, szPeer, sizeof(szPeer));
  m_hWndNamedPeer = m_bPeerNamed ? reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::strtoll(szPeer, nullptr, 10)))
                                 : nullptr;
}

bool CLinkPeerGuard::AcceptSender(HWND hWndSend) {
  DWORD dwSenderProcessId = PlatformGetMessageSenderProcessId();
  if (dwSenderProcessId == 0 || dwSenderProcessId == GetCurrentProcessId()) return true;
  if (hWndSend == nullptr) return false;
  if (hWndSend == m_hWndLinked && dwSenderProcessId == m_dwLinkedProcessId) return true;

  DWORD dwWindowProcessId = 0;
  if (GetWindowThreadProcessId(hWndSend, &dwWindowProcessId) == 0 || dwWindowProcessId != dwSenderProcessId)
    return false;
  if (m_bPeerNamed) {
    if (hWndSend != m_hWndNamedPeer) return false;
  } else {
    if (m_hWndLinked != nullptr && IsWindow(m_hWndLinked)) return false;
    if (!IsStartedByThisProcess(dwSenderProcessId)) return false;
  }
  m_hWndLinked = hWndSend;
  m_dwLinkedProcessId = dwSenderProcessId;
  return true;
}

bool CLinkPeerGuard::IsStartedByThisProcess(DWORD dwProcessId) {
  HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (hSnapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 ProcessEntry = {};
  ProcessEntry.dwSize = sizeof(ProcessEntry);
  bool bStarted = false;
  for (BOOL bMore = Process32First(hSnapshot, &ProcessEntry); bMore; bMore = Process32Next(hSnapshot, &ProcessEntry)) {
    if (ProcessEntry.th32ProcessID == dwProcessId) {
      bStarted = ProcessEntry.th32ParentProcessID == GetCurrentProcessId();
      break;
    }
  }
  CloseHandle(hSnapshot);
  return bStarted;
}
