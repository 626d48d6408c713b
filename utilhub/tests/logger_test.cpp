/*
 * Runs the logger against real files and checks what ends up in them. Most tests share a fixture
 * that sets the system log name and title, starts the logger, pushes lines through it and then
 * either stops it or polls until the writer has put the text on disk. Helpers rebuild the expected
 * file names from the current date and pick timed entries out of the banner text, so they follow
 * the clock when a test moves it. One test runs a copy of this program in an empty folder, steered
 * by an environment variable read during static initialisation.
 */
#include "LoggerImpl.h"
#include "LogManager.h"
#include "QueryTimer.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <thread>

#include "child_process.h"
#include "small_disk.h"
#include "pf/kernel.h"

namespace fs = std::filesystem;
using namespace logtest;

namespace {

const std::string kBannerStart = "☆☆☆☆☆====================START ☆☆☆☆☆ START==================☆☆☆☆☆";
const std::string kRule(80, '=');

// Reads the clock on each call, so a test that moves the clock must save the result first if it
// still needs the older date.
std::string LogDate() { return DateText("%04u_%02u_%02u"); }

// The default date is evaluated anew at every call, not once. Tests that cross a day pass the
// saved date to reach the older file.
fs::path LogFile(const std::string& name, const std::string& date = LogDate()) {
  return LogFolder() / (name + "_" + date + ".log");
}

// The system log lies in its own folder and writes the date without underscores, unlike the files
// of LogFile.
fs::path SystemLogFile(const std::string& name) {
  return SystemLogFolder() / (name + "_" + DateText("%04u%02u%02u") + ".log");
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa", since the search goes on
// behind each hit. The piece must not be empty, or the position would never move and the loop
// would not end.
size_t CountOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// Lines of a log file that carry entries (not the banner).
std::vector<std::string> EntryLines(const fs::path& file) {
  std::vector<std::string> entries;
  // A time in brackets followed directly by a quote marks an entry. Banner lines begin with stars
  // or "===" and so never match. The pattern is static because building a regex for each call is
  // costly.
  static const std::regex entry(R"(^\[\d\d:\d\d:\d\d\]".*)");
  for (const std::string& line : ReadLines(file))
    if (std::regex_match(line, entry)) entries.push_back(line);
  return entries;
}

// The text of an entry line after its time.
std::string EntryText(const std::string& line) { return line.size() > 10 ? line.substr(10) : std::string(); }

// Each test gets a logger and names of its own. Names made by hand in the tests carry the process
// id as well, because the clean-up finds its files by that number.
class LoggerTest : public ::testing::Test {
 protected:
  // The system log name and the title are set before InitLog, so the start entry and the banner
  // can already use them. A failed ASSERT here leaves only this helper; the calling test still
  // goes on.
  void Start(DWORD levelLimit = 700) {
    ASSERT_TRUE(logger.SetLogManagerPath(systemName.c_str()));
    logger.SetLogTitleInfo("测试标题");
    logger.InitLog("log", name.c_str(), levelLimit);
  }

  // The logger stops first, so no writer is still at work on the files being removed. A missing
  // folder is skipped through the error code, and remove_all is needed because one test puts a
  // directory where a log file would be.
  void TearDown() override {
    logger.StopLog();
    std::error_code ignored;
    for (const fs::path& folder : {LogFolder(), SystemLogFolder()})
      for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().filename().string().find(std::to_string(getpid())) != std::string::npos)
          fs::remove_all(entry.path(), ignored);
  }

  // Log calls return before their line is on disk, so a test with a running logger has to poll
  // instead of reading once.
  bool WaitForText(const fs::path& file, const std::string& text) {
    return WaitUntil([&] { return FileContains(file, text); });
  }

  LoggerImpl logger;
  std::string name = UniqueName("LogTest");
  std::string systemName = UniqueName("LogTestSystem");
};

// With a limit of 300, Log keeps 300, 200 and 100 and drops 600 and 700. Through LogToFile the 450
// gets past the same limit and is tagged with its number, while the 700 does not appear.
TEST_F(LoggerTest, WritesTaggedLinesUnderTheLevelLimitAfterOneBanner) {
  Start(300);
  logger.Log(600, "debug %d", 1);
  logger.Log(700, "debug warning");
  logger.Log(300, "info %d %s", 2, "二");
  // The cast comes before the shift: 1 << 40 does not fit an int, and the format reads a 64-bit
  // argument. The result is 1099511627776.
  logger.Log(200, "error %I64d", static_cast<__int64>(1) << 40);
  logger.Log(100, "fatal");
  logger.LogToFile(name.c_str(), 450, "unknown level");
  logger.LogToFile(name.c_str(), 700, "never");
  logger.StopLog();

  const std::vector<std::string> lines = ReadLines(LogFile(name));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], kBannerStart);
  EXPECT_EQ(lines[1], "=== 测试标题");
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(=== Start server time is \d{4}_\d\d_\d\d \d\d:\d\d:\d\d)")))
      << lines[2];
  EXPECT_EQ(lines[3], kRule);
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(=== Current Time is \d{4}_\d\d_\d\d \[\d\d:\d\d:\d\d\])")))
      << lines[4];
  // Days, hours and minutes must all be zero, so this holds only while the measured run time is
  // below one minute.
  EXPECT_TRUE(std::regex_match(lines[5], std::regex("=== 已经运行了0天0小时0分钟\\d+秒"))) << lines[5];
  EXPECT_EQ(lines[6], kRule);
  EXPECT_EQ(CountOf(ReadFile(LogFile(name)), kBannerStart), 1u);

  // The writer's own first line comes whenever the writer starts; the others keep their order.
  std::vector<std::string> texts;
  int threadLines = 0;
  for (const std::string& line : EntryLines(LogFile(name))) {
    if (std::regex_match(EntryText(line), std::regex(R"("\[INFO\]"Log Thread Started, Thread ID:\d+)")))
      ++threadLines;
    else
      texts.push_back(EntryText(line));
  }
  EXPECT_EQ(threadLines, 1);
  ASSERT_EQ(texts.size(), 5u);
  // EntryText has cut the ten characters of "[hh:mm:ss]", so these comparisons do not depend on
  // when the lines were written.
  EXPECT_EQ(texts[0], "\"[INFO]\"info 2 二");
  EXPECT_EQ(texts[1], "\"[ERROR]\"error 1099511627776");
  EXPECT_EQ(texts[2], "\"[FATAL]\"fatal");
  EXPECT_EQ(texts[3], "\"[UNKNOWN:450]\"unknown level");
  // No test line asks for this entry; StopLog adds it behind everything that was queued.
  EXPECT_EQ(texts[4], "\"[INFO]\"☆☆☆☆☆====================END ☆☆☆☆☆ END==================☆☆☆☆☆");
}

