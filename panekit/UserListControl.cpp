/*
 * Shows users as list rows whose item data is the user item pointer, so text, colours, order and
 * icons are read from the live item. A table of column kinds, kept parallel to the list's columns,
 * decides what a cell shows and how it sorts. Three fixed columns are added once the list view has
 * its header, and the server's columns follow them, so SetColumnDescribe needs an existing window.
 * Destroying the window clears the columns, the own user ID and the interfaces, after which a new
 * window can be set up.
 */
#include "UserListControl.h"

#include "ComponentHelper.h"
#include "PanekitModule.h"
#include "Resource.h"
#include "UserItemElement.h"

// One image list serves all user lists. The first list to be set up fills it, and later ones find
// its handle and reuse it.
CImageList CUserListControl::m_ImageUserStatus;

namespace {

constexpr int kStatusCellWidth = 20;
constexpr COLORREF kStatusMaskColor = RGB(255, 0, 255);
constexpr int kIconColumnWidth = 20;

// Icons of the flag column.
constexpr int kIconNormalUser = 12;
constexpr int kIconFriend = 13;
constexpr int kIconDetest = 14;
constexpr int kIconVipBase = 18;

// The values go to the fields by position, so their order must follow tagColorUserList. The sixth
// and seventh fill the two fields the list does not use.
constexpr tagColorUserList kDefaultColors = {
    RGB(0, 0, 0),       RGB(212, 208, 200), RGB(0, 0, 0),     RGB(229, 229, 229), RGB(29, 56, 117),
    RGB(131, 188, 216), RGB(255, 0, 0),     RGB(190, 220, 235), RGB(255, 0, 0),   RGB(190, 220, 235),
};

// Equals the number of fixed columns SetUpUserList adds; keep the two in step.
constexpr UINT kHeaderLockCount = 3;
constexpr UINT kHeaderItemHeight = 130;

// The object's answer to the interface at the current version; NULL clears.
template <class Interface>
bool QueryListInterface(IUnknownEx* pIUnknownEx, const GUID& Guid, DWORD dwVersion, Interface*& pInterface) {
  // The pointer is overwritten even when the object refuses the interface, so a failed call leaves
  // null and not the earlier interface.
  pInterface = pIUnknownEx ? static_cast<Interface*>(pIUnknownEx->QueryInterface(Guid, dwVersion)) : nullptr;
  return pIUnknownEx == nullptr || pInterface != nullptr;
}

// 1 when p is greater, else -1 (equal values too).
template <class Value>
int Greater(Value p, Value q) {
  return p > q ? 1 : -1;
}

// The counts compare as signed numbers.
int GreaterSigned(DWORD p, DWORD q) { return Greater(static_cast<LONG>(p), static_cast<LONG>(q)); }

}  // namespace

BEGIN_MESSAGE_MAP(CUserListControl, CSkinListCtrl)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CUserListControl::CUserListControl()
    : m_dwMySelfUserID(0),
      m_dwServerRule(0),
      m_bCreateColumn(false),
      m_pIGameLevelParser(nullptr),
      m_pIGameLevelName(nullptr),
      m_pIGameUserManager(nullptr),
      m_ColorUserList(kDefaultColors),
      m_pUserInfoWnd(nullptr),
      m_wColumnCount(0),
      m_cbDataDescribe{} {
  m_SkinHeaderCtrl.SetLockCount(kHeaderLockCount);
  m_SkinHeaderCtrl.SetItemHeight(kHeaderItemHeight);
}

CUserListControl::~CUserListControl() = default;

// A control being subclassed already has its header, so the setup completes here. For a list being
// created the header is still missing, and the setup waits for OnCreate.
void CUserListControl::PreSubclassWindow() {
  CSkinListCtrl::PreSubclassWindow();
  SetUpUserList();
}

int CUserListControl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The base must run first: the list view creates its header during this call, and SetUpUserList
  // does nothing without one.
  if (CSkinListCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpUserList();
  return 0;
}

