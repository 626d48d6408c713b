// The capture window: connects to a capture driver library loaded by name, previews its
// frames on a timer of the layer's clock, grabs single frames and paints the latest frame at
// its own size from the top left corner. Every frame is checked against the size its format
// gives before it is copied.
#include <vfw.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pf/capture_driver.h"

namespace {

constexpr char kClassName[] = "CaptureWindow";
constexpr UINT_PTR kPreviewTimer = 1;
// About 15 frames a second.
constexpr UINT kDefaultPreviewRateMs = 66;
// Used for a single grab on request; preview ticks pass 0 instead so that they do not hold up the
// window's thread.
constexpr DWORD kGrabWaitMs = 2000;
// Also keeps the frame size within a DWORD: 4096 * 3 * 4096 is about 50 million bytes.
constexpr LONG kMaxFrameSide = 4096;

// An open driver: the library, the calls taken from it and the device it opened. The calls are
// valid only while the library stays loaded, so the three are filled and released together.
struct Driver {
  HMODULE library = nullptr;
  CaptureDriverGrabProc grab = nullptr;
  CaptureDriverCloseProc close = nullptr;
  void* device = nullptr;
  UINT index = 0;
  CaptureDriverFormat format{};
};

// The state of one window, created at WM_NCCREATE, kept in the window's extra bytes and deleted at
// WM_NCDESTROY. A running preview implies a connection, because disconnect stops it first. The
// preview rate, the callback and the user data outlive a disconnect; the frame does not.
struct CaptureWindow {
  Driver driver;
  bool connected = false;
  bool previewing = false;
  UINT previewRateMs = kDefaultPreviewRateMs;
  CAPVIDEOCALLBACK onFrame = nullptr;
  LRESULT userData = 0;
  BITMAPINFOHEADER frameFormat{};
  std::vector<BYTE> frame;  // the latest frame; empty until one came
  DWORD connectedAt = 0;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, since the extra bytes start as zero and are
// zeroed again at the end.
CaptureWindow* stateOf(HWND hwnd) { return reinterpret_cast<CaptureWindow*>(GetWindowLongPtr(hwnd, 0)); }

// Rows of a DIB are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
DWORD rowBytes(LONG width) { return (static_cast<DWORD>(width) * 3 + 3) & ~3u; }

bool formatUsable(const CaptureDriverFormat& format) {
  // The casts and products elsewhere rely on these limits; a negative height, which would mean
  // rows from the top down, is refused too.
  return format.bitCount == 24 && format.width > 0 && format.height > 0 && format.width <= kMaxFrameSide &&
         format.height <= kMaxFrameSide;
}

DWORD frameBytes(const CaptureDriverFormat& format) { return rowBytes(format.width) * static_cast<DWORD>(format.height); }

void closeDriver(Driver& driver) {
  // The device goes first, because its close call lives in the library freed next. Either may be
  // missing, so a half opened driver can be passed here as well.
  if (driver.device) driver.close(driver.device);
  if (driver.library) FreeLibrary(driver.library);
  driver = Driver{};
}

// Loads the driver library and opens device `index`; false (nothing kept) when the library,
// its calls or the device are missing, or the device's format is not one frames can be kept in.
bool openDriver(Driver& driver, UINT index) {
  pf::CaptureDriverCalls calls = pf::LoadCaptureDriver();
  if (!calls.library) return false;
  driver.library = calls.library;
  driver.grab = calls.grab;
  driver.close = calls.close;
  driver.device = calls.open(index, &driver.format);
  driver.index = index;
  // A device that opened with an unusable format falls through to closeDriver, which releases both
  // the device and the library.
  if (driver.device && formatUsable(driver.format)) return true;
  closeDriver(driver);
  return false;
}

void stopPreview(HWND hwnd, CaptureWindow& w) {
  if (w.previewing) KillTimer(hwnd, kPreviewTimer);
  w.previewing = false;
}

void disconnect(HWND hwnd, CaptureWindow& w) {
  // The timer stops before the driver closes, so no preview tick is left to grab from a closed
  // device.
  stopPreview(hwnd, w);
  closeDriver(w.driver);
  w.connected = false;
  w.frame.clear();
  InvalidateRect(hwnd, nullptr, TRUE);
}

BOOL connect(HWND hwnd, CaptureWindow& w, UINT index) {
  // The old connection is given up before the new one is tried, so a failed connect leaves the
  // window disconnected.
  if (w.connected) disconnect(hwnd, w);
  if (!openDriver(w.driver, index)) return FALSE;
  w.connected = true;
  w.connectedAt = GetTickCount();
  const CaptureDriverFormat& f = w.driver.format;
  // The positive height means that rows run from the bottom up, which the frames must follow to be
  // painted upright.
  w.frameFormat = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), f.width, f.height, 1, 24, BI_RGB, frameBytes(f), 0, 0, 0, 0};
  return TRUE;
}

