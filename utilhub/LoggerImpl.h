// The process log: any thread queues a line with a level tag; one writer thread appends it to
// <executable folder>\<log folder>\<log name>_<yyyy_mm_dd>.log and starts each day's file with
// a banner.
#pragma once

#include <afx.h>

#include <atomic>
#include <ctime>
#include <list>
#include <set>
#include <string>

// Levels.
#define LOG_LEVEL_FATAL 100
#define LOG_LEVEL_ERROR 200
#define LOG_LEVEL_INFO 300
#define LOG_LEVEL_ASSERT 400
#define LOG_LEVEL_WARNING 500
#define LOG_LEVEL_DEBUG 600
#define LOG_LEVEL_DEBUG_WARNING 700  // never written

// Kinds of a failed internal check, for LoggerImpl::LogAssertFailed.
#define ASSERT_KIND_CHECKFALSE "CHECKFALSE"  // the expression was false
#define ASSERT_KIND_CHECKZERO "CHECKZERO"    // a pointer or number was zero
#define ASSERT_KIND_IF_OK "IF_OK"            // the check only logs; the operation goes on

class LoggerImpl {
 public:
  LoggerImpl();
  ~LoggerImpl();
  LoggerImpl(const LoggerImpl&) = delete;
  LoggerImpl& operator=(const LoggerImpl&) = delete;

  static LoggerImpl* GetInstancePtr();

  void InitLog(const char* directory, const char* name, DWORD levelLimit);
  void SetLogTitleInfo(const char* title);
  bool SetLogManagerPath(const char* name);
  void Log(DWORD level, const char* format, ...);
  void LogToFile(const char* name, DWORD level, const char* format, ...);
  void StopLog();
  bool IsRun() const;

  // The line every library writes through the process log when an internal check fails.
  static void LogAssertFailed(const char* kind, const char* expression, const char* file, const char* name, int line);

  // Writer side: called only by the writer thread.
  void Run();
  bool DoLog(const std::string& name, const std::string& text);
  bool ProcessTimeString();
  void PrintFileTitle(FILE* file);

  static void str_replace(std::string& text, const std::string& from, const std::string& to);

  static LoggerImpl* m_pLoggerImpl;

 private:
  struct Entry {
    std::string name;
    std::string text;
  };

  std::string GetLogHead(DWORD level);
  void Enqueue(const char* name, DWORD level, const char* message, int sourceLine);
  std::string CleanLogName(const std::string& name) const;
  std::string LogFilePath(const std::string& cleanName, const char* separator) const;
  FILE* OpenForAppend(const std::string& path);
  static void EndTornLine(const std::string& path, FILE* file);
  static bool CloseWritten(FILE* file);
  void WaitForWriterIdle();

  std::string m_strLogDir;
  std::string m_strDefaultName;
  std::string m_strLogDirPath;
  std::atomic<bool> m_bRunning;
  CRITICAL_SECTION m_QueueLock;
  std::list<Entry> m_Queue;
  std::set<std::string> m_OpenedNames;
  std::atomic<DWORD> m_dwLevelLimit;
  char m_szDate[20];
  char m_szTime[20];
  int m_nDate;  // yyyymmdd the date text belongs to; -1 until the first entry
  time_t m_tNow;
  char m_szTitle[100];
  char m_szStartText[100];
  time_t m_tStart;
  HANDLE m_hWriter;
  bool m_bEntryInHand;  // under the queue lock: the writer is writing entries it took
};
