#pragma once
// A test whose files must lie beside the executable (the work directory) runs again in a copy
// of the test program inside a folder of its own, so no two tests share those files. The copy finds the build's libraries through links beside it.
//
//   TEST(Suite, Name) {
//     if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
//     ...
//   }
//
// The folder is named after the test, and the copy after the program, unless names are given
// (as they stand on disk, in UTF-8).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tq {

inline bool InOwnFolder() { return std::getenv("TQ_OWN_FOLDER") != nullptr; }

inline void RerunInOwnFolder(const std::string& folderName = {}, const std::string& programName = {}) {
  namespace fs = std::filesystem;
  const char* home = std::getenv("TQ_TEST_HOME");
  ASSERT_NE(home, nullptr);
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string testName = std::string(test->test_suite_name()) + "." + test->name();
  fs::path program = fs::read_symlink("/proc/self/exe");
  fs::path folder = fs::path(home) / "app" / (folderName.empty() ? testName : folderName);
  fs::path copy = folder / (programName.empty() ? program.filename() : fs::path(programName));
  fs::remove_all(folder);  // a repeated test starts from an empty folder again
  fs::create_directories(folder);
  fs::copy_file(program, copy);
  for (const auto& entry : fs::directory_iterator(program.parent_path())) {
    if (entry.path().extension() != ".so") continue;
    fs::path link = folder / entry.path().filename();
    fs::create_symlink(entry.path(), link);
  }
  std::string filter = "--gtest_filter=" + testName;
  std::string programText = copy.string();
  std::vector<char*> arguments = {programText.data(), filter.data(), nullptr};
  setenv("TQ_OWN_FOLDER", "1", 1);
  pid_t child = 0;
  int spawned = posix_spawn(&child, programText.c_str(), nullptr, nullptr, arguments.data(), environ);
  unsetenv("TQ_OWN_FOLDER");
  ASSERT_EQ(spawned, 0) << "cannot start " << programText;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test failed in its own folder";
}

}  // namespace tq
