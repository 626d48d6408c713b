// MFC's common dialogs: CFileDialog (open or save, with MFC's "desc|patterns|...||" filter
// form) and CColorDialog.
#pragma once

#include "mfc/wnd.h"

#include <string>

class CCommonDialog : public CWnd {
 public:
  explicit CCommonDialog(CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {}
  // IDOK or IDCANCEL.
  virtual INT_PTR DoModal() = 0;

 protected:
  HWND ownerWindow() const;
  CWnd* m_pParentWnd;
};

class CFileDialog : public CCommonDialog {
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  // OFN_HIDEREADONLY, part of the default flags, removes the check box, so the user can then not
  // change this answer.
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

  // OPENFILENAME holds bare pointers, so text a caller hangs on it must outlive DoModal.
  OPENFILENAME m_ofn{};

 private:
  BOOL m_bOpenFileDialog;
  // "Text|*.txt||" becomes Text, NUL, *.txt, NUL, NUL; std::string keeps its own length, so the
  // inner NULs do not cut it short.
  std::string m_filter;  // the '\0'-separated form
  std::string m_defExt;
  char m_szFileName[MAX_PATH] = {};
  char m_szFileTitle[MAX_PATH] = {};
};

class CColorDialog : public CCommonDialog {
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  // The dialog takes rgbResult as its starting colour only when CC_RGBINIT is among the flags.
  void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }

  CHOOSECOLOR m_cc{};

 private:
  // CHOOSECOLOR requires exactly 16 custom colours; these start as black.
  COLORREF m_customColors[16] = {};
};
