// The tab control painted flat: chamfered tabs and a one-pixel page frame in the border colour.
#pragma once

#include <afxwin.h>

class CSkinTabCtrl : public CTabCtrl {
 public:
  CSkinTabCtrl();
  ~CSkinTabCtrl() override;

  void SetRenderImage(bool bRenderImage);
  void SetTabCtrlColor(COLORREF crBackGround, COLORREF crBoradColor);

 protected:
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 protected:
  bool m_bRenderImage;
  COLORREF m_crBackGround;
  COLORREF m_crBoradColor;

 private:
  void DrawTab(CDC& dc, int nItem, bool bSelected);
};
