#pragma once
// A test that fills a disk or needs a read-only one runs again in a mount namespace of its own
// (as root, or as the root of a user namespace of its own otherwise), where a tmpfs of the given
// size is mounted at a folder of its test home; mount and namespace end with the run.
//
//   TEST(Suite, Name) {
//     if (!tq::OnSmallDisk()) return tq::RerunOnSmallDisk(64);
//     const std::filesystem::path disk = tq::SmallDisk();
//     ...
//   }
#include "child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tq {

constexpr char kSmallDiskVariable[] = "TQ_SMALL_DISK";
constexpr char kSmallDiskSizeVariable[] = "TQ_SMALL_DISK_KIB";

inline bool OnSmallDisk() { return std::getenv(kSmallDiskVariable) != nullptr; }

// The folder of the small disk; mounted on the first call of the run.
inline std::filesystem::path SmallDisk() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path path = std::getenv(kSmallDiskVariable);
    const std::string options = std::string("size=") + std::getenv(kSmallDiskSizeVariable) + "k,mode=0777";
    if (mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      ADD_FAILURE() << "cannot mount a tmpfs at " << path << ": " << std::strerror(errno);
    return path;
  }();
  return folder;
}

// The small disk becomes read-only.
inline bool MakeSmallDiskReadOnly() {
  return mount("tmpfs", SmallDisk().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

// Writes a file that takes every block the small disk has left.
inline void FillSmallDisk() {
  const int fd = open((SmallDisk() / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

inline void RerunOnSmallDisk(int kib) {
  if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare(1) to make a mount namespace";
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string testName = std::string(test->test_suite_name()) + "." + test->name();
  const std::filesystem::path folder = std::filesystem::path(std::getenv("TQ_TEST_HOME")) / "disk" / testName;
  std::filesystem::create_directories(folder);
  std::vector<std::string> arguments;
  if (geteuid() != 0) arguments = {"--user", "--map-root-user"};
  for (const char* argument : {"--mount", "--propagation", "private"}) arguments.emplace_back(argument);
  arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  arguments.push_back("--gtest_filter=" + testName);
  // The run starts in the test home: a fixture of the test may remove the current folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::getenv("TQ_TEST_HOME"));
  const int status = RunChild("/usr/bin/unshare", arguments,
                              {std::string(kSmallDiskVariable) + "=" + folder.string(),
                               std::string(kSmallDiskSizeVariable) + "=" + std::to_string(kib)});
  std::error_code ignored;  // the folder may be gone
  std::filesystem::current_path(previous, ignored);
  ASSERT_EQ(ExitCodeOf(status), 0) << "the test failed on its small disk (status " << status << ")";
}

}  // namespace tq
