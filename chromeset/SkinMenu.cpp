/*
 * Builds popup menus from owner-drawn entries. Each append or insert takes an item object from a
 * pool, records it in the menu's active list and gives its pointer to the system as item data; the
 * system hands that pointer back when the entry is measured and drawn. An item object therefore
 * has to stay untouched while its menu exists, and DestroyMenu returns the objects to the pools
 * only after the menu is gone. The pools are static, shared by all menus and used without a lock.
 * CreateMenu comes first, since entries need a menu handle.
 */
#include "SkinMenu.h"

#include "BitImage.h"
#include "ChromesetModule.h"
#include "Resource.h"
#include "SkinPaint.h"

#include <new>

namespace {

constexpr int kMenuBarWidth = 22;
constexpr int kTextLeft = 30;
// The text indent of 30 plus a right margin of 3, so a text 100 pixels wide asks for 133.
constexpr int kItemExtra = 33;
constexpr int kStringHeight = 22;
constexpr int kSeparatorHeight = 3;
constexpr int kCheckSize = 20;

// The image holds two marks of 20 by 20 side by side; the highlighted one starts at x = 20. It is
// loaded anew for each draw, so the tint is applied to a fresh picture and does not build up.
void DrawCheckMark(CDC* pDC, const CRect& rcItem, bool bHighlight) {
  CBitImage image;
  image.LoadFromResource(ChromesetInstance(), IDB_MENU_CHECK);
  if (image.IsNull()) return;
  if (CSkinRenderManager* pRender = CSkinRenderManager::GetInstance()) pRender->RenderImage(image);
  image.BitBlt(pDC->GetSafeHdc(), rcItem.left + 1, rcItem.top + 1, kCheckSize, kCheckSize, bHighlight ? kCheckSize : 0,
               0);
}

// Copies the bitmap at its own size, opaque. A bitmap can be selected into only one device context
// at a time, so the old one is put back before the memory context goes, which frees the caller's
// bitmap for other use.
void DrawBitmap(CDC* pDC, HBITMAP hBitmap, int x, int y) {
  BITMAP info{};
  if (hBitmap == nullptr || !GetObject(hBitmap, sizeof(info), &info)) return;
  CDC memory;
  memory.CreateCompatibleDC(pDC);
  HGDIOBJ hOld = SelectObject(memory.GetSafeHdc(), hBitmap);
  pDC->BitBlt(x, y, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
  SelectObject(memory.GetSafeHdc(), hOld);
}

}  // namespace

CSkinMenuAttribute::CSkinMenuAttribute()
    : m_crNormalText(0), m_crSelectText(0), m_crMenuBar(0), m_crSeparator(0), m_crNormalBack(0), m_crSelectBack(0),
      m_crSelectBorder(0) {}

CSkinMenuAttribute::~CSkinMenuAttribute() = default;

// The colours are computed here and stored, so a later change of the skin colour reaches the menus
// only when this runs again.
bool CSkinMenuAttribute::Initialization(CSkinRenderManager* pSkinRenderManager) {
  // Without the process's manager the colours are those of the default skin colour.
  CSkinRenderManager defaultSkin;
  CSkinRenderManager* pRender = pSkinRenderManager ? pSkinRenderManager : &defaultSkin;
  m_crNormalText = pRender->RenderColor(0.99, 0.29);
  m_crSelectText = pRender->RenderColor(1.95, 0.75);
  m_crMenuBar = pRender->RenderColor(0.35, 0.93);
  m_crSeparator = pRender->RenderColor(0.95, 0.90);
  m_crNormalBack = pRender->RenderColor(0.0, 1.0);
  m_crSelectBack = pRender->RenderColor(0.13, 0.98);
  m_crSelectBorder = pRender->RenderColor(0.66, 0.87);
  return true;
}

void CSkinMenuKernel::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct->CtlType != ODT_MENU) return;
  auto* pItem = reinterpret_cast<CSkinMenuItem*>(lpMeasureItemStruct->itemData);
  if (pItem == nullptr) return;
  switch (pItem->m_MenuItemType) {
    case MenuItemType_Image: {
      // Zeroed, so a missing bitmap still gives an entry of 33 by 6. The 6 is the 3 pixels above
      // and below the picture: a 16 by 16 bitmap asks for 49 by 22.
      BITMAP info{};
      GetObject(static_cast<CSkinMenuImage*>(pItem)->m_hBitmap, sizeof(info), &info);
      lpMeasureItemStruct->itemHeight = static_cast<UINT>(info.bmHeight + 6);
      lpMeasureItemStruct->itemWidth = static_cast<UINT>(info.bmWidth + kItemExtra);
      break;
    }
    case MenuItemType_String: {
      CDC screen;
      // The text is measured in the font DrawItem uses, or the width would not fit. The context is
      // borrowed from the screen, so it is detached and released; left attached, CDC would try to
      // delete it.
      screen.Attach(::GetDC(nullptr));
      CFont* pOldFont = nullptr;
      if (CFont* pFont = SkinDefaultFont()) pOldFont = screen.SelectObject(pFont);
      const CSize size = screen.GetTextExtent(static_cast<CSkinMenuString*>(pItem)->m_strString);
      if (pOldFont) screen.SelectObject(pOldFont);
      ::ReleaseDC(nullptr, screen.Detach());
      lpMeasureItemStruct->itemHeight = kStringHeight;
      lpMeasureItemStruct->itemWidth = static_cast<UINT>(size.cx + kItemExtra);
      break;
    }
    case MenuItemType_Separator:
      // A separator asks for no width, leaving the menu's width to the other entries.
      lpMeasureItemStruct->itemWidth = 0;
      lpMeasureItemStruct->itemHeight = kSeparatorHeight;
      break;
  }
}

