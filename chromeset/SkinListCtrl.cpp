/*
 * Keeps a report list whose rows each stand for one of the caller's objects, with the object's
 * pointer stored as the row's item data. Insert, update and delete start from that pointer, and
 * FindDataItem turns it back into a row index, since indexes shift as rows are sorted or removed.
 * Cell texts come from ConstructString, are held by the control and are read back for drawing and
 * sorting. The shared static attribute object has to be initialized before a list window is set
 * up, because SetUpSkin copies its colours into the control.
 */
#include "SkinListCtrl.h"

#include "ChromesetModule.h"
#include "Resource.h"

CSkinListCtrlAttribute::CSkinListCtrlAttribute() : m_crTitle(0), m_crListTX(0), m_crListBK(0) {}

CSkinListCtrlAttribute::~CSkinListCtrlAttribute() = default;

// Returns true even when a piece fails to load; that piece stays null and is not tinted. Without a
// manager the pieces keep the colours of their resources.
bool CSkinListCtrlAttribute::Initialization(CSkinRenderManager* pSkinRenderManager) {
  m_crTitle = RGB(0x00, 0x35, 0x58);
  m_crListTX = RGB(0x00, 0x35, 0x58);
  m_crListBK = RGB(0x52, 0x94, 0xC7);
  const struct {
    CBitImage& image;
    UINT uBitmap;
  } pieces[] = {{m_SkinImageL, IDB_HEADER_L}, {m_SkinImageM, IDB_HEADER_M}, {m_SkinImageR, IDB_HEADER_R}};
  for (const auto& piece : pieces) {
    piece.image.LoadFromResource(ChromesetInstance(), piece.uBitmap);
    if (pSkinRenderManager && !piece.image.IsNull()) pSkinRenderManager->RenderImage(piece.image);
  }
  return true;
}

namespace {

constexpr int kStringChars = 256;
constexpr int kCellTextChars = 255;
constexpr WORD kNickNameColumn = 3;
constexpr DWORD kSkinListStyle = LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_ONECLICKACTIVATE | LVS_EX_SUBITEMIMAGES;
static_assert(kSkinListStyle == 0x462);

// What the list's sort hands its comparison.
struct tagSortParameter {
  bool bAscendSort;
  WORD wColumnIndex;
  CSkinListCtrl* pSkinListCtrl;
};

}  // namespace

BEGIN_MESSAGE_MAP(CSkinListCtrl, CListCtrl)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
END_MESSAGE_MAP()

CSkinListCtrl::CSkinListCtrl() : m_bAscendSort(false) {}

CSkinListCtrl::~CSkinListCtrl() = default;

// Runs twice for a list made with Create: from PreSubclassWindow, when the header may not exist
// yet, and again from OnCreate. A list taken over from a dialog has had its WM_CREATE already, so
// only the first call happens there. The check on the header keeps it from being subclassed a
// second time.
void CSkinListCtrl::SetUpSkin() {
  m_SkinScrollBar.InitScroolBar(this);
  SetBkColor(m_SkinAttribute.m_crListBK);
  SetTextBkColor(m_SkinAttribute.m_crListBK);
  SetTextColor(m_SkinAttribute.m_crListTX);
  SetExtendedStyle(kSkinListStyle);
  if (m_SkinHeaderCtrl.GetSafeHwnd()) return;
  if (CHeaderCtrl* pHeader = GetHeaderCtrl()) m_SkinHeaderCtrl.SubclassWindow(pHeader->GetSafeHwnd());
}

void CSkinListCtrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  SetUpSkin();
}

int CSkinListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpSkin();
  return 0;
}

// Column 0 creates the row and stores the pointer with it. The other columns use the index
// InsertItem returned, which can differ from the one asked for if the control sorts its rows.
// Without columns no row is made.
void CSkinListCtrl::InsertDataItem(void* pItemData) {
  if (!pItemData || !GetSafeHwnd()) return;
  CHeaderCtrl* pHeader = GetHeaderCtrl();
  const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
  int nItem = -1;
  for (int i = 0; i < nColumns; ++i) {
    char szString[kStringChars] = {};
    ConstructString(pItemData, static_cast<WORD>(i), szString, kStringChars);
    if (i == 0) {
      nItem = InsertItem(LVIF_TEXT | LVIF_PARAM, GetInsertIndex(pItemData), szString, 0, 0, 0,
                         reinterpret_cast<LPARAM>(pItemData));
      if (nItem < 0) return;
    } else {
      SetItemText(nItem, i, szString);
    }
  }
}

void CSkinListCtrl::UpdateDataItem(void* pItemData) {
  if (!pItemData || !GetSafeHwnd()) return;
  const int nItem = FindDataItem(pItemData);
  if (nItem < 0) return;
  CHeaderCtrl* pHeader = GetHeaderCtrl();
  const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
  for (int i = 0; i < nColumns; ++i) {
    char szString[kStringChars] = {};
    ConstructString(pItemData, static_cast<WORD>(i), szString, kStringChars);
    SetItemText(nItem, i, szString);
  }
  RedrawItems(nItem, nItem);
}

void CSkinListCtrl::DeleteDataItem(void* pItemData) {
  if (!pItemData || !GetSafeHwnd()) return;
  const int nItem = FindDataItem(pItemData);
  if (nItem >= 0) DeleteItem(nItem);
}

