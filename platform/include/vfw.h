// The capture window of the platform's video capture library: a child window that connects
// to a capture driver (the library "CaptureDriver.dll" gives driver 0), previews its frames at
// a rate on the layer's clock and grabs single frames, which a frame callback receives as
// 24-bit bottom-up DIB rows in the format capGetVideoFormat reports.
#pragma once

#include "windows.h"

#include <cstddef>

// Drives a video capture window entirely through window messages, each wrapped in a macro that
// sends it through AVICapSM. The sends are synchronous, so the answer is the return value and
// records are filled in the caller's memory before the macro returns. A caller creates the window,
// connects a driver, reads the format, sets the frame callback and then previews or grabs frames.
// The numbers start at WM_USER, so they carry these meanings only for a capture window.
#define WM_CAP_START WM_USER
#define WM_CAP_SET_CALLBACK_FRAME (WM_CAP_START + 5)
#define WM_CAP_GET_USER_DATA (WM_CAP_START + 8)
#define WM_CAP_SET_USER_DATA (WM_CAP_START + 9)
#define WM_CAP_DRIVER_CONNECT (WM_CAP_START + 10)
#define WM_CAP_DRIVER_DISCONNECT (WM_CAP_START + 11)
#define WM_CAP_DRIVER_GET_CAPS (WM_CAP_START + 14)
#define WM_CAP_GET_VIDEOFORMAT (WM_CAP_START + 44)
#define WM_CAP_SET_PREVIEW (WM_CAP_START + 50)
#define WM_CAP_SET_PREVIEWRATE (WM_CAP_START + 52)
#define WM_CAP_GET_STATUS (WM_CAP_START + 54)
#define WM_CAP_GRAB_FRAME_NOSTOP (WM_CAP_START + 61)

struct CAPDRIVERCAPS {
  UINT wDeviceIndex;
  BOOL fHasOverlay;
  BOOL fHasDlgVideoSource;
  BOOL fHasDlgVideoFormat;
  BOOL fHasDlgVideoDisplay;
  BOOL fCaptureInitialized;
  BOOL fDriverSuppliesPalettes;
  HANDLE hVideoIn;
  HANDLE hVideoOut;
  HANDLE hVideoExtIn;
  HANDLE hVideoExtOut;
};
typedef CAPDRIVERCAPS* LPCAPDRIVERCAPS;
// Seven 4-byte members end at 28, and 4 bytes of padding bring the first handle to 32; four 8-byte
// handles then end at 64.
static_assert(sizeof(CAPDRIVERCAPS) == 64 && offsetof(CAPDRIVERCAPS, fCaptureInitialized) == 20 &&
              offsetof(CAPDRIVERCAPS, hVideoIn) == 32);

struct CAPSTATUS {
  UINT uiImageWidth;
  UINT uiImageHeight;
  BOOL fLiveWindow;
  BOOL fOverlayWindow;
  BOOL fScale;
  POINT ptScroll;
  BOOL fUsingDefaultPalette;
  BOOL fAudioHardware;
  BOOL fCapFileExists;
  DWORD dwCurrentVideoFrame;
  DWORD dwCurrentVideoFramesDropped;
  DWORD dwCurrentWaveSamples;
  DWORD dwCurrentTimeElapsedMS;
  HPALETTE hPalCurrent;
  BOOL fCapturingNow;
  DWORD dwReturn;
  UINT wNumVideoAllocated;
  UINT wNumAudioAllocated;
};
typedef CAPSTATUS* LPCAPSTATUS;
static_assert(sizeof(CAPSTATUS) == 80 && offsetof(CAPSTATUS, ptScroll) == 20 &&
              offsetof(CAPSTATUS, dwCurrentVideoFrame) == 40 && offsetof(CAPSTATUS, hPalCurrent) == 56 &&
              offsetof(CAPSTATUS, fCapturingNow) == 64);

