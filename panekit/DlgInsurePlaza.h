// The lobby's bank dialog: its requests go to a logon server as a mission of its own manager,
// and every new figure is sent to the application's main window (WM_INSURE_UPDATE_SCORE).
#pragma once

#include "DlgInsureMain.h"
#include "MissionManager.h"

class CDlgInsurePlaza : public CDlgInsureMain, public CMissionItem {
 public:
  CDlgInsurePlaza();
  ~CDlgInsurePlaza() override;

  void PerformQueryInfo() override;
  void PerformSaveScore(__int64 lSaveScore) override;
  void PerformTakeScore(__int64 lTakeScore, LPCTSTR pszInsurePass) override;

  bool OnEventMissionLink(INT nErrorCode) override;
  bool OnEventMissionShut(BYTE cbShutReason) override;
  bool OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) override;

  CMissionManager& GetMissionManager() { return m_MissionManager; }

  // How long a sent request waits for its reply before the dialog gives up on the server.
  static constexpr UINT kReplyTimeout = 15000;

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // Activates the item; when no server can be reached the pending request's box says so.
  void StartMission(bool bContinue);
  void ShowLinkFailure();
  void ShowShutFailure();
  void SendPendingRequest();
  void ConcludeRequest();
  void NotifyMainWindow();
  bool OnInsureInfo(const BYTE* pData, WORD wDataSize);
  bool OnInsureSuccess(const BYTE* pData, WORD wDataSize);
  bool OnInsureFailure(const BYTE* pData, WORD wDataSize);

  __int64 m_lScore;
  char m_szInsurePass[33];
  CMissionManager m_MissionManager;
};
