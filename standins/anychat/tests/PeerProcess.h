// The second user of two-process tests: bin/anychat_peer (peer/anychat_peer.cpp) started with
// its arguments (relay port, own user ID, the other user's ID, room), running until its
// standard input is closed. Targets get the program's path by linking AnyChatPeer.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace anychat::testing {

class PeerProcess {
 public:
  // False when it cannot be started.
  bool start(const std::vector<std::string>& arguments) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0) return false;
    if (pipe2(output, O_CLOEXEC) != 0) {
      close(input[0]);
      close(input[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string program = ANYCHAT_PEER_PROGRAM;
    std::vector<std::string> texts(arguments);
    std::vector<char*> argv = {program.data()};
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    stdin_ = input[1];
    stdout_ = output[0];
    return spawned == 0;
  }
  // Whether it wrote `line` on a line of its own within `limitMs`.
  bool says(const std::string& line, int limitMs) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    pollfd wait = {stdout_, POLLIN, 0};
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline && poll(&wait, 1, 100) >= 0) {
      if (!(wait.revents & (POLLIN | POLLHUP))) continue;
      if (read(stdout_, &c, 1) != 1) return false;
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
  int finish() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ <= 0) return -1;
    int status = 0;
    for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; waited += 10) {
      if (waited > 20000) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(10 * 1000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~PeerProcess() {
    finish();
    if (stdout_ >= 0) close(stdout_);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

}  // namespace anychat::testing
