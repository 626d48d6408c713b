// A SYSTEMTIME as the C runtime's broken-down local time, for mktime and difftime.
#pragma once

#include <windows.h>

#include <ctime>

// Daylight saving time is taken as not in force, as the local clock reads.
inline std::tm CalendarOf(const SYSTEMTIME& Time) {
  std::tm Calendar = {};
  Calendar.tm_year = Time.wYear - 1900;
  Calendar.tm_mon = Time.wMonth - 1;
  Calendar.tm_mday = Time.wDay;
  Calendar.tm_hour = Time.wHour;
  Calendar.tm_min = Time.wMinute;
  Calendar.tm_sec = Time.wSecond;
  Calendar.tm_isdst = 0;
  return Calendar;
}
