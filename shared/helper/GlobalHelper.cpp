/*
 * Small Windows helpers for local dates and clocks, rounding and amounts, GBK text checks, paths
 * beside the executable and ending a process by name. Dates and clocks travel as packed decimal
 * integers, such as 20170828 or 930, or as SYSTEMTIME values whose differences pass through
 * mktime. The public functions lean on file-local helpers and share no state. Where a function can
 * report failure it does so with -1, false or null, and a path that does not fit leaves an empty
 * string rather than a cut one.
 */
#include "GlobalHelper.h"

#include "Calendar.h"
#include "ModulePath.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double SecondsBetween(SYSTEMTIME a, SYSTEMTIME b) {
  tm ta = CalendarOf(a);
  tm tb = CalendarOf(b);
  // mktime normalizes the structure it is given, so it works on these local copies. The result is
  // positive when a is the later time.
  return difftime(mktime(&ta), mktime(&tb));
}

int DateIntOf(int year, int month, int day) { return year * 10000 + month * 100 + day; }

// Blanks and a sign, then decimal digits up to the first other character; 0 without digits.
long LeadingNumber(const char* text) {
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would turn a
  // good number into 0.
  errno = 0;
  long value = strtol(text, nullptr, 10);
  return errno == ERANGE ? 0 : value;
}

// 0x7F lies in the gap between the two ranges and 0 is in neither, so a lead byte just before the
// terminator fails here.
bool IsTrailByte(BYTE c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

// Double-byte characters a name may not hold: full-width blanks and unassigned or symbol cells.
struct GbkCellRange {
  BYTE lead, first, last;
};
constexpr GbkCellRange kForbiddenInNames[] = {
    {0xA1, 0xA1, 0xA1}, {0xA4, 0xF4, 0xFE}, {0xA5, 0xF7, 0xFE}, {0xA6, 0xB9, 0xC0}, {0xA6, 0xD9, 0xDF},
    {0xA6, 0xEC, 0xED}, {0xA6, 0xF3, 0xF3}, {0xA6, 0xF6, 0xFE}, {0xA7, 0xC2, 0xD0}, {0xA7, 0xF2, 0xFE},
    {0xA8, 0xC1, 0xC4}, {0xA8, 0xEA, 0xFE}, {0xA9, 0xA1, 0xA3}, {0xA9, 0xF0, 0xFE},
};

bool IsForbiddenInName(BYTE lead, BYTE trail) {
  for (const GbkCellRange& r : kForbiddenInNames)
    if (r.lead == lead && trail >= r.first && trail <= r.last) return true;
  return false;
}

// The executable's folder with its final backslash, or false.
bool ModuleFolder(char (&folder)[MAX_PATH + 1]) {
  const std::string path = GetModulePath().strFolder;
  if (path.empty()) return false;
  snprintf(folder, sizeof(folder), "%s", path.c_str());
  return true;
}

char* JoinInto(char* path, size_t size, const char* folder, const char* name, const char* suffix) {
  if (!path) return nullptr;
  int n = snprintf(path, size, "%s%s%s", folder, name ? name : "", suffix);
  // snprintf returns the length without the terminator, so n equal to size already means that one
  // character was lost. The buffer is then emptied so that a cut path cannot be used by mistake.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    if (size > 0) path[0] = '\0';
    return nullptr;
  }
  return path;
}

}  // namespace

int GetDateInt(time_t t) {
  // Zero stands for the current moment here, so the date of the epoch itself cannot be asked for.
  if (t == 0) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return DateIntOf(now.wYear, now.wMonth, now.wDay);
  }
  tm local{};
  if (localtime_s(&local, &t) != 0) return -1;
  return DateIntOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int AddDaysToDateInt(int yyyymmdd, int days) {
  tm t{};
  t.tm_year = yyyymmdd / 10000 - 1900;
  t.tm_mon = yyyymmdd / 100 % 100 - 1;
  // Only the day field takes the offset, and mktime carries it over months and years: 20170131
  // plus 30 asks for January 61 and comes back as 20170302.
  t.tm_mday = yyyymmdd % 100 + days;
  t.tm_isdst = 0;
  if (mktime(&t) == static_cast<time_t>(-1)) return -1;
  return DateIntOf(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

int GetTimeHHMM() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wHour * 100 + now.wMinute;
}

int GetTimeMMDDHHMMSS() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The largest value, 1231235959, still fits a 32-bit int; there is no room for a year in front.
  return now.wMonth * 100000000 + now.wDay * 1000000 + now.wHour * 10000 + now.wMinute * 100 + now.wSecond;
}

