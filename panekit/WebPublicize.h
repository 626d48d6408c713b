// A child view that shows a web page: its browser is made on the first navigation and stays
// hidden at size zero while a page loads, showing the view's own drawing (by default a loading
// animation) in its place, and after a navigation error. Derived views change the drawing, the
// browser's rectangle and what a status change does.
#pragma once

#include "WebBrowser.h"

class CWebPublicize : public CWnd {
 public:
  // What the browser is doing.
  enum : BYTE { BROWSER_STATUS_LOAD = 0, BROWSER_STATUS_ERROR = 1, BROWSER_STATUS_FINISH = 2 };
  static constexpr UINT IDC_WEB_BROWSER = 100;
  static constexpr UINT_PTR IDI_LOAD_TIMER = 100;
  static constexpr UINT kLoadElapse = 50;
  static constexpr WORD kLoadSteps = 20;

  CWebPublicize();
  ~CWebPublicize() override;

  BYTE GetBrowserStatus() const { return m_cbBrowserStatus; }
  CWebBrowser* GetWebBrowser() { return &m_WebBrowser; }
  // Makes the browser (hidden, size zero, control ID 100) when it has no window yet and
  // navigates it to the whole address.
  void Navigate(LPCTSTR pszURL);
  // The system always passes the optional arguments empty; the view navigates with the address alone.
  void Navigate(LPCTSTR pszURL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers);

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);

 protected:
  virtual void OnBrowserStatus(BYTE cbStatus);
  virtual void GetWebBrowserRect(CRect& rcWebBrowser);
  virtual void DrawPublicizeView(CDC* pDC, INT nWidth, INT nHeight, BYTE cbStatus);

  void BeforeNavigate2(LPDISPATCH pDisp, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                       VARIANT* Headers, BOOL* Cancel);
  void NavigateError(LPDISPATCH pDisp, VARIANT* URL, VARIANT* Frame, VARIANT* StatusCode, BOOL* Cancel);
  void DocumentComplete(LPDISPATCH pDisp, VARIANT* URL);

  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()

 protected:
  WORD m_wLoadIndex;
  BYTE m_cbBrowserStatus;
  CWebBrowser m_WebBrowser;

 private:
  void HideBrowser();
  void PlaceBrowser();
};
