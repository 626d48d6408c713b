// Safe arrays: a descriptor with its bounds, the element type kept before it, and one block of
// elements. Elements that own something (BSTRs, VARIANTs, interfaces) are freed with the array.
#include <windows.h>
#include <win/oleauto.h>

#include <cstring>
#include <new>

namespace {

constexpr UINT kMaxDims = 16;
// Upper limit for the element data of one array; allocate refuses more.
constexpr size_t kMaxBytes = size_t{1} << 31;
// Larger than a VARTYPE needs, so that the descriptor behind it starts at a multiple of 16 from
// the block's start and keeps that alignment.
constexpr size_t kTypeBytes = 16;  // the element type, kept before the descriptor

// SAFEARRAY already contains one bound, so only dims - 1 are added; a three-dimensional array
// needs two more. dims must be at least 1.
size_t descriptorBytes(UINT dims) { return sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND); }

// Works only for arrays made by allocate, which reserves the bytes before the descriptor.
VARTYPE& typeOf(SAFEARRAY* psa) { return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(psa) - kTypeBytes); }

// Returns 0 for a type that is not supported, which makes allocate fail.
ULONG elementBytes(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH: case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// The ownership flag set here decides later how freeElements and copyElement treat the elements;
// types without one are copied as plain bytes.
USHORT featuresOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    default: return FADF_HAVEVARTYPE;
  }
}

// The product of all dimensions, so a single empty dimension makes the whole array empty.
size_t countOf(const SAFEARRAY* psa) {
  size_t n = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
  return n;
}

// Builds the descriptor and a zeroed data block, or returns null with nothing left allocated.
// Zeroed elements are null strings, null interfaces or empty variants, so an array can be
// destroyed before it has been filled.
SAFEARRAY* allocate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  const ULONG size = elementBytes(vt);
  if (!size || dims == 0 || dims > kMaxDims || !bounds) return nullptr;
  size_t count = 1;
  for (UINT i = 0; i < dims; ++i) {
    count *= bounds[i].cElements;
    // Checking after each factor keeps the next product within a 64-bit size_t. For 4-byte
    // elements the limit is 2147483648 / 4 = 536870912 elements.
    if (count > kMaxBytes / size) return nullptr;
  }
  auto* block = static_cast<char*>(::operator new(kTypeBytes + descriptorBytes(dims), std::nothrow));
  if (!block) return nullptr;
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kTypeBytes);
  std::memset(psa, 0, descriptorBytes(dims));
  typeOf(psa) = vt;
  psa->cDims = static_cast<USHORT>(dims);
  psa->fFeatures = featuresOf(vt);
  psa->cbElements = size;
  // Bounds are stored with the rightmost dimension first.
  for (UINT i = 0; i < dims; ++i) psa->rgsabound[i] = bounds[dims - 1 - i];
  // An empty array still gets one byte, so that pvData is not null and null can mean failure.
  psa->pvData = ::operator new(count ? count * size : 1, std::nothrow);
  if (!psa->pvData) {
    ::operator delete(block);
    return nullptr;
  }
  std::memset(psa->pvData, 0, count * size);
  return psa;
}

// Releases what the elements own but not the data block, and leaves the old pointers in it, so the
// block must be freed or overwritten afterwards.
void freeElements(SAFEARRAY* psa) {
  const size_t n = countOf(psa);
  if (psa->fFeatures & FADF_BSTR)
    for (size_t i = 0; i < n; ++i) SysFreeString(static_cast<BSTR*>(psa->pvData)[i]);
  else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH))
    for (size_t i = 0; i < n; ++i) {
      if (IUnknown* p = static_cast<IUnknown**>(psa->pvData)[i]) p->Release();
    }
  else if (psa->fFeatures & FADF_VARIANT)
    for (size_t i = 0; i < n; ++i) VariantClear(static_cast<VARIANT*>(psa->pvData) + i);
}

// The address of the element at the indexes (leftmost dimension first), or null when out of range.
void* elementAt(SAFEARRAY* psa, const LONG* indexes) {
  size_t offset = 0;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    // Indexes arrive leftmost first while bounds are stored rightmost first, so with two
    // dimensions index 0 belongs to rgsabound[1].
    const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - 1 - d];
    // The subtraction is done in 64 bits: index 2147483647 with lower bound -1 gives 2147483648,
    // which a LONG cannot hold.
    const LONGLONG at = static_cast<LONGLONG>(indexes[d]) - bound.lLbound;
    if (at < 0 || at >= static_cast<LONGLONG>(bound.cElements)) return nullptr;
    offset = offset * bound.cElements + static_cast<size_t>(at);
  }
  return static_cast<char*>(psa->pvData) + offset * psa->cbElements;
}