__int64 GetTimeValue(int kind) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  switch (kind) {
    case 1:
      return static_cast<__int64>(time(nullptr));
    case 2:
      // The LL factors are needed: the first minute of 2022 gives 2201010000, which is more than a
      // 32-bit int holds.
      return (now.wYear % 100) * 100000000LL + now.wMonth * 1000000LL + now.wDay * 10000LL + now.wHour * 100LL +
             now.wMinute;
    case 3:
      // The year counts from 1900, so 2017-03-02 becomes 1170302.
      return (now.wYear - 1900) * 10000LL + now.wMonth * 100LL + now.wDay;
    case 4:
      return now.wHour * 10000LL + now.wMinute * 100LL + now.wSecond;
    case 5:
      return GetTimeMMDDHHMMSS();
    default:
      // Milliseconds since Windows started, a 32-bit count that wraps to 0 after about 49.7 days.
      return timeGetTime();
  }
}

double DiffSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return SecondsBetween(a, b); }

double DiffSystemDate(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  SYSTEMTIME dayA = a, dayB = b;
  // With both times at midnight, 2017-03-02 09:05 against 2017-03-01 23:00 gives a whole day,
  // 86400, though only ten hours lie between them.
  dayA.wHour = dayA.wMinute = dayA.wSecond = 0;
  dayB.wHour = dayB.wMinute = dayB.wSecond = 0;
  return SecondsBetween(dayA, dayB);
}

double DiffSystemClock(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  SYSTEMTIME clockA = a, clockB = b;
  // One shared date leaves only the time of day to differ: 09:05:07 against 23:00:00 gives -50093.
  clockA.wYear = clockB.wYear = 2014;
  clockA.wMonth = clockB.wMonth = 2;
  clockA.wDay = clockB.wDay = 3;
  return SecondsBetween(clockA, clockB);
}

bool IsInRange(__int64 value, __int64 start, __int64 end) {
  // The end is exclusive. With start above end the range wraps: 2200 to 600 holds 2300 and 500 but
  // not 600. Equal ends hold nothing.
  if (start < end) return value >= start && value < end;
  if (start > end) return value < end || value >= start;
  return false;
}

bool ParseClock(const CString& text, SYSTEMTIME* out) {
  if (!out || text.IsEmpty()) return false;
  const int colon = text.Find(':');
  // Without a colon the one number serves as hour and as minute, so "7" reads as 7:07.
  const CString hour = colon < 0 ? text : text.Left(colon);
  const CString minute = colon < 0 ? text : text.Mid(colon + 1);
  // Both parts are checked before either is stored, so a refused text leaves out untouched. Its
  // date and seconds are not written in any case.
  if (hour.IsEmpty() || minute.IsEmpty()) return false;
  out->wHour = static_cast<WORD>(LeadingNumber(hour));
  out->wMinute = static_cast<WORD>(LeadingNumber(minute));
  return true;
}

bool ParseClockRange(const CString& text, SYSTEMTIME* start, SYSTEMTIME* end) {
  if (text.IsEmpty()) return false;
  const int dash = text.Find('-');
  const CString first = dash < 0 ? text : text.Left(dash);
  const CString second = dash < 0 ? text : text.Mid(dash + 1);
  // The start is stored before the second half is parsed, so it may have changed although the
  // result is false, as with "22:00-".
  return ParseClock(first, start) && ParseClock(second, end);
}

