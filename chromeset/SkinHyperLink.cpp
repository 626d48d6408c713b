/*
 * Turns a static control into a link that changes colour under the mouse and can size itself to
 * its text. PrepareWindow sets up both created and subclassed windows; after that, each text
 * change measures the control again. The mouse handlers only switch the hover flag and repaint,
 * and OnPaint picks the colour from the flags through TextColor.
 */
#include "SkinHyperLink.h"

#include "ChromesetModule.h"
#include "Resource.h"
#include "SkinPaint.h"

namespace {

// The skin font on the DC when the skin resources have made it.
CFont* SelectSkinFont(CDC& dc) {
  // Null means no skin font was selected, and the callers then have nothing to restore.
  CFont* pFont = SkinDefaultFont();
  return pFont ? dc.SelectObject(pFont) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinHyperLink, CStatic)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_SETCURSOR()
  ON_MESSAGE(WM_SETTEXT, OnSetTextMesssage)
END_MESSAGE_MAP()

CSkinHyperLink::CSkinHyperLink()
    : m_bVisited(false), m_bHovering(false), m_bUnderLine(true), m_bAutoRectify(true), m_crBackGroundEx(kNoColor),
      m_crHoverTextEx(kNoColor), m_crNormalTextEx(kNoColor), m_crVisitedTextEx(kNoColor) {}

CSkinHyperLink::~CSkinHyperLink() = default;

void CSkinHyperLink::SetVisited(bool bVisited) {
  if (m_bVisited == bVisited) return;
  m_bVisited = bVisited;
  RedrawAtOnce();
}

void CSkinHyperLink::SetUnderLine(bool bUnderLine) {
  if (m_bUnderLine == bUnderLine) return;
  m_bUnderLine = bUnderLine;
  RedrawAtOnce();
}

void CSkinHyperLink::SetAutoRectify(bool bAutoRectify) {
  if (m_bAutoRectify == bAutoRectify) return;
  m_bAutoRectify = bAutoRectify;
  // Switching this on fits the control at once; switching it off leaves its present size.
  if (m_bAutoRectify && GetSafeHwnd()) RectifyControl();
}

void CSkinHyperLink::SetBackGroundColor(COLORREF crBackGround) {
  m_crBackGroundEx = crBackGround;
  RedrawAtOnce();
}

void CSkinHyperLink::SetHyperLinkTextColor(COLORREF crHoverText, COLORREF crNormalText, COLORREF crVisitedText) {
  m_crHoverTextEx = crHoverText;
  m_crNormalTextEx = crNormalText;
  m_crVisitedTextEx = crVisitedText;
  RedrawAtOnce();
}

void CSkinHyperLink::RedrawAtOnce() {
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int CSkinHyperLink::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CStatic::OnCreate(lpCreateStruct) == -1) return -1;
  PrepareWindow();
  return 0;
}

void CSkinHyperLink::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  PrepareWindow();
}

// Also reached from the creation hook, before the window's text is set; the set-up after
// creation sizes it again.
void CSkinHyperLink::PrepareWindow() {
  if (m_bAutoRectify) RectifyControl();
  // Without SS_NOTIFY a static lets the mouse through to its parent, so neither hover nor
  // STN_CLICKED would work.
  ModifyStyle(0, SS_NOTIFY);
}

void CSkinHyperLink::RectifyControl() {
  CString strText;
  GetWindowText(strText);
  CClientDC dc(this);
  // The text must be measured in the font OnPaint uses, or it would be cut short or leave a gap.
  CFont* pOldFont = SelectSkinFont(dc);
  const CSize size = dc.GetTextExtent(strText);
  if (pOldFont) dc.SelectObject(pOldFont);
  SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

COLORREF CSkinHyperLink::TextColor() const {
  // Hover wins over visited: a visited link under the mouse shows the hover colour until the mouse
  // leaves.
  if (m_bHovering) return OwnOrShared(m_crHoverTextEx, m_SkinAttribute.m_crHoverText);
  if (m_bVisited) return OwnOrShared(m_crVisitedTextEx, m_SkinAttribute.m_crVisitedText);
  return OwnOrShared(m_crNormalTextEx, m_SkinAttribute.m_crNormalText);
}

void CSkinHyperLink::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  dc.FillSolidRect(&rcClient, OwnOrShared(m_crBackGroundEx, m_SkinAttribute.m_crBackColor));
  dc.SetBkMode(TRANSPARENT);
  CFont* pOldFont = SelectSkinFont(dc);
  dc.SetTextColor(TextColor());
  // DT_NOPREFIX draws an ampersand as it stands, which matches the width measured in
  // RectifyControl. The ellipsis matters when automatic sizing is off and the text is too wide.
  UINT uFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  // The alignment is a number in the low style bits, not a flag, so it is masked out and compared
  // whole. Other kinds are drawn from the left.
  const DWORD dwKind = GetStyle() & SS_TYPEMASK;
  if (dwKind == SS_RIGHT)
    uFormat |= DT_RIGHT;
  else if (dwKind == SS_CENTER)
    uFormat |= DT_CENTER;
  CString strText;
  GetWindowText(strText);
  dc.DrawText(strText, &rcClient, uFormat);
  if (pOldFont) dc.SelectObject(pOldFont);
}

LRESULT CSkinHyperLink::OnSetTextMesssage(WPARAM, LPARAM) {
  // The default handling stores the new text first, because RectifyControl reads it back from the
  // window.
  const LRESULT lResult = Default();
  if (m_bAutoRectify) RectifyControl();
  return lResult;
}

void CSkinHyperLink::OnMouseMove(UINT nFlags, CPoint point) {
  CStatic::OnMouseMove(nFlags, point);
  // Leave tracking ends with each WM_MOUSELEAVE, so it is requested once per entry, on the first
  // move.
  if (m_bHovering) return;
  m_bHovering = true;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
  TrackMouseEvent(&track);
  RedrawAtOnce();
}

void CSkinHyperLink::OnMouseLeave() {
  m_bHovering = false;
  RedrawAtOnce();
}

BOOL CSkinHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
  SetCursor(LoadCursor(ChromesetInstance(), MAKEINTRESOURCE(IDC_HAND_CUR)));
  // TRUE ends the handling here; otherwise the default could put the arrow back.
  return TRUE;
}
