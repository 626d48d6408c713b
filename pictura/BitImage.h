// A bitmap from a module's resources, drawn with a colour key, constant alpha, both, tiled, or
// turned into a window region. While a window is drawn through the accelerated engine (between
// CFlatdraw::BeginDraw and EndDraw) it draws into that window through the engine; otherwise,
// and when the engine was not handed the load (its name did not fit the engine's buffer), with
// GDI into the DC given.
#pragma once

#include "BitImageDraw.h"
#include "ID2DInterface.h"

class CBitImage : public CImage {
 public:
  CBitImage();
  ~CBitImage() override;

  // Loading again releases the bitmap held before.
  void LoadFromResource(HINSTANCE hInstance, UINT uResourceID);
  void LoadFromResource(HINSTANCE hInstance, LPCTSTR pszResourceName);

  int BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
             DWORD dwROP = SRCCOPY);
  // The whole image, always copied (dwROP is not used).
  int BitBlt(HDC hDestDC, int xDest, int yDest, DWORD dwROP = SRCCOPY);
  int BitBlt(HDC hDestDC, const RECT& rectDest, const POINT& pointSrc, DWORD dwROP = SRCCOPY);

  bool TransDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey);
  bool TransDrawImage(CDC* pDC, int x, int y, COLORREF crKey);
  bool TransDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                      COLORREF crKey);
  bool AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha);
  bool AlphaDrawImage(CDC* pDC, int x, int y, BYTE cbAlpha);
  bool AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                      BYTE cbAlpha);
  bool BlendDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, COLORREF crKey, BYTE cbAlpha);
  bool BlendDrawImage(CDC* pDC, int x, int y, COLORREF crKey, BYTE cbAlpha);
  bool BlendDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                      COLORREF crKey, BYTE cbAlpha);
  bool DrawImageTile(CDC* pDC, int x, int y, int cx, int cy);
  bool DrawImageTile(CDC* pDC, CRect& rcDest);
  // The region of the pixels that are not the key colour (never through the engine); rgn must
  // not hold a region yet.
  bool CreateImageRegion(CRgn& rgn, int x, int y, int cx, int cy, COLORREF crKey);
  bool CreateImageRegion(CRgn& rgn, COLORREF crKey);
  bool IsRectIntersect(const CRect& rcClip, int x, int y, int cx, int cy);
  bool GetDrawImageArea(int x, int y, int cx, int cy, int xSrc, int ySrc, CRect& rcClip, tagImageRender& area);

  // Pixels drawn into a window through the engine; false without the engine.
  static bool D2DDrawCustomImage(CWnd* pWnd, int x, int y, int cx, int cy, DWORD* pPixels, int nWidth, int nHeight,
                                 BYTE cbAlpha);

 protected:
  D2DCHAR m_szImageKey[D2D_BUFFER_CHARS];

 private:
  // The engine and its current window while a window is drawn through it and the engine holds
  // this bitmap, else null.
  ID2DInterface* DrawingEngine(HWND& hWnd) const;
  void ReleaseHeld();
};
