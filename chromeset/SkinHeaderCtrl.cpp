/*
 * Paints a list header off-screen from the three images held in the list control's shared
 * attributes, then copies it to the window in one step. The font is applied when the window is
 * attached and whenever SetItemHeight is called. Resizing of locked columns is refused in
 * OnChildNotify, where the header sees its own notifications before the parent's handlers do.
 */
#include "SkinHeaderCtrl.h"

#include "SkinListCtrl.h"
#include "SkinPaint.h"

namespace {

// The buffer in OnPaint has one character more than this and starts zeroed, so the text stays
// terminated.
constexpr int kItemTextChars = 64;

// One header item: the left and right pieces at their own widths, the middle stretched between.
void DrawItemPieces(HDC hdc, const CRect& rcItem) {
  const CSkinListCtrlAttribute& skin = CSkinListCtrl::m_SkinAttribute;
  const int height = rcItem.Height();
  const int leftWidth = skin.m_SkinImageL.IsNull() ? 0 : skin.m_SkinImageL.GetWidth();
  const int rightWidth = skin.m_SkinImageR.IsNull() ? 0 : skin.m_SkinImageR.GetWidth();
  if (leftWidth) skin.m_SkinImageL.StretchBlt(hdc, rcItem.left, rcItem.top, leftWidth, height);
  // An item 100 wide with side pieces of 5 and 8 gets a middle 87 wide, starting 5 from its left.
  // A side piece that is not loaded counts as 0 wide and the middle takes its place.
  if (!skin.m_SkinImageM.IsNull())
    skin.m_SkinImageM.StretchBlt(hdc, rcItem.left + leftWidth, rcItem.top, rcItem.Width() - leftWidth - rightWidth,
                                 height);
  if (rightWidth) skin.m_SkinImageR.StretchBlt(hdc, rcItem.right - rightWidth, rcItem.top, rightWidth, height);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSkinHeaderCtrl, CHeaderCtrl)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSkinHeaderCtrl::CSkinHeaderCtrl() : m_uLockCount(0), m_uItemHeight(130) {}

CSkinHeaderCtrl::~CSkinHeaderCtrl() = default;

void CSkinHeaderCtrl::SetLockCount(UINT uLockCount) { m_uLockCount = uLockCount; }

// Before the window exists only the number is kept, and PreSubclassWindow applies it later. The
// value 130 makes a 13-point font. If the font cannot be made, the header keeps the one it has.
void CSkinHeaderCtrl::SetItemHeight(UINT uItemHeight) {
  m_uItemHeight = uItemHeight;
  if (!GetSafeHwnd()) return;
  CFont font;
  if (!font.CreatePointFont(static_cast<int>(m_uItemHeight), "宋体")) return;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
  // The font given before stays alive until the header uses the new one.
  m_HeaderFont.DeleteObject();
  // Detaching keeps the local CFont's destructor from deleting the font the header now uses.
  m_HeaderFont.Attach(font.Detach());
}

void CSkinHeaderCtrl::PreSubclassWindow() {
  CHeaderCtrl::PreSubclassWindow();
  SetItemHeight(m_uItemHeight);
}

BOOL CSkinHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY && lParam) {
    const auto* pNotify = reinterpret_cast<const NMHEADER*>(lParam);
    // A header sends either the ANSI or the Unicode code, so both are checked.
    const bool beginTrack = pNotify->hdr.code == HDN_BEGINTRACKA || pNotify->hdr.code == HDN_BEGINTRACKW;
    // With a lock count of 2, items 0 and 1 are held and item 2 can still be dragged.
    if (beginTrack && pNotify->iItem >= 0 && static_cast<UINT>(pNotify->iItem) < m_uLockCount) {
      if (pResult) *pResult = TRUE;  // the divider stays where it is
      return TRUE;
    }
  }
  return CHeaderCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CSkinHeaderCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient.IsRectEmpty()) return;
  HDC hdcMemory = CreateCompatibleDC(dc.GetSafeHdc());
  HBITMAP hbmMemory = CreateCompatibleBitmap(dc.GetSafeHdc(), rcClient.Width(), rcClient.Height());
  // Either call may fail alone, so whichever object was made is freed.
  if (!hdcMemory || !hbmMemory) {
    if (hbmMemory) DeleteObject(hbmMemory);
    if (hdcMemory) DeleteDC(hdcMemory);
    return;
  }
  HGDIOBJ hOldBitmap = SelectObject(hdcMemory, hbmMemory);
  const CSkinListCtrlAttribute& skin = CSkinListCtrl::m_SkinAttribute;
  SetBkMode(hdcMemory, TRANSPARENT);
  SetTextColor(hdcMemory, skin.m_crTitle);
  // The titles use the shared skin font, not the one set by SetItemHeight; without a skin font the
  // DC's default stays.
  CFont* pFont = SkinDefaultFont();
  HGDIOBJ hOldFont = pFont ? SelectObject(hdcMemory, pFont->GetSafeHandle()) : nullptr;
  // This first fill also covers the strip to the right of the last column.
  if (!skin.m_SkinImageM.IsNull()) skin.m_SkinImageM.StretchBlt(hdcMemory, rcClient);
  for (int i = 0; i < GetItemCount(); ++i) {
    char szText[kItemTextChars + 1] = {};
    HDITEM item{};
    item.mask = HDI_TEXT;
    item.pszText = szText;
    item.cchTextMax = kItemTextChars;
    CRect rcItem;
    if (!GetItem(i, &item) || !GetItemRect(i, &rcItem)) continue;
    DrawItemPieces(hdcMemory, rcItem);
    rcItem.DeflateRect(3, 1);
    DrawTextA(hdcMemory, szText, -1, &rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  BitBlt(dc.GetSafeHdc(), 0, 0, rcClient.Width(), rcClient.Height(), hdcMemory, 0, 0, SRCCOPY);
  if (hOldFont) SelectObject(hdcMemory, hOldFont);
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
  SelectObject(hdcMemory, hOldBitmap);
  DeleteObject(hbmMemory);
  DeleteDC(hdcMemory);
}

BOOL CSkinHeaderCtrl::OnEraseBkgnd(CDC*) {
  // FALSE asks for a repaint without another erase, as OnPaint covers the whole client area
  // itself.
  Invalidate(FALSE);
  UpdateWindow();
  return TRUE;
}
