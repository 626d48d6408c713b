/*
 * Keeps one resource bitmap twice, as the CImage's own bitmap and in the drawing engine under
 * m_szImageKey, and picks between them at draw time. A load releases the old pair, offers the
 * resource to the engine and then fills the CImage. A draw asks DrawingEngine first: a non-null
 * answer means an engine call into the current window, null means the shared pictura functions or
 * CImage::BitBlt. Short overloads fill in the full size or unpack a rectangle and forward. Regions
 * read the CImage's pixels in both cases.
 */
#include "BitImage.h"

#include "AnsiToWide.h"
#include "Flatdraw.h"

#include <cstring>

// A zero first unit marks that the engine holds nothing; DrawingEngine and ReleaseHeld test only
// that unit.
CBitImage::CBitImage() { std::memset(m_szImageKey, 0, sizeof(m_szImageKey)); }

CBitImage::~CBitImage() = default;

// hWnd is written only when there is both a current window and a key. The engine pointer can still
// be null, so callers test the result and not hWnd.
ID2DInterface* CBitImage::DrawingEngine(HWND& hWnd) const {
  CWnd* current = CFlatdraw::GetCurrentWnd();
  if (!current || !m_szImageKey[0]) return nullptr;
  hWnd = current->GetSafeHwnd();
  return CFlatdraw::GetFlatdraw();
}

// The engine's copy goes first, while the key still names it. The key is cleared even with the
// engine unloaded, so a later failed load cannot draw the old picture. Destroy then empties the
// CImage, which must hold no bitmap when the next one is attached.
void CBitImage::ReleaseHeld() {
  if (m_szImageKey[0]) {
    if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) engine->DestroyImage(nullptr, m_szImageKey);
    std::memset(m_szImageKey, 0, sizeof(m_szImageKey));
  }
  Destroy();
}

void CBitImage::LoadFromResource(HINSTANCE hInstance, UINT uResourceID) {
  ReleaseHeld();
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    engine->LoadBitmapById(nullptr, hInstance, uResourceID, m_szImageKey);
  }
  // GDI gets only the low 16 bits, the range of an integer resource name: 0x10065 loads as 0x65
  // here, while the engine sees the full number.
  CImage::LoadFromResource(hInstance, static_cast<UINT>(LOWORD(uResourceID)));
}

void CBitImage::LoadFromResource(HINSTANCE hInstance, LPCTSTR pszResourceName) {
  ReleaseHeld();
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    D2DCHAR name[D2D_BUFFER_CHARS] = {};
    // A name that is a number or too long leaves the key empty, which sends later draws down the
    // GDI path.
    if (AnsiToWideBuffer(pszResourceName, name)) engine->LoadBitmapByName(nullptr, hInstance, name, m_szImageKey);
  }
  CImage::LoadFromResource(hInstance, pszResourceName);
}

int CBitImage::BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                      DWORD dwROP) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    // hDestDC and dwROP play no part on this path; 255 takes the place that AlphaDrawImage fills
    // with cbAlpha.
    return engine->DrawImage(hWnd, m_szImageKey, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, 255);
  }
  return CImage::BitBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, dwROP);
}

int CBitImage::BitBlt(HDC hDestDC, int xDest, int yDest, DWORD) {
  return BitBlt(hDestDC, xDest, yDest, GetWidth(), GetHeight(), 0, 0, SRCCOPY);
}

int CBitImage::BitBlt(HDC hDestDC, const RECT& rectDest, const POINT& pointSrc, DWORD) {
  return BitBlt(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left, rectDest.bottom - rectDest.top,
                pointSrc.x, pointSrc.y, SRCCOPY);
}

bool CBitImage::TransDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    // cx and cy are passed twice, as target and as source size, so nothing is scaled.
    return engine->DrawImageKey(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cx, cy, crKey, 255);
  }
  return pictura::TransDraw(*this, pDC, x, y, cx, cy, xSrc, ySrc, crKey);
}

bool CBitImage::TransDrawImage(CDC* pDC, int x, int y, COLORREF crKey) {
  // The draw's result is dropped: this form reports true even when nothing was drawn.
  TransDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, crKey);
  return true;
}

bool CBitImage::TransDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                               COLORREF crKey) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImageKey(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, crKey, 255);
  }
  // The callback gets this image and (xSrc, ySrc) when the sizes match, else a stretched temporary
  // and (0, 0). It runs before StretchThenDraw returns, so capturing by reference holds.
  return pictura::StretchThenDraw(*this, cx, cy, xSrc, ySrc, cxSrc, cySrc, [&](const CImage& image, int sx, int sy) {
    return pictura::TransDraw(image, pDC, x, y, cx, cy, sx, sy, crKey);
  });
}

