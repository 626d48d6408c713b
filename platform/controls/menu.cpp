// Menus: the process's table of menus and the calls that build and read them.
#include "menu_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace pf::menus {
namespace {

// These two masks decide what an item remembers. MF_BYPOSITION is in neither, so describeItem
// drops that lookup bit when callers pass it mixed in with the item's own flags.
constexpr UINT kTypeBits = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK |
                           MF_RIGHTJUSTIFY;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

struct Table {
  // The table owns every Menu. Items refer to submenus by handle only, so a handle may outlive its
  // menu and must be looked up before use. Menu addresses stay fixed while other entries come and
  // go.
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  // Only moves up, so a destroyed menu's handle is not handed out again soon: the first menu gets
  // 0x20000, the second 0x20004.
  UINT_PTR next = 0x20000;
};

Table& table() {
  static Table* t = new Table;  // menus outlive static destruction order
  return *t;
}

HMENU newMenu(bool popup) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  auto menu = std::make_unique<Menu>();
  menu->popup = popup;
  HMENU handle = reinterpret_cast<HMENU>(table().next);
  table().next += 4;
  table().menus.emplace(handle, std::move(menu));
  return handle;
}

// Depth-first search by command id, in item order. It reads the table without locking, so the
// caller must hold menuMutex().
ItemRef findByCommand(Menu* menu, UINT id, int depth) {
  // Stops the recursion when menus contain one another in a loop.
  if (depth > 16) return {};
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& item = menu->items[i];
    if (item.submenu) {
      auto found = table().menus.find(item.submenu);
      if (found != table().menus.end())
        if (ItemRef inner = findByCommand(found->second.get(), id, depth + 1)) return inner;
      // A popup item has no command id of its own and answers to its submenu's handle value
      // instead. Its contents are searched first, so a match inside wins.
      if (reinterpret_cast<UINT_PTR>(item.submenu) == id) return {menu, i};
    } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
      return {menu, i};
    }
  }
  return {};
}

// Fills an item's content from the flags and the two arguments every building call takes.
bool describeItem(MenuItem& item, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  item.flags = flags & (kTypeBits | kStateBits);
  item.text.clear();
  item.bitmap = nullptr;
  item.data = 0;
  item.submenu = nullptr;
  item.id = 0;
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idNewItem);
    // Leaves the item half filled. Callers pass a local item and drop it on failure, so no menu
    // sees it.
    if (!findMenu(sub)) return false;
    item.submenu = sub;
  } else {
    item.id = idNewItem;
  }
  if (flags & MF_SEPARATOR) {
    item.id = 0;
  } else if (flags & MF_OWNERDRAW) {
    // The pointer is kept as an opaque value here; its target is not read as a string.
    item.data = reinterpret_cast<ULONG_PTR>(newItem);
  } else if (flags & MF_BITMAP) {
    item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(newItem));
  } else if (newItem) {
    item.text = newItem;
  }
  return true;
}

// Destroys a menu and the submenus its items name. Unknown handles are ignored, and the caller
// must hold menuMutex().
void destroyMenuTree(HMENU handle, int depth) {
  auto found = table().menus.find(handle);
  if (found == table().menus.end() || depth > 16) return;
  // The menu leaves the table before its items are walked, so a loop back to it finds nothing and
  // is not destroyed twice. The local pointer keeps the items alive during the walk.
  std::unique_ptr<Menu> menu = std::move(found->second);
  table().menus.erase(found);
  for (const MenuItem& item : menu->items)
    if (item.submenu) destroyMenuTree(item.submenu, depth + 1);
}

bool removeItem(HMENU handle, UINT position, UINT flags, bool destroySubmenu) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  ItemRef ref = findItem(handle, position, flags);
  if (!ref) return false;
  // Copied now because the erase below destroys the item.
  HMENU sub = ref.item().submenu;
  ref.menu->items.erase(ref.menu->items.begin() + static_cast<long>(ref.index));
  if (destroySubmenu && sub) destroyMenuTree(sub, 0);
  return true;
}

