/*
 * Drives the web browser ActiveX control through late-bound automation calls. Public members pair
 * a DISPID with a small typed helper or, where a call has arguments or an unusual result, go
 * straight to CWnd::InvokeHelper. The helpers fix the call kind (method, property get or property
 * put) and the result type, so a new property usually needs just its DISPID and the matching
 * helper. The class adds no fields: the state lives in the control, so one of the Create forms
 * must have succeeded before other members are used.
 */
#include "WebBrowser.h"

#include <exdisp.h>

namespace {

// The standard DISPIDs of the web browser control's members.
enum : DISPID {
  DISPID_GOBACK = 100,
  DISPID_GOFORWARD = 101,
  DISPID_GOHOME = 102,
  DISPID_GOSEARCH = 103,
  DISPID_NAVIGATE = 104,
  DISPID_REFRESH2 = 105,
  DISPID_STOP = 106,
  DISPID_APPLICATION = 200,
  DISPID_PARENT = 201,
  DISPID_CONTAINER = 202,
  DISPID_DOCUMENT = 203,
  DISPID_TOPLEVELCONTAINER = 204,
  DISPID_TYPE = 205,
  DISPID_LEFT = 206,
  DISPID_TOP = 207,
  DISPID_WIDTH = 208,
  DISPID_HEIGHT = 209,
  DISPID_LOCATIONNAME = 210,
  DISPID_LOCATIONURL = 211,
  DISPID_BUSY = 212,
  DISPID_QUIT = 300,
  DISPID_CLIENTTOWINDOW = 301,
  DISPID_PUTPROPERTY = 302,
  DISPID_GETPROPERTY = 303,
  // DISPID_VALUE is 0, the id of an object's default member, so reading Name is the same as
  // reading the control's default property.
  DISPID_NAME = DISPID_VALUE,
  // The _MEMBER suffix here, and on the ready state and refresh entries, keeps the enumerator
  // apart from the macro of the plain name in the OLE control headers. Without the suffix the
  // preprocessor would put a number in place of the name and the enum would not compile.
  DISPID_HWND_MEMBER = -515,
  DISPID_FULLNAME = 400,
  DISPID_PATH = 401,
  DISPID_VISIBLE = 402,
  DISPID_STATUSBAR = 403,
  DISPID_STATUSTEXT = 404,
  DISPID_TOOLBAR = 405,
  DISPID_MENUBAR = 406,
  DISPID_FULLSCREEN = 407,
  DISPID_NAVIGATE2 = 500,
  DISPID_QUERYSTATUSWB = 501,
  DISPID_EXECWB = 502,
  DISPID_SHOWBROWSERBAR = 503,
  DISPID_READYSTATE_MEMBER = DISPID_READYSTATE,
  DISPID_OFFLINE = 550,
  DISPID_SILENT = 551,
  DISPID_REGISTERASBROWSER = 552,
  DISPID_REGISTERASDROPTARGET = 553,
  DISPID_THEATERMODE = 554,
  DISPID_ADDRESSBAR = 555,
  DISPID_RESIZABLE = 556,
  // A stock id, negative like the other stock ones. It is separate from DISPID_REFRESH2, which
  // takes a level argument.
  DISPID_REFRESH_MEMBER = -550,
};

}  // namespace

// Returns a reference to the SDK's global constant, so the result stays valid independently of
// this object.
CLSID const& CWebBrowser::GetClsid() { return CLSID_WebBrowser; }

