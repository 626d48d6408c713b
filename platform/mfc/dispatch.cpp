// COleVariant, the OLE exceptions and COleDispatchDriver's calls: arguments built from the
// VTS_ codes, results converted to the caller's type, failures thrown.
#include <afxdisp.h>

#include "arg_list.h"

#include "pf/com.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Automation calls go through InvokeHelperV, which turns a byte list of types and a va_list into
// VARIANTs, invokes the object, frees what it made and then either stores the converted result or
// throws. Ownership decides most of the details: texts made for a call are freed after it, the
// caller's pointers and VARIANTs are only borrowed, and a returned interface or VARIANT passes to
// the caller. COleVariant owns its contents and clears them before taking others.
// COleDispatchDriver holds one interface pointer, and m_bAutoRelease says whether it gives up a
// reference when letting go. Exceptions are thrown as pointers, so whoever catches one has to
// delete it.
void setText(VARIANT& v, LPCTSTR text) {
  v.vt = VT_BSTR;
  v.bstrVal = pf::bstrFromAnsi(text);
  if (!v.bstrVal) AfxThrowMemoryException();
}

// One argument of a call: the VARIANT the object sees, and the caller's BOOL a by-reference
// boolean is written back to.
struct Argument {
  VARIANT value;
  // Automation booleans are 16 bits wide and a BOOL is 32, so the object cannot write into the
  // caller's variable directly. It writes here, and freeArguments carries the value over.
  VARIANT_BOOL boolean = 0;
  BOOL* callerBool = nullptr;
  bool lent = false;  // the caller's own VARIANT, not the call's to free
};

// Each va_arg type has to match what the caller pushed, or all later arguments are misread. Small
// integers arrive as int and float as double, because variadic arguments are promoted.
void takePlainArgument(VARTYPE vt, va_list& args, Argument& a) {
  VARIANT& v = a.value;
  v.vt = vt;
  switch (vt) {
    case VT_I2: v.iVal = static_cast<SHORT>(va_arg(args, int)); break;
    case VT_I4: v.lVal = static_cast<LONG>(va_arg(args, long)); break;  // an int or a long
    case VT_R4: v.fltVal = static_cast<float>(va_arg(args, double)); break;
    case VT_R8: v.dblVal = va_arg(args, double); break;
    case VT_BSTR: setText(v, va_arg(args, LPCTSTR)); break;
    case VT_DISPATCH: v.pdispVal = va_arg(args, LPDISPATCH); break;
    case VT_UNKNOWN: v.punkVal = va_arg(args, LPUNKNOWN); break;
    case VT_ERROR: v.scode = va_arg(args, SCODE); break;
    // Any nonzero BOOL becomes VARIANT_TRUE, which is -1 and not 1.
    case VT_BOOL: v.boolVal = va_arg(args, BOOL) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_VARIANT: {
      const VARIANT* source = va_arg(args, const VARIANT*);
      v.vt = VT_EMPTY;
      // This is a shallow copy: a text or interface inside still belongs to the caller, hence the
      // lent mark. A null pointer is passed on as VT_EMPTY.
      if (source) v = *source;
      a.lent = true;
      break;
    }
    case VT_I1: v.cVal = static_cast<CHAR>(va_arg(args, int)); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(va_arg(args, int)); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(va_arg(args, int)); break;
    case VT_UI4: v.ulVal = va_arg(args, ULONG); break;
    case VT_I8: v.llVal = va_arg(args, LONGLONG); break;
    case VT_UI8: v.ullVal = va_arg(args, ULONGLONG); break;
    case VT_INT: v.intVal = va_arg(args, int); break;
    case VT_UINT: v.uintVal = va_arg(args, UINT); break;
    default: AfxThrowInvalidArgException();
  }
}

void takeReferenceArgument(VARTYPE vt, va_list& args, Argument& a) {
  a.value.vt = static_cast<VARTYPE>(vt | VT_BYREF);
  if (vt == VT_BOOL) {
    a.callerBool = va_arg(args, BOOL*);
    a.boolean = a.callerBool && *a.callerBool ? VARIANT_TRUE : VARIANT_FALSE;
    return;
  }
  // For the other types the caller's pointer goes straight to the object, which writes its result
  // there.
  a.value.byref = va_arg(args, void*);
}

