// The notification area: the icons windows put there, kept in this process's tray registry
// that the display's status area (none yet) and tests read.
#include <windows.h>

#include "pf/shell.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex& trayMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::vector<pf::TrayIcon>& tray() {
  static auto* icons = new std::vector<pf::TrayIcon>;
  return *icons;
}

std::vector<pf::TrayIcon>::iterator findIcon(HWND owner, UINT id) {
  return std::find_if(tray().begin(), tray().end(),
                      [&](const pf::TrayIcon& icon) { return icon.owner == owner && icon.id == id; });
}

void applyFields(pf::TrayIcon& icon, const NOTIFYICONDATAA& data) {
  if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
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
  return callback && PostMessage(owner, callback, id, mouseMessage);
}

}  // namespace pf

extern "C" BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData) {
  if (!lpData || lpData->cbSize < NOTIFYICONDATAA_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(lpData->hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(trayMutex());
  auto icon = findIcon(lpData->hWnd, lpData->uID);
  switch (dwMessage) {
    case NIM_ADD: {
      if (icon != tray().end()) break;
      pf::TrayIcon added;
      added.owner = lpData->hWnd;
      added.id = lpData->uID;
      applyFields(added, *lpData);
      tray().push_back(std::move(added));
      return TRUE;
    }
    case NIM_MODIFY:
      if (icon == tray().end()) break;
      applyFields(*icon, *lpData);
      return TRUE;
    case NIM_DELETE:
      if (icon == tray().end()) break;
      tray().erase(icon);
      return TRUE;
    default: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
