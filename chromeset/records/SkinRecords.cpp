// The shared records of every skinned control class and the menu item pools. This file is linked
// after the library's resource table, so the records that measure skin images at construction
// find them registered.
#include "SkinComboBox.h"
#include "SkinDialog.h"
#include "SkinEdit.h"
#include "SkinHyperLink.h"
#include "SkinListCtrl.h"
#include "SkinMenu.h"
#include "SkinScrollBar.h"

CSkinEditAttribute CSkinEdit::m_SkinAttribute;
CSkinDialogAttribute CSkinDialog::m_SkinAttribute;
CSkinComboBoxAttribute CSkinComboBox::m_SkinAttribute;
CSkinListCtrlAttribute CSkinListCtrl::m_SkinAttribute;
CSkinHyperLinkAttribute CSkinHyperLink::m_SkinAttribute;
CSkinMenuAttribute CSkinMenuKernel::m_SkinAttribute;
CSkinScrollBarAttribute CSkinScrollBar::m_SkinAttribute;

CTQArray<CSkinMenuImage*> CSkinMenu::m_MenuItemImage;
CTQArray<CSkinMenuString*> CSkinMenu::m_MenuItemString;
CTQArray<CSkinMenuSeparator*> CSkinMenu::m_MenuItemSeparator;

namespace {

// Pooled item objects outlive every menu; they are freed when the library is unloaded, before the
// pools' own arrays go.
struct MenuPoolKeeper {
  ~MenuPoolKeeper() {
    FreeAll(CSkinMenu::m_MenuItemImage);
    FreeAll(CSkinMenu::m_MenuItemString);
    FreeAll(CSkinMenu::m_MenuItemSeparator);
  }
  template <class Item>
  static void FreeAll(CTQArray<Item*>& pool) {
    for (INT_PTR i = 0; i < pool.GetCount(); ++i) delete pool[i];
    pool.RemoveAll();
  }
} g_MenuPoolKeeper;

}  // namespace