// Runs once per window: when subclassed, or, for a list this object creates, once the list
// view exists.
void CUserListControl::SetUpUserList() {
  // A column count above zero means the setup is done. OnNcDestroy resets the count, so a second
  // window on the same object is set up again.
  if (m_wColumnCount > 0 || GetHeaderCtrl() == nullptr) return;
  if (m_ImageUserStatus.GetSafeHandle() == nullptr) {
    CBitmap StatusBitmap;
    BITMAP Bitmap{};
    // StatusBitmap owns the loaded handle and deletes it at the end of the block; that is fine
    // because Add copies the pixels. If a step before Add fails, no image list exists and the next
    // list to be set up tries again.
    if (StatusBitmap.Attach(::LoadBitmap(PanekitInstance(), MAKEINTRESOURCE(IDB_USER_STATUS))) &&
        StatusBitmap.GetBitmap(&Bitmap) &&
        m_ImageUserStatus.Create(kStatusCellWidth, Bitmap.bmHeight, ILC_COLOR32 | ILC_MASK, 0, 0)) {
      m_ImageUserStatus.Add(&StatusBitmap, kStatusMaskColor);
    }
  }
  if (m_ImageUserStatus.GetSafeHandle()) SetImageList(&m_ImageUserStatus, LVSIL_SMALL);
  SetBkColor(m_ColorUserList.crNormalBK);
  // These three take indexes 0 to 2, the first with no width, so the server's first column has
  // index 3.
  AddColumn("", LVCFMT_CENTER, 0, UD_NULL);
  AddColumn("", LVCFMT_CENTER, kIconColumnWidth, UD_IMAGE_FLAG);
  AddColumn("", LVCFMT_CENTER, kIconColumnWidth, UD_IMAGE_STATUS);
}

bool CUserListControl::AddColumn(LPCTSTR pszTitle, int nFormat, int nWidth, BYTE cbDataDescribe) {
  if (m_wColumnCount >= MAX_COLUMN) return false;
  if (InsertColumn(m_wColumnCount, pszTitle, nFormat, nWidth) < 0) return false;
  // Recorded only after InsertColumn succeeded, which keeps index i here the kind of column i in
  // the list.
  m_cbDataDescribe[m_wColumnCount++] = cbDataDescribe;
  return true;
}

bool CUserListControl::SetColumnDescribe(tagColumnItem ColumnItem[], WORD wColumnCount) {
  // A later call reports success but changes nothing, even with other columns. Only destroying the
  // window clears the flag.
  if (m_bCreateColumn) return true;
  if (GetSafeHwnd() == nullptr || (ColumnItem == nullptr && wColumnCount > 0)) return false;
  m_bCreateColumn = true;
  // The fixed columns count towards MAX_COLUMN, so with a limit of 32 at most 29 items get a
  // column; the rest are passed over.
  for (WORD i = 0; i < wColumnCount && m_wColumnCount < MAX_COLUMN; ++i) {
    char szTitle[COLUMN_TITLE_LEN + 1] = {};
    lstrcpynA(szTitle, ColumnItem[i].szColumnName, sizeof(szTitle));
    AddColumn(szTitle, LVCFMT_LEFT, ColumnItem[i].wColumnWidth, ColumnItem[i].cbDataDescribe);
  }
  return true;
}

