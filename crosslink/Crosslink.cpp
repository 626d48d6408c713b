/*
 * Carries packets between two programs as WM_COPYDATA messages between their link windows.
 * Outgoing calls meet in SendPacket, which builds a packet and waits for its delivery. An incoming
 * packet is checked for its form and then for its sender, after which a command goes straight to
 * the sink, while data is copied into m_DataQueue and replayed later by a posted message. A sink
 * must be set before InitializeLink creates the window, and without that window nothing can be
 * sent or received.
 */
#include "Crosslink.h"

#include <cstddef>
#include <cstring>

namespace {

// Posted to the own link window once per queued data packet.
constexpr UINT WM_IPC_DATA_REPLAY = WM_USER + 100;
constexpr UINT IDC_CROSSLINK_WND = 100;
constexpr WORD IDENTIFIER_DATA_RECORD = 0x0201;

#pragma pack(push, 1)
// The head of one queued data packet; its data follows.
struct tagIPCDataRecord {
  HWND hWndSend;
  WORD wDataSize;
  WORD wSubCmdID;
  WORD wMainCmdID;
};
#pragma pack(pop)
// Packing leaves no gaps: the head takes 10 bytes with 4-byte handles and 14 with 8-byte ones.
static_assert(sizeof(tagIPCDataRecord) == sizeof(HWND) + 6);
static_assert(offsetof(tagIPCDataRecord, wDataSize) == sizeof(HWND));

// Room for the largest record a replay can take out.
struct tagReplayBuffer {
  tagIPCDataRecord Record;
  // Must follow Record without a gap, because the queue hands back head and data as one run of
  // bytes.
  BYTE cbData[IPC_DATA_MAX];
};

}  // namespace

BEGIN_MESSAGE_MAP(CCrosslink, CWnd)
  ON_WM_COPYDATA()
  ON_MESSAGE(WM_IPC_DATA_REPLAY, OnIPCDataReplay)
END_MESSAGE_MAP()

CCrosslink::CCrosslink() : m_pICrosslinkSink(nullptr) {}

// The window goes while the members its message handlers use still exist.
CCrosslink::~CCrosslink() {
  if (m_hWnd != nullptr) DestroyWindow();
}

void CCrosslink::Release() { delete this; }

void* CCrosslink::QueryInterface(const GUID& Guid, DWORD dwQueryVer) {
  QUERYINTERFACE(ICrosslink, Guid, dwQueryVer);
  QUERYINTERFACE_IUNKNOWNEX(ICrosslink, Guid, dwQueryVer);
  return nullptr;
}

HWND CCrosslink::GetCrosslinkWnd() { return m_hWnd; }

// The old sink is dropped even when the new object is refused, so a failed call leaves the link
// without one. Null detaches the sink and counts as success.
bool CCrosslink::SetCrosslinkSink(IUnknownEx* pIUnknownEx) {
  m_pICrosslinkSink = QuerySinkInterface<ICrosslinkSink>(pIUnknownEx, IID_ICrosslinkSink, VER_ICrosslinkSink);
  return pIUnknownEx == nullptr || m_pICrosslinkSink != nullptr;
}

bool CCrosslink::InitializeLink() {
  if (m_pICrosslinkSink == nullptr) return false;
  if (m_hWnd != nullptr) return true;
  // Forgets the former peer before the window exists, so the first packet to arrive is judged
  // afresh.
  m_PeerGuard.Reset();
  RECT rcEmpty = {0, 0, 0, 0};
  return Create(nullptr, nullptr, WS_CHILD, rcEmpty, CWnd::FromHandle(::GetDesktopWindow()), IDC_CROSSLINK_WND) != FALSE;
}

// Data not yet replayed is lost. Replay messages still posted to the window vanish with it.
bool CCrosslink::UnInitializeLink() {
  m_DataQueue.RemoveData(false);
  if (m_hWnd != nullptr) DestroyWindow();
  return true;
}

