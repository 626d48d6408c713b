/*
 * Lays system faces out in a grid of square cells, scrolls it by pixels and reports the face that
 * is clicked. RectifyControl derives columns, rows, margin and scroll range from the client size
 * and the face count, so it runs again whenever either changes. FaceItemRect and FaceItemHitTest
 * are inverse mappings over those values and must be changed together. Mouse movement sets the
 * current face, which a click then reports, while keys, scroll bar and wheel all end in ScrollTo,
 * which keeps the position in range.
 */
#include "FaceItemSelectWnd.h"

#include "FaceItemControl.h"
#include "FaceworkModule.h"
#include "Resource.h"

#include <algorithm>

namespace {
// Where the face and its frame sit inside a cell.
constexpr int kFaceOffset = 6;
}  // namespace

BEGIN_MESSAGE_MAP(CFaceItemSelectWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CFaceItemSelectWnd::CFaceItemSelectWnd()
    : m_pIFaceItemSelectEvent(nullptr), m_wFaceCount(0), m_nColumnCount(0), m_nRowCount(0), m_nPageHeight(0),
      m_nCurrentPos(0), m_nLeftMargin(0), m_nTotalHeight(0), m_wCurrentFace(INVALID_FACE_ITEM) {}

CFaceItemSelectWnd::~CFaceItemSelectWnd() = default;

int CFaceItemSelectWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_SkinScrollBar.InitScroolBar(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  RectifyControl(rcClient.Width(), rcClient.Height());
  return 0;
}

void CFaceItemSelectWnd::SetAllowItemFull() {
  CFaceItemControl* pFaceItemControl = CFaceItemControl::m_pFaceItemControl;
  SetAllowItemCount(pFaceItemControl != nullptr ? pFaceItemControl->GetFaceCount() : 0);
}

// The count is capped by what the face sheet holds, and is zero without a face control. It may be
// set before the window exists: it is then just stored, and OnCreate lays the grid out with it.
void CFaceItemSelectWnd::SetAllowItemCount(WORD wFaceCount) {
  CFaceItemControl* pFaceItemControl = CFaceItemControl::m_pFaceItemControl;
  const WORD wSheetCount = pFaceItemControl != nullptr ? pFaceItemControl->GetFaceCount() : 0;
  m_wFaceCount = std::min(wFaceCount, wSheetCount);
  // A face beyond the offered ones is not a face any more.
  if (m_wCurrentFace != INVALID_FACE_ITEM && m_wCurrentFace >= m_wFaceCount) m_wCurrentFace = INVALID_FACE_ITEM;
  if (GetSafeHwnd() == nullptr) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  RectifyControl(rcClient.Width(), rcClient.Height());
  Invalidate(FALSE);
}

void CFaceItemSelectWnd::RectifyControl(int nWidth, int nHeight) {
  // A size without height or too narrow for one cell keeps the previous layout, which also rules
  // out a division by zero columns below.
  if (nHeight == 0 || nWidth < kItemSize) return;
  m_nColumnCount = nWidth / kItemSize;
  // Rounded up so that a partly filled last row counts. For 100 faces in a width of 400 there are
  // 6 columns, (100 + 5) / 6 = 17 rows, a left margin of 28 / 2 = 14 and a total height of 17 * 62
  // + 20 = 1074.
  m_nRowCount = (m_wFaceCount + m_nColumnCount - 1) / m_nColumnCount;
  m_nLeftMargin = (nWidth % kItemSize) / 2;
  m_nTotalHeight = m_nRowCount * kItemSize + 2 * kItemTop;
  m_nPageHeight = nHeight;
  // A larger window or fewer faces can leave the old position past the end. When everything fits,
  // the upper limit is negative and the outer max turns it into 0.
  m_nCurrentPos = std::max(0, std::min(m_nCurrentPos, m_nTotalHeight - m_nPageHeight));
  SCROLLINFO ScrollInfo = {};
  ScrollInfo.cbSize = sizeof(ScrollInfo);
  ScrollInfo.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  ScrollInfo.nMin = 0;
  ScrollInfo.nMax = m_nTotalHeight;
  ScrollInfo.nPage = static_cast<UINT>(m_nPageHeight);
  ScrollInfo.nPos = m_nCurrentPos;
  ::SetScrollInfo(m_hWnd, SB_VERT, &ScrollInfo, TRUE);
}

void CFaceItemSelectWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RectifyControl(cx, cy);
}