// The arguments of the VTS_ list, the last first as DISPPARAMS holds them.
std::vector<Argument> takeArguments(const BYTE* info, va_list& args) {
  std::vector<Argument> taken;
  // A zero byte ends the list, and a null list means no arguments.
  for (const BYTE* p = info; p && *p; ++p) {
    Argument a;
    VariantInit(&a.value);
    const VARTYPE vt = *p & ~VT_MFCBYREF;
    if (*p & VT_MFCBYREF) takeReferenceArgument(vt, args, a);
    else takePlainArgument(vt, args, a);
    taken.push_back(a);
  }
  // They must be read in the listed order and can be reversed only afterwards: listed 1, 2, 3
  // become 3, 2, 1.
  std::vector<Argument> reversed(taken.rbegin(), taken.rend());
  // The addresses are taken in the final vector. It may be moved, which keeps the elements in
  // place, but copying or growing it would leave pboolVal pointing at old storage.
  for (Argument& a : reversed)
    if (a.callerBool) a.value.pboolVal = &a.boolean;
  return reversed;
}

// Frees what the call made (texts); values the caller lent are only given back.
void freeArguments(std::vector<Argument>& arguments) {
  for (Argument& a : arguments) {
    // Runs whether or not the call succeeded, so the caller's BOOL is rewritten as exactly TRUE or
    // FALSE.
    if (a.callerBool) *a.callerBool = a.boolean ? TRUE : FALSE;
    // A by-reference text has VT_BYREF in its type and so is not matched; the caller keeps it.
    if (!a.lent && a.value.vt == VT_BSTR) VariantClear(&a.value);
  }
}

// pvRet must point to a variable of exactly the type vtRet implies, such as a CString for VT_BSTR
// or a BOOL for VT_BOOL. It is overwritten without a release of its old interface or VARIANT, so
// it should hold nothing that needs freeing.
void storeResult(VARIANT& result, VARTYPE vtRet, void* pvRet) {
  if (vtRet == VT_VARIANT) {
    *static_cast<VARIANT*>(pvRet) = result;
    return;
  }
  // Converts in place, so a VT_R8 of 2.0 requested as VT_I4 is stored as 2. A value that does not
  // fit, such as 100000 requested as VT_I2, throws after the result is freed.
  if (HRESULT hr = VariantChangeType(&result, &result, 0, vtRet); FAILED(hr)) {
    VariantClear(&result);
    AfxThrowOleException(hr);
  }
  switch (vtRet) {
    case VT_I2: *static_cast<short*>(pvRet) = result.iVal; break;
    case VT_I4: *static_cast<LONG*>(pvRet) = result.lVal; break;
    case VT_R4: *static_cast<float*>(pvRet) = result.fltVal; break;
    case VT_R8: *static_cast<double*>(pvRet) = result.dblVal; break;
    case VT_BSTR:
      *static_cast<CString*>(pvRet) = pf::ansiFromBstr(result.bstrVal, SysStringLen(result.bstrVal)).c_str();
      // The CString has its own copy by now, so the BSTR is freed here.
      VariantClear(&result);
      break;
    // The reference moves to the caller along with the pointer, so result is deliberately not
    // cleared.
    case VT_DISPATCH: *static_cast<LPDISPATCH*>(pvRet) = result.pdispVal; break;
    case VT_UNKNOWN: *static_cast<LPUNKNOWN*>(pvRet) = result.punkVal; break;
    case VT_ERROR: *static_cast<SCODE*>(pvRet) = result.scode; break;
    case VT_BOOL: *static_cast<BOOL*>(pvRet) = result.boolVal ? TRUE : FALSE; break;
    case VT_UI1: *static_cast<BYTE*>(pvRet) = result.bVal; break;
    case VT_I1: *static_cast<CHAR*>(pvRet) = result.cVal; break;
    case VT_UI2: *static_cast<USHORT*>(pvRet) = result.uiVal; break;
    case VT_UI4: *static_cast<ULONG*>(pvRet) = result.ulVal; break;
    case VT_I8: *static_cast<LONGLONG*>(pvRet) = result.llVal; break;
    case VT_UI8: *static_cast<ULONGLONG*>(pvRet) = result.ullVal; break;
    case VT_INT: *static_cast<int*>(pvRet) = result.intVal; break;
    case VT_UINT: *static_cast<UINT*>(pvRet) = result.uintVal; break;
    default: VariantClear(&result); AfxThrowInvalidArgException();
  }
}

