// MFC's menu wrapper and its handle map.
#include <afxwin.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Both maps are keyed by handle and guarded by the one mutex. The permanent map borrows wrappers
// that attached themselves and must leave through Detach before they die; the temporary map owns
// the wrappers FromHandle made.
struct MenuMap {
  std::mutex mutex;
  std::unordered_map<HMENU, CMenu*> permanent;
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> temporary;
};

MenuMap& menuMap() {
  // Never deleted, so a wrapper destroyed during static destruction still finds a live mutex and
  // map when Detach runs.
  static auto* m = new MenuMap;  // looked up while the process's statics go
  return *m;
}

// A bitmap item's handle travels in the text argument.
LPCTSTR bitmapItem(const CBitmap* bitmap) {
  return reinterpret_cast<LPCTSTR>(bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr);
}

}  // namespace

// Takes the menu down with the wrapper unless Detach has already cleared m_hMenu, so a caller who
// wants the menu to outlive the object detaches first.
CMenu::~CMenu() { DestroyMenu(); }

// An attached wrapper wins over a temporary one. Repeated calls for the same unattached handle
// return the same temporary, which stays valid only until DeleteTempMap.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  auto& map = menuMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  if (auto it = map.permanent.find(hMenu); it != map.permanent.end()) return it->second;
  auto& slot = map.temporary[hMenu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    // Set directly instead of through Attach, which would lock the mutex already held here and
    // enter the wrapper as permanent.
    slot->m_hMenu = hMenu;
  }
  return slot.get();
}

// Makes nothing: a handle known only through a temporary wrapper gives null.
CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu) {
  auto& map = menuMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  auto it = map.permanent.find(hMenu);
  return it == map.permanent.end() ? nullptr : it->second;
}

void PASCAL CMenu::DeleteTempMap() {
  // The wrappers are moved out under the lock and destroyed when this local goes, after the lock
  // is released. With m_hMenu nulled below, each destructor's DestroyMenu returns at once and
  // never reaches Detach or the Windows menu.
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> gone;
  {
    std::lock_guard<std::mutex> lock(menuMap().mutex);
    gone.swap(menuMap().temporary);
  }
  for (auto& [h, menu] : gone) menu->m_hMenu = nullptr;  // the menu stays; only the wrapper goes
}

BOOL CMenu::Attach(HMENU hMenu) {
  // Lets the create calls pass a failed, null handle straight in and get FALSE back, with the
  // object unchanged.
  if (!hMenu) return FALSE;
  std::lock_guard<std::mutex> lock(menuMap().mutex);
  m_hMenu = hMenu;
  menuMap().permanent[hMenu] = this;
  return TRUE;
}

// Hands the menu to the caller, who must now destroy it. Erasing a handle that is not in the
// permanent map does nothing.
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) {
    std::lock_guard<std::mutex> lock(menuMap().mutex);
    menuMap().permanent.erase(h);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach runs before the Windows call, so the map entry is gone by the time Windows can reuse
  // the handle value.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
  // MF_BITMAP makes Windows read the last argument as a bitmap handle instead of text.
  return ::AppendMenu(m_hMenu, nFlags | MF_BITMAP, nIDNewItem, bitmapItem(pBmp));
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
  return ::InsertMenu(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem, bitmapItem(pBmp));
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
  return ::ModifyMenu(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem, bitmapItem(pBmp));
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
// Unlike RemoveMenu, this also destroys a submenu the item opens.
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
// The Windows call takes the by-position flag before the lookup flags, the reverse of this
// method's order.
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) { return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags); }
// A failure's -1 comes back as 0xFFFFFFFF.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // A null buffer asks for the length alone, without the terminator: "Open" gives 4, so the buffer
  // below has 5 characters.
  int length = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
  // Emptied before the length test, so a missing or textless item does not leave the caller's old
  // text behind.
  rString.Empty();
  if (length <= 0) return 0;
  ::GetMenuString(m_hMenu, nIDItem, rString.GetBuffer(length + 1), length + 1, nFlags);
  rString.ReleaseBuffer();
  return rString.GetLength();
}

// The caller does not own the result: it is a temporary wrapper unless the submenu was attached,
// and null when the item has no submenu.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
  return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, pWnd->GetSafeHwnd(), lptpm);
}

// Does nothing by default; a menu with owner-drawn items overrides this and MeasureItem.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
