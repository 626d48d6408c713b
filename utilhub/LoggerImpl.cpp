/*
 * Takes log lines from any thread into a locked queue and lets one writer thread append them to
 * dated files. Log and LogToFile format and filter a line, Enqueue tags and stores it, and Run
 * takes the whole queue at a time and hands each entry to DoLog. InitLog starts the writer and
 * StopLog drains the queue and ends it. The queue, the default name and the entry-in-hand flag are
 * shared under the queue lock; the opened names and the date texts belong to the writer while it
 * runs. Troubles of the log itself go to CLogManager.
 */
#include "LoggerImpl.h"

#include "GlobalHelper.h"
#include "LogManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

LoggerImpl* LoggerImpl::m_pLoggerImpl = nullptr;

namespace {

constexpr size_t kQueueCap = 156250;
constexpr int kMessageSize = 1024;
constexpr size_t kNameCut = 32;
// These two numbers are fixed marks in the notice about a dropped line: 294 means it came through
// Log, 333 through LogToFile. They do not follow the position of the code.
constexpr int kLogLineNumber = 294;
constexpr int kLogToFileLineNumber = 333;
constexpr int kOpenAttempts = 3;
constexpr DWORD kOpenRetryPauseMs = 5;
constexpr DWORD kStopPollMs = 500;
constexpr char kBannerRule[] =
    "================================================================================\n";
// 80 signs, the line end and the terminator.
static_assert(sizeof(kBannerRule) == 82);

DWORD WINAPI WriterThread(LPVOID logger) {
  static_cast<LoggerImpl*>(logger)->Run();
  return 0;
}

void FormatMessage1024(char (&message)[kMessageSize], const char* format, va_list args) {
  _vsnprintf(message, sizeof(message) - 1, format, args);
  message[sizeof(message) - 1] = '\0';
}

// Makes one comparable number of a date: 5 March 2024 gives 20240305.
int DateKey(const SYSTEMTIME& st) { return st.wYear * 10000 + st.wMonth * 100 + st.wDay; }

}  // namespace

// The log counts as running from here on, so lines logged before InitLog are queued and wait for
// the writer.
LoggerImpl::LoggerImpl()
    : m_bRunning(true),
      m_dwLevelLimit(LOG_LEVEL_DEBUG_WARNING),
      m_szDate{},
      m_szTime{},
      m_nDate(-1),
      m_tNow(0),
      m_szTitle{},
      m_szStartText{},
      m_tStart(0),
      m_hWriter(nullptr),
      m_bEntryInHand(false) {
  InitializeCriticalSection(&m_QueueLock);
  if (!m_pLoggerImpl) m_pLoggerImpl = this;
}

LoggerImpl::~LoggerImpl() {
  // The writer works on this object: it must have ended before the object goes.
  if (m_hWriter) StopLog();
  DeleteCriticalSection(&m_QueueLock);
  m_OpenedNames.clear();
  if (m_pLoggerImpl == this) m_pLoggerImpl = nullptr;
}

LoggerImpl* LoggerImpl::GetInstancePtr() { return m_pLoggerImpl; }

bool LoggerImpl::IsRun() const { return m_bRunning; }

void LoggerImpl::SetLogTitleInfo(const char* title) {
  snprintf(m_szTitle, sizeof(m_szTitle), "%s", title ? title : "");
}

bool LoggerImpl::SetLogManagerPath(const char* name) { return CLogManager::GetInstance().SetLogName(name); }

// Can start the log again after StopLog. Everything the writer reads is set before the thread is
// created, above all m_bRunning, since Run would otherwise return at once.
void LoggerImpl::InitLog(const char* directory, const char* name, DWORD levelLimit) {
  if (m_hWriter) return;  // already started
  m_bRunning = true;
  // No real date matches -1, so the first entry builds the date text.
  m_nDate = -1;
  // Enqueue reads the default name under this lock, and other threads may be logging already.
  EnterCriticalSection(&m_QueueLock);
  m_strLogDir = directory ? directory : "";
  m_strDefaultName = name ? name : "";
  LeaveCriticalSection(&m_QueueLock);
  m_dwLevelLimit = levelLimit;

  char path[MAX_PATH];
  m_strLogDirPath = BuildModuleFilePath(path, sizeof(path), m_strLogDir.c_str()) ? path : m_strLogDir;
  // CreateDirectoryA makes only the last level, so the parent of a nested log folder must exist.
  if (GetFileAttributesA(m_strLogDirPath.c_str()) == INVALID_FILE_ATTRIBUTES)
    CreateDirectoryA(m_strLogDirPath.c_str(), nullptr);
  CLogManager::GetInstance().Write("☆☆☆☆☆ LOG SYSTEM START ☆☆☆☆☆\n");

  m_tStart = time(nullptr);
  SYSTEMTIME start;
  GetLocalTime(&start);
  snprintf(m_szStartText, sizeof(m_szStartText), "%04u_%02u_%02u %02u:%02u:%02u", start.wYear, start.wMonth,
           start.wDay, start.wHour, start.wMinute, start.wSecond);

  DWORD threadId = 0;
  // If the thread cannot be created the handle stays null, and InitLog may be called again.
  m_hWriter = CreateThread(nullptr, 0, WriterThread, this, 0, &threadId);
  if (!m_hWriter) CLogManager::GetInstance().Write("!!! LOG SYSTEM ERROR !!! writer thread not started: %u\n",
                                                  GetLastError());
}

