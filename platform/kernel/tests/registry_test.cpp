/*
 * Tests the Win32 registry functions on a store that is expected in registry.db under the settings
 * folder. The fixture gives each of its tests a key named after the test, emptied beforehand, and
 * has helpers that create sub-keys and list or read what a key holds. The first tests stay within
 * one process and cover types, names, order, deletion and handles; the later ones fork children
 * that share the store or use a different folder. Children report through exit codes, mostly a
 * different number for each failed step, and change the environment on their own side, so the
 * parent's settings stay as they were.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "pf/kernel.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "small_disk.h"

namespace {

// Every test works below its own key of HKEY_CURRENT_USER\Software\RegTest.
class Registry : public testing::Test {
 protected:
  void SetUp() override {
    path_ = std::string("Software\\RegTest\\") + testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removes what an earlier run left behind. The result is ignored because on a first run there
    // is nothing to delete.
    SHDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path_.c_str(), &key_), ERROR_SUCCESS);
  }
  void TearDown() override { RegCloseKey(key_); }

  // Accepts a path of several levels as well as a single name. On failure it records the error and
  // returns null, and the caller closes the handle.
  HKEY create(HKEY parent, const char* name) {
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyA(parent, name, &child), ERROR_SUCCESS) << name;
    return child;
  }
  std::vector<std::string> subKeys(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    // Stops at the first call that does not succeed, so a name too long for the buffer would also
    // end the list.
    for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof(name)) == ERROR_SUCCESS; ++i) names.push_back(name);
    return names;
  }
  std::vector<std::string> valueNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    // The length goes in as the buffer's size and comes back as the name's length. Without the
    // reset in the loop header, a short name such as "Mid" would leave too small a size for the
    // next one.
    DWORD length = sizeof(name);
    for (DWORD i = 0; RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = sizeof(name))
      names.push_back(name);
    return names;
  }
  // Records a failure if the value is missing or has another type, and then returns whatever was
  // read, 0 if nothing was.
  DWORD dwordOf(HKEY key, const char* name) {
    DWORD value = 0, size = sizeof(value), type = 0;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    return value;
  }

  // Relative to HKEY_CURRENT_USER; kept so that another process can open the same key by its path.
  std::string path_;
  HKEY key_ = nullptr;
};

// Passes the size through as given and returns the raw status without any expectation, so tests
// can leave out a terminator and child processes can use it too.
LONG setBytes(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
}

}  // namespace

TEST_F(Registry, TypesKeepTheirBytesAndStringsTheirTerminator) {
  // given is what the test writes and stored what it must read back. They differ only for the two
  // strings passed without a terminator: "abc" grows from 3 bytes to 4, and "%HOME%" from 6 to 7
  // and stays unexpanded.
  struct Case {
    const char* name;
    DWORD type;
    std::string given;
    std::string stored;
  } cases[] = {
      {"Counted", REG_SZ, std::string("abc\0", 4), std::string("abc\0", 4)},
      {"Uncounted", REG_SZ, "abc", std::string("abc\0", 4)},
      {"Expand", REG_EXPAND_SZ, "%HOME%", std::string("%HOME%\0", 7)},
      {"Multi", REG_MULTI_SZ, std::string("a\0b\0", 4), std::string("a\0b\0", 4)},
      {"Dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4), std::string("\x78\x56\x34\x12", 4)},
      {"Binary", REG_BINARY, std::string("\0\xff\0", 3), std::string("\0\xff\0", 3)},
      {"EmptyBinary", REG_BINARY, "", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(setBytes(key_, c.name, c.type, c.given.data(), static_cast<DWORD>(c.given.size())), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With a null buffer the call reports the type and the size needed, which then sizes the real
    // read.
    ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    ASSERT_EQ(size, c.stored.size()) << c.name;
    // Two guard bytes follow the data: for a size of 4 the buffer holds 6, and the last two must
    // still be "##" after the read. The call is told the size without them.
    std::string read(size + 2, '#');
    ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(read.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read.substr(0, size), c.stored) << c.name;
    EXPECT_EQ(read.substr(size), "##") << c.name;
  }
  // The bytes 78 56 34 12 are stored lowest first, so they read as 0x12345678.
  EXPECT_EQ(dwordOf(key_, "Dword"), 0x12345678u);
}

TEST_F(Registry, QueryReportsSizesAndMissingValues) {
  // Five letters and the terminator make 6 bytes.
  ASSERT_EQ(setBytes(key_, "Text", REG_SZ, "hello", 6), ERROR_SUCCESS);
  char small[4] = "xyz";
  DWORD size = sizeof(small);
  EXPECT_EQ(RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  // The 4 passed in has been replaced by the size that is needed.
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(small, "xyz");  // nothing written past or into a buffer that is too small

  size = 77;
  EXPECT_EQ(RegQueryValueExA(key_, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, because its capacity is unknown; leaving out both, as
  // below, just asks whether the value exists.
  EXPECT_EQ(RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(small), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key_, "Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  // The unnamed default value is its own value.
  EXPECT_EQ(RegQueryValueExA(key_, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // An empty name and a null name mean the same value, so the null query that failed above now
  // succeeds.
  ASSERT_EQ(setBytes(key_, "", REG_SZ, "d", 2), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key_, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);

  // Deletes by a different spelling; the second call with the original spelling then finds
  // nothing, which shows that both meant one value.
  EXPECT_EQ(RegDeleteValueA(key_, "TEXT"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key_, "Text"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, NamesIgnoreAsciiCaseAndKeepTheFirstSpelling) {
  // Creates both levels in one call; the next call reaches the same key by another spelling.
  HKEY child = create(key_, "Option\\Golbal");
  HKEY same = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(key_, "OPTION\\golbal", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &same, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  DWORD one = 1, two = 2;
  ASSERT_EQ(setBytes(child, "LogonAuto", REG_DWORD, &one, 4), ERROR_SUCCESS);
  // Written through the other handle and in other letters, yet it must replace the first value, so
  // 2 is read back while the name stays "LogonAuto".
  ASSERT_EQ(setBytes(same, "LOGONAUTO", REG_DWORD, &two, 4), ERROR_SUCCESS);
  EXPECT_EQ(dwordOf(child, "logonauto"), 2u);
  EXPECT_EQ(valueNames(child), std::vector<std::string>{"LogonAuto"});
  EXPECT_EQ(subKeys(key_), std::vector<std::string>{"Option"});
  RegCloseKey(same);
  RegCloseKey(child);

  // Double-byte names: trail bytes that look like 'A' and 'a' or like '\' are not folded or split.
  HKEY upper = create(key_, "\x81\x41"), lower = create(key_, "\x81\x61"), slash = create(key_, "\x81\x5C");
  // Three separate entries show that no name was folded into another or cut at 5C. They follow
  // "Option" in the order of their second bytes: 41, 5C, 61.
  EXPECT_EQ(subKeys(key_), (std::vector<std::string>{"Option", "\x81\x41", "\x81\x5C", "\x81\x61"}));
  for (HKEY k : {upper, lower, slash}) RegCloseKey(k);

  // Cleared so that the answer of the earlier call cannot pass for this one's.
  disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(key_, "Fresh", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &same, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(same);
  // A leading backslash makes the path bad, while a trailing one, as in the next call, is
  // tolerated.
  EXPECT_EQ(RegOpenKeyExA(key_, "\\Fresh", 0, KEY_READ, &same), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExA(key_, "fresh\\", 0, KEY_READ, &same), ERROR_SUCCESS);
  RegCloseKey(same);
  EXPECT_EQ(RegOpenKeyExA(key_, "Fresh\\Deeper", 0, KEY_READ, &same), ERROR_FILE_NOT_FOUND);
  // same still held the value of the handle closed above, so null here shows that a failed open
  // clears the output.
  EXPECT_EQ(same, nullptr);
}

TEST_F(Registry, SubKeysEnumerateInWindowsOrderAndValuesInInsertionOrder) {
  for (const char* name : {"b", "A", "_x", "a1", "Z", "10", "9"}) RegCloseKey(create(key_, name));
  // Names compare as text, so "10" comes before "9". The order fits letters compared as upper
  // case: "A" precedes "a1" as its prefix, and "_" (5F) comes after "Z" (5A). Folding to lower
  // case would instead put "_x" before the letters.
  EXPECT_EQ(subKeys(key_), (std::vector<std::string>{"10", "9", "A", "a1", "b", "Z", "_x"}));

  DWORD v = 0;
  for (const char* name : {"Zeta", "alpha", "Mid"}) ASSERT_EQ(setBytes(key_, name, REG_DWORD, &v, 4), ERROR_SUCCESS);
  ASSERT_EQ(setBytes(key_, "ALPHA", REG_SZ, "x", 2), ERROR_SUCCESS);  // rewriting keeps the place
  EXPECT_EQ(valueNames(key_), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));

  // Room for one letter and the terminator: "a1" needs 3 bytes and "Zeta" needs 5, so both are
  // reported as too long.
  char name[2];
  DWORD length = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(key_, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);  // "a1"
  // Seven keys have the indexes 0 to 6, so 7 is the first one past the end.
  EXPECT_EQ(RegEnumKeyA(key_, 7, name, sizeof(name)), ERROR_NO_MORE_ITEMS);
  length = sizeof(name);
  EXPECT_EQ(RegEnumValueA(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  char valueName[16];
  BYTE data[1];
  DWORD type = 0, size = sizeof(data);
  length = sizeof(valueName);
  // The name "alpha" fits this time but the data does not: after the rewrite it is "x" with its
  // terminator, 2 bytes against a buffer of 1.
  EXPECT_EQ(RegEnumValueA(key_, 1, valueName, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 2u);
  size = sizeof(data);
  length = sizeof(valueName);
  // Without a data buffer the call succeeds and reports the size. The name's length of 3 leaves
  // out the terminator, although the buffer must have room for it.
  EXPECT_EQ(RegEnumValueA(key_, 2, valueName, &length, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_STREQ(valueName, "Mid");
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(size, 4u);

  DWORD subKeyCount = 0, maxSubKey = 0, valueCount = 0, maxValueName = 0, maxValue = 0;
  // The longest sub-key names are "10" and "a1", the longest value name is "alpha" with 5 letters,
  // and the largest data is a 4-byte DWORD.
  ASSERT_EQ(RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subKeyCount, &maxSubKey, nullptr, &valueCount,
                             &maxValueName, &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeyCount, 7u);
  EXPECT_EQ(maxSubKey, 2u);
  EXPECT_EQ(valueCount, 3u);
  EXPECT_EQ(maxValueName, 5u);
  EXPECT_EQ(maxValue, 4u);
}

TEST_F(Registry, DeletingKeysPlainAndRecursive) {
  // This handle stays open while its key is deleted from above, to see what it answers afterwards.
  HKEY deep = create(key_, "Tree\\Branch\\Leaf");
  DWORD v = 5;
  ASSERT_EQ(setBytes(deep, "V", REG_DWORD, &v, 4), ERROR_SUCCESS);
  RegCloseKey(create(key_, "Tree\\Other"));

  EXPECT_EQ(RegDeleteKeyA(key_, "Tree"), ERROR_ACCESS_DENIED);  // has sub-keys
  // A key without sub-keys can be deleted through a path; doing it twice must report that it is
  // gone.
  EXPECT_EQ(RegDeleteKeyA(key_, "Tree\\Other"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(key_, "Tree\\Other"), ERROR_FILE_NOT_FOUND);

  HKEY tree = create(key_, "Tree");
  ASSERT_EQ(setBytes(tree, "Top", REG_DWORD, &v, 4), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(tree, nullptr), ERROR_SUCCESS);  // empties the key, keeps it
  EXPECT_TRUE(subKeys(tree).empty());
  EXPECT_TRUE(valueNames(tree).empty());
  // The handle is still valid but its key is not, so the error is ERROR_KEY_DELETED rather than
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegQueryValueExA(deep, "V", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(deep);

  RegCloseKey(create(tree, "A\\B\\C"));
  // Unlike RegDeleteKeyA above, this removes a key together with the levels below it, again
  // whatever the case of the name.
  EXPECT_EQ(SHDeleteKeyA(key_, "TREE"), ERROR_SUCCESS);
  EXPECT_TRUE(subKeys(key_).empty());
  // tree now names a deleted key: writing to it and creating below it must fail, and neither may
  // bring the key back. Closing the handle must still work.
  EXPECT_EQ(RegSetValueExA(tree, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  HKEY unused = nullptr;
  EXPECT_EQ(RegCreateKeyA(tree, "Again", &unused), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(tree), ERROR_SUCCESS);
  EXPECT_EQ(SHDeleteKeyA(key_, "Tree"), ERROR_FILE_NOT_FOUND);
  // A null sub-key would mean the root itself, and deleting that is refused.
  EXPECT_EQ(SHDeleteKeyA(HKEY_CURRENT_USER, nullptr), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, BadHandlesAreRefused) {
  // A made-up value that no call has returned.
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7654320));
  HKEY out = nullptr;
  DWORD v = 0, size = 4;
  char name[8];
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyA(bogus, "x", &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(bogus, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueExA(bogus, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegEnumKeyA(bogus, 0, name, sizeof(name)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(bogus), ERROR_INVALID_HANDLE);

  // A handle that names another kind of object is not a key, and is left open.
  HANDLE other = pf::insertHandle(std::make_shared<pf::KernelObject>());
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(other)), ERROR_INVALID_HANDLE);
  // Still found after the refused close, so the object was not released by mistake; the test then
  // closes it itself.
  EXPECT_NE(pf::lookupHandle(other), nullptr);
  pf::closeHandle(other);

  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyA(key_, nullptr, &out), ERROR_SUCCESS);
  // Opening with a null name gives back the same handle and not a second one. It must not be
  // closed here, since TearDown closes key_.
  EXPECT_EQ(out, key_);
}

TEST_F(Registry, HandlesWorkFromOtherThreadsAndTheFileIsPrivate) {
  // Starts as a value that is not ERROR_SUCCESS, so the check depends on the thread having stored
  // its result. The join makes it readable here.
  LONG result = -1;
  std::thread([&] {
    DWORD v = 9;
    result = RegSetValueExA(key_, "FromThread", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  }).join();
  EXPECT_EQ(result, ERROR_SUCCESS);
  EXPECT_EQ(dwordOf(key_, "FromThread"), 9u);
  EXPECT_EQ(RegFlushKey(key_), ERROR_SUCCESS);

  struct stat info {};
  // Looked up after the writes and the flush, when the file must exist. The mask keeps the
  // permission bits, which must give access to the owner alone.
  ASSERT_EQ(stat((std::string(std::getenv("TQ_CONFIG_DIR")) + "/registry.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

namespace {

// Runs body in a child process; returns its exit code.
template <class Body>
int inChildProcess(Body body) {
  pid_t pid = fork();
  // _exit keeps the child from going on with the parent's tests and skips exit handlers inherited
  // from the parent.
  if (pid == 0) _exit(body());
  int status = 0;
  // -1 covers a failed fork, a failed wait and a child ended by a signal; an exit code lies
  // between 0 and 255, so the two cannot be confused.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST_F(Registry, AnotherProcessWritesAndDeletesUnderOpenHandles) {
  HKEY shared = create(key_, "Shared");
  HKEY inner = create(shared, "Inner");
  DWORD v = 1;
  ASSERT_EQ(setBytes(inner, "Old", REG_DWORD, &v, 4), ERROR_SUCCESS);
  // The child opens the key by this path, with a handle of its own, and not through the one
  // inherited from the parent.
  std::string sharedPath = path_ + "\\Shared";

  EXPECT_EQ(inChildProcess([&] {
              HKEY key = nullptr;
              if (RegOpenKeyExA(HKEY_CURRENT_USER, sharedPath.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return 1;
              DWORD value = 77;
              if (RegSetValueExA(key, "FromChild", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != ERROR_SUCCESS)
                return 2;
              return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 3;
            }),
            0);
  // The parent's handle was opened before the child wrote, so the value must be seen without
  // opening the key again.
  EXPECT_EQ(dwordOf(shared, "FromChild"), 77u);

  // Both processes write at once; every write of each lands.
  constexpr int kWrites = 100;
  // Runs in both processes on the handle opened before the fork. The prefixes keep the names
  // apart, so no write can replace one from the other side.
  auto writeMany = [&](const char* prefix) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = prefix + std::to_string(i);
      DWORD value = static_cast<DWORD>(i);
      if (RegSetValueExA(shared, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != ERROR_SUCCESS)
        return 1;
    }
    return 0;
  };
  // Forked directly because inChildProcess waits for the child, and then the two writers would not
  // overlap.
  pid_t writer = fork();
  if (writer == 0) _exit(writeMany("child"));
  EXPECT_EQ(writeMany("parent"), 0);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // 1 for "FromChild" plus 100 from each process gives 201; "Old" belongs to Inner and is not
  // counted. A lost write would show as a smaller number.
  EXPECT_EQ(values, 1u + 2 * kWrites);

  EXPECT_EQ(inChildProcess([&] { return static_cast<int>(SHDeleteKeyA(HKEY_CURRENT_USER, sharedPath.c_str())); }),
            0);
  DWORD size = 0;
  // Both handles stayed open in this process while the child deleted their keys, so they must
  // learn of the deletion from the store.
  EXPECT_EQ(RegQueryValueExA(inner, "Old", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExA(shared, "FromChild", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  HKEY reopened = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, sharedPath.c_str(), 0, KEY_READ, &reopened), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(subKeys(key_).empty());
  RegCloseKey(inner);
  RegCloseKey(shared);
}

TEST_F(Registry, DatabaseFolderFollowsTheEnvironment) {
  std::string home = std::getenv("TQ_TEST_HOME");
  struct Case {
    const char* xdg;   // XDG_CONFIG_HOME, or null to leave it unset
    const char* user;  // HOME
    std::string folder;
  } cases[] = {
      {"/xdg", "/nobody", home + "/xdg/juchuan"},
      {nullptr, "/user", home + "/user/.config/juchuan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inChildProcess([&] {
                // This variable is cleared so that the choice falls to the other two. With
                // XDG_CONFIG_HOME set, the folder lies directly below it and HOME is ignored;
                // without it, the folder lies in .config below HOME.
                unsetenv("TQ_CONFIG_DIR");
                if (c.xdg)
                  setenv("XDG_CONFIG_HOME", (home + c.xdg).c_str(), 1);
                else
                  unsetenv("XDG_CONFIG_HOME");
                setenv("HOME", (home + c.user).c_str(), 1);
                HKEY key = nullptr;
                if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Elsewhere", &key) != ERROR_SUCCESS) return 1;
                return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 2;
              }),
              0)
        << c.folder;
    struct stat info {};
    ASSERT_EQ(stat(c.folder.c_str(), &info), 0) << c.folder;
    // The folder must be open to the owner alone, as the database file is in the earlier test.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << c.folder;
    EXPECT_EQ(stat((c.folder + "/registry.db").c_str(), &info), 0) << c.folder;
  }
  // This process's own database never saw the children's key.
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Elsewhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A settings folder that became read-only (here a read-only disk, which binds root as well) is
// read as it stands; every write fails with ERROR_ACCESS_DENIED. Each step runs in a process
// of its own, whose registry connection is opened there.
TEST(RegistryReadOnly, AReadOnlySettingsFolderIsReadAndRefusesWrites) {
  if (!tq::OnSmallDisk()) return tq::RerunOnSmallDisk(1024);
  const std::string written = (tq::SmallDisk() / "written").string();
  const std::string empty = (tq::SmallDisk() / "empty").string();
  // Both folders are made now, because nothing can be created once the disk is read-only.
  ASSERT_EQ(mkdir(written.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  ASSERT_EQ(inChildProcess([&] {
              setenv("TQ_CONFIG_DIR", written.c_str(), 1);
              HKEY key = nullptr;
              const DWORD value = 7;
              if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\ReadOnly", &key) != ERROR_SUCCESS) return 1;
              return setBytes(key, "Kept", REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS ? 0 : 2;
            }),
            0);
  // An assertion, because on a disk that still accepts writes the refusals expected below would
  // mean nothing.
  ASSERT_TRUE(tq::MakeSmallDiskReadOnly());
  EXPECT_EQ(inChildProcess([&] {
              setenv("TQ_CONFIG_DIR", written.c_str(), 1);
              HKEY key = nullptr;
              if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ReadOnly", 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
              DWORD value = 0, size = sizeof(value);
              if (RegQueryValueExA(key, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                      ERROR_SUCCESS ||
                  value != 7)
                return 2;
              // Writes back the value that is already there, and even that must be refused.
              if (setBytes(key, "Kept", REG_DWORD, &value, sizeof(value)) != ERROR_ACCESS_DENIED) return 3;
              HKEY created = nullptr;
              return RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &created) == ERROR_ACCESS_DENIED ? 0 : 4;
            }),
            0);
  // No registry in the folder yet: there is nothing to read, and nothing can be written.
  EXPECT_EQ(inChildProcess([&] {
              setenv("TQ_CONFIG_DIR", empty.c_str(), 1);
              HKEY key = nullptr;
              // With no database to open, reading must report a missing key and not a failure of
              // access; creating a key is what gives ERROR_ACCESS_DENIED.
              if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ReadOnly", 0, KEY_READ, &key) != ERROR_FILE_NOT_FOUND)
                return 1;
              return RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &key) == ERROR_ACCESS_DENIED ? 0 : 2;
            }),
            0);
}

