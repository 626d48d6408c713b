// Shows one of each standard control in a window: on a display until the window is closed,
// without one as a PNG screenshot whose path it prints.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pf/gdi.h"
#include "pf/user.h"

namespace {

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND add(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id,
         DWORD exStyle = 0) {
  HWND control = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return control;
}

HWND buildWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = frameProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "TqControlsDemo";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, wc.lpszClassName, "标准控件", WS_OVERLAPPEDWINDOW, 100, 100,
                              460, 330, nullptr, nullptr, nullptr, nullptr);
  add(frame, WC_STATIC, "用户名：", SS_RIGHT, 10, 14, 70, 16, 100);
  HWND name = add(frame, WC_EDIT, "游客", ES_AUTOHSCROLL, 86, 10, 150, 22, 101, WS_EX_CLIENTEDGE);
  add(frame, WC_STATIC, "密码：", SS_RIGHT, 10, 42, 70, 16, 102);
  add(frame, WC_EDIT, "secret", ES_PASSWORD | ES_AUTOHSCROLL, 86, 38, 150, 22, 103, WS_EX_CLIENTEDGE);
  add(frame, WC_BUTTON, "选项", BS_GROUPBOX, 250, 6, 190, 110, 104);
  HWND remember = add(frame, WC_BUTTON, "记住密码", BS_AUTOCHECKBOX, 262, 26, 160, 18, 105);
  SendMessage(remember, BM_SETCHECK, BST_CHECKED, 0);
  HWND first = add(frame, WC_BUTTON, "电信", BS_AUTORADIOBUTTON | WS_GROUP, 262, 50, 160, 18, 106);
  add(frame, WC_BUTTON, "网通", BS_AUTORADIOBUTTON, 262, 72, 160, 18, 107);
  SendMessage(first, BM_SETCHECK, BST_CHECKED, 0);
  HWND kinds = add(frame, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP, 86, 68, 150, 200, 108);
  for (const char* kind : {"斗地主", "升级", "中国象棋"}) SendMessage(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
  SendMessage(kinds, CB_SETCURSEL, 0, 0);
  HWND servers = add(frame, WC_COMBOBOX, "", CBS_DROPDOWN | CBS_AUTOHSCROLL, 86, 98, 150, 200, 109);
  for (const char* server : {"127.0.0.1", "localhost"}) SendMessage(servers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server));
  SendMessage(servers, CB_SETCURSEL, 0, 0);
  HWND rooms = add(frame, WC_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL, 10, 130, 226, 110, 110, WS_EX_CLIENTEDGE);
  for (const char* room : {"新手房", "初级房", "中级房", "高级房"}) SendMessage(rooms, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(room));
  SendMessage(rooms, LB_SETCURSEL, 1, 0);
  add(frame, WC_EDIT, "多行编辑框\r\n第二行", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 250, 130, 190, 110, 111,
      WS_EX_CLIENTEDGE);
  add(frame, WC_BUTTON, "登录", BS_DEFPUSHBUTTON, 250, 254, 90, 26, IDOK);
  add(frame, WC_BUTTON, "取消", BS_PUSHBUTTON, 350, 254, 90, 26, IDCANCEL);
  ShowWindow(frame, SW_SHOW);
  SetFocus(name);
  SendMessage(name, EM_SETSEL, 0, -1);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  HWND frame = buildWindow();
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return 0;
  }
  pf::pumpUntilIdle();
  const std::string path = argc > 1 ? argv[1] : "controls.png";
  if (!pf::gdi::saveWindowPng(frame, path.c_str())) {
    std::fprintf(stderr, "controlsdemo: cannot save %s\n", path.c_str());
    return 1;
  }
  std::printf("controls screenshot: %s\n", path.c_str());
  DestroyWindow(frame);
  return 0;
}