// Overrides the virtual CWnd::Create, so creation through a CWnd pointer also yields the control
// rather than a plain window. Two leading strings select this form; a single string followed by
// the style selects the other one.
BOOL CWebBrowser::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID, CCreateContext*) {
  return CreateControl(GetClsid(), lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

// Besides the window data, this form passes on a stream or storage with the control's saved state
// and a licence key. With their defaults the control starts without saved state.
BOOL CWebBrowser::Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                         CFile* pPersist, BOOL bStorage, BSTR bstrLicKey) {
  return CreateControl(GetClsid(), lpszWindowName, dwStyle, rect, pParentWnd, nID, pPersist, bStorage, bstrLicKey);
}

// For methods with neither arguments nor a result: VT_EMPTY goes with the null result pointer, and
// VTS_NONE declares an empty argument list.
void CWebBrowser::Call(DISPID dispid) { InvokeHelper(dispid, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE); }

// The returned interface pointer carries a reference that the caller must release. It is null when
// the control has no such object, so test it before use.
LPDISPATCH CWebBrowser::GetDispatch(DISPID dispid) {
  LPDISPATCH pDispatch = nullptr;
  InvokeHelper(dispid, DISPATCH_PROPERTYGET, VT_DISPATCH, &pDispatch, VTS_NONE);
  return pDispatch;
}

// MFC turns the automation VARIANT_BOOL (-1 or 0) into a BOOL (1 or 0), so the buffer must be a
// four-byte BOOL and not a VARIANT_BOOL.
BOOL CWebBrowser::GetBool(DISPID dispid) {
  BOOL bValue = FALSE;
  InvokeHelper(dispid, DISPATCH_PROPERTYGET, VT_BOOL, &bValue, VTS_NONE);
  return bValue;
}

// The conversion runs the other way here: a nonzero BOOL is sent as VARIANT_TRUE, so 1 and 5 have
// the same effect.
void CWebBrowser::PutBool(DISPID dispid, BOOL bNewValue) {
  InvokeHelper(dispid, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, bNewValue);
}

// VT_I4 makes InvokeHelper write four bytes through the pointer, which is the size of LONG on
// Windows. The type code and the variable must be changed together.
long CWebBrowser::GetLong(DISPID dispid) {
  LONG nValue = 0;
  InvokeHelper(dispid, DISPATCH_PROPERTYGET, VT_I4, &nValue, VTS_NONE);
  return nValue;
}

void CWebBrowser::PutLong(DISPID dispid, long nNewValue) {
  InvokeHelper(dispid, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_I4, nNewValue);
}

// For VT_BSTR InvokeHelper expects a CString pointer. It copies the text into the string and frees
// the BSTR itself, so nothing is left for the caller to release.
CString CWebBrowser::GetText(DISPID dispid) {
  CString strValue;
  InvokeHelper(dispid, DISPATCH_PROPERTYGET, VT_BSTR, &strValue, VTS_NONE);
  return strValue;
}

void CWebBrowser::GoBack() { Call(DISPID_GOBACK); }
void CWebBrowser::GoForward() { Call(DISPID_GOFORWARD); }
void CWebBrowser::GoHome() { Call(DISPID_GOHOME); }
void CWebBrowser::GoSearch() { Call(DISPID_GOSEARCH); }
// Takes no level; use Refresh2 to say how thorough the reload should be.
void CWebBrowser::Refresh() { Call(DISPID_REFRESH_MEMBER); }
void CWebBrowser::Stop() { Call(DISPID_STOP); }
void CWebBrowser::Quit() { Call(DISPID_QUIT); }

// The VTS_ constants are string literals that the compiler joins into one descriptor with one byte
// per argument: five here, for the five values that follow. InvokeHelper is variadic, so a wrong
// count or order compiles and then misreads the arguments.
void CWebBrowser::Navigate(LPCTSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                           VARIANT* Headers) {
  InvokeHelper(DISPID_NAVIGATE, DISPATCH_METHOD, VT_EMPTY, nullptr,
               VTS_BSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT, URL, Flags, TargetFrameName, PostData,
               Headers);
}

void CWebBrowser::Refresh2(VARIANT* Level) {
  InvokeHelper(DISPID_REFRESH2, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PVARIANT, Level);
}

// Both pointers are input and output and must not be null. The control works on local copies, so
// when the call throws, the caller's values stay as they were.
void CWebBrowser::ClientToWindow(long* pcx, long* pcy) {
  LONG cx = static_cast<LONG>(*pcx), cy = static_cast<LONG>(*pcy);
  InvokeHelper(DISPID_CLIENTTOWINDOW, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PI4 VTS_PI4, &cx, &cy);
  *pcx = cx;
  *pcy = cy;
}

// VTS_VARIANT reads a pointer from the variable arguments, hence the address of vtValue although
// the control receives the variant by value.
void CWebBrowser::PutProperty(LPCTSTR Property, const VARIANT& vtValue) {
  InvokeHelper(DISPID_PUTPROPERTY, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_VARIANT, Property, &vtValue);
}

// The caller owns the returned VARIANT and must pass it to VariantClear, or a string or object
// inside it leaks. VariantInit makes it a valid empty value before the call.
VARIANT CWebBrowser::GetProperty(LPCTSTR Property) {
  VARIANT result;
  VariantInit(&result);
  InvokeHelper(DISPID_GETPROPERTY, DISPATCH_METHOD, VT_VARIANT, &result, VTS_BSTR, Property);
  return result;
}

// Unlike Navigate, the address is itself a VARIANT passed by reference, so it can hold something
// other than text, such as a shell item list.
void CWebBrowser::Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                            VARIANT* Headers) {
  InvokeHelper(DISPID_NAVIGATE2, DISPATCH_METHOD, VT_EMPTY, nullptr,
               VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT, URL, Flags, TargetFrameName, PostData,
               Headers);
}

