// The far end of a harness whose bytes arrive over a socket: a server on 127.0.0.1 that
// answers every connection with the pieces of the current input, each after the client has
// sent something (a request, a handshake step) or a short while has passed, the first piece in
// two writes cut where the harness says; then it closes its sending side and reads until the
// client closes, so a client that waits for more never waits for ever.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace fuzz {

class LoopbackPeer {
 public:
  // The one peer of the process, serving from its own thread until the process ends.
  static LoopbackPeer& Instance();

  unsigned short Port() const { return m_port; }

  // What the next connections are answered with; `cut` is where the first write ends.
  void Answer(std::vector<std::string> pieces, size_t cut);

  // Waits until every accepted connection has ended (a bounded wait).
  void WaitIdle();

 private:
  LoopbackPeer();
  void Run();

  int m_listenFd = -1;
  unsigned short m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_idle;
  std::vector<std::string> m_pieces;
  size_t m_cut = 0;
  int m_serving = 0;
};

}  // namespace fuzz
