// The menus of this process: their items, found by command or by position. Shared by the
// menu calls and the popup tracker; every access holds menuMutex().
#pragma once

#include "windows.h"
#include "win/menu.h"

#include <mutex>
#include <string>
#include <vector>

namespace pf::menus {

struct MenuItem {
  UINT flags = 0;  // MF_* type and state bits
  UINT_PTR id = 0;
  HMENU submenu = nullptr;
  std::string text;
  HBITMAP bitmap = nullptr;
  ULONG_PTR data = 0;  // an owner-drawn item's data
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

std::recursive_mutex& menuMutex();
// The menu of a handle, or null (with ERROR_INVALID_MENU_HANDLE set).
Menu* findMenu(HMENU handle);

struct ItemRef {
  Menu* menu = nullptr;
  size_t index = 0;
  explicit operator bool() const { return menu != nullptr; }
  MenuItem& item() const { return menu->items[index]; }
};
// An item by position, or by command searching submenus too (MF_BYPOSITION in flags).
ItemRef findItem(HMENU handle, UINT position, UINT flags);

// The text drawn for an item: what precedes a tab, and the part after it (a shortcut).
std::string itemLabel(const MenuItem& item);
std::string itemShortcut(const MenuItem& item);
// The letter after a single '&', upper-cased, or 0.
char itemMnemonic(const MenuItem& item);

}  // namespace pf::menus
