// ATL's CImage: a DIB section with its size, pitch and depth, loaded from PNG, JPEG, BMP and
// GIF files or streams, saved as PNG or BMP, with its own memory DC and the drawing calls.
#pragma once

#include "windows.h"

// The file formats of Save (GDI+'s image format identifiers).
extern "C" const GUID ImageFormatBMP;
extern "C" const GUID ImageFormatJPEG;
extern "C" const GUID ImageFormatPNG;
extern "C" const GUID ImageFormatGIF;
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

class CImage {
 public:
  enum DIBOrientation { DIBOR_DEFAULT, DIBOR_BOTTOMUP, DIBOR_TOPDOWN };
  static constexpr DWORD createAlphaChannel = 0x01;
  static constexpr DWORD excludeGIF = 0x01;
  static constexpr DWORD excludeBMP = 0x02;
  static constexpr DWORD excludeEMF = 0x04;
  static constexpr DWORD excludeWMF = 0x08;
  static constexpr DWORD excludeJPEG = 0x10;
  static constexpr DWORD excludePNG = 0x20;
  static constexpr DWORD excludeTIFF = 0x40;
  static constexpr DWORD excludeIcon = 0x80;
  static constexpr DWORD excludeOther = 0x80000000;

  CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;
  virtual ~CImage();

  operator HBITMAP() const { return m_hBitmap; }
  bool IsNull() const { return m_hBitmap == nullptr; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBPP() const { return m_nBPP; }
  // Bytes from one row to the next going down: negative for a bottom-up DIB.
  int GetPitch() const { return m_nPitch; }
  // The top row's first byte.
  void* GetBits() { return m_pBits; }
  const void* GetBits() const { return m_pBits; }
  void* GetPixelAddress(int x, int y);
  bool IsDIBSection() const { return m_bIsDIBSection; }
  bool IsIndexed() const { return m_nBPP <= 8; }
  int GetMaxColorTableEntries() const { return m_nBPP <= 8 ? 1 << m_nBPP : 0; }
  void GetColorTable(UINT iFirstColor, UINT nColors, RGBQUAD* prgbColors) const;
  void SetColorTable(UINT iFirstColor, UINT nColors, const RGBQUAD* prgbColors);
  bool SetHasAlphaChannel(bool bHasAlphaChannel);
  LONG GetTransparentColor() const { return m_iTransparentColor; }
  LONG SetTransparentColor(LONG iTransparentColor);
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF color);

  // A zero-filled DIB section; a negative height is top-down. 32 bits with createAlphaChannel
  // marks the fourth byte as alpha.
  BOOL Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags = 0);
  BOOL CreateEx(int nWidth, int nHeight, int nBPP, DWORD eCompression, const DWORD* pdwBitmasks = nullptr,
                DWORD dwFlags = 0);
  HRESULT Load(LPCTSTR pszFileName);
  HRESULT Load(IStream* pStream);
  // A bitmap resource of the module, as a DIB section.
  void LoadFromResource(HINSTANCE hInstance, LPCTSTR pszResourceName);
  void LoadFromResource(HINSTANCE hInstance, UINT nIDResource);
  // PNG or BMP by the format given, else by the file's extension (PNG for an unknown one).
  HRESULT Save(LPCTSTR pszFileName, REFGUID guidFileType = GUID_NULL) const;
  HRESULT Save(IStream* pStream, REFGUID guidFileType) const;
  void Attach(HBITMAP hBitmap, DIBOrientation eOrientation = DIBOR_DEFAULT);
  HBITMAP Detach();
  void Destroy();

  // The image's memory DC, selected into once however often it is asked for.
  HDC GetDC() const;
  void ReleaseDC() const;

  // Draw: AlphaBlend when the image has alpha, TransparentBlt with a transparent colour,
  // StretchBlt otherwise.
  BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc, int nSrcWidth,
            int nSrcHeight) const;
  BOOL Draw(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc) const;
  BOOL Draw(HDC hDestDC, int xDest, int yDest) const;
  BOOL Draw(HDC hDestDC, const POINT& pointDest) const { return Draw(hDestDC, pointDest.x, pointDest.y); }
  BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const;
  BOOL Draw(HDC hDestDC, const RECT& rectDest) const;
  BOOL BitBlt(HDC hDestDC, int xDest, int yDest, DWORD dwROP = SRCCOPY) const;
  BOOL BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
              DWORD dwROP = SRCCOPY) const;
  BOOL BitBlt(HDC hDestDC, const RECT& rectDest, const POINT& pointSrc, DWORD dwROP = SRCCOPY) const;
  BOOL BitBlt(HDC hDestDC, const POINT& pointDest, DWORD dwROP = SRCCOPY) const {
    return BitBlt(hDestDC, pointDest.x, pointDest.y, dwROP);
  }
  BOOL StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, DWORD dwROP = SRCCOPY) const;
  BOOL StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, DWORD dwROP = SRCCOPY) const;
  BOOL StretchBlt(HDC hDestDC, const RECT& rectDest, DWORD dwROP = SRCCOPY) const;
  BOOL StretchBlt(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc, DWORD dwROP = SRCCOPY) const;
  BOOL AlphaBlend(HDC hDestDC, int xDest, int yDest, BYTE bSrcAlpha = 0xff, BYTE bBlendOp = AC_SRC_OVER) const;
  BOOL AlphaBlend(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, BYTE bSrcAlpha = 0xff, BYTE bBlendOp = AC_SRC_OVER) const;
  BOOL AlphaBlend(HDC hDestDC, const POINT& pointDest, BYTE bSrcAlpha = 0xff, BYTE bBlendOp = AC_SRC_OVER) const {
    return AlphaBlend(hDestDC, pointDest.x, pointDest.y, bSrcAlpha, bBlendOp);
  }
  BOOL TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                      UINT crTransparent = CLR_INVALID) const;
  BOOL TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                      int nSrcWidth, int nSrcHeight, UINT crTransparent = CLR_INVALID) const;

 protected:
  HBITMAP m_hBitmap = nullptr;
  void* m_pBits = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nPitch = 0;
  int m_nBPP = 0;
  bool m_bIsDIBSection = false;
  bool m_bHasAlphaChannel = false;
  LONG m_iTransparentColor = -1;
  mutable HDC m_hDC = nullptr;
  mutable int m_nDCRefCount = 0;
  mutable HBITMAP m_hOldBitmap = nullptr;

 private:
  HRESULT loadBytes(const BYTE* data, size_t size);
  COLORREF transparentColorRef() const;
};