[[noreturn]] void throwFailedCall(HRESULT hr, EXCEPINFO& info) {
  // An object may postpone filling in the details; they have to be fetched before any field is
  // read.
  if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  CString description;
  if (hr == DISP_E_EXCEPTION && info.bstrDescription) description = pf::ansiFromBstr(info.bstrDescription).c_str();
  else description.Format("The automation call failed (0x%08lX).", static_cast<unsigned long>(hr));
  auto* e = new COleDispatchException(description, info.dwHelpContext, hr == DISP_E_EXCEPTION ? info.wCode : 0);
  // The object's own scode is preferred. An object that reports only wCode leaves scode 0, and the
  // error is then DISP_E_EXCEPTION itself.
  e->m_scError = hr == DISP_E_EXCEPTION && info.scode ? info.scode : hr;
  if (info.bstrSource) e->m_strSource = pf::ansiFromBstr(info.bstrSource).c_str();
  if (info.bstrHelpFile) e->m_strHelpFile = pf::ansiFromBstr(info.bstrHelpFile).c_str();
  // The receiver of an EXCEPINFO owns its strings, which were copied above. SysFreeString accepts
  // null, so absent ones need no test.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  throw e;
}

}  // namespace

COleVariant::COleVariant(const VARIANT& varSrc) {
  // VariantCopy first clears its destination, so the type must be valid before the copy.
  VariantInit(this);
  if (HRESULT hr = VariantCopy(this, &varSrc); FAILED(hr)) AfxThrowOleException(hr);
}
COleVariant::COleVariant(LPCVARIANT pSrc) {
  VariantInit(this);
  // A null source leaves the value as VT_EMPTY.
  if (pSrc)
    if (HRESULT hr = VariantCopy(this, pSrc); FAILED(hr)) AfxThrowOleException(hr);
}
COleVariant::COleVariant(const COleVariant& varSrc) : COleVariant(static_cast<const VARIANT&>(varSrc)) {}
COleVariant::COleVariant(LPCTSTR lpszSrc) {
  VariantInit(this);
  setText(*this, lpszSrc);
}
COleVariant::COleVariant(const CString& strSrc) : COleVariant(strSrc.GetString()) {}
COleVariant::COleVariant(BYTE nSrc) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = nSrc;
}
COleVariant::COleVariant(short nSrc, VARTYPE vtSrc) {
  VariantInit(this);
  // Any type other than VT_BOOL is stored as VT_I2.
  vt = vtSrc == VT_BOOL ? static_cast<VARTYPE>(VT_BOOL) : static_cast<VARTYPE>(VT_I2);
  if (vt == VT_BOOL) boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
  else iVal = nSrc;
}
COleVariant::COleVariant(long lSrc, VARTYPE vtSrc) {
  VariantInit(this);
  // VT_ERROR goes through lVal as well, since scode shares its place in the union.
  vt = vtSrc == VT_ERROR || vtSrc == VT_BOOL ? vtSrc : static_cast<VARTYPE>(VT_I4);
  if (vt == VT_BOOL) boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
  else lVal = lSrc;
}
COleVariant::COleVariant(float fltSrc) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = fltSrc;
}
COleVariant::COleVariant(double dblSrc) {
  VariantInit(this);
  vt = VT_R8;
  dblVal = dblSrc;
}

