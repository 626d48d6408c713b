// A framed background drawn from eight PNG pieces with per-pixel alpha (four corners, four tiled
// edges); it also measures its borders so that callers place child windows inside the frame.
#pragma once

#include "EncircleInfo.h"
#include "PngImage.h"

#include <afxwin.h>

struct tagEncirclePNG {
  CPngImage ImageTL;
  CPngImage ImageTM;
  CPngImage ImageTR;
  CPngImage ImageML;
  CPngImage ImageMR;
  CPngImage ImageBL;
  CPngImage ImageBM;
  CPngImage ImageBR;
};

class CEncirclePNG {
 public:
  CEncirclePNG();
  virtual ~CEncirclePNG();

  bool InitEncircleResource(tagEncircleResource& EncircleResource, HINSTANCE hResInstance);
  // The ids of the built-in bitmap frame; this library holds no PNG pieces under them, so the
  // frame loads nothing and measures 0.
  bool InitDefaultResource();
  bool GetEncircleInfo(tagEncircleInfo& EncircleInfo);
  bool GetEncircleRect(CRect& rcEncircle, CRect& rcControl);
  bool SetWindowPos(CWnd* pWnd, CRect& rcEncircle);
  bool DeferWindowPos(CWnd* pWnd, HDWP hDwp, CRect& rcEncircle);

  bool DrawEncircleFrame(CDC* pDC, CRect& rcEncircle);

 protected:
  virtual bool LoadEncircleImage(tagEncirclePNG& EncircleImage);
  virtual bool PreDrawEncircleImage(tagEncirclePNG& EncircleImage);

  HINSTANCE m_hResInstance;
  tagEncircleInfo m_EncircleInfo;
  tagEncircleResource m_EncircleResource;
};
