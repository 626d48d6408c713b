/*
 * Tests crash dumps by letting a second copy of this program crash for real. The parent starts
 * itself through /proc/self/exe with environment variables set; the constructor of g_childRole
 * sees them before main, installs the filter and crashes in the requested state. The parent then
 * judges the exit status and the dump left in the folder. The program replaces operator new and
 * delete so that a crash can happen while the allocator's lock is held.
 */
#include "CrashDump.h"

#include <gtest/gtest.h>

#include "child_process.h"
#include "pf/kernel.h"
#include "pf/user.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <atomic>
#include <cstdlib>
#include <new>

#include <pthread.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The first variable names the folder to crash in and makes the program a crashing child; the
// third makes it only check dump support, and is looked at first.
constexpr char kCrashFolderVariable[] = "TQ_CRASH_FOLDER";
constexpr char kCrashPlaceVariable[] = "TQ_CRASH_PLACE";  // "handles" or "allocation": what is held
constexpr char kSupportCheckVariable[] = "TQ_DUMP_SUPPORT_CHECK";

// This program's allocator holds a lock that is not recursive, as the C library's does: a crash
// inside an allocation leaves it held, and a filter that allocates would never finish.
pthread_mutex_t g_allocatorLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_crashInsideAllocation{false};

// Address 0x10 lies in the unmapped lowest page, and volatile keeps the write from being dropped.
// The dump is later searched for this address.
void Crash() { *reinterpret_cast<volatile int*>(0x10) = 1; }

}  // namespace

