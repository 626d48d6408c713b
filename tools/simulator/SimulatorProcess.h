// Starts the platform simulator on a free loopback port for a test or a benchmark, and stops it
// again. The simulator also ends by itself when the process that started it goes away.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tqsim {

class SimulatorProcess {
 public:
  SimulatorProcess() = default;
  ~SimulatorProcess() { stop(); }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  // Writes the data file into `folder`, starts the program and waits for its port; an empty
  // result on success, else what failed.
  std::string start(const std::string& program, const std::string& folder, const std::string& dataText) {
    std::string dataPath = folder + "/tqsim-data.txt";
    std::ofstream(dataPath) << dataText;
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return "cannot make pipes";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string programText = program;
    char dataOption[] = "--data", portOption[] = "--port", anyPort[] = "0", watch[] = "--watch-stdin";
    char* arguments[] = {programText.data(), dataOption, dataPath.data(), portOption, anyPort, watch, nullptr};
    int spawned = posix_spawn(&pid_, programText.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    stdin_ = input[1];
    if (spawned != 0) {
      pid_ = -1;
      close(output[0]);
      return "cannot start " + program;
    }
    std::string line = readLine(output[0]);
    close(output[0]);
    unsigned port = 0;
    if (std::sscanf(line.c_str(), "tqsim listening on 127.0.0.1:%u", &port) != 1 || port == 0 || port > 65535) {
      stop();
      return "the simulator did not start: " + line;
    }
    port_ = static_cast<unsigned short>(port);
    return {};
  }

  void stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  unsigned short port() const { return port_; }

 private:
  static std::string readLine(int fd) {
    std::string line;
    char c = 0;
    pollfd wait = {fd, POLLIN, 0};
    while (line.size() < 512 && poll(&wait, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  unsigned short port_ = 0;
};

}  // namespace tqsim
