// A data object that hands out copies of one bitmap, as the chat log's does, and embedding it in
// a rich edit as a static picture: for the tests, the benchmark and the demo.
#pragma once

#include <richole.h>

namespace tq {

class BitmapDataObject final : public IDataObject {
 public:
  explicit BitmapDataObject(HBITMAP bitmap) : bitmap_(bitmap) {}
  ULONG refs = 1;  // lives on the caller's stack; what others hold of it is counted

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDataObject) return E_NOINTERFACE;
    *ppv = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM* medium) override {
    HANDLE copy = OleDuplicateData(bitmap_, CF_BITMAP, 0);
    if (!copy) return E_HANDLE;
    medium->tymed = TYMED_GDI;
    medium->hBitmap = static_cast<HBITMAP>(copy);
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  HBITMAP bitmap_;
};

// A static picture of the bitmap put in the rich edit at `cp` (the selection by default), as
// the chat log embeds its icons: storage on global memory, OleCreateStaticFromData, contained,
// inserted. True when it was inserted and nothing kept the data object.
inline bool embedStaticPicture(HWND edit, HBITMAP bitmap, LONG cp = static_cast<LONG>(REO_CP_SELECTION)) {
  BitmapDataObject data(bitmap);
  ILockBytes* bytes = nullptr;
  IStorage* storage = nullptr;
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes))) return false;
  HRESULT hr = StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE, 0, &storage);
  bytes->Release();
  if (FAILED(hr)) return false;
  FORMATETC format{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
  IOleObject* object = nullptr;
  hr = OleCreateStaticFromData(&data, IID_IOleObject, OLERENDER_FORMAT, &format, nullptr, storage,
                               reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    storage->Release();
    return false;
  }
  OleSetContainedObject(object, TRUE);
  IRichEditOle* ole = nullptr;
  SendMessage(edit, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
  IOleClientSite* site = nullptr;
  if (ole) ole->GetClientSite(&site);
  REOBJECT re{};
  re.cbStruct = sizeof(re);
  re.cp = cp;
  re.poleobj = object;
  re.pstg = storage;
  re.polesite = site;
  re.dvaspect = DVASPECT_CONTENT;
  object->GetUserClassID(&re.clsid);
  hr = ole ? ole->InsertObject(&re) : E_NOINTERFACE;
  if (site) site->Release();
  if (ole) ole->Release();
  object->Release();
  storage->Release();
  return SUCCEEDED(hr) && data.refs == 1;
}

}  // namespace tq