// Characters such as ':' or '*' and both kinds of slash turn into '_', and a name is cut to 32
// characters. The process id stands near the front of the long name so that it survives the cut
// and TearDown can still find the file.
TEST_F(LoggerTest, LogNamesAreCleanedAndCut) {
  Start();
  const std::string pid = std::to_string(getpid());
  const std::string dirty = "a:b|c*d?e<f>g_" + pid;
  const std::string longName = "L" + pid + std::string(40, 'n');
  logger.LogToFile(dirty.c_str(), 300, "cleaned");
  logger.LogToFile(longName.c_str(), 300, "cut");
  // A name cannot leave the log folder.
  const std::string escaping = "..\\up" + pid + "/..\\x";
  logger.LogToFile(escaping.c_str(), 300, "inside");
  logger.StopLog();
  EXPECT_TRUE(FileContains(LogFile("a_b_c_d_e_f_g_" + pid), "\"[INFO]\"cleaned"));
  EXPECT_TRUE(FileContains(LogFile(longName.substr(0, 32)), "\"[INFO]\"cut"));
  EXPECT_TRUE(FileContains(LogFile(".._up" + pid + "_.._x"), "\"[INFO]\"inside"));
  EXPECT_FALSE(fs::exists(LogFolder().parent_path() / ("up" + pid + "_" + LogDate() + ".log")));
}

