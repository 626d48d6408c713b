// A second video chat user for the two-process test: logs in to the relay as one user, enters a
// room, sends its camera (the test pattern) and voice, opens the other user's video and voice
// and counts that user's test-pattern frames and voice blocks. Once it has seen three whole
// frames and one voice block of the other user it writes "seen" on a line of its own. It runs
// until its standard input ends, then exits 0 when it had seen them and nothing else from that
// user, 1 when it saw too little, 2 on a bad frame or a failed step.
//   anychat_peer PORT OWN_ID OTHER_ID ROOM
#include <windows.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AnyChatScript.h"
#include "BRAnyChatCore.h"
#include "CaptureDriverScript.h"

namespace {

DWORD g_other = 0;
std::atomic<int> g_frames{0};
std::atomic<int> g_voice{0};
std::atomic<bool> g_bad{false};

void CALLBACK onVideo(DWORD userId, LPVOID bits, DWORD length, BITMAPINFOHEADER header, LPVOID) {
  if (userId != g_other) return;
  if (anychat::script::IsTestPatternOf(userId, bits, length, header)) {
    ++g_frames;
  } else {
    g_bad = true;
  }
}

void CALLBACK onAudio(DWORD userId, LPVOID, DWORD length, LPVOID) {
  if (userId == g_other && length > 0) ++g_voice;
}

bool stdinEnded() {
  pollfd wait = {STDIN_FILENO, POLLIN, 0};
  if (poll(&wait, 1, 0) != 1) return false;
  char ignored[64];
  return read(STDIN_FILENO, ignored, sizeof(ignored)) <= 0;
}

void openOther() {
  BRAC_UserCameraControl(g_other, 1);
  BRAC_UserSpeakControl(g_other, 1);
}

// The next step after a notice; false when a step failed.
bool onNotice(const MSG& msg, DWORD own, DWORD room) {
  switch (msg.message) {
    case WM_BRAC_CONNECT: return msg.wParam == 1 && BRAC_Login(std::to_string(own).c_str(), "", 0) == BRAC_SUCCESS;
    case WM_BRAC_LOGINSYSTEM:
      return msg.lParam == 0 && msg.wParam == own && BRAC_EnterRoom(room, nullptr, 0) == BRAC_SUCCESS;
    case WM_BRAC_ENTERROOM:
      return msg.lParam == 0 && BRAC_UserCameraControl(own, 1) == BRAC_SUCCESS &&
             BRAC_UserSpeakControl(own, 1) == BRAC_SUCCESS;
    case WM_BRAC_ONLINEUSER: {
      DWORD users[16] = {};
      DWORD count = 16;
      if (BRAC_GetOnlineUser(users, count) != BRAC_SUCCESS) return false;
      for (DWORD i = 0; i < count; ++i)
        if (users[i] == g_other) openOther();
      return true;
    }
    case WM_BRAC_USERATROOM:
      if (msg.wParam == g_other && msg.lParam != 0) openOther();
      return true;
    case WM_BRAC_LINKCLOSE: return false;
    default: return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: anychat_peer PORT OWN_ID OTHER_ID ROOM\n");
    return 2;
  }
  const auto port = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const auto own = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  g_other = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  const auto room = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10));
  CaptureDriverScriptNoDevice();
  HWND window = CreateWindowExA(0, "STATIC", "peer", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!window || BRAC_InitSDK(window, BRAC_FUNC_ALL) != BRAC_SUCCESS ||
      BRAC_SetVideoDataCallBack(BRAC_PIX_FMT_RGB24, onVideo, nullptr) != BRAC_SUCCESS ||
      BRAC_SetAudioDataCallBack(onAudio, nullptr) != BRAC_SUCCESS || BRAC_Connect("127.0.0.1", port) != BRAC_SUCCESS) {
    std::fprintf(stderr, "anychat_peer: cannot start the SDK\n");
    return 2;
  }
  bool failed = false;
  bool told = false;
  while (!failed && !stdinEnded()) {
    if (!told && g_frames >= 3 && g_voice >= 1) {
      std::printf("seen\n");
      std::fflush(stdout);
      told = true;
    }
    MSG msg;
    while (!failed && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == window && !onNotice(msg, own, room)) {
        std::fprintf(stderr, "anychat_peer: notice %u (%u, %d) stopped it\n", msg.message,
                     static_cast<unsigned>(msg.wParam), static_cast<int>(msg.lParam));
        failed = true;
      }
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  BRAC_Logout();
  DestroyWindow(window);
  std::fprintf(stderr, "anychat_peer: %d frames, %d voice blocks of user %u\n", g_frames.load(), g_voice.load(),
               g_other);
  if (failed || g_bad) return 2;
  return g_frames >= 3 && g_voice >= 1 ? 0 : 1;
}
