// A companion window with per-pixel alpha above the window it belongs to: it shows a rendered
// image outside the cut-outs, never keeps the focus, and closing it closes its owner.
#pragma once

#include "PngImage.h"

#include <afxwin.h>

class CSkinLayered : public CWnd {
 public:
  CSkinLayered();
  ~CSkinLayered() override;

  // A top-level layered window owned by pWndControl, at rcWindow in screen coordinates.
  bool CreateLayered(CWnd* pWndControl, CRect& rcWindow);
  // Shows the bitmap selected into pDC, with rcUnLayered (a rounded rectangle) and, when asked,
  // the owner's children cut out of the window's region.
  void InitLayeredArea(CDC* pDC, BYTE cbAlpha, CRect& rcUnLayered, CPoint& ptRoundSize, bool bUnLayeredChild);
  void InitLayeredArea(CPngImage& Image, BYTE cbAlpha, CRect& rcUnLayered, CPoint& ptRoundSize, bool bUnLayeredChild);

 protected:
  afx_msg void OnClose();
  afx_msg void OnSetFocus(CWnd* pOldWnd);

  DECLARE_MESSAGE_MAP()

 protected:
  CWnd* m_pWndControl;

 private:
  void CutOutChildren(CRgn& region);
};
