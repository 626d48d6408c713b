// What the video SDK reads from the relay: the SDK connects to a server of the harness on
// loopback. The SDK logs in as user 1234 as soon as it is connected, enters room 12007 once
// logged in, and opens the video and voice of every user it hears of. The input after its
// first byte is cut into turns ("\n--\n"): the first is sent once the login request has come,
// the second once the room request has come (or the SDK has been silent for 50 ms), the rest
// 20 ms later (time for the SDK's user to open the users it heard of); then the server closes
// its sending side. The first byte is where the first
// turn is cut in two writes. The callbacks read every byte they are handed.
#include <windows.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BRAnyChatCore.h"
#include "fuzz_support.h"
#include "relay/AnyChatRelay.h"

namespace {

std::atomic<unsigned> g_seen{0};

void CALLBACK onVideo(DWORD, LPVOID bits, DWORD length, BITMAPINFOHEADER, LPVOID) {
  unsigned seen = 0;
  for (DWORD i = 0; i < length; ++i) seen += static_cast<const BYTE*>(bits)[i];
  g_seen += seen;
}

void CALLBACK onAudio(DWORD, LPVOID samples, DWORD length, LPVOID) {
  unsigned seen = 0;
  for (DWORD i = 0; i < length; ++i) seen += static_cast<const BYTE*>(samples)[i];
  g_seen += seen;
}

void open(DWORD userId) {
  BRAC_UserCameraControl(userId, 1);
  BRAC_UserSpeakControl(userId, 1);
}

// The SDK's next step after a notice; true once the connection has ended.
bool answer(const MSG& msg) {
  switch (msg.message) {
    case WM_BRAC_CONNECT:
      if (msg.wParam == 0) return true;
      BRAC_Login("1234", "", 0);
      return false;
    case WM_BRAC_LOGINSYSTEM:
      if (msg.lParam == 0) BRAC_EnterRoom(12007, nullptr, 0);
      return false;
    case WM_BRAC_ONLINEUSER: {
      DWORD users[256];
      DWORD count = 256;
      if (BRAC_GetOnlineUser(users, count) == BRAC_SUCCESS)
        for (DWORD i = 0; i < count; ++i) open(users[i]);
      return false;
    }
    case WM_BRAC_USERATROOM:
      if (msg.lParam != 0) open(static_cast<DWORD>(msg.wParam));
      return false;
    case WM_BRAC_LINKCLOSE: return true;
    default: return false;
  }
}

struct NoticeWindow {
  NoticeWindow()
      : handle(CreateWindowExA(0, "STATIC", "notices", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)) {}
  ~NoticeWindow() { DestroyWindow(handle); }
  HWND handle;
};

struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port = ntohs(address.sin_port);
  }
  ~Listener() { close(fd); }
  int fd = -1;
  uint16_t port = 0;
};

void sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

// The server's side of one connection, served from the harness's own loop.
class Server {
 public:
  Server(std::vector<std::string> turns, size_t cut) : turns_(std::move(turns)), cut_(cut) {}
  ~Server() {
    if (fd_ >= 0) close(fd_);
  }

  void serve(int listener) {
    if (fd_ < 0) {
      pollfd wait = {listener, POLLIN, 0};
      if (poll(&wait, 1, 0) == 1) fd_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      lastHeard_ = std::chrono::steady_clock::now();
      return;
    }
    uint8_t buffer[4096];
    ssize_t received = 0;
    while ((received = recv(fd_, buffer, sizeof(buffer), 0)) > 0) {
      requests_.append(buffer, static_cast<size_t>(received));
      anychat::relay::Message message;
      const char* bad = nullptr;
      while (requests_.next(message, bad) == anychat::relay::Reader::Next::Message) ++heard_;
      lastHeard_ = std::chrono::steady_clock::now();
    }
    const auto now = std::chrono::steady_clock::now();
    if (next_ == 0 && heard_ >= 1) sendTurn(true);
    if (next_ == 1 && (heard_ >= 2 || now - lastHeard_ > std::chrono::milliseconds(50))) {
      sendTurn(false);
      secondSent_ = now;
    }
    if (next_ >= 2 && now - secondSent_ > std::chrono::milliseconds(20)) {
      while (next_ < turns_.size()) sendTurn(false);
    }
    if (next_ >= turns_.size() && !shut_) {
      shutdown(fd_, SHUT_WR);
      shut_ = true;
    }
  }

 private:
  void sendTurn(bool cutInTwo) {
    if (next_ >= turns_.size()) return;
    std::string_view turn = turns_[next_++];
    size_t cut = cutInTwo ? std::min(cut_, turn.size()) : 0;
    sendAll(fd_, turn.substr(0, cut));
    sendAll(fd_, turn.substr(cut));
  }

  std::vector<std::string> turns_;
  size_t cut_;
  int fd_ = -1;
  anychat::relay::Reader requests_;
  size_t heard_ = 0;
  size_t next_ = 0;
  bool shut_ = false;
  std::chrono::steady_clock::time_point lastHeard_;
  std::chrono::steady_clock::time_point secondSent_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  NoticeWindow window;
  static Listener listener;
  if (!window.handle) std::abort();
  fuzz::Input in(data, size);
  const uint8_t cutByte = in.Byte();
  const std::string_view stream = in.Rest();
  Server server(fuzz::Pieces(stream), stream.size() * cutByte / 256);

  BRAC_InitSDK(window.handle, BRAC_FUNC_ALL);
  BRAC_SetVideoDataCallBack(BRAC_PIX_FMT_RGB24, onVideo, nullptr);
  BRAC_SetAudioDataCallBack(onAudio, nullptr);
  bool ended = BRAC_Connect("127.0.0.1", listener.port) != BRAC_SUCCESS;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (!ended && PeekMessageA(&msg, window.handle, WM_BRAC_BASE, WM_BRAC_BASE + 16, PM_REMOVE)) ended = answer(msg);
    server.serve(listener.fd);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
  BRAC_Logout();
  return 0;
}