// Sets the bits of `mask` in an item's flags to those of `value`; the previous bits, or -1.
DWORD changeState(HMENU handle, UINT position, UINT flags, UINT mask, UINT value) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  ItemRef ref = findItem(handle, position, flags);
  if (!ref) return 0xFFFFFFFF;
  MenuItem& item = ref.item();
  DWORD previous = item.flags & mask;
  // Bits outside the mask survive. With flags 0x9, mask 0x3 and value 0x2, the previous bits are
  // 0x1 and the item ends as 0xA.
  item.flags = (item.flags & ~mask) | (value & mask);
  return previous;
}

}  // namespace

// Recursive because the API calls hold it while calling findMenu and findItem, which lock it
// again.
std::recursive_mutex& menuMutex() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// The pointer is good only until the menu is destroyed, so callers hold menuMutex() for as long as
// they use it, not just for this call.
Menu* findMenu(HMENU handle) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  auto found = table().menus.find(handle);
  if (found == table().menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return found->second.get();
}

// By position, only this menu is considered; by command, submenus are searched too, so the
// result's menu may differ from the one passed in. The result holds an index, which inserting or
// erasing items makes stale.
ItemRef findItem(HMENU handle, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  Menu* menu = findMenu(handle);
  if (!menu) return {};
  ItemRef ref;
  if (flags & MF_BYPOSITION) {
    if (position < menu->items.size()) ref = {menu, position};
  } else {
    ref = findByCommand(menu, position, 0);
  }
  if (!ref) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return ref;
}

// Without a tab, find gives npos and the whole text is the label. "Open\tCtrl+O" splits into
// "Open" here and "Ctrl+O" in itemShortcut.
std::string itemLabel(const MenuItem& item) { return item.text.substr(0, item.text.find('\t')); }

std::string itemShortcut(const MenuItem& item) {
  size_t tab = item.text.find('\t');
  return tab == std::string::npos ? std::string() : item.text.substr(tab + 1);
}

// Returns the upper-cased character after the first single '&', or 0. "Save && E&xit" skips the
// doubled pair and gives 'X'. Stopping one short of the end ignores a trailing '&' and copes with
// an empty label.
char itemMnemonic(const MenuItem& item) {
  const std::string label = itemLabel(item);
  for (size_t i = 0; i + 1 < label.size(); ++i) {
    if (static_cast<unsigned char>(label[i]) >= 0x81) {
      ++i;  // a GBK character's trail byte is never a mnemonic
      continue;
    }
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(label[i + 1])));
  }
  return 0;
}

}  // namespace pf::menus

using namespace pf::menus;

extern "C" {

HMENU WINAPI CreateMenu() { return newMenu(false); }
HMENU WINAPI CreatePopupMenu() { return newMenu(true); }

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  // destroyMenuTree is silent about unknown handles, so this check supplies the FALSE and the last
  // error.
  if (!findMenu(hMenu)) return FALSE;
  destroyMenuTree(hMenu, 0);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  // Looks in the table directly because findMenu would set the last error for a mere question.
  return table().menus.count(hMenu) ? TRUE : FALSE;
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  // InsertMenuA clamps this position to the item count, which puts the item at the end.
  return InsertMenuA(hMenu, 0xFFFFFFFF, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  Menu* menu = findMenu(hMenu);
  if (!menu) return FALSE;
  MenuItem item;
  if (!describeItem(item, uFlags, uIDNewItem, lpNewItem)) return FALSE;
  Menu* target = menu;
  size_t index = menu->items.size();
  if (uFlags & MF_BYPOSITION) {
    index = std::min<size_t>(uPosition, menu->items.size());
  } else {
    ItemRef before = findItem(hMenu, uPosition, MF_BYCOMMAND);
    if (!before) return FALSE;
    // The item with that id may sit in a submenu, and the new one goes in beside it there.
    target = before.menu;
    index = before.index;
  }
  target->items.insert(target->items.begin() + static_cast<long>(index), std::move(item));
  return TRUE;
}

// Replaces the whole item, state included: a checked item loses its check unless uFlags carries
// MF_CHECKED.
BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  ItemRef ref = findItem(hMnu, uPosition, uFlags);
  if (!ref) return FALSE;
  MenuItem item;
  if (!describeItem(item, uFlags, uIDNewItem, lpNewItem)) return FALSE;
  HMENU oldSub = ref.item().submenu;
  ref.item() = std::move(item);
  // Reusing the same submenu must not destroy it, so only a replaced one goes.
  if (oldSub && oldSub != ref.item().submenu) destroyMenuTree(oldSub, 0);
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  // The detached submenu stays in the table, and its handle remains usable; DeleteMenu destroys it
  // instead.
  return removeItem(hMenu, uPosition, uFlags, false) ? TRUE : FALSE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  return removeItem(hMenu, uPosition, uFlags, true) ? TRUE : FALSE;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  // uCheck serves twice, choosing the lookup mode and giving the new state; the mask keeps the
  // lookup bit out of the item.
  return changeState(hMenu, uIDCheckItem, uCheck, MF_CHECKED, uCheck);
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  return static_cast<BOOL>(changeState(hMenu, uIDEnableItem, uEnable, MF_GRAYED | MF_DISABLED, uEnable));
}

BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  Menu* menu = findMenu(hMenu);
  if (!menu) return FALSE;
  ItemRef ref;
  if (uItem != 0xFFFFFFFF) {
    ref = fByPos ? findItem(hMenu, uItem, MF_BYPOSITION) : ItemRef{};
    // Searches this menu's own items only, unlike findItem, since the default mark is cleared and
    // set within a single menu.
    if (!fByPos)
      for (size_t i = 0; i < menu->items.size() && !ref; ++i)
        if (!menu->items[i].submenu && menu->items[i].id == uItem) ref = {menu, i};
    if (!ref) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
  }
  // Runs after the lookup has succeeded, so a failed call keeps the old default. Position or id
  // 0xFFFFFFFF skips the lookup and just clears the mark.
  for (MenuItem& item : menu->items) item.flags &= ~MF_DEFAULT;
  if (ref) ref.item().flags |= MF_DEFAULT;
  return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  Menu* menu = findMenu(hMenu);
  if (!menu) return 0xFFFFFFFF;
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].flags & MF_DEFAULT)
      return fByPos ? static_cast<UINT>(i) : static_cast<UINT>(menu->items[i].id);
  return 0xFFFFFFFF;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  Menu* menu = findMenu(hMenu);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  ItemRef ref = nPos < 0 ? ItemRef{} : findItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
  if (!ref || ref.item().submenu) return 0xFFFFFFFF;
  return static_cast<UINT>(ref.item().id);
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  ItemRef ref = findItem(hMenu, uId, uFlags);
  if (!ref) return 0xFFFFFFFF;
  const MenuItem& item = ref.item();
  if (item.submenu) {
    Menu* sub = findMenu(item.submenu);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // The item count goes above the low byte, so flags are cut to 8 bits to keep them out of it. A
    // grayed popup with three items gives 0x311.
    return (count << 8) | (item.flags & 0xFF) | MF_POPUP;
  }
  return item.flags;
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  ItemRef ref = findItem(hMenu, uIDItem, flags);
  if (!ref) return 0;
  const std::string& text = ref.item().text;
  // With no buffer to fill, the full length is reported, without the terminator.
  if (!lpString || cchMax <= 0) return static_cast<int>(text.size());
  // Leaves room for the terminator: cchMax 5 on "Open\tCtrl+O" copies "Open" and returns 4.
  size_t n = std::min(text.size(), static_cast<size_t>(cchMax - 1));
  std::memcpy(lpString, text.data(), n);
  lpString[n] = '\0';
  return static_cast<int>(n);
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  std::lock_guard<std::recursive_mutex> lock(menuMutex());
  // A negative position gives null without reaching findItem, so the last error is left alone.
  ItemRef ref = nPos < 0 ? ItemRef{} : findItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
  return ref ? ref.item().submenu : nullptr;
}

}  // extern "C"