// The result is a set of OLECMDF bits, so test it with a mask: a command both supported (1) and
// enabled (2) gives 3, which equals neither flag alone.
long CWebBrowser::QueryStatusWB(long cmdID) {
  LONG nStatus = 0;
  InvokeHelper(DISPID_QUERYSTATUSWB, DISPATCH_METHOD, VT_I4, &nStatus, VTS_I4, cmdID);
  return nStatus;
}

// The control can write its result through pvaOut, so that variant must stay alive for the whole
// call.
void CWebBrowser::ExecWB(long cmdID, long cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) {
  InvokeHelper(DISPID_EXECWB, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_I4 VTS_PVARIANT VTS_PVARIANT, cmdID,
               cmdexecopt, pvaIn, pvaOut);
}

void CWebBrowser::ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow, VARIANT* pvarSize) {
  InvokeHelper(DISPID_SHOWBROWSERBAR, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT,
               pvaClsid, pvarShow, pvarSize);
}

LPDISPATCH CWebBrowser::get_Application() { return GetDispatch(DISPID_APPLICATION); }
LPDISPATCH CWebBrowser::get_Parent() { return GetDispatch(DISPID_PARENT); }
LPDISPATCH CWebBrowser::get_Container() { return GetDispatch(DISPID_CONTAINER); }
// The page's object as a bare IDispatch: query it for the HTML interfaces, and release it when
// done.
LPDISPATCH CWebBrowser::get_Document() { return GetDispatch(DISPID_DOCUMENT); }
BOOL CWebBrowser::get_TopLevelContainer() { return GetBool(DISPID_TOPLEVELCONTAINER); }
BOOL CWebBrowser::get_Busy() { return GetBool(DISPID_BUSY); }
CString CWebBrowser::get_Type() { return GetText(DISPID_TYPE); }
CString CWebBrowser::get_LocationName() { return GetText(DISPID_LOCATIONNAME); }
CString CWebBrowser::get_LocationURL() { return GetText(DISPID_LOCATIONURL); }
CString CWebBrowser::get_Name() { return GetText(DISPID_NAME); }
CString CWebBrowser::get_FullName() { return GetText(DISPID_FULLNAME); }
CString CWebBrowser::get_Path() { return GetText(DISPID_PATH); }
long CWebBrowser::get_HWND() { return GetLong(DISPID_HWND_MEMBER); }
// Holds a READYSTATE value; a fully loaded document reports READYSTATE_COMPLETE, which is 4.
long CWebBrowser::get_ReadyState() { return GetLong(DISPID_READYSTATE_MEMBER); }