const COleVariant& COleVariant::operator=(const VARIANT& varSrc) {
  // VariantCopy frees the old contents itself, so no VariantClear is needed first.
  if (HRESULT hr = VariantCopy(this, &varSrc); FAILED(hr)) AfxThrowOleException(hr);
  return *this;
}
const COleVariant& COleVariant::operator=(const COleVariant& varSrc) {
  // The cast selects the VARIANT overload; without it this operator would call itself forever.
  return *this = static_cast<const VARIANT&>(varSrc);
}
const COleVariant& COleVariant::operator=(LPCTSTR lpszSrc) {
  VariantClear(this);
  setText(*this, lpszSrc);
  return *this;
}
const COleVariant& COleVariant::operator=(const CString& strSrc) { return *this = strSrc.GetString(); }
const COleVariant& COleVariant::operator=(long lSrc) {
  VariantClear(this);
  vt = VT_I4;
  lVal = lSrc;
  return *this;
}
const COleVariant& COleVariant::operator=(short nSrc) {
  VariantClear(this);
  vt = VT_I2;
  iVal = nSrc;
  return *this;
}
const COleVariant& COleVariant::operator=(double dblSrc) {
  VariantClear(this);
  vt = VT_R8;
  dblVal = dblSrc;
  return *this;
}

// No conversion takes place: a VT_I2 of 5 and a VT_I4 of 5 are unequal.
BOOL COleVariant::operator==(const VARIANT& other) const {
  if (vt != other.vt) return FALSE;
  switch (vt) {
    case VT_EMPTY: case VT_NULL: return TRUE;
    case VT_BSTR: {
      // Comparing by byte length includes embedded zero characters, and the match is exact, with
      // no regard to locale.
      const UINT n = SysStringByteLen(bstrVal);
      return n == SysStringByteLen(other.bstrVal) && std::memcmp(bstrVal, other.bstrVal, n) == 0;
    }
    // Both sides have the same type, so the signed and unsigned kinds can share one union member
    // of the right width.
    case VT_I1: case VT_UI1: return bVal == other.bVal;
    case VT_I2: case VT_UI2: case VT_BOOL: return iVal == other.iVal;
    case VT_R4: return fltVal == other.fltVal;
    case VT_R8: return dblVal == other.dblVal;
    case VT_I8: case VT_UI8: return llVal == other.llVal;
    // Interfaces are equal only when the pointers are identical; the objects are not asked.
    case VT_DISPATCH: case VT_UNKNOWN: return punkVal == other.punkVal;
    default: return lVal == other.lVal;
  }
}

// With no source the value is converted in place.
void COleVariant::ChangeType(VARTYPE vartype, LPVARIANT pSrc) {
  if (HRESULT hr = VariantChangeType(this, pSrc ? pSrc : this, 0, vartype); FAILED(hr)) AfxThrowOleException(hr);
}

void COleVariant::Attach(VARIANT& varSrc) {
  VariantClear(this);
  static_cast<VARIANT&>(*this) = varSrc;
  // The contents have moved without a copy, so the source is marked empty to keep it from freeing
  // them too.
  varSrc.vt = VT_EMPTY;
}

// The caller now owns the contents and has to clear them; the destructor would find only an empty
// value.
VARIANT COleVariant::Detach() {
  VARIANT out = *this;
  vt = VT_EMPTY;
  return out;
}

const char* COleException::Description() const {
  // The text lives in the exception's own buffer, so the returned pointer is good only until the
  // exception is deleted.
  std::snprintf(m_text, sizeof m_text, "An OLE call failed (0x%08lX).", static_cast<unsigned long>(m_sc));
  return m_text;
}

// A null pointer fails all the casts and gives E_UNEXPECTED, as does an exception of an unlisted
// kind.
SCODE PASCAL COleException::Process(const CException* pAnyException) {
  if (auto* ole = dynamic_cast<const COleException*>(pAnyException)) return ole->m_sc;
  if (auto* dispatch = dynamic_cast<const COleDispatchException*>(pAnyException)) return dispatch->m_scError;
  if (dynamic_cast<const CMemoryException*>(pAnyException)) return E_OUTOFMEMORY;
  if (dynamic_cast<const CNotSupportedException*>(pAnyException)) return E_NOTIMPL;
  return E_UNEXPECTED;
}

COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_strDescription(lpszDescription ? lpszDescription : ""), m_dwHelpContext(nHelpID),
      m_scError(wCode ? 0 : E_FAIL) {}

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID) {
  throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

// Takes the pointer without AddRef; with bAutoRelease set, the caller's reference passes to the
// driver.
COleDispatchDriver::COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease)
    : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}