void CSkinListCtrl::SortListByNickName() { SortByColumn(kNickNameColumn, m_bAscendSort); }

int CSkinListCtrl::GetInsertIndex(void*) { return GetItemCount(); }

// Compares the texts held in the two rows, so numbers sort as text: ascending, "10" comes before
// "9". Descending order negates the result.
int CSkinListCtrl::SortItemData(LPARAM lParam1, LPARAM lParam2, WORD wColumnIndex, bool bAscendSort) {
  char szText1[kCellTextChars + 1] = {}, szText2[kCellTextChars + 1] = {};
  GetItemText(FindDataItem(reinterpret_cast<void*>(lParam1)), wColumnIndex, szText1, kCellTextChars);
  GetItemText(FindDataItem(reinterpret_cast<void*>(lParam2)), wColumnIndex, szText2, kCellTextChars);
  const int nResult = lstrcmpA(szText1, szText2);
  return bAscendSort ? nResult : -nResult;
}

void CSkinListCtrl::ConstructString(void*, WORD, LPSTR pszString, WORD wMaxCount) {
  if (pszString && wMaxCount) pszString[0] = '\0';
}

void CSkinListCtrl::GetItemColor(LPDRAWITEMSTRUCT lpDrawItemStruct, COLORREF& crColorText, COLORREF& crColorBack) {
  crColorText = RGB(10, 10, 10);
  crColorBack = (lpDrawItemStruct->itemState & ODS_SELECTED) ? RGB(0xD4, 0xD0, 0xC8) : RGB(0xE5, 0xF9, 0xFF);
}

void CSkinListCtrl::DrawCustomItem(CDC* pDC, LPDRAWITEMSTRUCT lpDrawItemStruct, CRect& rcSubItem, int nColumnIndex) {
  char szText[kCellTextChars + 1] = {};
  GetItemText(static_cast<int>(lpDrawItemStruct->itemID), nColumnIndex, szText, kCellTextChars);
  rcSubItem.left += 5;
  pDC->DrawText(szText, -1, &rcSubItem, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
}

void CSkinListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  COLORREF crColorText = RGB(10, 10, 10), crColorBack = RGB(0xE5, 0xF9, 0xFF);
  GetItemColor(lpDrawItemStruct, crColorText, crColorBack);
  CRect rcClipBox;
  pDC->GetClipBox(&rcClipBox);
  pDC->SetBkColor(crColorBack);
  pDC->SetTextColor(crColorText);
  const int nItem = static_cast<int>(lpDrawItemStruct->itemID);
  CHeaderCtrl* pHeader = GetHeaderCtrl();
  const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
  // For column 0 the control reports the bounds of the whole row, so the first pass paints the
  // full background and later columns paint over it. The early exit relies on columns lying left
  // to right in index order: with a clip box from 100 to 180, a column at 90 to 150 is drawn and
  // one starting at 190 ends the loop.
  for (int i = 0; i < nColumns; ++i) {
    CRect rcSubItem;
    if (!GetSubItemRect(nItem, i, LVIR_BOUNDS, rcSubItem)) continue;
    if (rcClipBox.right < rcSubItem.left) break;
    if (rcSubItem.right >= rcClipBox.left) {
      pDC->FillSolidRect(&rcSubItem, crColorBack);
      DrawCustomItem(pDC, lpDrawItemStruct, rcSubItem, i);
    }
  }
  if (lpDrawItemStruct->itemState & ODS_FOCUS) pDC->DrawFocusRect(&lpDrawItemStruct->rcItem);
}

BOOL CSkinListCtrl::OnEraseBkgnd(CDC* pDC) {
  CHeaderCtrl* pHeader = GetHeaderCtrl();
  if (!pHeader || !pHeader->GetSafeHwnd()) return CListCtrl::OnEraseBkgnd(pDC);
  CRect rcClient, rcHeader;
  GetClientRect(&rcClient);
  pHeader->GetWindowRect(&rcHeader);
  // The strip under the header is left out, as the header paints itself.
  rcClient.top = rcHeader.Height();
  pDC->FillSolidRect(&rcClient, GetBkColor());
  return TRUE;
}

void CSkinListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* pListView = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  SortByColumn(static_cast<WORD>(pListView->iSubItem), m_bAscendSort);
  // The flag starts false, so the first click sorts descending and the next ascending, whichever
  // column is clicked.
  m_bAscendSort = !m_bAscendSort;
  if (pResult) *pResult = 0;
}

// Gives -1 when no row holds the pointer, and the first match if several do.
int CSkinListCtrl::FindDataItem(void* pItemData) const {
  LVFINDINFO find{};
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(pItemData);
  return FindItem(&find, -1);
}

void CSkinListCtrl::SortByColumn(WORD wColumnIndex, bool bAscendSort) {
  // SortItems returns only when the sort is done, so a local can carry the parameters to
  // CompareRows.
  tagSortParameter parameter{bAscendSort, wColumnIndex, this};
  SortItems(CompareRows, reinterpret_cast<DWORD_PTR>(&parameter));
}

int CALLBACK CSkinListCtrl::CompareRows(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  const auto* pParameter = reinterpret_cast<const tagSortParameter*>(lParamSort);
  return pParameter->pSkinListCtrl->SortItemData(lParam1, lParam2, pParameter->wColumnIndex, pParameter->bAscendSort);
}