// Paints in layers, each over the one before: left column, background, highlight, check mark, then
// the entry's content. An entry without an item object gets all but the content.
void CSkinMenuKernel::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (lpDrawItemStruct->CtlType != ODT_MENU) return;
  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  const CRect rcItem(lpDrawItemStruct->rcItem);
  const bool bSelected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  const bool bDisabled = (lpDrawItemStruct->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const bool bChecked = (lpDrawItemStruct->itemState & ODS_CHECKED) != 0;
  auto* pItem = reinterpret_cast<CSkinMenuItem*>(lpDrawItemStruct->itemData);
  const bool bSeparator = pItem && pItem->m_MenuItemType == MenuItemType_Separator;
  const CSkinMenuAttribute& skin = m_SkinAttribute;

  pDC->FillSolidRect(0, rcItem.top, kMenuBarWidth, rcItem.Height(), skin.m_crMenuBar);
  pDC->FillSolidRect(rcItem.left + kMenuBarWidth, rcItem.top, rcItem.Width() - kMenuBarWidth, rcItem.Height(),
                     skin.m_crNormalBack);
  const bool bHighlight = bSelected && !bDisabled;
  // Two nested fills leave a frame one pixel wide: in an entry 22 high the border fill is 20 high
  // and the inner fill 18. They also cover the left column, so the check mark has to follow.
  if (bHighlight && !bSeparator) {
    pDC->FillSolidRect(rcItem.left + 1, rcItem.top + 1, rcItem.Width() - 2, rcItem.Height() - 2, skin.m_crSelectBorder);
    pDC->FillSolidRect(rcItem.left + 2, rcItem.top + 2, rcItem.Width() - 4, rcItem.Height() - 4, skin.m_crSelectBack);
  }
  if (bChecked) DrawCheckMark(pDC, rcItem, bHighlight);
  if (pItem == nullptr) return;

  switch (pItem->m_MenuItemType) {
    case MenuItemType_Image:
      DrawBitmap(pDC, static_cast<CSkinMenuImage*>(pItem)->m_hBitmap, rcItem.left + kTextLeft, rcItem.top + 3);
      break;
    case MenuItemType_String: {
      pDC->SetBkMode(TRANSPARENT);
      CFont* pOldFont = nullptr;
      if (CFont* pFont = SkinDefaultFont()) pOldFont = pDC->SelectObject(pFont);
      // Disabled wins over selected, so a grey entry under the cursor keeps its grey text.
      pDC->SetTextColor(bDisabled ? GetSysColor(COLOR_GRAYTEXT) : bSelected ? skin.m_crSelectText : skin.m_crNormalText);
      CRect rcText(rcItem.left + kTextLeft, rcItem.top, rcItem.right - 3, rcItem.bottom);
      pDC->DrawText(static_cast<CSkinMenuString*>(pItem)->m_strString, rcText, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
      if (pOldFont) pDC->SelectObject(pOldFont);
      break;
    }
    case MenuItemType_Separator:
      // Leaves the same margins as text: in an entry 150 wide and 3 high this is a line one pixel
      // high from x = 30 to 147.
      pDC->FillSolidRect(rcItem.left + kTextLeft, rcItem.top + 1, rcItem.Width() - kItemExtra, rcItem.Height() - 2,
                         skin.m_crSeparator);
      break;
  }
}

CSkinMenu::CSkinMenu() = default;

CSkinMenu::~CSkinMenu() { DestroyMenu(); }

// Makes a popup menu, not a menu bar.
bool CSkinMenu::CreateMenu() { return m_SkinMenuKernel.CreatePopupMenu() != FALSE; }

// The menu goes first, because its entries still point at the item objects. Running it again is
// harmless, as the list is then empty, and CreateMenu can start a new menu afterwards.
bool CSkinMenu::DestroyMenu() {
  m_SkinMenuKernel.DestroyMenu();
  for (INT_PTR i = 0; i < m_MenuItemActive.GetCount(); ++i) FreeMenuItem(m_MenuItemActive[i]);
  m_MenuItemActive.RemoveAll();
  return true;
}

bool CSkinMenu::TrackPopupMenu(CWnd* pWnd) {
  POINT ptCursor{};
  GetCursorPos(&ptCursor);
  return TrackPopupMenu(ptCursor.x, ptCursor.y, pWnd);
}

// Returns after the menu has closed, and returns true even if it could not be shown. The window
// also receives the measure and draw messages, which MFC passes on to the kernel. With
// TPM_RIGHTBUTTON either mouse button picks an entry.
bool CSkinMenu::TrackPopupMenu(int x, int y, CWnd* pWnd) {
  m_SkinMenuKernel.TrackPopupMenu(TPM_RIGHTBUTTON, x, y, pWnd);
  return true;
}

bool CSkinMenu::AppendMenu(UINT nMenuID, LPCTSTR pszString, UINT nFlags) {
  return AddStringItem(nMenuID, pszString, nFlags, 0, false);
}

bool CSkinMenu::AppendMenu(UINT nMenuID, HBITMAP hBitmap, UINT nFlags) {
  return AddImageItem(nMenuID, hBitmap, nFlags, 0, false);
}

bool CSkinMenu::AppendSeparator() {
  // To the system this is an ordinary owner-drawn entry with id 0; the type of its object makes it
  // a line. A failed allocation arrives as null and AddOwnerDrawn answers false.
  return AddOwnerDrawn(AcitveMenuItem(MenuItemType_Separator), 0, 0, 0, false);
}

bool CSkinMenu::InsertMenu(UINT nMenuID, LPCTSTR pszString, UINT nPosition, UINT nFlags) {
  return AddStringItem(nMenuID, pszString, nFlags, nPosition, true);
}

bool CSkinMenu::InsertMenu(UINT nMenuID, HBITMAP hBitmap, UINT nPosition, UINT nFlags) {
  return AddImageItem(nMenuID, hBitmap, nFlags, nPosition, true);
}

bool CSkinMenu::InsertSeparator(UINT nPosition) {
  return AddOwnerDrawn(AcitveMenuItem(MenuItemType_Separator), 0, 0, nPosition, true);
}

bool CSkinMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return m_SkinMenuKernel.RemoveMenu(nPosition, nFlags) != FALSE; }