// The copy takes a reference of its own and so always releases it, even if the source only
// borrowed the pointer.
COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& dispatchSrc)
    : m_lpDispatch(dispatchSrc.m_lpDispatch), m_bAutoRelease(TRUE) {
  if (m_lpDispatch) m_lpDispatch->AddRef();
}

const COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& dispatchSrc) {
  if (this == &dispatchSrc) return *this;
  // AddRef comes before the release because both drivers may hold the same object, and releasing
  // first could destroy it.
  if (dispatchSrc.m_lpDispatch) dispatchSrc.m_lpDispatch->AddRef();
  ReleaseDispatch();
  m_lpDispatch = dispatchSrc.m_lpDispatch;
  m_bAutoRelease = TRUE;
  return *this;
}

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException* pError) {
  LPDISPATCH dispatch = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr)) {
    // On failure the driver keeps the interface it had; the old one is released only when the new
    // one is attached.
    if (pError) pError->m_sc = hr;
    return FALSE;
  }
  AttachDispatch(dispatch, TRUE);
  return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
  ReleaseDispatch();
  m_lpDispatch = lpDispatch;
  m_bAutoRelease = bAutoRelease;
}

// No Release is made: a reference the driver owned becomes the caller's to release.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH dispatch = m_lpDispatch;
  m_lpDispatch = nullptr;
  return dispatch;
}

void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  // A borrowed pointer is forgotten too, so later calls throw E_POINTER until another is attached.
  m_lpDispatch = nullptr;
}

void COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                       const BYTE* pbParamInfo, va_list argList) {
  if (!m_lpDispatch) AfxThrowOleException(E_POINTER);
  va_list args;
  // Reading happens on a copy, so the caller's va_list is not advanced.
  va_copy(args, argList);
  std::vector<Argument> arguments;
  {
    const pf::mfc::ArgListEnd end{args};
    arguments = takeArguments(pbParamInfo, args);
  }
  // Invoke needs the VARIANTs side by side, without the bookkeeping of Argument. These copies
  // share the texts and pointers of arguments, so only arguments is freed and it has to outlive
  // the call.
  std::vector<VARIANT> values;
  for (const Argument& a : arguments) values.push_back(a.value);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{values.empty() ? nullptr : values.data(), nullptr, static_cast<UINT>(values.size()), 0};
  // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in the
  // array, which the reversal provides: index 3 and value 7, listed in that order, are passed as
  // 7, 3, and the name applies to 7.
  if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info{};
  UINT badArgument = 0;
  const HRESULT hr = m_lpDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &params,
                                          vtRet == VT_EMPTY ? nullptr : &result, &info, &badArgument);
  // Done before the result is examined, since both throwFailedCall and storeResult can throw.
  freeArguments(arguments);
  if (FAILED(hr)) {
    VariantClear(&result);
    throwFailedCall(hr, info);
  }
  if (vtRet != VT_EMPTY && pvRet) storeResult(result, vtRet, pvRet);
  else VariantClear(&result);
}

void COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                      const BYTE* pbParamInfo, ...) {
  va_list args;
  va_start(args, pbParamInfo);
  const pf::mfc::ArgListEnd end{args};
  InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
}

// Accepts the VTS_ lists as string literals, whose closing zero ends the list.
void COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                      const char* pbParamInfo, ...) {
  va_list args;
  va_start(args, pbParamInfo);
  const pf::mfc::ArgListEnd end{args};
  InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, reinterpret_cast<const BYTE*>(pbParamInfo), args);
}

void COleDispatchDriver::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
  va_list args;
  va_start(args, vtProp);
  const pf::mfc::ArgListEnd end{args};
  // Builds a one-entry type list with its closing zero. The type has to fit in a byte.
  const BYTE info[2] = {static_cast<BYTE>(vtProp), 0};
  // An object is assigned by reference, as Set does in Visual Basic; other types are assigned by
  // value.
  const WORD flags = vtProp == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  InvokeHelperV(dwDispID, flags, VT_EMPTY, nullptr, info, args);
}

void COleDispatchDriver::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
  // The cast is needed only because InvokeHelper is not const; a property get leaves the driver's
  // own members unchanged.
  const_cast<COleDispatchDriver*>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, VTS_NONE);
}
