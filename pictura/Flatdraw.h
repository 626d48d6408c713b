// The bridge to the accelerated drawing engine: made at its first use, which loads the engine
// when it is installed; a window is drawn through the engine between BeginDraw and EndDraw.
#pragma once

#include "ID2DInterface.h"

#include <afxwin.h>

class CFlatdraw {
 public:
  // The engine, null when it is not installed. The first call loads it; after Delete it is
  // never loaded again in this process.
  static ID2DInterface* GetFlatdraw();
  // False without the engine; else the engine begins drawing the window, which becomes the
  // current window.
  static bool BeginDraw(CWnd* pWnd);
  static bool EndDraw(CWnd* pWnd);
  // The window being drawn through the engine, null outside BeginDraw and EndDraw.
  static CWnd* GetCurrentWnd();
  // Releases and unloads the engine.
  static void Delete();

 private:
  CFlatdraw();
  ~CFlatdraw();
  CFlatdraw(const CFlatdraw&) = delete;
  CFlatdraw& operator=(const CFlatdraw&) = delete;

  HMODULE m_hModule = nullptr;
  ID2DInterface* m_pD2DInterface = nullptr;
  CWnd* m_pCurrentWnd = nullptr;

  static CFlatdraw* m_pObject;
  static bool m_bCreate;
};
