// Shows one of each standard control in a dialog made from a template, with a tab control over
// the tree of games and a list of players whose right button opens a popup menu: on a display
// as a modal dialog until it is closed, without one as PNG screenshots (the dialog and its
// opened menu) whose paths it prints.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pf/controls.h"
#include "pf/gdi.h"
#include "pf/user.h"
#include "../demo_lobby_content.h"
#include "../demo_window.h"

namespace {

// The control ids here must match dialog template 1, because GetDlgItem finds each control by
// them. fill() also uses 105 to 107 directly.
constexpr int kKinds = 108, kServers = 109, kRooms = 110, kNotes = 111, kVolume = 112, kTabs = 113, kTree = 114,
              kPlayers = 115;

void fillCommonControls(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, kTabs);
  for (const char* name : {"游戏大厅", "房间列表"}) {
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPSTR>(name), 0, -1, 0};
    // The current tab count serves as the insert index, which appends each tab: the first goes in
    // at 0, the second at 1.
    SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0)),
                reinterpret_cast<LPARAM>(&item));
  }
  demo::fillGameTree(GetDlgItem(dialog, kTree));
  demo::fillPlayerList(GetDlgItem(dialog, kPlayers));
}

// Builds a fresh menu for each opening and frees it afterwards. TrackPopupMenu blocks until the
// menu closes; without TPM_RETURNCMD a choice reaches the dialog as WM_COMMAND, where demoProc
// leaves the menu's ids unhandled.
void showPlayerMenu(HWND dialog, POINT screen) {
  HMENU menu = demo::buildPlayerMenu();
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, dialog, nullptr);
  DestroyMenu(menu);
}

void fill(HWND dialog) {
  HWND kinds = GetDlgItem(dialog, kKinds);
  for (const char* kind : {"斗地主", "升级", "中国象棋"}) SendMessage(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
  SendMessage(kinds, CB_SETCURSEL, 0, 0);
  HWND servers = GetDlgItem(dialog, kServers);
  for (const char* server : {"127.0.0.1", "localhost"})
    SendMessage(servers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server));
  SendMessage(servers, CB_SETCURSEL, 0, 0);
  HWND rooms = GetDlgItem(dialog, kRooms);
  for (const char* room : {"新手房", "初级房", "中级房", "高级房"})
    SendMessage(rooms, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(room));
  SendMessage(rooms, LB_SETCURSEL, 1, 0);
  SetDlgItemText(dialog, kNotes, "多行编辑框\r\n第二行");
  CheckDlgButton(dialog, 105, BST_CHECKED);
  // Checks 106 and clears the rest of the group 106 to 107.
  CheckRadioButton(dialog, 106, 107, 106);
  // The range is 0 to 100 with a page of 10, so the furthest position the thumb can reach is 100 -
  // 10 + 1 = 91.
  SCROLLINFO volume{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 30, 0};
  SetScrollInfo(GetDlgItem(dialog, kVolume), SB_CTL, &volume, TRUE);
  fillCommonControls(dialog);
}

// The volume bar follows its arrows, track and thumb.
void scrollVolume(HWND bar, WORD code, WORD thumb) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &info);
  int pos = info.nPos;
  switch (code) {
    case SB_LINELEFT: pos -= 1; break;
    case SB_LINERIGHT: pos += 1; break;
    case SB_PAGELEFT: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_LEFT: pos = info.nMin; break;
    case SB_RIGHT: pos = info.nMax; break;
    // Other codes, such as SB_ENDSCROLL when the button is released, leave the position alone.
    default: return;
  }
  // SetScrollPos keeps the value within the range, so the cases above need no limits: the left
  // arrow at 0 asks for -1 and stays at 0.
  SetScrollPos(bar, SB_CTL, pos, TRUE);
}

INT_PTR CALLBACK demoProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: fill(dialog); return TRUE;
    // For a scroll bar control lParam is its handle; the thumb position is in the high word of
    // wParam.
    case WM_HSCROLL: scrollVolume(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kPlayers && header->code == NM_RCLICK) {
        POINT at;
        // The cursor position is in screen coordinates, which TrackPopupMenu expects.
        GetCursorPos(&at);
        showPlayerMenu(dialog, at);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The id becomes DialogBoxParam's result, so main tests just for -1, the failure value.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

int main(int argc, char** argv) {
  HINSTANCE program = GetModuleHandle(nullptr);
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return DialogBoxParam(program, MAKEINTRESOURCE(1), nullptr, demoProc, 0) == -1 ? 1 : 0;
  HWND dialog = CreateDialogParam(program, MAKEINTRESOURCE(1), nullptr, demoProc, 0);
  if (!dialog) {
    std::fprintf(stderr, "controlsdemo: cannot make the dialog\n");
    return 1;
  }
  ShowWindow(dialog, SW_SHOW);
  // Lets pending messages, painting included, run before the picture is taken.
  pf::pumpUntilIdle();
  const std::string path = argc > 1 ? argv[1] : "controls.png";
  const std::string menuPath = argc > 2 ? argv[2] : "controlsmenu.png";
  bool ok = demo::saveScreenshot("controlsdemo", dialog, path, "controls");
  // Must be set before showPlayerMenu, which blocks while the menu is open. The handler takes the
  // picture from inside that call, and its EndMenu lets TrackPopupMenu return.
  pf::setPopupMenuHandler([&](HWND menuWindow, HMENU) {
    pf::injectKey(VK_DOWN, true);  // highlight the first item before the picture
    pf::pumpUntilIdle();
    // The save stands left of && so that it still runs when the first picture failed.
    ok = demo::saveScreenshot("controlsdemo", menuWindow, menuPath, "players' popup menu") && ok;
    EndMenu();
  });
  RECT players{};
  GetWindowRect(GetDlgItem(dialog, kPlayers), &players);
  showPlayerMenu(dialog, POINT{players.left + 40, players.top + 40});
  DestroyWindow(dialog);
  return ok ? 0 : 1;
}
