// OLE pictures over the picture codecs (OleLoadPicture, IPicture).
#include "codecs.h"
#include "internal.h"
#include "pf/com_object.h"

#include <gdiplus.h>


namespace {

// Loads an encoded image from a stream and serves it as an IPicture. OleLoadPicture gathers the
// bytes in memory, has them decoded to a bitmap, extracts a pixel array from that and gives both
// to a Picture. The bitmap answers requests for a handle, while Render draws from the pixel array,
// so changes made through the handle do not show in Render. Sizes are held in pixels and converted
// to HIMETRIC at 96 pixels per inch when asked for.
constexpr LONG kHimetricPerInch = 2540;
constexpr LONG kPixelsPerInch = 96;

// Rounds to the nearest unit: 96 pixels give 2540, one pixel gives 26 (from 26.46).
LONG himetricOf(int pixels) { return MulDiv(pixels, kHimetricPerInch, kPixelsPerInch); }

class Picture final : public pf::ComObject<IPicture, IID_IPicture> {
 public:
  // Takes over the bitmap and the pixels. The width and height must match the pixel array, as
  // Render passes them along with it.
  Picture(HBITMAP bitmap, bool transparent, std::vector<uint32_t> pixels, int width, int height)
      : bitmap_(bitmap), transparent_(transparent), pixels_(std::move(pixels)), width_(width), height_(height) {}


  // The handle is only lent: the picture still deletes the bitmap in its destructor.
  HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* pHandle) override {
    if (!pHandle) return E_POINTER;
    *pHandle = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(bitmap_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Type(SHORT* pType) override {
    if (!pType) return E_POINTER;
    *pType = PICTYPE_BITMAP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* pWidth) override {
    if (!pWidth) return E_POINTER;
    *pWidth = himetricOf(width_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* pHeight) override {
    if (!pHeight) return E_POINTER;
    *pHeight = himetricOf(height_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* pDwAttr) override {
    if (!pDwAttr) return E_POINTER;
    *pDwAttr = transparent_ ? PICTURE_TRANSPARENT : 0;
    return S_OK;
  }

  // Maps the HIMETRIC source rectangle to pixels and composites it into the destination. For a
  // picture of 96 by 48 pixels (2540 by 1270), the usual call with ySrc 1270 and cySrc -1270 gives
  // top (1270 - 1270) = 0 and height 48, the whole picture upright.
  HRESULT STDMETHODCALLTYPE Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                                   OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                                   LPCRECT) override {
    if (!hDC) return E_INVALIDARG;
    if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return CTL_E_INVALIDPICTURE;
    const int64_t hmWidth = himetricOf(width_);
    const int64_t hmHeight = himetricOf(height_);
    // HIMETRIC y runs up from the picture's bottom edge; pixels run down from its top. Large
    // pictures and positions overflow 32 bits, so the products are taken in 64.
    auto toPixels = [](int64_t himetric, int pixels, int64_t himetricSize) {
      return static_cast<float>(static_cast<double>(himetric * pixels) / static_cast<double>(himetricSize));
    };
    const Gdiplus::RectF source(toPixels(xSrc, width_, hmWidth), toPixels(hmHeight - ySrc, height_, hmHeight),
                                toPixels(cxSrc, width_, hmWidth), toPixels(-int64_t{cySrc}, height_, hmHeight));
    const Gdiplus::RectF dest(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cx),
                              static_cast<float>(cy));
    return pf::gdi::compositePixels(hDC, dest, source, pixels_.data(), width_, height_, nullptr, true) ? S_OK
                                                                                                       : E_INVALIDARG;
  }

 private:
  // Private, so a Picture cannot be a local variable or be deleted directly by outside code.
  ~Picture() { DeleteObject(bitmap_); }

  HBITMAP bitmap_;
  // Set when the decoder reported a transparent palette index or an alpha channel.
  bool transparent_;
  std::vector<uint32_t> pixels_;
  int width_;
  int height_;
};

}  // namespace

extern "C" HRESULT WINAPI OleLoadPicture(LPSTREAM lpstream, LONG lSize, BOOL, REFIID riid, LPVOID* lplpvObj) {
  if (!lplpvObj) return E_POINTER;
  *lplpvObj = nullptr;
  if (!lpstream || lSize < 0) return E_INVALIDARG;
  // Checked before any reading, so a refused interface leaves the stream where it was.
  if (riid != IID_IPicture && riid != IID_IUnknown) return E_NOINTERFACE;
  constexpr size_t kMax = size_t(256) << 20;
  // A size of 0 means read to the end of the stream, but no more than 256 MiB.
  const size_t wanted = lSize > 0 ? static_cast<size_t>(lSize) : kMax;
  std::vector<BYTE> bytes;
  BYTE chunk[16384];
  // A stream may return less than asked, so reading goes on until enough has come or a read yields
  // nothing. An early end is no error here; the decoder judges what arrived. With lSize 20000 the
  // requests are at most 16384 and then 3616 bytes, so nothing beyond the stated size is consumed.
  while (bytes.size() < wanted) {
    ULONG got = 0;
    const ULONG ask = static_cast<ULONG>(std::min(sizeof chunk, wanted - bytes.size()));
    HRESULT hr = lpstream->Read(chunk, ask, &got);
    if (FAILED(hr)) return hr;
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  pf::gdi::DecodedInfo info;
  HBITMAP bitmap = pf::gdi::decodePicture(bytes.data(), bytes.size(), &info, nullptr);
  if (!bitmap) return CTL_E_INVALIDPICTURE;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!pf::gdi::straightPixels(bitmap, info, pixels, width, height)) {
    // No Picture owns the bitmap yet, so it must be deleted here.
    DeleteObject(bitmap);
    return E_OUTOFMEMORY;
  }
  *lplpvObj = static_cast<IPicture*>(
      new Picture(bitmap, info.transparentIndex >= 0 || info.hasAlpha, std::move(pixels), width, height));
  return S_OK;
}
