#pragma once
// Child processes of a test: the test program's folder, and a program started with some
// arguments and extra environment, and waited for or killed.
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

extern char** environ;

namespace tq {

inline std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Starts `program` with `arguments` after its own name and this process's environment plus
// `extraEnvironment` ("NAME=value", winning over inherited ones). Its process id, or -1.
inline pid_t SpawnChild(const std::string& program, const std::vector<std::string>& arguments = {},
                        const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program;
  std::vector<std::string> argumentTexts(arguments);
  std::vector<char*> argv = {path.data()};
  for (std::string& argument : argumentTexts) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return child;
}

// SpawnChild, then waits for the child to end, or kills it after `timeoutSeconds` when that is
// not 0. Its wait status, or -1 when it could not be started or waited for.
inline int RunChild(const std::string& program, const std::vector<std::string>& arguments = {},
                    const std::vector<std::string>& extraEnvironment = {}, int timeoutSeconds = 0) {
  const pid_t child = SpawnChild(program, arguments, extraEnvironment);
  if (child < 0) return -1;
  int status = 0;
  // With a time-out, a child still running then is killed (its status then says SIGKILL).
  for (int waited = 0; timeoutSeconds > 0; waited += 10) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0) return -1;
    if (waited >= timeoutSeconds * 1000) {
      kill(child, SIGKILL);
      break;
    }
    usleep(10 * 1000);
  }
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

// Starts a child, lets it run for `microseconds`, kills it (SIGKILL) and reaps it.
inline void KillChildAfter(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment, useconds_t microseconds) {
  const pid_t child = SpawnChild(program, arguments, extraEnvironment);
  if (child < 0) return;
  usleep(microseconds);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
}

// A child whose standard input is a pipe held here, for a program that runs until its input
// ends: Finish closes the pipe and waits for the child (killing it after `timeoutSeconds`).
// Started with `pipeOutput`, its standard output is a pipe too, read from Output().
class InputPipedChild {
 public:
  InputPipedChild() = default;
  InputPipedChild(const InputPipedChild&) = delete;
  InputPipedChild& operator=(const InputPipedChild&) = delete;
  ~InputPipedChild() {
    Finish();
    if (output_ >= 0) close(output_);
  }

  bool Start(const std::string& program, const std::vector<std::string>& arguments = {}, bool pipeOutput = false) {
    int input[2], output[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0) return false;
    if (pipeOutput && pipe2(output, O_CLOEXEC) != 0) {
      close(input[0]);
      close(input[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    if (pipeOutput) posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string path = program;
    std::vector<std::string> argumentTexts(arguments);
    std::vector<char*> argv = {path.data()};
    for (std::string& argument : argumentTexts) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const bool started = posix_spawn(&child_, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    input_ = input[1];
    if (pipeOutput) {
      close(output[1]);
      output_ = output[0];
    }
    if (!started) child_ = -1;
    return started;
  }
  // The read end of the child's standard output, or -1 when it was not piped.
  int Output() const { return output_; }
  // The child's wait status, or -1 when none was started or it could not be waited for.
  int Finish(int timeoutSeconds = 20) {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (child_ <= 0) return -1;
    int status = -1;
    for (int waited = 0; waitpid(child_, &status, WNOHANG) == 0; waited += 10) {
      if (waited >= timeoutSeconds * 1000) {
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
        break;
      }
      usleep(10 * 1000);
    }
    child_ = -1;
    return status;
  }

 private:
  pid_t child_ = -1;
  int input_ = -1;
  int output_ = -1;
};

inline int ExitCodeOf(int status) { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace tq
