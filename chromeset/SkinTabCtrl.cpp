/*
 * Paints a tab control entirely by itself: a background fill, a one-pixel frame round the page
 * area, then the tabs in index order. The setters store their values and repaint at once if the
 * window exists, so they may also be called before it is created. OnPaint selects the font and
 * border pen that DrawTab relies on, and DrawTab adds each tab's fill, outline and caption.
 */
#include "SkinTabCtrl.h"

#include "SkinPaint.h"

namespace {

// The page frame starts at this fixed height, not at one read from the tabs, so the two must be
// kept in step.
constexpr int kTabStripHeight = 26;
constexpr int kTabTextChars = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CSkinTabCtrl, CTabCtrl)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CSkinTabCtrl::CSkinTabCtrl() : m_bRenderImage(false), m_crBackGround(RGB(250, 250, 250)), m_crBoradColor(RGB(0x91, 0xA8, 0xB7)) {}

CSkinTabCtrl::~CSkinTabCtrl() = default;

// The flag is kept for the owner; the drawing does not depend on it.
void CSkinTabCtrl::SetRenderImage(bool bRenderImage) {
  m_bRenderImage = bRenderImage;
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CSkinTabCtrl::SetTabCtrlColor(COLORREF crBackGround, COLORREF crBoradColor) {
  m_crBackGround = crBackGround;
  m_crBoradColor = crBoradColor;
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CSkinTabCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect rcClip;
  dc.GetClipBox(&rcClip);
  dc.FillSolidRect(&rcClip, m_crBackGround);
  dc.SetBkMode(TRANSPARENT);
  CFont* pSkinFont = SkinDefaultFont();
  CFont* pOldFont = pSkinFont ? dc.SelectObject(pSkinFont) : nullptr;

  CRect rcPage;
  GetClientRect(&rcPage);
  rcPage.top = kTabStripHeight;
  dc.Draw3dRect(&rcPage, m_crBoradColor, m_crBoradColor);

  CPen pen(PS_SOLID, 1, m_crBoradColor);
  CPen* pOldPen = dc.SelectObject(&pen);
  const int nSelected = GetCurSel();
  for (int nItem = 0; nItem < GetItemCount(); ++nItem) DrawTab(dc, nItem, nItem == nSelected);
  // The pen has to leave the DC before its destructor runs, since GDI does not delete a pen that
  // is still selected.
  dc.SelectObject(pOldPen);
  if (pOldFont) dc.SelectObject(pOldFont);
}

void CSkinTabCtrl::DrawTab(CDC& dc, int nItem, bool bSelected) {
  TCHAR szText[kTabTextChars + 1] = {};
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = szText;
  item.cchTextMax = kTabTextChars + 1;
  GetItem(nItem, &item);
  CRect rcItem;
  GetItemRect(nItem, &rcItem);

  dc.FillSolidRect(&rcItem, m_crBackGround);
  dc.MoveTo(rcItem.left, rcItem.bottom - 1);
  dc.LineTo(rcItem.left, rcItem.top + 2);
  dc.LineTo(rcItem.left + 2, rcItem.top);
  dc.LineTo(rcItem.right - 2, rcItem.top);
  dc.LineTo(rcItem.right, rcItem.top + 2);
  dc.LineTo(rcItem.right, rcItem.bottom - 1);
  // An unselected tab is closed by a bottom line; the selected one stays open towards the page.
  if (!bSelected) {
    dc.MoveTo(rcItem.left, rcItem.bottom - 1);
    dc.LineTo(rcItem.right, rcItem.bottom - 1);
  }

  CRect rcText = rcItem;
  rcText.top += bSelected ? 3 : 2;
  dc.SetTextColor(RGB(0, 0, 0));
  dc.DrawText(szText, -1, &rcText, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}
