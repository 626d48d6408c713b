// Time: tick counts, system and local time, file times, and the C runtime's time functions,
// all read from one clock that flows with real time and that tests move forward
// (PlatformAdvanceClock). Sleep and wait time-outs take real time.
//
// The C runtime's time() and clock() are redirected here by macros, so system code calling
// them by their C names reads the same clock; localtime, gmtime, mktime and strftime are the C
// library's, which take a time_t. clock() is Windows', the milliseconds since the process
// started (CLOCKS_PER_SEC is 1000).
#pragma once

#include "win/types.h"

#include <ctime>
#include <time.h>

typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

typedef int64_t __time64_t;
typedef int32_t __time32_t;
typedef int errno_t;

struct _timeb {
  time_t time;
  unsigned short millitm;
  short timezone;  // minutes west of UTC
  short dstflag;
};
struct __timeb64 {
  __time64_t time;
  unsigned short millitm;
  short timezone;
  short dstflag;
};

extern "C" {

DWORD WINAPI GetTickCount();  // wraps after 49.7 days, as Win32's
ULONGLONG WINAPI GetTickCount64();
DWORD WINAPI timeGetTime();
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);  // microseconds
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// With the time zone's current offset from UTC, as Win32 does.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

time_t PlatformTime(time_t* timer);
clock_t PlatformClock();
__time64_t __cdecl _time64(__time64_t* timer);
__time32_t __cdecl _time32(__time32_t* timer);
void __cdecl _ftime(struct _timeb* timeptr);
void __cdecl _ftime64(struct __timeb64* timeptr);
struct tm* __cdecl _localtime64(const __time64_t* timer);
struct tm* __cdecl _gmtime64(const __time64_t* timer);
__time64_t __cdecl _mktime64(struct tm* timeptr);
errno_t __cdecl localtime_s(struct tm* result, const time_t* timer);
errno_t __cdecl gmtime_s(struct tm* result, const time_t* timer);

// Tests of system code move the clock forward: ticks, system and local time and time() together.
void PlatformAdvanceClock(DWORD ms);

}  // extern "C"

#define time(timer) PlatformTime(timer)
#define clock() PlatformClock()
#undef CLOCKS_PER_SEC
#define CLOCKS_PER_SEC ((clock_t)1000)
#define CLK_TCK CLOCKS_PER_SEC
namespace std {
using ::PlatformClock;
using ::PlatformTime;
}  // namespace std
