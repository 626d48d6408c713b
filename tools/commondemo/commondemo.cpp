// Shows the common controls in a window: a list view, a tree and a tab control, with a popup
// menu on a right click; buttons that open the layer's own file and colour dialogs; and an
// icon in the tray whose right button opens the menu too. On a display until the window is
// closed; without one it saves the window, the opened menu, both dialogs, the layer's message
// box and the tray as PNG screenshots in the folder it is given and prints their paths.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "pf/controls.h"
#include "pf/gdi.h"
#include "pf/shell.h"
#include "pf/user.h"
#include "../demo_lobby_content.h"
#include "../demo_window.h"

namespace {

constexpr int kListId = 200, kOpenId = 201, kColourId = 202;
// WM_APP and above is left to applications, so this number cannot collide with system messages or
// with the WM_USER messages of control classes.
constexpr UINT kTrayMessage = WM_APP + 1;

// Takes screen coordinates. TrackPopupMenu returns only when the menu has closed, so the menu can
// be destroyed right after it.
void showMenu(HWND frame, POINT screen) {
  HMENU menu = demo::buildPlayerMenu();
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame, nullptr);
  DestroyMenu(menu);
}

void openFile(HWND frame) {
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = frame;
  // Pairs of label and pattern, each ended by a null; an empty string closes the list.
  ofn.lpstrFilter = "信息文件(*.RTF)\0*.RTF\0全部文件(*.*)\0*.*\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof(file);
  ofn.Flags = OFN_FILEMUSTEXIST;
  if (GetOpenFileName(&ofn)) std::printf("commondemo: picked %s\n", file);
}

void chooseColour(HWND frame) {
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = frame;
  cc.rgbResult = RGB(0, 128, 255);
  // CC_RGBINIT makes the dialog start from rgbResult, which also receives the choice.
  cc.Flags = CC_RGBINIT;
  if (ChooseColor(&cc)) std::printf("commondemo: chose #%06X\n", static_cast<unsigned>(cc.rgbResult));
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kOpenId) openFile(hwnd);
      if (LOWORD(wParam) == kColourId) chooseColour(hwnd);
      return 0;
    case kTrayMessage:
      // For a tray icon's message lParam holds the mouse message. The click position is not in it,
      // so it is read from the cursor.
      if (lParam == WM_RBUTTONUP) {
        POINT at;
        GetCursorPos(&at);
        showMenu(hwnd, at);
      }
      return 0;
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

// For a child window the menu argument carries the control id, widened through INT_PTR to pointer
// size. The stock font belongs to the system and is never deleted.
HWND add(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, int id, DWORD exStyle = 0) {
  HWND control = CreateWindowEx(exStyle, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return control;
}

HWND buildWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = frameProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "TqCommonDemo";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, wc.lpszClassName, "通用控件（右键列表弹出菜单）", WS_OVERLAPPEDWINDOW, 120, 120, 520,
                              376, nullptr, nullptr, nullptr, nullptr);
  HWND tabs = add(frame, WC_TABCONTROL, 0, 8, 8, 494, 290, 100);
  for (const char* name : {"游戏大厅", "房间列表", "好友"}) {
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPSTR>(name), 0, -1, 0};
    // Inserting at the current count appends: the three tabs get indexes 0, 1 and 2 in the order
    // of the names.
    SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0)),
                reinterpret_cast<LPARAM>(&item));
  }
  // The tree and the list lie over the tab control's page but are children of the frame.
  // Notifications go to the parent, so the list's right click reaches frameProc directly.
  HWND tree = add(frame, WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 16, 44, 180,
                  244, 101, WS_EX_CLIENTEDGE);
  demo::fillGameTree(tree);
  HWND list = add(frame, WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 204, 44, 290, 244, kListId,
                  WS_EX_CLIENTEDGE);
  demo::fillPlayerList(list);
  SetWindowText(add(frame, WC_BUTTON, BS_PUSHBUTTON, 8, 306, 110, 26, kOpenId), "打开文件...");
  SetWindowText(add(frame, WC_BUTTON, BS_PUSHBUTTON, 126, 306, 110, 26, kColourId), "选择颜色...");
  ShowWindow(frame, SW_SHOW);
  return frame;
}