bool CSkinMenu::ModifyMenu(UINT, LPCTSTR, UINT, UINT) { return false; }

bool CSkinMenu::ModifyMenu(UINT, HBITMAP, UINT, UINT) { return false; }

bool CSkinMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return m_SkinMenuKernel.SetDefaultItem(uItem, fByPos) != FALSE; }

UINT CSkinMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  return m_SkinMenuKernel.CheckMenuItem(nIDCheckItem, nCheck) != 0 ? 1 : 0;
}

UINT CSkinMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return m_SkinMenuKernel.EnableMenuItem(nIDEnableItem, nEnable) != 0 ? 1 : 0;
}

bool CSkinMenu::AddStringItem(UINT nMenuID, LPCTSTR pszString, UINT nFlags, UINT nPosition, bool bInsert) {
  // Refused before an object is taken, so nothing has to be returned to the pool.
  if (nFlags & MF_SEPARATOR) return false;
  auto* pItem = static_cast<CSkinMenuString*>(AcitveMenuItem(MenuItemType_String));
  if (pItem == nullptr) return false;
  pItem->m_strString = pszString;
  return AddOwnerDrawn(pItem, nMenuID, nFlags, nPosition, bInsert);
}

bool CSkinMenu::AddImageItem(UINT nMenuID, HBITMAP hBitmap, UINT nFlags, UINT nPosition, bool bInsert) {
  if (nFlags & MF_SEPARATOR) return false;
  auto* pItem = static_cast<CSkinMenuImage*>(AcitveMenuItem(MenuItemType_Image));
  if (pItem == nullptr) return false;
  // Only the handle is kept, so the caller's bitmap has to live as long as the menu can be shown.
  pItem->m_hBitmap = hBitmap;
  return AddOwnerDrawn(pItem, nMenuID, nFlags, nPosition, bInsert);
}

