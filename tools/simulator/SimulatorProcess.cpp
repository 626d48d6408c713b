/*
 * Runs the simulator as a child process, with one pipe to its standard input and one from its
 * standard output. start writes the data file, spawns the program with port 0 for both listeners
 * and learns the real ports from the first two lines it prints. The input pipe stays open for as
 * long as the child should run; stop closes it and ends the child.
 */
#include "SimulatorProcess.h"

#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tqsim {

namespace {

// Reads byte by byte so that nothing of the following line is taken from the pipe. Each byte may
// take ten seconds; on a timeout, end of file or 512 characters the text so far is returned.
std::string readLine(int fd) {
  std::string line;
  char c = 0;
  pollfd wait = {fd, POLLIN, 0};
  while (line.size() < 512 && poll(&wait, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

std::string SimulatorProcess::start(const std::string& program, const std::string& folder, const std::string& dataText) {
  std::string dataPath = folder + "/tqsim-data.txt";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the child opens it.
  std::ofstream(dataPath) << dataText;
  int input[2], output[2];
  // Close-on-exec keeps the original ends out of the child; the dup2 copies lose the flag. A child
  // holding the write end of its own input would never see it end.
  if (pipe2(input, O_CLOEXEC) != 0) return "cannot make pipes";
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return "cannot make pipes";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::string programText = program;
  char dataOption[] = "--data", portOption[] = "--port", anyPort[] = "0", videoOption[] = "--video-port",
       anyVideoPort[] = "0", watch[] = "--watch-stdin";
  char* arguments[] = {programText.data(), dataOption, dataPath.data(), portOption, anyPort, videoOption,
                       anyVideoPort, watch, nullptr};
  pid_t child = -1;
  int spawned = posix_spawn(&child, programText.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without closing the parent's copy of output[1], readLine would not see end of file when the
  // child dies early.
  close(input[0]);
  close(output[1]);
  stdin_ = input[1];
  if (spawned != 0) {
    close(output[0]);
    // pid_ is still -1 here, so this only closes the input pipe.
    stop();
    return "cannot start " + program;
  }
  pid_ = child;
  std::string line = readLine(output[0]);
  std::string videoLine = readLine(output[0]);
  close(output[0]);
  unsigned port = 0, videoPort = 0;
  if (std::sscanf(line.c_str(), "tqsim listening on 127.0.0.1:%u", &port) != 1 || port == 0 || port > 65535 ||
      std::sscanf(videoLine.c_str(), "tqsim video relay on 127.0.0.1:%u", &videoPort) != 1 || videoPort == 0 ||
      videoPort > 65535) {
    stop();
    return "the simulator did not start: " + line + " " + videoLine;
  }
  port_ = static_cast<unsigned short>(port);
  videoPort_ = static_cast<unsigned short>(videoPort);
  return {};
}

// waitpid blocks until the child has ended and reaps it. A repeated call does nothing, as both
// fields are then -1.
void SimulatorProcess::stop() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace tqsim
