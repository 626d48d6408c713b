// A modal skinned dialog showing one web page in a CWebPublicize that fills its frame.
#pragma once

#include "SkinDialog.h"
#include "WebPublicize.h"

class CDlgBrowser : public CSkinDialog {
 public:
  static constexpr UINT IDC_WEB_PUBLICIZE = 100;

  CDlgBrowser();
  ~CDlgBrowser() override;

  // Shows the page modally under the title; a size with both sides positive replaces the
  // template's size.
  INT_PTR CreateBrowserControl(LPCTSTR pszTitle, LPCTSTR pszURL, CSize SizeWindow);
  // Places the view at the frame's inner rectangle of a dialog of that size.
  void RectifyControl(int nWidth, int nHeight);

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  CSize m_SizeWindow;
  CString m_strBrowserURL;
  CString m_strTitle;
  CWebPublicize m_WebPublicize;
};