bool CCrosslink::SendData(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) {
  return SendPacket(hWndServer, IPC_IDENTIFIER_DATA, wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool CCrosslink::SendData(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID) {
  return SendPacket(hWndServer, IPC_IDENTIFIER_DATA, wMainCmdID, wSubCmdID, nullptr, 0);
}

bool CCrosslink::SendCommand(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) {
  return SendPacket(hWndServer, IPC_IDENTIFIER_COMMAND, wMainCmdID, wSubCmdID, pData, wDataSize);
}

bool CCrosslink::SendPacket(HWND hWndServer, DWORD dwPacketKind, WORD wMainCmdID, WORD wSubCmdID, void* pData,
                            WORD wDataSize) {
  // A target that is not a window is refused by the send itself, without asking the
  // target's process first; only the broadcast handle must not reach it.
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd) || hWndServer == nullptr || hWndServer == HWND_BROADCAST) return false;
  // A stack buffer is enough, since delivery returns only after the receiver has finished with it.
  tagLinkPacket Packet;
  if (!BuildLinkPacket(Packet, wMainCmdID, wSubCmdID, pData, wDataSize)) return false;
  return DeliverLinkPacket(hWndServer, m_hWnd, dwPacketKind, Packet);
}

BOOL CCrosslink::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) {
  if (m_pICrosslinkSink == nullptr) return FALSE;
  const IPC_Head* pHead = CheckLinkPacket(pCopyDataStruct);
  if (pHead == nullptr) return FALSE;
  HWND hWndSend = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
  if (!m_PeerGuard.AcceptSender(hWndSend, m_hWnd)) return FALSE;

  // Cannot go below zero: the check above guarantees at least a head. A packet of 8 bytes gives 0,
  // one of 10240 gives 10232.
  WORD wDataSize = static_cast<WORD>(pHead->wPacketSize - sizeof(IPC_Head));
  auto* pData = static_cast<BYTE*>(pCopyDataStruct->lpData) + sizeof(IPC_Head);
  if (pCopyDataStruct->dwData == IPC_IDENTIFIER_COMMAND) {
    m_pICrosslinkSink->OnEventProcessData(pHead->wMainCmdID, pHead->wSubCmdID, pData, wDataSize, hWndSend);
    return TRUE;
  }
  // Data without a sender window and packets of an unknown kind are dropped, yet still answered
  // TRUE.
  if (pCopyDataStruct->dwData == IPC_IDENTIFIER_DATA && hWndSend != nullptr) {
    tagIPCDataRecord Record = {hWndSend, wDataSize, pHead->wSubCmdID, pHead->wMainCmdID};
    tagDataBuffer Pieces[2] = {{sizeof(Record), &Record}, {wDataSize, pData}};
    // The packet's memory is valid only during this message, so head and data are copied into the
    // queue as one record.
    m_DataQueue.InsertData(IDENTIFIER_DATA_RECORD, Pieces, 2);
    PostMessage(WM_IPC_DATA_REPLAY, reinterpret_cast<WPARAM>(hWndSend), pHead->wPacketSize);
  }
  return TRUE;
}

LRESULT CCrosslink::OnIPCDataReplay(WPARAM wParam, LPARAM lParam) {
  tagReplayBuffer ReplayBuffer;
  tagDataHead DataHead = {};
  // Each message takes out one record, and an empty queue ends the call quietly.
  if (!m_DataQueue.DistillData(DataHead, &ReplayBuffer, sizeof(ReplayBuffer))) return 0;
  const tagIPCDataRecord& Record = ReplayBuffer.Record;
  // The sink may have been detached since the data was queued; the record is already out of the
  // queue and is then lost.
  if (DataHead.wDataSize != sizeof(Record) + Record.wDataSize || m_pICrosslinkSink == nullptr) return 0;
  m_pICrosslinkSink->OnEventProcessData(Record.wMainCmdID, Record.wSubCmdID, ReplayBuffer.cbData, Record.wDataSize,
                                        Record.hWndSend);
  return 0;
}

DECLARE_CREATE_MODULE(Crosslink, CCrosslink)
