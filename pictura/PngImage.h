// A PNG picture (or any picture GDI+ reads from a file), loaded from a file or a module's "PNG"
// resource and drawn with GDI+. While the accelerated engine is loaded the picture is loaded
// into it too and sized by it, and while a window is drawn through it (between
// CFlatdraw::BeginDraw and EndDraw) it is drawn into that window through the engine. A picture
// whose path or name does not fit the engine's buffer is left to GDI+ alone.
#pragma once

#include "ID2DInterface.h"

#include <afxwin.h>
#include <gdiplus.h>

class CPngImage {
 public:
  CPngImage();
  virtual ~CPngImage();

  bool IsNull();
  int GetWidth();
  int GetHeight();
  bool DestroyImage();
  // False when a picture is held already (it is kept) or the picture cannot be read.
  bool LoadImageA(LPCTSTR pszFileName);
  bool LoadImageA(HINSTANCE hInstance, LPCTSTR pszResourceName);

  bool DrawImage(CDC* pDC, int x, int y);
  bool DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc);
  bool DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc);
  bool AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha);
  bool AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                      BYTE cbAlpha);
  bool AlphaDrawImage(CDC* pDC, int x, int y, BYTE cbAlpha);

 protected:
  Gdiplus::Image* m_pImage = nullptr;
  D2DCHAR m_szImageKey[D2D_BUFFER_CHARS];

 private:
  // The engine when it holds this picture (it was handed the load), else null.
  ID2DInterface* HoldingEngine() const;
  // The holding engine and its current window while a window is drawn through it, else null.
  ID2DInterface* DrawingEngine(HWND& hWnd) const;
  // Keeps the picture read, or destroys the image (the engine's copy too) when there is none.
  bool KeepPicture(Gdiplus::Image* pImage);
};
