// What the demos put in their common controls: a list of players, the tree of games and rooms
// and the menu a player's row opens.
#pragma once

#include <windows.h>

namespace demo {

// The caller owns the returned menu. The colours submenu is attached with MF_POPUP, so DestroyMenu
// on the parent frees it too.
inline HMENU buildPlayerMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 301, "查看资料(&I)");
  AppendMenu(menu, MF_STRING | MF_CHECKED, 302, "允许旁观(&W)");
  AppendMenu(menu, MF_STRING | MF_GRAYED, 303, "踢出房间");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  HMENU colours = CreatePopupMenu();
  AppendMenu(colours, MF_STRING, 311, "红色");
  AppendMenu(colours, MF_STRING, 312, "蓝色");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(colours), "聊天颜色");
  // The text after the tab is just shown at the right edge; it sets up no shortcut key.
  AppendMenu(menu, MF_STRING, 304, "复制(&C)\tCtrl+C");
  // FALSE makes 301 a command id, not a position.
  SetMenuDefaultItem(menu, 301, FALSE);
  return menu;
}

inline void fillPlayerList(HWND list) {
  // A zero mask in wParam applies the whole style value instead of selected bits.
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const char* columns[] = {"昵称", "积分", "等级"};
  const int widths[] = {110, 70, 80};
  for (int i = 0; i < 3; ++i) {
    // Column 1, the score, is right-aligned so that its digits line up; the others are
    // left-aligned.
    LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, widths[i],
                    const_cast<LPSTR>(columns[i]), 0, i};
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  const char* rows[][3] = {{"桔川小将", "1280", "棋圣"}, {"游客123", "35", "新手"}, {"老王", "640", "高手"},
                           {"小李飞刀", "920", "大师"}};
  for (int r = 0; r < 4; ++r) {
    // Inserting the item creates the row with its column 0 text. It must come before
    // LVM_SETITEMTEXT, which fills columns 1 and 2 of an existing row. The row number is also kept
    // as the item's lParam.
    LVITEM item{LVIF_TEXT | LVIF_PARAM, r, 0, 0, 0, const_cast<LPSTR>(rows[r][0]), 0, 0, r, 0};
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    for (int c = 1; c < 3; ++c) {
      LVITEM sub{};
      sub.iSubItem = c;
      sub.pszText = const_cast<LPSTR>(rows[r][c]);
      SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&sub));
    }
  }
  // Selects and focuses row index 2, the third player. The same bits go in state and stateMask:
  // the mask says which bits to change, the state turns them on.
  LVITEM select{};
  select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
}

// Appends the item as the last child of parent and returns its handle, which the caller passes as
// the parent of deeper items.
inline HTREEITEM insertTreeItem(HWND tree, const char* text, HTREEITEM parent, UINT state = 0) {
  TVINSERTSTRUCT in{};
  in.hParent = parent;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT | TVIF_STATE;
  in.item.pszText = const_cast<LPSTR>(text);
  // With the default state 0 the mask is 0 as well, so no state bit is touched.
  in.item.state = in.item.stateMask = state;
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

inline void fillGameTree(HWND tree) {
  HTREEITEM cards = insertTreeItem(tree, "牌类游戏", TVI_ROOT, TVIS_BOLD);
  HTREEITEM landlord = insertTreeItem(tree, "斗地主", cards);
  insertTreeItem(tree, "新手房", landlord);
  HTREEITEM rooms = insertTreeItem(tree, "高手房", landlord);
  insertTreeItem(tree, "升级", cards);
  HTREEITEM board = insertTreeItem(tree, "棋类游戏", TVI_ROOT, TVIS_BOLD);
  insertTreeItem(tree, "中国象棋", board);
  // Expanding comes after the inserts because an item without children has nothing to open. Both
  // levels are opened so that the selected room is in view.
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(cards));
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(landlord));
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(rooms));
}

}  // namespace demo
