// For tests only: calls of the capture driver library that make it answer from a script
// instead of the machine's cameras, until the next script call. Nothing but a test calls them.
#pragma once

#include <windows.h>

extern "C" {

// Device 0 is not there.
void CaptureDriverScriptNoDevice();
// Device 0 opens with a format of `width` x `height` but gives no frames.
void CaptureDriverScriptCannotCapture(LONG width, LONG height);
// Device 0 gives the same still at every grab: `size` bytes reported as a 24-bit frame of
// `width` x `height` (a test may give a size that does not fit the format).
void CaptureDriverScriptStill(LONG width, LONG height, const BYTE* bits, DWORD size);
// Device 0 is the camera at `devicePath`, read as the machine's cameras are.
void CaptureDriverScriptCamera(const char* devicePath);

}
