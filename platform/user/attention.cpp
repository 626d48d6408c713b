// Drawing the user's attention to a window: FlashWindow inverts its caption.
#include "internal.h"
#include "pf/user.h"

namespace pf {

// Counts the inverting calls only; a call that restores the caption adds nothing. An unknown
// window gives 0.
int windowFlashCount(HWND hwnd) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  return w ? w->flashes : 0;
}

bool windowFlashed(HWND hwnd) {
  std::lock_guard<std::mutex> lock(user::windowsMutex());
  auto w = user::findWindowLocked(hwnd);
  return w && w->flashed;
}

}  // namespace pf

extern "C" BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert) {
  const bool active = GetActiveWindow() == hWnd;
  bool wasDrawnActive = false, nowDrawnActive = false;
  {
    std::lock_guard<std::mutex> lock(pf::user::windowsMutex());
    auto w = pf::user::findWindowLocked(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // A flash swaps the look, so an active window that is flashed is drawn inactive, and an
    // inactive one active.
    wasDrawnActive = active != w->flashed;
    w->flashed = bInvert ? !w->flashed : false;
    if (bInvert) ++w->flashes;
    nowDrawnActive = active != w->flashed;
  }
  // Sent after the lock is released, because the window procedure may call back into functions
  // that take the same non-recursive mutex.
  if (wasDrawnActive != nowDrawnActive && IsWindowVisible(hWnd)) SendMessage(hWnd, WM_NCPAINT, 1, 0);
  return wasDrawnActive ? TRUE : FALSE;
}
