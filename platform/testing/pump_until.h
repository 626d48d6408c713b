#pragma once
// Dispatches the calling thread's messages, socket notifications included, until `done` says
// so; false when that has not happened within `limitMs` of real time (a bound for a test that
// went wrong, kept by tests that move the layer's clock).
#include <windows.h>

#include <chrono>
#include <functional>

namespace tq {

inline bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      if (done()) return true;
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

}  // namespace tq
