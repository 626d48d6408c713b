// The data object that carries one bitmap into a rich edit as a static OLE picture.
#pragma once

#include <afxwin.h>
#include <richole.h>

class CDataObject : public IDataObject {
 public:
  CDataObject();
  virtual ~CDataObject();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // Counts down only: whoever made the object (a local, a member) holds its lifetime, so the
  // control's last release never deletes it.
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                    DWORD* pdwConnection) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

  HBITMAP GetBitmap() const { return m_StgMedium.hBitmap; }
  // The bitmap stays the caller's; a static picture of it is made in a compound file on global
  // memory. False when this object already holds one.
  bool SetImage(HBITMAP hBitmap);
  // Fills the record for inserting the picture at the selection through the client site.
  bool IntercalateReObject(REOBJECT& ReObject, IOleClientSite* pIOleClientSite);
  // A bitmap resource as a DIB section, or an image file; this object keeps the bitmap it loads.
  bool LoadImageA(HINSTANCE hInstance, LPCTSTR pszResourceName);
  bool LoadImageA(LPCTSTR pszFileName);

 protected:
  ULONG m_ulRefCnt;
  STGMEDIUM m_StgMedium;
  FORMATETC m_FormatEtc;
  IStorage* m_pIStorage;
  IOleObject* m_pIOleObject;

 private:
  bool AdoptImage(HBITMAP hBitmap);
  void ReleaseObjects();

  HBITMAP m_hLoadedBitmap;  // a bitmap this object loaded itself, deleted with it
};
