// The framed TCP socket of Wirecore. Its Winsock notifications arrive as messages of a hidden
// window made on the thread that connects, one window per connection, so that no notice of an
// earlier connection reaches a later one.
#pragma once

#include "ProxyHandshake.h"
#include "Wirecore.h"
#include "wirecore_framing.h"

#include <winsock2.h>

#include <memory>
#include <vector>

class CTCPSocket : public ITCPSocket {
 public:
  CTCPSocket();
  virtual ~CTCPSocket();
  CTCPSocket(const CTCPSocket&) = delete;
  CTCPSocket& operator=(const CTCPSocket&) = delete;

  void Release() override;
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  void SetSocketID(WORD wSocketID) override { m_wSocketID = wSocketID; }
  WORD GetSocketID() override { return m_wSocketID; }
  bool SetTCPSocketSink(IUnknownEx* pIUnknownEx) override;
  void* GetTCPSocketSink(const GUID& Guid, DWORD dwQueryVer) override;
  BYTE GetSocketStatus() override { return m_cbSocketStatus; }
  DWORD GetLastSendTick() override { return m_dwSendTick; }
  DWORD GetLastRecvTick() override { return m_dwRecvTick; }
  BYTE GetProxyServerType() override { return m_cbProxyType; }
  bool SetProxyServerInfo(BYTE cbProxyType, const tagProxyServer& ProxyServer) override;
  void CloseSocket() override;
  BYTE Connect(LPCSTR pszServerIP, WORD wPort) override;
  BYTE Connect(DWORD dwServerIP, WORD wPort) override;
  bool SendData(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize) override;
  bool SendData(WORD wMainCmdID, WORD wSubCmdID) override;

  // The hidden window's messages.
  static LRESULT CALLBACK NotifyWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

 private:
  void OnSocketNotify(WORD wEvent, WORD wError);
  void OnSocketConnect(int nError);
  void OnSocketRead();
  void OnSocketClose(int nError);
  void OnProxyData(const BYTE* pData, size_t cbSize);
  void DispatchFrames();
  bool QueueFrame(WORD wMainCmdID, WORD wSubCmdID, const void* pData, WORD wDataSize);
  bool FlushSendBuffer();
  void FailLater();

  // Ends the connection; a non-zero reason tells the sink (only a connected socket is shut).
  void CloseConnection(BYTE cbShutReason);
  void ReportLink(int nError);
  void ReportShut(BYTE cbShutReason);

  ITCPSocketSink* m_pSink = nullptr;
  WORD m_wSocketID = 0;
  BYTE m_cbSocketStatus = SOCKET_STATUS_IDLE;
  SOCKET m_hSocket = INVALID_SOCKET;
  HWND m_hNotifyWnd = nullptr;
  DWORD m_dwSendTick = 0;
  DWORD m_dwRecvTick = 0;
  BYTE m_cbProxyType = PROXY_NONE;
  tagProxyServer m_ProxyServer = {};
  std::unique_ptr<wirecore::ProxyHandshake> m_pHandshake;
  wirecore::FrameReader m_FrameReader;
  std::vector<uint8_t> m_SendBuffer;
  DWORD m_dwGeneration = 0;  // raised at every close, so a loop over received frames stops
  int m_nDispatchDepth = 0;  // sink calls under way; Release inside one is finished after it
  bool m_bReleasePending = false;
  bool m_bWinsockStarted = false;

  friend class DispatchScope;
};
