// The skinned popup menu: every item owner-drawn in the skin's colours with a tinted left
// column, a framed highlight and a check mark image. The item objects that carry each item's
// picture or text are recycled through three process-wide pools, so menus built on every right
// click allocate nothing after the first ones.
#pragma once

#include "SkinRenderManager.h"
#include "TQArray.h"

#include <afxwin.h>

class CSkinMenuAttribute {
 public:
  CSkinMenuAttribute();
  virtual ~CSkinMenuAttribute();

  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  COLORREF m_crNormalText;
  COLORREF m_crSelectText;
  COLORREF m_crMenuBar;  // the left column
  COLORREF m_crSeparator;
  COLORREF m_crNormalBack;
  COLORREF m_crSelectBack;
  COLORREF m_crSelectBorder;
};

enum enMenuItemType {
  MenuItemType_Image = 0,
  MenuItemType_String = 1,
  MenuItemType_Separator = 2,
};

class CSkinMenuItem {
 public:
  explicit CSkinMenuItem(enMenuItemType MenuItemType) : m_MenuItemType(MenuItemType) {}
  virtual ~CSkinMenuItem() = default;

  const enMenuItemType m_MenuItemType;
};

class CSkinMenuImage : public CSkinMenuItem {
 public:
  CSkinMenuImage() : CSkinMenuItem(MenuItemType_Image), m_hBitmap(nullptr) {}

  HBITMAP m_hBitmap;  // not owned
};

class CSkinMenuString : public CSkinMenuItem {
 public:
  CSkinMenuString() : CSkinMenuItem(MenuItemType_String) {}

  CString m_strString;
};

class CSkinMenuSeparator : public CSkinMenuItem {
 public:
  CSkinMenuSeparator() : CSkinMenuItem(MenuItemType_Separator) {}
};

class CSkinMenuKernel : public CMenu {
 public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

  static CSkinMenuAttribute m_SkinAttribute;
};

class CSkinMenu {
 public:
  CSkinMenu();
  virtual ~CSkinMenu();

  bool CreateMenu();
  bool DestroyMenu();
  // Commands go to the owner; the menu opens at the cursor, or at a screen point.
  bool TrackPopupMenu(CWnd* pWnd);
  bool TrackPopupMenu(int x, int y, CWnd* pWnd);

  bool AppendMenu(UINT nMenuID, LPCTSTR pszString, UINT nFlags = 0);
  bool AppendMenu(UINT nMenuID, HBITMAP hBitmap, UINT nFlags = 0);
  bool AppendSeparator();
  bool InsertMenu(UINT nMenuID, LPCTSTR pszString, UINT nPosition, UINT nFlags = 0);
  bool InsertMenu(UINT nMenuID, HBITMAP hBitmap, UINT nPosition, UINT nFlags = 0);
  // The position is read as a command id (the item is inserted with MF_OWNERDRAW alone).
  bool InsertSeparator(UINT nPosition);
  // The item object stays in the list until DestroyMenu.
  bool RemoveMenu(UINT nPosition, UINT nFlags);
  bool ModifyMenu(UINT nMenuID, LPCTSTR pszString, UINT nPosition, UINT nFlags = 0);
  bool ModifyMenu(UINT nMenuID, HBITMAP hBitmap, UINT nPosition, UINT nFlags = 0);

  bool SetDefaultItem(UINT uItem, BOOL fByPos = FALSE);
  // 1 when the system call answers nonzero (the previous state, or -1 for a missing item).
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);

  HMENU GetSafeHMenu() { return m_SkinMenuKernel.GetSafeHmenu(); }
  operator HMENU() { return GetSafeHMenu(); }

  static CTQArray<CSkinMenuImage*> m_MenuItemImage;
  static CTQArray<CSkinMenuString*> m_MenuItemString;
  static CTQArray<CSkinMenuSeparator*> m_MenuItemSeparator;

 protected:
  CTQArray<CSkinMenuItem*> m_MenuItemActive;
  CSkinMenuKernel m_SkinMenuKernel;

 private:
  CSkinMenuItem* AcitveMenuItem(enMenuItemType MenuItemType);
  void FreeMenuItem(CSkinMenuItem* pSkinMenuItem);
  // The item was taken for a system call that failed: out of the list and back to its pool.
  bool ReturnFailedItem(CSkinMenuItem* pSkinMenuItem);
  bool AddStringItem(UINT nMenuID, LPCTSTR pszString, UINT nFlags, UINT nPosition, bool bInsert);
  bool AddImageItem(UINT nMenuID, HBITMAP hBitmap, UINT nFlags, UINT nPosition, bool bInsert);
  bool AddOwnerDrawn(CSkinMenuItem* pItem, UINT nMenuID, UINT nFlags, UINT nPosition, bool bInsert);
};
