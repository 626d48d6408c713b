// A framed background drawn from eight bitmaps (four corners, four tiled edges), recoloured with
// the skin colour and drawn with a transparent key colour; it also measures its borders so that
// callers place child windows inside the frame.
#pragma once

#include "BitImage.h"
#include "EncircleInfo.h"

#include <afxwin.h>

struct tagEncircleBMP {
  CBitImage ImageTL;
  CBitImage ImageTM;
  CBitImage ImageTR;
  CBitImage ImageML;
  CBitImage ImageMR;
  CBitImage ImageBL;
  CBitImage ImageBM;
  CBitImage ImageBR;
};

class CEncircleBMP {
 public:
  CEncircleBMP();
  virtual ~CEncircleBMP();

  bool InitEncircleResource(tagEncircleResource& EncircleResource, HINSTANCE hResInstance);
  // The built-in frame of this library's bitmaps.
  bool InitDefaultResource();
  bool GetEncircleInfo(tagEncircleInfo& EncircleInfo);
  bool GetEncircleRect(CRect& rcEncircle, CRect& rcControl);
  bool SetWindowPos(CWnd* pWnd, CRect& rcEncircle);
  bool DeferWindowPos(CWnd* pWnd, HDWP hDwp, CRect& rcEncircle);

  // Every piece with crTransparent as its key colour.
  bool DrawEncircleFrame(CDC* pDC, CRect& rcEncircle, COLORREF crTransparent);
  // Every piece with the key colour and constant alpha.
  bool DrawEncircleFrame(CDC* pDC, CRect& rcEncircle, COLORREF crTransparent, BYTE cbAlpha);
  // Edges opaque, corners with magenta as the key colour; recoloured only when asked.
  bool DrawEncircleFrame(CDC* pDC, CRect& rcEncircle, bool bRenderImage);

 protected:
  virtual bool LoadEncircleImage(tagEncircleBMP& EncircleImage);
  virtual bool PreDrawEncircleImage(tagEncircleBMP& EncircleImage);

  HINSTANCE m_hResInstance;
  tagEncircleInfo m_EncircleInfo;
  tagEncircleResource m_EncircleResource;

 private:
  enum class PieceDraw { Keyed, KeyedAlpha, CornersKeyed };
  bool DrawFrame(CDC* pDC, CRect& rcEncircle, bool bRenderImage, PieceDraw eDraw, COLORREF crKey, BYTE cbAlpha);
};
