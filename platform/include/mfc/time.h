// MFC's CTime (seconds since 1970, shown in local time) and CTimeSpan.
#pragma once

#include "windows.h"
#include "mfc/cstring.h"

// Both classes hold one signed count of seconds, a length here and an instant in CTime, so
// arithmetic and comparison work on plain integers. Subtracting two times gives a span, and a span
// moves a time forwards or back.
class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(time_t seconds) : m_timeSpan(seconds) {}
  // The cast widens days before multiplying. One day, 2 hours, 3 minutes and 4 seconds become 26
  // hours, 1563 minutes, then 93784 seconds.
  CTimeSpan(LONG days, int hours, int minutes, int seconds)
      : m_timeSpan(((static_cast<time_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}
  time_t GetTotalSeconds() const { return m_timeSpan; }
  // Division drops the remainder towards zero: 86399 seconds are 0 days.
  LONGLONG GetDays() const { return m_timeSpan / 86400; }
  // This is the whole span in minutes, not a minutes field: 93784 seconds give 1563.
  LONG GetTotalMinutes() const { return static_cast<LONG>(m_timeSpan / 60); }
  LONG GetTotalHours() const { return static_cast<LONG>(m_timeSpan / 3600); }
  bool operator==(const CTimeSpan& other) const { return m_timeSpan == other.m_timeSpan; }

 private:
  time_t m_timeSpan = 0;
};

class CTime {
 public:
  CTime() = default;
  CTime(time_t time) : m_time(time) {}  // NOLINT: MFC converts implicitly
  // Local time; the fields are normalised as mktime does.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
  CTime(const SYSTEMTIME& st, int nDST = -1);
  static CTime WINAPI GetCurrentTime();

  time_t GetTime() const { return m_time; }
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 for Sunday
  bool GetAsSystemTime(SYSTEMTIME& st) const;
  // strftime's conversions on the local time.
  CString Format(LPCTSTR pszFormat) const;

  // A bare number converts to CTime, so t - 60 lands here and yields a span; write t -
  // CTimeSpan(60) for a minute earlier.
  CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
  CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }
  CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
  bool operator==(CTime other) const { return m_time == other.m_time; }
  bool operator!=(CTime other) const { return m_time != other.m_time; }
  bool operator<(CTime other) const { return m_time < other.m_time; }
  bool operator>(CTime other) const { return m_time > other.m_time; }
  bool operator<=(CTime other) const { return m_time <= other.m_time; }
  bool operator>=(CTime other) const { return m_time >= other.m_time; }

 private:
  time_t m_time = 0;
};
