// MFC's OLE control container: module state, interface maps, event sink maps, the occ manager,
// control containers and control sites.
//
// AfxEnableControlContainer makes CWnd::CreateControl work: the parent window gets a
// COleControlContainer (made by the occ manager), and each control a COleControlSite (made by
// the occ manager's CreateSite, which a program may override to add interfaces to its sites).
// The site creates the control, connects the control's events (the interface its
// IProvideClassInfo2 names, through its connection point), and activates it in place in the
// parent window: a windowed control's window becomes the CWnd's window; a windowless control
// has none, asks its site to invalidate, and is drawn by the container when the parent paints.
// Events reach the parent's event sink map (BEGIN_EVENTSINK_MAP / ON_EVENT).
#pragma once

#include "mfc/wnd.h"
#include "mfc/dispatch.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// The state an interface method of a library switches to; one for the whole process here.
struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
};
// The thread's current module state.
AFX_MODULE_STATE* AfxGetModuleState();
// The state of the module the call is compiled into.
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Makes the state current for the scope and restores the previous one.
struct AFX_MAINTAIN_STATE2 {
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevState;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

// The offset of a nested interface object in its class.
#define AFX_OFFSETOF(theClass, member)                                                  \
  ([]() -> size_t {                                                                     \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
    return offsetof(theClass, member);                                                  \
    _Pragma("GCC diagnostic pop")                                                       \
  }())

#define DECLARE_INTERFACE_MAP()                                  \
 protected:                                                      \
  static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();   \
  const AFX_INTERFACEMAP* GetInterfaceMap() const override;      \
                                                                 \
 protected:

#define BEGIN_INTERFACE_MAP(theClass, baseClass)                                          \
  const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
  const AFX_INTERFACEMAP* PASCAL theClass::GetThisInterfaceMap() {                        \
    typedef baseClass TheBaseClass;                                                       \
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass) {&(iid), AFX_OFFSETOF(theClass, m_x##localClass)},
#define END_INTERFACE_MAP()                                                                         \
  { nullptr, 0 }                                                                                    \
  }                                                                                                 \
  ;                                                                                                 \
  static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0]}; \
  return &interfaceMap;                                                                             \
  }

// A nested object implementing one interface of the enclosing command target.
#define BEGIN_INTERFACE_PART(localClass, baseClass)               \
  class X##localClass : public baseClass {                        \
   public:                                                        \
    STDMETHOD_(ULONG, AddRef)() override;                         \
    STDMETHOD_(ULONG, Release)() override;                        \
    STDMETHOD(QueryInterface)(REFIID iid, LPVOID * ppvObj) override;
#define INIT_INTERFACE_PART(theClass, localClass)
#define END_INTERFACE_PART(localClass) \
  }                                    \
  m_x##localClass;                     \
  friend class X##localClass;

