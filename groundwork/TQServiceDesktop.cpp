// The parts of the service helpers that reach the desktop: system hot keys and the clipboard.
#include "TQService.h"

#include <afxwin.h>

namespace {

// The hot-key control's modifier bits.
constexpr BYTE kHotKeyShift = 0x01;
constexpr BYTE kHotKeyControl = 0x02;
constexpr BYTE kHotKeyAlt = 0x04;

}  // namespace

// Shift and Alt have swapped values in the two encodings, so the bits are mapped one by one:
// 0x0341 has modifiers 0x03, giving MOD_SHIFT | MOD_CONTROL (0x06) with key 0x41. The :: prefix
// reaches the system function instead of this method.
bool CTQService::RegisterHotKey(HWND hWnd, UINT uKeyID, WORD wHotKey) {
  BYTE modifiers = HIBYTE(wHotKey);
  UINT systemModifiers = 0;
  if (modifiers & kHotKeyShift) systemModifiers |= MOD_SHIFT;
  if (modifiers & kHotKeyControl) systemModifiers |= MOD_CONTROL;
  if (modifiers & kHotKeyAlt) systemModifiers |= MOD_ALT;
  return ::RegisterHotKey(hWnd, static_cast<int>(uKeyID), systemModifiers, LOBYTE(wHotKey)) != FALSE;
}

bool CTQService::UnRegisterHotKey(HWND hWnd, UINT uKeyID) {
  return ::UnregisterHotKey(hWnd, static_cast<int>(uKeyID)) != FALSE;
}

bool CTQService::SetClipboardString(LPCSTR pszString) {
  CWnd* mainWindow = AfxGetMainWnd();
  // A clipboard that cannot be opened also yields true.
  if (!OpenClipboard(mainWindow ? mainWindow->GetSafeHwnd() : nullptr)) return true;
  EmptyClipboard();
  size_t size = std::strlen(pszString) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory) {
    void* data = GlobalLock(memory);
    if (data) {
      std::memcpy(data, pszString, size);
      GlobalUnlock(memory);
      // Once accepted, the block belongs to the system and must not be freed; only a refused one
      // is still ours.
      if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
  return true;
}
