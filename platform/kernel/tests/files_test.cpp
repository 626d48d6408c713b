/*
 * Exercises the Windows file calls, the MFC classes CFile, CFileFind and CArchive, and the pf path
 * helpers on a host whose names are UTF-8 and sensitive to case, while callers pass GBK names with
 * backslashes in whatever case. The fixture makes a folder per test the current directory, so
 * relative names resolve there, and systemPath builds absolute ones. State is prepared and
 * verified mostly through std::filesystem, touch and read, which go round the calls under test and
 * need the exact spelling on disk. Steps within a test depend on files and handles left by earlier
 * ones, so their order matters. A failure is judged by GetLastError straight after the call, or by
 * the cause in an MFC exception.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pf/kernel.h"
#include "pf/path.h"
#include "pf/text.h"

namespace fs = std::filesystem;

namespace {

// Host names are UTF-8 while narrow literals are GBK.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Each test works in a fresh folder that is also the current directory.
class FilesTest : public ::testing::Test {
 protected:
  // TQ_TEST_HOME must be set, since a path cannot be built from null. The folder bears the test's
  // name and is emptied first, so remains of an earlier run cannot influence the result. The old
  // directory is noted before the change, for TearDown.
  void SetUp() override {
    root_ = fs::path(std::getenv("TQ_TEST_HOME")) /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  // Restores the directory but leaves the folder on disk; the next run of the same test clears it.
  void TearDown() override { fs::current_path(previous_); }

  // Creates missing parent folders and replaces the content of an existing file. A bare name such
  // as "f.bin" has no parent path, and then the folder step is skipped.
  static void touch(const fs::path& path, const std::string& content = "") {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  // A file that cannot be opened reads as "", the same as an empty one, so tests that care check
  // for existence separately.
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

TEST_F(FilesTest, HostPathMapsSeparatorsCaseAndGbkTrailBytes) {
  // 0x95 0x5C is the GBK character U+6A2B; its second byte is the backslash code.
  const std::string trail5c = "\x95\x5C";
  // Splitting at the byte 0x5C would cut this character in two. Its UTF-8 form is what the host
  // folder has to be called.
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
      {".\\Data\\..\\data\\Sub", "Data/Sub"},
      {"Missing\\..\\DATA\\.\\sub", "Data/Sub"},  // dots go by the text, as on Windows
      {"x" + trail5c + "\\in.txt", "x" + trailUtf8 + "/in.txt"},
      {"中文\\名字.INI", utf8(u8"中文/名字.ini")},
      {"Data\\Sub\\Missing.txt", ""},
      {"Data\\Nope\\File.txt", ""},
  };
  // The false asks for something that exists, and the result carries the spelling found on disk.
  // For example "DATA/SUB\\file.Txt" has mixed and doubled separators and still gives
  // "Data/Sub/File.TXT". Relative input gives a relative result.
  for (const Case& c : cases) {
    std::string host = pf::hostPath(c.input.c_str(), false);
    EXPECT_EQ(host, c.expected) << c.input;
  }
  // The error tells which part was missing: the last name gives ERROR_FILE_NOT_FOUND, a folder
  // before it ERROR_PATH_NOT_FOUND. An empty name counts as a bad path.
  SetLastError(0);
  EXPECT_EQ(pf::hostPath("Data\\Sub\\Missing.txt", false), "");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(pf::hostPath("Data\\Nope\\File.txt", false), "");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(pf::hostPath("", false), "");
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Passing true allows names that do not exist yet, but not names that could never be valid: 0xFF
  // starts no GBK character and '?' is a wildcard.
  EXPECT_EQ(pf::hostPath("bad\xFF\xFFname", true), "");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_EQ(pf::hostPath("a?b", true), "");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  // Absolute paths, with or without a drive, start at the root.
  std::string absolute = systemPath("data\\SUB\\file.txt");
  EXPECT_EQ(pf::hostPath(absolute.c_str(), false), (root_ / "Data/Sub/File.TXT").string());
  // The drive is dropped, so "C:" before a path from the root names the same host file.
  EXPECT_EQ(pf::hostPath(("C:" + absolute).c_str(), false), (root_ / "Data/Sub/File.TXT").string());
}

TEST_F(FilesTest, CreatingIntoAnExistingFolderOfOtherCaseUsesIt) {
  fs::create_directories(root_ / "Log");
  // Existing parts take their spelling from disk and missing parts keep the one asked for: "log"
  // becomes "Log", while "System" stays as written.
  EXPECT_EQ(pf::hostPath("log\\System\\today.log", true), "Log/System/today.log");
  EXPECT_EQ(pf::hostPath("LOG", true), "Log");
  EXPECT_EQ(pf::hostPath("new\\a.txt", true), "new/a.txt");
}

TEST_F(FilesTest, SystemPathsRoundTripThroughHostPath) {
  touch(root_ / utf8(u8"中文") / "b.txt");
  std::string system = systemPath(utf8(u8"中文/b.txt"));
  EXPECT_NE(system.find("中文\\b.txt"), std::string::npos);
  // A plain byte search is enough here, because the second byte of a GBK character is 0x40 or
  // above and cannot be '/' (0x2F).
  EXPECT_EQ(system.find('/'), std::string::npos);
  EXPECT_EQ(system[0], '\\');
  EXPECT_EQ(pf::hostPath(system.c_str(), false), (root_ / utf8(u8"中文/b.txt")).string());
}

TEST_F(FilesTest, ProgramsEnterTheirExecutablesFolder) {
  char program[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  ASSERT_GT(length, 0u);
  // The offset is where the file name starts, and one less drops the separator as well: for
  // "\a\b.exe" the offset is 3 and the folder is "\a".
  std::string folder(program, pf::fileNameOffset(std::string_view(program, length)) - 1);
  ASSERT_TRUE(PlatformEnterProgramFolder());
  char current[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
  EXPECT_EQ(std::string(current), folder);
  // Compares the folders themselves rather than their text, so two spellings of one folder pass.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(pf::executableHostFolder())));
}

TEST_F(FilesTest, CurrentDirectoryAndFullPaths) {
  fs::create_directories(root_ / "Work");
  ASSERT_TRUE(SetCurrentDirectoryA("work"));
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  std::string expected = systemPath("Work");
  // Entered as "work", but reported with the case on disk.
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(length, expected.size());
  // With a buffer that is too small the result is the size needed, including the terminating zero;
  // on success it is the length without it. Hence the one more than above.
  EXPECT_EQ(GetCurrentDirectoryA(3, buffer), expected.size() + 1);

  LPSTR part = nullptr;
  // The folder "a" does not exist, so the dots must be resolved in the text alone. "\b\c.txt" adds
  // 8 characters to the current directory, and part points at the file name inside the buffer.
  length = GetFullPathNameA("a\\..\\b\\c.txt", sizeof buffer, buffer, &part);
  EXPECT_EQ(std::string(buffer), expected + "\\b\\c.txt");
  EXPECT_EQ(length, expected.size() + 8);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "c.txt");

  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A name that exists but is no folder gives ERROR_DIRECTORY, unlike the missing name above.
  touch(root_ / "Work" / "plain.txt");
  EXPECT_FALSE(SetCurrentDirectoryA("plain.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(FilesTest, EnteringTheProgramFolderUsesTheExecutablesFolder) {
  ASSERT_TRUE(PlatformEnterProgramFolder());
  // /proc/self/exe is a link to the running program, so canonical yields the real file before its
  // parent is taken.
  EXPECT_EQ(fs::current_path(), fs::canonical("/proc/self/exe").parent_path());
}

TEST_F(FilesTest, TempPathAndTempFileNames) {
  setenv("TMPDIR", root_.c_str(), 1);
  char folder[MAX_PATH];
  DWORD length = GetTempPathA(sizeof folder, folder);
  // The temporary path must end in a separator. Joining root_ with an empty name adds one, so
  // systemPath("") has the same ending.
  EXPECT_EQ(std::string(folder), systemPath("") );
  EXPECT_EQ(folder[length - 1], '\\');
  unsetenv("TMPDIR");

  char name[MAX_PATH];
  // A number of 0 asks for a free name and creates the file to reserve it, which is why it exists
  // afterwards and the second call has to return another name.
  UINT first = GetTempFileNameA(folder, "tqx", 0, name);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(fs::exists(pf::hostPath(name, false)));
  char second[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(folder, "tqxyz", 0, second), 0u);
  EXPECT_STRNE(name, second);
  // Three characters of the prefix are used, so "tqxyz" counts as "tqx".
  EXPECT_EQ(std::string(second).find("tqxyz"), std::string::npos);

  // A number other than 0 is used as given, in hexadecimal, and no file is created.
  EXPECT_EQ(GetTempFileNameA(".", "ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_STREQ(name, ".\\ab1A2B.tmp");
  EXPECT_FALSE(fs::exists("ab1A2B.tmp"));
}

}  // namespace

namespace {

void closeFile(HANDLE handle) { EXPECT_TRUE(CloseHandle(handle)); }

// A folder found under another case is remembered; when it goes, the next lookup finds
// whichever folder of that name exists then.
TEST_F(FilesTest, RememberedFoldersOfOtherCaseAreCheckedAgain) {
  touch(root_ / "Log" / "a.txt", "first");
  std::string asked;
  ASSERT_TRUE(pf::systemPathFromHost((root_ / "log" / "a.txt").string(), asked));
  EXPECT_EQ(pf::hostPath(asked.c_str(), false), (root_ / "Log" / "a.txt").string());
  // Asked twice so that the second answer can come from the remembered folder.
  EXPECT_EQ(pf::hostPath(asked.c_str(), false), (root_ / "Log" / "a.txt").string());
  // The remembered spelling "Log" now leads nowhere. The lookup must notice that and search again,
  // which finds "LOG".
  fs::rename(root_ / "Log", root_ / "old");
  touch(root_ / "LOG" / "a.txt", "second");
  EXPECT_EQ(pf::hostPath(asked.c_str(), false), (root_ / "LOG" / "a.txt").string());
  fs::remove_all(root_ / "LOG");
  SetLastError(0);
  // With both spellings gone, the missing part is a folder, so the error is about the path and not
  // the file.
  EXPECT_EQ(pf::hostPath(asked.c_str(), false), "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, CreateFileFollowsEveryCreationDisposition) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;          // the last error after the call
    std::string content;  // the file afterwards; "-" when there is none
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    fs::remove("f.bin");
    if (c.exists) touch("f.bin", "old");
    // A value none of the cases expects, so ERROR_SUCCESS in the table proves that a successful
    // open resets the last error. CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and
    // still report ERROR_ALREADY_EXISTS.
    SetLastError(12345);
    // An existing file is found under a name of other case.
    HANDLE h = CreateFileA(c.exists ? "F.BIN" : "f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.exists;
    EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
    if (h != INVALID_HANDLE_VALUE) closeFile(h);
    EXPECT_EQ(fs::exists("f.bin") ? read("f.bin") : "-", c.content) << c.disposition << " " << c.exists;
    // Opening under the other case must use f.bin and not create a second file beside it.
    EXPECT_FALSE(fs::exists("F.BIN"));
  }
}

TEST_F(FilesTest, CreateFileFailsAsWindowsDoes) {
  fs::create_directories("folder");
  touch("locked.txt", "keep");
  // Taking away the write permission is what makes the file read-only to the Windows calls.
  fs::permissions("locked.txt", fs::perms::owner_read | fs::perms::group_read);
  struct Case {
    const char* name;
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {"missing\\a.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"missing\\a.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"locked.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"locked.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {"x.txt", GENERIC_READ, 9, ERROR_INVALID_PARAMETER},
      {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  // Truncating needs write access, so TRUNCATE_EXISTING with GENERIC_READ is a wrong parameter
  // rather than a denied access; so is 9, which is no creation disposition.
  for (const Case& c : cases) {
    EXPECT_EQ(CreateFileA(c.name, c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // None of the refused opens may have touched the content.
  EXPECT_EQ(read("locked.txt"), "keep");
  EXPECT_EQ(GetFileAttributesA("LOCKED.TXT"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  // Linux would judge a deletion by the folder's permissions; the Windows rule that a read-only
  // file cannot be deleted has to be applied on top.
  EXPECT_FALSE(DeleteFileA("locked.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // FILE_ATTRIBUTE_NORMAL clears the read-only state. The file then reports ARCHIVE alone, and the
  // deletion that was refused above succeeds.
  EXPECT_TRUE(SetFileAttributesA("locked.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("locked.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFileA("locked.txt"));
  EXPECT_EQ(GetFileAttributesA("folder"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("locked.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, ReadWriteSeekAndSize) {
  HANDLE h = CreateFileA("data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Four bytes back from the end of 10 is position 6, so the read below asks for 16 bytes and gets
  // "6789".
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "6789");
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);  // the end of the file is not an error

  // Eleven back from the end of 10 would be position -1; the seek must fail rather than wrap to a
  // large offset.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  LONG high = 1;
  // The high half goes in and comes back through the pointer, while the low half, 0 here, is the
  // return value.
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_BEGIN), 0u);  // 4 GiB: beyond the file is allowed
  EXPECT_EQ(high, 1);
  LARGE_INTEGER to{}, at{};
  // SetEndOfFile cuts at the current position. Without this seek back from 4 GiB it would stretch
  // the file instead of leaving "012".
  to.QuadPart = 3;
  EXPECT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
  EXPECT_EQ(at.QuadPart, 3);
  EXPECT_TRUE(SetEndOfFile(h));
  // Starts at 7 to show that the call writes the high half even when it is 0.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 3u);
  EXPECT_EQ(sizeHigh, 0u);
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 3);

  // The read takes its position from the structure: from offset 1 of 3 bytes, a request for 5
  // gives 2. At offset 3 it fails with ERROR_HANDLE_EOF, whereas the plain read at the end above
  // succeeds with 0 bytes.
  OVERLAPPED at1{};
  at1.Offset = 1;
  EXPECT_TRUE(ReadFile(h, buffer, 5, &n, &at1));
  EXPECT_EQ(std::string(buffer, n), "12");
  at1.Offset = 3;
  EXPECT_FALSE(ReadFile(h, buffer, 5, &n, &at1));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  EXPECT_TRUE(FlushFileBuffers(h));
  closeFile(h);
  EXPECT_EQ(read("data.bin"), "012");

  h = CreateFileA("data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(h));
  closeFile(h);
  // The handle is already closed; using its old value must be recognised and reported as
  // ERROR_INVALID_HANDLE.
  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, SharingModesAreEnforcedWithinTheProcess) {
  touch("shared.txt", "content");
  // Two opens go together when the access of each is allowed by the share mode of the other.
  // Sharing follows the file and not the spelling, so "SHARED.txt" meets the same rules.
  HANDLE reader = CreateFileA("shared.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  HANDLE second = CreateFileA("SHARED.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  closeFile(second);
  // A writer is refused by the reader's share mode, and its refused truncation does not happen.
  EXPECT_EQ(CreateFileA("shared.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // The sharing check has to come before CREATE_ALWAYS empties the file, or the content would be
  // lost although the open fails.
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read("shared.txt"), "content");
  // A reader that does not share reading is refused too.
  EXPECT_EQ(CreateFileA("shared.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Deleting and moving need FILE_SHARE_DELETE from those who have the file open, which the reader
  // did not give. Once it is closed, the deletion works.
  EXPECT_FALSE(DeleteFileA("shared.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileA("shared.txt", "moved.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  closeFile(reader);
  EXPECT_TRUE(DeleteFileA("shared.txt"));

  // The name stays visible while the handle is open and disappears when it is closed.
  HANDLE temporary = CreateFileA("temp.bin", GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(temporary, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fs::exists("temp.bin"));
  closeFile(temporary);
  EXPECT_FALSE(fs::exists("temp.bin"));
}

// File names convert with the ANSI code page, as MultiByteToWideChar does: 0x80 is the euro
// sign in code page 936, and a four-byte GB18030 sequence is no 936 character.
TEST_F(FilesTest, FileNamesConvertWithTheAnsiCodePage) {
  HANDLE file = CreateFileA("price\x80.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(fs::exists(root_ / utf8(u8"price\u20AC.txt")));

  SetLastError(0);
  EXPECT_EQ(CreateFileA("four\x81\x30\x81\x30.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  // A name on disk that has no GBK form is not listed.
  touch(root_ / utf8(u8"smile\U0001F600.txt"));
  // The pattern matches that file alone; as it is skipped, the search ends as if nothing matched.
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA("smile*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, FindFirstFileMatchesWildcardsWithoutCase) {
  for (const char* name : {"Alpha.TXT", "beta.txt", "gamma.ini", "noext", "a1.txt", "ab.txt"}) touch(root_ / "Dir" / name);
  touch(root_ / "Dir" / utf8(u8"中文.txt"));
  fs::create_directories(root_ / "Dir" / "Sub");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"dir\\*.txt", {"a1.txt", "ab.txt", "Alpha.TXT", "beta.txt", "中文.txt"}},
      {"DIR\\a?.TXT", {"a1.txt", "ab.txt"}},
      {"Dir\\*.", {"noext", "Sub"}},
      {"Dir\\*.*", {".", "..", "a1.txt", "ab.txt", "Alpha.TXT", "beta.txt", "gamma.ini", "noext", "Sub", "中文.txt"}},
      {"Dir\\??.txt", {"a1.txt", "ab.txt", "中文.txt"}},
      {"Dir\\*A*.ini", {"gamma.ini"}},
      {"Dir\\SUB", {"Sub"}},
  };
  for (const Case& c : cases) {
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(c.pattern, &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << c.pattern;
    std::vector<std::string> names;
    // FindFirstFileA has already delivered the first entry, so it is stored before the next one is
    // asked for.
    do names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(names, c.names) << c.pattern;
  }
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA("dir\\beta.TXT", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.nFileSizeLow, 0u);
  // FILETIME counts steps of 100 ns from 1601, so a present-day time has a high half other than 0.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  FindClose(find);
  find = FindFirstFileA("dir\\sub", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(find);
  // The search is already closed, so its handle must be refused.
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // No match in an existing folder and a missing folder give different errors.
  EXPECT_EQ(FindFirstFileA("Dir\\*.doc", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA("Nowhere\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, MoveCopyAndDelete) {
  touch("a.txt", "A");
  touch("b.txt", "B");
  // "B.TXT" names the existing b.txt, so without MOVEFILE_REPLACE_EXISTING the move must be
  // refused.
  EXPECT_FALSE(MoveFileExA("a.txt", "B.TXT", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileExA("a.txt", "b.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(MoveFileExA("a.txt", "B.TXT", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(fs::exists("a.txt"));
  EXPECT_EQ(read("b.txt"), "A");  // the existing name is kept
  // Source and target are the same file here. The check for an existing target must let this
  // through, or a name's case could not be changed.
  EXPECT_TRUE(MoveFileA("b.txt", "B.txt"));  // a rename of case only
  EXPECT_TRUE(fs::exists("B.txt"));
  EXPECT_FALSE(fs::exists("b.txt"));
  EXPECT_FALSE(MoveFileA("missing.txt", "c.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileA("B.txt", "nodir\\c.txt"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // TRUE means to fail when the target exists. The error is then ERROR_FILE_EXISTS, while a move
  // reports ERROR_ALREADY_EXISTS.
  EXPECT_TRUE(CopyFileA("b.txt", "c.txt", TRUE));
  EXPECT_EQ(read("c.txt"), "A");
  EXPECT_FALSE(CopyFileA("b.txt", "C.TXT", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // Longer than the source on purpose: a copy that did not shorten the target would leave "Aonger
  // text".
  touch("c.txt", "longer text");
  EXPECT_TRUE(CopyFileA("b.txt", "C.TXT", FALSE));
  EXPECT_EQ(read("c.txt"), "A");

  EXPECT_TRUE(DeleteFileA("C.txt"));
  EXPECT_FALSE(DeleteFileA("c.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, DirectoriesAreOneFolderWhateverTheCase) {
  EXPECT_TRUE(CreateDirectoryA("Log", nullptr));
  EXPECT_FALSE(CreateDirectoryA("log", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CreateDirectoryA("LOG\\System", nullptr));
  EXPECT_TRUE(fs::is_directory("Log/System"));
  // Creates the last folder of the path alone; the missing parent "a" makes it fail.
  EXPECT_FALSE(CreateDirectoryA("a\\b", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  HANDLE h = CreateFileA("log\\system\\x.log", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  closeFile(h);
  EXPECT_TRUE(fs::exists("Log/System/x.log"));

  EXPECT_FALSE(RemoveDirectoryA("log\\system"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // The name exists but is a file, so the error differs from that of a folder with content.
  EXPECT_FALSE(RemoveDirectoryA("log\\system\\x.log"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_TRUE(DeleteFileA("log\\system\\x.log"));
  EXPECT_TRUE(RemoveDirectoryA("log\\system"));
  // The parent is still there and the last name is missing, hence ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(RemoveDirectoryA("log\\system"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA("Log"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The cause of the CFileException a call throws; none when it throws nothing.
template <class Call>
int thrownCause(Call call) {
  try {
    call();
  } catch (CFileException* e) {
    // MFC throws a pointer to an object that Delete frees, so the cause is copied out first.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return CFileException::none;
}

TEST_F(FilesTest, CFileReadsWritesSeeksAndSizes) {
  CFile file;
  CFileException error;
  ASSERT_TRUE(file.Open("data.bin", CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite, &error));
  EXPECT_EQ(file.GetFilePath(), CString(systemPath("data.bin").c_str()));
  EXPECT_EQ(file.GetFileName(), CString("data.bin"));
  EXPECT_EQ(file.GetFileTitle(), CString("data"));
  file.Write("hello world", 11);
  EXPECT_EQ(file.GetLength(), 11u);
  EXPECT_EQ(file.GetPosition(), 11u);
  file.SeekToBegin();
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, 5), 5u);
  EXPECT_STREQ(buffer, "hello");
  // Five back from the end of 11 is position 6, the start of "world".
  EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  // Setting the length also moves the position to the new end, so 4 is expected without a seek.
  file.SetLength(4);
  EXPECT_EQ(file.GetPosition(), 4u);
  EXPECT_EQ(file.SeekToEnd(), 4u);
  EXPECT_EQ(thrownCause([&] { file.Seek(-10, CFile::begin); }), CFileException::badSeek);
  file.Flush();
  file.Close();
  // Close resets the handle, and the same object is opened again below.
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  EXPECT_EQ(read("data.bin"), "hell");

  // modeNoTruncate keeps the content; without it modeCreate empties the file.
  ASSERT_TRUE(file.Open("DATA.BIN", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  file.SeekToEnd();
  file.Write("!", 1);
  file.Close();
  EXPECT_EQ(read("data.bin"), "hell!");
  {
    CFile reader("data.bin", CFile::modeRead | CFile::shareDenyWrite);
    // shareDenyWrite refuses a writer while the reader is open; the destructor closes it.
    EXPECT_FALSE(file.Open("data.bin", CFile::modeWrite | CFile::shareDenyNone, &error));
    // Open reports a failure by returning FALSE and filling in error; Write, like Seek above,
    // throws instead.
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(thrownCause([&] { reader.Write("x", 1); }), CFileException::accessDenied);
  }
  ASSERT_TRUE(file.Open("data.bin", CFile::modeCreate | CFile::modeWrite));
  file.Close();
  EXPECT_EQ(read("data.bin"), "");
}

TEST_F(FilesTest, CFileReportsFailuresWithCauses) {
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open("missing.bin", CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, LONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(error.m_strFileName, CString("missing.bin"));
  EXPECT_FALSE(file.Open("nodir\\x.bin", CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  // The constructor has no return value, so it throws where Open returns FALSE.
  EXPECT_EQ(thrownCause([] { CFile opened("missing.bin", CFile::modeRead); }), CFileException::fileNotFound);

  touch("old.txt", "x");
  EXPECT_EQ(thrownCause([] { CFile::Rename("old.txt", "new.txt"); }), CFileException::none);
  EXPECT_TRUE(fs::exists("new.txt"));
  // The first rename took old.txt away, so repeating it finds no source.
  EXPECT_EQ(thrownCause([] { CFile::Rename("old.txt", "new.txt"); }), CFileException::fileNotFound);
  EXPECT_EQ(thrownCause([] { CFile::Remove("NEW.TXT"); }), CFileException::none);
  EXPECT_FALSE(fs::exists("new.txt"));
  EXPECT_EQ(thrownCause([] { CFile::Remove("new.txt"); }), CFileException::fileNotFound);

  char message[128];
  CFileException described(CFileException::accessDenied, ERROR_ACCESS_DENIED, "a.txt");
  EXPECT_TRUE(described.GetErrorMessage(message, sizeof message));
  EXPECT_NE(std::string(message).find("a.txt"), std::string::npos);
}

TEST_F(FilesTest, CFileFindWalksEveryEntry) {
  touch(root_ / "Faces" / "1.DAT", "abc");
  touch(root_ / "Faces" / "2.dat");
  touch(root_ / "Faces" / "skip.txt");
  CFileFind finder;
  BOOL more = finder.FindFile("faces\\*.dat");
  ASSERT_TRUE(more);
  std::vector<std::string> names;
  // FindFile prepares the search, and an entry can be read after FindNextFile has moved to it. Its
  // result tells whether another entry follows, so the names are read after the call even when it
  // returns FALSE; testing first would lose the last one.
  while (more) {
    more = finder.FindNextFile();
    names.push_back(std::string(finder.GetFileName()));
    EXPECT_FALSE(finder.IsDirectory());
    EXPECT_EQ(std::string(finder.GetFilePath()), systemPath("faces") + "\\" + names.back());  // the root as given
  }
  EXPECT_EQ(names, (std::vector<std::string>{"1.DAT", "2.dat"}));
  finder.Close();

  ASSERT_TRUE(finder.FindFile("Faces\\*.*"));
  int dots = 0, files = 0;
  for (BOOL next = TRUE; next;) {
    next = finder.FindNextFile();
    finder.IsDots() ? ++dots : ++files;
    if (finder.GetFileName() == CString("1.DAT")) {
      EXPECT_EQ(finder.GetLength(), 3u);
    }
  }
  // "*.*" also lists "." and "..", beside the three files touched above.
  EXPECT_EQ(dots, 2);
  EXPECT_EQ(files, 3);
  EXPECT_FALSE(finder.FindFile("Faces\\*.png"));
}

// The counterpart of thrownCause for CArchiveException; an exception of another type passes
// through and fails the test.
template <class Call>
int archiveCause(Call call) {
  try {
    call();
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return CArchiveException::none;
}

TEST_F(FilesTest, CArchiveWritesMfcsBinaryForm) {
  {
    CFile file("chat.tqc", CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 16);  // a small buffer, so writes cross it
    ar << LONG(1) << CString("张三") << CString("hi") << DWORD(0x00FF00) << true;
    ar << WORD(2026) << WORD(12) << WORD(21);
    ar << CString(std::string(300, 'x').c_str()) << CString(std::string(70000, 'y').c_str());
    // Loading from a storing archive throws and must add nothing to the file, whose exact size is
    // checked below.
    EXPECT_EQ(archiveCause([&] { BYTE b; ar >> b; }), CArchiveException::writeOnly);
    ar.Close();
  }
  std::string bytes = read("chat.tqc");
  // Numbers are stored low byte first: 2026 is 0x07EA, hence EA 07. A short string has one length
  // byte, counted in GBK bytes, so 张三 gets 4. The length 300 does not fit there: 0xFF announces
  // two more bytes, 2C 01, for 0x012C.
  std::string head = std::string("\x01\0\0\0", 4) + "\x04" + "张三" + "\x02hi" + std::string("\0\xFF\0\0", 4) + "\x01" +
                     std::string("\xEA\x07\x0C\0\x15\0", 6) + std::string("\xFF\x2C\x01", 3);
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  // The second long string begins after the 300 x's. 70000 is 0x11170 and does not fit in 16 bits,
  // so FF and FF FF lead to a four-byte length, 70 11 01 00: seven bytes before the text.
  size_t longPrefix = head.size() + 300;
  EXPECT_EQ(bytes.substr(longPrefix, 7), std::string("\xFF\xFF\xFF\x70\x11\x01\0", 7));
  EXPECT_EQ(bytes.size(), longPrefix + 7 + 70000);

  CFile file("chat.tqc", CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  LONG count = 0;
  CString name, text, longText, longerText;
  DWORD colour = 0;
  bool own = false;
  WORD year = 0, month = 0, day = 0;
  // The data carries no types or names, so it must be read with the types and in the order it was
  // written.
  ar >> count >> name >> text >> colour >> own >> year >> month >> day >> longText >> longerText;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(name, CString("张三"));
  EXPECT_EQ(text, CString("hi"));
  EXPECT_EQ(colour, 0x00FF00u);
  EXPECT_TRUE(own);
  EXPECT_EQ(year, 2026);
  EXPECT_EQ(day, 21);
  EXPECT_EQ(longText.GetLength(), 300);
  EXPECT_EQ(longerText.GetLength(), 70000);
  // The reads above used up the whole file, so one more byte is past the end.
  EXPECT_EQ(archiveCause([&] { BYTE b; ar >> b; }), CArchiveException::endOfFile);
  EXPECT_EQ(archiveCause([&] { ar << BYTE(1); }), CArchiveException::readOnly);
}

TEST_F(FilesTest, CArchiveReadsWideStringsAndStopsAtTheEnd) {
  // A UTF-16 string: 0xFF, 0xFFFE, then a length of 2 units: U+4E2D and 'a'.
  touch("wide.bin", std::string("\xFF\xFE\xFF\x02\x2D\x4E\x61\0", 8));
  {
    CFile file("wide.bin", CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CString text;
    ar >> text;
    // The length counts units of two bytes, low byte first: 2D 4E is U+4E2D and 61 00 is 'a'. The
    // result is converted to GBK, to match the literal.
    EXPECT_EQ(text, CString("中a"));
  }
  // A length the file does not hold ends with endOfFile, not with a huge allocation.
  touch("short.bin", std::string("\xFF\xFF\xFF\xA0\x86\x01\0abc", 10));
  // The length bytes A0 86 01 00 promise 100000 bytes, but three follow.
  CFile file("short.bin", CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  CString text;
  EXPECT_EQ(archiveCause([&] { ar >> text; }), CArchiveException::endOfFile);
}

}  // namespace
