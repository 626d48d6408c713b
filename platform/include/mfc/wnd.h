// MFC's window side: command targets with message maps, CWnd with its handle map,
// subclassing, creation, reflection of control notifications, and the window wrappers.
#pragma once

#include "windows.h"
#include "mfc/cstring.h"
#include "mfc/exceptions.h"
#include "mfc/geometry.h"

#include <bit>

class CCmdTarget;
class CWnd;
class CDC;
class CScrollBar;
class CRgn;
class CFile;
class COleControlSite;
class COleControlContainer;
struct CCreateContext;

#define afx_msg
#define AFX_MSG_CALL
#define AFX_CDECL

// Reflected notifications reach the control's own map at this offset.
#define WM_REFLECT_BASE 0xBC00
// The window message MFC dispatches every WM_CTLCOLOR* through.
#define WM_CTLCOLOR 0x0019
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#define CN_COMMAND 0
#define ODT_MENU 1

typedef void (AFX_MSG_CALL CCmdTarget::*AFX_PMSG)(void);
typedef void (AFX_MSG_CALL CWnd::*AFX_PMSGW)(void);

// How a map entry's handler is called.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  AfxSig_vv,            // void ()
  AfxSig_bv,            // BOOL ()                        reflected _EX forms
  AfxSig_vw,            // void (UINT id)                 command ranges
  AfxSig_bw,            // BOOL (UINT id)                 command ranges, _EX
  AfxSig_vNMHDRpl,      // void (NMHDR*, LRESULT*)
  AfxSig_bNMHDRpl,      // BOOL (NMHDR*, LRESULT*)
  AfxSig_vwNMHDRpl,     // void (UINT id, NMHDR*, LRESULT*)
  AfxSig_lwl,           // LRESULT (WPARAM, LPARAM)
  AfxSig_vwl,           // void (WPARAM, LPARAM)          thread messages
  AfxSig_is,            // int (LPCREATESTRUCT)
  AfxSig_vt,            // void (UINT_PTR)                WM_TIMER
  AfxSig_vwii,          // void (UINT, int, int)          WM_SIZE
  AfxSig_vii,           // void (int, int)                WM_MOVE
  AfxSig_vbw,           // void (BOOL, UINT)              WM_SHOWWINDOW
  AfxSig_vwWb,          // void (UINT, CWnd*, BOOL)       WM_ACTIVATE
  AfxSig_vW,            // void (CWnd*)                   WM_SETFOCUS, WM_KILLFOCUS, WM_CAPTURECHANGED
  AfxSig_vwp,           // void (UINT, CPoint)            mouse buttons and moves
  AfxSig_bwsp,          // BOOL (UINT, short, CPoint)     WM_MOUSEWHEEL
  AfxSig_vwww,          // void (UINT, UINT, UINT)        keys, WM_HOTKEY
  AfxSig_bWww,          // BOOL (CWnd*, UINT, UINT)       WM_SETCURSOR
  AfxSig_iWww,          // int (CWnd*, UINT, UINT)        WM_MOUSEACTIVATE
  AfxSig_bWCDS,         // BOOL (CWnd*, COPYDATASTRUCT*)  WM_COPYDATA
  AfxSig_vMMI,          // void (MINMAXINFO*)
  AfxSig_vPOS,          // void (WINDOWPOS*)
  AfxSig_lp,            // LRESULT (CPoint)               WM_NCHITTEST
  AfxSig_vwwS,          // void (UINT, UINT, CScrollBar*) WM_HSCROLL, WM_VSCROLL
  AfxSig_vwl_sys,       // void (UINT, LPARAM)            WM_SYSCOMMAND
  AfxSig_vb,            // void (BOOL)                    WM_ENABLE
  AfxSig_vWp,           // void (CWnd*, CPoint)           WM_CONTEXTMENU
  AfxSig_bb,            // BOOL (BOOL)                    WM_NCACTIVATE
  AfxSig_vbh,           // void (BOOL, DWORD)             WM_ACTIVATEAPP
  AfxSig_vCALC,         // void (BOOL, NCCALCSIZE_PARAMS*)
  AfxSig_vwlp,          // void (UINT, LPRECT)            WM_SIZING, WM_MOVING
  AfxSig_vHDROP,        // void (HDROP)
  AfxSig_wv,            // UINT ()                        WM_GETDLGCODE
  AfxSig_bD,            // BOOL (CDC*)                    WM_ERASEBKGND
  AfxSig_hDWw,          // HBRUSH (CDC*, CWnd*, UINT)     WM_CTLCOLOR
  AfxSig_hDw,           // HBRUSH (CDC*, UINT)            reflected WM_CTLCOLOR
  AfxSig_vOWNER,        // void (int, LPDRAWITEMSTRUCT)   WM_DRAWITEM
  AfxSig_vMEASURE,      // void (int, LPMEASUREITEMSTRUCT) WM_MEASUREITEM
  AfxSig_vDRAW,         // void (LPDRAWITEMSTRUCT)        reflected WM_DRAWITEM
  AfxSig_vwwW,          // void (UINT, UINT, CWnd*)       reflected scrolls use vwwS
  AfxSig_registered,    // LRESULT (WPARAM, LPARAM) for the message in the UINT nSig points at
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;    \
                                                       \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                            \
    typedef theClass ThisClass;                                                       \
    typedef baseClass TheBaseClass;                                                   \
    static_assert(sizeof(ThisClass) > 0);                                             \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                   \
  { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 }                                                   \
  }                                                                                         \
  ;                                                                                         \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                       \
  }

