// Every test program runs with its own registry, key file and runtime folder in a fresh
// temporary folder, so tests never touch the user's settings and never see each other.
// Processes a test starts inherit the same folders; a test program started by another one (a
// second process of a cross-process test) keeps its parent's folders and leaves them in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string makeTestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tqtest.XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (const char* inherited = std::getenv("TQ_TEST_HOME"); inherited && *inherited) return RUN_ALL_TESTS();
  std::string home = makeTestHome();
  if (home.empty()) {
    std::fprintf(stderr, "cannot create a temporary folder for the test\n");
    return 2;
  }
  std::filesystem::create_directories(home + "/config");
  std::filesystem::create_directories(home + "/runtime");
  setenv("TQ_CONFIG_DIR", (home + "/config").c_str(), 1);
  setenv("TQ_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  setenv("TQ_TEST_HOME", home.c_str(), 1);
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
