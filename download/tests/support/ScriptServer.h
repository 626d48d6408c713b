// A TCP server on 127.0.0.1 for the downloader's tests: every accepted connection is handed,
// one after another, to a script that runs on the server's own thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <condition_variable>

namespace script {

// Lets a script wait until the test allows it to go on.
class Gate {
 public:
  void Open();
  void Wait();

 private:
  std::mutex m_mutex;
  std::condition_variable m_opened;
  bool m_bOpen = false;
};

// Opens the gate when it goes out of scope, so a script cannot outlive a failed test.
class GateOpener {
 public:
  explicit GateOpener(Gate& gate) : m_gate(gate) {}
  ~GateOpener() { m_gate.Open(); }

 private:
  Gate& m_gate;
};

class Connection {
 public:
  explicit Connection(int fd) : m_fd(fd) {}
  // Everything up to and including the blank line ending a request head; empty at the end.
  std::string ReadHead();
  // Exactly n bytes; fewer when the peer closes.
  std::string ReadBytes(size_t n);
  void Send(const std::string& bytes);
  // Whether the peer closed the connection (reads the end of the stream).
  bool PeerClosed();
  // The connection ends with a reset instead of a close once the script returns.
  void ResetOnClose();

 private:
  int m_fd;
  std::string m_pending;  // read beyond what was asked
};

class Server {
 public:
  using Script = std::function<void(Connection&)>;

  // Serves up to nConnections connections, then stops accepting.
  Server(Script script, int nConnections = 1);
  ~Server();

  unsigned short Port() const { return m_port; }
  // Connections accepted so far.
  int Accepted() const;
  // Waits for the scripts to finish.
  void Join();
  // Cuts the connection being served, so a script waiting on it ends.
  void Stop();

 private:
  void Run(int nConnections);

  Script m_script;
  int m_listenFd = -1;
  unsigned short m_port = 0;
  mutable std::mutex m_mutex;
  int m_accepted = 0;
  int m_currentFd = -1;  // the connection a script is serving
  std::thread m_thread;
};

// A loopback port on which nothing listens.
unsigned short UnusedPort();

}  // namespace script
