/*
 * Tests the helpers for dates, clocks, numbers, text, paths and processes, mostly with tables of
 * inputs and expected results that sit on the edges of each rule. Functions that read the current
 * time are compared with clock readings taken around or beside the call. The path tests work out
 * the executable's folder on their own, and the process test starts a real child and ends it by
 * name. A failed table row prints its input, so it can be found without a debugger.
 */
#include "GlobalHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <csignal>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fields not set here stay 0, so a time given by date alone is midnight.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

// Covers month ends, a leap day, a year's end in both directions and an offset of 0. January 31
// plus 30 passes all 28 days of February 2017 and lands on March 2.
TEST(GlobalHelperDates, AddDaysCarriesAcrossMonthsAndYears) {
  struct Case {
    int date, days, expected;
  } cases[] = {
      {20170228, 1, 20170301},  {20170301, -1, 20170228}, {20160228, 1, 20160229}, {20161231, 1, 20170101},
      {20170101, -1, 20161231}, {20170828, 0, 20170828},  {20170131, 30, 20170302}, {20170828, 365, 20180828},
  };
  for (const Case& c : cases) EXPECT_EQ(AddDaysToDateInt(c.date, c.days), c.expected) << c.date << " + " << c.days;
}

TEST(GlobalHelperDates, DateIntOfAGivenTimeAndOfNow) {
  // The expected day depends on the zone, so it is fixed to UTC. The setting stays in force for
  // the rest of the process.
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(GetDateInt(1503921600), 20170828);  // 2017-08-28 12:00 UTC
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int today = now.wYear * 10000 + now.wMonth * 100 + now.wDay;
  // 0 asks for today, not for the first day of 1970.
  EXPECT_EQ(GetDateInt(0), today);
}

TEST(GlobalHelperDates, TimeValuesOfNowHoldTheirFieldsAndKindTwoNeedsSixtyFourBits) {
  SYSTEMTIME before, after;
  GetLocalTime(&before);
  const __int64 yymmddhhmm = GetTimeValue(2);
  const __int64 century = GetTimeValue(3);
  const int hhmm = GetTimeHHMM();
  GetLocalTime(&after);
  // The minute or day may turn while the values are read, so they may match the clock taken before
  // or the one taken after.
  auto matches = [&](const SYSTEMTIME& t) {
    return yymmddhhmm == (t.wYear % 100) * 100000000LL + t.wMonth * 1000000LL + t.wDay * 10000LL + t.wHour * 100LL +
                             t.wMinute &&
           century == (t.wYear - 1900) * 10000LL + t.wMonth * 100 + t.wDay && hhmm == t.wHour * 100 + t.wMinute;
  };
  EXPECT_TRUE(matches(before) || matches(after)) << yymmddhhmm;
  EXPECT_GT(yymmddhhmm, static_cast<__int64>(INT_MAX));  // every date from 2022 on
  // The two readings are separate, so up to two seconds between them are allowed.
  EXPECT_NEAR(static_cast<double>(GetTimeValue(1)), static_cast<double>(time(nullptr)), 2.0);
  // Only the month is compared, because the seconds may move on between the two calls.
  EXPECT_EQ(GetTimeValue(5) / 100000000, GetTimeMMDDHHMMSS() / 100000000);
}

TEST(GlobalHelperDates, DifferencesInSeconds) {
  const SYSTEMTIME a = Time(2017, 3, 2, 9, 5, 7), b = Time(2017, 3, 1, 23, 0, 0);
  // From 23:00:00 to 09:05:07 the next day is 10 h 5 min 7 s, or 36307 seconds; swapping the
  // arguments only changes the sign.
  EXPECT_DOUBLE_EQ(DiffSystemTime(a, b), 10 * 3600 + 5 * 60 + 7);
  EXPECT_DOUBLE_EQ(DiffSystemTime(b, a), -(10 * 3600 + 5 * 60 + 7));
  // The same two times are one calendar day apart, while by clock alone the first is 13 h 54 min
  // 53 s earlier.
  EXPECT_DOUBLE_EQ(DiffSystemDate(a, b), 86400);
  EXPECT_DOUBLE_EQ(DiffSystemClock(a, b), -(13 * 3600 + 54 * 60 + 53));
  // Dates 29 years apart must not count: 1:00 against 0:59 is 60 seconds.
  EXPECT_DOUBLE_EQ(DiffSystemClock(Time(2001, 1, 1, 1), Time(2030, 6, 6, 0, 59)), 60);
}

