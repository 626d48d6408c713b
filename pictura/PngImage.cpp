/*
 * Keeps a picture in up to two forms: an image inside the accelerated engine, known by its key,
 * and a GDI+ image owned here. Loading tries both, but the GDI+ one decides success. Drawing goes
 * through the engine when a key is held and a window is between BeginDraw and EndDraw; otherwise
 * GDI+ draws into the given device context. A loaded object must be destroyed before it can load
 * again.
 */
#include "PngImage.h"

#include "AnsiToWide.h"
#include "Flatdraw.h"
#include "PngImageDraw.h"

#include <cstring>

namespace {
const D2DCHAR kPngType[] = u"PNG";
}

CPngImage::CPngImage() { std::memset(m_szImageKey, 0, sizeof(m_szImageKey)); }

CPngImage::~CPngImage() { DestroyImage(); }

// An empty key means the engine holds nothing for this picture. Once the engine has been deleted
// this gives null even with a key, and callers fall back to GDI+.
ID2DInterface* CPngImage::HoldingEngine() const { return m_szImageKey[0] ? CFlatdraw::GetFlatdraw() : nullptr; }

// The window drawn to is the engine's current one, so the caller's device context plays no part
// when this returns an engine.
ID2DInterface* CPngImage::DrawingEngine(HWND& hWnd) const {
  CWnd* current = CFlatdraw::GetCurrentWnd();
  if (!current) return nullptr;
  hWnd = current->GetSafeHwnd();
  return HoldingEngine();
}

bool CPngImage::IsNull() {
  if (ID2DInterface* engine = HoldingEngine()) return engine->GetImageWidth(nullptr, m_szImageKey) == 0;
  return pictura::IsPictureNull(m_pImage);
}

int CPngImage::GetWidth() {
  if (ID2DInterface* engine = HoldingEngine()) return engine->GetImageWidth(nullptr, m_szImageKey);
  // No engine answers here, so IsNull tests the GDI+ image and guards the dereference.
  return IsNull() ? 0 : static_cast<int>(m_pImage->GetWidth());
}

int CPngImage::GetHeight() {
  if (ID2DInterface* engine = HoldingEngine()) return engine->GetImageHeight(nullptr, m_szImageKey);
  return IsNull() ? 0 : static_cast<int>(m_pImage->GetHeight());
}

bool CPngImage::DestroyImage() {
  // The engine finds its image by the key, so this comes before the key is cleared.
  if (ID2DInterface* engine = HoldingEngine()) engine->DestroyImage(nullptr, m_szImageKey);
  std::memset(m_szImageKey, 0, sizeof(m_szImageKey));
  delete m_pImage;
  m_pImage = nullptr;
  return true;
}

// Takes ownership of the picture. For null it also destroys the engine image the load may just
// have made, so no key outlives a failed load.
bool CPngImage::KeepPicture(Gdiplus::Image* pImage) {
  m_pImage = pImage;
  if (m_pImage) return true;
  DestroyImage();
  return false;
}

bool CPngImage::LoadImageA(LPCTSTR pszFileName) {
  if (m_pImage) return false;
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    D2DCHAR path[D2D_BUFFER_CHARS] = {};
    // The engine's result is not examined; later calls go by the key alone. When the conversion
    // returns false, the picture exists in GDI+ only.
    if (AnsiToWideBuffer(pszFileName, path)) engine->LoadImageFromFile(nullptr, path, m_szImageKey);
  }
  return KeepPicture(pictura::ReadPicture(pszFileName));
}

bool CPngImage::LoadImageA(HINSTANCE hInstance, LPCTSTR pszResourceName) {
  if (m_pImage) return false;
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    D2DCHAR name[D2D_BUFFER_CHARS] = {};
    if (AnsiToWideBuffer(pszResourceName, name)) {
      engine->LoadImageFromResource(nullptr, hInstance, name, kPngType, m_szImageKey);
    }
  }
  return KeepPicture(pictura::ReadPicture(hInstance, pszResourceName));
}

bool CPngImage::DrawImage(CDC* pDC, int x, int y) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) return engine->DrawImageAt(hWnd, m_szImageKey, x, y, 255);
  if (!m_pImage) return false;
  // The size may come from the engine even though GDI+ draws, as it does when a key is held but no
  // window is current.
  const int cx = GetWidth();
  const int cy = GetHeight();
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, 0, 0, cx, cy);
}

bool CPngImage::DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImage(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, 255);
  }
  // Source and destination share one size, so this form does not scale.
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cx, cy);
}

bool CPngImage::DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImageStretch(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, 255);
  }
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc);
}

bool CPngImage::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImage(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cbAlpha);
  }
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cx, cy, cbAlpha);
}

bool CPngImage::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                               BYTE cbAlpha) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImageStretch(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, cbAlpha);
  }
  return pictura::DrawPicture(m_pImage, pDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, cbAlpha);
}

bool CPngImage::AlphaDrawImage(CDC* pDC, int x, int y, BYTE cbAlpha) {
  // Draws the whole picture unscaled: one of 32 by 16 uses that size from source point 0, 0. The
  // inner result is not passed on.
  AlphaDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, cbAlpha);
  return true;
}
