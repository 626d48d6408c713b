/*
 * Appends time-stamped entries to a dated log file, opening and closing it for every entry so that
 * nothing stays buffered between calls. SetLogName must come first: until it has built the path,
 * Write returns without doing anything. The date in the path is the one of that call.
 */
#include "LogManager.h"

#include "GlobalHelper.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kMessageSize = 1024;

}  // namespace

CLogManager::CLogManager() : m_szLogName{}, m_szFilePath{} {}

CLogManager& CLogManager::GetInstance() {
  static CLogManager instance;
  return instance;
}

bool CLogManager::SetLogName(const char* name) {
  snprintf(m_szLogName, sizeof(m_szLogName), "%s", name ? name : "");
  // A first run has neither folder yet: make both levels.
  char folder[MAX_PATH];
  if (BuildModuleFilePath(folder, sizeof(folder), "Log")) CreateDirectoryA(folder, nullptr);
  if (BuildModuleFilePath(folder, sizeof(folder), "Log\\System")) CreateDirectoryA(folder, nullptr);
  // The longest prefix fits: 11 characters of folders, 127 of name, the underscore and the
  // terminator make 140 of 144 bytes.
  char prefix[sizeof(m_szLogName) + 16];
  snprintf(prefix, sizeof(prefix), "Log\\System\\%s_", m_szLogName);
  return BuildDatedLogPath(m_szFilePath, sizeof(m_szFilePath), prefix) != nullptr;
}

void CLogManager::Write(const char* format, ...) {
  if (!m_szFilePath[0] || !format) return;
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  _vsnprintf(message, sizeof(message) - 1, format, args);
  va_end(args);
  // _vsnprintf leaves a cut message without a terminator, so the reserved last byte supplies it.
  message[sizeof(message) - 1] = '\0';

  SYSTEMTIME now;
  GetLocalTime(&now);
  char entry[kMessageSize + sizeof(m_szLogName) + 64];
  snprintf(entry, sizeof(entry), "[%04u/%02u/%02u %02u:%02u:%02u]\t%s\t%s\r\n", now.wYear, now.wMonth, now.wDay,
           now.wHour, now.wMinute, now.wSecond, m_szLogName, message);
  FILE* file = fopen(m_szFilePath, "a+");
  if (!file) return;
  fprintf(file, "%s\r\n", entry);
  fclose(file);
}
