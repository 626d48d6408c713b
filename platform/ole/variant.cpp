// VARIANT values: clearing, deep copies and the conversions automation callers pass.
#include <windows.h>
#include <win/oleauto.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A number read out of a value: integers exactly, floating values as doubles.
struct Number {
  // Selects the valid member: i when true, d when false. Keeping 128 bits lets i hold both the
  // lowest signed and the highest unsigned 64-bit value, so range checks need no special cases.
  bool integral = true;
  __int128 i = 0;
  double d = 0;
  double asDouble() const { return integral ? static_cast<double>(i) : d; }
};

// VT_BOOL is left out because it has no range of its own; storeNumber and numberOf treat it
// separately.
bool isIntegerType(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: return true;
    default: return false;
  }
}

bool isNumberType(VARTYPE vt) { return isIntegerType(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_BOOL; }

// The range of an integer type.
void rangeOf(VARTYPE vt, __int128& low, __int128& high) {
  // Call this with integer types only: whatever is not listed gets the range of VT_UI8.
  switch (vt) {
    case VT_I1: low = -128; high = 127; return;
    case VT_UI1: low = 0; high = 255; return;
    case VT_I2: low = -32768; high = 32767; return;
    case VT_UI2: low = 0; high = 65535; return;
    case VT_I4: case VT_INT: low = INT32_MIN; high = INT32_MAX; return;
    case VT_UI4: case VT_UINT: low = 0; high = UINT32_MAX; return;
    case VT_I8: low = INT64_MIN; high = INT64_MAX; return;
    default: low = 0; high = UINT64_MAX; return;
  }
}

Number numberOf(const VARIANT& v) {
  Number n;
  switch (v.vt) {
    case VT_I1: n.i = v.cVal; break;
    case VT_UI1: n.i = v.bVal; break;
    case VT_I2: n.i = v.iVal; break;
    case VT_UI2: n.i = v.uiVal; break;
    case VT_I4: n.i = v.lVal; break;
    case VT_UI4: n.i = v.ulVal; break;
    case VT_INT: n.i = v.intVal; break;
    case VT_UINT: n.i = v.uintVal; break;
    case VT_I8: n.i = v.llVal; break;
    case VT_UI8: n.i = v.ullVal; break;
    // Any nonzero value counts as true and becomes -1, the value of VARIANT_TRUE. So true converts
    // to -1 as VT_I4 but overflows as VT_UI1.
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; break;
    case VT_R4: n.integral = false; n.d = v.fltVal; break;
    case VT_R8: n.integral = false; n.d = v.dblVal; break;
    // Other types read as 0, so callers test isNumberType first.
    default: break;
  }
  return n;
}

// Decimal text (blanks around it, a sign, digits, a fraction, an exponent) as a number.
bool parseNumber(BSTR text, Number& out) {
  // Tries a signed 64-bit integer, then an unsigned one, then a double, so that integers stay
  // exact as long as they fit. On failure `out` is left as it was.
  std::string ascii;
  for (UINT i = 0, n = SysStringLen(text); i < n; ++i) {
    if (text[i] > 0x7F) return false;
    ascii.push_back(static_cast<char>(text[i]));
  }
  const size_t first = ascii.find_first_not_of(" \t");
  // Empty or blank text is not a number, not zero.
  if (first == std::string::npos) return false;
  ascii = ascii.substr(first, ascii.find_last_not_of(" \t") - first + 1);
  if (ascii.size() > 400) return false;
  char* end = nullptr;
  const bool hasFraction = ascii.find_first_of(".eE") != std::string::npos;
  if (!hasFraction) {
    // strtoll reports overflow through errno and does not reset it on success, so it is cleared
    // first.
    errno = 0;
    const long long value = std::strtoll(ascii.c_str(), &end, 10);
    // The end pointer must reach the end of the text; otherwise "12x" would pass as 12.
    if (*end == '\0' && end != ascii.c_str() && errno == 0) {
      out = Number{};
      out.i = value;
      return true;
    }
    // Reached by 9223372036854775808, for example, one above the signed limit. Negative text is
    // kept out because strtoull would wrap it round to a large positive value.
    if (errno == ERANGE && ascii[0] != '-') {
      errno = 0;
      const unsigned long long big = std::strtoull(ascii.c_str(), &end, 10);
      if (*end == '\0' && errno == 0) {
        out = Number{};
        out.i = big;
        return true;
      }
    }
  }
  // Takes fractions, exponents and integers too large for 64 bits, the last with the precision of
  // a double.
  const double value = std::strtod(ascii.c_str(), &end);
  // The finite test refuses "inf", "nan" and values such as 1e999.
  if (*end != '\0' || end == ascii.c_str() || !std::isfinite(value)) return false;
  out = Number{};
  out.integral = false;
  out.d = value;
  return true;
}

// Only the text is folded to lower case, so `word` must be given in lower case.
bool equalsNoCase(BSTR text, const char* word) {
  const UINT n = SysStringLen(text);
  if (n != std::strlen(word)) return false;
  for (UINT i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

BSTR bstrOfAscii(const std::string& text) {
  // Each char becomes one 16-bit unit, which is right for ASCII only.
  std::u16string units(text.begin(), text.end());
  return SysAllocStringLen(units.c_str(), static_cast<UINT>(units.size()));
}

std::string textOfNumber(const Number& n) {
  if (n.integral) {
    const bool negative = n.i < 0;
    // Negated as unsigned, so even the lowest value has a magnitude that does not overflow.
    unsigned __int128 u = negative ? -static_cast<unsigned __int128>(n.i) : static_cast<unsigned __int128>(n.i);
    std::string digits;
    // Runs at least once, so zero gives "0" and not an empty text.
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
      u /= 10;
    } while (u);
    return negative ? "-" + digits : digits;
  }
  char buffer[40];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
  std::snprintf(buffer, sizeof buffer, "%.15G", n.d);
  return buffer;
}

// The number in the integer or floating type `vt`; floating values round half to even.
HRESULT storeNumber(const Number& n, VARTYPE vt, VARIANT& out) {
  if (vt == VT_R4 || vt == VT_R8) {
    const double d = n.asDouble();
    // Checked before narrowing, since a double beyond the float range has no defined float value.
    if (vt == VT_R4 && std::fabs(d) > 3.402823466e38) return DISP_E_OVERFLOW;
    out.vt = vt;
    if (vt == VT_R4) out.fltVal = static_cast<float>(d);
    else out.dblVal = d;
    return S_OK;
  }
  if (vt == VT_BOOL) {
    out.vt = VT_BOOL;
    out.boolVal = (n.integral ? n.i != 0 : n.d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  __int128 value = n.i;
  if (!n.integral) {
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(n.d);
    // Keeps the cast to an integer defined. The bound lies just above 2^64, about 1.845e19, and
    // the exact range is checked below. Written as a negated comparison, it refuses NaN too.
    if (!(std::fabs(rounded) < 1.9e19)) return DISP_E_OVERFLOW;
    value = static_cast<__int128>(rounded);
  }
  __int128 low = 0, high = 0;
  rangeOf(vt, low, high);
  if (value < low || value > high) return DISP_E_OVERFLOW;
  out.vt = vt;
  switch (vt) {
    case VT_I1: out.cVal = static_cast<CHAR>(value); break;
    case VT_UI1: out.bVal = static_cast<BYTE>(value); break;
    case VT_I2: out.iVal = static_cast<SHORT>(value); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(value); break;
    case VT_I4: out.lVal = static_cast<LONG>(value); break;
    case VT_UI4: out.ulVal = static_cast<ULONG>(value); break;
    case VT_INT: out.intVal = static_cast<INT>(value); break;
    case VT_UINT: out.uintVal = static_cast<UINT>(value); break;
    case VT_I8: out.llVal = static_cast<LONGLONG>(value); break;
    default: out.ullVal = static_cast<ULONGLONG>(value); break;
  }
  return S_OK;
}

// A by-reference value read as the plain value it points at (nothing copied).
HRESULT dereference(const VARIANT& in, VARIANT& out) {
  // The result borrows strings, arrays and interface pointers from the source, so it must not be
  // cleared; copy it to own them.
  if (!(in.vt & VT_BYREF)) {
    out = in;
    return S_OK;
  }
  if (!in.byref) return E_INVALIDARG;
  const VARTYPE base = in.vt & ~VT_BYREF;
  // The target can itself be a reference, so the chain is followed to its end.
  if (base == VT_VARIANT) return dereference(*in.pvarVal, out);
  VariantInit(&out);
  out.vt = base;
  if (base & VT_ARRAY) {
    out.parray = *in.pparray;
    return S_OK;
  }
  // Grouped by size, not by type: the members share storage in a union, so moving the bits of a
  // float through lVal keeps its value.
  switch (base) {
    case VT_I1: case VT_UI1: out.bVal = *in.pbVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: out.iVal = *in.piVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: out.lVal = *in.plVal; break;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: out.llVal = *in.pllVal; break;
    case VT_BSTR: out.bstrVal = *in.pbstrVal; break;
    case VT_DISPATCH: out.pdispVal = *in.ppdispVal; break;
    case VT_UNKNOWN: out.punkVal = *in.ppunkVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

// The default property of an object, for converting it to a plain value.
HRESULT valueProperty(IDispatch* object, VARIANT& out) {
  if (!object) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VariantInit(&out);
  // A result obtained here belongs to the caller, which has to clear it.
  const HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

HRESULT convertInterface(const VARIANT& source, VARTYPE vt, VARIANT& out) {
  out.vt = vt;
  // An empty value becomes a null interface pointer, and a null pointer stays null; neither is an
  // error.
  if (source.vt == VT_EMPTY) {
    out.punkVal = nullptr;
    return S_OK;
  }
  if (source.vt != VT_DISPATCH && source.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (!source.punkVal) {
    out.punkVal = nullptr;
    return S_OK;
  }
  const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
  // The reference that QueryInterface adds passes to `out`. punkVal and pdispVal share storage, so
  // one member serves both types.
  return SUCCEEDED(source.punkVal->QueryInterface(iid, reinterpret_cast<void**>(&out.punkVal))) ? S_OK
                                                                                               : DISP_E_TYPEMISMATCH;
}

HRESULT convertToText(const VARIANT& source, USHORT flags, VARIANT& out) {
  std::string text;
  // An empty value gives empty text. The flagged boolean must be tested before the general number
  // case, which would print true as "-1".
  if (source.vt == VT_EMPTY) text.clear();
  else if (source.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL)) text = source.boolVal ? "True" : "False";
  else if (isNumberType(source.vt)) text = textOfNumber(numberOf(source));
  else return DISP_E_TYPEMISMATCH;
  out.vt = VT_BSTR;
  out.bstrVal = bstrOfAscii(text);
  return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT convertToNumber(const VARIANT& source, VARTYPE vt, VARIANT& out) {
  // An empty value counts as the integer 0, so it becomes false as VT_BOOL.
  if (source.vt == VT_EMPTY) return storeNumber(Number{}, vt, out);
  if (isNumberType(source.vt)) return storeNumber(numberOf(source), vt, out);
  if (source.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  // The words are understood for VT_BOOL only. Other text goes through the number parser, so "5"
  // also becomes true.
  if (vt == VT_BOOL && (equalsNoCase(source.bstrVal, "true") || equalsNoCase(source.bstrVal, "false"))) {
    out.vt = VT_BOOL;
    out.boolVal = equalsNoCase(source.bstrVal, "true") ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  Number n;
  if (!source.bstrVal || !parseNumber(source.bstrVal, n)) return DISP_E_TYPEMISMATCH;
  return storeNumber(n, vt, out);
}

HRESULT convert(const VARIANT& plain, USHORT flags, VARTYPE vt, VARIANT& out) {
  // Comes first so that arrays and VT_NULL can be copied to their own type, although they convert
  // to no other value type below.
  if (plain.vt == vt) return VariantCopy(&out, &plain);
  if (vt == VT_EMPTY || vt == VT_NULL) {
    out.vt = vt;
    return S_OK;
  }
  if (plain.vt == VT_NULL || (plain.vt & VT_ARRAY) || (vt & (VT_ARRAY | VT_BYREF))) return DISP_E_TYPEMISMATCH;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return convertInterface(plain, vt, out);
  // An object stands for its default property unless the caller forbids it. Requests for an
  // interface were answered above and do not invoke anything.
  if (plain.vt == VT_DISPATCH && !(flags & VARIANT_NOVALUEPROP)) {
    VARIANT value;
    if (HRESULT hr = valueProperty(plain.pdispVal, value); FAILED(hr)) return hr;
    // The added flag limits this to one step: a property that returns another object ends in a
    // type mismatch instead of endless recursion.
    const HRESULT hr = convert(value, flags | VARIANT_NOVALUEPROP, vt, out);
    VariantClear(&value);
    return hr;
  }
  if (vt == VT_BSTR) return convertToText(plain, flags, out);
  if (isNumberType(vt)) return convertToNumber(plain, vt, out);
  return DISP_E_TYPEMISMATCH;
}

}  // namespace

extern "C" void WINAPI VariantInit(VARIANTARG* pvarg) {
  // All zero bytes mean VT_EMPTY, whose value is 0. The old content is not released, so use
  // VariantClear on a value that owns something.
  if (pvarg) std::memset(pvarg, 0, sizeof(VARIANT));
}

extern "C" HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  const VARTYPE vt = pvarg->vt;
  // A by-reference value does not own its target, so only the reference itself is erased.
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      // On failure the value keeps its type and its array pointer.
      if (HRESULT hr = SafeArrayDestroy(pvarg->parray); FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && pvarg->punkVal) {
      pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

extern "C" HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  // Starts from a bitwise copy and then replaces what must be owned separately: arrays and strings
  // are duplicated, interfaces get another reference. By-reference values keep pointing at the
  // same target.
  VARIANT copy = *pvargSrc;
  const VARTYPE vt = pvargSrc->vt;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      if (HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray); FAILED(hr)) return hr;
    } else if (vt == VT_BSTR && pvargSrc->bstrVal) {
      // Copied by length, so zeros inside the string survive.
      copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && copy.punkVal) {
      copy.punkVal->AddRef();
    }
  }
  // The old content goes only after the copy has succeeded, so a failure leaves the destination
  // unchanged.
  VariantClear(pvargDest);
  *pvargDest = copy;
  return S_OK;
}

extern "C" HRESULT WINAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  VARIANT plain;
  if (HRESULT hr = dereference(*pvargSrc, plain); FAILED(hr)) return hr;
  // `plain` only borrows, so a real copy is made before the destination is cleared; the source may
  // refer to what the destination owns.
  VARIANT copy;
  VariantInit(&copy);
  if (HRESULT hr = VariantCopy(&copy, &plain); FAILED(hr)) return hr;
  VariantClear(pvarDest);
  *pvarDest = copy;
  return S_OK;
}

extern "C" HRESULT WINAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                                            VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  VARIANT plain;
  if (HRESULT hr = dereference(*pvarSrc, plain); FAILED(hr)) return hr;
  // The conversion is built apart from the destination, so source and destination may be the same
  // variable and a failed conversion changes neither.
  VARIANT result;
  VariantInit(&result);
  if (HRESULT hr = convert(plain, wFlags, vt, result); FAILED(hr)) return hr;
  VariantClear(pvargDest);
  *pvargDest = result;
  return S_OK;
}

extern "C" HRESULT WINAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags,
                                              VARTYPE vt) {
  // The locale identifier has no effect on the conversion.
  return VariantChangeType(pvargDest, pvarSrc, wFlags, vt);
}