// A device can be connected and still not be ready to deliver frames.
bool canCapture(const CaptureWindow& w) { return w.connected && w.driver.format.captureReady; }

// Takes one frame from the driver into the window, tells the frame callback and repaints;
// false when none came or it was not the size of the format.
bool takeFrame(HWND hwnd, CaptureWindow& w, DWORD waitMs) {
  const BYTE* bits = nullptr;
  DWORD size = 0;
  if (!w.driver.grab(w.driver.device, waitMs, &bits, &size)) return false;
  // The copy below reads `size` bytes and painting reads the size the format gives, so the two
  // must be equal.
  if (!bits || size != frameBytes(w.driver.format)) return false;
  w.frame.assign(bits, bits + size);
  if (w.onFrame) {
    VIDEOHDR header{};
    // The callback gets the window's own buffer, so its changes to the pixels show in the next
    // paint. The pointer holds until the next frame or a disconnect.
    header.lpData = w.frame.data();
    header.dwBufferLength = size;
    header.dwBytesUsed = size;
    header.dwTimeCaptured = GetTickCount() - w.connectedAt;
    header.dwFlags = VHDR_DONE;
    w.onFrame(hwnd, &header);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

BOOL setPreview(HWND hwnd, CaptureWindow& w, bool on) {
  // Switching off succeeds even when nothing runs or no driver is connected.
  if (!on) {
    stopPreview(hwnd, w);
    return TRUE;
  }
  if (!canCapture(w)) return FALSE;
  // Setting a timer with the same number replaces the running one, so switching on twice leaves a
  // single timer.
  w.previewing = SetTimer(hwnd, kPreviewTimer, w.previewRateMs, nullptr) != 0;
  return w.previewing;
}

BOOL setPreviewRate(HWND hwnd, CaptureWindow& w, UINT ms) {
  w.previewRateMs = ms;
  // Restarts a running preview with the new interval; otherwise the rate is just kept for the next
  // start.
  if (w.previewing) SetTimer(hwnd, kPreviewTimer, ms, nullptr);
  return TRUE;
}

BOOL copyCaps(const CaptureWindow& w, WPARAM size, LPARAM out) {
  if (!w.connected || !out) return FALSE;
  CAPDRIVERCAPS caps{};
  caps.wDeviceIndex = w.driver.index;
  caps.fCaptureInitialized = w.driver.format.captureReady;
  // Copies no more than the caller's size, so a smaller structure receives the first fields and
  // nothing is written past it.
  memcpy(reinterpret_cast<void*>(out), &caps, std::min<size_t>(size, sizeof(caps)));
  return TRUE;
}

BOOL copyStatus(const CaptureWindow& w, WPARAM size, LPARAM out) {
  if (!w.connected || !out) return FALSE;
  CAPSTATUS status{};
  status.uiImageWidth = static_cast<UINT>(w.driver.format.width);
  status.uiImageHeight = static_cast<UINT>(w.driver.format.height);
  status.fLiveWindow = w.previewing;
  status.dwCurrentTimeElapsedMS = GetTickCount() - w.connectedAt;
  memcpy(reinterpret_cast<void*>(out), &status, std::min<size_t>(size, sizeof(status)));
  return TRUE;
}

// The format's size in bytes, with as much of it copied as `size` holds.
DWORD copyVideoFormat(const CaptureWindow& w, WPARAM size, LPARAM out) {
  if (!w.connected) return 0;
  // With a null `out` nothing is copied and the size is still returned, so a caller can ask for it
  // before providing a buffer.
  if (out) memcpy(reinterpret_cast<void*>(out), &w.frameFormat, std::min<size_t>(size, sizeof(w.frameFormat)));
  return sizeof(w.frameFormat);
}

void paint(HWND hwnd, const CaptureWindow& w) {
  PAINTSTRUCT ps;
  // BeginPaint is needed even without a frame: it marks the window as painted, and otherwise
  // WM_PAINT would keep coming.
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
  // A frame always matches frameFormat, because connecting anew goes through disconnect, which
  // empties it.
  if (!w.frame.empty()) {
    BITMAPINFO info{};
    info.bmiHeader = w.frameFormat;
    SetDIBitsToDevice(hdc, 0, 0, static_cast<DWORD>(w.frameFormat.biWidth), static_cast<DWORD>(w.frameFormat.biHeight), 0,
                      0, 0, static_cast<UINT>(w.frameFormat.biHeight), w.frame.data(), &info, DIB_RGB_COLORS);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK captureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new CaptureWindow));
  CaptureWindow* w = stateOf(hwnd);
  // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when there is no state
  // yet.
  if (!w) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CAP_DRIVER_CONNECT: return connect(hwnd, *w, static_cast<UINT>(wParam));
    case WM_CAP_DRIVER_DISCONNECT: {
      const bool was = w->connected;
      disconnect(hwnd, *w);
      // The answer is whether there was a connection to end, so it is read before disconnect
      // clears it.
      return was;
    }
    case WM_CAP_DRIVER_GET_CAPS: return copyCaps(*w, wParam, lParam);
    case WM_CAP_GET_STATUS: return copyStatus(*w, wParam, lParam);
    case WM_CAP_GET_VIDEOFORMAT: return copyVideoFormat(*w, wParam, lParam);
    case WM_CAP_SET_PREVIEW: return setPreview(hwnd, *w, wParam != 0);
    case WM_CAP_SET_PREVIEWRATE: return setPreviewRate(hwnd, *w, static_cast<UINT>(wParam));
    case WM_CAP_GRAB_FRAME_NOSTOP: return canCapture(*w) && takeFrame(hwnd, *w, kGrabWaitMs);
    case WM_CAP_SET_CALLBACK_FRAME: w->onFrame = reinterpret_cast<CAPVIDEOCALLBACK>(lParam); return TRUE;
    case WM_CAP_SET_USER_DATA: w->userData = lParam; return TRUE;
    case WM_CAP_GET_USER_DATA: return w->userData;
    case WM_TIMER:
      if (wParam != kPreviewTimer) break;
      // A tick already in the queue can arrive after KillTimer, so the flag is checked again.
      if (w->previewing) takeFrame(hwnd, *w, 0);
      return 0;
    // Erasing is reported as done because paint fills the whole client area itself, which avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, *w); return 0;
    case WM_NCDESTROY:
      // Timer, device and library are released here, so a window destroyed while connected leaves
      // nothing open.
      disconnect(hwnd, *w);
      delete w;
      SetWindowLongPtr(hwnd, 0, 0);
      break;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

bool registerCaptureClass() {
  WNDCLASS wc{};
  // A global class can be used from any module in the process, so the window is created without a
  // module handle.
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = captureProc;
  // Room for the state pointer at offset 0, where stateOf reads it.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  return RegisterClass(&wc) != 0;
}

}  // namespace

HWND WINAPI capCreateCaptureWindowA(LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                                    HWND hwndParent, int nID) {
  // The class is registered once, on the first call, and the result is kept: if that fails, every
  // later call returns null as well.
  static const bool registered = registerCaptureClass();
  if (!registered) return nullptr;
  return CreateWindowEx(0, kClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hwndParent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID)), nullptr, nullptr);
}