bool CBitImage::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImage(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cbAlpha);
  }
  return pictura::AlphaDraw(*this, pDC, x, y, cx, cy, xSrc, ySrc, cbAlpha);
}

bool CBitImage::AlphaDrawImage(CDC* pDC, int x, int y, BYTE cbAlpha) {
  AlphaDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, cbAlpha);
  return true;
}

bool CBitImage::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                               BYTE cbAlpha) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImageStretch(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, cbAlpha);
  }
  return pictura::StretchThenDraw(*this, cx, cy, xSrc, ySrc, cxSrc, cySrc, [&](const CImage& image, int sx, int sy) {
    return pictura::AlphaDraw(image, pDC, x, y, cx, cy, sx, sy, cbAlpha);
  });
}

bool CBitImage::BlendDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey,
                               BYTE cbAlpha) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    // The same engine call as in TransDrawImage, with cbAlpha in place of 255.
    return engine->DrawImageKey(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cx, cy, crKey, cbAlpha);
  }
  return pictura::BlendDraw(*this, pDC, x, y, cx, cy, xSrc, ySrc, crKey, cbAlpha);
}

bool CBitImage::BlendDrawImage(CDC* pDC, int x, int y, COLORREF crKey, BYTE cbAlpha) {
  BlendDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, crKey, cbAlpha);
  return true;
}

bool CBitImage::BlendDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                               COLORREF crKey, BYTE cbAlpha) {
  HWND hWnd = nullptr;
  if (ID2DInterface* engine = DrawingEngine(hWnd)) {
    return engine->DrawImageKey(hWnd, m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, crKey, cbAlpha);
  }
  return pictura::StretchThenDraw(*this, cx, cy, xSrc, ySrc, cxSrc, cySrc, [&](const CImage& image, int sx, int sy) {
    return pictura::BlendDraw(image, pDC, x, y, cx, cy, sx, sy, crKey, cbAlpha);
  });
}

bool CBitImage::DrawImageTile(CDC* pDC, int x, int y, int cx, int cy) {
  // Each tile goes through BitBlt, which picks engine or GDI anew. pDC is needed even with the
  // engine, because DrawTiles takes the clip box from it.
  return pictura::DrawTiles(*this, pDC, x, y, cx, cy, [&](int tx, int ty, int tcx, int tcy) {
    BitBlt(pDC->GetSafeHdc(), tx, ty, tcx, tcy, 0, 0, SRCCOPY);
  });
}

bool CBitImage::DrawImageTile(CDC* pDC, CRect& rcDest) {
  return DrawImageTile(pDC, rcDest.left, rcDest.top, rcDest.Width(), rcDest.Height());
}

bool CBitImage::CreateImageRegion(CRgn& rgn, int x, int y, int cx, int cy, COLORREF crKey) {
  return pictura::CreateImageRegion(*this, rgn, x, y, cx, cy, crKey);
}

bool CBitImage::CreateImageRegion(CRgn& rgn, COLORREF crKey) {
  return CreateImageRegion(rgn, 0, 0, GetWidth(), GetHeight(), crKey);
}

bool CBitImage::IsRectIntersect(const CRect& rcClip, int x, int y, int cx, int cy) {
  return pictura::IsRectIntersect(rcClip, x, y, cx, cy);
}

bool CBitImage::GetDrawImageArea(int x, int y, int cx, int cy, int xSrc, int ySrc, CRect& rcClip,
                                 tagImageRender& area) {
  // The result says nothing about overlap: without it cxRender or cyRender comes out zero or
  // negative.
  pictura::GetDrawImageArea(x, y, cx, cy, xSrc, ySrc, rcClip, area);
  return true;
}

bool CBitImage::D2DDrawCustomImage(CWnd* pWnd, int x, int y, int cx, int cy, DWORD* pPixels, int nWidth,
                                   int nHeight, BYTE cbAlpha) {
  ID2DInterface* engine = CFlatdraw::GetFlatdraw();
  // Needs the engine but no current window, unlike the image draws; pWnd is not touched when there
  // is no engine.
  return engine && engine->DrawPixels(pWnd->GetSafeHwnd(), x, y, cx, cy, pPixels, nWidth, nHeight, cbAlpha);
}
