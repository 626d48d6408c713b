// What Pictura's tests share: the modules that hold the test pictures, a shown window whose
// surface the engine draws into, pixel reads of windows and canvases, and the engine's record.
#pragma once

#include "FlatdrawRecorder.h"

#include <afxwin.h>
#include <canvas.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int PicturaProbeAnchor();

namespace pictura_test {

inline constexpr COLORREF kBackground = RGB(100, 100, 100);
inline constexpr COLORREF kKey = RGB(255, 0, 255);

inline HINSTANCE programModule() { return reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr)); }

inline HINSTANCE probeModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(reinterpret_cast<uintptr_t>(&PicturaProbeAnchor)), &module);
  return reinterpret_cast<HINSTANCE>(module);
}

// The red, green and blue of every pixel.
inline std::vector<uint32_t> colours(const tq::Canvas& canvas) {
  std::vector<uint32_t> out(canvas.bits, canvas.bits + canvas.width * canvas.height);
  for (uint32_t& p : out) p &= 0xFFFFFF;
  return out;
}

inline uint32_t bgr(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

inline void fill(HDC dc, int width, int height, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

// A shown top-level window with its MFC object.
class TestWindow {
 public:
  TestWindow(int width, int height) : width_(width), height_(height) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PicturaTestWindow";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "PicturaTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                nullptr, nullptr, nullptr);
    wnd_.Attach(hwnd);
    clear();
  }
  ~TestWindow() {
    HWND hwnd = wnd_.Detach();
    DestroyWindow(hwnd);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  CWnd* wnd() { return &wnd_; }
  void clear() {
    HDC dc = GetDC(wnd_.m_hWnd);
    fill(dc, width_, height_, kBackground);
    ReleaseDC(wnd_.m_hWnd, dc);
  }
  // Runs the drawing with the window's DC.
  template <class Draw>
  void draw(Draw&& drawing) {
    CClientDC dc(&wnd_);
    drawing(&dc);
  }
  std::vector<uint32_t> pixels() {
    tq::Canvas canvas(width_, height_);
    HDC dc = GetDC(wnd_.m_hWnd);
    BitBlt(canvas.dc, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
    ReleaseDC(wnd_.m_hWnd, dc);
    return colours(canvas);
  }

 private:
  CWnd wnd_;
  int width_;
  int height_;
};

// The engine's record, when the engine is loaded (this program lies beside it).
class EngineRecord {
 public:
  EngineRecord() {
    module_ = LoadLibraryA("Flatdraw.dll");
    if (!module_) return;
    record_ = reinterpret_cast<PFN_FLATDRAW_RECORD_CALLS>(GetProcAddress(module_, "FlatdrawRecordCalls"));
    take_ = reinterpret_cast<PFN_FLATDRAW_TAKE_CALLS>(GetProcAddress(module_, "FlatdrawTakeCalls"));
    if (record_) record_(true);
  }
  ~EngineRecord() {
    if (record_) record_(false);
    if (module_) FreeLibrary(module_);
  }
  EngineRecord(const EngineRecord&) = delete;
  EngineRecord& operator=(const EngineRecord&) = delete;

  bool present() const { return take_ != nullptr; }
  std::vector<std::string> take() {
    std::vector<std::string> calls;
    if (take_) take_(&calls);
    return calls;
  }

 private:
  HMODULE module_ = nullptr;
  PFN_FLATDRAW_RECORD_CALLS record_ = nullptr;
  PFN_FLATDRAW_TAKE_CALLS take_ = nullptr;
};

}  // namespace pictura_test