TEST_F(LoggerTest, SystemLogHasDatedEntriesEachFollowedByAnEmptyLine) {
  Start();
  logger.StopLog();
  const std::vector<std::string> lines = ReadLines(SystemLogFile(systemName));
  ASSERT_GE(lines.size(), 2u);
  // The name goes into the pattern as it is, so it must hold no characters with a meaning in
  // regular expressions. The only group catches the text behind the second tab.
  const std::regex entry("\\[\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\]\t" + systemName + "\t(.*)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, entry)) << lines[0];
  EXPECT_EQ(match[1].str(), "☆☆☆☆☆ LOG SYSTEM START ☆☆☆☆☆");
  EXPECT_EQ(lines[1], "");
  EXPECT_TRUE(FileContains(SystemLogFile(systemName), "☆☆☆☆☆ LOG SYSTEM END ☆☆☆☆☆"));
}

TEST_F(LoggerTest, AssertionLineCarriesKindExpressionFileNameAndLine) {
  Start();
  // The call is static and names no logger, yet its line has to arrive in the file that this
  // fixture's logger was started with.
  LoggerImpl::LogAssertFailed(ASSERT_KIND_CHECKZERO, "pThreadData != NULL", ".\\ServiceThread",
                              "CServiceThread::ThreadFunction", 200);
  logger.StopLog();
  EXPECT_TRUE(FileContains(LogFile(name),
                           "\"[ASSERT]\"ASSERT FAILED: CHECKZERO(pThreadData != NULL) Location:[.\\ServiceThread] "
                           "Name:[CServiceThread::ThreadFunction] line:[200]"));
}

TEST_F(LoggerTest, EightThreadsLoseAndTearNoLine) {
  Start();
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  // A long payload of known length makes a mix of two lines visible, because the pattern below
  // demands exactly 120 of these letters up to the end of the line.
  const std::string payload(120, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) logger.Log(300, "thread %d line %05d %s", t, i, payload.c_str());
    });
  for (std::thread& thread : threads) thread.join();
  logger.StopLog();

  // Loss and doubling are checked apart: a repeated number makes insert return false, and a lost
  // one leaves a thread's set below 2000 or the total below 8 * 2000 = 16000.
  std::map<int, std::set<int>> seen;
  size_t entries = 0;
  const std::regex line(R"(\[\d\d:\d\d:\d\d\]"\[INFO\]"thread (\d) line (\d{5}) x{120})");
  for (const std::string& text : ReadLines(LogFile(name))) {
    // Banner lines and the logger's own entries do not contain "thread " in lower case. A fragment
    // that lost this word is skipped here too, but then it is missing from the totals below.
    if (text.find("thread ") == std::string::npos || text.find("Thread ID") != std::string::npos) continue;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << "torn line: " << text;
    EXPECT_TRUE(seen[std::stoi(match[1])].insert(std::stoi(match[2])).second) << "twice: " << text;
    ++entries;
  }
  EXPECT_EQ(entries, static_cast<size_t>(kThreads * kLines));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t].size(), static_cast<size_t>(kLines)) << "thread " << t;
}

TEST_F(LoggerTest, MidnightStartsNewFilesWithBannersForEveryKnownName) {
  Start();
  const std::string first = UniqueName("Midnight1"), second = UniqueName("Midnight2");
  // Counts the milliseconds left in the day. At 23:59:30.000 the hour and minute terms are 0 and
  // the seconds term is 60 - 30, which gives 30000.
  auto msToMidnight = [] {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return ((23 - now.wHour) * 3600ull + (59 - now.wMinute) * 60ull + (60 - now.wSecond)) * 1000ull -
           now.wMilliseconds;
  };
  // The result is unsigned, so subtracting 30000 from less would wrap to a huge step. At 23:59:45
  // only 15000 are left; the extra minute moves the clock to 00:00:45, with almost a whole day
  // ahead.
  if (msToMidnight() < 31000) pf::advanceClock(60000);
  pf::advanceClock(msToMidnight() - 30000);  // 23:59:30
  const std::string before = LogDate();
  logger.LogToFile(first.c_str(), 300, "before midnight 1");
  logger.LogToFile(second.c_str(), 300, "before midnight 2");
  // Both lines must be out before the clock moves, or they could land in the files of the next
  // day. The second was queued last, so waiting for it covers the first.
  ASSERT_TRUE(WaitForText(LogFile(second, before), "before midnight 2"));

  pf::advanceClock(60000);  // 00:00:30 of the next day
  const std::string after = LogDate();
  ASSERT_NE(after, before);
  logger.LogToFile(first.c_str(), 300, "after midnight 1");
  ASSERT_TRUE(WaitForText(LogFile(first, after), "after midnight 1"));

  const std::string newFirst = ReadFile(LogFile(first, after));
  EXPECT_EQ(CountOf(newFirst, kBannerStart), 1u);
  EXPECT_LT(newFirst.find(kBannerStart), newFirst.find("after midnight 1"));
  EXPECT_EQ(EntryLines(LogFile(first, after)).size(), 1u);
  // The clock stood at 00:00:30 when the line was logged, so the pattern leaves ten seconds for it
  // to be stamped.
  EXPECT_TRUE(std::regex_search(newFirst, std::regex(R"(\[00:00:3\d\]"\[INFO\]"after midnight 1)")));
  // Nothing was logged under the second name after midnight, yet its new file must exist with a
  // banner and no entry. It is read without another wait, so it has to be ready before the first
  // name's entry is written.
  const std::string newSecond = ReadFile(LogFile(second, after));
  EXPECT_EQ(CountOf(newSecond, kBannerStart), 1u);
  EXPECT_TRUE(EntryLines(LogFile(second, after)).empty());
  EXPECT_FALSE(FileContains(LogFile(first, before), "after midnight"));
}

