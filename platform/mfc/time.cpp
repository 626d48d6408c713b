// CTime over the C library's local time.
#include <afxwin.h>

#include <ctime>

namespace {

// The C library fills a local struct that is returned by value, so callers on different threads
// share no static buffer.
std::tm localOf(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// Takes the full year and a month from 1: 2024 and 3 become tm_year 124 and tm_mon 2. mktime
// carries fields that are out of range, so 31 April becomes 1 May, and a negative nDST lets it
// work out daylight time itself.
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  std::tm tm{};
  tm.tm_year = nYear - 1900;
  tm.tm_mon = nMonth - 1;
  tm.tm_mday = nDay;
  tm.tm_hour = nHour;
  tm.tm_min = nMin;
  tm.tm_sec = nSec;
  tm.tm_isdst = nDST;
  m_time = mktime(&tm);
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST) {}

CTime WINAPI CTime::GetCurrentTime() { return CTime(time(nullptr)); }

int CTime::GetYear() const { return localOf(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return localOf(m_time).tm_mon + 1; }
int CTime::GetDay() const { return localOf(m_time).tm_mday; }
int CTime::GetHour() const { return localOf(m_time).tm_hour; }
int CTime::GetMinute() const { return localOf(m_time).tm_min; }
int CTime::GetSecond() const { return localOf(m_time).tm_sec; }
int CTime::GetDayOfWeek() const { return localOf(m_time).tm_wday + 1; }

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  const std::tm tm = localOf(m_time);
  // The weekday stays 0 for Sunday here, while GetDayOfWeek gives 1. A time_t has no milliseconds,
  // hence the last 0.
  st = SYSTEMTIME{static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1), static_cast<WORD>(tm.tm_wday),
                  static_cast<WORD>(tm.tm_mday),         static_cast<WORD>(tm.tm_hour),    static_cast<WORD>(tm.tm_min),
                  static_cast<WORD>(tm.tm_sec),          0};
  return true;
}

CString CTime::Format(LPCTSTR pszFormat) const {
  if (!pszFormat) return CString();
  const std::tm tm = localOf(m_time);
  char text[256];
  // strftime returns 0 when the text and its terminator exceed 256 bytes, which gives an empty
  // string.
  size_t n = std::strftime(text, sizeof(text), pszFormat, &tm);
  return CString(text, static_cast<int>(n));
}
