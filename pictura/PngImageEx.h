// A PNG picture bound to one window: while the accelerated engine is loaded it is loaded into
// the engine with that window and everything it does goes through the engine; without the
// engine it works with GDI+ as CPngImage does.
#pragma once

#include "ID2DInterface.h"

#include <afxwin.h>
#include <gdiplus.h>

class CPngImageEx {
 public:
  CPngImageEx();
  virtual ~CPngImageEx();

  bool IsNull();
  int GetWidth();
  int GetHeight();
  bool DestroyImage();
  // With the engine the result is true whatever the engine could read; a name that does not
  // fit the engine's buffer is read with GDI+ instead.
  bool LoadImageA(CWnd* pWnd, LPCTSTR pszFileName);
  bool LoadImageA(CWnd* pWnd, HINSTANCE hInstance, LPCTSTR pszResourceName);

  bool DrawImage(CDC* pDC, int x, int y);
  bool DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc);
  bool DrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc);
  bool AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE cbAlpha);
  bool AlphaDrawImage(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                      BYTE cbAlpha);
  bool AlphaDrawImage(CDC* pDC, int x, int y, BYTE cbAlpha);

 protected:
  Gdiplus::Image* m_pImage = nullptr;
  CWnd* m_pBindWnd = nullptr;
  D2DCHAR m_szImageKey[D2D_BUFFER_CHARS];

 private:
  // The engine when it is loaded and the picture is not held by GDI+.
  ID2DInterface* Engine() const;
  HWND BoundWindow() const { return m_pBindWnd->GetSafeHwnd(); }
  bool KeepPicture(Gdiplus::Image* pImage);
};
