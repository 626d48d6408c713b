// The second user of two-process tests: bin/anychat_peer (peer/anychat_peer.cpp) started with
// its arguments (relay port, own user ID, the other user's ID, room), running until its
// standard input is closed. Targets get the program's path by linking AnyChatPeer.
#pragma once

#include "child_process.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace anychat::testing {

class PeerProcess {
 public:
  // False when it cannot be started.
  bool start(const std::vector<std::string>& arguments) { return child_.Start(ANYCHAT_PEER_PROGRAM, arguments, true); }
  // Whether it wrote `line` on a line of its own within `limitMs`.
  bool says(const std::string& line, int limitMs) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    pollfd wait = {child_.Output(), POLLIN, 0};
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline && poll(&wait, 1, 100) >= 0) {
      if (!(wait.revents & (POLLIN | POLLHUP))) continue;
      if (read(child_.Output(), &c, 1) != 1) return false;
      if (c != '\n') {
        got += c;
      } else if (got == line) {
        return true;
      } else {
        got.clear();
      }
    }
    return false;
  }
  // Closes its input and waits for it (killed after 20 s); its exit code, or -1.
  int finish() { return tq::ExitCodeOf(child_.Finish()); }

 private:
  tq::InputPipedChild child_;
};

}  // namespace anychat::testing