// In a nested interface method: pThis is the enclosing object; the _EX form also switches to
// the object's module state for the method.
#define METHOD_PROLOGUE_EX_(theClass, localClass) \
  theClass* pThis = reinterpret_cast<theClass*>(reinterpret_cast<BYTE*>(this) - AFX_OFFSETOF(theClass, m_x##localClass)); \
  (void)pThis;
#define METHOD_PROLOGUE_EX(theClass, localClass) \
  METHOD_PROLOGUE_EX_(theClass, localClass)      \
  AFX_MANAGE_STATE(pThis->m_pModuleState)
#define METHOD_PROLOGUE(theClass, localClass) METHOD_PROLOGUE_EX(theClass, localClass)

namespace pf::mfc {

// One argument of an event, taken as its handler's parameter wants it.
struct EventArgument {
  EventArgument() { VariantInit(&value); }
  ~EventArgument() { VariantClear(&value); }
  EventArgument(const EventArgument&) = delete;
  EventArgument& operator=(const EventArgument&) = delete;

  VARIANT value;             // converted to the VTS_ type
  void* pointer = nullptr;   // VTS_VARIANT and the VTS_P forms: what the handler gets
  std::string text;          // VTS_BSTR: GBK text
  BOOL flag = FALSE;         // VTS_PBOOL: the handler's BOOL, written back after it
  VARIANT_BOOL* flagTarget = nullptr;
};
HRESULT prepareEventArgument(EventArgument& slot, VARIANT& argument, BYTE vts);
void finishEventArgument(EventArgument& slot);
double eventNumber(const VARIANT& value);

template <class A>
A eventArgumentAs(EventArgument& s) {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  if constexpr (std::is_reference_v<A>) {
    return *static_cast<T*>(s.pointer);
  } else if constexpr (std::is_same_v<T, LPCSTR> || std::is_same_v<T, LPSTR>) {
    return const_cast<T>(s.text.c_str());
  } else if constexpr (std::is_same_v<T, LPDISPATCH>) {
    return s.value.pdispVal;
  } else if constexpr (std::is_same_v<T, LPUNKNOWN>) {
    return s.value.punkVal;
  } else if constexpr (std::is_same_v<T, BSTR>) {
    return s.value.bstrVal;
  } else if constexpr (std::is_pointer_v<T>) {
    return static_cast<T>(s.pointer);
  } else {
    static_assert(std::is_arithmetic_v<T>, "an event parameter of a type ON_EVENT cannot pass");
    return static_cast<T>(eventNumber(s.value));
  }
}

template <class T, class R, class... A, size_t... I>
void callEventHandler(T* target, R (T::*handler)(A...), EventArgument* slots, std::index_sequence<I...>) {
  (target->*handler)(eventArgumentAs<A>(slots[I])...);
}

template <class T, class R, class... A>
HRESULT eventThunk(CCmdTarget* target, AFX_PMSG pfn, const char* params, AFX_EVENT* event) {
  constexpr size_t n = sizeof...(A);
  DISPPARAMS* dp = event->m_pDispParams;
  if (!dp || dp->cArgs != n || std::strlen(params) != n) return DISP_E_BADPARAMCOUNT;
  EventArgument slots[n ? n : 1];
  for (size_t i = 0; i < n; ++i)
    if (HRESULT hr = prepareEventArgument(slots[i], dp->rgvarg[n - 1 - i], static_cast<BYTE>(params[i])); FAILED(hr)) {
      if (event->m_puArgError) *event->m_puArgError = static_cast<UINT>(n - 1 - i);
      return hr;
    }
  callEventHandler(static_cast<T*>(target), std::bit_cast<R (T::*)(A...)>(pfn), slots, std::index_sequence_for<A...>{});
  for (size_t i = 0; i < n; ++i) finishEventArgument(slots[i]);
  return S_OK;
}

}  // namespace pf::mfc

template <class T, class R, class Base, class... A>
AFX_EVENTSINKMAP_ENTRY AfxEventSinkEntry(UINT nCtrlID, DISPID dispid, R (Base::*pfn)(A...), const char* pszParams) {
  R (T::*handler)(A...) = pfn;
  static_assert(sizeof(handler) == sizeof(AFX_PMSG));
  return {nCtrlID, dispid, std::bit_cast<AFX_PMSG>(handler), &pf::mfc::eventThunk<T, R, A...>, pszParams};
}

#define DECLARE_EVENTSINK_MAP()                                  \
 protected:                                                      \
  static const AFX_EVENTSINKMAP* PASCAL GetThisEventSinkMap();   \
  const AFX_EVENTSINKMAP* GetEventSinkMap() const override;      \
                                                                 \
 private:

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                          \
  const AFX_EVENTSINKMAP* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); } \
  const AFX_EVENTSINKMAP* PASCAL theClass::GetThisEventSinkMap() {                        \
    typedef baseClass TheBaseClass;                                                       \
    static const AFX_EVENTSINKMAP_ENTRY _eventsinkEntries[] = {
// The handler of event `dispid` of the control with ID `id`; `vtsParams` names the VTS_ type of
// each argument, and the handler takes each as the matching C++ type (VTS_BSTR: LPCTSTR,
// VTS_BOOL: BOOL, VTS_PBOOL: BOOL*, VTS_PVARIANT: VARIANT*, VTS_VARIANT: const VARIANT&,
// VTS_DISPATCH: LPDISPATCH, numbers as themselves).
#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams) \
  AfxEventSinkEntry<theClass>((UINT)(id), (DISPID)(dispid), &theClass::pfnHandler, vtsParams),
#define END_EVENTSINK_MAP()                                                                              \
  { 0, 0, nullptr, nullptr, nullptr }                                                                    \
  }                                                                                                      \
  ;                                                                                                      \
  static const AFX_EVENTSINKMAP eventsinkMap = {&TheBaseClass::GetThisEventSinkMap, &_eventsinkEntries[0]}; \
  return &eventsinkMap;                                                                                  \
  }

