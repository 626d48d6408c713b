/*
 * Draws a window as a solid bar that the user drags along one axis within its parent. A press
 * captures the mouse and inverts a bar-sized rectangle on the screen, moves shift that rectangle,
 * and the release erases it, moves the window and notifies m_pISplitterEvent. The inversion is its
 * own undo, so every rectangle drawn must be inverted once more at the same place; m_rcDrawLine
 * remembers where, and m_bMouseDown tells that a drag is under way. Losing the focus cancels the
 * drag.
 */
#include "SkinSplitter.h"

#include "SkinPaint.h"

BEGIN_MESSAGE_MAP(CSkinSplitter, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CSkinSplitter::CSkinSplitter()
    : m_bMouseDown(false), m_rcDrawLine(0, 0, 0, 0), m_nMaxDragPos(0), m_nMinDragPos(0),
      m_SplitterType(SplitterType_Vor), m_dSaturation(0.99), m_dBrightness(0.42), m_crSplitter(kNoColor),
      m_pISplitterEvent(nullptr) {}

CSkinSplitter::~CSkinSplitter() = default;

void CSkinSplitter::SetSplitterRange(INT nMinDragPos, INT nMaxDragPos) {
  m_nMinDragPos = nMinDragPos;
  m_nMaxDragPos = nMaxDragPos;
}

void CSkinSplitter::GetSplitterRange(INT& nMinDragPos, INT& nMaxDragPos) const {
  nMinDragPos = m_nMinDragPos;
  nMaxDragPos = m_nMaxDragPos;
}

void CSkinSplitter::SetSplitterColor(double dSaturation, double dBrightness) {
  // kNoColor makes OnPaint derive the colour from saturation and brightness; the other overload
  // stores a fixed colour in its place.
  m_crSplitter = kNoColor;
  m_dSaturation = dSaturation;
  m_dBrightness = dBrightness;
  RedrawAtOnce();
}

void CSkinSplitter::SetSplitterColor(COLORREF crSplitter) {
  m_dSaturation = 0.0;
  m_dBrightness = 0.0;
  m_crSplitter = crSplitter;
  RedrawAtOnce();
}

void CSkinSplitter::RedrawAtOnce() {
  // Before the window exists the colour is just stored, and the first paint picks it up.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

BOOL CSkinSplitter::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd* pParent = GetParent()) pParent->SendMessage(WM_COMMAND, wParam, lParam);
  // Reports the command as handled whatever the parent answered.
  return TRUE;
}

void CSkinSplitter::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  // Without SS_NOTIFY a static control is transparent to hit testing and would receive no mouse
  // messages to drag with.
  ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_NOTIFY | SS_OWNERDRAW);
}

void CSkinSplitter::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  dc.FillSolidRect(&rcClient, m_crSplitter == kNoColor ? SkinRenderColor(m_dSaturation, m_dBrightness) : m_crSplitter);
}

BOOL CSkinSplitter::OnEraseBkgnd(CDC*) {
  Invalidate(FALSE);
  UpdateWindow();
  return TRUE;
}

LPCTSTR CSkinSplitter::SizingCursor() const { return m_SplitterType == SplitterType_Vor ? IDC_SIZEWE : IDC_SIZENS; }

BOOL CSkinSplitter::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (pWnd != this) return CWnd::OnSetCursor(pWnd, nHitTest, message);
  SetCursor(LoadCursor(nullptr, SizingCursor()));
  return TRUE;
}

void CSkinSplitter::InvertOnScreen(const CRect& rcScreen) {
  HDC hScreen = ::GetDC(nullptr);
  if (hScreen == nullptr) return;
  CDC* pDC = CDC::FromHandle(hScreen);
  CBrush* pOldBrush = pDC->SelectObject(CDC::GetHalftoneBrush());
  // PATINVERT combines the halftone brush with the screen by XOR, so a second call with the same
  // rectangle restores the pixels.
  pDC->PatBlt(&rcScreen, PATINVERT);
  pDC->SelectObject(pOldBrush);
  ::ReleaseDC(nullptr, hScreen);
}

