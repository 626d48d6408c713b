/*
 * Draws one resource bitmap into the window given at load time whenever the engine is loaded, and
 * with GDI otherwise. Unlike CBitImage it asks only for the engine, not for a current window or a
 * filled key, and reports success whatever the engine's draw returns. Keyed overloads that take a
 * size meet in DrawKeyed, where a flag picks the GDI method. LoadFromResource must come first,
 * since it sets the key, the engine's window and the CImage bitmap that sizes, tiles and regions
 * come from.
 */
#include "BitImageEx.h"

#include "BitImage.h"
#include "Flatdraw.h"

#include <cstring>

CBitImageEx::CBitImageEx() { std::memset(m_szImageKey, 0, sizeof(m_szImageKey)); }

CBitImageEx::~CBitImageEx() = default;

void CBitImageEx::LoadFromResource(CWnd* pWnd, HINSTANCE hInstance, UINT uResourceID) {
  ID2DInterface* engine = CFlatdraw::GetFlatdraw();
  // The old image is released with the old window and key, so this comes before either is
  // overwritten.
  if (engine && m_szImageKey[0]) engine->DestroyImage(BoundWindow(), m_szImageKey);
  // Cleared outside the test above, so the engine load starts from an empty key.
  std::memset(m_szImageKey, 0, sizeof(m_szImageKey));
  Destroy();
  if (engine) {
    // Set before the load, which reads it through BoundWindow. Without the engine it stays as it
    // was, since GDI draws into the DC given.
    m_pBindWnd = pWnd;
    engine->LoadBitmapById(BoundWindow(), hInstance, uResourceID, m_szImageKey);
  }
  // LOWORD keeps the 16 bits an integer resource name can hold. The CImage is filled even with the
  // engine, because GetWidth, GetHeight, tiling and regions read it.
  CImage::LoadFromResource(hInstance, static_cast<UINT>(LOWORD(uResourceID)));
}

int CBitImageEx::BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                        DWORD dwROP) {
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    engine->DrawImage(BoundWindow(), m_szImageKey, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, 255);
    // 1 tells that the call was made, not that the engine drew.
    return 1;
  }
  return CImage::BitBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, dwROP);
}

int CBitImageEx::BitBlt(HDC hDestDC, int xDest, int yDest, DWORD) {
  return BitBlt(hDestDC, xDest, yDest, GetWidth(), GetHeight(), 0, 0, SRCCOPY);
}

int CBitImageEx::BitBlt(HDC hDestDC, const RECT& rectDest, const POINT& pointSrc, DWORD) {
  // right and bottom are exclusive: left 10 and right 74 give a width of 64.
  return BitBlt(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left,
                rectDest.bottom - rectDest.top, pointSrc.x, pointSrc.y, SRCCOPY);
}

bool CBitImageEx::TransDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey) {
  // Equal target and source sizes make StretchThenDraw skip its copy and draw from this image
  // directly.
  return TransDrawImage(pDC, x, y, cx, cy, xSrc, ySrc, cx, cy, crKey);
}

bool CBitImageEx::TransDrawImage(CDC* pDC, int x, int y, COLORREF crKey) {
  TransDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, crKey);
  return true;
}

bool CBitImageEx::TransDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                                 COLORREF crKey) {
  // With bBlend false the 255 reaches only the engine; TransDraw takes no alpha.
  return DrawKeyed(pDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, crKey, 255, false);
}

bool CBitImageEx::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha) {
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    engine->DrawImage(BoundWindow(), m_szImageKey, x, y, cx, cy, xSrc, ySrc, cbAlpha);
    return true;
  }
  return pictura::AlphaDraw(*this, pDC, x, y, cx, cy, xSrc, ySrc, cbAlpha);
}

bool CBitImageEx::AlphaDrawImage(CDC* pDC, int x, int y, BYTE cbAlpha) {
  AlphaDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, cbAlpha);
  return true;
}

