/*
 * Checks how system paths in GBK with backslashes map to UTF-8 host paths and back, and how the
 * Windows directory and temporary-file calls build on that mapping. The fixture gives each test an
 * empty folder below TQ_TEST_HOME and makes it the current directory, so relative paths resolve
 * inside it. Tests create files under their exact host names, then ask for them in another case or
 * separator style and compare the spelling returned. Failing calls are checked through
 * GetLastError straight after the call, before anything else can change it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pf/path.h"

namespace fs = std::filesystem;

namespace {

// Host names are UTF-8 while narrow literals are GBK.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Each test works in a fresh folder that is also the current directory.
class FilesTest : public ::testing::Test {
 protected:
  // TQ_TEST_HOME must be set, which the test program's main sees to. The folder is cleared first
  // because a repeated run of the same test would find its old files.
  void SetUp() override {
    root_ = fs::path(std::getenv("TQ_TEST_HOME")) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  // Only the current directory is restored; the folder itself stays until the whole test home is
  // removed.
  void TearDown() override { fs::current_path(previous_); }

  static void touch(const fs::path& path, const std::string& content = "") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The system's form of a host path below the test folder.
  std::string systemPath(const std::string& relative) const {
    std::string path;
    EXPECT_TRUE(pf::systemPathFromHost((root_ / relative).string(), path));
    return path;
  }

  fs::path root_;
  fs::path previous_;
};

// Existing names are matched without regard to case and come back in their spelling on disk, while
// "." and ".." stay in the path as given.
TEST_F(FilesTest, HostPathMapsSeparatorsCaseAndGbkTrailBytes) {
  // 0x95 0x5C is the GBK character U+6A2B; its second byte is the backslash code.
  const std::string trail5c = "\x95\x5C";
  std::string trailUtf8;
  ASSERT_TRUE(pf::gbkToUtf8(trail5c, trailUtf8));
  touch(root_ / "Data" / "Sub" / "File.TXT");
  touch(root_ / ("x" + trailUtf8) / "in.txt");
  touch(root_ / utf8(u8"中文") / utf8(u8"名字.ini"));

  struct Case {
    std::string input;
    std::string expected;  // relative to the test folder; "" means the call fails
  } cases[] = {
      {"Data\\Sub\\File.TXT", "Data/Sub/File.TXT"},
      {"data\\sub\\file.txt", "Data/Sub/File.TXT"},
      {"DATA/SUB\\\\file.Txt", "Data/Sub/File.TXT"},
      {".\\Data\\..\\data\\Sub", "./Data/../Data/Sub"},
      {"x" + trail5c + "\\in.txt", "x" + trailUtf8 + "/in.txt"},
      {"中文\\名字.INI", utf8(u8"中文/名字.ini")},
      {"Data\\Sub\\Missing.txt", ""},
      {"Data\\Nope\\File.txt", ""},
  };
  for (const Case& c : cases) {
    std::string host = pf::hostPath(c.input.c_str(), false);
    EXPECT_EQ(host, c.expected) << c.input;
  }
  // Clears the code left by the failing cases above, so the next check cannot pass on a stale
  // value.
  SetLastError(0);
  EXPECT_EQ(pf::hostPath("Data\\Sub\\Missing.txt", false), "");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing last name reports file not found, but a missing folder on the way reports path not
  // found.
  EXPECT_EQ(pf::hostPath("Data\\Nope\\File.txt", false), "");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(pf::hostPath("", false), "");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // With true a missing file is acceptable, so these two calls fail because of the name itself:
  // invalid GBK bytes, then a wildcard.
  EXPECT_EQ(pf::hostPath("bad\xFF\xFFname", true), "");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_EQ(pf::hostPath("a?b", true), "");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  // Absolute paths, with or without a drive, start at the root.
  std::string absolute = systemPath("data\\SUB\\file.txt");
  EXPECT_EQ(pf::hostPath(absolute.c_str(), false), (root_ / "Data/Sub/File.TXT").string());
  EXPECT_EQ(pf::hostPath(("C:" + absolute).c_str(), false), (root_ / "Data/Sub/File.TXT").string());
}

// With true, parts that exist take their spelling on disk and the missing rest keeps the caller's:
// "log" becomes "Log", while "System\today.log" only has its separator changed.
TEST_F(FilesTest, CreatingIntoAnExistingFolderOfOtherCaseUsesIt) {
  fs::create_directories(root_ / "Log");
  EXPECT_EQ(pf::hostPath("log\\System\\today.log", true), "Log/System/today.log");
  EXPECT_EQ(pf::hostPath("LOG", true), "Log");
  EXPECT_EQ(pf::hostPath("new\\a.txt", true), "new/a.txt");
}

TEST_F(FilesTest, SystemPathsRoundTripThroughHostPath) {
  touch(root_ / utf8(u8"中文") / "b.txt");
  std::string system = systemPath(utf8(u8"中文/b.txt"));
  // The narrow literal is GBK, so finding it shows that the encoding was converted along with the
  // separators.
  EXPECT_NE(system.find("中文\\b.txt"), std::string::npos);
  EXPECT_EQ(system.find('/'), std::string::npos);
  EXPECT_EQ(system[0], '\\');
  EXPECT_EQ(pf::hostPath(system.c_str(), false), (root_ / utf8(u8"中文/b.txt")).string());
}

TEST_F(FilesTest, CurrentDirectoryAndFullPaths) {
  fs::create_directories(root_ / "Work");
  ASSERT_TRUE(SetCurrentDirectoryA("work"));
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  std::string expected = systemPath("Work");
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(length, expected.size());
  // A buffer that is too small yields the size needed with the terminator, one more than the
  // length a successful call returns.
  EXPECT_EQ(GetCurrentDirectoryA(3, buffer), expected.size() + 1);

  LPSTR part = nullptr;
  // Neither "a" nor "b" exists, so the path is resolved as text only: "a\.." cancels out and
  // "\b\c.txt" adds 8 characters to the current directory.
  length = GetFullPathNameA("a\\..\\b\\c.txt", sizeof buffer, buffer, &part);
  EXPECT_EQ(std::string(buffer), expected + "\\b\\c.txt");
  EXPECT_EQ(length, expected.size() + 8);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "c.txt");

  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  touch(root_ / "Work" / "plain.txt");
  // An existing name that is not a folder gets its own error, unlike the missing one above.
  EXPECT_FALSE(SetCurrentDirectoryA("plain.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(FilesTest, EnteringTheProgramFolderUsesTheExecutablesFolder) {
  ASSERT_TRUE(PlatformEnterProgramFolder());
  EXPECT_EQ(fs::current_path(), fs::canonical("/proc/self/exe").parent_path());
}

TEST_F(FilesTest, TempPathAndTempFileNames) {
  setenv("TMPDIR", root_.c_str(), 1);
  char folder[MAX_PATH];
  DWORD length = GetTempPathA(sizeof folder, folder);
  // Appending an empty name to root_ leaves a trailing separator, which the expected temp path
  // needs as well.
  EXPECT_EQ(std::string(folder), systemPath("") );
  EXPECT_EQ(folder[length - 1], '\\');
  unsetenv("TMPDIR");

  char name[MAX_PATH];
  // A unique number of 0 makes the call choose a number and create the file, which keeps the next
  // name from being the same.
  UINT first = GetTempFileNameA(folder, "tqx", 0, name);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(fs::exists(pf::hostPath(name, false)));
  char second[MAX_PATH];
  // Only the first three characters of the prefix are used, so "tqxyz" must not appear in full.
  ASSERT_NE(GetTempFileNameA(folder, "tqxyz", 0, second), 0u);
  EXPECT_STRNE(name, second);
  EXPECT_EQ(std::string(second).find("tqxyz"), std::string::npos);

  // A number given by the caller is only formatted into the name in hexadecimal; no file is
  // created.
  EXPECT_EQ(GetTempFileNameA(".", "ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_STREQ(name, ".\\ab1A2B.TMP");
  EXPECT_FALSE(fs::exists("ab1A2B.TMP"));
}

}  // namespace
