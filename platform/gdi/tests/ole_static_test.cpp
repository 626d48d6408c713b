// Static OLE pictures from a data object's bitmap, OleDuplicateData and ReleaseStgMedium.
#include <windows.h>
#include <win/ole.h>

#include <gtest/gtest.h>

namespace {

// Makes solid-coloured bitmaps, offers one through a small data object, and checks the static OLE
// picture created from it: its class, its extent, and what it draws. Source hands out a duplicate
// on every request and counts references, so a test can tell whether the picture kept hold of it.
// The tests own the bitmaps that solid returns and delete them, and release the OLE interfaces
// they obtained.
HBITMAP solid(int w, int h, COLORREF colour) {
  BITMAPINFO bmi{};
  // The negative height makes the rows run top-down.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // Takes the bitmap out of the context, since a caller cannot select it into another one while it
  // is still selected here.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

// Hands out its own bitmap, counting what the caller holds of it.
struct Source final : public IDataObject {
  // The 1 stands for the test's own hold. Release only counts down and never deletes, because the
  // object lives on the test's stack.
  ULONG refs = 1;
  HBITMAP bitmap;
  explicit Source(HBITMAP b) : bitmap(b) {}
  // Any interface id gets the same pointer, and the count goes up as COM requires.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = this;
    ++refs;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_BITMAP) return DV_E_FORMATETC;
    medium->tymed = TYMED_GDI;
    // The receiver gets its own copy; with pUnkForRelease null it is the one that must free it, as
    // ReleaseStgMedium does.
    medium->hBitmap = static_cast<HBITMAP>(OleDuplicateData(bitmap, CF_BITMAP, 0));
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Even the query for a format is not implemented, so creation must succeed on GetData alone.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

TEST(OleStatic, CopiesTheBitmapKeepsNoReferenceAndDrawsIt) {
  HBITMAP bitmap = solid(6, 4, RGB(10, 20, 30));
  Source source(bitmap);
  FORMATETC format{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
  IOleObject* object = nullptr;
  ASSERT_EQ(OleCreateStaticFromData(&source, IID_IOleObject, OLERENDER_FORMAT, &format, nullptr, nullptr,
                                    reinterpret_cast<void**>(&object)),
            S_OK);
  // Back at 1, each reference taken during creation has been given up.
  EXPECT_EQ(source.refs, 1u);
  DeleteObject(bitmap);  // the picture has its own copy
  CLSID clsid{};
  object->GetUserClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_StaticDib);
  SIZEL extent{};
  ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  // The extent is in hundredths of a millimetre at 96 pixels to the inch: 6 * 2540 / 96 is 158.75,
  // which MulDiv rounds to 159.
  EXPECT_EQ(extent.cx, MulDiv(6, 2540, 96));
  IViewObject* view = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
  HBITMAP target = solid(10, 10, RGB(255, 255, 255));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  // The bounds are 6 by 4, the bitmap's own size, so nothing is scaled. The point (4, 4) lies
  // inside them and (9, 9) outside, where the white must stay.
  RECTL bounds{2, 2, 8, 6};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(GetPixel(dc, 4, 4), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dc, 9, 9), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  view->Release();
  // The view is released first, so this is the last reference and the count reaches 0.
  EXPECT_EQ(object->Release(), 0u);
}

TEST(OleStatic, RefusesWhatIsNotABitmapOnGdi) {
  HBITMAP bitmap = solid(2, 2, 0);
  Source source(bitmap);
  IOleObject* object = nullptr;
  FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(OleCreateStaticFromData(&source, IID_IOleObject, OLERENDER_FORMAT, &text, nullptr, nullptr,
                                    reinterpret_cast<void**>(&object)),
            DV_E_FORMATETC);
  // A refused creation leaves the result pointer null.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(OleCreateStaticFromData(&source, IID_IOleObject, OLERENDER_NONE, nullptr, nullptr, nullptr,
                                    reinterpret_cast<void**>(&object)),
            E_INVALIDARG);
  EXPECT_EQ(OleDuplicateData(nullptr, CF_BITMAP, 0), nullptr);
  STGMEDIUM medium{};
  medium.tymed = TYMED_GDI;
  medium.hBitmap = static_cast<HBITMAP>(OleDuplicateData(bitmap, CF_BITMAP, 0));
  ASSERT_NE(medium.hBitmap, nullptr);
  // With no pUnkForRelease set, this deletes the duplicate itself and marks the medium as empty;
  // the original bitmap is still deleted below.
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));
  EXPECT_EQ(source.refs, 1u);
  DeleteObject(bitmap);
}

}  // namespace
