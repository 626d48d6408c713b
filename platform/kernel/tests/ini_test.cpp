/*
 * Exercises the private-profile (INI) functions against real files and compares both what they
 * return and the exact bytes they leave on disk. The fixture gives a test an empty folder as
 * current directory; the test usually writes a starting text, calls the API and reads the file
 * back raw. Later tests put the writer under stress: two processes at once, a process killed
 * midway, a full disk. For the killed writer this executable starts itself again, with an
 * environment variable that turns the constructor of a global object into an endless write loop.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <random>
#include <regex>

#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "small_disk.h"

namespace fs = std::filesystem;

namespace {

class IniTest : public ::testing::Test {
 protected:
  // The folder carries the test's name and is wiped first, so files of an earlier run cannot
  // change a result. TQ_TEST_HOME must be set, since the result of getenv goes straight into a
  // path.
  void SetUp() override {
    root_ = fs::path(std::getenv("TQ_TEST_HOME")) / ("ini_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  // The current directory belongs to the whole process, so it is put back for the next test. This
  // also undoes the move to the small disk in the last test.
  void TearDown() override { fs::current_path(previous_); }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next API call reads it.
  static void write(const std::string& text) { std::ofstream("Game.ini", std::ios::binary) << text; }
  static std::string content() {
    std::ifstream in("Game.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The file name differs in case from the "Game.ini" that write() creates, so each read through
  // this helper also relies on file names being matched without case.
  static std::string get(const char* section, const char* key, const char* fallback = "dflt") {
    char buffer[256];
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, "game.INI");
    return buffer;
  }
  // A double-zero-terminated list as items joined by '|'.
  static std::string list(const char* buffer, DWORD length) {
    // Built from a length, because the list holds zeros between its items. The API's count leaves
    // out the last zero, so callers pass n + 1: "Web\0Run\0\0" gives n = 8, and nine characters
    // become "Web|Run||".
    std::string joined(buffer, length);
    for (char& c : joined) c = c ? c : '|';
    return joined;
  }

  fs::path root_;
  fs::path previous_;
};

// One line per reading rule: a trailing blank, paired and unpaired quotes, an empty value, a line
// without '=', and a second section whose name differs only in case.
const char kSample[] =
    "; settings\r\n"
    "[Web]\r\n"
    "PlatformLink = http://a.example/ \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "[web]\r\n"
    "PlatformLink=second section\r\n"
    "[Run]\r\n"
    "NewPlaza=0\r\n"
    "名字=中文值\r\n";

TEST_F(IniTest, ReadsValuesWithWindowsRules) {
  write(kSample);
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"Web", "PlatformLink", "http://a.example/"},
      {"WEB", "platformlink", "http://a.example/"},  // first section of the name, case ignored
      {"Web", "Quoted", "  padded  "},
      {"Web", "Single", "x"},
      {"Web", "Half", "\"open"},
      {"Web", "Empty", ""},
      {"Web", "NoEquals", ""},
      {"Web", "Missing", "dflt"},
      {"Nope", "PlatformLink", "dflt"},
      {"Run", "名字", "中文值"},
      {"Web", "; settings", "dflt"},
  };
  // A key that is present beats the fallback even with nothing to return, so "Empty" and
  // "NoEquals" give "" and not "dflt". An unpaired quote stays part of the value.
  for (const Case& c : cases) EXPECT_EQ(get(c.section, c.key), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(get("Web", "Missing", "with blanks  "), "with blanks");
  EXPECT_EQ(get("Web", "Missing", nullptr), "");
  char buffer[16];
  // A missing file acts like a missing key: the fallback is copied, and the count of 1 leaves out
  // the terminator.
  EXPECT_EQ(GetPrivateProfileStringA("Web", "Missing", "x", buffer, sizeof buffer, "absent.ini"), 1u);
  EXPECT_STREQ(buffer, "x");
}

TEST_F(IniTest, BlanksInsideTheBracketsAreNotPartOfTheSectionName) {
  write("[ section1 ]\r\nkey=one\r\n[\tsection2]\r\nkey=two\r\n");
  EXPECT_EQ(get("section1", "key"), "one");
  EXPECT_EQ(get("section2", "key"), "two");
  char buffer[64];
  DWORD n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, "Game.ini");
  EXPECT_EQ(list(buffer, n + 1), "section1|section2||");
  // Only the key's line is rewritten; the header keeps its inner blanks although the section was
  // found without them.
  EXPECT_TRUE(WritePrivateProfileStringA("section1", "key", "three", "Game.ini"));
  EXPECT_EQ(content(), "[ section1 ]\r\nkey=three\r\n[\tsection2]\r\nkey=two\r\n");
}

TEST_F(IniTest, CutsToTheBuffer) {
  write("[A]\r\nk=0123456789\r\ng=ab中文\r\n");
  char buffer[8];
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", buffer, 8, "Game.ini"), 7u);
  EXPECT_STREQ(buffer, "0123456");
  char exact[11];
  // Ten characters and the zero just fit in 11 bytes. The count is size - 1, the same as for a cut
  // value, so the count alone does not tell an exact fit from a cut.
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", exact, sizeof exact, "Game.ini"), 10u);
  EXPECT_STREQ(exact, "0123456789");
  // A double-byte character is not split: "ab" plus one character is 4 bytes of the 5 room.
  char small[6];
  // The count is still size - 1 = 5, although the half character was dropped and the string is
  // only 4 bytes long.
  EXPECT_EQ(GetPrivateProfileStringA("A", "g", "", small, sizeof small, "Game.ini"), 5u);
  EXPECT_EQ(std::string(small), std::string("ab中文").substr(0, 4));
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", buffer, 0, "Game.ini"), 0u);
}

TEST_F(IniTest, ListsSectionsKeysAndEntries) {
  write(kSample);
  char buffer[256];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, sizeof buffer, "Game.ini");
  EXPECT_EQ(list(buffer, n + 1), "Web|web|Run||");
  n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, "Game.ini");
  EXPECT_EQ(list(buffer, n + 1), "Web|web|Run||");
  // Both sections are listed by name, but a lookup of "web" reaches the first match, "[Web]", so
  // its six keys come back and not the single one of "[web]".
  n = GetPrivateProfileStringA("web", nullptr, nullptr, buffer, sizeof buffer, "Game.ini");
  EXPECT_EQ(list(buffer, n + 1), "PlatformLink|Quoted|Single|Half|Empty|NoEquals||");
  n = GetPrivateProfileSectionA("RUN", buffer, sizeof buffer, "Game.ini");
  EXPECT_EQ(list(buffer, n + 1), "NewPlaza=0|名字=中文值||");

  // Too small: as much as fits, two terminators, nSize - 2.
  char small[10];
  n = GetPrivateProfileStringA("Web", nullptr, nullptr, small, sizeof small, "Game.ini");
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(list(small, 10), "Platform||");
  // The eight usable bytes end exactly after "Web\0web\0"; the two closing zeros follow, which
  // makes three in a row.
  n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, small, sizeof small, "Game.ini");
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(list(small, 10), "Web|web|||");

  // Earlier items that fill all but one byte leave no room for the next one.
  write("[abcdefgh]\r\n[abcde]\r\n[overflow]\r\n");
  // The calls are told of 16 bytes of the 32, so a '#' missing from the upper half shows a write
  // past the end.
  char guarded[32];
  memset(guarded, '#', sizeof guarded);
  // The first two names take 9 + 6 = 15 bytes with their zeros. The one byte left is needed for
  // the closing zero, so "overflow" is dropped whole and the count is 16 - 2 = 14.
  n = GetPrivateProfileSectionNamesA(guarded, 16, "Game.ini");
  EXPECT_EQ(n, 14u);
  EXPECT_EQ(list(guarded, 16), "abcdefgh|abcde||");
  EXPECT_EQ(std::string(guarded + 16, 16), std::string(16, '#'));
  write("[s]\r\nabcdefgh=\r\nabcde=\r\noverflow=\r\n");
  memset(guarded, '#', sizeof guarded);
  EXPECT_EQ(GetPrivateProfileStringA("s", nullptr, nullptr, guarded, 16, "Game.ini"), 14u);
  EXPECT_EQ(std::string(guarded + 16, 16), std::string(16, '#'));
  write("[s]\r\nabcd=efg\r\nab=cd\r\noverflow=1\r\n");
  memset(guarded, '#', sizeof guarded);
  EXPECT_EQ(GetPrivateProfileSectionA("s", guarded, 16, "Game.ini"), 14u);
  EXPECT_EQ(list(guarded, 16), "abcd=efg|ab=cd||");
  EXPECT_EQ(std::string(guarded + 16, 16), std::string(16, '#'));
  write(kSample);

  n = GetPrivateProfileSectionA("Missing", buffer, sizeof buffer, "Game.ini");
  EXPECT_EQ(n, 0u);
  // An empty list is still closed by two zeros, so two bytes are compared here instead of n + 1.
  EXPECT_EQ(list(buffer, 2), "||");
}

TEST_F(IniTest, ParsesNumbersAsWindowsDoes) {
  write("[N]\r\na=42\r\nb=-7\r\nc=12abc\r\nd=abc\r\ne=\r\nf=0x1F\r\ng= +5\r\nh=\"9\"\r\n");
  struct Case {
    const char* key;
    UINT expected;
  } cases[] = {
      {"a", 42}, {"b", UINT(-7)}, {"c", 12}, {"d", 0}, {"e", 99}, {"f", 31}, {"g", 5}, {"h", 9}, {"missing", 99},
  };
  // Digits are read up to the first other character, so "12abc" is 12 and "abc" is 0. The default
  // of 99 stands in only for a missing key or an empty value, and quotes are removed before the
  // number is read.
  for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 99, "Game.ini"), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("N", "a", -1, "absent.ini"), UINT(-1));
}

TEST_F(IniTest, WritesCreateReplaceAndDelete) {
  EXPECT_TRUE(WritePrivateProfileStringA("Run", "NewPlaza", "1", "Game.ini"));
  EXPECT_EQ(content(), "[Run]\r\nNewPlaza=1\r\n");
  // The value is replaced in place, and the section and key keep the spelling they already have in
  // the file.
  EXPECT_TRUE(WritePrivateProfileStringA("run", "NEWPLAZA", "0", "game.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("RUN", "Other", "x y", "Game.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("Web", "Link", "http://b/", "Game.ini"));
  EXPECT_EQ(content(), "[Run]\r\nNewPlaza=0\r\nOther=x y\r\n[Web]\r\nLink=http://b/\r\n");
  // A null value deletes the key. Deleting one that is not there also succeeds and leaves the text
  // unchanged.
  EXPECT_TRUE(WritePrivateProfileStringA("Run", "NewPlaza", nullptr, "Game.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("Run", "NotThere", nullptr, "Game.ini"));
  EXPECT_EQ(content(), "[Run]\r\nOther=x y\r\n[Web]\r\nLink=http://b/\r\n");
  // A null key deletes the section, header included.
  EXPECT_TRUE(WritePrivateProfileStringA("run", nullptr, nullptr, "Game.ini"));
  EXPECT_EQ(content(), "[Web]\r\nLink=http://b/\r\n");
  EXPECT_EQ(get("Web", "link"), "http://b/");

  EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "c", "nofolder\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "b", "c", "Game.ini"));
  // No temporary file is left behind.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(IniTest, WritesKeepOtherLinesAndTheirLineEnds) {
  write("; comment\n[A]\nk=1\n\n[B]\nz=2");
  // The new key goes after the last entry of its section, before the blank line, and ends in CRLF
  // even though its neighbours end in LF.
  EXPECT_TRUE(WritePrivateProfileStringA("A", "n", "new", "Game.ini"));
  // The last line, "z=2", has no line end, so one must be added first or the new key would run
  // into its value.
  EXPECT_TRUE(WritePrivateProfileStringA("B", "y", "3", "Game.ini"));
  EXPECT_EQ(content(), "; comment\n[A]\nk=1\nn=new\r\n\n[B]\nz=2\r\ny=3\r\n");
  // Replaces the whole body of the section, its blank line included. The literal's own terminator
  // supplies the second zero that ends the list.
  EXPECT_TRUE(WritePrivateProfileSectionA("a", "p=1\0q=2\0", "Game.ini"));
  EXPECT_EQ(content(), "; comment\n[A]\np=1\r\nq=2\r\n[B]\nz=2\r\ny=3\r\n");
  EXPECT_TRUE(WritePrivateProfileSectionA("B", nullptr, "Game.ini"));
  EXPECT_EQ(content(), "; comment\n[A]\np=1\r\nq=2\r\n");
}

TEST_F(IniTest, WritesFromTwoProcessesAreNotLost) {
  // A write changes one key but must carry over the rest of the file. If the two processes did not
  // take turns, one could put back a text without the other's newest key; with separate prefixes,
  // such a loss shows up as a missing key.
  auto writeKeys = [](const char* prefix) {
    for (int i = 0; i < 40; ++i) {
      std::string key = prefix + std::to_string(i);
      if (!WritePrivateProfileStringA("Both", key.c_str(), "1", "Game.ini")) return false;
    }
    return true;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit keeps the forked copy from returning into the test runner and going on with the
  // remaining tests.
  if (child == 0) _exit(writeKeys("child") ? 0 : 1);
  EXPECT_TRUE(writeKeys("parent"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(GetPrivateProfileIntA("Both", ("child" + std::to_string(i)).c_str(), 0, "Game.ini"), 1u) << i;
    EXPECT_EQ(GetPrivateProfileIntA("Both", ("parent" + std::to_string(i)).c_str(), 0, "Game.ini"), 1u) << i;
  }
}

// A writer of a test below, started as this program: writes the numbers 1, 2, 3 ... as one
// value of the INI file named here, until it is killed.
constexpr char kIniWriterVariable[] = "TQ_INI_WRITER";
struct IniWriterRole {
  // Runs before main. Without the variable it returns at once and the tests start as usual; with
  // it the constructor never returns, so the child does not reach the test runner.
  IniWriterRole() {
    const char* file = std::getenv(kIniWriterVariable);
    if (!file) return;
    const std::string filler(2000, 'x');  // a file of some size, so a kill often lands inside a write
    for (unsigned i = 1;; ++i) {
      // Filler is written first, so a kill between the two writes of the first round leaves a
      // valid file without Count. The pattern in the test below allows for that.
      WritePrivateProfileStringA("Run", "Filler", filler.c_str(), file);
      WritePrivateProfileStringA("Run", "Count", std::to_string(i).c_str(), file);
    }
  }
} g_iniWriterRole;

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  // Directory order is unspecified, so the names are sorted to make the list comparable.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(IniTest, AKilledWriterLeavesTheOldFileOrTheNewOneAndTheNextWriteItsTemporaries) {
  const std::string file = (root_ / "Game.ini").string();
  // A fixed seed repeats the same series of delays, between 2 and 30 milliseconds, on each run.
  std::mt19937 random(20261226);
  for (int trial = 0; trial < 40; ++trial) {
    tq::KillChildAfter("/proc/self/exe", {}, {std::string(kIniWriterVariable) + "=" + file},
                       std::uniform_int_distribution<useconds_t>(2000, 30000)(random));
    // The file is kept between trials, so later kills strike a writer that is replacing an
    // existing file.
    if (!fs::exists(file)) continue;  // killed before its first write
    const std::string text = content();
    // The pattern must match the whole text, so a cut file or a mix of old and new content fails.
    EXPECT_TRUE(std::regex_match(text, std::regex("\\[Run\\]\r\nFiller=x{2000}\r\n(Count=\\d+\r\n)?")))
        << "trial " << trial << ": " << text.substr(0, 80);
  }
  EXPECT_TRUE(WritePrivateProfileStringA("Run", "Count", "0", "Game.ini"));
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"Game.ini"}) << "the temporaries of killed writers";
}

TEST_F(IniTest, AFullDiskFailsTheWriteWithDiskFullAndKeepsTheFile) {
  // The first pass hands over to RerunOnSmallDisk and stops here; the checks below run only where
  // OnSmallDisk is true.
  if (!tq::OnSmallDisk()) return tq::RerunOnSmallDisk(64);
  fs::current_path(tq::SmallDisk());
  ASSERT_TRUE(WritePrivateProfileStringA("Run", "Count", "1", "Game.ini"));
  // Filled only after the first write, so there is an old file whose survival can be checked.
  tq::FillSmallDisk();
  const std::string large(16000, 'y');
  EXPECT_FALSE(WritePrivateProfileStringA("Run", "Count", large.c_str(), "Game.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(content(), "[Run]\r\nCount=1\r\n");
  EXPECT_EQ(FolderEntries(tq::SmallDisk()), (std::vector<std::string>{"Game.ini", "filler"}));
}

}  // namespace

