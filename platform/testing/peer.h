// The test peer: a second process with one window, started by tests (tq_peer beside the
// test program) and stopped by them.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tq_peer {

inline constexpr const char* kClassName = "TqPeer";

// Messages the peer's window answers (sent unless said otherwise):
inline constexpr UINT kAskBack = WM_APP + 1;    // sends kAnswer(0, lParam) to (HWND)wParam, returns 2 × its answer
inline constexpr UINT kAnswer = WM_APP + 2;     // what the peer sends back inside kAskBack
inline constexpr UINT kPostBack = WM_APP + 3;   // posts kPosted(0, lParam) to (HWND)wParam
inline constexpr UINT kPosted = WM_APP + 4;
inline constexpr UINT kQuit = WM_APP + 5;       // ends the peer's loop, returns its process id
inline constexpr UINT kSender = WM_APP + 6;     // returns PlatformGetMessageSenderProcessId()
inline constexpr UINT kDie = WM_APP + 7;        // the process exits at once with code lParam
inline constexpr UINT kPing = WM_APP + 8;       // posted: posts kPong(0, lParam + 1) to (HWND)wParam
inline constexpr UINT kPong = WM_APP + 9;
inline constexpr UINT kPingSender = WM_APP + 10;  // posted: posts kPong(0, sender's process id) back
inline constexpr UINT kReadClipboard = WM_APP + 11;  // returns the length of the clipboard's text, -1 when closed to it
inline constexpr UINT kWriteClipboard = WM_APP + 12;  // puts kPeerText on the clipboard
inline constexpr UINT kRegisterHotKey = WM_APP + 13;  // RegisterHotKey(own window, 1, wParam, lParam)
// Returns fnv1a of the clipboard bitmap's pixels (0 when there is none) and puts the picture
// back mirrored left to right.
inline constexpr UINT kMirrorClipboardBitmap = WM_APP + 14;
inline constexpr UINT kSlowEcho = WM_APP + 15;  // sleeps lParam milliseconds, then returns wParam
inline constexpr const char* kPeerText = "text from the peer";
// WM_COPYDATA returns the FNV-1a hash of the bytes and, unless dwData is kNoEcho, first
// sends the bytes reversed to (HWND)wParam with dwData + 1.
inline constexpr ULONG_PTR kNoEcho = 0x7E57;

inline uint32_t fnv1a(const void* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const BYTE*>(data)[i]) * 16777619u;
  return hash;
}

// A bitmap's pixels as 32-bit values, rows top first; empty when it cannot be read.
struct Pixels {
  LONG width = 0;
  LONG height = 0;
  std::vector<DWORD> values;
};
inline Pixels pixelsOf(HBITMAP bitmap) {
  Pixels p;
  BITMAP info{};
  if (!GetObject(bitmap, sizeof(info), &info)) return p;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> values(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), values.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines != info.bmHeight) return p;
  return Pixels{info.bmWidth, info.bmHeight, std::move(values)};
}

class Peer {
 public:
  explicit Peer(const std::string& title = "peer") {
    std::string exe = programFolder() + "/tq_peer";
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {exe.data(), const_cast<char*>(title.c_str()), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[64] = {};
    if (f && std::fgets(line, sizeof(line), f)) hwnd_ = reinterpret_cast<HWND>(std::strtol(line, nullptr, 10));
    if (f) std::fclose(f);
  }
  ~Peer() {
    if (pid_ && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  HWND hwnd() const { return hwnd_; }
  pid_t pid() const { return pid_; }
  // Waits for the process to end; its exit code, or -1 when it did not exit normally.
  int wait() {
    int status = 0;
    if (!pid_ || waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::string programFolder() {
    char path[4096] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string s(path, n > 0 ? static_cast<size_t>(n) : 0);
    return s.substr(0, s.rfind('/'));
  }

  pid_t pid_ = 0;
  HWND hwnd_ = nullptr;
  bool reaped_ = false;
};

}  // namespace tq_peer
