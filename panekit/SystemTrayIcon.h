// One icon of a window in the notification area: added on the first show, modified after, and
// removed when hidden or when the object goes.
#pragma once

#include <windows.h>

class CSystemTrayIcon {
 public:
  CSystemTrayIcon();
  CSystemTrayIcon(const CSystemTrayIcon&) = default;
  CSystemTrayIcon& operator=(const CSystemTrayIcon&) = default;
  virtual ~CSystemTrayIcon();

  bool InitTrayIcon(HWND hWnd, UINT uIDIcon, UINT uCallbackMessage = WM_USER + 100);
  // The icon alone.
  bool ShowTrayIcon(HICON hIcon);
  // The callback message, the icon and the tip (at most 63 characters).
  bool ShowTrayIcon(HICON hIcon, LPCTSTR pszTip);
  bool HideTrayIcon();
  bool ShowBalloonTip(LPCTSTR pszTitle, LPCTSTR pszMessage);
  bool ShowBalloonTip(LPCTSTR pszTitle, LPCTSTR pszMessage, DWORD dwInfoFlags, UINT uTimeout);

 private:
  bool NotifyIcon(UINT uFlags, HICON hIcon, LPCTSTR pszTip);

  UINT m_uCallbackMessage;
  HWND m_hWnd;
  HICON m_hIcon;
  UINT m_uIDIcon;
  bool m_bShowIcon;
};
