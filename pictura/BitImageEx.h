// A bitmap bound to one window: while the accelerated engine is loaded it is loaded into the
// engine with that window and always drawn into it through the engine (the DC given is not
// used); without the engine it draws with GDI as CBitImage does.
#pragma once

#include "BitImageDraw.h"
#include "ID2DInterface.h"

class CBitImageEx : public CImage {
 public:
  CBitImageEx();
  ~CBitImageEx() override;

  operator CBitmap*() { return CBitmap::FromHandle(m_hBitmap); }

  // Loading again releases the bitmap held before.
  void LoadFromResource(CWnd* pWnd, HINSTANCE hInstance, UINT uResourceID);

  int BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
             DWORD dwROP = SRCCOPY);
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
  bool CreateImageRegion(CRgn& rgn, int x, int y, int cx, int cy, COLORREF crKey);
  bool CreateImageRegion(CRgn& rgn, COLORREF crKey);
  bool IsRectIntersect(const CRect& rcClip, int x, int y, int cx, int cy);
  bool GetDrawImageArea(int x, int y, int cx, int cy, int xSrc, int ySrc, CRect& rcClip, tagImageRender& area);

  static bool D2DDrawCustomImage(CWnd* pWnd, int x, int y, int cx, int cy, DWORD* pPixels, int nWidth, int nHeight,
                                 BYTE cbAlpha);

 protected:
  CWnd* m_pBindWnd = nullptr;
  D2DCHAR m_szImageKey[D2D_BUFFER_CHARS];

 private:
  HWND BoundWindow() const { return m_pBindWnd->GetSafeHwnd(); }
  // The keyed forms: one engine call, or the transparent draw (bBlend false) or the keyed
  // alpha draw with GDI.
  bool DrawKeyed(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc, COLORREF crKey,
                 BYTE cbAlpha, bool bBlend);
};
