// The shell library's services for tests and the demo: the web opener, the tray registry and
// the sound recorder. System code never includes this.
#pragma once

#include "windows.h"

#include <functional>
#include <string>
#include <vector>

namespace pf {

// Replaces the desktop's opener (xdg-open) for web addresses ShellExecute accepted; its
// result says whether the page opened. An empty function restores xdg-open.
void setWebOpener(std::function<bool(const std::string& url)> opener);

// The icons of the notification area, in the order they were added.
struct TrayIcon {
  HWND owner = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0 until NIF_MESSAGE set one
  HICON icon = nullptr;
  std::string tip;
};
std::vector<TrayIcon> trayIcons();
// The user acts on an icon: its owner is posted the callback message with the icon's ID and
// the mouse message (WM_LBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDBLCLK ...). False when there is
// no such icon or it has no callback message.
bool clickTrayIcon(HWND owner, UINT id, UINT mouseMessage);
// The status area the layer shows the icons in while there are any, or null.
HWND trayAreaWindow();

// A sound PlaySound handed on, or the stop of what played (`stop`).
struct PlayedSound {
  bool stop = false;
  std::string source;  // "file:<name>", "resource:<name or #number>" or "memory"
  DWORD flags = 0;
  int channels = 0;
  int samplesPerSecond = 0;
  int bitsPerSample = 0;
  size_t dataBytes = 0;
};
// Sounds go to the recorder instead of the sound device while one is set; an empty function
// sends them to the device again.
void setSoundRecorder(std::function<void(const PlayedSound&)> recorder);

}  // namespace pf