class COleControlContainer;
class COleControlSite;

// Makes the containers and sites; a program derives from it to make sites of its own.
class COccManager {
 public:
  COccManager() = default;
  virtual ~COccManager() = default;
  COccManager(const COccManager&) = delete;
  COccManager& operator=(const COccManager&) = delete;

  virtual COleControlContainer* CreateContainer(CWnd* pWnd);
  virtual COleControlSite* CreateSite(COleControlContainer* pCtrlCont);
};

// Enables CWnd::CreateControl with this occ manager (the default one when null); a later call
// replaces the manager. The manager stays the caller's.
void AfxEnableControlContainer(COccManager* pOccManager = nullptr);
// The manager in use; null before AfxEnableControlContainer.
COccManager* AfxGetOccManager();

// The controls inside one window.
class COleControlContainer : public CCmdTarget {
 public:
  explicit COleControlContainer(CWnd* pWnd);
  // Destroys every control it still holds.
  ~COleControlContainer() override;

  virtual BOOL CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle,
                             const RECT& rect, UINT nID, CFile* pPersist = nullptr, BOOL bStorage = FALSE,
                             BSTR bstrLicKey = nullptr, COleControlSite** ppNewSite = nullptr);
  // Draws the visible windowless controls that meet the clip box.
  virtual void OnPaint(CDC* pDC);
  // The site of the control with that ID, or null.
  COleControlSite* FindItem(UINT nID) const;
  // Destroys the site's control and the site.
  void DestroySite(COleControlSite* pSite);
  BOOL HasWindowlessControls() const;

  CWnd* m_pWnd;
  std::vector<COleControlSite*> m_sites;
};

class COleControlSite : public CCmdTarget {
 public:
  explicit COleControlSite(COleControlContainer* pCtrlCont);
  ~COleControlSite() override;

