// MFC's HTML view: a child window whose whole client area is the web browser control (created
// by class ID through the control container, child ID AFX_IDW_PANE_FIRST), driven through the
// control's automation members by their standard DISPIDs, with the control's navigation events
// as virtual functions.
#pragma once

#include "mfc/olecontainer.h"
#include "mfc/collections.h"

// The control's class (CLSID_WebBrowser) and its events' DISPIDs.
#include "exdisp.h"
#include "exdispid.h"

#define AFX_IDW_PANE_FIRST 0xE900


// The standard DISPIDs of the web browser's members and events the view uses.
#define DISPID_HTML_GOBACK 100
#define DISPID_HTML_GOFORWARD 101
#define DISPID_HTML_GOHOME 102
#define DISPID_HTML_NAVIGATE 104
#define DISPID_HTML_REFRESH2 105
#define DISPID_HTML_STOP 106
#define DISPID_HTML_LOCATIONNAME 210
#define DISPID_HTML_LOCATIONURL 211
#define DISPID_HTML_BUSY 212
#define DISPID_HTML_SILENT 551

class CHtmlView : public CWnd {
 public:
  CHtmlView() = default;
  ~CHtmlView() override;

  // Creates the view, then the browser control over its client area; when the control cannot
  // be made (AfxEnableControlContainer not called, or the class not installed) the view's
  // window is destroyed again and FALSE returned. The class name and context are not used.
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;

  // Post data is sent as a byte array (VT_ARRAY | VT_UI1); empty texts are sent as nothing.
  void Navigate(LPCTSTR lpszURL, DWORD dwFlags = 0, LPCTSTR lpszTargetFrameName = nullptr,
                LPCTSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
  void Navigate2(LPCTSTR lpszURL, DWORD dwFlags = 0, LPCTSTR lpszTargetFrameName = nullptr,
                 LPCTSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
  void GoBack();
  void GoForward();
  void GoHome();
  void Stop();
  void Refresh();
  void SetSilent(BOOL bSilent);
  CString GetLocationURL() const;
  CString GetLocationName() const;
  BOOL GetBusy() const;
  // The browser control's IDispatch (not AddRef'd); null before Create.
  LPDISPATCH GetHtmlDocumentDispatch() const { return m_pBrowserApp; }

  // The control's events; the defaults do nothing.
  virtual void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, CByteArray& baPostedData,
                                 LPCTSTR lpszHeaders, BOOL* pbCancel);
  virtual void OnNavigateComplete2(LPCTSTR strURL);
  virtual void OnDocumentComplete(LPCTSTR lpszURL);
  virtual void OnNavigateError(LPCTSTR lpszURL, LPCTSTR lpszFrame, DWORD dwError, BOOL* pbCancel);

  CWnd m_wndBrowser;
  LPDISPATCH m_pBrowserApp = nullptr;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void BeforeNavigate2(LPDISPATCH pDisp, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName,
                               VARIANT* PostData, VARIANT* Headers, BOOL* Cancel);
  afx_msg void NavigateComplete2(LPDISPATCH pDisp, VARIANT* URL);
  afx_msg void DocumentComplete(LPDISPATCH pDisp, VARIANT* URL);
  afx_msg void NavigateError(LPDISPATCH pDisp, VARIANT* URL, VARIANT* Frame, VARIANT* StatusCode, BOOL* Cancel);
  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()

 private:
  void navigate(DISPID id, LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                LPVOID lpvPostData, DWORD dwPostDataLen);
};
