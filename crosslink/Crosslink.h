// The lobby-game link: an invisible window that exchanges link packets with the peer's link
// window. Commands reach the sink inside the peer's send; data packets are queued and handed
// to the sink one per posted message, in the order they arrived.
#pragma once

#include <afxwin.h>

#include "ICrosslink.h"
#include "LinkPacket.h"
#include "TQDataQueue.h"

class CCrosslink : public CWnd, public ICrosslink {
 public:
  CCrosslink();
  ~CCrosslink() override;

  void Release() override;
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  HWND GetCrosslinkWnd() override;
  bool SetCrosslinkSink(IUnknownEx* pIUnknownEx) override;
  bool InitializeLink() override;
  bool UnInitializeLink() override;
  bool SendData(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) override;
  bool SendData(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID) override;
  bool SendCommand(HWND hWndServer, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize) override;

 protected:
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg LRESULT OnIPCDataReplay(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  bool SendPacket(HWND hWndServer, DWORD dwPacketKind, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize);

  CTQDataQueue m_DataQueue;
  ICrosslinkSink* m_pICrosslinkSink;
  CLinkPeerGuard m_PeerGuard;
};
