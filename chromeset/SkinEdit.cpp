/*
 * Colours an edit's text and background and draws its border from skin colours. Windows asks for
 * the colours through the reflected CtlColor, which also returns the background brush, while
 * OnNcPaint draws the border through DrawEditBorder. The base edit reads the one shared attribute
 * set; CSkinEditEx reads its own members first. Its setters store the colours, remake the brush
 * and repaint at once.
 */
#include "SkinEdit.h"

#include "SkinPaint.h"

namespace {

// RDW_FRAME brings the non-client paint along, without which the border would keep its old colour.
constexpr UINT kRedrawAtOnce = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW;

// The handle still belongs to its CBrush, so whoever receives it must not delete it.
HBRUSH OwnOrShared(CBrush& brOwn, CBrush& brShared) {
  return static_cast<HBRUSH>(brOwn.GetSafeHandle() ? brOwn.GetSafeHandle() : brShared.GetSafeHandle());
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CSkinEdit::CSkinEdit() = default;

CSkinEdit::~CSkinEdit() = default;

// The control type is ignored because a disabled edit asks as a static; the enabled state decides
// instead. A read-only edit that is enabled therefore gets the enabled colours.
HBRUSH CSkinEdit::CtlColor(CDC* pDC, UINT) {
  const bool bEnable = IsWindowEnabled() != FALSE;
  pDC->SetBkColor(bEnable ? m_SkinAttribute.m_crEnableBK : m_SkinAttribute.m_crDisableBK);
  pDC->SetTextColor(bEnable ? m_SkinAttribute.m_crEnableText : m_SkinAttribute.m_crDisableText);
  CBrush& brush = bEnable ? m_SkinAttribute.m_brEnable : m_SkinAttribute.m_brDisable;
  return static_cast<HBRUSH>(brush.GetSafeHandle());
}

void CSkinEdit::OnNcPaint() {
  if (IsWindowEnabled())
    DrawEditBorder(m_SkinAttribute.m_crEnableBorder, m_SkinAttribute.m_crEnableBK);
  else
    DrawEditBorder(m_SkinAttribute.m_crDisableBorder, m_SkinAttribute.m_crDisableBK);
}

// Drawn through a DC of the whole window: the rings lie on the non-client border, which a DC of
// the client area would clip away.
void CSkinEdit::DrawEditBorder(COLORREF crBorder, COLORREF crBackGround) {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // A window DC has its origin at the window's corner, so a window at 100,50 to 300,74 becomes 0,0
  // to 200,24.
  rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
  CWindowDC dc(this);
  const COLORREF crOuter = (GetExStyle() & WS_EX_CLIENTEDGE) ? crBorder : crBackGround;
  dc.Draw3dRect(&rcWindow, crOuter, crOuter);
  rcWindow.DeflateRect(1, 1);
  dc.Draw3dRect(&rcWindow, crBackGround, crBackGround);
}

// The handlers are not virtual, so this map must name both messages again to reach the derived
// versions.
BEGIN_MESSAGE_MAP(CSkinEditEx, CSkinEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CSkinEditEx::CSkinEditEx()
    : m_crEnableBK(m_SkinAttribute.m_crEnableBK), m_crDisableBK(m_SkinAttribute.m_crDisableBK),
      m_crEnableText(m_SkinAttribute.m_crEnableText), m_crDisableText(m_SkinAttribute.m_crDisableText),
      m_crEnableBorder(m_SkinAttribute.m_crEnableBorder), m_crDisableBorder(m_SkinAttribute.m_crDisableBorder) {}

CSkinEditEx::~CSkinEditEx() = default;

void CSkinEditEx::SetEnableColor(COLORREF crEnableText, COLORREF crEnableBK, COLORREF crEnableBorder) {
  m_crEnableText = crEnableText;
  m_crEnableBK = crEnableBK;
  m_crEnableBorder = crEnableBorder;
  // The brush must be remade before the redraw, which asks CtlColor for it before returning.
  RecreateBrush(m_brEnable, m_crEnableBK);
  RedrawAtOnce();
}

void CSkinEditEx::SetDisableColor(COLORREF crDisableText, COLORREF crDisableBK, COLORREF crDisableBorder) {
  m_crDisableText = crDisableText;
  m_crDisableBK = crDisableBK;
  m_crDisableBorder = crDisableBorder;
  RecreateBrush(m_brDisable, m_crDisableBK);
  RedrawAtOnce();
}

void CSkinEditEx::RedrawAtOnce() {
  // Colours may be set before the window exists; they then show at its first paint.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, kRedrawAtOnce);
}

HBRUSH CSkinEditEx::CtlColor(CDC* pDC, UINT) {
  if (IsWindowEnabled()) {
    pDC->SetBkColor(OwnOrShared(m_crEnableBK, m_SkinAttribute.m_crEnableBK));
    pDC->SetTextColor(OwnOrShared(m_crEnableText, m_SkinAttribute.m_crEnableText));
    return OwnOrShared(m_brEnable, m_SkinAttribute.m_brEnable);
  }
  pDC->SetBkColor(OwnOrShared(m_crDisableBK, m_SkinAttribute.m_crDisableBK));
  pDC->SetTextColor(OwnOrShared(m_crDisableText, m_SkinAttribute.m_crDisableText));
  return OwnOrShared(m_brDisable, m_SkinAttribute.m_brDisable);
}

void CSkinEditEx::OnNcPaint() {
  if (IsWindowEnabled())
    DrawEditBorder(m_crEnableBorder, m_crEnableBK);
  else
    DrawEditBorder(m_crDisableBorder, m_crDisableBK);
}
