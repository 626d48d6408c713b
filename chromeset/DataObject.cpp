/*
 * Wraps a bitmap as an OLE data object and turns it into a static picture for a rich edit. The
 * load functions hand their bitmap to AdoptImage, which calls SetImage; that records the handle
 * and its format, makes a storage in memory and has OLE build the picture from this object's own
 * data. IntercalateReObject then fills the insertion record, so it needs an image to have been set
 * first.
 */
#include "DataObject.h"

CDataObject::CDataObject()
    : m_ulRefCnt(0), m_StgMedium{}, m_FormatEtc{}, m_pIStorage(nullptr), m_pIOleObject(nullptr), m_hLoadedBitmap(nullptr) {}

CDataObject::~CDataObject() {
  ReleaseObjects();
  if (m_hLoadedBitmap) DeleteObject(m_hLoadedBitmap);
}

// Lets go of the picture before the storage it was built on. Both pointers are cleared, so a
// second call does nothing and SetImage, which refuses while either is set, can run again.
void CDataObject::ReleaseObjects() {
  if (m_pIOleObject) m_pIOleObject->Release();
  if (m_pIStorage) m_pIStorage->Release();
  m_pIOleObject = nullptr;
  m_pIStorage = nullptr;
}

HRESULT CDataObject::QueryInterface(REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDataObject) return E_NOINTERFACE;
  *ppvObject = static_cast<IDataObject*>(this);
  AddRef();
  return S_OK;
}

ULONG CDataObject::AddRef() { return ++m_ulRefCnt; }

ULONG CDataObject::Release() {
  // Stops at zero, where the unsigned count would otherwise wrap to a huge value.
  if (m_ulRefCnt > 0) --m_ulRefCnt;
  return m_ulRefCnt;
}

HRESULT CDataObject::GetData(FORMATETC*, STGMEDIUM* pmedium) {
  if (!pmedium) return E_POINTER;
  if (!m_StgMedium.hBitmap) return E_HANDLE;
  // The receiver gets its own copy: with pUnkForRelease null, ReleaseStgMedium deletes the bitmap
  // handed out, which must not be the one held here.
  HANDLE hCopy = OleDuplicateData(m_StgMedium.hBitmap, CF_BITMAP, 0);
  if (!hCopy) return E_HANDLE;
  pmedium->tymed = TYMED_GDI;
  pmedium->hBitmap = static_cast<HBITMAP>(hCopy);
  pmedium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT CDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
HRESULT CDataObject::QueryGetData(FORMATETC*) { return E_NOTIMPL; }
HRESULT CDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }

HRESULT CDataObject::SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL) {
  if (!pformatetc || !pmedium) return E_POINTER;
  m_FormatEtc = *pformatetc;
  m_StgMedium = *pmedium;
  return S_OK;
}

HRESULT CDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC**) { return E_NOTIMPL; }
HRESULT CDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }
HRESULT CDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }
HRESULT CDataObject::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

bool CDataObject::SetImage(HBITMAP hBitmap) {
  if (m_pIOleObject || m_pIStorage) return false;
  m_StgMedium.tymed = TYMED_GDI;
  m_StgMedium.hBitmap = hBitmap;
  m_StgMedium.pUnkForRelease = nullptr;
  m_FormatEtc = FORMATETC{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};

  ILockBytes* pILockBytes = nullptr;
  // TRUE ties the global memory to the byte array, which frees it with its last reference. The
  // storage takes a reference of its own, so the local one can be dropped right after.
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &pILockBytes))) return false;
  HRESULT hr = StgCreateDocfileOnILockBytes(pILockBytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0,
                                            &m_pIStorage);
  pILockBytes->Release();
  if (SUCCEEDED(hr)) {
    hr = OleCreateStaticFromData(this, IID_IOleObject, OLERENDER_FORMAT, &m_FormatEtc, nullptr, m_pIStorage,
                                 reinterpret_cast<void**>(&m_pIOleObject));
  }
  if (SUCCEEDED(hr)) hr = OleSetContainedObject(m_pIOleObject, TRUE);
  if (FAILED(hr)) {
    ReleaseObjects();
    return false;
  }
  return true;
}

bool CDataObject::IntercalateReObject(REOBJECT& ReObject, IOleClientSite* pIOleClientSite) {
  if (!m_StgMedium.hBitmap || !m_pIOleObject || !m_pIStorage) return false;
  ReObject = REOBJECT{};
  ReObject.cbStruct = sizeof(REOBJECT);
  ReObject.cp = static_cast<LONG>(REO_CP_SELECTION);
  ReObject.poleobj = m_pIOleObject;
  ReObject.pstg = m_pIStorage;
  ReObject.polesite = pIOleClientSite;
  ReObject.dvaspect = DVASPECT_CONTENT;
  m_pIOleObject->GetUserClassID(&ReObject.clsid);
  return true;
}

bool CDataObject::AdoptImage(HBITMAP hBitmap) {
  if (!hBitmap) return false;
  if (!SetImage(hBitmap)) {
    // SetImage can fail before or after it stores the handle. If a picture already existed, the
    // medium still names the older bitmap and must stay; otherwise it names this one and is
    // cleared before the deletion, so that GetData cannot copy a dead handle.
    if (m_StgMedium.hBitmap == hBitmap) m_StgMedium.hBitmap = nullptr;
    DeleteObject(hBitmap);
    return false;
  }
  m_hLoadedBitmap = hBitmap;
  return true;
}

bool CDataObject::LoadImageA(HINSTANCE hInstance, LPCTSTR pszResourceName) {
  return AdoptImage(static_cast<HBITMAP>(::LoadImageA(hInstance, pszResourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

bool CDataObject::LoadImageA(LPCTSTR pszFileName) {
  CImage image;
  if (!pszFileName || FAILED(image.Load(pszFileName))) return false;
  // Detach takes the bitmap out of the CImage, whose destructor would otherwise delete it.
  return AdoptImage(image.Detach());
}
