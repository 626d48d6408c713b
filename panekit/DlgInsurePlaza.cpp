/*
 * Carries out the bank dialog's query, save and take over a connection run by the mission manager.
 * A Perform method records the request in members and flags, and StartMission asks for a
 * connection; once linked, SendPendingRequest builds the packet the flags call for and starts the
 * reply timer. A reply, or the timer, ends the request through ConcludeRequest, while a failed or
 * broken connection is tried again until the manager refuses. The flags outlast the request, so a
 * failure box can still tell what was attempted.
 */
#include "DlgInsurePlaza.h"

#include "GlobalUserInfo.h"
#include "InsureRecords.h"
#include "SysInfo.h"

#include <cstring>

namespace {

constexpr UINT_PTR kReplyTimer = 200;
constexpr UINT kFailureElapse = 30;

// Gives 0 when there is no global user information.
DWORD LogonUserID() {
  CGlobalUserInfo* pGlobalUserInfo = CGlobalUserInfo::GetInstance();
  return pGlobalUserInfo ? pGlobalUserInfo->GetGlobalUserData()->dwUserID : 0;
}

void MachineID(char szMachineID[INSURE_MACHINE_ID_LEN]) {
  CSysInfo sysInfo;
  sysInfo.GetDiskMachineID(szMachineID);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgInsurePlaza, CDlgInsureMain)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgInsurePlaza::CDlgInsurePlaza() : m_lScore(0), m_szInsurePass{} { m_MissionManager.InsertMissionItem(this); }

// A request still open at this point has not passed through ConcludeRequest, so the password is
// wiped here too.
CDlgInsurePlaza::~CDlgInsurePlaza() { SecureZeroMemory(m_szInsurePass, sizeof(m_szInsurePass)); }

// Relies on QueryUserInsureInfo having set the flags; called alone, it would send whatever they
// still name.
void CDlgInsurePlaza::PerformQueryInfo() { StartMission(false); }

void CDlgInsurePlaza::PerformSaveScore(__int64 lSaveScore) {
  // The amount is kept in a member because the packet is built only after the connection is up,
  // and again after a retry.
  m_lScore = lSaveScore;
  m_bSaveMission = true;
  m_bTakeMission = m_bQueryMission = false;
  StartMission(false);
}

void CDlgInsurePlaza::PerformTakeScore(__int64 lTakeScore, LPCTSTR pszInsurePass) {
  m_lScore = lTakeScore;
  // strncpy fills the rest with zeros, so nothing of a longer earlier value remains. The last byte
  // is never written with text and stays 0 from the constructor.
  std::strncpy(m_szInsurePass, pszInsurePass ? pszInsurePass : "", sizeof(m_szInsurePass) - 1);
  m_bTakeMission = true;
  m_bSaveMission = m_bQueryMission = false;
  StartMission(false);
}

void CDlgInsurePlaza::StartMission(bool bContinue) {
  // bContinue is false for a new request and true when a failed link is tried again. A refusal
  // means no attempt is under way, so the user is told here.
  if (!m_MissionManager.AvtiveMissionItem(this, bContinue)) ShowLinkFailure();
}

void CDlgInsurePlaza::ShowLinkFailure() {
  if (m_bSaveMission) {
    ShowInsureMessage("连接服务器超时，桔川豆存入失败，请稍后再次重试！", MB_ICONERROR, kFailureElapse);
  } else if (m_bTakeMission) {
    ShowInsureMessage("连接服务器超时，桔川豆取出失败，请稍后再次重试！", MB_ICONERROR, kFailureElapse);
  } else if (m_bQueryMission) {
    ShowInsureMessage("连接服务器超时，保险柜资料获取失败！", MB_ICONERROR, kFailureElapse);
  }
}

void CDlgInsurePlaza::ShowShutFailure() {
  if (m_bSaveMission) {
    ShowInsureMessage("与服务器的连接异常断开了，桔川豆存入失败！", MB_ICONERROR, kFailureElapse);
  } else if (m_bTakeMission) {
    ShowInsureMessage("与服务器的连接异常断开了，桔川豆取出失败！", MB_ICONERROR, kFailureElapse);
  } else if (m_bQueryMission) {
    ShowInsureMessage("与服务器的连接异常断开了，保险柜资料获取失败！", MB_ICONERROR, kFailureElapse);
  }
}

bool CDlgInsurePlaza::OnEventMissionLink(INT nErrorCode) {
  if (nErrorCode != 0) {
    StartMission(true);
    return true;
  }
  SendPendingRequest();
  return true;
}

void CDlgInsurePlaza::SendPendingRequest() {
  bool bSent = false;
  if (m_bSaveMission) {
    CMD_LS_InsureSave save = {};
    save.dwUserID = LogonUserID();
    save.lSaveScore = m_lScore;
    MachineID(save.szMachineID);
    bSent = m_MissionManager.SendData(MDM_LS_INSURE, SUB_LS_INSURE_SAVE, &save, sizeof(save));
  } else if (m_bTakeMission) {
    CMD_LS_InsureTake take = {};
    take.dwUserID = LogonUserID();
    take.lTakeScore = m_lScore;
    // Copies the packet field's full size, so m_szInsurePass must be at least that large.
    std::memcpy(take.szInsurePass, m_szInsurePass, sizeof(take.szInsurePass));
    MachineID(take.szMachineID);
    bSent = m_MissionManager.SendData(MDM_LS_INSURE, SUB_LS_INSURE_TAKE, &take, sizeof(take));
    // Wipes the stack copy as soon as it has been handed over; SecureZeroMemory is not optimised
    // away as a plain memset may be.
    SecureZeroMemory(&take, sizeof(take));
  } else if (m_bQueryMission) {
    CMD_LS_QueryInsure query = {};
    query.dwUserID = LogonUserID();
    bSent = m_MissionManager.SendData(MDM_LS_INSURE, SUB_LS_QUERY_INSURE, &query, sizeof(query));
  }
  // The timer starts with the sending, so the time spent connecting does not count. Setting the
  // same ID again after a retry restarts the wait.
  if (bSent && GetSafeHwnd()) SetTimer(kReplyTimer, kReplyTimeout, nullptr);
}

bool CDlgInsurePlaza::OnEventMissionShut(BYTE cbShutReason) {
  // Stopped before a retry, so that the old wait cannot run out while the new connection is being
  // made. The password is kept, since the retried request needs it.
  if (GetSafeHwnd()) KillTimer(kReplyTimer);
  if (cbShutReason == 1) return true;
  if (!m_MissionManager.AvtiveMissionItem(this, true)) ShowShutFailure();
  return true;
}

bool CDlgInsurePlaza::OnEventMissionRead(TCP_Command Command, VOID* pData, WORD wDataSize) {
  // Commands of other groups and unknown subcommands are passed over with true; false is returned
  // only for a packet shorter than its fixed part.
  if (Command.wMainCmdID != MDM_LS_INSURE) return true;
  const BYTE* pBytes = static_cast<const BYTE*>(pData);
  switch (Command.wSubCmdID) {
    case SUB_LS_INSURE_INFO: return OnInsureInfo(pBytes, wDataSize);
    case SUB_LS_INSURE_SUCCESS: return OnInsureSuccess(pBytes, wDataSize);
    case SUB_LS_INSURE_FAILURE: return OnInsureFailure(pBytes, wDataSize);
    default: return true;
  }
}

// The request is over: its timer, its connection and the bank password digest it carried go.
void CDlgInsurePlaza::ConcludeRequest() {
  if (GetSafeHwnd()) KillTimer(kReplyTimer);
  m_MissionManager.ConcludeMissionItem(this, false);
  SecureZeroMemory(m_szInsurePass, sizeof(m_szInsurePass));
}

bool CDlgInsurePlaza::OnInsureInfo(const BYTE* pData, WORD wDataSize) {
  // Checked before any state changes, so a short packet leaves the figures and the open request as
  // they were. A longer one is accepted and its extra bytes are ignored.
  if (wDataSize < sizeof(CMD_LS_InsureInfo)) return false;
  // Equal sizes allow the whole packet to be copied over the figures in one go; a change to either
  // struct has to be matched in the other.
  static_assert(sizeof(CMD_LS_InsureInfo) == sizeof(tagUserInsureInfo));
  m_bInitInfo = true;
  std::memcpy(&m_UserInsureInfo, pData, sizeof(m_UserInsureInfo));
  ConcludeRequest();
  NotifyMainWindow();
  ShowNewFigures();
  return true;
}

bool CDlgInsurePlaza::OnInsureSuccess(const BYTE* pData, WORD wDataSize) {
  if (wDataSize < sizeof(CMD_LS_InsureSuccess)) return false;
  CMD_LS_InsureSuccess success;
  // Copied out because the received bytes need not be aligned for the struct.
  std::memcpy(&success, pData, sizeof(success));
  SetInsureScore(success.lUserScore, success.lInsureScore);
  // The request is closed before the server's text is shown, so its timer cannot report a timeout
  // while the box is open.
  ConcludeRequest();
  ResetPassword();
  NotifyMainWindow();
  ShowNewFigures();
  ShowServerMessage(pData, wDataSize, sizeof(CMD_LS_InsureSuccess), MB_ICONINFORMATION);
  return true;
}

// The figures stay as they are, so neither the main window nor the painted amounts need an update.
bool CDlgInsurePlaza::OnInsureFailure(const BYTE* pData, WORD wDataSize) {
  if (wDataSize < sizeof(CMD_LS_InsureFailure)) return false;
  ConcludeRequest();
  ResetPassword();
  ShowServerMessage(pData, wDataSize, sizeof(CMD_LS_InsureFailure), MB_ICONERROR);
  return true;
}

void CDlgInsurePlaza::NotifyMainWindow() {
  CWnd* pMainWnd = AfxGetMainWnd();
  if (!pMainWnd || !pMainWnd->GetSafeHwnd()) return;
  // A local is enough because SendMessage returns only after the window has handled the message.
  // The receiver must copy the values and not keep the pointer.
  tagInsureScoreUpdate update{m_UserInsureInfo.lUserScore, m_UserInsureInfo.lUserInsure};
  pMainWnd->SendMessage(WM_INSURE_UPDATE_SCORE, reinterpret_cast<WPARAM>(&update), 0);
}

// A request the server never answers: the connection is given up and the request's box shown.
void CDlgInsurePlaza::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kReplyTimer) {
    CDlgInsureMain::OnTimer(nIDEvent);
    return;
  }
  // A window timer keeps firing until it is killed, so this has to come before the box is shown.
  // ConcludeRequest leaves the flags alone, and ShowLinkFailure picks its text by them.
  ConcludeRequest();
  ShowLinkFailure();
}
