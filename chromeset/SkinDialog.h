// The base of every dialog of the system: a captionless window with a frame of eight PNG pieces,
// a logo, an outlined title, three title buttons (close, maximise/restore, minimise) that fade in
// and out on hover, a rounded window region and a layered companion that shows the frame's outer
// band with per-pixel alpha. Derived dialogs draw their content in OnDrawClientArea.
#pragma once

#include "EncircleInfo.h"
#include "EncirclePNG.h"
#include "SkinLayered.h"
#include "SkinRenderManager.h"

#include <afxwin.h>

class CSkinDialogAttribute {
 public:
  CSkinDialogAttribute();
  virtual ~CSkinDialogAttribute();

  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  COLORREF m_crTitleText;
  COLORREF m_crTitleFrame;  // the outline around the title text
  COLORREF m_crBackGround;
  COLORREF m_crControlText;
  CSize m_SizeButton;  // one title-button frame
  CBrush m_brBackGround;
  CEncirclePNG m_EncircleFrame;
  tagEncircleInfo m_EncircleInfoView;   // margins of the content area
  tagEncircleInfo m_EncircleInfoFrame;  // the frame's borders
};

class CSkinDialog : public CDialog {
 public:
  CSkinDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CSkinDialog() override;

  BOOL OnInitDialog() override;
  // Called at the end of every paint with the memory DC of the whole dialog.
  virtual void OnDrawClientArea(CDC* pDC, int nWidth, int nHeight);

  static CSkinDialogAttribute m_SkinAttribute;

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpWndPos);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg LRESULT OnSetTextMesage(WPARAM wParam, LPARAM lParam);

 protected:
  DECLARE_MESSAGE_MAP()

 protected:
  BYTE m_cbNowHotIndex;
  BYTE m_cbButtonDown;
  BYTE m_cbButtonState[3];
  bool m_bFadeTimer;
  WORD m_wFadeLevel[3];
  RECT m_rcButton[3];
  CSkinLayered m_SkinLayered;

 private:
  void CaleTitleButton(int nWidth, int nHeight);
  UINT ControlHitTest(CPoint point);
  void DrawControlView(CDC* pDC, int nWidth, int nHeight);
  void DrawSystemTitle(CDC* pDC, int nWidth, int nHeight);
  void DrawSystemButton(CDC* pDC, int nWidth, int nHeight);
  void RectifyResource(int nWidth, int nHeight);
  // The title button under the point, or 255.
  BYTE ButtonAt(CPoint point);
  void StartFadeTimer();
};