std::string LoggerImpl::GetLogHead(DWORD level) {
  switch (level) {
    case LOG_LEVEL_FATAL: return "\"[FATAL]\"";
    case LOG_LEVEL_ERROR: return "\"[ERROR]\"";
    case LOG_LEVEL_INFO: return "\"[INFO]\"";
    case LOG_LEVEL_ASSERT: return "\"[ASSERT]\"";
    case LOG_LEVEL_WARNING: return "\"[WARNING]\"";
    case LOG_LEVEL_DEBUG: return "\"[DEBUG]\"";
    case LOG_LEVEL_DEBUG_WARNING: return "\"[DEBUG_WARNING]\"";
  }
  // A level outside the list keeps its number: 250 becomes "[UNKNOWN:250]", with the quotes as
  // part of the tag.
  char tag[32];
  snprintf(tag, sizeof(tag), "\"[UNKNOWN:%u]\"", level);
  return tag;
}

// A null name means the default log. When the queue is full the new line is dropped and the older
// ones stay.
void LoggerImpl::Enqueue(const char* name, DWORD level, const char* message, int sourceLine) {
  std::string text = GetLogHead(level) + message;
  size_t dropAt = 0;
  EnterCriticalSection(&m_QueueLock);
  if (m_Queue.size() >= kQueueCap)
    dropAt = m_Queue.size();
  else
    m_Queue.push_back(Entry{name ? std::string(name) : m_strDefaultName, std::move(text)});
  LeaveCriticalSection(&m_QueueLock);
  // Written after the lock is released, because file work under it would hold up every logging
  // thread and the writer. A full queue reports size = 156250.
  if (dropAt)
    CLogManager::GetInstance().Write("!!! LOG SYSTEM ERROR !!! size = %d Line = %d\n", static_cast<int>(dropAt),
                                     sourceLine);
}

void LoggerImpl::Log(DWORD level, const char* format, ...) {
  // A smaller number is more severe: a limit of 300 lets FATAL, ERROR and INFO through and refuses
  // ASSERT at 400. LOG_LEVEL_DEBUG_WARNING is refused whatever the limit.
  if (!m_bRunning || level == LOG_LEVEL_DEBUG_WARNING || level > m_dwLevelLimit || !format) return;
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  FormatMessage1024(message, format, args);
  va_end(args);
  Enqueue(nullptr, level, message, kLogLineNumber);
}

// The level limit is not applied here, so a debug line to a named log is queued even when Log
// would refuse it.
void LoggerImpl::LogToFile(const char* name, DWORD level, const char* format, ...) {
  // Lines after StopLog would only pile up in a queue nobody writes: refuse them.
  if (!name || level == LOG_LEVEL_DEBUG_WARNING || !m_bRunning || !format) return;
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  FormatMessage1024(message, format, args);
  va_end(args);
  // strnlen reads no further than 32 bytes. Names that agree in their first 32 bytes share one
  // file.
  const std::string cut(name, strnlen(name, kNameCut));
  Enqueue(cut.c_str(), level, message, kLogToFileLineNumber);
}

// Does nothing while no logger exists. The line passes through Log, so a limit below 400
// suppresses it.
void LoggerImpl::LogAssertFailed(const char* kind, const char* expression, const char* file, const char* name,
                                 int line) {
  if (m_pLoggerImpl)
    m_pLoggerImpl->Log(LOG_LEVEL_ASSERT, "ASSERT FAILED: %s(%s) Location:[%s] Name:[%s] line:[%d]", kind, expression,
                       file, name, line);
}

