// The notification area: the icons windows put there, kept in this process's tray registry
// that tests read, and shown in a status area the layer draws itself (a desktop's own status
// area would need its notifier service, which this process does not speak): a small strip at
// the bottom right of the screen, above other windows and never taking the activation, where
// a mouse message over an icon reaches its owner as the callback message.
#include <windows.h>

#include "pf/shell.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Keeps the list of notification icons and mirrors it in a small strip window. An add, modify or
// delete changes the list under this mutex, then the strip is resized and repainted from a fresh
// copy of the list; a mouse message on the strip is mapped back to an icon and posted to its
// owner. The mutex is not recursive and trayIcons() takes it, so code holding it must not call
// trayIcons(), clickTrayIcon() or updateTrayArea().
std::mutex& trayMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Allocated once and not deleted, like its mutex, so both stay usable while static objects are
// destroyed at exit.
std::vector<pf::TrayIcon>& tray() {
  static auto* icons = new std::vector<pf::TrayIcon>;
  return *icons;
}

// The caller holds trayMutex() for as long as it uses the iterator, since an add or erase can
// invalidate it.
std::vector<pf::TrayIcon>::iterator findIcon(HWND owner, UINT id) {
  return std::find_if(tray().begin(), tray().end(),
                      [&](const pf::TrayIcon& icon) { return icon.owner == owner && icon.id == id; });
}

void applyFields(pf::TrayIcon& icon, const NOTIFYICONDATAA& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
  // The bounded length keeps a tip without a terminator from being read past its array.
  if (data.uFlags & NIF_TIP) icon.tip.assign(data.szTip, strnlen(data.szTip, sizeof(data.szTip) - 1));
}

}  // namespace

namespace pf {

// An icon whose window has gone leaves with it.
std::vector<TrayIcon> trayIcons() {
  std::lock_guard<std::mutex> lock(trayMutex());
  std::erase_if(tray(), [](const TrayIcon& icon) { return !IsWindow(icon.owner); });
  return tray();
}

bool clickTrayIcon(HWND owner, UINT id, UINT mouseMessage) {
  UINT callback = 0;
  {
    std::lock_guard<std::mutex> lock(trayMutex());
    auto icon = findIcon(owner, id);
    if (icon == tray().end()) return false;
    callback = icon->callbackMessage;
  }
  // Posted after the lock is released, with the icon id in wParam and the mouse message in lParam.
  // An icon without a callback message gives false.
  return callback && PostMessage(owner, callback, id, mouseMessage);
}

}  // namespace pf

namespace pf::shell {
namespace {

constexpr char kAreaClass[] = "TqTrayArea";
constexpr int kGap = 4;

std::atomic<HWND> g_area{nullptr};

int iconSize() { return GetSystemMetrics(SM_CXSMICON); }

// The icon under a client point, or -1.
int iconAt(LPARAM lParam, size_t count) {
  // With 16-pixel icons the step is 20: client x 25 becomes 21, which is 1 pixel into icon 1,
  // while client x 21 becomes 17, which falls in the gap and gives -1.
  const int x = GET_X_LPARAM(lParam) - kGap, y = GET_Y_LPARAM(lParam) - kGap;
  const int step = iconSize() + kGap;
  if (x < 0 || y < 0 || y >= iconSize() || x % step >= iconSize()) return -1;
  const int index = x / step;
  return index < static_cast<int>(count) ? index : -1;
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all{};
  GetClientRect(hwnd, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &all, BDR_SUNKENOUTER, BF_RECT);
  int x = kGap;
  for (const TrayIcon& icon : trayIcons()) {
    if (icon.icon) DrawIconEx(dc, x, kGap, icon.icon, iconSize(), iconSize(), 0, nullptr, DI_NORMAL);
    // An entry without a picture still takes up its slot, so positions agree with iconAt().
    x += iconSize() + kGap;
  }
  EndPaint(hwnd, &ps);
}

bool isMouseMessage(UINT message) {
  // The range runs from the left button through the right to the middle one: down, up and double
  // click of each.
  return message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
}

LRESULT CALLBACK areaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (isMouseMessage(message)) {
    // One copy serves both the hit test and the lookup, so the index stays valid if the list
    // changes meanwhile.
    const auto icons = trayIcons();
    const int index = iconAt(lParam, icons.size());
    if (index >= 0) clickTrayIcon(icons[static_cast<size_t>(index)].owner, icons[static_cast<size_t>(index)].id, message);
    return 0;
  }
  switch (message) {
    case WM_PAINT: paint(hwnd); return 0;
    // paint() fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CLOSE:  // the last icon went; one added meanwhile keeps the area
      if (trayIcons().empty()) DestroyWindow(hwnd);
      return 0;
    case WM_NCDESTROY: {
      HWND self = hwnd;
      // Clears the handle only if it still names this window; a newer area stored there stays.
      g_area.compare_exchange_strong(self, nullptr);
      return DefWindowProc(hwnd, message, wParam, lParam);
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

HWND createArea() {
  // Registration is tried once, and a failure is remembered for later calls.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = areaProc;
    wc.style = CS_DBLCLKS;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kAreaClass;
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kAreaClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                        nullptr);
}

}  // namespace

void updateTrayArea() {
  const size_t count = trayIcons().size();
  HWND area = g_area.load();
  if (count == 0) {
    // A window can be destroyed only by the thread that created it; other threads post WM_CLOSE,
    // which checks the list again.
    if (area && GetWindowThreadProcessId(area, nullptr) == GetCurrentThreadId()) DestroyWindow(area);
    else if (area) PostMessage(area, WM_CLOSE, 0, 0);
    return;
  }
  if (!area || !IsWindow(area)) {
    area = createArea();
    if (!area) return;
    g_area.store(area);
  }
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // Three 16-pixel icons give 3 * 20 + 4 = 64 wide and 16 + 8 = 24 high.
  const int width = static_cast<int>(count) * (iconSize() + kGap) + kGap, height = iconSize() + 2 * kGap;
  SetWindowPos(area, HWND_TOPMOST, work.right - width, work.bottom - height, width, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A modified icon leaves the size unchanged, so the repaint has to be requested.
  InvalidateRect(area, nullptr, FALSE);
}

}  // namespace pf::shell

namespace pf {

HWND trayAreaWindow() {
  HWND area = shell::g_area.load();
  return area && IsWindow(area) ? area : nullptr;
}

}  // namespace pf

namespace {

bool changeTray(DWORD message, const NOTIFYICONDATAA& data) {
  std::lock_guard<std::mutex> lock(trayMutex());
  auto icon = findIcon(data.hWnd, data.uID);
  switch (message) {
    case NIM_ADD: {
      // Owner and id together identify an icon; adding a pair twice fails and leaves the first as
      // it was.
      if (icon != tray().end()) return false;
      pf::TrayIcon added;
      added.owner = data.hWnd;
      added.id = data.uID;
      applyFields(added, data);
      tray().push_back(std::move(added));
      return true;
    }
    case NIM_MODIFY:
      if (icon == tray().end()) return false;
      applyFields(*icon, data);
      return true;
    case NIM_DELETE:
      if (icon == tray().end()) return false;
      tray().erase(icon);
      return true;
    default: return false;
  }
}

}  // namespace

extern "C" BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData) {
  if (!lpData || lpData->cbSize < NOTIFYICONDATAA_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(lpData->hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!changeTray(dwMessage, *lpData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Runs once changeTray() has released the lock, because it locks again through trayIcons().
  pf::shell::updateTrayArea();
  return TRUE;
}
