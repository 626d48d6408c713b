// What both ends of the game link share: building a packet, checking one that arrived, and
// deciding whether it comes from this end's peer.
#pragma once

#include <windows.h>

#include "PacketDefs.h"

// A packet ready to travel: the head and up to IPC_DATA_MAX bytes of data.
struct tagLinkPacket {
  IPC_Head Head;
  BYTE cbData[IPC_DATA_MAX];
};
static_assert(sizeof(tagLinkPacket) == IPC_PACKET_MAX);

// False when the data is larger than a packet carries; a null pointer sends the head alone.
bool BuildLinkPacket(tagLinkPacket& Packet, WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize);

// Sends a built packet synchronously and waits for the receiver's answer, which is not
// examined; false when it could not be delivered (the target or its process went away).
bool DeliverLinkPacket(HWND hWndTarget, HWND hWndSend, DWORD dwPacketKind, const tagLinkPacket& Packet);

// The head of a well-formed packet (at least a head, version 1, size field equal to the bytes
// delivered, at most 10240 bytes), or null.
const IPC_Head* CheckLinkPacket(const COPYDATASTRUCT* pCopyDataStruct);

// Accepts packets only from this end's peer. Messages from this process's own threads are
// always accepted. A game program accepts only the window named on its command line
// ("/Transmittal:"); the lobby accepts only a process it started with its own link window on
// that command line, and once linked only the window it linked with while that window exists.
// The sender window a packet names must belong to the process that really sent it; a packet
// naming no sender window is accepted only from the peer's process.
class CLinkPeerGuard {
 public:
  // Reads the peer named on this process's command line, if any; forgets the linked window.
  void Reset();
  // For the message being handled, whose wParam named hWndSend and which was sent to
  // hWndOwn (null when the receiving window is not known: then the child must have been given
  // any window of this process); an accepted foreign window becomes the linked one.
  bool AcceptSender(HWND hWndSend, HWND hWndOwn);

 private:
  bool IsPeerProcess(DWORD dwProcessId, HWND hWndOwn) const;
  static bool WasStartedForWindow(DWORD dwProcessId, HWND hWndOwn);

  bool m_bPeerNamed = false;
  HWND m_hWndNamedPeer = nullptr;
  HWND m_hWndLinked = nullptr;
  DWORD m_dwLinkedProcessId = 0;
};
