// A window-less sender and receiver of game-link packets, for code that has a window of its own
// and forwards its WM_COPYDATA to CProcessRecvData.
#pragma once

#include <windows.h>

#include "ICrosslink.h"
#include "LinkPacket.h"

class __declspec(dllexport) CProcessSendData {
 public:
  explicit CProcessSendData(HWND hWndServer = nullptr, HWND hWndClient = nullptr);
  virtual ~CProcessSendData() = default;

  HWND GetServerHwnd() const { return m_hWndServer; }
  HWND GetClientHwnd() const { return m_hWndClient; }
  // Keep the window only when it is one; false (and the field cleared) otherwise.
  bool SetServerHwnd(HWND hWndServer);
  bool SetClientHwnd(HWND hWndClient);
  // Finds the top-level window of that class; false for a null name (the field is kept).
  bool SetServerHwnd(LPCSTR pszClassName);
  bool IsConnect() const;

  bool SendData(WORD wMainCmdID, WORD wSubCmdID);
  bool SendData(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize);
  bool TransferCommand(WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize);

 private:
  bool SendPacket(DWORD dwPacketKind, WORD wMainCmdID, WORD wSubCmdID, void* pData, WORD wDataSize);

  HWND m_hWndServer;
  HWND m_hWndClient;
};

class __declspec(dllexport) CProcessRecvData {
 public:
  CProcessRecvData();
  virtual ~CProcessRecvData() = default;

  bool SetProcessTradeSink(IUnknownEx* pIUnknownEx);
  // Hands a forwarded WM_COPYDATA to the sink at once; false when there is no sink, the packet
  // is malformed or not from the peer, or its kind is neither command nor data.
  bool OnCopyData(HWND hWndSend, COPYDATASTRUCT* pCopyDataStruct);

 private:
  IProcessTradeSink* m_pIProcessTradeSink;
  CLinkPeerGuard m_PeerGuard;
};
