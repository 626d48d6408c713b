// The password field of the logon, registration, password and bank dialogs: a masked edit and a
// button that opens the soft keyboard, subclassed onto a placeholder control of a dialog. It can
// hold a stored password shown as asterisks; the owner asks whether a new one was typed.
#pragma once

#include "PasswordKeyboard.h"
#include "SkinButton.h"
#include "SkinEdit.h"

#include <afxwin.h>

class CPasswordControl : public CWnd {
 public:
  CPasswordControl();
  ~CPasswordControl() override;

  void SetUserPassword(LPCTSTR pszPassword);
  LPCTSTR GetUserPassword(char szPassword[33]);
  bool IsModifyPassword() const { return m_bModify; }
  bool IsFalsityPassword() const { return m_bFalsity; }
  void SetDrawBorad(bool bDrawBorad);

  CEdit& GetPasswordEdit() { return m_edPassword; }
  CPasswordKeyboard& GetPasswordKeyboard() { return m_PasswordKeyboard; }

 protected:
  void PreSubclassWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSetFocus(CWnd* pOldWnd);

  DECLARE_MESSAGE_MAP()

 private:
  void OnEditChange();
  void OpenKeyboard();

  CSkinEditEx m_edPassword;
  CSkinButton m_btKeyboard;
  CPasswordKeyboard m_PasswordKeyboard;
  bool m_bModify;
  bool m_bFalsity;
  bool m_bDrawBorad;
  char m_szPassword[33];
};
