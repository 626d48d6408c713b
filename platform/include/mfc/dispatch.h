// MFC's automation client side: COleVariant, COleDispatchDriver with InvokeHelper, and the OLE
// exceptions a failed call raises.
//
// InvokeHelper's parameter list is a string of VTS_ codes, one per argument that follows:
//   VTS_I2 short, VTS_I4 long or LONG (32 bits are sent), VTS_R4 float, VTS_R8 double, VTS_BSTR LPCTSTR (GBK text, sent as
//   a BSTR), VTS_DISPATCH LPDISPATCH, VTS_SCODE SCODE, VTS_BOOL BOOL, VTS_VARIANT const VARIANT*,
//   VTS_UNKNOWN LPUNKNOWN, VTS_I1/VTS_UI1/VTS_UI2/VTS_UI4/VTS_I8/VTS_UI8/VTS_INT/VTS_UINT;
//   the VTS_P forms pass a pointer to the same type (VTS_PI4 a LONG*, VTS_PBSTR a BSTR*, VTS_PVARIANT a
//   VARIANT*, VTS_PBOOL a BOOL* written back after the call).
// The result `pvRet` points at: VT_I2 short, VT_I4 LONG (32-bit, as Windows' long), VT_R4 float, VT_R8 double, VT_BSTR
// CString (converted from the BSTR), VT_DISPATCH LPDISPATCH, VT_UNKNOWN LPUNKNOWN, VT_ERROR
// SCODE, VT_BOOL BOOL, VT_VARIANT VARIANT, VT_UI1 BYTE; VT_EMPTY takes no result.
// Every failed call throws a COleDispatchException* whose m_scError is the call's HRESULT (for
// DISP_E_EXCEPTION, the object's own code and description).
#pragma once

#include "windows.h"
#include "mfc/cstring.h"
#include "mfc/exceptions.h"

#include <cstdarg>

#define VT_MFCBYREF 0x40
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_I1 "\x10"
#define VTS_UI1 "\x11"
#define VTS_UI2 "\x12"
#define VTS_UI4 "\x13"
#define VTS_I8 "\x14"
#define VTS_UI8 "\x15"
#define VTS_INT "\x16"
#define VTS_UINT "\x17"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR4 "\x44"
#define VTS_PR8 "\x45"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PSCODE "\x4A"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUNKNOWN "\x4D"
#define VTS_PUI1 "\x51"

class COleVariant : public VARIANT {
 public:
  COleVariant() { VariantInit(this); }
  COleVariant(const VARIANT& varSrc);
  COleVariant(LPCVARIANT pSrc);
  COleVariant(const COleVariant& varSrc);
  COleVariant(LPCTSTR lpszSrc);
  COleVariant(const CString& strSrc);
  COleVariant(BYTE nSrc);
  COleVariant(short nSrc, VARTYPE vtSrc = VT_I2);
  COleVariant(long lSrc, VARTYPE vtSrc = VT_I4);
  COleVariant(int nSrc, VARTYPE vtSrc = VT_I4) : COleVariant(static_cast<long>(nSrc), vtSrc) {}
  COleVariant(float fltSrc);
  COleVariant(double dblSrc);
  ~COleVariant() { VariantClear(this); }

  const COleVariant& operator=(const VARIANT& varSrc);
  const COleVariant& operator=(const COleVariant& varSrc);
  const COleVariant& operator=(LPCTSTR lpszSrc);
  const COleVariant& operator=(const CString& strSrc);
  const COleVariant& operator=(long lSrc);
  const COleVariant& operator=(short nSrc);
  const COleVariant& operator=(double dblSrc);
  BOOL operator==(const VARIANT& varSrc) const;
  BOOL operator==(LPCVARIANT pSrc) const { return pSrc && *this == *pSrc; }

  operator LPVARIANT() { return this; }
  operator LPCVARIANT() const { return this; }

  void Clear() { VariantClear(this); }
  // Converts in place, or takes pSrc converted; throws COleException on failure.
  void ChangeType(VARTYPE vartype, LPVARIANT pSrc = nullptr);
  void Attach(VARIANT& varSrc);
  VARIANT Detach();
};

// A failed OLE call's status code.
class COleException : public CException {
 public:
  explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
  SCODE m_sc;
  static SCODE PASCAL Process(const CException* pAnyException);

 protected:
  const char* Description() const override;

 private:
  mutable char m_text[64] = {};
};

// A failed automation call: the object's error code and texts, and the call's HRESULT.
class COleDispatchException : public CException {
 public:
  COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
  WORD m_wCode;
  CString m_strDescription;
  DWORD m_dwHelpContext;
  CString m_strHelpFile;
  CString m_strSource;
  SCODE m_scError;

 protected:
  const char* Description() const override { return m_strDescription; }
};

[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID = 0);

class COleDispatchDriver {
 public:
  COleDispatchDriver() = default;
  explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  COleDispatchDriver(const COleDispatchDriver& dispatchSrc);
  ~COleDispatchDriver() { ReleaseDispatch(); }
  const COleDispatchDriver& operator=(const COleDispatchDriver& dispatchSrc);

  // Creates the class through CoCreateInstance; FALSE (with the code in pError) when it fails.
  BOOL CreateDispatch(REFCLSID clsid, COleException* pError = nullptr);
  void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  LPDISPATCH DetachDispatch();
  void ReleaseDispatch();
  operator LPDISPATCH() { return m_lpDispatch; }

  void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
  void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const char* pbParamInfo, ...);
  void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                     va_list argList);
  void SetProperty(DISPID dwDispID, VARTYPE vtProp, ...);
  void GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;

  LPDISPATCH m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;
};
