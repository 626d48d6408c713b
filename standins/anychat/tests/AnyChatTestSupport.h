// What the SDK's tests share: a window that collects the SDK's notices, and callbacks that
// record every frame and audio block they are handed.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "BRAnyChatCore.h"

namespace anychat::testing {

struct Notice {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool operator==(const Notice&) const = default;
};

class NoticeWindow {
 public:
  NoticeWindow()
      : window_(CreateWindowExA(0, "STATIC", "notices", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)) {}
  ~NoticeWindow() { DestroyWindow(window_); }
  NoticeWindow(const NoticeWindow&) = delete;
  NoticeWindow& operator=(const NoticeWindow&) = delete;

  HWND handle() const { return window_; }

  // The notices posted so far, taken out of the queue.
  std::vector<Notice> take() {
    collect();
    return std::move(notices_);
  }

  // Collects notices until one of `message` has come (it and those before stay collected); false
  // after `limitMs`.
  bool waitFor(UINT message, DWORD limitMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      collect();
      for (const Notice& notice : notices_)
        if (notice.message == message) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }

 private:
  void collect() {
    MSG msg;
    while (PeekMessageA(&msg, window_, WM_BRAC_BASE, WM_BRAC_BASE + 16, PM_REMOVE))
      notices_.push_back({msg.message, msg.wParam, msg.lParam});
  }

  HWND window_;
  std::vector<Notice> notices_;
};

struct Received {
  DWORD userId = 0;
  std::vector<BYTE> bytes;
  BITMAPINFOHEADER header = {};
  LPVOID userValue = nullptr;
  std::thread::id thread;
};

// Set as the SDK's callbacks with itself as the user value.
class DataRecorder {
 public:
  static void CALLBACK onVideo(DWORD userId, LPVOID bits, DWORD length, BITMAPINFOHEADER header, LPVOID value) {
    auto* self = static_cast<DataRecorder*>(value);
    const auto* bytes = static_cast<const BYTE*>(bits);
    std::lock_guard<std::mutex> hold(self->mutex_);
    self->video_.push_back(
        {userId, std::vector<BYTE>(bytes, bytes + length), header, value, std::this_thread::get_id()});
    self->changed_.notify_all();
  }
  static void CALLBACK onAudio(DWORD userId, LPVOID samples, DWORD length, LPVOID value) {
    auto* self = static_cast<DataRecorder*>(value);
    const auto* bytes = static_cast<const BYTE*>(samples);
    std::lock_guard<std::mutex> hold(self->mutex_);
    self->audio_.push_back({userId, std::vector<BYTE>(bytes, bytes + length), {}, value, std::this_thread::get_id()});
    self->changed_.notify_all();
  }

  void install() {
    BRAC_SetVideoDataCallBack(BRAC_PIX_FMT_RGB24, &DataRecorder::onVideo, this);
    BRAC_SetAudioDataCallBack(&DataRecorder::onAudio, this);
  }

  std::vector<Received> video() {
    std::lock_guard<std::mutex> hold(mutex_);
    return video_;
  }
  std::vector<Received> audio() {
    std::lock_guard<std::mutex> hold(mutex_);
    return audio_;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    video_.clear();
    audio_.clear();
  }
  // Waits until `done` holds over the frames and blocks received; false after `limitMs`.
  template <typename Done>
  bool waitUntil(Done done, DWORD limitMs = 10000) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return done(video_, audio_); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> video_;
  std::vector<Received> audio_;
};

}  // namespace anychat::testing