  // Creates, connects and activates the control; its HRESULT (REGDB_E_CLASSNOTREG for a class
  // that is not installed).
  virtual HRESULT CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle,
                                const RECT& rect, UINT nID, CFile* pPersist = nullptr, BOOL bStorage = FALSE,
                                BSTR bstrLicKey = nullptr);
  // Disconnects, deactivates and closes the control and releases it.
  virtual void DestroyControl();

  void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                     va_list argList);
  void AFX_CDECL InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const char* pbParamInfo, ...);
  void GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;
  void AFX_CDECL SetProperty(DISPID dwDispID, VARTYPE vtProp, ...);
  void SetPropertyV(DISPID dwDispID, VARTYPE vtProp, va_list argList);

  // Placement and visibility; a windowed control's window follows.
  virtual void MoveWindow(int x, int y, int nWidth, int nHeight);
  virtual BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowlessActive() const { return m_bIsWindowless && m_bInPlaceActive; }
  BOOL IsVisible() const { return (m_dwStyle & WS_VISIBLE) != 0; }
  // Draws a windowless control at its place into the container's DC.
  void DrawWindowless(HDC hdc);
  LPUNKNOWN GetControlUnknown() const { return m_pObject; }

  COleControlContainer* m_pCtrlCont;
  CWnd* m_pWndCtrl = nullptr;
  HWND m_hWnd = nullptr;  // a windowed control's window
  UINT m_nID = 0;
  DWORD m_dwStyle = 0;
  CRect m_rect;
  LPOLEOBJECT m_pObject = nullptr;
  IOleInPlaceObject* m_pInPlaceObject = nullptr;
  IOleInPlaceObjectWindowless* m_pWindowlessObject = nullptr;  // while windowless: for the program's input
  COleDispatchDriver m_dispDriver;
  IID m_iidEvents{};
  DWORD m_dwEventSink = 0;
  DWORD m_dwMiscStatus = 0;
  BOOL m_bIsWindowless = FALSE;
  BOOL m_bInPlaceActive = FALSE;

  DECLARE_INTERFACE_MAP()

  BEGIN_INTERFACE_PART(OleClientSite, IOleClientSite)
    STDMETHOD(SaveObject)() override;
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker**) override;
    STDMETHOD(GetContainer)(IOleContainer**) override;
    STDMETHOD(ShowObject)() override;
    STDMETHOD(OnShowWindow)(BOOL) override;
    STDMETHOD(RequestNewObjectLayout)() override;
  END_INTERFACE_PART(OleClientSite)

  BEGIN_INTERFACE_PART(OleIPSite, IOleInPlaceSiteWindowless)
    STDMETHOD(GetWindow)(HWND*) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL) override;
    STDMETHOD(CanInPlaceActivate)() override;
    STDMETHOD(OnInPlaceActivate)() override;
    STDMETHOD(OnUIActivate)() override;
    STDMETHOD(GetWindowContext)(IOleInPlaceFrame**, IOleInPlaceUIWindow**, LPRECT, LPRECT,
                                LPOLEINPLACEFRAMEINFO) override;
    STDMETHOD(Scroll)(SIZE) override;
    STDMETHOD(OnUIDeactivate)(BOOL) override;
    STDMETHOD(OnInPlaceDeactivate)() override;
    STDMETHOD(DiscardUndoState)() override;
    STDMETHOD(DeactivateAndUndo)() override;
    STDMETHOD(OnPosRectChange)(LPCRECT) override;
    STDMETHOD(OnInPlaceActivateEx)(BOOL*, DWORD) override;
    STDMETHOD(OnInPlaceDeactivateEx)(BOOL) override;
    STDMETHOD(RequestUIActivate)() override;
    STDMETHOD(CanWindowlessActivate)() override;
    STDMETHOD(GetCapture)() override;
    STDMETHOD(SetCapture)(BOOL) override;
    STDMETHOD(GetFocus)() override;
    STDMETHOD(SetFocus)(BOOL) override;
    STDMETHOD(GetDC)(LPCRECT, DWORD, HDC*) override;
    STDMETHOD(ReleaseDC)(HDC) override;
    STDMETHOD(InvalidateRect)(LPCRECT, BOOL) override;
    STDMETHOD(InvalidateRgn)(HRGN, BOOL) override;
    STDMETHOD(ScrollRect)(INT, INT, LPCRECT, LPCRECT) override;
    STDMETHOD(AdjustRect)(LPRECT) override;
    STDMETHOD(OnDefWindowMessage)(UINT, WPARAM, LPARAM, LRESULT*) override;
  END_INTERFACE_PART(OleIPSite)

  // The ambient properties the control may ask for: none is offered.
  BEGIN_INTERFACE_PART(AmbientProps, IDispatch)
    STDMETHOD(GetTypeInfoCount)(UINT*) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
  END_INTERFACE_PART(AmbientProps)

  // The receiver of the control's events (not in the interface map: it answers the event
  // interface and IDispatch itself); each event goes to the container window's sink map.
  BEGIN_INTERFACE_PART(EventSink, IDispatch)
    STDMETHOD(GetTypeInfoCount)(UINT*) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
  END_INTERFACE_PART(EventSink)

 private:
  void connectEvents();
  void disconnectEvents();
  void attachWindow();
};