long CWebBrowser::get_Left() { return GetLong(DISPID_LEFT); }
void CWebBrowser::put_Left(long nNewValue) { PutLong(DISPID_LEFT, nNewValue); }
long CWebBrowser::get_Top() { return GetLong(DISPID_TOP); }
void CWebBrowser::put_Top(long nNewValue) { PutLong(DISPID_TOP, nNewValue); }
long CWebBrowser::get_Width() { return GetLong(DISPID_WIDTH); }
void CWebBrowser::put_Width(long nNewValue) { PutLong(DISPID_WIDTH, nNewValue); }
long CWebBrowser::get_Height() { return GetLong(DISPID_HEIGHT); }
void CWebBrowser::put_Height(long nNewValue) { PutLong(DISPID_HEIGHT, nNewValue); }
// This bar goes through the long helpers, while the status, menu and address bars use the BOOL
// ones. The number therefore reaches the control unchanged instead of being reduced to true or
// false.
long CWebBrowser::get_ToolBar() { return GetLong(DISPID_TOOLBAR); }
void CWebBrowser::put_ToolBar(long nNewValue) { PutLong(DISPID_TOOLBAR, nNewValue); }
BOOL CWebBrowser::get_Visible() { return GetBool(DISPID_VISIBLE); }
void CWebBrowser::put_Visible(BOOL bNewValue) { PutBool(DISPID_VISIBLE, bNewValue); }
BOOL CWebBrowser::get_StatusBar() { return GetBool(DISPID_STATUSBAR); }
void CWebBrowser::put_StatusBar(BOOL bNewValue) { PutBool(DISPID_STATUSBAR, bNewValue); }
BOOL CWebBrowser::get_MenuBar() { return GetBool(DISPID_MENUBAR); }
void CWebBrowser::put_MenuBar(BOOL bNewValue) { PutBool(DISPID_MENUBAR, bNewValue); }
BOOL CWebBrowser::get_FullScreen() { return GetBool(DISPID_FULLSCREEN); }
void CWebBrowser::put_FullScreen(BOOL bNewValue) { PutBool(DISPID_FULLSCREEN, bNewValue); }
BOOL CWebBrowser::get_Offline() { return GetBool(DISPID_OFFLINE); }
void CWebBrowser::put_Offline(BOOL bNewValue) { PutBool(DISPID_OFFLINE, bNewValue); }
BOOL CWebBrowser::get_Silent() { return GetBool(DISPID_SILENT); }
void CWebBrowser::put_Silent(BOOL bNewValue) { PutBool(DISPID_SILENT, bNewValue); }
BOOL CWebBrowser::get_RegisterAsBrowser() { return GetBool(DISPID_REGISTERASBROWSER); }
void CWebBrowser::put_RegisterAsBrowser(BOOL bNewValue) { PutBool(DISPID_REGISTERASBROWSER, bNewValue); }
BOOL CWebBrowser::get_RegisterAsDropTarget() { return GetBool(DISPID_REGISTERASDROPTARGET); }
void CWebBrowser::put_RegisterAsDropTarget(BOOL bNewValue) { PutBool(DISPID_REGISTERASDROPTARGET, bNewValue); }
BOOL CWebBrowser::get_TheaterMode() { return GetBool(DISPID_THEATERMODE); }
void CWebBrowser::put_TheaterMode(BOOL bNewValue) { PutBool(DISPID_THEATERMODE, bNewValue); }
BOOL CWebBrowser::get_AddressBar() { return GetBool(DISPID_ADDRESSBAR); }
void CWebBrowser::put_AddressBar(BOOL bNewValue) { PutBool(DISPID_ADDRESSBAR, bNewValue); }
BOOL CWebBrowser::get_Resizable() { return GetBool(DISPID_RESIZABLE); }
void CWebBrowser::put_Resizable(BOOL bNewValue) { PutBool(DISPID_RESIZABLE, bNewValue); }
CString CWebBrowser::get_StatusText() { return GetText(DISPID_STATUSTEXT); }
// The one writable text property, so it calls InvokeHelper itself. The text is converted to a
// temporary BSTR that MFC frees after the call.
void CWebBrowser::put_StatusText(LPCTSTR lpszNewValue) {
  InvokeHelper(DISPID_STATUSTEXT, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, lpszNewValue);
}
