// Static OLE pictures made from a bitmap (OleCreateStaticFromData), copies of clipboard data
// handles (OleDuplicateData) and the release of storage media.
#include <windows.h>
#include <win/ole.h>

#include "pf/ole_object.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

// Lets a data object's bitmap live on as an OLE object that can be drawn but not edited.
// OleCreateStaticFromData asks the source for a bitmap, copies it through copyBitmap, frees the
// source's medium and hands the copy to a StaticPicture, which then owns it. The same copy helper
// serves OleDuplicateData, where other clipboard formats are copied as global memory blocks.
// Ownership moves in one direction: whoever holds the copy deletes it, and the picture does so
// when its last reference goes.
constexpr LONG kHimetricPerInch = 2540;
// A fixed resolution rather than one read from a device, so a picture reports the same extent
// whatever DC it is later drawn on.
constexpr LONG kPixelsPerInch = 96;

// Returns a new 32-bit bitmap that the caller must delete, whatever the colour depth of the
// source. A null handle, one that GetObject cannot describe, or an empty bitmap gives null.
HBITMAP copyBitmap(HBITMAP source) {
  BITMAP info{};
  if (!source || GetObject(source, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = info.bmWidth;
  // A negative height makes the rows run from the top down.
  bmi.bmiHeader.biHeight = -info.bmHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!copy) return nullptr;
  HDC from = CreateCompatibleDC(nullptr);
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, source);
  HGDIOBJ oldTo = SelectObject(to, copy);
  BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
  // Both bitmaps must leave their DCs before these are deleted: a bitmap can be selected into only
  // one DC at a time, and the caller needs the copy free for its own use.
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  return copy;
}

// Copies the whole block byte for byte, so it suits only data that holds no handles or pointers of
// its own. GlobalSize gives 0 for an invalid or discarded block, which ends here as null. The size
// may exceed what was first requested, because the allocator can round it up.
HGLOBAL copyGlobal(HGLOBAL source) {
  const SIZE_T size = GlobalSize(source);
  if (size == 0) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  std::memcpy(GlobalLock(copy), GlobalLock(source), size);
  GlobalUnlock(source);
  GlobalUnlock(copy);
  return copy;
}

// A picture embedded as it was given: it draws its bitmap and cannot be edited.
class StaticPicture final : public pf::PlainOleObject, public IViewObject {
 public:
  // Takes over the bitmap: the caller must not delete it afterwards. The size is read once here
  // and serves both GetExtent and Draw.
  explicit StaticPicture(HBITMAP bitmap) : bitmap_(bitmap) {
    BITMAP info{};
    GetObject(bitmap_, sizeof(info), &info);
    width_ = info.bmWidth;
    height_ = info.bmHeight;
  }
  ~StaticPicture() { DeleteObject(bitmap_); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown is answered through the IOleObject base, so that each query for it gives the same
    // pointer, as COM identity requires. The casts matter because the two interfaces sit at
    // different addresses within the object.
    if (riid == IID_IUnknown || riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IViewObject) *ppv = static_cast<IViewObject*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the members are gone once the object has deleted
    // itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return OLE_E_STATIC; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return OLE_E_STATIC; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* pClsid) override {
    if (!pClsid) return E_POINTER;
    *pClsid = CLSID_StaticDib;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return OLE_E_STATIC; }
  // Gives the natural size in HIMETRIC units of 0.01 mm. MulDiv rounds to nearest: 96 pixels give
  // 2540, and 100 pixels give 2646 (from 2645.8).
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    size->cx = MulDiv(width_, kHimetricPerInch, kPixelsPerInch);
    size->cy = MulDiv(height_, kHimetricPerInch, kPixelsPerInch);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = 0;
    return S_OK;
  }

  // Stretches the whole bitmap to fill the bounds, without keeping its proportions. Only the
  // content aspect can be drawn.
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw, LPCRECTL bounds,
                                 LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!hdcDraw || !bounds) return E_INVALIDARG;
    HDC source = CreateCompatibleDC(hdcDraw);
    HGDIOBJ old = SelectObject(source, bitmap_);
    StretchBlt(hdcDraw, bounds->left, bounds->top, bounds->right - bounds->left, bounds->bottom - bounds->top, source, 0,
               0, width_, height_, SRCCOPY);
    // Deselecting the bitmap lets the next Draw select it into a fresh DC.
    SelectObject(source, old);
    DeleteDC(source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }

 private:
  // Starts at one, so the creator holds a reference and must release it.
  std::atomic<ULONG> refs_{1};
  HBITMAP bitmap_;
  LONG width_ = 0;
  LONG height_ = 0;
};

}  // namespace

