// Shows the common controls in a window: a list view, a tree and a tab control, with a popup
// menu on a right click. On a display until the window is closed; without one it saves the
// window and the opened menu as PNG screenshots and prints their paths.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pf/controls.h"
#include "pf/gdi.h"
#include "pf/user.h"
#include "../demo_window.h"

namespace {

constexpr int kListId = 200;

HMENU buildMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 301, "查看资料(&I)");
  AppendMenu(menu, MF_STRING | MF_CHECKED, 302, "允许旁观(&W)");
  AppendMenu(menu, MF_STRING | MF_GRAYED, 303, "踢出房间");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  HMENU colours = CreatePopupMenu();
  AppendMenu(colours, MF_STRING, 311, "红色");
  AppendMenu(colours, MF_STRING, 312, "蓝色");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(colours), "聊天颜色");
  AppendMenu(menu, MF_STRING, 304, "复制(&C)\tCtrl+C");
  SetMenuDefaultItem(menu, 301, FALSE);
  return menu;
}

void showMenu(HWND frame, POINT screen) {
  HMENU menu = buildMenu();
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame, nullptr);
  DestroyMenu(menu);
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->idFrom == kListId && header->code == NM_RCLICK) {
        POINT at;
        GetCursorPos(&at);
        showMenu(hwnd, at);
      }
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

HWND add(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, int id, DWORD exStyle = 0) {
  HWND control = CreateWindowEx(exStyle, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return control;
}

void fillList(HWND list) {
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const char* columns[] = {"昵称", "积分", "等级"};
  const int widths[] = {110, 70, 80};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, widths[i],
                    const_cast<LPSTR>(columns[i]), 0, i};
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  const char* rows[][3] = {{"桔川小将", "1280", "棋圣"}, {"游客123", "35", "新手"}, {"老王", "640", "高手"},
                           {"小李飞刀", "920", "大师"}};
  for (int r = 0; r < 4; ++r) {
    LVITEM item{LVIF_TEXT | LVIF_PARAM, r, 0, 0, 0, const_cast<LPSTR>(rows[r][0]), 0, 0, r, 0};
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    for (int c = 1; c < 3; ++c) {
      LVITEM sub{};
      sub.iSubItem = c;
      sub.pszText = const_cast<LPSTR>(rows[r][c]);
      SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&sub));
    }
  }
  LVITEM select{};
  select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
}

HTREEITEM insert(HWND tree, const char* text, HTREEITEM parent, UINT state = 0) {
  TVINSERTSTRUCT in{};
  in.hParent = parent;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT | TVIF_STATE;
  in.item.pszText = const_cast<LPSTR>(text);
  in.item.state = in.item.stateMask = state;
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

void fillTree(HWND tree) {
  HTREEITEM cards = insert(tree, "牌类游戏", TVI_ROOT, TVIS_BOLD);
  HTREEITEM landlord = insert(tree, "斗地主", cards);
  insert(tree, "新手房", landlord);
  HTREEITEM rooms = insert(tree, "高手房", landlord);
  insert(tree, "升级", cards);
  HTREEITEM board = insert(tree, "棋类游戏", TVI_ROOT, TVIS_BOLD);
  insert(tree, "中国象棋", board);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(cards));
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(landlord));
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(rooms));
}

HWND buildWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = frameProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "TqCommonDemo";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, wc.lpszClassName, "通用控件（右键列表弹出菜单）", WS_OVERLAPPEDWINDOW, 120, 120, 520,
                              340, nullptr, nullptr, nullptr, nullptr);
  HWND tabs = add(frame, WC_TABCONTROL, 0, 8, 8, 494, 290, 100);
  for (const char* name : {"游戏大厅", "房间列表", "好友"}) {
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPSTR>(name), 0, -1, 0};
    SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0)),
                reinterpret_cast<LPARAM>(&item));
  }
  HWND tree = add(frame, WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 16, 44, 180,
                  244, 101, WS_EX_CLIENTEDGE);
  fillTree(tree);
  HWND list = add(frame, WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 204, 44, 290, 244, kListId,
                  WS_EX_CLIENTEDGE);
  fillList(list);
  ShowWindow(frame, SW_SHOW);
  return frame;
}


}  // namespace

int main(int argc, char** argv) {
  HWND frame = buildWindow();
  if (demo::runLiveOnDisplay()) return 0;
  pf::pumpUntilIdle();
  const std::string windowPath = argc > 1 ? argv[1] : "common.png";
  const std::string menuPath = argc > 2 ? argv[2] : "commonmenu.png";
  bool ok = demo::saveScreenshot("commondemo", frame, windowPath, "common controls");
  pf::setPopupMenuHandler([&](HWND menuWindow, HMENU) {
    pf::injectKey(VK_DOWN, true);  // highlight the first item before the picture
    pf::pumpUntilIdle();
    ok = demo::saveScreenshot("commondemo", menuWindow, menuPath, "popup menu") && ok;
    EndMenu();
  });
  RECT client;
  GetClientRect(frame, &client);
  POINT at{260, 120};
  ClientToScreen(frame, &at);
  showMenu(frame, at);
  DestroyWindow(frame);
  return ok ? 0 : 1;
}
