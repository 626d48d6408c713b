#pragma once
// Child processes of a test: the test program's folder, and a program started with some
// arguments and extra environment and waited for.
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tq {

inline std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Starts `program` with `arguments` after its own name and this process's environment plus
// `extraEnvironment` ("NAME=value", winning over inherited ones), and waits for it to end. Its wait
// status, or -1 when it could not be started or waited for.
inline int RunChild(const std::string& program, const std::vector<std::string>& arguments = {},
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
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

// The exit code of a wait status from RunChild, -1 when the child did not exit normally.
inline int ExitCodeOf(int status) { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace tq
