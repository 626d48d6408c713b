// Free helpers of the lobby, the game frame and the common services: dates and times (local
// time; yyyymmdd integers such as 20170828), clock ranges, amounts, GBK text checks, paths
// beside the executable and ending a process by name.
#pragma once

#include <afx.h>

#include "PlainName.h"

#include <ctime>

// Dates and times.
int GetDateInt(time_t t);  // yyyymmdd of t's local date; 0 means now
int AddDaysToDateInt(int yyyymmdd, int days);  // −1 when the date cannot be represented
int GetTimeHHMM();
int GetTimeMMDDHHMMSS();
// 1: seconds since 1970; 2: yymmddhhmm; 3: (years since 1900)·10⁴ + mmdd; 4: hhmmss;
// 5: as GetTimeMMDDHHMMSS; otherwise timeGetTime(). 64-bit: kind 2 no longer fits an int.
__int64 GetTimeValue(int kind);
double DiffSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b);   // seconds from b to a
double DiffSystemDate(const SYSTEMTIME& a, const SYSTEMTIME& b);   // days only, in seconds
double DiffSystemClock(const SYSTEMTIME& a, const SYSTEMTIME& b);  // times of day only
// start <= value < end; a range with start > end wraps; start == end holds nothing.
bool IsInRange(__int64 value, __int64 start, __int64 end);
bool ParseClock(const CString& text, SYSTEMTIME* out);  // "h:m" into wHour and wMinute
bool ParseClockRange(const CString& text, SYSTEMTIME* start, SYSTEMTIME* end);  // "h:m-h:m"
int CompareClock(const SYSTEMTIME& a, const SYSTEMTIME& b);  // by hour, then minute: 1, 0, −1

// Numbers and amounts.
int RoundToInt(double x);  // half away from zero, saturated to the int range
bool IsDigitString(const CString& text);  // a trimmed run of digits not starting with '0'
void FormatAmount(CString& out, __int64 value);  // 1234567 → "1,234,567"
void ParseAmount(const CString& text, __int64& value);  // value unchanged when nothing reads

// Text checks, byte by byte over GBK.
bool IsValidGbkText(const char* text, bool allowNewlines);
bool IsValidGbkName(const char* text);


// Paths and processes. The path buffers hold size bytes; null when the result does not fit.
char* BuildModuleFilePath(char* path, size_t size, const char* name);
char* BuildDatedLogPath(char* path, size_t size, const char* name);  // name + "yyyymmdd.log"
bool KillProcessByName(const char* exeName);