// Both dates are the first of a month, so a logger that compared only the day of the month would
// see no change and keep the older file.
TEST_F(LoggerTest, AGapOfExactlyOneMonthStartsANewFile) {
  Start();
  const std::string monthly = UniqueName("Monthly");
  auto day = [] {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wDay;
  };
  while (day() != 1) pf::advanceClock(86400000);
  const std::string first = LogDate();
  logger.LogToFile(monthly.c_str(), 300, "first of one month");
  ASSERT_TRUE(WaitForText(LogFile(monthly, first), "first of one month"));

  // The step comes before the test because the clock already stands on a first; a plain while loop
  // would end at once. Each step is one day, 24 * 3600 * 1000 milliseconds.
  do pf::advanceClock(86400000);
  while (day() != 1);
  const std::string next = LogDate();
  ASSERT_NE(next, first);
  logger.LogToFile(monthly.c_str(), 300, "first of the next month");
  ASSERT_TRUE(WaitForText(LogFile(monthly, next), "first of the next month"));
  EXPECT_FALSE(FileContains(LogFile(monthly, first), "next month"));
  EXPECT_EQ(CountOf(ReadFile(LogFile(monthly, next)), kBannerStart), 1u);
}

// The loop queues numbers 0 to 156250, which is one line more than the cap of 156250, so its last
// line is refused. The Log call after it meets the full queue as well.
TEST_F(LoggerTest, QueueCapDropsTheLineBeyondItAndNotesIt) {
  ASSERT_TRUE(logger.SetLogManagerPath(systemName.c_str()));
  const std::string capped = UniqueName("Capped");
  // Before InitLog no writer runs, so everything stays queued.
  for (int i = 0; i < 156251; ++i) logger.LogToFile(capped.c_str(), 300, "line %d", i);
  logger.Log(300, "one more");
  const std::string notices = ReadFile(SystemLogFile(systemName));
  // Each refused call leaves one notice, and the two differ in the Line number they carry. Those
  // numbers are part of the compared text, so they have to change here whenever the logger reports
  // others.
  EXPECT_EQ(CountOf(notices, "!!! LOG SYSTEM ERROR !!! size = 156250 Line = 333"), 1u);
  EXPECT_EQ(CountOf(notices, "!!! LOG SYSTEM ERROR !!! size = 156250 Line = 294"), 1u);
  // Two notices for 156252 lines: the other 156250 were kept.
  EXPECT_EQ(CountOf(notices, "!!! LOG SYSTEM ERROR !!!"), 2u);
}

