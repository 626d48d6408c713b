// The save/take page of the bank dialog: the amount with its capital numerals, the bank
// password, the take and save buttons and the "forgot password" link.
#pragma once

#include "PasswordControl.h"
#include "SkinButton.h"
#include "SkinEdit.h"
#include "SkinHyperLink.h"

#include <afxwin.h>

class CDlgInsureMain;
struct tagUserInsureInfo;

class CDlgInsureSaveTake : public CDialog {
 public:
  CDlgInsureSaveTake();
  ~CDlgInsureSaveTake() override;

  BOOL OnInitDialog() override;
  void SetOwner(CDlgInsureMain* pDlgInsureMain, tagUserInsureInfo* pUserInsureInfo);
  // The amount in the edit.
  __int64 GetUserControlScore() const;

  CSkinEditEx m_edScore;
  CPasswordControl m_PasswordControl;
  CSkinButton m_btTakeScore;
  CSkinButton m_btSaveScore;
  CSkinHyperLink m_ForgetInsure;

 protected:
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnEnChangeScore();
  afx_msg void OnBnClickedSaveScore();
  afx_msg void OnBnClickedTakeScore();
  afx_msg void OnStnClickedForgetInsure();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

 private:
  // A refusal with the error icon and 30 seconds; the focus goes back to the control.
  void RefuseWithMessage(LPCTSTR pszMessage, CWnd& focus);

  bool m_bSwitchIng;
  CDlgInsureMain* m_pDlgInsureMain;
  tagUserInsureInfo* m_pUserInsureInfo;
};
