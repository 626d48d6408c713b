/*
 * Pops up a grid of emoticons, frames the one under the cursor and hands the clicked one to a
 * sink. ShowExpression creates and sizes the window anew for each showing; a choice, a cancel or
 * the loss of the focus destroys it, while the object stays for the next time. OnSetCursor keeps
 * the hovered cell and DrawItems frames it, but a click works out its cell afresh. The item count
 * is taken at the showing and bounds both drawing and hit testing.
 */
#include "ExpressionControl.h"

#include "PanekitModule.h"
#include "Resource.h"

#include <algorithm>

namespace {

constexpr WORD kNoItem = 0xFFFF;
constexpr WORD kMaxItems = 80;
constexpr int kColumns = 10;
constexpr int kCellSide = 31;
constexpr int kGridOrigin = 5;   // where the cells are drawn
constexpr int kHoverOrigin = 8;  // where the hover rule starts counting
constexpr int kImageInset = 3;
constexpr int kPickerWidth = 320;
constexpr COLORREF kBackColor = RGB(250, 250, 250);
constexpr COLORREF kFrameColor = RGB(0, 75, 151);

}  // namespace

BEGIN_MESSAGE_MAP(CExpressionControl, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CExpressionControl::CExpressionControl()
    : m_wItemCount(0), m_wSelectIndex(kNoItem), m_pIExpressionSink(nullptr) {}

CExpressionControl::~CExpressionControl() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CExpressionControl::ShowExpression(CWnd* pParentWnd, INT nXPos, INT nYPos, IExpressionSink* pIExpressionSink) {
  if (GetSafeHwnd() || !pIExpressionSink) return;
  CExpressionManager* pManager = CExpressionManager::GetInstance();
  m_pIExpressionSink = pIExpressionSink;
  m_wItemCount = std::min<WORD>(pManager ? pManager->GetExpressionCount() : 0, kMaxItems);
  m_wSelectIndex = kNoItem;

  // The template is this library's.
  const HINSTANCE hResource = AfxGetResourceHandle();
  // The handle is put back right after Create and before its result is looked at, so a failure
  // also leaves the program's own resources in force.
  AfxSetResourceHandle(PanekitInstance());
  const BOOL bCreated = Create(IDD_EXPRESSION, pParentWnd);
  AfxSetResourceHandle(hResource);
  if (!bCreated) return;

  // The division rounds up: 23 emoticons give (23 + 9) / 10 = 3 rows and a height of 3 * 31 + 10 =
  // 103. With none there are 0 rows and a height of 10.
  const int nRows = (m_wItemCount + kColumns - 1) / kColumns;
  const int nHeight = nRows * kCellSide + 10;
  const int nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  // On a screen 1920 wide, a picker asked for at 1700 would end at 2020, so it moves to 1600.
  if (nXPos + kPickerWidth >= nScreenWidth) nXPos = nScreenWidth - kPickerWidth;
  SetWindowPos(nullptr, nXPos, nYPos - nHeight, kPickerWidth, nHeight, SWP_NOZORDER);
  ShowWindow(SW_SHOW);
  // The picker closes on losing the focus, so it must first have it.
  SetFocus();
}

void CExpressionControl::ClosePicker() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CExpressionControl::OnCancel() { ClosePicker(); }

// Cell 23 is in column 3 of row 2: its left is 5 + 3 * 31 = 98 and its top 5 + 2 * 31 = 67.
CRect CExpressionControl::ItemRect(WORD wIndex) const {
  const int nLeft = kGridOrigin + kCellSide * (wIndex % kColumns);
  const int nTop = kGridOrigin + kCellSide * (wIndex / kColumns);
  return CRect(nLeft, nTop, nLeft + kCellSide, nTop + kCellSide);
}

WORD CExpressionControl::HitItem(CPoint point) const {
  const int nX = point.x - kHoverOrigin;
  const int nY = point.y - kHoverOrigin;
  // Negative offsets must go before the division: -5 / 31 is 0 in C++ and would hit the first
  // column or row.
  if (nX < 0 || nY < 0 || nX >= kColumns * kCellSide) return kNoItem;
  const int nItem = nX / kCellSide + kColumns * (nY / kCellSide);
  // Rows have no limit of their own; the item count refuses points below the last row and in its
  // empty cells. The point (110, 75) gives 102 / 31 = 3 and 67 / 31 = 2, hence item 23.
  return nItem < m_wItemCount ? static_cast<WORD>(nItem) : kNoItem;
}

void CExpressionControl::DrawItems(CDC* pDC) {
  CRect rcClient;
  GetClientRect(&rcClient);
  pDC->FillSolidRect(&rcClient, kBackColor);
  pDC->Draw3dRect(&rcClient, kFrameColor, kFrameColor);
  CExpressionManager* pManager = CExpressionManager::GetInstance();
  for (WORD wIndex = 0; pManager && wIndex < m_wItemCount; ++wIndex) {
    CExpression* pExpression = pManager->GetExpressionItem(wIndex);
    if (!pExpression) continue;
    const CRect rcItem = ItemRect(wIndex);
    CGIFImage& Image = pExpression->GetExpressionImage();
    // Only frame 0 is drawn, so the animated pictures stand still in the grid.
    if (!Image.IsNull()) Image.DrawImageFrame(pDC, rcItem.left + kImageInset, rcItem.top + kImageInset, 0);
    if (wIndex == m_wSelectIndex) pDC->Draw3dRect(&rcItem, kFrameColor, kFrameColor);
  }
}

void CExpressionControl::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  // Everything is drawn in a bitmap off screen and copied in one go, so the background never
  // flashes between the pictures.
  CDC BufferDC;
  BufferDC.CreateCompatibleDC(&dc);
  CBitmap BufferImage;
  BufferImage.CreateCompatibleBitmap(&dc, rcClient.Width(), rcClient.Height());
  CBitmap* pOldImage = BufferDC.SelectObject(&BufferImage);
  DrawItems(&BufferDC);
  dc.BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &BufferDC, 0, 0, SRCCOPY);
  // The bitmap is destroyed before its device context, and Windows does not delete one that is
  // still selected, so the old one goes back first.
  BufferDC.SelectObject(pOldImage);
}