struct VIDEOHDR {
  LPBYTE lpData;
  DWORD dwBufferLength;
  // The valid part of lpData, which can be smaller than dwBufferLength; a reader of the frame
  // should stop here.
  DWORD dwBytesUsed;
  DWORD dwTimeCaptured;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD_PTR dwReserved[4];
};
typedef VIDEOHDR* LPVIDEOHDR;
// Padding after dwTimeCaptured (16 to 20) puts the pointer-sized dwUser at 24, and more after
// dwFlags puts dwReserved at 40.
static_assert(sizeof(VIDEOHDR) == 72 && offsetof(VIDEOHDR, dwBytesUsed) == 12 && offsetof(VIDEOHDR, dwUser) == 24 &&
              offsetof(VIDEOHDR, dwFlags) == 32);

#define VHDR_DONE 0x00000001

typedef LRESULT(CALLBACK* CAPVIDEOCALLBACK)(HWND hWnd, LPVIDEOHDR lpVHdr);

HWND WINAPI capCreateCaptureWindowA(LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                                    HWND hwndParent, int nID);
#define capCreateCaptureWindow capCreateCaptureWindowA

// The messages in their call forms; each answers FALSE (or 0) when the window is not there.
inline LRESULT AVICapSM(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return IsWindow(hwnd) ? SendMessage(hwnd, message, wParam, lParam) : 0;
}
// The casts also accept a function of another signature without complaint, so fpProc must really
// match CAPVIDEOCALLBACK.
#define capSetCallbackOnFrame(hwnd, fpProc) \
  ((BOOL)AVICapSM(hwnd, WM_CAP_SET_CALLBACK_FRAME, 0, (LPARAM)(CAPVIDEOCALLBACK)(fpProc)))
// Left as an LRESULT, unlike its neighbours: a cast to BOOL would cut a stored 64-bit pointer to
// 32 bits.
#define capGetUserData(hwnd) (AVICapSM(hwnd, WM_CAP_GET_USER_DATA, 0, 0))
#define capSetUserData(hwnd, lUser) ((BOOL)AVICapSM(hwnd, WM_CAP_SET_USER_DATA, 0, (LPARAM)(lUser)))
#define capDriverConnect(hwnd, i) ((BOOL)AVICapSM(hwnd, WM_CAP_DRIVER_CONNECT, (WPARAM)(i), 0))
#define capDriverDisconnect(hwnd) ((BOOL)AVICapSM(hwnd, WM_CAP_DRIVER_DISCONNECT, 0, 0))
#define capDriverGetCaps(hwnd, s, wSize) ((BOOL)AVICapSM(hwnd, WM_CAP_DRIVER_GET_CAPS, (WPARAM)(wSize), (LPARAM)(s)))
#define capGetVideoFormat(hwnd, s, wSize) ((DWORD)AVICapSM(hwnd, WM_CAP_GET_VIDEOFORMAT, (WPARAM)(wSize), (LPARAM)(s)))
// The same message with no buffer asks only for the size, so a caller can allocate that many bytes
// and then call capGetVideoFormat.
#define capGetVideoFormatSize(hwnd) ((DWORD)AVICapSM(hwnd, WM_CAP_GET_VIDEOFORMAT, 0, 0))
#define capPreview(hwnd, f) ((BOOL)AVICapSM(hwnd, WM_CAP_SET_PREVIEW, (WPARAM)(BOOL)(f), 0))
// wMS is the time between frames, not a frame count: 100 asks for 10 frames a second.
#define capPreviewRate(hwnd, wMS) ((BOOL)AVICapSM(hwnd, WM_CAP_SET_PREVIEWRATE, (WPARAM)(wMS), 0))
#define capGetStatus(hwnd, s, wSize) ((BOOL)AVICapSM(hwnd, WM_CAP_GET_STATUS, (WPARAM)(wSize), (LPARAM)(s)))
#define capGrabFrameNoStop(hwnd) ((BOOL)AVICapSM(hwnd, WM_CAP_GRAB_FRAME_NOSTOP, 0, 0))