// Start belongs to the range and end does not, also when it wraps: for 2200 to 600, 2200 is in and
// 600 is out. Equal ends are an empty range, not a full day, and the 64-bit limits work because
// the values are compared and not subtracted.
TEST(GlobalHelperClock, RangesWrapAndEndsAreOpen) {
  struct Case {
    __int64 value, start, end;
    bool expected;
  } cases[] = {
      {2300, 2200, 600, true},   {500, 2200, 600, true},  {1200, 2200, 600, false}, {600, 2200, 600, false},
      {2200, 2200, 600, true},   {800, 800, 1700, true},  {1700, 800, 1700, false}, {1200, 800, 1700, true},
      {-5, -10, 0, true},        {5, 5, 5, false},        {INT64_MIN, INT64_MIN, INT64_MAX, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInRange(c.value, c.start, c.end), c.expected) << c.value << " in " << c.start << "-" << c.end;
}

// A lone "7" is both hour and minute. Blanks before a number are skipped, and "8:15:40" reads
// minute 15 because the number ends at the second colon. "ab:cd" is accepted as 0:00, since only
// an empty part is refused.
TEST(GlobalHelperClock, ParsesClocksAndRanges) {
  struct Case {
    const char* text;
    bool ok;
    WORD hour, minute;
  } cases[] = {
      {"9:05", true, 9, 5},  {" 22 : 30", true, 22, 30}, {"7", true, 7, 7},    {"", false, 0, 0},
      {"12:", false, 0, 0},  {":30", false, 0, 0},       {"ab:cd", true, 0, 0}, {"8:15:40", true, 8, 15},
  };
  for (const Case& c : cases) {
    SYSTEMTIME t{};
    EXPECT_EQ(ParseClock(CString(c.text), &t), c.ok) << c.text;
    // Fields are looked at only after success, as a refused text stores nothing.
    if (c.ok) {
      EXPECT_EQ(t.wHour, c.hour) << c.text;
      EXPECT_EQ(t.wMinute, c.minute) << c.text;
    }
  }
  SYSTEMTIME start{}, end{};
  ASSERT_TRUE(ParseClockRange(CString("22:00-6:30"), &start, &end));
  EXPECT_EQ(start.wHour, 22);
  EXPECT_EQ(end.wHour, 6);
  EXPECT_EQ(end.wMinute, 30);
  // Without a dash the whole text is both start and end, so the two clocks are equal.
  ASSERT_TRUE(ParseClockRange(CString("8:15"), &start, &end));
  EXPECT_EQ(CompareClock(start, end), 0);
  EXPECT_FALSE(ParseClockRange(CString(""), &start, &end));
  // A dash with nothing on one side is refused, unlike a text with no dash at all.
  EXPECT_FALSE(ParseClockRange(CString("22:00-"), &start, &end));
  EXPECT_FALSE(ParseClockRange(CString("-6:30"), &start, &end));
}

TEST(GlobalHelperClock, ComparesHourThenMinute) {
  // The hour decides first, so 10:00 is later than 9:59 although its minute is smaller, and the
  // dates play no part.
  EXPECT_EQ(CompareClock(Time(2000, 1, 1, 10, 0), Time(2020, 5, 5, 9, 59)), 1);
  EXPECT_EQ(CompareClock(Time(2000, 1, 1, 9, 30), Time(2000, 1, 1, 9, 31)), -1);
  // The seconds, 1 and 59, are ignored, so the clocks count as equal.
  EXPECT_EQ(CompareClock(Time(2000, 1, 1, 9, 30, 1), Time(2001, 1, 1, 9, 30, 59)), 0);
}

// Halves move away from 0, so -2.5 gives -3 and -0.5 gives -1. Values beyond the int range stop at
// its limits; 2147483646.6 rounds up to exactly INT_MAX.
TEST(GlobalHelperNumbers, RoundsHalfAwayFromZeroOnBothSides) {
  struct Case {
    double x;
    int expected;
  } cases[] = {
      {2.5, 3},   {2.49, 2},  {0.0, 0},    {-0.4, 0},   {-2.5, -3},         {-2.6, -3},
      {-2.4, -2}, {-0.5, -1}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {2147483646.6, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
}

// Blanks, tabs and line ends around the digits are trimmed. A first digit of 0 is refused, which
// rules out "0" itself as well as "042", and so is a sign.
TEST(GlobalHelperNumbers, DigitStrings) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {" 42 ", true}, {"042", false}, {"", false}, {"   ", false}, {"0", false},
      {"12a", false}, {"-12", false}, {"9", true}, {"\t1234567890\r\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDigitString(CString(c.text)), c.expected) << "[" << c.text << "]";
}

// The counts of 3, 4 and 6 digits show that no separator leads the number or follows its sign.
// INT64_MIN is included because its magnitude has no positive signed counterpart.
TEST(GlobalHelperNumbers, FormatsAmountsWithThousandsSeparators) {
  struct Case {
    __int64 value;
    const char* expected;
  } cases[] = {
      {1234567, "1,234,567"}, {-1000, "-1,000"}, {999, "999"}, {0, "0"}, {1000, "1,000"}, {-999, "-999"},
      {100000, "100,000"},    {INT64_MAX, "9,223,372,036,854,775,807"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    CString out;
    FormatAmount(out, c.value);
    EXPECT_STREQ(static_cast<const char*>(out), c.expected);
  }
}

TEST(GlobalHelperNumbers, ParsesAmountsAndKeepsTheValueWhenNothingReads) {
  struct Case {
    const char* text;
    __int64 expected;
  } cases[] = {
      {"1,234,567", 1234567}, {"  -1,000 ", -1000}, {"42abc", 42}, {"abc", 77}, {"", 77},
      {",,,", 77},            {"9,223,372,036,854,775,807", INT64_MAX},
  };
  for (const Case& c : cases) {
    // 77 is a marker: where it is still there afterwards, nothing was stored. ",,," keeps it
    // because removing the commas leaves an empty text, while "42abc" stores its leading number.
    __int64 value = 77;
    ParseAmount(CString(c.text), value);
    EXPECT_EQ(value, c.expected) << c.text;
  }
}

// A lead byte at the end of the text fails, as does one followed by 0x30 or 0x7F, while 0x40 is
// the lowest trail byte accepted. A lone 0x80 and a tab are refused, 0xFF passes, and line ends
// pass only when allowed.
TEST(GlobalHelperText, ChecksGbkTextByteByByte) {
  struct Case {
    const char* text;
    bool allowNewlines, expected;
  } cases[] = {
      {"abc", false, true},          {"中文名字", false, true},    {"abc\r\n", true, true},
      {"abc\r\n", false, false},     {"ab\xB0", true, false},     {"\xB0\x30", true, false},
      {"\x80", true, false},         {"a\tb", true, false},       {"\xFF", false, true},
      {"\xB0\x7F", true, false},     {"\xB0\x40", true, true},    {"", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidGbkText(c.text, c.allowNewlines), c.expected) << ::testing::PrintToString(std::string(c.text));
  EXPECT_FALSE(IsValidGbkText(nullptr, true));
}

// The pairs sit on the edges of the forbidden ranges: A6C0 ends one and is refused, A6C1 is just
// past it and passes. A6F4 falls between A6F3 and A6F6, so it passes too. Line ends are allowed in
// names, but the control byte 0x01 already fails the text check.
TEST(GlobalHelperText, NamesRefuseBlanksAndEmptyCells) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"玩家一号", true},     {"\xA1\xA1", false},  {"a\xA4\xF4", false}, {"\xA4\xF3", true},
      {"\xA5\xF7", false},    {"\xA6\xB9", false},  {"\xA6\xC0", false},  {"\xA6\xC1", true},
      {"\xA6\xD9", false},    {"\xA6\xEC", false},  {"\xA6\xF3", false},  {"\xA6\xF4", true},
      {"\xA6\xFE", false},    {"\xA7\xC2", false},  {"\xA7\xD0", false},  {"\xA7\xD1", true},
      {"\xA7\xF2", false},    {"\xA8\xC1", false},  {"\xA8\xC5", true},   {"\xA8\xEA", false},
      {"\xA9\xA3", false},    {"\xA9\xA4", true},   {"\xA9\xF0", false},  {"name\r\n", true},
      {"\x01", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidGbkName(c.text), c.expected) << ::testing::PrintToString(std::string(c.text));
}

// The pair B1 5C is one double-byte character whose second byte equals a backslash, so it must
// pass, while a true backslash after it must not. With a length given, only that many bytes count:
// "ab.." at length 2 is just "ab".
TEST(GlobalHelperText, PlainNamesStayInsideTheirFolder) {
  struct Case {
    const char* name;
    size_t length;  // bytes to look at; 0 means the whole text
    bool expected;
  } cases[] = {
      {"game.exe", 0, true},      {"", 0, false},           {"..", 0, false},        {"a..b", 0, false},
      {"a\\b", 0, false},         {"a/b", 0, false},        {"C:game", 0, false},    {"\xB1\x5C", 0, true},
      {"\xB1\x5C\\", 0, false}, {"a\\", 1, true},         {"ab..", 2, true},       {"game", 0, true},
  };
  for (const Case& c : cases) {
    bool plain = c.length ? IsPlainFileName(c.name, c.length) : IsPlainFileName(c.name);
    EXPECT_EQ(plain, c.expected) << ::testing::PrintToString(std::string(c.name));
  }
  EXPECT_FALSE(IsPlainFileName(nullptr));
}

// Either slash may separate folders, but not at the start or end or twice in a row. A drive or a
// ".." step is refused, also deeper in the path, and the B1 5C character again does not count as a
// separator.
TEST(GlobalHelperText, RelativePathsStayInsideTheirFolder) {
  struct Case {
    const char* path;
    bool expected;
  } cases[] = {
      {"deal.txt", true},      {"sub\\deal.txt", true}, {"sub/deal.txt", true},    {"\xB1\x5C\\deal", true},
      {"", false},             {"\\deal.txt", false},   {"/deal.txt", false},      {"C:\\deal.txt", false},
      {"..\\deal.txt", false}, {"sub\\..\\..\\x", false}, {"sub\\\\deal", false}, {"sub\\", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRelativePathInside(c.path), c.expected) << ::testing::PrintToString(std::string(c.path));
  EXPECT_FALSE(IsRelativePathInside(nullptr));
}

std::string ModuleFolder() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string folder = path;
  // Keeps the final backslash, so a file name can be appended directly.
  return folder.substr(0, folder.rfind('\\') + 1);
}

TEST(GlobalHelperPaths, BuildsPathsBesideTheExecutableWithinTheBuffer) {
  char path[MAX_PATH];
  ASSERT_NE(BuildModuleFilePath(path, sizeof(path), "Skin\\a.ini"), nullptr);
  EXPECT_EQ(std::string(path), ModuleFolder() + "Skin\\a.ini");

  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16];
  snprintf(date, sizeof(date), "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  ASSERT_NE(BuildDatedLogPath(path, sizeof(path), "sys"), nullptr);
  EXPECT_EQ(std::string(path), ModuleFolder() + "sys" + date + ".log");

  // This counts the folder and three letters but leaves no byte for the terminator, so the build
  // is refused and the first byte cleared. One byte more is enough.
  const size_t exact = ModuleFolder().size() + 3;  // "abc" and its terminator fill it
  std::string small(exact, '#');
  EXPECT_EQ(BuildModuleFilePath(small.data(), exact, "abc"), nullptr);
  EXPECT_EQ(small[0], '\0');
  std::string enough(exact + 1, '#');
  EXPECT_NE(BuildModuleFilePath(enough.data(), exact + 1, "abc"), nullptr);
  // The same buffer is too small for the dated name, which adds eight digits and ".log".
  EXPECT_EQ(BuildDatedLogPath(enough.data(), exact + 1, "abc"), nullptr);
  // The name alone is as long as the whole buffer, so the path cannot fit whatever the folder is.
  EXPECT_EQ(BuildModuleFilePath(path, sizeof(path), std::string(MAX_PATH, 'n').c_str()), nullptr);
}

TEST(GlobalHelperProcesses, KillsTheFirstProcessOfTheNameIgnoringCase) {
  namespace fs = std::filesystem;
  // The process id makes the name unique, so the test cannot end a process that is not its own.
  const std::string name = "tqsleeper" + std::to_string(getpid());
  const fs::path program = fs::path(getenv("TQ_TEST_HOME")) / name;
  fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
  // posix_spawn takes pointers to writable characters, so the arguments are kept in strings that
  // outlive the call.
  std::string path = program.string(), seconds = "300";
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);

  std::string upper = name + ".exe";  // the snapshot names programs as Windows does
  // The capital letters differ from the real name, so a match shows that case is ignored.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  bool killed = false;
  // At most 1000 attempts with 5 ms between them, about five seconds.
  for (int attempt = 0; attempt < 1000 && !killed; ++attempt) {  // until the child shows in the list
    killed = KillProcessByName(upper.c_str());
    if (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(killed);
  // Ends the child directly after a failure; otherwise the wait below would last until its 300
  // seconds are over.
  if (!killed) kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);  // ended long before its 300 seconds
  // Once waitpid has collected the child its name is gone from the process list, so nothing is
  // left to end.
  EXPECT_FALSE(KillProcessByName(upper.c_str()));
  EXPECT_FALSE(KillProcessByName(nullptr));
}

}  // namespace