// The cell follows the scroll position, so it can lie outside the client area. With 6 columns, a
// margin of 14 and no scrolling, face 13 is in column 1 of row 2, with its corner at (76, 134).
// Before the first layout the rectangle is empty.
CRect CFaceItemSelectWnd::FaceItemRect(WORD wFaceID) const {
  if (m_nColumnCount == 0) return CRect(0, 0, 0, 0);
  const int nX = m_nLeftMargin + kItemSize * (wFaceID % m_nColumnCount);
  const int nY = kItemSize * (wFaceID / m_nColumnCount) - m_nCurrentPos + kItemTop;
  return CRect(nX, nY, nX + kItemSize, nY + kItemSize);
}

WORD CFaceItemSelectWnd::FaceItemHitTest(CPoint point) const {
  const int nY = point.y + m_nCurrentPos;
  // Points above the first row or in the left margin are refused before dividing, since integer
  // division rounds toward zero and would put small negative offsets in row or column 0.
  if (m_nColumnCount == 0 || nY <= kItemTop - 1 || point.x < m_nLeftMargin) return INVALID_FACE_ITEM;
  const int nColumn = (point.x - m_nLeftMargin) / kItemSize;
  const int nRow = (nY - kItemTop) / kItemSize;
  if (nColumn >= m_nColumnCount || nRow >= m_nRowCount) return INVALID_FACE_ITEM;
  const int nFace = nColumn + nRow * m_nColumnCount;
  // The last row may have empty cells, which pass the row and column checks but have no face.
  return nFace < m_wFaceCount ? static_cast<WORD>(nFace) : INVALID_FACE_ITEM;
}

