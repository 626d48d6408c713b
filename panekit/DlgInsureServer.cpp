/*
 * Sends the bank requests over the game server's socket and turns the replies into the figures of
 * the dialog. A request returns once it is handed to the socket; its outcome comes later through
 * OnServerInsureMessage, which stores the balances, has them shown and passes on the server's
 * text. Initialization has to come first, for without a socket a request is dropped without a
 * word.
 */
#include "DlgInsureServer.h"

#include "InsureRecords.h"

#include <cstring>

CDlgInsureServer::CDlgInsureServer() : m_pITCPSocket(nullptr), m_pIMySelfUserItem(nullptr) {}

CDlgInsureServer::~CDlgInsureServer() = default;

void CDlgInsureServer::Initialization(ITCPSocket* pITCPSocket, IClientUserItem* pIMySelfUserItem) {
  m_pITCPSocket = pITCPSocket;
  m_pIMySelfUserItem = pIMySelfUserItem;
  // Without a user the socket is still kept, and the figures wait for the first info reply.
  if (!pIMySelfUserItem) return;
  SetInsureScore(pIMySelfUserItem->GetUserScore(), pIMySelfUserItem->GetUserInsure());
  m_bInitInfo = true;
}

void CDlgInsureServer::PerformQueryInfo() {
  if (!m_pITCPSocket) return;
  CMD_GR_QueryInsure query = {};
  m_pITCPSocket->SendData(MDM_GR_INSURE_REQUEST, SUB_GR_QUERY_INSURE, &query, sizeof(query));
}

void CDlgInsureServer::PerformSaveScore(__int64 lSaveScore) {
  if (!m_pITCPSocket) return;
  CMD_GR_InsureSave save = {};
  save.lSaveScore = lSaveScore;
  m_pITCPSocket->SendData(MDM_GR_INSURE_REQUEST, SUB_GR_INSURE_SAVE, &save, sizeof(save));
}

void CDlgInsureServer::PerformTakeScore(__int64 lTakeScore, LPCTSTR pszInsurePass) {
  if (!m_pITCPSocket) return;
  CMD_GR_InsureTake take = {};
  take.lTakeScore = lTakeScore;
  // The record is zeroed and the copy stops one byte short, so the password field stays
  // terminated; a null password is sent as an empty one.
  std::strncpy(take.szInsurePass, pszInsurePass ? pszInsurePass : "", sizeof(take.szInsurePass) - 1);
  m_pITCPSocket->SendData(MDM_GR_INSURE_REQUEST, SUB_GR_INSURE_TAKE, &take, sizeof(take));
  SecureZeroMemory(&take, sizeof(take));
}

// False means only that a known reply is shorter than its record. Other main commands and unknown
// subcommands are passed over with true.
bool CDlgInsureServer::OnServerInsureMessage(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize) {
  if (wMainCmdID != MDM_GR_INSURE_REPLY) return true;
  const BYTE* pBytes = static_cast<const BYTE*>(pData);
  switch (wSubCmdID) {
    case SUB_GR_INSURE_INFO: {
      if (wDataSize < sizeof(CMD_GR_InsureInfo)) return false;
      CMD_GR_InsureInfo info;
      // The record is copied out, not read in place, because the packet's bytes need not be
      // aligned for its 64-bit fields.
      std::memcpy(&info, pBytes, sizeof(info));
      m_bInitInfo = true;
      std::memcpy(m_UserInsureInfo.wValue, info.wValue, sizeof(m_UserInsureInfo.wValue));
      m_UserInsureInfo.lUserScore = info.lUserScore;
      m_UserInsureInfo.lUserInsure = info.lInsureScore;
      std::memcpy(m_UserInsureInfo.cbReserved2, info.dwValue, sizeof(m_UserInsureInfo.cbReserved2));
      ShowNewFigures();
      return true;
    }
    case SUB_GR_INSURE_SUCCESS: {
      if (wDataSize < sizeof(CMD_GR_InsureSuccess)) return false;
      CMD_GR_InsureSuccess success;
      std::memcpy(&success, pBytes, sizeof(success));
      // The balances are stored before they are shown, and the server's text comes last, so the
      // new figures already stand when it appears.
      SetInsureScore(success.lUserScore, success.lInsureScore);
      ResetPassword();
      ShowNewFigures();
      ShowServerMessage(pBytes, wDataSize, sizeof(CMD_GR_InsureSuccess), MB_ICONINFORMATION);
      return true;
    }
    case SUB_GR_INSURE_FAILURE: {
      if (wDataSize < sizeof(CMD_GR_InsureFailure)) return false;
      // A failure that comes before any figures leaves the typed password alone.
      if (m_bInitInfo) ResetPassword();
      ShowServerMessage(pBytes, wDataSize, sizeof(CMD_GR_InsureFailure), MB_ICONERROR);
      return true;
    }
    default: return true;
  }
}