// Copies one element in or out, duplicating what it owns.
HRESULT copyElement(SAFEARRAY* psa, void* to, const void* from, bool clearTarget) {
  if (psa->fFeatures & FADF_BSTR) {
    BSTR source = *static_cast<const BSTR*>(from);
    // The copy is made before the old string is freed, so a failed allocation leaves the target
    // untouched. A null string is copied as null.
    BSTR copy = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
    if (source && !copy) return E_OUTOFMEMORY;
    if (clearTarget) SysFreeString(*static_cast<BSTR*>(to));
    *static_cast<BSTR*>(to) = copy;
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    IUnknown* p = *static_cast<IUnknown* const*>(from);
    // The new reference is taken before the old one is dropped; otherwise storing the same object
    // again could destroy it in between.
    if (p) p->AddRef();
    if (clearTarget)
      if (IUnknown* old = *static_cast<IUnknown**>(to)) old->Release();
    *static_cast<IUnknown**>(to) = p;
  } else if (psa->fFeatures & FADF_VARIANT) {
    // VariantCopy clears its target first, so memory that holds no valid variant yet must be
    // initialized.
    if (!clearTarget) VariantInit(static_cast<VARIANT*>(to));
    return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
  } else {
    std::memcpy(to, from, psa->cbElements);
  }
  return S_OK;
}

}  // namespace

extern "C" SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  return allocate(vt, cDims, rgsabound);
}

extern "C" SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  // The bound lists the count first and the lower bound second, the reverse of the parameters.
  SAFEARRAYBOUND bound{cElements, lLbound};
  return allocate(vt, 1, &bound);
}

extern "C" HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // A locked array is refused because someone may still hold the pointer from SafeArrayAccessData.
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  freeElements(psa);
  ::operator delete(psa->pvData);
  ::operator delete(reinterpret_cast<char*>(psa) - kTypeBytes);
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  SAFEARRAYBOUND bounds[kMaxDims];
  // allocate expects the leftmost dimension first and reverses the order itself, so the stored
  // order is turned back here.
  for (USHORT i = 0; i < psa->cDims; ++i) bounds[i] = psa->rgsabound[psa->cDims - 1 - i];
  SAFEARRAY* copy = allocate(typeOf(psa), psa->cDims, bounds);
  if (!copy) return E_OUTOFMEMORY;
  const size_t n = countOf(psa);
  for (size_t i = 0; i < n; ++i) {
    const size_t offset = i * psa->cbElements;
    // The new array is zeroed, so clearing its elements first releases nothing and the variants
    // need no initialization.
    if (HRESULT hr = copyElement(copy, static_cast<char*>(copy->pvData) + offset,
                                 static_cast<char*>(psa->pvData) + offset, true);
        FAILED(hr)) {
      // The elements copied so far are freed with the array; the rest are still zero.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  ++psa->cLocks;
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayUnlock(SAFEARRAY* psa) {
  // An unlock without a matching lock is refused, so the count does not wrap below zero.
  if (!psa || psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  // Counts as a lock, so each successful call needs one SafeArrayUnaccessData before the array can
  // be destroyed.
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

extern "C" UINT WINAPI SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
extern "C" UINT WINAPI SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

extern "C" HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(bound.lLbound + static_cast<LONGLONG>(bound.cElements) - 1);
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = typeOf(psa);
  return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  void* at = elementAt(psa, rgIndices);
  if (!at) return DISP_E_BADINDEX;
  // The caller's memory is treated as uninitialized, so nothing in it is released. The caller owns
  // the string, reference or variant it receives.
  return copyElement(psa, pv, at, false);
}

extern "C" HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  void* at = elementAt(psa, rgIndices);
  if (!at) return DISP_E_BADINDEX;
  if (psa->fFeatures & FADF_BSTR) {
    // A string element is put from the string itself, not from a pointer to it.
    BSTR source = static_cast<BSTR>(pv);
    return copyElement(psa, at, &source, true);
  }
  if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    // As with strings, pv is the interface pointer itself, and null is allowed: it empties the
    // element.
    IUnknown* source = static_cast<IUnknown*>(pv);
    return copyElement(psa, at, &source, true);
  }
  if (!pv) return E_INVALIDARG;
  // The element keeps a duplicate, so the caller still owns the value it passed in.
  return copyElement(psa, at, pv, true);
}
