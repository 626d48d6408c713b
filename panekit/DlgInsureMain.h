// The bank dialog: the carried score and the bank amount drawn as figures, and the save/take
// page. It talks to no server itself: saving, taking and querying go through its own
// IInsureCounterAction, which the lobby's and the room's dialogs supply.
#pragma once

#include "DlgInsureSaveTake.h"
#include "SkinButton.h"
#include "SkinDialog.h"
#include "SkinTabCtrl.h"

#include <afxwin.h>

#include <cstddef>

// Sent to the application's main window with the new figures: wParam points to
// tagInsureScoreUpdate, lParam is 0.
#define WM_INSURE_UPDATE_SCORE 0xA90

struct tagInsureScoreUpdate {
  __int64 lUserScore;
  __int64 lUserInsure;
};

// The figures of the dialog, as the logon server's reply carries them.
struct tagUserInsureInfo {
  WORD wValue[3];  // kept, not shown
  BYTE cbReserved1[2];
  __int64 lUserScore;
  __int64 lUserInsure;
  BYTE cbReserved2[8];  // kept, not shown
};
static_assert(sizeof(tagUserInsureInfo) == 32);
static_assert(offsetof(tagUserInsureInfo, lUserScore) == 8 && offsetof(tagUserInsureInfo, lUserInsure) == 16);

struct IInsureCounterAction {
  virtual void PerformQueryInfo() = 0;
  virtual void PerformSaveScore(__int64 lSaveScore) = 0;
  virtual void PerformTakeScore(__int64 lTakeScore, LPCTSTR pszInsurePass) = 0;

 protected:
  ~IInsureCounterAction() = default;
};

class CDlgInsureMain : public CSkinDialog, public IInsureCounterAction {
 public:
  CDlgInsureMain();
  ~CDlgInsureMain() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnDrawClientArea(CDC* pDC, int nWidth, int nHeight) override;

  // Starts a query of the figures.
  void QueryUserInsureInfo();
  void SwitchInsureModeView(BYTE cbInsureMode);

  bool IsFiguresValid() const { return m_bInitInfo; }
  const tagUserInsureInfo& GetUserInsureInfo() const { return m_UserInsureInfo; }
  CDlgInsureSaveTake& GetSaveTakePage() { return m_DlgInsureSaveTake; }

 protected:
  void OnOK() override {}

  afx_msg void OnBnClickedQueryInfo();
  afx_msg void OnTcnSelchangeInsureMode(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 protected:
  // A reply's figures are in: the dialog redraws at once.
  void ShowNewFigures();
  // The password field of the page is focused and emptied, when the page exists.
  void ResetPassword();
  // A box of the dialog: the error or information icon and its count-down.
  void ShowInsureMessage(LPCTSTR pszMessage, UINT uType, UINT nElapse);
  void SetInsureScore(__int64 lUserScore, __int64 lUserInsure);
  // The server's text after the reply's fixed part, in a box of 60 seconds unless it is empty.
  void ShowServerMessage(const BYTE* pData, WORD wDataSize, size_t cbFixed, UINT uType);

 protected:
  bool m_bSaveMission;
  bool m_bTakeMission;
  bool m_bQueryMission;
  bool m_bInitInfo;
  BYTE m_cbInsureMode;
  tagUserInsureInfo m_UserInsureInfo;
  CSkinTabCtrl m_TabControl;
  CSkinButton m_btQueryInfo;
  CDlgInsureSaveTake m_DlgInsureSaveTake;

 private:
  void DrawScoreNumber(CDC* pDC, int x, int y, __int64 lScore);
};
