// CCmdTarget's COM side: reference counts, QueryInterface through the interface maps, event
// sink maps and how an event's arguments become a handler's parameters; the module state.
#include <afxdisp.h>

#include "pf/com.h"

namespace {

// Gives CCmdTarget its COM behaviour and routes control events to member functions. GetInterface
// and OnEvent walk static maps from the most derived class towards the base, where the empty maps
// defined here end the chain. OnEvent passes a match to its entry's thunk. prepareEventArgument
// fills a slot with what a handler parameter needs, and finishEventArgument must follow the
// handler to write a Boolean back. The module state is one process-wide object that a scoped,
// per-thread override can replace.
AFX_MODULE_STATE& processModuleState() {
  static AFX_MODULE_STATE state{nullptr, nullptr};
  return state;
}

thread_local AFX_MODULE_STATE* t_moduleState = nullptr;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &processModuleState(); }

AFX_MODULE_STATE* AfxGetModuleState() { return t_moduleState ? t_moduleState : &processModuleState(); }

// Saves the thread's current override and the destructor puts it back, so nested scopes must end
// in reverse order. A saved null restores the process-wide state.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState) : m_pPrevState(t_moduleState) {
  t_moduleState = pNewState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { t_moduleState = m_pPrevState; }

CCmdTarget::CCmdTarget() : m_pModuleState(AfxGetModuleState()) {}

const AFX_INTERFACEMAP* PASCAL CCmdTarget::GetThisInterfaceMap() {
  static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, 0}};
  // The null base function ends the walk over maps, and the null identifier above ends the walk
  // over entries.
  static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

const AFX_EVENTSINKMAP* PASCAL CCmdTarget::GetThisEventSinkMap() {
  static const AFX_EVENTSINKMAP_ENTRY entries[] = {{0, 0, nullptr, nullptr, nullptr}};
  static const AFX_EVENTSINKMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_EVENTSINKMAP* CCmdTarget::GetEventSinkMap() const { return GetThisEventSinkMap(); }

// Returns the address of the interface inside this object without adding a reference. Every
// request for IUnknown yields the first entry found, so the pointer stays the same, as COM's
// identity rule needs.
LPUNKNOWN CCmdTarget::GetInterface(const void* iid) {
  const IID& wanted = *static_cast<const IID*>(iid);
  for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e && e->piid; ++e)
      if (wanted == IID_IUnknown || *e->piid == wanted)
        return reinterpret_cast<LPUNKNOWN>(reinterpret_cast<BYTE*>(this) + e->nOffset);
  return nullptr;
}

// The reference is added only on success, and on a miss the caller's pointer is left null.
DWORD CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  if (!ppvObj) return static_cast<DWORD>(E_POINTER);
  *ppvObj = GetInterface(iid);
  if (!*ppvObj) return static_cast<DWORD>(E_NOINTERFACE);
  InternalAddRef();
  return S_OK;
}

DWORD CCmdTarget::InternalAddRef() { return static_cast<DWORD>(++m_dwRef); }

DWORD CCmdTarget::InternalRelease() {
  // The count is copied because OnFinalRelease deletes the object by default, after which m_dwRef
  // may not be read.
  const LONG left = --m_dwRef;
  if (left == 0) OnFinalRelease();
  return static_cast<DWORD>(left);
}

// An object that is not allocated with new needs an override that does not delete it.
void CCmdTarget::OnFinalRelease() { delete this; }

BOOL CCmdTarget::OnEvent(UINT idCtrl, AFX_EVENT* pEvent, AFX_CMDHANDLERINFO* pHandlerInfo) {
  for (const AFX_EVENTSINKMAP* map = GetEventSinkMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_EVENTSINKMAP_ENTRY* e = map->lpEntries; e && e->nCtrlID; ++e) {
      if (e->nCtrlID != idCtrl || e->dispid != pEvent->m_dispid) continue;
      // With pHandlerInfo the call is a lookup: it reports the handler and does not run it.
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      pEvent->m_hResult = e->pfnThunk(this, e->pfn, e->pszParams, pEvent);
      return TRUE;
    }
  return FALSE;
}

