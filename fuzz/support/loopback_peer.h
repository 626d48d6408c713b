// The far end of a harness whose bytes arrive over a socket: a server on 127.0.0.1 that
// answers every connection with the current input (in two writes, cut where the harness
// says), closes its sending side, and reads until the client closes. Sending everything at
// once and then the end of the stream means a client that waits for more never waits for ever.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace fuzz {

class LoopbackPeer {
 public:
  // The one peer of the process, serving from its own thread until the process ends.
  static LoopbackPeer& Instance();

  unsigned short Port() const { return m_port; }

  // What the next connections are answered with; `cut` is where the first write ends.
  void Answer(std::string_view bytes, size_t cut);

  // Waits until every accepted connection has ended (a bounded wait).
  void WaitIdle();

 private:
  LoopbackPeer();
  void Run();

  int m_listenFd = -1;
  unsigned short m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_idle;
  std::string m_answer;
  size_t m_cut = 0;
  int m_serving = 0;
};

}  // namespace fuzz