bool CBitImageEx::AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                                 BYTE cbAlpha) {
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    engine->DrawImageStretch(BoundWindow(), m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, cbAlpha);
    return true;
  }
  // After a stretch, image is the temporary and sx and sy are 0; otherwise they are this image,
  // xSrc and ySrc.
  return pictura::StretchThenDraw(*this, cx, cy, xSrc, ySrc, cxSrc, cySrc, [&](const CImage& image, int sx, int sy) {
    return pictura::AlphaDraw(image, pDC, x, y, cx, cy, sx, sy, cbAlpha);
  });
}

bool CBitImageEx::BlendDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey,
                                 BYTE cbAlpha) {
  return BlendDrawImage(pDC, x, y, cx, cy, xSrc, ySrc, cx, cy, crKey, cbAlpha);
}

bool CBitImageEx::BlendDrawImage(CDC* pDC, int x, int y, COLORREF crKey, BYTE cbAlpha) {
  BlendDrawImage(pDC, x, y, GetWidth(), GetHeight(), 0, 0, crKey, cbAlpha);
  return true;
}

bool CBitImageEx::BlendDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                                 COLORREF crKey, BYTE cbAlpha) {
  // bBlend is true even for a cbAlpha of 255, so GDI mixes pixels here and does not use the mask
  // draw.
  return DrawKeyed(pDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, crKey, cbAlpha, true);
}

bool CBitImageEx::DrawKeyed(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                            COLORREF crKey, BYTE cbAlpha, bool bBlend) {
  if (ID2DInterface* engine = CFlatdraw::GetFlatdraw()) {
    engine->DrawImageKey(BoundWindow(), m_szImageKey, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, crKey, cbAlpha);
    return true;
  }
  auto draw = [&](const CImage& image, int sx, int sy) {
    return bBlend ? pictura::BlendDraw(image, pDC, x, y, cx, cy, sx, sy, crKey, cbAlpha)
                  : pictura::TransDraw(image, pDC, x, y, cx, cy, sx, sy, crKey);
  };
  return pictura::StretchThenDraw(*this, cx, cy, xSrc, ySrc, cxSrc, cySrc, draw);
}

bool CBitImageEx::DrawImageTile(CDC* pDC, int x, int y, int cx, int cy) {
  return pictura::DrawTiles(*this, pDC, x, y, cx, cy, [&](int tx, int ty, int tcx, int tcy) {
    // This is the class's own BitBlt, so with the engine the tiles land in the bound window, while
    // DrawTiles still clips by pDC.
    BitBlt(pDC->GetSafeHdc(), tx, ty, tcx, tcy, 0, 0, SRCCOPY);
  });
}

bool CBitImageEx::DrawImageTile(CDC* pDC, CRect& rcDest) {
  return DrawImageTile(pDC, rcDest.left, rcDest.top, rcDest.Width(), rcDest.Height());
}

bool CBitImageEx::CreateImageRegion(CRgn& rgn, int x, int y, int cx, int cy, COLORREF crKey) {
  return pictura::CreateImageRegion(*this, rgn, x, y, cx, cy, crKey);
}

bool CBitImageEx::CreateImageRegion(CRgn& rgn, COLORREF crKey) {
  return CreateImageRegion(rgn, 0, 0, GetWidth(), GetHeight(), crKey);
}

bool CBitImageEx::IsRectIntersect(const CRect& rcClip, int x, int y, int cx, int cy) {
  return pictura::IsRectIntersect(rcClip, x, y, cx, cy);
}

bool CBitImageEx::GetDrawImageArea(int x, int y, int cx, int cy, int xSrc, int ySrc, CRect& rcClip,
                                   tagImageRender& area) {
  // A request outside the clip shows in area as a size of zero or less, not in the result.
  pictura::GetDrawImageArea(x, y, cx, cy, xSrc, ySrc, rcClip, area);
  return true;
}

bool CBitImageEx::D2DDrawCustomImage(CWnd* pWnd, int x, int y, int cx, int cy, DWORD* pPixels, int nWidth,
                                     int nHeight, BYTE cbAlpha) {
  // Static, so it draws into pWnd and knows no bound window.
  return CBitImage::D2DDrawCustomImage(pWnd, x, y, cx, cy, pPixels, nWidth, nHeight, cbAlpha);
}
