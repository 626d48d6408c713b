// A non-blocking TCP connection for HTTP, driven by socket notifications to a hidden window,
// optionally through an HTTP CONNECT, SOCKS4 or SOCKS5 proxy.
#pragma once

#include <afxwin.h>
#include <winsock2.h>

#include "ProxyServer.h"
#include "UnknownEx.h"

// The window message of the socket's notifications.
#define WM_SOCKET_NOTIFY (WM_USER + 100)

// Results of CWEBSocket::ConnectServer.
constexpr BYTE CONNECT_SUCCESS = 0;
constexpr BYTE CONNECT_FAILURE = 2;

// Results of CWEBSocket::ConnectProxyServer.
constexpr BYTE CONNECT_PROXY_SUCCESS = 0;
constexpr BYTE CONNECT_PROXY_FAILURE = 3;
constexpr BYTE CONNECT_PROXY_USER_INVALID = 4;

inline constexpr GUID IID_IWEBSocketSink = {0x30C4A8E2, 0xDB6B, 0x4E5F, {0xBB, 0xDF, 0x05, 0xC9, 0xC3, 0x97, 0x47, 0xC3}};
constexpr DWORD VER_IWEBSocketSink = INTERFACE_VERSION_CURRENT;

struct IWEBSocketSink : public IUnknownEx {
  virtual bool OnSocketLink(INT nErrorCode) = 0;
  virtual bool OnSocketShut(BYTE cbShutReason) = 0;
  virtual VOID OnSocketDataMain(VOID* pData, WORD wDataSize) = 0;
  virtual VOID OnSocketDataHead(VOID* pData, WORD wDataSize, INT nStatusCode) = 0;

 protected:
  ~IWEBSocketSink() = default;
};

class CWEBSocket : public CWnd {
 public:
  // Reasons of CloseSocket, passed on to the sink's OnSocketShut.
  static constexpr BYTE SHUT_REASON_INSIDE = 0;     // the owner closed it
  static constexpr BYTE SHUT_REASON_NORMAL = 1;
  static constexpr BYTE SHUT_REASON_REMOTE = 2;     // the peer closed it
  static constexpr BYTE SHUT_REASON_EXCEPTION = 4;  // a read, write or memory failure

  // States of m_cbSocketStatus.
  static constexpr BYTE SOCKET_STATUS_IDLE = 0;
  static constexpr BYTE SOCKET_STATUS_WAIT = 1;
  static constexpr BYTE SOCKET_STATUS_CONNECT = 2;

  CWEBSocket();
  ~CWEBSocket() override;

  // The sink is asked for IWEBSocketSink and kept without being owned; null clears it.
  bool SetWEBSocketSink(IUnknownEx* pIUnknownEx);
  // Type 0 clears the proxy; 1 to 3 keep it for the next connection; any other is refused.
  bool SetProxyServerInfo(BYTE cbProxyType, const tagProxyServer& ProxyServer);

  BYTE ConnectServer(LPCSTR pszServer, WORD wPort);
  // The size taken (sent, or queued until the socket can write), 0 when nothing was taken.
  WORD SendRequestData(VOID* pData, WORD wDataSize);
  VOID CloseSocket(BYTE cbShutReason);

 protected:
  LRESULT OnSocketNotify(WPARAM wParam, LPARAM lParam);
  VOID OnSocketNotifyRead(WPARAM wParam, LPARAM lParam);
  VOID OnSocketNotifyWrite(WPARAM wParam, LPARAM lParam);
  VOID OnSocketNotifyConnect(WPARAM wParam, LPARAM lParam);
  VOID OnSocketNotifyClose(WPARAM wParam, LPARAM lParam);

  // Queues bytes until the socket can write again.
  VOID AmortizeBuffer(VOID* pData, WORD wDataSize);
  // Connects to the proxy (blocking) and, for SOCKS5, logs on.
  BYTE ConnectProxyServer();

 private:
  void ReadHead();
  void ReadBody();
  // The handshake through the proxy to the target, once the proxy is connected.
  bool AskProxyForTarget(DWORD dwServerAddr, WORD wPort);
  bool SendAll(const void* pData, int nSize);
  bool ReceiveAll(void* pData, int nSize);

 protected:
  WORD m_wRequestID;  // raised by every request and every close
  bool m_bHeadValid;
  BYTE m_cbSocketStatus;
  WORD m_wHeadSize;
  char m_cbHeadData[1024];

  BYTE* m_pcbDataBuffer;
  DWORD m_dwBufferData;
  DWORD m_dwBufferSize;
  bool m_bNeedBuffer;

  SOCKET m_hSocket;
  IWEBSocketSink* m_pIWEBSocketSink;

  BYTE m_cbProxyType;
  tagProxyServer m_ProxyServer;

  DECLARE_MESSAGE_MAP()
};