// With MF_OWNERDRAW the system takes the text argument as plain item data, hence the cast. For an
// insert, nPosition is a command id unless nFlags holds MF_BYPOSITION.
bool CSkinMenu::AddOwnerDrawn(CSkinMenuItem* pItem, UINT nMenuID, UINT nFlags, UINT nPosition, bool bInsert) {
  if (pItem == nullptr) return false;
  const auto pszItem = reinterpret_cast<LPCTSTR>(pItem);
  const BOOL bDone = bInsert ? m_SkinMenuKernel.InsertMenu(nPosition, nFlags | MF_OWNERDRAW, nMenuID, pszItem)
                             : m_SkinMenuKernel.AppendMenu(nFlags | MF_OWNERDRAW, nMenuID, pszItem);
  return bDone ? true : ReturnFailedItem(pItem);
}

// Searches from the end, where the item just taken stands. It has to leave the active list before
// it is pooled; otherwise DestroyMenu would pool it a second time and two entries could share one
// object.
bool CSkinMenu::ReturnFailedItem(CSkinMenuItem* pSkinMenuItem) {
  for (INT_PTR i = m_MenuItemActive.GetCount() - 1; i >= 0; --i) {
    if (m_MenuItemActive[i] != pSkinMenuItem) continue;
    m_MenuItemActive.RemoveAt(i);
    break;
  }
  FreeMenuItem(pSkinMenuItem);
  return false;
}

namespace {

// The last object of the pool, which shrinks by one, or a new one.
template <class Item>
Item* TakeFromPool(CTQArray<Item*>& pool) {
  if (pool.IsEmpty()) return new (std::nothrow) Item;
  Item* pItem = pool[pool.GetUpperBound()];
  pool.RemoveAt(pool.GetUpperBound());
  return pItem;
}

}  // namespace

// A new item enters the active list at once, so DestroyMenu will find it. Null means the
// allocation failed, and nothing is listed.
CSkinMenuItem* CSkinMenu::AcitveMenuItem(enMenuItemType MenuItemType) {
  CSkinMenuItem* pItem = nullptr;
  switch (MenuItemType) {
    case MenuItemType_Image: pItem = TakeFromPool(m_MenuItemImage); break;
    case MenuItemType_String: pItem = TakeFromPool(m_MenuItemString); break;
    case MenuItemType_Separator: pItem = TakeFromPool(m_MenuItemSeparator); break;
  }
  if (pItem) m_MenuItemActive.Add(pItem);
  return pItem;
}

// Clears the content and puts the object in the pool of its type, but leaves the active list to
// the caller. The casts rely on each class passing its own type to the base constructor.
void CSkinMenu::FreeMenuItem(CSkinMenuItem* pSkinMenuItem) {
  switch (pSkinMenuItem->m_MenuItemType) {
    case MenuItemType_Image: {
      auto* pItem = static_cast<CSkinMenuImage*>(pSkinMenuItem);
      pItem->m_hBitmap = nullptr;
      m_MenuItemImage.Add(pItem);
      break;
    }
    case MenuItemType_String: {
      auto* pItem = static_cast<CSkinMenuString*>(pSkinMenuItem);
      pItem->m_strString.Empty();
      m_MenuItemString.Add(pItem);
      break;
    }
    case MenuItemType_Separator:
      m_MenuItemSeparator.Add(static_cast<CSkinMenuSeparator*>(pSkinMenuItem));
      break;
  }
}