// A handler of a window message, checked against its signature and stored as a plain
// member pointer; the dispatch casts it back by the entry's signature.
template <class F>
AFX_PMSG AfxWndHandler(F handler) {
  static_assert(sizeof(F) == sizeof(AFX_PMSGW));
  return static_cast<AFX_PMSG>(std::bit_cast<AFX_PMSGW>(handler));
}
template <class F>
AFX_PMSG AfxCmdHandler(F handler) {
  static_assert(sizeof(F) == sizeof(AFX_PMSG));
  return std::bit_cast<AFX_PMSG>(handler);
}
#define AFX_WND_HANDLER(type, fn) AfxWndHandler(static_cast<type>(&ThisClass::fn))
#define AFX_CMD_HANDLER(type, fn) AfxCmdHandler(static_cast<type>(&ThisClass::fn))

#define ON_COMMAND(id, fn) {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSig_vv, AFX_CMD_HANDLER(void (CCmdTarget::*)(), fn)},
#define ON_COMMAND_EX(id, fn) {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSig_bw, AFX_CMD_HANDLER(BOOL (CCmdTarget::*)(UINT), fn)},
#define ON_COMMAND_RANGE(id, idLast, fn) {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSig_vw, AFX_CMD_HANDLER(void (CCmdTarget::*)(UINT), fn)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (WORD)(code), (WORD)(id), (WORD)(id), AfxSig_vv, AFX_CMD_HANDLER(void (CCmdTarget::*)(), fn)},
#define ON_CONTROL_RANGE(code, id, idLast, fn) {WM_COMMAND, (WORD)(code), (WORD)(id), (WORD)(idLast), AfxSig_vw, AFX_CMD_HANDLER(void (CCmdTarget::*)(UINT), fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_NOTIFY(code, id, fn) {WM_NOTIFY, (WORD)(int)(code), (WORD)(id), (WORD)(id), AfxSig_vNMHDRpl, AFX_CMD_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_RANGE(code, id, idLast, fn) {WM_NOTIFY, (WORD)(int)(code), (WORD)(id), (WORD)(idLast), AfxSig_vwNMHDRpl, AFX_CMD_HANDLER(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_REFLECT(code, fn) {WM_REFLECT_BASE + WM_NOTIFY, (WORD)(int)(code), 0, 0, AfxSig_vNMHDRpl, AFX_CMD_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_REFLECT_EX(code, fn) {WM_REFLECT_BASE + WM_NOTIFY, (WORD)(int)(code), 0, 0, AfxSig_bNMHDRpl, AFX_CMD_HANDLER(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_CONTROL_REFLECT(code, fn) {WM_REFLECT_BASE + WM_COMMAND, (WORD)(code), 0, 0, AfxSig_vv, AFX_CMD_HANDLER(void (CCmdTarget::*)(), fn)},
#define ON_CONTROL_REFLECT_EX(code, fn) {WM_REFLECT_BASE + WM_COMMAND, (WORD)(code), 0, 0, AfxSig_bv, AFX_CMD_HANDLER(BOOL (CCmdTarget::*)(), fn)},
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(BN_CLICKED, fn)
#define ON_MESSAGE(message, fn) {message, 0, 0, 0, AfxSig_lwl, AFX_WND_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), fn)},
#define ON_REGISTERED_MESSAGE(nMessageVariable, fn) {0xC000, 0, 0, 0, (UINT_PTR)(UINT*)(&nMessageVariable), AFX_WND_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), fn)},
#define ON_THREAD_MESSAGE(message, fn) {message, 0, 0, 0, AfxSig_vwl, AFX_CMD_HANDLER(void (CCmdTarget::*)(WPARAM, LPARAM), fn)},