namespace pf::mfc {

namespace {

// Where a by-reference argument of the given type keeps its value, or null.
void* referenceOf(VARIANT& argument, VARTYPE vt) {
  if (argument.vt == (VT_BYREF | vt)) return argument.byref;
  // The reference may itself be wrapped in a VARIANT passed by reference, so one more level is
  // followed. A plain value found there does not match.
  if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal && argument.pvarVal->vt == (VT_BYREF | vt))
    return argument.pvarVal->byref;
  return nullptr;
}

}  // namespace

// By-reference and VARIANT parameters get a pointer, mostly into the caller's argument, which must
// therefore outlive the handler call. Other types get a converted copy held in the slot.
HRESULT prepareEventArgument(EventArgument& slot, VARIANT& argument, BYTE vts) {
  const VARTYPE vt = vts & ~VT_MFCBYREF;
  if (vts & VT_MFCBYREF) {
    if (vt == VT_VARIANT) {
      slot.pointer = argument.vt == (VT_BYREF | VT_VARIANT) ? argument.pvarVal : &argument;
      return slot.pointer ? S_OK : DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_BOOL) {
      slot.flagTarget = static_cast<VARIANT_BOOL*>(referenceOf(argument, VT_BOOL));
      if (!slot.flagTarget) return DISP_E_TYPEMISMATCH;
      // VARIANT_BOOL is 16 bits wide with -1 for true, while BOOL is an int, so the handler works
      // on a separate flag.
      slot.flag = *slot.flagTarget ? TRUE : FALSE;
      slot.pointer = &slot.flag;
      return S_OK;
    }
    // References are not converted: a reference to a VT_I2 is refused where VT_I4 is expected,
    // since the handler would write the wrong width.
    slot.pointer = referenceOf(argument, vt);
    return slot.pointer ? S_OK : DISP_E_TYPEMISMATCH;
  }
  if (vt == VT_VARIANT) {
    slot.pointer = argument.vt == (VT_BYREF | VT_VARIANT) ? argument.pvarVal : &argument;
    return slot.pointer ? S_OK : DISP_E_TYPEMISMATCH;
  }
  if (HRESULT hr = VariantChangeType(&slot.value, &argument, 0, vt); FAILED(hr)) return hr;
  // The length comes from the BSTR itself, so embedded zeros do not cut the text.
  if (vt == VT_BSTR) slot.text = ansiFromBstr(slot.value.bstrVal, SysStringLen(slot.value.bstrVal));
  return S_OK;
}

// Any nonzero flag is stored as VARIANT_TRUE. Other references need no step here, because the
// handler wrote through them directly.
void finishEventArgument(EventArgument& slot) {
  if (slot.flagTarget) *slot.flagTarget = slot.flag ? VARIANT_TRUE : VARIANT_FALSE;
}

// Types not listed count as 0. True becomes 1 although it is stored as -1, and 64-bit integers
// beyond 2^53 may be rounded.
double eventNumber(const VARIANT& value) {
  switch (value.vt) {
    case VT_BOOL: return value.boolVal ? 1 : 0;
    case VT_I1: return value.cVal;
    case VT_UI1: return value.bVal;
    case VT_I2: return value.iVal;
    case VT_UI2: return value.uiVal;
    case VT_I4: return value.lVal;
    case VT_UI4: return value.ulVal;
    case VT_INT: return value.intVal;
    case VT_UINT: return value.uintVal;
    case VT_I8: return static_cast<double>(value.llVal);
    case VT_UI8: return static_cast<double>(value.ullVal);
    case VT_R4: return value.fltVal;
    case VT_R8: return value.dblVal;
    case VT_ERROR: return value.scode;
    default: return 0;
  }
}

}  // namespace pf::mfc
