#pragma once
// Dispatches the calling thread's messages, socket notifications included, until `done` says
// so; false when that has not happened within `limitMs` (a bound for a test that went wrong).
#include <windows.h>

#include <functional>

namespace tq {

inline bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 20000) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      if (done()) return true;
    }
    if (done()) return true;
    if (GetTickCount() - start > limitMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

}  // namespace tq
