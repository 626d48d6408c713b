// Win32's and the C runtime's time functions on the kernel's replaceable clock.
#include "pf/crash.h"
#include "pf/kernel.h"
#include "win/errors.h"
#include "win/time.h"

#include <atomic>
#include <cerrno>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns since 1601-01-01 UTC
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// kDaysFrom1601To1970 in ticks: 134774 * 864000000000.
constexpr int64_t kUnixEpochTicks = 116444736000000000;
constexpr int64_t kDaysFrom1601To1970 = 134774;

// Taken during static initialisation; PlatformClock() counts from it.
const uint64_t g_processStartMs = pf::clockTickMs();

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12), and back.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Subtracting 399 makes the division round down for negative years, which keeps yearOfEra within
  // 0..399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void civilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 gives the year. For 1970-01-01,
  // dayOfEra 135080 becomes 135080 - 92 + 3 - 0 = 134991, which gives 369.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months since March: 0 is March, while 10 and 11 are January and February, which belong to the
  // next calendar year.
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2);
}

// The month indexes the table, so it must be 1..12.
unsigned daysInMonth(int64_t year, unsigned month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

uint64_t toTicks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME fromTicks(uint64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Expects ticks that are not negative, since / and % round toward zero. The date comes from whole
// days, the time of day by peeling hours, minutes and seconds off the rest.
void systemTimeFromTicks(int64_t ticks, SYSTEMTIME* out) {
  const int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  int64_t year;
  unsigned month, day;
  civilFromDays(days - kDaysFrom1601To1970, &year, &month, &day);
  out->wYear = static_cast<WORD>(year);
  out->wMonth = static_cast<WORD>(month);
  out->wDay = static_cast<WORD>(day);
  // Day 0 gives 1, Monday, in a week where Sunday is 0.
  out->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  out->wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
  rest %= kTicksPerSecond * 3600;
  out->wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60));
  rest %= kTicksPerSecond * 60;
  out->wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  out->wMilliseconds = static_cast<WORD>(rest % kTicksPerSecond / 10000);
}

// The local time zone's offset from UTC in seconds at a moment given in seconds since 1970.
// The offset found last; what GetLocalTime uses while the thread handles a fatal signal, where
// the C library's time zone functions may not be called.
std::atomic<long> g_lastUtcOffset{0};

// Each normal call refreshes the cached offset that the fatal signal path returns; before the
// first one that path gives 0, meaning UTC.
long utcOffsetAt(time_t seconds) {
  if (pf::currentFatalSignal()) return g_lastUtcOffset.load();
  tm local{};
  const long offset = localtime_r(&seconds, &local) ? local.tm_gmtoff : 0;
  g_lastUtcOffset.store(offset);
  return offset;
}

int64_t nowTicks() { return pf::clockUnixMicros() * 10 + kUnixEpochTicks; }

time_t nowSeconds() {
  int64_t micros = pf::clockUnixMicros();
  // Rounds down before 1970 too: -1 microsecond gives second -1, where plain division would give
  // 0.
  return static_cast<time_t>(micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000);
}

// A set top bit would turn negative in the signed tick arithmetic.
bool fileTimeIsValid(const FILETIME* time) { return time && !(time->dwHighDateTime & 0x80000000u); }

}  // namespace