TEST_F(LoggerTest, AnUnopenableFileDropsItsEntryAndOtherNamesGoOn) {
  Start();
  const std::string blocked = UniqueName("Blocked"), open = UniqueName("Open");
  ASSERT_TRUE(fs::create_directory(LogFile(blocked)));  // fopen of a folder fails
  logger.LogToFile(blocked.c_str(), 300, "lost");
  logger.LogToFile(open.c_str(), 300, "kept 1");
  // The blocked entry was queued before this one, so once "kept 1" is on disk the failed open is
  // already behind the writer.
  ASSERT_TRUE(WaitForText(LogFile(open), "kept 1"));
  logger.LogToFile(blocked.c_str(), 300, "lost again");
  logger.LogToFile(open.c_str(), 300, "kept 2");
  ASSERT_TRUE(WaitForText(LogFile(open), "kept 2"));

  const std::string notices = ReadFile(SystemLogFile(systemName));
  // Two notices for two entries show that the file is tried again for each entry and is not given
  // up after the first failure.
  EXPECT_EQ(CountOf(notices, blocked + "_" + LogDate() + ".log failed"), 2u) << notices;
  EXPECT_EQ(CountOf(notices, "open "), 2u);
}

TEST_F(LoggerTest, AnEntryAfterATornLastLineStartsOnALineOfItsOwn) {
  const std::string torn = "[09:30:05]\"[INFO]\"cut in the midd";  // a writer ended inside a write
  fs::create_directories(LogFolder());
  // The temporary stream closes at the end of this statement, so the fragment is on disk before
  // the logger opens the file. It has no line end, which is the point of the test.
  std::ofstream(LogFile(name), std::ios::binary) << torn;
  Start();
  logger.Log(300, "after the cut");
  logger.StopLog();
  const std::vector<std::string> entries = EntryLines(LogFile(name));
  ASSERT_GE(entries.size(), 2u);
  // The fragment still counts as an entry, since the pattern needs only the time and the quote.
  // Being equal to the whole first entry shows that nothing was glued to its end.
  EXPECT_EQ(entries.front(), torn);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const std::string& entry) { return EntryText(entry) == "\"[INFO]\"after the cut"; }),
            1);
}

TEST_F(LoggerTest, AFailedWriteIsNotedAndDroppedAsAFailedOpenIs) {
  // Outside the small disk the test only hands itself over and returns; the steps below run where
  // OnSmallDisk is true.
  if (!tq::OnSmallDisk()) return tq::RerunOnSmallDisk(64);
  ASSERT_TRUE(logger.SetLogManagerPath(systemName.c_str()));
  // Start is not used because the log folder differs: InitLog gets the small disk as a path
  // relative to the program folder. The notices are read from the usual system log folder.
  logger.InitLog(fs::relative(tq::SmallDisk(), ProgramFolder()).c_str(), name.c_str(), 700);
  const fs::path file = tq::SmallDisk() / (name + "_" + LogDate() + ".log");
  logger.Log(300, "before the disk was full");
  // This entry has to reach the file before the disk is filled, since the end of the test expects
  // it to survive exactly once.
  ASSERT_TRUE(WaitForText(file, "before the disk was full"));
  tq::FillSmallDisk();
  const std::string line(1000, 'w');  // a few of them outgrow the block the file already has
  for (int i = 0; i < 8; ++i) logger.Log(300, "%s", line.c_str());
  ASSERT_TRUE(WaitUntil([&] { return FileContains(SystemLogFile(systemName), "failed"); }));
  logger.StopLog();
  const std::string notices = ReadFile(SystemLogFile(systemName));
  EXPECT_GE(CountOf(notices, name + "_" + LogDate() + ".log failed"), 1u) << notices;
  // As many "write " as "failed" means that every noted failure came from a write and none from
  // opening the file.
  EXPECT_EQ(CountOf(notices, "write "), CountOf(notices, "failed")) << notices;
  const std::vector<std::string> entries = EntryLines(file);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const std::string& entry) {
                            return EntryText(entry) == "\"[INFO]\"before the disk was full";
                          }),
            1);
}

TEST_F(LoggerTest, LinesAfterStopLogAreRefused) {
  Start();
  const std::string late = UniqueName("Late");
  logger.Log(300, "in time");
  logger.StopLog();
  EXPECT_FALSE(logger.IsRun());
  logger.Log(300, "too late");
  logger.LogToFile(late.c_str(), 300, "too late");
  // Starting again must not bring them back.
  logger.InitLog("log", name.c_str(), 700);
  logger.StopLog();
  EXPECT_TRUE(FileContains(LogFile(name), "in time"));
  EXPECT_FALSE(FileContains(LogFile(name), "too late"));
  EXPECT_FALSE(fs::exists(LogFile(late)));
}

