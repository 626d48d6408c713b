// The hyperlink static: a text that behaves like a web link (hand cursor, hover and visited
// colours, kept sized to its text); its clicks reach the parent as STN_CLICKED. And the colours
// of its states.
#pragma once

#include "SkinRenderManager.h"

#include <afxwin.h>

class CSkinHyperLinkAttribute {
 public:
  CSkinHyperLinkAttribute();
  virtual ~CSkinHyperLinkAttribute();

  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  COLORREF m_crBackColor;
  COLORREF m_crHoverText;
  COLORREF m_crNormalText;
  COLORREF m_crVisitedText;
};

class CSkinHyperLink : public CStatic {
 public:
  CSkinHyperLink();
  ~CSkinHyperLink() override;

  bool IsVisiteded() const { return m_bVisited; }
  bool IsUnderline() const { return m_bUnderLine; }
  bool IsAutoRectify() const { return m_bAutoRectify; }

  void SetVisited(bool bVisited);
  void SetUnderLine(bool bUnderLine);
  void SetAutoRectify(bool bAutoRectify);
  // Own colours; -1 (none) takes the shared one.
  void SetBackGroundColor(COLORREF crBackGround);
  void SetHyperLinkTextColor(COLORREF crHoverText, COLORREF crNormalText, COLORREF crVisitedText);

  static CSkinHyperLinkAttribute m_SkinAttribute;

 protected:
  void PreSubclassWindow() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnSetTextMesssage(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 protected:
  bool m_bVisited;
  bool m_bHovering;
  bool m_bUnderLine;
  bool m_bAutoRectify;
  COLORREF m_crBackGroundEx;
  COLORREF m_crHoverTextEx;
  COLORREF m_crNormalTextEx;
  COLORREF m_crVisitedTextEx;

 private:
  void PrepareWindow();
  // Resizes the control to its text in the skin font, keeping its top-left corner.
  void RectifyControl();
  void RedrawAtOnce();
  COLORREF TextColor() const;
};