int CompareClock(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  if (a.wHour != b.wHour) return a.wHour > b.wHour ? 1 : -1;
  if (a.wMinute != b.wMinute) return a.wMinute > b.wMinute ? 1 : -1;
  return 0;
}

int RoundToInt(double x) {
  if (std::isnan(x)) return 0;
  const double rounded = std::round(x);  // half away from zero, on both sides of 0
  // The limits are tested before the cast because converting a double outside the int range is
  // undefined.
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

bool IsDigitString(const CString& text) {
  CString trimmed = text;
  trimmed.Trim();
  if (trimmed.IsEmpty() || trimmed[0] == '0') return false;
  for (int i = 0; i < trimmed.GetLength(); ++i)
    if (trimmed[i] < '0' || trimmed[i] > '9') return false;
  return true;
}

void FormatAmount(CString& out, __int64 value) {
  // The magnitude as unsigned, so that the smallest 64-bit value has one too.
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char digits[24];
  const int count = snprintf(digits, sizeof(digits), "%llu", magnitude);
  // Holds the longest result: a sign, 19 digits, 6 separators and the terminator make 27.
  char grouped[32];
  int at = 0;
  if (value < 0) grouped[at++] = '-';
  for (int i = 0; i < count; ++i) {
    // A separator goes in wherever a multiple of three digits remains: 1234567 has 7 digits, so
    // before i = 1 and i = 4.
    if (i > 0 && (count - i) % 3 == 0) grouped[at++] = ',';
    grouped[at++] = digits[i];
  }
  grouped[at] = '\0';
  out = grouped;
}

void ParseAmount(const CString& text, __int64& value) {
  CString plain = text;
  plain.Remove(',');
  plain.Trim();
  const char* begin = plain;
  char* end = nullptr;
  errno = 0;
  const long long read = strtoll(begin, &end, 10);
  // Nothing could be read, so the caller's value stays. A number beyond 64 bits does read, and
  // strtoll gives the nearest limit.
  if (end == begin) return;
  value = read;
}

bool IsValidGbkText(const char* text, bool allowNewlines) {
  if (!text) return false;
  for (const BYTE* p = reinterpret_cast<const BYTE*>(text); *p;) {
    if (IsDBCSLeadByte(*p)) {
      if (!IsTrailByte(p[1])) return false;  // also a lead byte that ends the text
      p += 2;
      continue;
    }
    if (*p == 0x80) return false;
    if (*p < 0x20 && !(allowNewlines && (*p == '\n' || *p == '\r'))) return false;
    ++p;
  }
  return true;
}

bool IsValidGbkName(const char* text) {
  // This pass must come first: it proves that each lead byte has its trail byte, so reading p[1]
  // and stepping by two below stay within the text.
  if (!IsValidGbkText(text, true)) return false;
  for (const BYTE* p = reinterpret_cast<const BYTE*>(text); *p;) {
    if (IsDBCSLeadByte(*p)) {
      if (IsForbiddenInName(p[0], p[1])) return false;
      p += 2;
    } else {
      ++p;
    }
  }
  return true;
}

char* BuildModuleFilePath(char* path, size_t size, const char* name) {
  char folder[MAX_PATH + 1];
  if (!ModuleFolder(folder)) return nullptr;
  return JoinInto(path, size, folder, name, "");
}

char* BuildDatedLogPath(char* path, size_t size, const char* name) {
  char folder[MAX_PATH + 1];
  if (!ModuleFolder(folder)) return nullptr;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char suffix[16];
  snprintf(suffix, sizeof(suffix), "%04u%02u%02u.log", now.wYear, now.wMonth, now.wDay);
  return JoinInto(path, size, folder, name, suffix);
}

bool KillProcessByName(const char* exeName) {
  if (!exeName) return false;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  bool killed = false;
  PROCESSENTRY32 entry{};
  // Process32First fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more && !killed; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, exeName) != 0) continue;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
    // A process that cannot be opened is passed over and the search goes on; it ends with the
    // first one terminated.
    if (!process) continue;
    killed = TerminateProcess(process, 0) != FALSE;
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return killed;
}