extern "C" {

// Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; unsigned subtraction still
// gives correct intervals across one wrap.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(pf::clockTickMs()); }
ULONGLONG WINAPI GetTickCount64() { return pf::clockTickMs(); }
DWORD WINAPI timeGetTime() { return static_cast<DWORD>(pf::clockTickMs()); }
// No timer resolution is changed; the argument is merely checked for 0.
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT WINAPI timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(pf::clockTickMicros());
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Must match QueryPerformanceCounter, which counts microseconds.
  lpFrequency->QuadPart = 1000000;
  return TRUE;
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime) systemTimeFromTicks(nowTicks(), lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  int64_t ticks = nowTicks();
  // The offset is added to the ticks and the sum is split as if it were UTC.
  systemTimeFromTicks(ticks + utcOffsetAt(nowSeconds()) * kTicksPerSecond, lpSystemTime);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = fromTicks(static_cast<uint64_t>(nowTicks()));
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!fileTimeIsValid(lpFileTime) || !lpSystemTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  systemTimeFromTicks(static_cast<int64_t>(toTicks(*lpFileTime)), lpSystemTime);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  const SYSTEMTIME* t = lpSystemTime;
  // The order matters: the pointers are tested before they are read, and the month before
  // daysInMonth() uses it as an index. wDayOfWeek is ignored.
  bool valid = t && lpFileTime && t->wYear >= 1601 && t->wYear <= 30827 && t->wMonth >= 1 && t->wMonth <= 12 &&
               t->wDay >= 1 && t->wDay <= daysInMonth(t->wYear, t->wMonth) && t->wHour < 24 && t->wMinute < 60 &&
               t->wSecond < 60 && t->wMilliseconds < 1000;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Moves the day count to the FILETIME epoch: 1601-01-01 is -134774 + 134774 = 0.
  int64_t days = daysFromCivil(t->wYear, t->wMonth, t->wDay) + kDaysFrom1601To1970;
  int64_t seconds = days * 86400 + t->wHour * 3600 + t->wMinute * 60 + t->wSecond;
  *lpFileTime = fromTicks(static_cast<uint64_t>(seconds * kTicksPerSecond + t->wMilliseconds * 10000));
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!fileTimeIsValid(lpFileTime) || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Uses the offset in force now, not the one at the given time, as Win32 does. With a current
  // offset of two hours, a January time also moves by two hours in summer. LocalFileTimeToFileTime
  // undoes this as long as the offset stays the same.
  int64_t offset = utcOffsetAt(nowSeconds()) * kTicksPerSecond;
  *lpLocalFileTime = fromTicks(toTicks(*lpFileTime) + offset);
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!fileTimeIsValid(lpLocalFileTime) || !lpFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t offset = utcOffsetAt(nowSeconds()) * kTicksPerSecond;
  *lpFileTime = fromTicks(toTicks(*lpLocalFileTime) - offset);
  return TRUE;
}

// Both pointers must be valid; they are read without a check.
LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  uint64_t a = toTicks(*lpFileTime1), b = toTicks(*lpFileTime2);
  return a < b ? -1 : a > b ? 1 : 0;
}

time_t PlatformTime(time_t* timer) {
  time_t now = nowSeconds();
  if (timer) *timer = now;
  return now;
}

// Milliseconds elapsed since g_processStartMs, not processor time used.
clock_t PlatformClock() { return static_cast<clock_t>(pf::clockTickMs() - g_processStartMs); }

__time64_t __cdecl _time64(__time64_t* timer) {
  __time64_t now = nowSeconds();
  if (timer) *timer = now;
  return now;
}

__time32_t __cdecl _time32(__time32_t* timer) {
  __time32_t now = static_cast<__time32_t>(nowSeconds());
  if (timer) *timer = now;
  return now;
}

void __cdecl _ftime64(struct __timeb64* timeptr) {
  if (!timeptr) return;
  int64_t micros = pf::clockUnixMicros();
  time_t seconds = nowSeconds();
  tm local{};
  localtime_r(&seconds, &local);
  timeptr->time = seconds;
  timeptr->millitm = static_cast<unsigned short>((micros - static_cast<int64_t>(seconds) * 1000000) / 1000);
  // Minutes west of UTC in standard time, as the C runtime reports it.
  long standardOffset = local.tm_gmtoff - (local.tm_isdst > 0 ? 3600 : 0);
  timeptr->timezone = static_cast<short>(-standardOffset / 60);
  timeptr->dstflag = static_cast<short>(local.tm_isdst > 0);
}

void __cdecl _ftime(struct _timeb* timeptr) {
  if (!timeptr) return;
  __timeb64 full{};
  _ftime64(&full);
  *timeptr = {full.time, full.millitm, full.timezone, full.dstflag};
}

struct tm* __cdecl _localtime64(const __time64_t* timer) {
  if (!timer) return nullptr;
  time_t t = *timer;
  // The result lives in the C library's static buffer, so a later call may overwrite it; the same
  // holds for _gmtime64.
  return localtime(&t);
}

struct tm* __cdecl _gmtime64(const __time64_t* timer) {
  if (!timer) return nullptr;
  time_t t = *timer;
  return gmtime(&t);
}

// mktime reads the fields as local time and normalises them in the caller's struct. Null gives -1,
// the same value as a failed conversion.
__time64_t __cdecl _mktime64(struct tm* timeptr) { return timeptr ? mktime(timeptr) : -1; }

// The result comes first here, the reverse of localtime_r, and errors are returned as a code.
errno_t __cdecl localtime_s(struct tm* result, const time_t* timer) {
  if (!result || !timer) return EINVAL;
  if (!localtime_r(timer, result)) return EINVAL;
  return 0;
}

errno_t __cdecl gmtime_s(struct tm* result, const time_t* timer) {
  if (!result || !timer) return EINVAL;
  if (!gmtime_r(timer, result)) return EINVAL;
  return 0;
}

void PlatformAdvanceClock(DWORD ms) { pf::advanceClock(ms); }

}  // extern "C"
