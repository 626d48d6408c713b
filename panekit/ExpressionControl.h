// The emoticon picker: a popup grid of every emoticon (at most 80) that reports the one clicked
// to its sink and closes.
#pragma once

#include "ExpressionManager.h"

#include <afxwin.h>

struct IExpressionSink {
  virtual void OnExpressionSelect(CExpression* pExpression, tagExpressionInfo* pExpressInfo) = 0;

 protected:
  ~IExpressionSink() = default;
};

class CExpressionControl : public CDialog {
 public:
  CExpressionControl();
  ~CExpressionControl() override;

  // Shows the picker with its bottom-left corner at the screen point; nothing while it is shown
  // or without a sink.
  void ShowExpression(CWnd* pParentWnd, INT nXPos, INT nYPos, IExpressionSink* pIExpressionSink);

 protected:
  void OnOK() override {}
  void OnCancel() override;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);

  DECLARE_MESSAGE_MAP()

 protected:
  WORD m_wItemCount;
  WORD m_wSelectIndex;  // the hovered cell, 0xFFFF for none
  IExpressionSink* m_pIExpressionSink;

 private:
  // The cell under a client point by the hover rule, or 0xFFFF.
  WORD HitItem(CPoint point) const;
  CRect ItemRect(WORD wIndex) const;
  void DrawItems(CDC* pDC);
  void ClosePicker();
};
