// The plain system log: one line per call, appended at once to
// <executable folder>\Log\System\<name>_<yyyymmdd>.log. The log system notes its own troubles here.
#pragma once

#include <afx.h>

class CLogManager {
 public:
  CLogManager();

  // Names the log (at most 127 characters), creates its folder and builds the file path from
  // today's date. False only when the executable's folder cannot be found or the path is too long.
  bool SetLogName(const char* name);
  // Appends one entry (the message cut to 1024 characters); an unopenable file loses it silently.
  void Write(const char* format, ...);

  // The one system log of the process.
  static CLogManager& GetInstance();

 private:
  char m_szLogName[128];
  char m_szFilePath[MAX_PATH];
};
