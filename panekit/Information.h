// The message box of the whole system: a modal skinned dialog with a text, a system icon, a row
// of up to three buttons chosen by a button set, a default button and an optional count-down
// that closes the box by itself. The type word is MessageBox's: bits 0-3 the button set (MB_OK
// ...), 4-7 the icon (MB_ICONERROR 0x10, MB_ICONQUESTION 0x20, MB_ICONWARNING 0x30, any other
// value information), 8-11 the default button's index (MB_DEFBUTTON2 ...).
#pragma once

#include "SkinButton.h"
#include "SkinDialog.h"

#include <afxwin.h>

class CInformation : public CSkinDialog {
 public:
  explicit CInformation(CWnd* pParentWnd = nullptr);
  ~CInformation() override;

  // Runs the box modally; the result is the control ID that ended it.
  INT ShowMessageBox(LPCTSTR pszTitle, LPCTSTR pszString, UINT uType = MB_OK, UINT nElapse = 0);
  // The same under the title "系统提示".
  INT ShowMessageBox(LPCTSTR pszString, UINT uType = MB_OK, UINT nElapse = 0);

  BOOL OnInitDialog() override;
  void OnDrawClientArea(CDC* pDC, int nWidth, int nHeight) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);

  DECLARE_MESSAGE_MAP()

 protected:
  UINT m_uType;
  CString m_strString;
  CString m_strCaption;
  UINT m_nElapse;
  UINT m_nBtCount;
  CRect m_rcString;
  HINSTANCE m_hResInstance;
  CSkinButton m_btButton[3];

 private:
  void CreateBoxButtons();
  // The button-row index of the default button.
  UINT DefaultButtonIndex() const;
  void UpdateCountdownCaption();
};

// A box without a parent; ShowInformation titles it "系统提示".
extern "C" INT ShowInformation(LPCTSTR pszString, INT nType, INT nElapse);
extern "C" INT ShowInformationEx(LPCTSTR pszTitle, LPCTSTR pszString, INT nType, INT nElapse);
