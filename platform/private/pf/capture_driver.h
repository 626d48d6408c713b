// The calls a video capture driver library exports; the capture window loads the library by
// name when it connects and finds them by these names.
#pragma once

#include <windows.h>

extern "C" {

// What a driver reports of the device it opened.
struct CaptureDriverFormat {
  LONG width;
  LONG height;
  WORD bitCount;       // 24: every frame is bottom-up BGR rows, each padded to 4 bytes
  BOOL captureReady;   // the device gives frames
};

// Opens device `index`; null when there is none.
typedef void* (*CaptureDriverOpenProc)(UINT index, CaptureDriverFormat* format);
// One frame, waiting up to `waitMs` for it (0: only one that is ready). The bytes stay the
// driver's, valid until the next grab or close. FALSE when no frame came.
typedef BOOL (*CaptureDriverGrabProc)(void* device, DWORD waitMs, const BYTE** bits, DWORD* size);
typedef void (*CaptureDriverCloseProc)(void* device);

}

namespace pf {
inline constexpr char kCaptureDriverLibrary[] = "CaptureDriver.dll";
inline constexpr char kCaptureDriverOpen[] = "CaptureDriverOpen";
inline constexpr char kCaptureDriverGrab[] = "CaptureDriverGrab";
inline constexpr char kCaptureDriverClose[] = "CaptureDriverClose";

struct CaptureDriverCalls {
  HMODULE library = nullptr;
  CaptureDriverOpenProc open = nullptr;
  CaptureDriverGrabProc grab = nullptr;
  CaptureDriverCloseProc close = nullptr;
};

// Loads the driver library and finds its calls; all null (the library released again) when
// the library or one of its calls is missing.
inline CaptureDriverCalls LoadCaptureDriver() {
  CaptureDriverCalls calls;
  calls.library = LoadLibraryA(kCaptureDriverLibrary);
  if (!calls.library) return calls;
  auto find = [&](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(calls.library, name)); };
  calls.open = reinterpret_cast<CaptureDriverOpenProc>(find(kCaptureDriverOpen));
  calls.grab = reinterpret_cast<CaptureDriverGrabProc>(find(kCaptureDriverGrab));
  calls.close = reinterpret_cast<CaptureDriverCloseProc>(find(kCaptureDriverClose));
  if (calls.open && calls.grab && calls.close) return calls;
  FreeLibrary(calls.library);
  return CaptureDriverCalls{};
}
}  // namespace pf