void LoggerImpl::Run() {
  Log(LOG_LEVEL_INFO, "Log Thread Started, Thread ID:%u", static_cast<unsigned>(GetCurrentThreadId()));
  std::list<Entry> batch;
  while (m_bRunning) {
    // Every queued entry in one step; writers go on queueing while these are written.
    EnterCriticalSection(&m_QueueLock);
    // The batch is empty here, so the swap empties the queue without copying an entry. The flag is
    // set under the same lock: otherwise WaitForWriterIdle could see an empty queue while the
    // batch is still unwritten.
    batch.swap(m_Queue);
    m_bEntryInHand = !batch.empty();
    LeaveCriticalSection(&m_QueueLock);
    if (batch.empty()) {
      // Nothing signals a new entry; the writer looks again after a short sleep.
      Sleep(1);
      continue;
    }
    // An entry that cannot be written is dropped with a notice; the writer goes on.
    for (const Entry& entry : batch) DoLog(entry.name, entry.text);
    batch.clear();
    EnterCriticalSection(&m_QueueLock);
    m_bEntryInHand = false;
    LeaveCriticalSection(&m_QueueLock);
  }
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop. An empty search text would match everywhere and is refused.
void LoggerImpl::str_replace(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Different names can clean to the same one and then share a file: "a:b" and "a?b" both become
// "a_b".
std::string LoggerImpl::CleanLogName(const std::string& name) const {
  std::string clean = name;
  for (const char* bad : {":", "*", "?", "<", ">", "|"}) str_replace(clean, bad, "_");
  // Nor may a name reach outside the log folder: its separators become '_' as well, so that
  // "..\x" is the file ".._x" inside it. A GBK trail byte 0x5C is no separator.
  for (size_t i = 0; i < clean.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(clean[i]);
    // A lead byte at the very end has no trail byte to skip and stays as it is.
    if (IsDBCSLeadByte(c) && i + 1 < clean.size())
      ++i;
    else if (c == '\\' || c == '/')
      clean[i] = '_';
  }
  return clean;
}

// Uses the current date text, so ProcessTimeString must have run before. Folder "Log" and name
// "Sys" give Log\Sys_2024_03_05.log below the executable's folder; if that path cannot be built,
// the relative one is used and depends on the current directory.
std::string LoggerImpl::LogFilePath(const std::string& cleanName, const char* separator) const {
  char relative[MAX_PATH * 2];
  snprintf(relative, sizeof(relative), "%s%s%s_%s.log", m_strLogDir.c_str(), separator, cleanName.c_str(), m_szDate);
  char path[MAX_PATH * 2];
  return BuildModuleFilePath(path, sizeof(path), relative) ? std::string(path) : std::string(relative);
}

// Three attempts with two pauses of 5 ms between them, which bridges a short time in which another
// program holds the file.
FILE* LoggerImpl::OpenForAppend(const std::string& path) {
  for (int attempt = 1;; ++attempt) {
    if (FILE* file = fopen(path.c_str(), "at")) return file;
    if (attempt == kOpenAttempts) return nullptr;
    Sleep(kOpenRetryPauseMs);
  }
}

// The time comes first, because a new day changes the path. False means the entry is lost; Run
// ignores the result and goes on with the next one.
bool LoggerImpl::DoLog(const std::string& name, const std::string& text) {
  // A midnight file that cannot be opened is noted there; the entry itself is still written.
  if (!ProcessTimeString()) CLogManager::GetInstance().Write("ProcessTimeString failed");
  const std::string clean = CleanLogName(name);
  const std::string path = LogFilePath(clean, "\\");
  FILE* file = OpenForAppend(path);
  if (!file) {
    CLogManager::GetInstance().Write("open %s failed\n", path.c_str());
    return false;
  }
  // Buffered: the entry reaches the file in one write when the file is closed.
  char buffer[kMessageSize * 2];
  // Must come before any other operation on the stream. The buffer is on the stack, so the stream
  // has to be closed before this method returns.
  setvbuf(file, buffer, _IOFBF, sizeof(buffer));
  // True only for the first entry under this name since the log started. Names already in the set
  // get their banner for a new day from ProcessTimeString.
  if (m_OpenedNames.insert(clean).second) {
    EndTornLine(path, file);
    PrintFileTitle(file);
  }
  fprintf(file, "%s%s\n", m_szTime, text.c_str());
  // A write that fails (a full disk) stops the writer as a file that cannot be opened does.
  if (!CloseWritten(file)) {
    CLogManager::GetInstance().Write("write %s failed\n", path.c_str());
    return false;
  }
  return true;
}

// A file whose last line was cut off (a process ended in the middle of a write) gets its line
// end first, so that what follows starts on a line of its own.
void LoggerImpl::EndTornLine(const std::string& path, FILE* file) {
  FILE* reader = fopen(path.c_str(), "rb");
  if (!reader) return;
  // In an empty file the seek to one byte before the end fails, so a new file does not count as
  // torn.
  const bool torn = fseek(reader, -1, SEEK_END) == 0 && fgetc(reader) != '\n';
  fclose(reader);
  if (torn) fputc('\n', file);
}

bool LoggerImpl::CloseWritten(FILE* file) {
  // Flushing first brings out a write error that buffering would hide. The file is then closed
  // even if the flush failed.
  const bool written = fflush(file) == 0 && !ferror(file);
  return fclose(file) == 0 && written;
}

// Refreshes the time text for every entry. With the first entry of a new day it also starts that
// day's file for each name opened so far, so an idle log makes no file at midnight.
bool LoggerImpl::ProcessTimeString() {
  m_tNow = time(nullptr);
  SYSTEMTIME now;
  GetLocalTime(&now);
  snprintf(m_szTime, sizeof(m_szTime), "[%02u:%02u:%02u]", now.wHour, now.wMinute, now.wSecond);
  // The whole date, not the day of the month: a gap of exactly a month is a new day too.
  if (DateKey(now) == m_nDate) return true;
  snprintf(m_szDate, sizeof(m_szDate), "%04u_%02u_%02u", now.wYear, now.wMonth, now.wDay);
  // Set before the files are opened, so a file that fails here is not tried again by this loop for
  // the same day.
  m_nDate = DateKey(now);
  bool allOpened = true;
  for (const std::string& name : m_OpenedNames) {
    const std::string path = LogFilePath(name, "/");
    FILE* file = OpenForAppend(path);
    if (!file) {
      CLogManager::GetInstance().Write("open %s failed @ midnight\n", path.c_str());
      allOpened = false;
      continue;
    }
    PrintFileTitle(file);
    if (!CloseWritten(file)) {
      CLogManager::GetInstance().Write("write %s failed @ midnight\n", path.c_str());
      allOpened = false;
    }
  }
  return allOpened;
}

void LoggerImpl::PrintFileTitle(FILE* file) {
  // Splits the running time: 93784 seconds are 1 day with 7384 left, which give 2 hours, 3 minutes
  // and 4 seconds.
  const long elapsed = static_cast<long>(difftime(m_tNow, m_tStart));
  const long dayPart = elapsed % 86400;
  fprintf(file, "☆☆☆☆☆====================START ☆☆☆☆☆ START==================☆☆☆☆☆\n");
  fprintf(file, "=== %s\n", m_szTitle);
  fprintf(file, "=== Start server time is %s\n", m_szStartText);
  fputs(kBannerRule, file);
  fprintf(file, "=== Current Time is %s %s\n", m_szDate, m_szTime);
  fprintf(file, "=== 已经运行了%d天%d小时%d分钟%d秒\n", static_cast<int>(elapsed / 86400), static_cast<int>(dayPart / 3600),
          static_cast<int>(dayPart % 3600 / 60), static_cast<int>(dayPart % 3600 % 60));
  fputs(kBannerRule, file);
}

void LoggerImpl::WaitForWriterIdle() {
  for (;;) {
    EnterCriticalSection(&m_QueueLock);
    // An empty queue is not enough, since the writer may still be working through the batch it
    // took.
    const bool idle = m_Queue.empty() && !m_bEntryInHand;
    LeaveCriticalSection(&m_QueueLock);
    if (idle || !m_hWriter) return;
    // Waiting on the thread itself serves as the pause between two looks and ends early if the
    // writer does.
    if (WaitForSingleObject(m_hWriter, kStopPollMs) != WAIT_TIMEOUT) return;  // the writer has ended
  }
}

// The order matters: the closing line must be queued while the log still runs, the queue must
// drain before the flag drops, and the thread must have ended before its handle is closed and the
// opened names are cleared. With those names gone, a later InitLog writes the banners again.
void LoggerImpl::StopLog() {
  Log(LOG_LEVEL_INFO, "☆☆☆☆☆====================END ☆☆☆☆☆ END==================☆☆☆☆☆");
  WaitForWriterIdle();
  m_bRunning = false;
  if (m_hWriter) {
    WaitForSingleObject(m_hWriter, INFINITE);
    CloseHandle(m_hWriter);
    m_hWriter = nullptr;
  }
  m_OpenedNames.clear();
  CLogManager::GetInstance().Write("☆☆☆☆☆ LOG SYSTEM END ☆☆☆☆☆\n");
}
