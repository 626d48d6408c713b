// The room's bank dialog: its requests go over the room's game-server socket at once, and the
// room hands it every reply of the bank (main 602).
#pragma once

#include "DlgInsureMain.h"
#include "IClientUserItem.h"
#include "Wirecore.h"

class CDlgInsureServer : public CDlgInsureMain {
 public:
  CDlgInsureServer();
  ~CDlgInsureServer() override;

  // Keeps the socket and the user, whose figures show before any reply.
  void Initialization(ITCPSocket* pITCPSocket, IClientUserItem* pIMySelfUserItem);
  bool OnServerInsureMessage(WORD wMainCmdID, WORD wSubCmdID, VOID* pData, WORD wDataSize);

  void PerformQueryInfo() override;
  void PerformSaveScore(__int64 lSaveScore) override;
  void PerformTakeScore(__int64 lTakeScore, LPCTSTR pszInsurePass) override;

 private:
  ITCPSocket* m_pITCPSocket;
  IClientUserItem* m_pIMySelfUserItem;
};
