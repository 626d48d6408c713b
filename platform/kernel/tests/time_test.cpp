/*
 * Checks that the clock readings, file time conversions and time zone functions of the Win32 and C
 * interfaces agree with one another. The tests that depend on local time share a fixture that sets
 * a fixed zone before each body runs. The clock tests take readings, push the clock forward and
 * compare fresh readings with the old ones, leaving slack for real time that passes in between.
 * Calendar values are turned into 64-bit tick counts so that they can be subtracted and compared
 * as plain numbers.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "pf/kernel.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A zone without daylight saving time, so the expected offsets never depend on the date.
class ChinaTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // POSIX zone strings count hours west of UTC, so "-8" puts local time eight hours ahead.
    // tzset() makes the C library take up the new value.
    setenv("TZ", "CST-8", 1);
    tzset();
  }
};

// Ticks are 100 ns each. The high half is widened before the shift, because shifting a 32-bit
// value by 32 is undefined.
uint64_t ticksOf(const FILETIME& ft) { return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }

TEST_F(ChinaTime, AdvancingTheClockMovesEveryReadingTogether) {
  DWORD tick = GetTickCount();
  ULONGLONG tick64 = GetTickCount64();
  DWORD mm = timeGetTime();
  time_t now = time(nullptr);
  __time64_t now64 = _time64(nullptr);
  clock_t started = clock();
  LARGE_INTEGER counter, frequency;
  ASSERT_TRUE(QueryPerformanceCounter(&counter));
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  SYSTEMTIME local;
  GetLocalTime(&local);

  // 86,400,000 ms, which still fits a DWORD.
  const DWORD day = 24 * 3600 * 1000;
  PlatformAdvanceClock(day);

  // Real time also passes meanwhile; a minute of slack keeps the test independent of speed.
  const DWORD slackMs = 60 * 1000;
  // Unsigned subtraction gives the right distance even if the 32-bit count wraps between the two
  // readings.
  EXPECT_GE(GetTickCount() - tick, day);
  EXPECT_LT(GetTickCount() - tick, day + slackMs);
  EXPECT_GE(GetTickCount64() - tick64, day);
  EXPECT_GE(timeGetTime() - mm, day);
  EXPECT_GE(time(nullptr) - now, 86400);
  EXPECT_LT(time(nullptr) - now, 86400 + 60);
  EXPECT_GE(std::time(nullptr) - now, 86400) << "std::time reads the same clock";
  EXPECT_GE(_time64(nullptr) - now64, 86400);
  // With CLOCKS_PER_SEC at 1000, clock() counts milliseconds, so the day in milliseconds is the
  // right bound.
  EXPECT_GE(clock() - started, static_cast<clock_t>(day));
  EXPECT_EQ(CLOCKS_PER_SEC, 1000);
  LARGE_INTEGER later;
  QueryPerformanceCounter(&later);
  EXPECT_GE(later.QuadPart - counter.QuadPart, frequency.QuadPart * 86400);

  SYSTEMTIME tomorrow;
  GetLocalTime(&tomorrow);
  FILETIME before, after;
  SystemTimeToFileTime(&local, &before);
  SystemTimeToFileTime(&tomorrow, &after);
  // 86,400 seconds times 10,000,000 ticks. Both values are local times, so the zone offset cancels
  // out.
  EXPECT_GE(ticksOf(after) - ticksOf(before), 864000000000ull);

  // The wall clock and the C library agree after the move.
  time_t seconds = time(nullptr);
  struct tm* parts = localtime(&seconds);
  SYSTEMTIME nowLocal;
  GetLocalTime(&nowLocal);
  // struct tm counts years from 1900 and months from 0, while SYSTEMTIME holds both as written.
  // Weekdays start at Sunday = 0 in both.
  EXPECT_EQ(parts->tm_year + 1900, nowLocal.wYear);
  EXPECT_EQ(parts->tm_mon + 1, nowLocal.wMonth);
  EXPECT_EQ(parts->tm_mday, nowLocal.wDay);
  EXPECT_EQ(parts->tm_wday, nowLocal.wDayOfWeek);
}

TEST(Ticks, GetTickCountWrapsLikeA32BitCounter) {
  ULONGLONG before64 = GetTickCount64();
  DWORD before = GetTickCount();
  // Moving by exactly 2^32 ms leaves the low 32 bits as they were, so the 32-bit difference shows
  // just the real time elapsed.
  pf::advanceClock(uint64_t{1} << 32);
  EXPECT_GE(GetTickCount64() - before64, uint64_t{1} << 32);
  EXPECT_LT(static_cast<DWORD>(GetTickCount() - before), 60u * 1000) << "the 32-bit count went round once";
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
}

// Each tick value is a whole number of milliseconds, the finest unit of SYSTEMTIME, so the way
// back must be exact. For example, 12:34:56.789 is 45296.789 seconds, or 452967890000 ticks past
// midnight.
TEST(FileTimes, ConvertBothWaysWithWeekdays) {
  struct Case {
    uint64_t ticks;
    SYSTEMTIME time;  // year, month, day of week, day, hour, minute, second, ms
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},
      {125962560000000000ull + 452967890000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},
      {133485408000000000ull - 10000ull, {2023, 12, 0, 31, 23, 59, 59, 999}},
      {0x7FFF35F4F06C58F0ull, {30827, 12, 5, 31, 23, 59, 59, 999}},
  };
  for (const Case& c : cases) {
    FILETIME ft{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
    // SYSTEMTIME is eight WORDs with no padding, so comparing bytes compares every field.
    EXPECT_EQ(std::memcmp(&st, &c.time, sizeof st), 0)
        << c.ticks << ": " << st.wYear << "-" << st.wMonth << "-" << st.wDay << " dow " << st.wDayOfWeek << " "
        << st.wHour << ":" << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds;
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
    EXPECT_EQ(ticksOf(back), c.ticks);
  }

  // Each row breaks one rule: leap day, month 13, a year before 1601, April 31, hour 24,
  // millisecond 1000, day 0.
  SYSTEMTIME invalid[] = {
      {1900, 2, 0, 29, 0, 0, 0, 0},  // 1900 is no leap year
      {2000, 13, 0, 1, 0, 0, 0, 0},  {1600, 12, 0, 31, 0, 0, 0, 0}, {2000, 4, 0, 31, 0, 0, 0, 0},
      {2000, 1, 0, 1, 24, 0, 0, 0},  {2000, 1, 0, 1, 0, 0, 0, 1000}, {2000, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& st : invalid) {
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The top bit is set, which makes the count negative as a signed 64-bit value.
  FILETIME tooLate{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
}

TEST_F(ChinaTime, LocalTimeIsEightHoursAheadAndTheRuntimeAgrees) {
  FILETIME utc, local, back;
  GetSystemTimeAsFileTime(&utc);
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(ticksOf(local) - ticksOf(utc), 8ull * 3600 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(ticksOf(back), ticksOf(utc));
  EXPECT_EQ(CompareFileTime(&utc, &local), -1);
  EXPECT_EQ(CompareFileTime(&local, &utc), 1);
  EXPECT_EQ(CompareFileTime(&utc, &back), 0);

  SYSTEMTIME system, localTime;
  GetSystemTime(&system);
  GetLocalTime(&localTime);
  FILETIME s, l;
  SystemTimeToFileTime(&system, &s);
  SystemTimeToFileTime(&localTime, &l);
  // The cast comes before the division, so a negative difference would stay negative.
  int64_t difference = static_cast<int64_t>(ticksOf(l) - ticksOf(s)) / 10000000;
  EXPECT_NEAR(static_cast<double>(difference), 8 * 3600, 60);

  struct _timeb tb;
  _ftime(&tb);
  // The field holds minutes west of UTC: -8 * 60.
  EXPECT_EQ(tb.timezone, -480);
  EXPECT_EQ(tb.dstflag, 0);
  EXPECT_LT(tb.millitm, 1000);
  EXPECT_NEAR(static_cast<double>(tb.time), static_cast<double>(time(nullptr)), 60);

  // The log's formats, on the clock's time.
  time_t now = time(nullptr);
  struct tm parts;
  ASSERT_EQ(localtime_s(&parts, &now), 0);
  char date[32], clockText[32];
  ASSERT_GT(strftime(date, sizeof date, "%Y_%m_%d", &parts), 0u);
  ASSERT_GT(strftime(clockText, sizeof clockText, "[%H:%M:%S]", &parts), 0u);
  char expectedDate[32], expectedClock[32];
  std::snprintf(expectedDate, sizeof expectedDate, "%04d_%02d_%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday);
  std::snprintf(expectedClock, sizeof expectedClock, "[%02d:%02d:%02d]", parts.tm_hour, parts.tm_min, parts.tm_sec);
  EXPECT_STREQ(date, expectedDate);
  EXPECT_STREQ(clockText, expectedClock);
  EXPECT_EQ(mktime(&parts), now);
  struct tm utcParts;
  ASSERT_EQ(gmtime_s(&utcParts, &now), 0);
  // Adding 24 handles a date change between the zones: 02 local and 18 UTC give 2 - 18 + 24 = 8.
  EXPECT_EQ((parts.tm_hour - utcParts.tm_hour + 24) % 24, 8);
}

}  // namespace
