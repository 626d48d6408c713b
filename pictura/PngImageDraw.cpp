/*
 * Turns a file or a resource into a GDI+ image that the caller owns, and draws such an image
 * through a temporary Graphics on the caller's DC. Both readers hand out an image only when its
 * status is Ok; otherwise they delete it and return null. The draw with an alpha puts it into a
 * colour matrix and leaves the drawing to the plain form.
 */
#include "PngImageDraw.h"

#include "AnsiToWide.h"

#include <cstring>

namespace pictura {

Gdiplus::Image* ReadPicture(LPCTSTR pszFileName) {
  auto* image = new Gdiplus::Image(AnsiToWide(pszFileName).c_str());
  if (image->GetLastStatus() == Gdiplus::Ok) return image;
  delete image;
  return nullptr;
}

Gdiplus::Image* ReadPicture(HINSTANCE hInstance, LPCTSTR pszResourceName) {
  HRSRC resource = FindResource(hInstance, pszResourceName, "PNG");
  if (!resource) return nullptr;
  const DWORD size = SizeofResource(hInstance, resource);
  const void* bytes = LockResource(LoadResource(hInstance, resource));
  if (!bytes || size == 0) return nullptr;
  // CreateStreamOnHGlobal wants a movable global block, which resource memory is not, so the bytes
  // are copied into one.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  std::memcpy(GlobalLock(memory), bytes, size);
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  // TRUE makes the stream free the block at its last Release, so it is freed by hand only when no
  // stream was made.
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    GlobalFree(memory);
    return nullptr;
  }
  auto* image = new Gdiplus::Image(stream);
  // GDI+ holds its own reference to the stream, so the image can still read from it after this.
  stream->Release();
  if (image->GetLastStatus() == Gdiplus::Ok) return image;
  delete image;
  return nullptr;
}

bool IsPictureNull(Gdiplus::Image* pImage) { return !pImage || pImage->GetLastStatus() != Gdiplus::Ok; }

bool DrawPicture(Gdiplus::Image* pImage, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                 int cySrc, const Gdiplus::ImageAttributes* pAttributes) {
  if (!pImage) return false;
  Gdiplus::Graphics graphics(pDC->GetSafeHdc());
  const Gdiplus::RectF dest(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                            static_cast<Gdiplus::REAL>(cx), static_cast<Gdiplus::REAL>(cy));
  graphics.DrawImage(pImage, dest, static_cast<Gdiplus::REAL>(xSrc), static_cast<Gdiplus::REAL>(ySrc),
                     static_cast<Gdiplus::REAL>(cxSrc), static_cast<Gdiplus::REAL>(cySrc), Gdiplus::UnitPixel,
                     pAttributes);
  return true;
}

bool DrawPicture(Gdiplus::Image* pImage, CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc,
                 int cySrc, BYTE cbAlpha) {
  Gdiplus::ColorMatrix matrix{};
  // The identity matrix leaves the colours as they are; only alpha is then scaled, so 128 gives
  // 128 / 255, about 0.502.
  for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
  matrix.m[3][3] = cbAlpha * (1.0f / 255.0f);
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
  return DrawPicture(pImage, pDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, &attributes);
}

}  // namespace pictura
