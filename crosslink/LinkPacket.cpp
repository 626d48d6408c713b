/*
 * Builds, delivers and checks the packets of the link, and decides which senders a receiver
 * accepts. The sending side calls BuildLinkPacket and then DeliverLinkPacket; the receiving side
 * calls CheckLinkPacket before it reads any data, then asks its CLinkPeerGuard. The guard keeps
 * the accepted window together with its process id, so later packets from the same peer skip the
 * command-line search. Reset must run before the first packet is judged, since it learns whether
 * this process was given a peer.
 */
#include "LinkPacket.h"

#include "ICrosslink.h"
#include "TQCommandLine.h"

#include <cstdlib>
#include <cstring>
#include <vector>

bool BuildLinkPacket(tagLinkPacket& Packet, WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize) {
  Packet.Head.wVersion = IPC_VERSION;
  Packet.Head.wPacketSize = sizeof(IPC_Head);
  Packet.Head.wMainCmdID = wMainCmdID;
  Packet.Head.wSubCmdID = wSubCmdID;
  // The size is ignored with a null pointer: null with a size of 50 still makes a packet of 8
  // bytes.
  if (pData == nullptr) return true;
  if (wDataSize > IPC_DATA_MAX) return false;
  if (wDataSize > 0) std::memcpy(Packet.cbData, pData, wDataSize);
  // Counts only the bytes in use, so 2 bytes of data make a packet of 10.
  Packet.Head.wPacketSize = static_cast<WORD>(sizeof(IPC_Head) + wDataSize);
  return true;
}

bool DeliverLinkPacket(HWND hWndTarget, HWND hWndSend, DWORD dwPacketKind, const tagLinkPacket& Packet) {
  COPYDATASTRUCT CopyDataStruct = {dwPacketKind, Packet.Head.wPacketSize, const_cast<tagLinkPacket*>(&Packet)};
  DWORD_PTR dwAnswer = 0;
  // There is no time limit, so a receiver that is slow to answer holds up the caller. Meanwhile
  // this thread can still be handed messages sent by others, so a sink may be called during a
  // send.
  return SendMessageTimeout(hWndTarget, WM_COPYDATA, reinterpret_cast<WPARAM>(hWndSend),
                            reinterpret_cast<LPARAM>(&CopyDataStruct), SMTO_NORMAL, INFINITE, &dwAnswer) != 0;
}

const IPC_Head* CheckLinkPacket(const COPYDATASTRUCT* pCopyDataStruct) {
  if (pCopyDataStruct == nullptr || pCopyDataStruct->lpData == nullptr) return nullptr;
  // Must come before the head is read, or a short packet would be read past its end.
  if (pCopyDataStruct->cbData < sizeof(IPC_Head)) return nullptr;
  const auto* pHead = static_cast<const IPC_Head*>(pCopyDataStruct->lpData);
  if (pHead->wVersion != IPC_VERSION) return nullptr;
  if (pHead->wPacketSize != pCopyDataStruct->cbData) return nullptr;
  // No sender of ours builds more; a larger packet would outgrow every receiver's fixed buffers.
  if (pHead->wPacketSize > IPC_PACKET_MAX) return nullptr;
  return pHead;
}

namespace {

// A window handle as the command line carries it: a decimal number.
HWND WindowFromText(const char* pszText) {
  // Text without leading digits gives a null handle.
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::strtoll(pszText, nullptr, 10)));
}

}  // namespace

void CLinkPeerGuard::Reset() {
  m_hWndLinked = nullptr;
  m_dwLinkedProcessId = 0;
  char szPeer[32] = {};
  CTQCommandLine CommandLine;
  m_bPeerNamed = CommandLine.SearchCommandItem(GetCommandLine(), CROSSLINK_TRANSMITTAL_SWITCH, szPeer, sizeof(szPeer));
  m_hWndNamedPeer = m_bPeerNamed ? WindowFromText(szPeer) : nullptr;
}

bool CLinkPeerGuard::AcceptSender(HWND hWndSend, HWND hWndOwn) {
  DWORD dwSenderProcessId = PlatformGetMessageSenderProcessId();
  if (dwSenderProcessId == 0 || dwSenderProcessId == GetCurrentProcessId()) return true;
  if (hWndSend == nullptr) return IsPeerProcess(dwSenderProcessId, hWndOwn);
  // The process id is compared as well, because the system may give a closed window's handle to a
  // new one.
  if (hWndSend == m_hWndLinked && dwSenderProcessId == m_dwLinkedProcessId) return true;

  DWORD dwWindowProcessId = 0;
  if (GetWindowThreadProcessId(hWndSend, &dwWindowProcessId) == 0 || dwWindowProcessId != dwSenderProcessId)
    return false;
  if (m_bPeerNamed) {
    if (hWndSend != m_hWndNamedPeer) return false;
  } else {
    // While the linked window exists no other can take its place; once it is gone a newly started
    // process may link.
    if (m_hWndLinked != nullptr && IsWindow(m_hWndLinked)) return false;
    if (!WasStartedForWindow(dwSenderProcessId, hWndOwn)) return false;
  }
  m_hWndLinked = hWndSend;
  m_dwLinkedProcessId = dwSenderProcessId;
  return true;
}

// Judges packets that name no sender window, and so leaves the linked window unchanged.
bool CLinkPeerGuard::IsPeerProcess(DWORD dwProcessId, HWND hWndOwn) const {
  if (m_bPeerNamed) {
    DWORD dwPeerProcessId = 0;
    return GetWindowThreadProcessId(m_hWndNamedPeer, &dwPeerProcessId) != 0 && dwPeerProcessId == dwProcessId;
  }
  if (m_hWndLinked != nullptr && IsWindow(m_hWndLinked)) return dwProcessId == m_dwLinkedProcessId;
  return WasStartedForWindow(dwProcessId, hWndOwn);
}

bool CLinkPeerGuard::WasStartedForWindow(DWORD dwProcessId, HWND hWndOwn) {
  std::vector<char> CommandLine(32768);  // the longest command line a process can be given
  if (PlatformGetChildCommandLine(dwProcessId, CommandLine.data(), static_cast<DWORD>(CommandLine.size())) == 0)
    return false;
  char szWindow[32] = {};
  CTQCommandLine Parser;
  if (!Parser.SearchCommandItem(CommandLine.data(), CROSSLINK_TRANSMITTAL_SWITCH, szWindow, sizeof(szWindow)))
    return false;
  HWND hWndNamed = WindowFromText(szWindow);
  // With a known receiving window the child must have been given exactly that one.
  if (hWndOwn != nullptr) return hWndNamed == hWndOwn;
  DWORD dwNamedProcessId = 0;
  return GetWindowThreadProcessId(hWndNamed, &dwNamedProcessId) != 0 && dwNamedProcessId == GetCurrentProcessId();
}