bool CUserListControl::SetColorUserList(tagColorUserList& ColorUserList) {
  m_ColorUserList = ColorUserList;
  // Without a window the colours are only stored, and SetUpUserList applies the background later.
  if (GetSafeHwnd()) {
    SetBkColor(m_ColorUserList.crNormalBK);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  return true;
}

bool CUserListControl::SetServerRule(DWORD dwServerRule) {
  // Only stored: the rule takes effect when ConstructString next builds a table cell.
  m_dwServerRule = dwServerRule;
  return true;
}

bool CUserListControl::SetMySelfUserID(DWORD dwMySelfUserID) {
  m_dwMySelfUserID = dwMySelfUserID;
  return true;
}

bool CUserListControl::SetGameLevelParser(IUnknownEx* pIUnknownEx) {
  return QueryListInterface(pIUnknownEx, IID_IGameLevelParser, VER_IGameLevelParser, m_pIGameLevelParser);
}

bool CUserListControl::SetGameLevelName(IUnknownEx* pIUnknownEx) {
  return QueryListInterface(pIUnknownEx, IID_IGameLevelName, VER_IGameLevelName, m_pIGameLevelName);
}

bool CUserListControl::SetGameUserManager(IUnknownEx* pIUnknownEx) {
  return QueryListInterface(pIUnknownEx, IID_IGameUserManager, VER_IGameUserManager, m_pIGameUserManager);
}

// Every use of item data in this class comes through here, so a derived list that stores something
// else in its rows needs to override only this.
IClientUserItem* CUserListControl::GetClientUserItem(void* pItemData) {
  return static_cast<IClientUserItem*>(pItemData);
}

bool CUserListControl::IsMySelf(IClientUserItem* pIClientUserItem) const {
  // The ID 0 stands for "not set", so no row counts as the own one until SetMySelfUserID is
  // called. The item must not be null.
  return m_dwMySelfUserID != 0 && pIClientUserItem->GetUserID() == m_dwMySelfUserID;
}

BYTE CUserListControl::DataDescribeOf(WORD wColumnIndex) const {
  // An index outside the added columns reads as UD_NULL. This also covers a negative index from
  // DrawCustomItem, which its cast turns into a large WORD.
  return wColumnIndex < m_wColumnCount ? m_cbDataDescribe[wColumnIndex] : UD_NULL;
}

int CUserListControl::GetInsertIndex(void* pItemData) {
  IClientUserItem* pIClientUserItem = GetClientUserItem(pItemData);
  if (IsMySelf(pIClientUserItem)) return 0;
  const int nItemCount = GetItemCount();
  // VIP users who are not friends go to the end, whatever their import order.
  if (pIClientUserItem->GetVipLevel() > 0 && pIClientUserItem->GetUserCompanion() != COMPANION_FRIEND)
    return nItemCount;
  const INT nImportOrder = pIClientUserItem->GetImportOrder();
  for (int i = 0; i < nItemCount; ++i) {
    IClientUserItem* pRowItem = GetClientUserItem(reinterpret_cast<void*>(GetItemData(i)));
    if (pRowItem == nullptr || IsMySelf(pRowItem)) continue;
    // Stops at the first row with a lower order, so rows run from high to low and equal ones keep
    // their order of arrival. With the own row followed by 5, 3, 3, 1, a new 3 gets index 4, just
    // before the 1.
    if (pRowItem->GetImportOrder() < nImportOrder) return i;
  }
  return nItemCount;
}

// Nickname order: VIP users by level, then by the server's field; else friends first (bDirected
// false: the result ignores the direction), then by the name.
int CUserListControl::CompareNickName(IClientUserItem* p, IClientUserItem* q, bool& bDirected) {
  const BYTE cbVipP = p->GetVipLevel(), cbVipQ = q->GetVipLevel();
  if (cbVipP > 0 || cbVipQ > 0) {
    // A user without VIP has level 0 and also lands here when the other one is VIP: level 3
    // against 0 gives 1, so VIP users come last in ascending order.
    if (cbVipP != cbVipQ) return Greater(cbVipP, cbVipQ);
    return GreaterSigned(p->GetUserField272(), q->GetUserField272());
  }
  const bool bFriendP = p->GetUserCompanion() == COMPANION_FRIEND;
  const bool bFriendQ = q->GetUserCompanion() == COMPANION_FRIEND;
  if (bFriendP != bFriendQ) {
    // Tells SortItemData not to negate the result, which keeps friends ahead of the others in
    // descending order too.
    bDirected = false;
    return bFriendP ? -1 : 1;
  }
  return lstrcmpA(p->GetNickName(), q->GetNickName());
}

int CUserListControl::SortItemData(LPARAM lParam1, LPARAM lParam2, WORD wColumnIndex, bool bAscendSort) {
  IClientUserItem* p = GetClientUserItem(reinterpret_cast<void*>(lParam1));
  IClientUserItem* q = GetClientUserItem(reinterpret_cast<void*>(lParam2));
  // Both returns come before the direction is applied, so the own row stays on top either way.
  if (IsMySelf(p)) return -1;
  if (IsMySelf(q)) return 1;
  bool bDirected = true;
  int m = 0;
  switch (DataDescribeOf(wColumnIndex)) {
    case UD_USER_ID: m = Greater(p->GetUserID(), q->GetUserID()); break;
    case UD_GAME_ID: m = Greater(p->GetGameID(), q->GetGameID()); break;
    case UD_TABLE: m = Greater(p->GetTableID(), q->GetTableID()); break;
    case UD_EXPERIENCE:
    // Level names sort by the experience behind them, since their alphabetical order says nothing
    // about rank.
    case UD_LEVEL_NAME: m = Greater(p->GetUserExperience(), q->GetUserExperience()); break;
    case UD_WIN_COUNT: m = GreaterSigned(p->GetUserWinCount(), q->GetUserWinCount()); break;
    case UD_LOST_COUNT: m = GreaterSigned(p->GetUserLostCount(), q->GetUserLostCount()); break;
    case UD_DRAW_COUNT: m = GreaterSigned(p->GetUserDrawCount(), q->GetUserDrawCount()); break;
    case UD_FLEE_COUNT: m = GreaterSigned(p->GetUserFleeCount(), q->GetUserFleeCount()); break;
    case UD_PLAY_COUNT: m = GreaterSigned(p->GetUserPlayCount(), q->GetUserPlayCount()); break;
    case UD_SCORE: m = Greater(p->GetUserScore(), q->GetUserScore()); break;
    case UD_WIN_RATE: m = Greater(p->GetUserWinRate(), q->GetUserWinRate()); break;
    case UD_LOST_RATE: m = Greater(p->GetUserLostRate(), q->GetUserLostRate()); break;
    case UD_DRAW_RATE: m = Greater(p->GetUserDrawRate(), q->GetUserDrawRate()); break;
    case UD_FLEE_RATE: m = Greater(p->GetUserFleeRate(), q->GetUserFleeRate()); break;
    case UD_UNDER_WRITE: m = lstrcmpA(p->GetUnderWrite(), q->GetUnderWrite()); break;
    case UD_NICKNAME: m = CompareNickName(p, q, bDirected); break;
    // Kinds without an order of their own, such as the icon columns, compare as equal.
    default: return 0;
  }
  return (bAscendSort || !bDirected) ? m : -m;
}

void CUserListControl::ConstructString(void* pItemData, WORD wColumnIndex, LPSTR pszString, WORD wMaxCount) {
  if (pszString == nullptr || wMaxCount == 0) return;
  // Emptied first, so a kind that writes nothing below leaves an empty cell and not old buffer
  // content.
  pszString[0] = '\0';
  IClientUserItem* pIClientUserItem = GetClientUserItem(pItemData);
  // Values are shown as signed, matching GreaterSigned: a count of 4294967295 reads -1 and sorts
  // below 0.
  auto Number = [&](DWORD dwValue) { _snprintf_s(pszString, wMaxCount, _TRUNCATE, "%ld", static_cast<LONG>(dwValue)); };
  // The rate is taken as a percentage already: 12.5 becomes "12.50%".
  auto Rate = [&](float fRate) { _snprintf_s(pszString, wMaxCount, _TRUNCATE, "%4.2f%%", static_cast<double>(fRate)); };
  // The text goes through "%s" so that a percent sign in a nickname or signature is not read as a
  // format.
  auto Text = [&](LPCTSTR pszText) { FormatComponentText(pszString, wMaxCount, "%s", pszText); };
  switch (DataDescribeOf(wColumnIndex)) {
    case UD_USER_ID: Number(pIClientUserItem->GetUserID()); break;
    case UD_GAME_ID: Number(pIClientUserItem->GetGameID()); break;
    case UD_UNDER_WRITE: Text(pIClientUserItem->GetUnderWrite()); break;
    case UD_NICKNAME: Text(pIClientUserItem->GetNickName()); break;
    case UD_TABLE: {
      const WORD wTableID = pIClientUserItem->GetTableID();
      // Tables are numbered from 0 but shown from 1. A user at no table, or a room that hides
      // tables, leaves the cell empty.
      if (wTableID != INVALID_TABLE && !(m_dwServerRule & SERVER_RULE_HIDE_TABLE)) Number(wTableID + 1u);
      break;
    }
    case UD_WIN_COUNT: Number(pIClientUserItem->GetUserWinCount()); break;
    case UD_LOST_COUNT: Number(pIClientUserItem->GetUserLostCount()); break;
    case UD_DRAW_COUNT: Number(pIClientUserItem->GetUserDrawCount()); break;
    case UD_FLEE_COUNT: Number(pIClientUserItem->GetUserFleeCount()); break;
    case UD_PLAY_COUNT: Number(pIClientUserItem->GetUserPlayCount()); break;
    case UD_WIN_RATE: Rate(pIClientUserItem->GetUserWinRate()); break;
    case UD_LOST_RATE: Rate(pIClientUserItem->GetUserLostRate()); break;
    case UD_DRAW_RATE: Rate(pIClientUserItem->GetUserDrawRate()); break;
    case UD_FLEE_RATE: Rate(pIClientUserItem->GetUserFleeRate()); break;
    // The score is 64 bits wide; Number would cut it to 32.
    case UD_SCORE: _snprintf_s(pszString, wMaxCount, _TRUNCATE, "%I64d", pIClientUserItem->GetUserScore()); break;
    case UD_LEVEL_NAME:
      if (m_pIGameLevelName) Text(m_pIGameLevelName->GetLevelName(pIClientUserItem->GetUserExperience()));
      break;
    default: break;
  }
}

void CUserListControl::GetItemColor(LPDRAWITEMSTRUCT lpDrawItemStruct, COLORREF& crColorText,
                                    COLORREF& crColorBack) {
  IClientUserItem* pIClientUserItem = GetClientUserItem(reinterpret_cast<void*>(lpDrawItemStruct->itemData));
  // The order of these tests is the precedence: selection, then VIP, then the own row. An own user
  // with VIP therefore gets the VIP colours.
  if (lpDrawItemStruct->itemState & ODS_SELECTED) {
    crColorText = m_ColorUserList.crSelectTX;
    crColorBack = m_ColorUserList.crSelectBK;
  } else if (pIClientUserItem && pIClientUserItem->GetVipLevel() > 0) {
    crColorText = m_ColorUserList.crMasterTX;
    crColorBack = m_ColorUserList.crMasterBK;
  } else if (pIClientUserItem && IsMySelf(pIClientUserItem)) {
    crColorText = m_ColorUserList.crMyselfTX;
    crColorBack = m_ColorUserList.crMyselfBK;
  } else {
    crColorText = m_ColorUserList.crNormalTX;
    crColorBack = m_ColorUserList.crNormalBK;
  }
}

int CUserListControl::StatusImageIndex(IClientUserItem* pIClientUserItem, BYTE cbDataDescribe) const {
  if (cbDataDescribe == UD_IMAGE_STATUS) {
    const int nStatus = pIClientUserItem->GetUserStatus(), nGender = pIClientUserItem->GetGender();
    // Genders 0 and 2 share one run of cells and gender 1 uses the run six further on: status 3
    // gives cell 1 for the former and 7 for the latter. Status 1 with gender 0 gives -1, which
    // DrawCustomItem does not draw.
    return nGender == 2 ? nStatus - 2 : nStatus + 6 * nGender - 2;
  }
  // The own row skips the friend and detest marks. For other users a mark takes the place of the
  // VIP icon.
  if (!IsMySelf(pIClientUserItem)) {
    if (pIClientUserItem->GetUserCompanion() == COMPANION_FRIEND) return kIconFriend;
    if (pIClientUserItem->GetUserCompanion() == COMPANION_DETEST) return kIconDetest;
  }
  const BYTE cbVipLevel = pIClientUserItem->GetVipLevel();
  // VIP level 1 uses cell 19, level 2 cell 20, and so on.
  return cbVipLevel > 0 ? kIconVipBase + cbVipLevel : kIconNormalUser;
}

void CUserListControl::DrawCustomItem(CDC* pDC, LPDRAWITEMSTRUCT lpDrawItemStruct, CRect& rcSubItem,
                                      int nColumnIndex) {
  const BYTE cbDataDescribe = DataDescribeOf(static_cast<WORD>(nColumnIndex));
  IClientUserItem* pIClientUserItem = GetClientUserItem(reinterpret_cast<void*>(lpDrawItemStruct->itemData));
  if (pIClientUserItem == nullptr) return;
  switch (cbDataDescribe) {
    case UD_IMAGE_FLAG:
    case UD_IMAGE_STATUS: {
      const int nImage = StatusImageIndex(pIClientUserItem, cbDataDescribe);
      // Drops negative cells as well as VIP levels beyond the icons the bitmap holds.
      if (nImage >= 0 && nImage < m_ImageUserStatus.GetImageCount())
        m_ImageUserStatus.Draw(pDC, nImage, rcSubItem.TopLeft(), ILD_TRANSPARENT);
      break;
    }
    case UD_EXPERIENCE:
      // The icons come from the shared element; while none exists, the cell stays without them.
      if (CUserItemElement* pUserItemElement = CUserItemElement::GetInstance())
        pUserItemElement->DrawExperience(pDC, rcSubItem.left, rcSubItem.top, pIClientUserItem->GetUserExperience());
      break;
    default: CSkinListCtrl::DrawCustomItem(pDC, lpDrawItemStruct, rcSubItem, nColumnIndex); break;
  }
}

void CUserListControl::OnKillFocus(CWnd* pNewWnd) {
  CSkinListCtrl::OnKillFocus(pNewWnd);
  // The info window is borrowed and may not have a window handle at this moment.
  if (m_pUserInfoWnd == nullptr || m_pUserInfoWnd->GetSafeHwnd() == nullptr) return;
  // Focus moving into the info window itself must not hide it. A null pNewWnd counts as leaving,
  // so the window is hidden then too.
  if (pNewWnd == nullptr || pNewWnd->GetSafeHwnd() != m_pUserInfoWnd->GetSafeHwnd())
    m_pUserInfoWnd->ShowWindow(SW_HIDE);
}

void CUserListControl::OnNcDestroy() {
  m_dwMySelfUserID = 0;
  m_bCreateColumn = false;
  m_pIGameLevelParser = nullptr;
  m_pIGameLevelName = nullptr;
  m_pIGameUserManager = nullptr;
  m_wColumnCount = 0;
  ZeroMemory(m_cbDataDescribe, sizeof(m_cbDataDescribe));
  // Runs last because MFC ends its handling with PostNcDestroy, where a derived class may delete
  // the object; no member may be touched after it.
  CSkinListCtrl::OnNcDestroy();
}