// The cell is composed in a memory bitmap and copied in one step, so the cleared background never
// flashes on screen when the hovered face changes.
void CFaceItemSelectWnd::DrawFaceItem(CDC* pDC, WORD wFaceID) {
  CFaceItemControl* pFaceItemControl = CFaceItemControl::m_pFaceItemControl;
  CDC ItemDC;
  CBitmap ItemImage;
  // The bitmap is made compatible with the target: a new memory context holds a monochrome bitmap,
  // and matching that would lose the colours.
  if (!ItemDC.CreateCompatibleDC(pDC) || !ItemImage.CreateCompatibleBitmap(pDC, kItemSize, kItemSize)) return;
  CBitmap* pOldImage = ItemDC.SelectObject(&ItemImage);
  ItemDC.FillSolidRect(0, 0, kItemSize, kItemSize, kBackColor);
  if (pFaceItemControl != nullptr) {
    pFaceItemControl->DrawFaceItemFrame(&ItemDC, kFaceOffset, kFaceOffset, wFaceID == m_wCurrentFace ? 1 : 0);
    pFaceItemControl->DrawFaceNormal(&ItemDC, kFaceOffset, kFaceOffset, wFaceID);
  }
  const CRect rcItem = FaceItemRect(wFaceID);
  pDC->BitBlt(rcItem.left, rcItem.top, kItemSize, kItemSize, &ItemDC, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the old one goes back before ItemImage is
  // destroyed.
  ItemDC.SelectObject(pOldImage);
}

void CFaceItemSelectWnd::OnPaint() {
  CPaintDC dc(this);
  const CRect rcPaint(dc.m_ps.rcPaint);
  dc.FillSolidRect(&rcPaint, kBackColor);
  for (WORD wFaceID = 0; wFaceID < m_wFaceCount; ++wFaceID) {
    CRect rcMeet;
    const CRect rcItem = FaceItemRect(wFaceID);
    if (rcMeet.IntersectRect(&rcItem, &rcPaint)) DrawFaceItem(&dc, wFaceID);
  }
}

// Hovering is tracked here. The message carries no coordinates, so the cursor position is fetched
// and converted. Just the cell left and the cell entered are redrawn, directly and without a paint
// message.
BOOL CFaceItemSelectWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  const WORD wFaceID = FaceItemHitTest(point);
  if (wFaceID != m_wCurrentFace) {
    const WORD wLastFace = m_wCurrentFace;
    m_wCurrentFace = wFaceID;
    CClientDC dc(this);
    if (wLastFace != INVALID_FACE_ITEM && wLastFace < m_wFaceCount) DrawFaceItem(&dc, wLastFace);
    if (wFaceID != INVALID_FACE_ITEM) DrawFaceItem(&dc, wFaceID);
  }
  if (wFaceID != INVALID_FACE_ITEM) {
    SetCursor(LoadCursor(FaceworkInstance(), MAKEINTRESOURCE(IDC_FACE_SELECT_CURSOR)));
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CFaceItemSelectWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  if (m_wCurrentFace != INVALID_FACE_ITEM && m_pIFaceItemSelectEvent != nullptr)
    m_pIFaceItemSelectEvent->OnEventFaceSelect(m_wCurrentFace);
}

void CFaceItemSelectWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // 0xFFFF marks a key that does not scroll and goes on to the base class. The others are sent as
  // WM_VSCROLL, so keys and scroll bar share one handler.
  UINT nScrollCode = 0xFFFF;
  switch (nChar) {
    case VK_SPACE:
    case VK_NEXT: nScrollCode = SB_PAGEDOWN; break;
    case VK_PRIOR: nScrollCode = SB_PAGEUP; break;
    case VK_END: nScrollCode = SB_BOTTOM; break;
    case VK_HOME: nScrollCode = SB_TOP; break;
    case VK_UP: nScrollCode = SB_LINEUP; break;
    case VK_DOWN: nScrollCode = SB_LINEDOWN; break;
    default: break;
  }
  if (nScrollCode != 0xFFFF)
    SendMessage(WM_VSCROLL, MAKEWPARAM(nScrollCode, 0), 0);
  else
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CFaceItemSelectWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  int nPosition = m_nCurrentPos;
  switch (nSBCode) {
    case SB_LINEUP: nPosition -= kLineStep; break;
    case SB_LINEDOWN: nPosition += kLineStep; break;
    case SB_PAGEUP: nPosition -= m_nPageHeight; break;
    case SB_PAGEDOWN: nPosition += m_nPageHeight; break;
    case SB_THUMBTRACK: nPosition = static_cast<int>(nPos); break;
    case SB_TOP: nPosition = 0; break;
    // This overshoots on purpose of the clamp in ScrollTo, which cuts it to the last full page;
    // the line and page steps rely on the same clamp.
    case SB_BOTTOM: nPosition = m_nTotalHeight; break;
    default: break;
  }
  SetFocus();
  ScrollTo(nPosition);
}

BOOL CFaceItemSelectWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  // A standard notch of 120 moves the grid by 120 / 5 = 24 pixels, and a positive delta scrolls
  // towards the top.
  ScrollTo(m_nCurrentPos - zDelta / kWheelRatio);
  return TRUE;
}

void CFaceItemSelectWnd::ScrollTo(int nPosition) {
  nPosition = std::max(0, std::min(nPosition, m_nTotalHeight - m_nPageHeight));
  if (nPosition == m_nCurrentPos) return;
  // The contents move opposite to the position: going from 0 to 24 shifts them by -24.
  // ScrollWindow invalidates the uncovered strip, so OnPaint draws just the cells that meet it.
  const int nDelta = m_nCurrentPos - nPosition;
  m_nCurrentPos = nPosition;
  ::SetScrollPos(m_hWnd, SB_VERT, m_nCurrentPos, TRUE);
  ::ScrollWindow(m_hWnd, 0, nDelta, nullptr, nullptr);
}
