// The splitter bar the user drags between two panes: drawn in a skin colour, dragged within a
// range as an inverted rectangle on the screen, and telling its sink where it was released.
#pragma once

#include <afxwin.h>

// Told after a completed drag that moved the bar: the bar's control id and the point where it
// was released, in its parent's coordinates, kept within the bar's range.
class ISplitterEvent {
 public:
  virtual ~ISplitterEvent() = default;
  virtual VOID OnSplitterEvent(UINT uControlID, INT nXPos, INT nYPos) = 0;
};

enum enSplitterType {
  SplitterType_Hor = 0,   // a horizontal bar that moves vertically
  SplitterType_Vor = 1,   // a vertical bar that moves horizontally
};

class CSkinSplitter : public CWnd {
 public:
  CSkinSplitter();
  ~CSkinSplitter() override;

  void SetSplitterType(enSplitterType SplitterType) { m_SplitterType = SplitterType; }
  enSplitterType GetSplitterType() const { return m_SplitterType; }
  // The range of the bar's centre, in its parent's coordinates along the moving axis.
  void SetSplitterRange(INT nMinDragPos, INT nMaxDragPos);
  void GetSplitterRange(INT& nMinDragPos, INT& nMaxDragPos) const;
  void SetSplitterEvent(ISplitterEvent* pISplitterEvent) { m_pISplitterEvent = pISplitterEvent; }
  ISplitterEvent* GetSplitterEvent() const { return m_pISplitterEvent; }
  // The skin colour at this saturation and brightness, or a fixed colour.
  void SetSplitterColor(double dSaturation, double dBrightness);
  void SetSplitterColor(COLORREF crSplitter);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void PreSubclassWindow() override;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);

  DECLARE_MESSAGE_MAP()

 protected:
  bool m_bMouseDown;
  CRect m_rcDrawLine;
  INT m_nMaxDragPos;
  INT m_nMinDragPos;
  enSplitterType m_SplitterType;
  double m_dSaturation;
  double m_dBrightness;
  COLORREF m_crSplitter;
  ISplitterEvent* m_pISplitterEvent;

 private:
  // Half the bar's extent along the moving axis.
  INT HalfExtent();
  // The point (client coordinates) in the parent's, its moving coordinate kept in the range;
  // says whether it had to be kept.
  bool ClampToRange(CPoint& point);
  LPCTSTR SizingCursor() const;
  // Inverts the rectangle on the screen with the halftone brush.
  static void InvertOnScreen(const CRect& rcScreen);
  void RedrawAtOnce();
};
