// Requests to the logon servers. A window derives from CMissionItem and inserts itself into a
// CMissionManager; the manager's CMissionSocket connects while some item is active, picking
// its server from the custom name, the last server, the server list and the fallback host.
#pragma once

#include "ComponentHelper.h"
#include "TQArray.h"
#include "Wirecore.h"

#include <afxwin.h>
#include <winsock2.h>

class CMissionManager;

class CMissionItem {
  friend class CMissionManager;

 public:
  CMissionItem() = default;
  CMissionItem(const CMissionItem&) = default;
  CMissionItem& operator=(const CMissionItem&) = default;

  bool GetActiveStatus() const { return m_bActiveStatus; }
  CMissionManager* GetMissionManager() const { return m_pMissionManager; }

  virtual bool OnEventMissionLink(INT nErrorCode) = 0;
  virtual bool OnEventMissionShut(BYTE cbShutReason) = 0;
  virtual bool OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) = 0;
  virtual ~CMissionItem() = default;

 private:
  bool m_bActiveStatus = false;
  CMissionManager* m_pMissionManager = nullptr;
};

struct IMissionSocketSink {
  virtual bool OnEventMissionLink(INT nErrorCode) = 0;
  virtual bool OnEventMissionShut(BYTE cbShutReason) = 0;
  virtual bool OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) = 0;

 protected:
  ~IMissionSocketSink() = default;
};

// The port of a logon server the list does not give one for.
constexpr WORD MISSION_DEFAULT_PORT = 8131;
// The fallback logon host: "ServerInfo.ini", section "ServerInfo", key "FallbackServer", plain
// text of at most 31 characters.
inline constexpr char MISSION_FALLBACK_SECTION[] = "ServerInfo";
inline constexpr char MISSION_FALLBACK_KEY[] = "FallbackServer";
inline constexpr char MISSION_FALLBACK_DEFAULT[] = "127.0.0.1";

class CMissionSocket : public ITCPSocketSink {
 public:
  CMissionSocket();
  virtual ~CMissionSocket() = default;
  CMissionSocket(const CMissionSocket&) = delete;
  CMissionSocket& operator=(const CMissionSocket&) = delete;

  // The socket is a member of its manager: nothing to release.
  void Release() override {}
  void* QueryInterface(const GUID& Guid, DWORD dwQueryVer) override;

  bool OnEventTCPSocketLink(WORD wSocketID, INT nErrorCode) override;
  bool OnEventTCPSocketShut(WORD wSocketID, BYTE cbShutReason) override;
  bool OnEventTCPSocketRead(WORD wSocketID, TCP_Command Command, VOID* pData, WORD wDataSize) override;

  void SetMissionSocketSink(IMissionSocketSink* pIMissionSocketSink) { m_pIMissionSocketSink = pIMissionSocketSink; }
  void SetCustomServer(LPCSTR pszCustomServer);
  LPCSTR GetCurrentServer() const { return m_szCurrentServer; }

  BYTE GetSocketStatus();
  bool PerformConnect(bool bContinue);
  bool PerformClose();
  bool PerformSendData(WORD wMainCmdID, WORD wSubCmdID);
  bool PerformSendData(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize);

 private:
  bool GetServerInfo();
  bool SwitchServerItem();
  bool ConnectCurrent();

  BYTE m_cbSwitchIndex = 0;     // 0 first pass over the list, 1 second pass
  BYTE m_cbFallbackUsed = 0;    // the fallback host was tried since the last fresh connect
  WORD m_wServerIndex = 0xFFFF;
  WORD m_wCurrentPort = MISSION_DEFAULT_PORT;
  DWORD m_dwServerAddr = INADDR_NONE;
  char m_szCustomServer[32] = {};
  char m_szCurrentServer[32] = {};
  ComponentHelper<ITCPSocket> m_TCPSocketModule;
  IMissionSocketSink* m_pIMissionSocketSink = nullptr;
};

class CMissionManager : public CWnd, public IMissionSocketSink {
 public:
  CMissionManager();
  virtual ~CMissionManager();

  bool InsertMissionItem(CMissionItem* pMissionItem);
  bool DeleteMissionItem(CMissionItem* pMissionItem);
  bool AvtiveMissionItem(CMissionItem* pMissionItem, bool bContinue);
  bool ConcludeMissionItem(CMissionItem* pMissionItem, bool bDeferIntermit);
  // False when nothing was sent: not connected, or the socket refused the packet.
  bool SendData(WORD wMainCmdID, WORD wSubCmdID);
  bool SendData(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize);

  void SetCustomServer(LPCSTR pszCustomServer) { m_MissionSocket.SetCustomServer(pszCustomServer); }
  LPCSTR GetCurrentServer() const { return m_MissionSocket.GetCurrentServer(); }

  bool OnEventMissionLink(INT nErrorCode) override;
  bool OnEventMissionShut(BYTE cbShutReason) override;
  bool OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) override;

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // The linger time of the option parameters, in seconds.
  static WORD IntermitTime();

  CMissionSocket m_MissionSocket;
  CTQArray<CMissionItem*> m_MissionItemArray;
};
