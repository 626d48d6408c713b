// The rich edit control's OLE interface (EM_GETOLEINTERFACE): objects embedded in the text.
#pragma once

#include "richedit.h"
#include "win/ole.h"

#include <cstddef>

// Declares how a program puts OLE objects into a rich edit control's text and reads them back. One
// REOBJECT describes one object: the caller fills it for InsertObject, and GetObject fills it for
// the object picked by index, selection or character position. One set of flags belongs in the
// record's dwFlags, the other tells GetObject which interface pointers to return.
#define REO_CP_SELECTION ((ULONG)-1L)
#define REO_NULL 0x00000000L
#define REO_READWRITEMASK 0x0000003FL
#define REO_DONTNEEDPALETTE 0x00000020L
#define REO_BLANK 0x00000010L
#define REO_DYNAMICSIZE 0x00000008L
#define REO_INVERTEDSELECT 0x00000004L
#define REO_BELOWBASELINE 0x00000002L
#define REO_RESIZABLE 0x00000001L
#define REO_GETOBJ_NO_INTERFACES 0x00000000L
#define REO_GETOBJ_POLEOBJ 0x00000001L
#define REO_GETOBJ_PSTG 0x00000002L
#define REO_GETOBJ_POLESITE 0x00000004L
#define REO_GETOBJ_ALL_INTERFACES 0x00000007L
// As the LONG iob these become -1 and -2, so they cannot clash with an object index, which counts
// from 0.
#define REO_IOB_SELECTION ((ULONG)-1L)
#define REO_IOB_USE_CP ((ULONG)-2L)

// 56 bytes with 32-bit pointers; here its three interface pointers are 64-bit, which makes it
// 72. The control takes cbStruct == sizeof(REOBJECT).
struct REOBJECT {
  DWORD cbStruct;
  LONG cp;  // REO_CP_SELECTION: at the selection
  CLSID clsid;
  LPOLEOBJECT poleobj;
  LPSTORAGE pstg;
  LPOLECLIENTSITE polesite;
  SIZEL sizel;  // HIMETRIC; zero: the object's own extent
  DWORD dvaspect;
  DWORD dwFlags;
  DWORD dwUser;
};
// With 64-bit pointers, 24 bytes before poleobj, 24 of pointers, 8 of sizel and 12 of DWORDs make
// 68, padded to 72.
static_assert(sizeof(REOBJECT) == (sizeof(void*) == 8 ? 72 : 56));
static_assert(offsetof(REOBJECT, clsid) == 8 && offsetof(REOBJECT, poleobj) == 24);

inline constexpr IID IID_IRichEditOle = {0x00020D00, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Method order fixes the vtable slots after IUnknown's, so moving or inserting one breaks callers
// built against the old order.
struct IRichEditOle : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClientSite(LPOLECLIENTSITE* lplpolesite) = 0;
  virtual LONG STDMETHODCALLTYPE GetObjectCount() = 0;
  virtual LONG STDMETHODCALLTYPE GetLinkCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetObject(LONG iob, REOBJECT* lpreobject, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE InsertObject(REOBJECT* lpreobject) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConvertObject(LONG iob, REFCLSID rclsidNew, LPCSTR lpstrUserTypeNew) = 0;
  virtual HRESULT STDMETHODCALLTYPE ActivateAs(REFCLSID rclsid, REFCLSID rclsidAs) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHostNames(LPCSTR lpstrContainerApp, LPCSTR lpstrContainerObj) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLinkAvailable(LONG iob, BOOL fAvailable) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDvaspect(LONG iob, DWORD dvaspect) = 0;
  virtual HRESULT STDMETHODCALLTYPE HandsOffStorage(LONG iob) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LONG iob, LPSTORAGE lpstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE* lpchrg, DWORD reco, LPDATAOBJECT* lplpdataobj) = 0;
  virtual HRESULT STDMETHODCALLTYPE ImportDataObject(LPDATAOBJECT lpdataobj, CLIPFORMAT cf, HGLOBAL hMetaPict) = 0;

 protected:
  // Protected, so delete through the interface does not compile: a holder lets go with Release.
  ~IRichEditOle() = default;
};
typedef IRichEditOle* LPRICHEDITOLE;