void CSkinSplitter::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  m_bMouseDown = true;
  // The focus is taken so that its loss reaches OnKillFocus and can end the drag.
  SetFocus();
  SetCapture();
  GetWindowRect(&m_rcDrawLine);
  InvertOnScreen(m_rcDrawLine);
}

INT CSkinSplitter::HalfExtent() {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  return (m_SplitterType == SplitterType_Vor ? rcWindow.Width() : rcWindow.Height()) / 2;
}

// Converts the point in place from the splitter's to the parent's coordinates, so it must run once
// per message. The limits hold the bar's edges and not its centre: with a range of 100 to 400 and
// a width of 6, x = 410 becomes 397 and x = 90 becomes 103.
bool CSkinSplitter::ClampToRange(CPoint& point) {
  MapWindowPoints(GetParent(), &point, 1);
  const INT nHalf = HalfExtent();
  LONG& nPos = m_SplitterType == SplitterType_Vor ? point.x : point.y;
  if (nPos > m_nMaxDragPos - nHalf) {
    nPos = m_nMaxDragPos - nHalf;
    return true;
  }
  if (nPos < m_nMinDragPos + nHalf) {
    nPos = m_nMinDragPos + nHalf;
    return true;
  }
  return false;
}

void CSkinSplitter::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  if (!m_bMouseDown) return;
  const bool bKept = ClampToRange(point);
  SetCursor(LoadCursor(nullptr, bKept ? IDC_NO : SizingCursor()));

  CPoint ptScreen = point;
  GetParent()->ClientToScreen(&ptScreen);
  const INT nHalf = HalfExtent();
  CRect rcDrawLine = m_rcDrawLine;
  if (m_SplitterType == SplitterType_Vor)
    rcDrawLine.OffsetRect(ptScreen.x - nHalf - rcDrawLine.left, 0);
  else
    rcDrawLine.OffsetRect(0, ptScreen.y - nHalf - rcDrawLine.top);
  // An unchanged rectangle is left alone, as inverting it twice would only flicker.
  if (rcDrawLine == m_rcDrawLine) return;
  InvertOnScreen(m_rcDrawLine);
  InvertOnScreen(rcDrawLine);
  m_rcDrawLine = rcDrawLine;
}

void CSkinSplitter::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  if (!m_bMouseDown) return;
  ReleaseCapture();
  // Erased before the window moves, while the pixels beneath are still those that were inverted.
  InvertOnScreen(m_rcDrawLine);
  ClampToRange(point);

  CRect rcWindow;
  GetWindowRect(&rcWindow);
  GetParent()->ScreenToClient(&rcWindow);
  const INT nHalf = HalfExtent();
  CPoint ptNewTopLeft = rcWindow.TopLeft();
  if (m_SplitterType == SplitterType_Vor)
    ptNewTopLeft.x = point.x - nHalf;
  else
    ptNewTopLeft.y = point.y - nHalf;
  // Cleared before the move and the event, so that a focus change they cause does not make
  // OnKillFocus invert the rectangle again.
  m_bMouseDown = false;
  if (ptNewTopLeft == rcWindow.TopLeft()) return;
  SetWindowPos(nullptr, ptNewTopLeft.x, ptNewTopLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOCOPYBITS);
  // The listener gets the bar's centre along the drag axis in parent coordinates, not its top left
  // corner. A release that leaves the bar in place sends no event.
  if (m_pISplitterEvent) m_pISplitterEvent->OnSplitterEvent(static_cast<UINT>(GetDlgCtrlID()), point.x, point.y);
}

void CSkinSplitter::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  if (!m_bMouseDown) return;
  // The bar stays where it was and no event is sent.
  InvertOnScreen(m_rcDrawLine);
  ReleaseCapture();
  m_bMouseDown = false;
}