// A 16 x 16 icon drawn here: a blue disc on a clear ground.
HICON trayPicture() {
  constexpr int kSide = 16;
  BITMAPINFO bi{};
  // The negative height makes the bitmap top-down, so row y starts at pixel y * kSide; at 32 bits
  // a row has no padding.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSide, -kSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixel = static_cast<uint32_t*>(bits);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Doubled coordinates put the centre between pixels 7 and 8 without fractions: x runs from
      // -15 to 15 in steps of 2. A corner gives 225 + 225 = 450, above 256, and stays clear; the
      // middle of an edge gives 225 + 1 = 226 and is filled.
      const int dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;
      pixel[y * kSide + x] = dx * dx + dy * dy <= kSide * kSide ? 0xFF1E78DCu : 0;
    }
  return reinterpret_cast<HICON>(picture);
}

void addTrayIcon(HWND frame) {
  NOTIFYICONDATA data{};
  data.cbSize = sizeof(data);
  data.hWnd = frame;
  data.uID = 1;
  // The flags say which fields are filled in. The window and uID together identify the icon, and
  // its mouse events come back to frameProc as kTrayMessage.
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = trayPicture();
  lstrcpynA(data.szTip, "桔川游戏大厅", sizeof(data.szTip));
  Shell_NotifyIcon(NIM_ADD, &data);
}

// Shows the layer's own dialog for a request, saves it once it is up, and ends it.
std::string g_dialogShot;
// A timer callback has no argument for user data, so the path and the result pass through globals.
// The result stays false if no dialog was caught.
bool g_dialogSaved = false;
void CALLBACK saveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = GetActiveWindow();
  char cls[16] = {};
  // Until a window of the standard dialog class #32770 is active, the tick does nothing and the
  // timer keeps running for another try.
  if (!dialog || !GetClassNameA(dialog, cls, sizeof(cls)) || std::string(cls) != "#32770") return;
  // Stopped before the picture is taken, so a further tick cannot start a second one.
  KillTimer(nullptr, timer);
  g_dialogSaved = demo::saveScreenshot("commondemo", dialog, g_dialogShot, "the layer's own dialog");
  EndDialog(dialog, IDCANCEL);
}

// The path and the flag are set before the timer starts. The open call then blocks in the dialog's
// own message loop, which delivers the ticks to saveDialog; once that ends the dialog, the flag
// holds the result.
bool saveDialogOf(const std::string& path, const std::function<void()>& open) {
  g_dialogShot = path;
  g_dialogSaved = false;
  SetTimer(nullptr, 0, 1, saveDialog);
  open();
  return g_dialogSaved;
}


}  // namespace

int main(int argc, char** argv) {
  HWND frame = buildWindow();
  addTrayIcon(frame);
  if (demo::runLiveOnDisplay()) return 0;
  pf::pumpUntilIdle();
  const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "";
  const std::string menuPath = folder + "commonmenu.png";
  bool ok = demo::saveScreenshot("commondemo", frame, folder + "common.png", "common controls");
  ok = demo::saveScreenshot("commondemo", pf::trayAreaWindow(), folder + "commontray.png", "tray") && ok;
  // The handlers are set only for the screenshot run, and before the first request that has to
  // reach the layer's own dialogs.
  pf::setFileDialogHandler(pf::layerFileDialog);
  pf::setColorDialogHandler(pf::layerColorDialog);
  ok = saveDialogOf(folder + "commonopen.png", [&] { openFile(frame); }) && ok;
  ok = saveDialogOf(folder + "commoncolour.png", [&] { chooseColour(frame); }) && ok;
  const pf::MessageBoxRecord question{frame, "new.RTF 已存在。\n要替换它吗?", "另存为", MB_YESNO | MB_ICONWARNING};
  ok = saveDialogOf(folder + "commonbox.png", [&] { pf::layerMessageBox(question); }) && ok;
  // Must be set before showMenu, which blocks while the menu is open: EndMenu at the end of the
  // handler closes it and lets showMenu return. The captured references stay valid because
  // showMenu is called from this same function.
  pf::setPopupMenuHandler([&](HWND menuWindow, HMENU) {
    pf::injectKey(VK_DOWN, true);  // highlight the first item before the picture
    pf::pumpUntilIdle();
    ok = demo::saveScreenshot("commondemo", menuWindow, menuPath, "popup menu") && ok;
    EndMenu();
  });
  RECT client;
  GetClientRect(frame, &client);
  // A client point inside the list, which spans 204 to 494 across and 44 to 288 down, turned into
  // screen coordinates for the menu.
  POINT at{260, 120};
  ClientToScreen(frame, &at);
  showMenu(frame, at);
  DestroyWindow(frame);
  return ok ? 0 : 1;
}
