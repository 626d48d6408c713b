// The window hosting the web browser control, with the control's automation members one to one:
// each member is a single dispatch call by the member's standard DISPID and returns what the
// control returns. A failed call throws COleDispatchException*.
#pragma once

#include <afxdisp.h>
#include <afxwin.h>

class CWebBrowser : public CWnd {
 public:
  CLSID const& GetClsid();
  // Both create the control window (the class name and context of the first form are ignored).
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;
  BOOL Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
              CFile* pPersist = nullptr, BOOL bStorage = FALSE, BSTR bstrLicKey = nullptr);

  // Methods.
  void GoBack();
  void GoForward();
  void GoHome();
  void GoSearch();
  void Navigate(LPCTSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers);
  void Refresh();
  void Refresh2(VARIANT* Level);
  void Stop();
  void Quit();
  void ClientToWindow(long* pcx, long* pcy);
  void PutProperty(LPCTSTR Property, const VARIANT& vtValue);
  VARIANT GetProperty(LPCTSTR Property);
  void Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers);
  long QueryStatusWB(long cmdID);
  void ExecWB(long cmdID, long cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut);
  void ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow, VARIANT* pvarSize);

  // Read-only properties.
  LPDISPATCH get_Application();
  LPDISPATCH get_Parent();
  LPDISPATCH get_Container();
  LPDISPATCH get_Document();
  BOOL get_TopLevelContainer();
  BOOL get_Busy();
  CString get_Type();
  CString get_LocationName();
  CString get_LocationURL();
  CString get_Name();
  CString get_FullName();
  CString get_Path();
  long get_HWND();
  long get_ReadyState();

  // Read-write properties.
  long get_Left();
  void put_Left(long nNewValue);
  long get_Top();
  void put_Top(long nNewValue);
  long get_Width();
  void put_Width(long nNewValue);
  long get_Height();
  void put_Height(long nNewValue);
  long get_ToolBar();
  void put_ToolBar(long nNewValue);
  BOOL get_Visible();
  void put_Visible(BOOL bNewValue);
  BOOL get_StatusBar();
  void put_StatusBar(BOOL bNewValue);
  BOOL get_MenuBar();
  void put_MenuBar(BOOL bNewValue);
  BOOL get_FullScreen();
  void put_FullScreen(BOOL bNewValue);
  BOOL get_Offline();
  void put_Offline(BOOL bNewValue);
  BOOL get_Silent();
  void put_Silent(BOOL bNewValue);
  BOOL get_RegisterAsBrowser();
  void put_RegisterAsBrowser(BOOL bNewValue);
  BOOL get_RegisterAsDropTarget();
  void put_RegisterAsDropTarget(BOOL bNewValue);
  BOOL get_TheaterMode();
  void put_TheaterMode(BOOL bNewValue);
  BOOL get_AddressBar();
  void put_AddressBar(BOOL bNewValue);
  BOOL get_Resizable();
  void put_Resizable(BOOL bNewValue);
  CString get_StatusText();
  void put_StatusText(LPCTSTR lpszNewValue);

 private:
  void Call(DISPID dispid);
  LPDISPATCH GetDispatch(DISPID dispid);
  BOOL GetBool(DISPID dispid);
  void PutBool(DISPID dispid, BOOL bNewValue);
  long GetLong(DISPID dispid);
  void PutLong(DISPID dispid, long nNewValue);
  CString GetText(DISPID dispid);
};