extern "C" HANDLE WINAPI OleDuplicateData(HANDLE hSrc, CLIPFORMAT cfFormat, UINT) {
  if (!hSrc) return nullptr;
  // A bitmap handle names a GDI object, not global memory, so it needs its own way of copying.
  if (cfFormat == CF_BITMAP) return copyBitmap(static_cast<HBITMAP>(hSrc));
  return copyGlobal(static_cast<HGLOBAL>(hSrc));
}

extern "C" void WINAPI ReleaseStgMedium(LPSTGMEDIUM pmedium) {
  if (!pmedium) return;
  // When an owner object is given, the storage belongs to it, and releasing that object replaces
  // freeing the handle here.
  if (pmedium->pUnkForRelease) {
    pmedium->pUnkForRelease->Release();
  } else {
    switch (pmedium->tymed) {
      case TYMED_GDI: DeleteObject(pmedium->hBitmap); break;
      case TYMED_HGLOBAL: GlobalFree(pmedium->hGlobal); break;
      case TYMED_ISTREAM: if (pmedium->pstm) pmedium->pstm->Release(); break;
      case TYMED_ISTORAGE: if (pmedium->pstg) pmedium->pstg->Release(); break;
      default: break;
    }
  }
  // Marking the medium empty makes a second call on it do nothing.
  pmedium->tymed = TYMED_NULL;
  pmedium->pUnkForRelease = nullptr;
}

extern "C" HRESULT WINAPI OleCreateStaticFromData(LPDATAOBJECT pSrcDataObj, REFIID iid, DWORD renderopt,
                                                  LPFORMATETC pFormatEtc, LPOLECLIENTSITE pClientSite, LPSTORAGE,
                                                  LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  if (!pSrcDataObj) return E_INVALIDARG;
  if (renderopt != OLERENDER_FORMAT && renderopt != OLERENDER_DRAW) return E_INVALIDARG;
  // The request used for OLERENDER_DRAW, where the caller names no format; index -1 asks for the
  // whole content.
  FORMATETC format{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
  if (renderopt == OLERENDER_FORMAT) {
    if (!pFormatEtc) return E_INVALIDARG;
    // The medium is tested as a bit mask, so the caller may allow others besides GDI. That is one
    // reason the medium actually returned is checked again after GetData.
    if (pFormatEtc->cfFormat != CF_BITMAP || !(pFormatEtc->tymed & TYMED_GDI)) return DV_E_FORMATETC;
    format = *pFormatEtc;
  }
  STGMEDIUM medium{};
  HRESULT hr = pSrcDataObj->GetData(&format, &medium);
  if (FAILED(hr)) return hr;
  if (medium.tymed != TYMED_GDI || !medium.hBitmap) {
    ReleaseStgMedium(&medium);
    return DV_E_TYMED;
  }
  HBITMAP copy = copyBitmap(medium.hBitmap);
  // The medium can go only after the copy is made, since releasing it may destroy the source
  // bitmap.
  ReleaseStgMedium(&medium);
  if (!copy) return E_OUTOFMEMORY;
  auto* picture = new (std::nothrow) StaticPicture(copy);
  if (!picture) {
    DeleteObject(copy);
    return E_OUTOFMEMORY;
  }
  if (pClientSite) picture->SetClientSite(pClientSite);
  // A successful query adds the caller's reference, and the Release below drops the one from
  // construction. If the interface is not supported, that Release destroys the picture along with
  // its bitmap, and the output stays null.
  hr = picture->QueryInterface(iid, ppvObj);
  picture->Release();
  return hr;
}
