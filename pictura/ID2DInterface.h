// The accelerated 2D drawing engine Flatdraw as Pictura calls it. The engine is an outside
// library, loaded by name ("Flatdraw.dll") and created by its export "CreateFlatdraw" with no
// arguments. Names, paths, face names, texts and image keys pass as zero-terminated UTF-16 in
// zero-filled buffers of 260 bytes; the key buffer is filled by a load and handed back to every
// later call for that image. Sizes are pixels; a width of 0 means no image. A window may be null.
#pragma once

#include <windows.h>

typedef char16_t D2DCHAR;
inline constexpr int D2D_BUFFER_BYTES = 260;
inline constexpr int D2D_BUFFER_CHARS = D2D_BUFFER_BYTES / static_cast<int>(sizeof(D2DCHAR));

// The slots are in the engine's order (no virtual destructor: Release ends the engine).
struct ID2DInterface {
  virtual bool LoadBitmapByName(HWND hWnd, HINSTANCE hModule, const D2DCHAR* pszName, D2DCHAR* pszKey) = 0;  // 0
  virtual bool LoadBitmapById(HWND hWnd, HINSTANCE hModule, UINT uId, D2DCHAR* pszKey) = 0;                  // 1
  virtual bool LoadImageFromResource(HWND hWnd, HINSTANCE hModule, const D2DCHAR* pszName, const D2DCHAR* pszType,
                                     D2DCHAR* pszKey) = 0;                                                   // 2
  virtual bool LoadImageFromFile(HWND hWnd, const D2DCHAR* pszPath, D2DCHAR* pszKey) = 0;                    // 3
  virtual bool BeginDraw(HWND hWnd) = 0;                                                                     // 4
  virtual bool EndDraw(HWND hWnd) = 0;                                                                       // 5
  virtual void Release() = 0;                                                                                // 6
  virtual bool DestroyImage(HWND hWnd, const D2DCHAR* pszKey) = 0;                                           // 7
  virtual int GetImageWidth(HWND hWnd, const D2DCHAR* pszKey) = 0;                                           // 8
  virtual int GetImageHeight(HWND hWnd, const D2DCHAR* pszKey) = 0;                                          // 9
  virtual bool DrawImageKey(HWND hWnd, const D2DCHAR* pszKey, int x, int y, int cx, int cy, int xSrc, int ySrc,
                            int cxSrc, int cySrc, COLORREF crKey, BYTE cbAlpha) = 0;                         // 10
  virtual bool DrawImageStretch(HWND hWnd, const D2DCHAR* pszKey, int x, int y, int cx, int cy, int xSrc, int ySrc,
                                int cxSrc, int cySrc, BYTE cbAlpha) = 0;                                     // 11
  virtual bool DrawImage(HWND hWnd, const D2DCHAR* pszKey, int x, int y, int cx, int cy, int xSrc, int ySrc,
                         BYTE cbAlpha) = 0;                                                                  // 12
  virtual bool DrawImageAt(HWND hWnd, const D2DCHAR* pszKey, int x, int y, BYTE cbAlpha) = 0;                // 13
  virtual int CreateFont(const D2DCHAR* pszFace, int nHeight, int nWeight) = 0;                              // 14
  virtual bool ReservedSlot15() = 0;                                                                         // 15
  virtual bool ReservedSlot16() = 0;                                                                         // 16
  virtual bool DrawTextAt(HWND hWnd, int nFont, const D2DCHAR* pszText, int x, int y, COLORREF crText,
                          UINT uFormat) = 0;                                                                 // 17
  virtual bool DrawTextRect(HWND hWnd, int nFont, const D2DCHAR* pszText, RECT* pRect, COLORREF crText,
                            UINT uFormat) = 0;                                                               // 18
  virtual bool DeleteFont(int nFont) = 0;                                                                    // 19
  virtual bool DrawPixels(HWND hWnd, int x, int y, int cx, int cy, DWORD* pPixels, int nWidth, int nHeight,
                          BYTE cbAlpha) = 0;                                                                 // 20

 protected:
  ~ID2DInterface() = default;
};

// The engine's factory.
typedef ID2DInterface* (*PFN_CREATE_FLATDRAW)();