// Nothing is erased, since OnPaint covers the whole client area; TRUE keeps Windows from filling
// it first.
BOOL CExpressionControl::OnEraseBkgnd(CDC*) {
  Invalidate(FALSE);
  return TRUE;
}

BOOL CExpressionControl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  const WORD wHover = HitItem(point);
  if (wHover != m_wSelectIndex) {
    // The cell left needs its frame removed and the cell entered needs one; either may be none
    // when the cursor crosses the edge of the grid.
    for (WORD wChanged : {m_wSelectIndex, wHover}) {
      if (wChanged == kNoItem) continue;
      const CRect rcItem = ItemRect(wChanged);
      InvalidateRect(&rcItem, FALSE);
    }
    m_wSelectIndex = wHover;
  }
  if (wHover == kNoItem) return CDialog::OnSetCursor(pWnd, nHitTest, message);
  SetCursor(LoadCursor(PanekitInstance(), MAKEINTRESOURCE(IDC_EXPRESSION_HAND)));
  return TRUE;
}

void CExpressionControl::OnLButtonDown(UINT, CPoint point) {
  const WORD wItem = HitItem(point);
  CExpressionManager* pManager = CExpressionManager::GetInstance();
  CExpression* pExpression = (wItem != kNoItem && pManager) ? pManager->GetExpressionItem(wItem) : nullptr;
  if (!pExpression) return;
  // The sink takes a pointer it may write through, so it gets a copy and the manager's codes stay
  // as they are.
  tagExpressionInfo ExpressionInfo = pExpression->GetExpressionInfo();
  m_pIExpressionSink->OnExpressionSelect(pExpression, &ExpressionInfo);
  ClosePicker();
}

void CExpressionControl::OnKillFocus(CWnd* pNewWnd) {
  CDialog::OnKillFocus(pNewWnd);
  ClosePicker();
}