void* operator new(std::size_t size) {
  pthread_mutex_lock(&g_allocatorLock);
  // The crash comes after the lock is taken and before it is released, so it stays held while the
  // filter runs.
  if (g_crashInsideAllocation.load()) Crash();
  // A request for 0 bytes must still give a distinct non-null block, hence at least 1.
  void* block = std::malloc(size ? size : 1);
  // The lock is released before the throw, since creating or handling the exception may allocate.
  pthread_mutex_unlock(&g_allocatorLock);
  if (!block) throw std::bad_alloc();
  return block;
}
void operator delete(void* block) noexcept {
  pthread_mutex_lock(&g_allocatorLock);
  std::free(block);
  pthread_mutex_unlock(&g_allocatorLock);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

// When started by the tests below, this program crashes (or checks dump support) before main.
struct ChildRole {
  // Runs in the parent too, where neither variable is set and it returns at once. Children leave
  // through _exit, so they do not reach main or the tests; each exit code names the step that went
  // wrong.
  ChildRole() {
    if (getenv(kSupportCheckVariable)) {
      // 0 means loaded without a message box, 4 loaded with one, 3 refused with the expected box
      // and 5 refused with another text.
      if (LoadDumpSupport()) _exit(pf::messageBoxCount() == 0 ? 0 : 4);
      _exit(pf::lastMessageBox().text == "LOAD DBGHELP FAILE DbgHelp.dll" ? 3 : 5);
    }
    const char* folder = getenv(kCrashFolderVariable);
    if (!folder) return;
    if (chdir(folder) != 0) _exit(90);
    if (!LoadDumpSupport()) _exit(91);
    SetUnhandledExceptionFilter(TopLevelExceptionFilter);
    ProtectExceptionFilter();
    // Once protected, a further call must return null and leave the filter in place; if it removed
    // the filter, no dump would appear.
    if (SetUnhandledExceptionFilter(nullptr) != nullptr) _exit(92);  // protected: nothing changes
    const std::string place = getenv(kCrashPlaceVariable) ? getenv(kCrashPlaceVariable) : "";
    // Locked by the crashing thread and not released, so a filter that asked for this mutex would
    // wait forever.
    if (place == "handles") pf::handleTableMutex().lock();
    if (place == "allocation") {
      // The flag is set last, just before an allocation, because the next operator new anywhere
      // crashes.
      g_crashInsideAllocation = true;
      delete new int(1);
    }
    Crash();
    _exit(93);
  }
} g_childRole;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(CrashDumpName, MakesTheTimeAndBuildPartsValidInAFileName) {
  SYSTEMTIME t{};
  t.wYear = 2017;
  t.wMonth = 3;
  t.wDay = 2;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 7;
  char name[MAX_PATH];
  ASSERT_NE(BuildDumpFileName(name, sizeof(name), "Lobbyhall", t, "Mar 20 2017", "14:42:53"), nullptr);
  // Slashes and colons become their full-width forms, and the numbers of the time carry no leading
  // zeros.
  EXPECT_STREQ(name, "Lobbyhall_2017／3／2 9：5：7_Mar 20 2017_14：42：53.dmp");
  // Twenty bytes cannot hold the name, so the result is null.
  EXPECT_EQ(BuildDumpFileName(name, 20, "Lobbyhall", t, "Mar 20 2017", "14:42:53"), nullptr);
}

// A crash anywhere, also while the handle table's lock or the allocator's is held, leaves its
// dump (a filter that took either would hang instead).
TEST(CrashDump, ACrashingProcessLeavesItsDumpInTheCurrentFolder) {
  for (const std::string place : {"anywhere", "handles", "allocation"}) {
    SCOPED_TRACE(place);
    const fs::path folder = fs::path(getenv("TQ_TEST_HOME")) / ("crash_" + place);
    fs::create_directories(folder);
    const int status = tq::RunChild("/proc/self/exe", {},
                                    {std::string(kCrashFolderVariable) + "=" + folder.string(),
                                     std::string(kCrashPlaceVariable) + "=" + place},
                                    20);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << (WIFSIGNALED(status) ? ": it hung and was killed" : "");
    // The exception code is 0xC0000005, but an exit status keeps only its low eight bits, 0x05.
    EXPECT_EQ(WEXITSTATUS(status), 0x05) << "the exit code is the access violation's";

    std::vector<fs::path> dumps;
    for (const auto& entry : fs::directory_iterator(folder)) dumps.push_back(entry.path());
    // The folder must hold the dump and nothing else, so a leftover file also fails here.
    ASSERT_EQ(dumps.size(), 1u);
    // On disk names are UTF-8: "／" is EF BC 8F and "：" EF BC 9A.
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    const std::string name = dumps[0].filename().string();
    // The build date pads a one-digit day with a blank, as in "Mar  2 2017", hence the blank or
    // digit before the day's last digit.
    const std::regex expected(program +
                              "_\\d{4}\xEF\xBC\x8F\\d{1,2}\xEF\xBC\x8F\\d{1,2} \\d{1,2}\xEF\xBC\x9A\\d{1,2}\xEF\xBC\x9A"
                              "\\d{1,2}_[A-Z][a-z]{2} [ \\d]\\d \\d{4}_\\d\\d\xEF\xBC\x9A\\d\\d\xEF\xBC\x9A\\d\\d\\.dmp");
    EXPECT_TRUE(std::regex_match(name, expected)) << name;

    const std::string dump = ReadFile(dumps[0]);
    EXPECT_NE(dump.find("Signal: 11 (SIGSEGV)"), std::string::npos) << dump.substr(0, 400);
    EXPECT_NE(dump.find("Exception: code 0xC0000005"), std::string::npos);
    EXPECT_NE(dump.find("parameter 1: 0x10\n"), std::string::npos) << "the address touched";
    EXPECT_NE(dump.find("  rip "), std::string::npos);
    EXPECT_NE(dump.find("Backtrace:\n  #0 "), std::string::npos);
    const size_t map = dump.find("Memory map:\n");
    ASSERT_NE(map, std::string::npos);
    // The search starts at the map's heading, so the program's name in an earlier part of the dump
    // does not count.
    EXPECT_NE(dump.find(program, map), std::string::npos) << "the program is in the map";
  }
}

TEST(CrashDump, SupportNeedsDbgHelpBesideTheProgram) {
  // RunChild gives a wait status; 0 means a normal exit with code 0.
  EXPECT_EQ(tq::RunChild("/proc/self/exe", {}, {std::string(kSupportCheckVariable) + "=1"}), 0);

  const fs::path folder = fs::path(getenv("TQ_TEST_HOME")) / "nodbghelp";
  fs::create_directories(folder);
  const fs::path copy = folder / "program";
  fs::copy_file("/proc/self/exe", copy, fs::copy_options::overwrite_existing);
  const std::string libraries = fs::read_symlink("/proc/self/exe").parent_path().string();
  // The copy stands alone in its folder, without the library it looks for beside itself.
  // LD_LIBRARY_PATH lets it still find the shared libraries it needs to start.
  const int status =
      tq::RunChild(copy, {}, {std::string(kSupportCheckVariable) + "=1", "LD_LIBRARY_PATH=" + libraries});
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3) << "3: refused with its box";
}

}  // namespace
