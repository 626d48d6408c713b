// The scrolling grid of the system faces: each face in a 62 x 62 cell with its frame, the face
// under the mouse framed as hovered, and the face clicked reported to the event sink.
#pragma once

#include "SkinScrollBar.h"

#include <afxwin.h>

#define INVALID_FACE_ITEM 0xFFFF

struct IFaceItemSelectEvent {
  virtual void OnEventFaceSelect(WORD wFaceID) = 0;

 protected:
  ~IFaceItemSelectEvent() = default;
};

class CFaceItemSelectWnd : public CWnd {
 public:
  CFaceItemSelectWnd();
  ~CFaceItemSelectWnd() override;

  void SetFaceItemSelectEvent(IFaceItemSelectEvent* pIFaceItemSelectEvent) {
    m_pIFaceItemSelectEvent = pIFaceItemSelectEvent;
  }
  WORD GetSelectFace() const { return m_wCurrentFace; }
  void SetAllowItemFull();
  void SetAllowItemCount(WORD wFaceCount);

  // The grid as laid out for the current size.
  WORD GetFaceCount() const { return m_wFaceCount; }
  int GetColumnCount() const { return m_nColumnCount; }
  int GetRowCount() const { return m_nRowCount; }
  int GetLeftMargin() const { return m_nLeftMargin; }
  int GetTotalHeight() const { return m_nTotalHeight; }
  int GetScrollPosition() const { return m_nCurrentPos; }
  // The face at a client point, or INVALID_FACE_ITEM.
  WORD FaceItemHitTest(CPoint point) const;
  // Where a face's cell lies in the client area.
  CRect FaceItemRect(WORD wFaceID) const;

  static constexpr int kItemSize = 62;
  static constexpr int kItemTop = 10;  // above the first row
  static constexpr int kLineStep = 10;
  static constexpr int kWheelRatio = 5;
  static constexpr COLORREF kBackColor = 0xFAFAFA;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

  DECLARE_MESSAGE_MAP()

 protected:
  CSkinScrollBar m_SkinScrollBar;
  IFaceItemSelectEvent* m_pIFaceItemSelectEvent;
  WORD m_wFaceCount;
  int m_nColumnCount;
  int m_nRowCount;
  int m_nPageHeight;
  int m_nCurrentPos;
  int m_nLeftMargin;
  int m_nTotalHeight;
  WORD m_wCurrentFace;

 private:
  void RectifyControl(int nWidth, int nHeight);
  void DrawFaceItem(CDC* pDC, WORD wFaceID);
  void ScrollTo(int nPosition);
};
