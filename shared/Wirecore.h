// The network component Wirecore.dll: a TCP socket that carries framed packets to a logon or
// game server, and the proxy test of the settings. Both are created by name through
// ComponentHelper ("CreateTCPSocket", "CreateTQNetwork").
#pragma once

#include "PacketDefs.h"
#include "ProxyServer.h"
#include "UnknownEx.h"

inline constexpr char WIRECORE_MODULE_NAME[] = "Wirecore.dll";

// Results of ProxyServerTesting.
constexpr BYTE PROXY_TEST_SUCCESS = 0;
constexpr BYTE PROXY_TEST_NO_PROXY = 1;      // type none, unknown, or no host
constexpr BYTE PROXY_TEST_UNREACHABLE = 2;   // the host does not resolve or does not accept
constexpr BYTE PROXY_TEST_REFUSED = 3;       // the proxy refused or answered out of its protocol
constexpr BYTE PROXY_TEST_AUTH_FAILED = 4;   // wrong user name or password

inline constexpr GUID IID_ITCPSocketSink = {0x231416E8, 0x74B0, 0x472D, {0x9E, 0xC3, 0x4A, 0x22, 0xE5, 0x21, 0x09, 0x37}};
constexpr DWORD VER_ITCPSocketSink = INTERFACE_VERSION_CURRENT;
inline constexpr GUID IID_ITCPSocket = {0x8DFD434A, 0xFB21, 0x4178, {0xB0, 0x3B, 0xE6, 0x32, 0x9F, 0x0B, 0x5B, 0x2E}};
constexpr DWORD VER_ITCPSocket = INTERFACE_VERSION_CURRENT;
inline constexpr GUID IID_ITQNetwork = {0x32198885, 0x0C13, 0x4EA8, {0x8A, 0x36, 0x27, 0x56, 0x51, 0x36, 0xAC, 0xC1}};
constexpr DWORD VER_ITQNetwork = INTERFACE_VERSION_CURRENT;

// The socket's events, delivered on the thread that connected it.
struct ITCPSocketSink : public IUnknownEx {
  // Shut reasons. Only 1 is a close the owner asked for.
  static constexpr BYTE SHUT_REASON_NORMAL = 1;  // CloseSocket on a connected socket
  static constexpr BYTE SHUT_REASON_REMOTE = 2;  // the server closed the connection
  static constexpr BYTE SHUT_REASON_BROKEN = 3;  // network error, bad frame, or the read handler refused a packet

  // 0 linked; otherwise the Winsock error of the failed connect.
  virtual bool OnEventTCPSocketLink(WORD wSocketID, INT nErrorCode) = 0;
  virtual bool OnEventTCPSocketShut(WORD wSocketID, BYTE cbShutReason) = 0;
  // One whole packet; false ends the connection as broken.
  virtual bool OnEventTCPSocketRead(WORD wSocketID, TCP_Command Command, VOID* pData, WORD wDataSize) = 0;

 protected:
  ~ITCPSocketSink() = default;
};

struct ITCPSocket : public IUnknownEx {
  // Socket status. Any value besides 0 and 2 is a connect under way.
  static constexpr BYTE SOCKET_STATUS_IDLE = 0;
  static constexpr BYTE SOCKET_STATUS_CONNECT = 1;  // TCP connect under way
  static constexpr BYTE SOCKET_STATUS_CONNECTED = 2;
  static constexpr BYTE SOCKET_STATUS_PROXY = 3;  // speaking to the proxy

  virtual void SetSocketID(WORD wSocketID) = 0;  // slot 2: the ID the events carry (0 by default)
  virtual WORD GetSocketID() = 0;
  // Slot 4. The listener is asked for ITCPSocketSink; null clears it.
  virtual bool SetTCPSocketSink(IUnknownEx* pIUnknownEx) = 0;
  virtual void* GetTCPSocketSink(const GUID& Guid, DWORD dwQueryVer) = 0;
  virtual BYTE GetSocketStatus() = 0;  // slot 6
  virtual DWORD GetLastSendTick() = 0;
  virtual DWORD GetLastRecvTick() = 0;
  virtual BYTE GetProxyServerType() = 0;
  // Slot 10: used by the connects that follow; only while no connection exists.
  virtual bool SetProxyServerInfo(BYTE cbProxyType, const tagProxyServer& ProxyServer) = 0;
  virtual void CloseSocket() = 0;  // slot 11
  // Slot 12: a dotted address or a host name.
  virtual BYTE Connect(LPCSTR pszServerIP, WORD wPort) = 0;
  // Slot 13: an IPv4 address in network order. 0 when the attempt has started.
  virtual BYTE Connect(DWORD dwServerIP, WORD wPort) = 0;
  // Slots 14 and 15: one packet; false when it was not sent (not connected, too big, write failed).
  virtual bool SendData(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize) = 0;
  virtual bool SendData(WORD wMainCmdID, WORD wSubCmdID) = 0;

 protected:
  ~ITCPSocket() = default;
};

// Connect results besides 0.
constexpr BYTE CONNECT_RESULT_STARTED = 0;
constexpr BYTE CONNECT_RESULT_BUSY = 1;       // a connection exists or is under way
constexpr BYTE CONNECT_RESULT_NO_ADDRESS = 2;  // nothing to connect to, or the proxy host is unknown
constexpr BYTE CONNECT_RESULT_FAILED = 3;      // the socket could not be made or the connect was refused at once

struct ITQNetwork : public IUnknownEx {
  // Slot 2: a dotted address or host name in network order, INADDR_NONE when unknown.
  virtual DWORD ConversionAddr(LPCSTR pszAddress) = 0;
  virtual DWORD GetLocalNetworkIP() = 0;
  // Slot 4: how long one proxy test may take, in milliseconds (10000 by default).
  virtual void SetProxyTestTimeout(DWORD dwTimeout) = 0;
  // Slot 5: speaks to the proxy and returns when the test is over; see PROXY_TEST_*.
  virtual BYTE ProxyServerTesting(BYTE cbProxyType, const tagProxyServer& ProxyServer) = 0;

 protected:
  ~ITQNetwork() = default;
};