// No InitLog means no writer, so the queued line can never leave the queue. The test fails by
// hanging if StopLog waits for an empty queue regardless.
TEST(LoggerStop, ReturnsWhenNoWriterWillEverEmptyTheQueue) {
  LoggerImpl logger;
  logger.Log(300, "queued before any writer");
  logger.StopLog();
  EXPECT_FALSE(logger.IsRun());
}

TEST_F(LoggerTest, QueryTimerLogsSlowScopesWhateverTheLevelLimit) {
  Start(300);
  const std::string pid = std::to_string(getpid());
  {
    // The timer logs when its scope ends, hence the inner braces. With a threshold of 0 a sleep of
    // 5 ms is slow enough, while the 60000 of the third timer is not reached.
    CQueryTimer slow("慢查询", 7, 0, "Suffix");
    Sleep(5);
  }
  {
    CQueryTimer slowWithoutSuffix("plain", 8, 0, "");
    Sleep(5);
  }
  { CQueryTimer fast("fast", 9, 60000, "Suffix"); }
  logger.StopLog();
  const std::vector<std::string> withSuffix = EntryLines(LogFile("QueryTimer_Suffix_" + pid));
  // The fast timer shares this suffix and would write to the same file, so a single entry also
  // proves that it stayed silent.
  ASSERT_EQ(withSuffix.size(), 1u);
  EXPECT_TRUE(std::regex_match(EntryText(withSuffix[0]), std::regex("\"\\[DEBUG\\]\"【慢查询】 ★ 【ID:7】 本次耗时\\d+毫秒")))
      << withSuffix[0];
  EXPECT_TRUE(FileContains(LogFile("QueryTimer_" + pid), "【ID:8】"));
}

// The one file of the folder whose name starts with the prefix; empty when there is none or more.
fs::path OnlyFileNamed(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  return found.size() == 1 ? found[0] : fs::path();
}

// A first run in a folder without any log folder: run a copy of this program from a fresh
// folder, where it logs once and ends.
constexpr char kFreshRunVariable[] = "TQ_LOG_FRESH_RUN";

// The global object at the end does its work in the constructor, before main, so the copy logs and
// ends without running a single test. Without the variable it returns at once. The inner block
// destroys the logger before _exit, which runs no destructors, and the result stays 1 if the
// system log name is refused.
struct FreshRun {
  FreshRun() {
    if (!getenv(kFreshRunVariable)) return;
    int result = 1;
    {
      LoggerImpl logger;
      if (logger.SetLogManagerPath("fresh")) {
        logger.InitLog("log", "fresh", 700);
        logger.Log(300, "first run");
        logger.StopLog();
        result = 0;
      }
    }
    _exit(result);
  }
} g_freshRun;

TEST(LoggerFirstRun, CreatesOneLogFolderForBothLogs) {
  const fs::path folder = fs::path(getenv("TQ_TEST_HOME")) / "fresh";
  fs::create_directories(folder);
  const fs::path program = folder / "logger_copy";
  fs::copy_file("/proc/self/exe", program, fs::copy_options::overwrite_existing);
  fs::permissions(program, fs::perms::owner_all);

  // The copy lies in another folder, so the loader is pointed at the original program folder for
  // the shared libraries.
  const int status = tq::RunChild(program, {},
                                  {"LD_LIBRARY_PATH=" + ProgramFolder().string(), std::string(kFreshRunVariable) + "=1"});
  ASSERT_EQ(tq::ExitCodeOf(status), 0) << "status " << status;

  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  // File names are case-sensitive here, so "Log" and "log" would be two folders. Exactly one is
  // allowed, in whichever case.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(strcasecmp(folders[0].c_str(), "log") == 0) << folders[0];
  // The copy runs on the real clock, whatever the tests before moved this program's clock to.
  const fs::path logs = folder / folders[0];
  EXPECT_TRUE(FileContains(OnlyFileNamed(logs, "fresh_"), "\"[INFO]\"first run"));
  bool systemLogFound = false;
  for (const auto& entry : fs::directory_iterator(logs))
    if (entry.is_directory() && strcasecmp(entry.path().filename().c_str(), "System") == 0)
      systemLogFound = FileContains(OnlyFileNamed(entry.path(), "fresh_"), "LOG SYSTEM START");
  EXPECT_TRUE(systemLogFound);
}

}  // namespace