#define AFX_ON_WM(msg, sig, type, fn) {msg, 0, 0, 0, sig, AFX_WND_HANDLER(type, fn)},
#define ON_WM_CREATE() AFX_ON_WM(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_ON_WM(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_NCPAINT() AFX_ON_WM(WM_NCPAINT, AfxSig_vv, void (CWnd::*)(), OnNcPaint)
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, AfxSig_vt, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_SIZE() AFX_ON_WM(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_ON_WM(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_SHOWWINDOW() AFX_ON_WM(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ACTIVATE() AFX_ON_WM(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_SETFOCUS() AFX_ON_WM(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ON_WM(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED() AFX_ON_WM(WM_CAPTURECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_MOUSEMOVE() AFX_ON_WM(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ON_WM(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_WM(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON_WM(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_WM(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_WM(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ON_WM(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_ON_WM(WM_MBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ON_WM(WM_MBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonUp)
#define ON_WM_MOUSEHOVER() AFX_ON_WM(WM_MOUSEHOVER, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseHover)
#define ON_WM_NCLBUTTONDOWN() AFX_ON_WM(WM_NCLBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_ON_WM(WM_NCLBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_ON_WM(WM_NCLBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() AFX_ON_WM(WM_NCMOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcMouseMove)
#define ON_WM_MOUSELEAVE() AFX_ON_WM(WM_MOUSELEAVE, AfxSig_vv, void (CWnd::*)(), OnMouseLeave)
#define ON_WM_MOUSEWHEEL() AFX_ON_WM(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_KEYDOWN() AFX_ON_WM(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_ON_WM(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_ON_WM(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSKEYDOWN() AFX_ON_WM(WM_SYSKEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_HOTKEY() AFX_ON_WM(WM_HOTKEY, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnHotKey)
#define ON_WM_SETCURSOR() AFX_ON_WM(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_MOUSEACTIVATE() AFX_ON_WM(WM_MOUSEACTIVATE, AfxSig_iWww, int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)
#define ON_WM_COPYDATA() AFX_ON_WM(WM_COPYDATA, AfxSig_bWCDS, BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_GETMINMAXINFO() AFX_ON_WM(WM_GETMINMAXINFO, AfxSig_vMMI, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_WINDOWPOSCHANGING() AFX_ON_WM(WM_WINDOWPOSCHANGING, AfxSig_vPOS, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() AFX_ON_WM(WM_WINDOWPOSCHANGED, AfxSig_vPOS, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
#define ON_WM_NCHITTEST() AFX_ON_WM(WM_NCHITTEST, AfxSig_lp, LRESULT (CWnd::*)(CPoint), OnNcHitTest)
#define ON_WM_HSCROLL() AFX_ON_WM(WM_HSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() AFX_ON_WM(WM_VSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_SYSCOMMAND() AFX_ON_WM(WM_SYSCOMMAND, AfxSig_vwl_sys, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_ENABLE() AFX_ON_WM(WM_ENABLE, AfxSig_vb, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_CONTEXTMENU() AFX_ON_WM(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_NCACTIVATE() AFX_ON_WM(WM_NCACTIVATE, AfxSig_bb, BOOL (CWnd::*)(BOOL), OnNcActivate)
#define ON_WM_ACTIVATEAPP() AFX_ON_WM(WM_ACTIVATEAPP, AfxSig_vbh, void (CWnd::*)(BOOL, DWORD), OnActivateApp)
#define ON_WM_NCCALCSIZE() AFX_ON_WM(WM_NCCALCSIZE, AfxSig_vCALC, void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_SIZING() AFX_ON_WM(WM_SIZING, AfxSig_vwlp, void (CWnd::*)(UINT, LPRECT), OnSizing)
#define ON_WM_MOVING() AFX_ON_WM(WM_MOVING, AfxSig_vwlp, void (CWnd::*)(UINT, LPRECT), OnMoving)
#define ON_WM_DROPFILES() AFX_ON_WM(WM_DROPFILES, AfxSig_vHDROP, void (CWnd::*)(HDROP), OnDropFiles)
#define ON_WM_GETDLGCODE() AFX_ON_WM(WM_GETDLGCODE, AfxSig_wv, UINT (CWnd::*)(), OnGetDlgCode)
#define ON_WM_ERASEBKGND() AFX_ON_WM(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_CTLCOLOR() AFX_ON_WM(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_DRAWITEM() AFX_ON_WM(WM_DRAWITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_ON_WM(WM_MEASUREITEM, AfxSig_vMEASURE, void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_CTLCOLOR_REFLECT() AFX_ON_WM(WM_REFLECT_BASE + WM_CTLCOLOR, AfxSig_hDw, HBRUSH (CWnd::*)(CDC*, UINT), CtlColor)
#define ON_WM_DRAWITEM_REFLECT() AFX_ON_WM(WM_REFLECT_BASE + WM_DRAWITEM, AfxSig_vDRAW, void (CWnd::*)(LPDRAWITEMSTRUCT), DrawItem)
#define ON_WM_HSCROLL_REFLECT() AFX_ON_WM(WM_REFLECT_BASE + WM_HSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_ON_WM(WM_REFLECT_BASE + WM_VSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), VScroll)

// MFC's interface maps: the COM interfaces a command target implements as nested objects
// (BEGIN_INTERFACE_PART), found by QueryInterface through the map chain.
struct AFX_INTERFACEMAP_ENTRY {
  const IID* piid;  // null ends the map
  size_t nOffset;   // of the nested object in the class
};
struct AFX_INTERFACEMAP {
  const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
  const AFX_INTERFACEMAP_ENTRY* pEntry;
};

// MFC's event sink maps: handlers of the events of the OLE controls a window contains, by the
// control's ID and the event's DISPID. The handler's own parameter types say how each
// argument is taken (see ON_EVENT in afxdisp.h).
struct AFX_EVENT;
typedef HRESULT (*AFX_EVENTTHUNK)(CCmdTarget* pTarget, AFX_PMSG pfn, const char* pszParams, AFX_EVENT* pEvent);
struct AFX_EVENTSINKMAP_ENTRY {
  UINT nCtrlID;  // 0 ends the map
  DISPID dispid;
  AFX_PMSG pfn;
  AFX_EVENTTHUNK pfnThunk;
  const char* pszParams;
};
struct AFX_EVENTSINKMAP {
  const AFX_EVENTSINKMAP* (*pfnGetBaseMap)();
  const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};
// An event routed to a window as OnCmdMsg(control ID, CN_EVENT, AFX_EVENT*, nullptr).
struct AFX_EVENT {
  DISPID m_dispid;
  DISPPARAMS* m_pDispParams;
  EXCEPINFO* m_pExcepInfo;
  UINT* m_puArgError;
  BOOL m_bPropChanged;
  HRESULT m_hResult;
};
#define CN_EVENT (-2)

struct AFX_MODULE_STATE;

class CCmdTarget : public CObject {
 public:
  CCmdTarget();
  // Routes a command or notification through this object's map: nCode holds the
  // notification code in its low word and the message (0 for WM_COMMAND) in its high word;
  // pExtra is an AFX_NOTIFY for WM_NOTIFY. With pHandlerInfo it only says whether a
  // handler exists.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // COM through the interface map. The count starts at 1; the last release calls
  // OnFinalRelease, which deletes the object.
  DWORD InternalQueryInterface(const void* iid, LPVOID* ppvObj);
  DWORD InternalAddRef();
  DWORD InternalRelease();
  DWORD ExternalQueryInterface(const void* iid, LPVOID* ppvObj) { return InternalQueryInterface(iid, ppvObj); }
  DWORD ExternalAddRef() { return InternalAddRef(); }
  DWORD ExternalRelease() { return InternalRelease(); }
  // The map's interface of that ID (IUnknown: the first one), not AddRef'd; null when none.
  LPUNKNOWN GetInterface(const void* iid);
  virtual void OnFinalRelease();

  LONG m_dwRef = 1;
  // The module state the object's interface methods switch to (METHOD_PROLOGUE_EX).
  AFX_MODULE_STATE* m_pModuleState;

 protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();
  virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;
  static const AFX_EVENTSINKMAP* PASCAL GetThisEventSinkMap();
  virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const;
  // Calls the event sink map's handler of the event; FALSE when there is none.
  virtual BOOL OnEvent(UINT idCtrl, AFX_EVENT* pEvent, AFX_CMDHANDLERINFO* pHandlerInfo);
  friend class CWnd;
};

// Every message of an MFC window passes here; an MFC exception (CException*) its handlers let
// out is caught, reported and deleted (AfxProcessWndProcException).
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
LRESULT AfxProcessWndProcException(CException* e, const MSG* pMsg);
// The next window the thread creates is the object's (dialogs are made this way); unhooking
// says whether it was.
void AfxHookWindowCreate(CWnd* pWnd);
bool AfxUnhookWindowCreate();
// A class name for windows of the given style, cursor, brush and icon, registered on first use.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);

class CWnd : public CCmdTarget {
 public:
  HWND m_hWnd = nullptr;

  CWnd();
  ~CWnd() override;

  operator HWND() const { return GetSafeHwnd(); }
  // MFC code calls this on a null CWnd pointer and expects null: the check is kept opaque
  // so the compiler cannot assume a non-null object.
  HWND GetSafeHwnd() const {
    const void* self = this;
    asm("" : "+r"(self));
    return self ? m_hWnd : nullptr;
  }
  bool operator==(const CWnd& other) const { return other.m_hWnd == m_hWnd; }
  bool operator!=(const CWnd& other) const { return other.m_hWnd != m_hWnd; }

  // The handle map: the object of a window; FromHandle makes a temporary one for a window
  // no object owns, deleted at the next idle time.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  static void DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();

  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Hands the message being handled to the child's OnChildNotify; TRUE when the child took it.
  static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  // PreTranslateMessage of the message's window and its parents up to hWndStop.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  // The default handling of the message being handled.
  LRESULT Default();
  const MSG* GetCurrentMessage();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE) const;
  void SetWindowText(LPCTSTR lpszString);
  // WM_SETICON and WM_GETICON: the big icon (TRUE) or the small one.
  HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
  }
  HICON GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
  }
  // WM_SETFONT and WM_GETFONT.
  void SetFont(class CFont* pFont, BOOL bRedraw = TRUE);
  class CFont* GetFont() const;
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL IsChild(const CWnd* pWnd) const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();
  BOOL SetForegroundWindow();
  static CWnd* GetForegroundWindow();
  void BringWindowToTop();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
  CWnd* GetTopWindow() const;
  CWnd* GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  void SetRedraw(BOOL bRedraw = TRUE);
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
  // The region forms live with the drawing classes, in the graphics library.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
  void ValidateRgn(CRgn* pRgn);
  int GetUpdateRgn(CRgn* pRgn, BOOL bErase = FALSE);
  BOOL LockWindowUpdate();
  void UnlockWindowUpdate();
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

  // OLE controls (AfxEnableControlContainer first): the object becomes the control of class
  // `clsid` inside pParentWnd. A windowed control's window becomes the object's window; a
  // windowless one has no window and is drawn by its container.
  virtual BOOL CreateControl(REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                             CWnd* pParentWnd, UINT nID, CFile* pPersist = nullptr, BOOL bStorage = FALSE,
                             BSTR bstrLicKey = nullptr);
  // The control's IUnknown (not AddRef'd); null for a window that is no control.
  LPUNKNOWN GetControlUnknown();
  // Automation calls on the control, as COleDispatchDriver makes them (afxdisp.h).
  void AFX_CDECL InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const char* pbParamInfo, ...);
  void GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;
  void AFX_CDECL SetProperty(DISPID dwDispID, VARTYPE vtProp, ...);

  COleControlSite* m_pCtrlSite = nullptr;       // the site when this object is a control
  COleControlContainer* m_pCtrlCont = nullptr;  // the container of the controls inside this window

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnMoving(UINT fwSide, LPRECT pRect);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg UINT OnGetDlgCode();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);

  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

  WNDPROC m_pfnSuper = nullptr;  // the procedure AfxWndProc replaced

 private:
  bool m_bTemporary = false;
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend void attachCreatingWindow(HWND hwnd);
  friend void finishNcDestroy(HWND hwnd);
  friend class CCmdTarget;
  BOOL dispatchWindowEntry(const AFX_MSGMAP_ENTRY& entry, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT* pResult);
};
