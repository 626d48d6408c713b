/*
 * Keeps one notification area icon through Shell_NotifyIcon. InitTrayIcon only stores the window,
 * id and message, so it has to come before the first show; both show forms then meet in
 * NotifyIcon.
 */
#include "SystemTrayIcon.h"

#include "GbkText.h"

#include <cstring>

CSystemTrayIcon::CSystemTrayIcon()
    : m_uCallbackMessage(WM_USER + 100), m_hWnd(nullptr), m_hIcon(nullptr), m_uIDIcon(0), m_bShowIcon(false) {}

CSystemTrayIcon::~CSystemTrayIcon() { HideTrayIcon(); }

bool CSystemTrayIcon::InitTrayIcon(HWND hWnd, UINT uIDIcon, UINT uCallbackMessage) {
  m_hWnd = hWnd;
  m_uIDIcon = uIDIcon;
  m_uCallbackMessage = uCallbackMessage;
  return true;
}

// Without the message and tip flags the shell leaves an earlier callback message and tip as they
// are.
bool CSystemTrayIcon::ShowTrayIcon(HICON hIcon) { return NotifyIcon(NIF_ICON, hIcon, nullptr); }

bool CSystemTrayIcon::ShowTrayIcon(HICON hIcon, LPCTSTR pszTip) {
  return NotifyIcon(NIF_MESSAGE | NIF_ICON | NIF_TIP, hIcon, pszTip);
}

bool CSystemTrayIcon::NotifyIcon(UINT uFlags, HICON hIcon, LPCTSTR pszTip) {
  NOTIFYICONDATA data = {};
  data.cbSize = NOTIFYICONDATA_V1_SIZE;
  data.hWnd = m_hWnd;
  data.uID = m_uIDIcon;
  data.uFlags = uFlags;
  data.uCallbackMessage = m_uCallbackMessage;
  data.hIcon = hIcon;
  // The structure starts zeroed and the limit leaves one byte free, so the tip ends in a null.
  if (pszTip) std::memcpy(data.szTip, pszTip, GbkBoundaryLength(pszTip, std::strlen(pszTip), sizeof(data.szTip) - 1));
  m_hIcon = hIcon;
  // After HideTrayIcon the flag is clear, and the next show adds the icon again.
  const DWORD dwMessage = m_bShowIcon ? NIM_MODIFY : NIM_ADD;
  m_bShowIcon = true;
  Shell_NotifyIcon(dwMessage, &data);
  return true;
}

bool CSystemTrayIcon::HideTrayIcon() {
  if (!m_bShowIcon) return true;
  NOTIFYICONDATA data = {};
  data.cbSize = NOTIFYICONDATA_V1_SIZE;
  data.hWnd = m_hWnd;
  data.uID = m_uIDIcon;
  Shell_NotifyIcon(NIM_DELETE, &data);
  m_bShowIcon = false;
  return true;
}

bool CSystemTrayIcon::ShowBalloonTip(LPCTSTR, LPCTSTR) { return true; }

bool CSystemTrayIcon::ShowBalloonTip(LPCTSTR, LPCTSTR, DWORD, UINT) { return true; }
