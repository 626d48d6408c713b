// ANSI (GBK) text drawn with GDI, or with an engine font into a window while the accelerated
// engine is loaded. Texts in a rectangle are broken into lines by an estimated width through
// the engine: a byte of 0xA0 or more counts the font height, any other half of it.
#pragma once

#include <afxwin.h>

class CDFontEx {
 public:
  CDFontEx();
  ~CDFontEx();
  CDFontEx(const CDFontEx&) = delete;
  CDFontEx& operator=(const CDFontEx&) = delete;

  bool CreateFontA(CWnd* pWnd, LPCTSTR pszFaceName, int nHeight, int nWeight);
  void DeleteFont();
  static int GetCharLength(char ch, int nHeight);

  // The member forms draw nothing before CreateFontA.
  void DrawTextA(CDC* pDC, LPCTSTR pszText, RECT* pRect, COLORREF crText, UINT uFormat);
  void DrawTextA(CDC* pDC, LPCTSTR pszText, int x, int y, COLORREF crText, UINT uFormat);
  // With a temporary font of the face "宋体".
  static void DrawTextA(CWnd* pWnd, CDC* pDC, int nHeight, int nWeight, LPCTSTR pszText, RECT* pRect,
                        COLORREF crText, UINT uFormat);
  static void DrawTextA(CWnd* pWnd, CDC* pDC, int nHeight, int nWeight, LPCTSTR pszText, int x, int y,
                        COLORREF crText, UINT uFormat);

 protected:
  CWnd* m_pWnd = nullptr;
  CFont m_Font;
  int m_nD2DFont = 0;
  int m_nHeight = 0;
};
