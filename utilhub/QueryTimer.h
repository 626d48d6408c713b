// Placed on the stack around a slow operation: logs how long the scope took when that was
// longer than the threshold, to the log "QueryTimer_<suffix>_<process ID>" at the debug level.
#pragma once

#include <afx.h>

class CQueryTimer {
 public:
  CQueryTimer(const char* label, DWORD id, DWORD thresholdMs, const char* suffix);
  ~CQueryTimer();
  CQueryTimer(const CQueryTimer&) = delete;
  CQueryTimer& operator=(const CQueryTimer&) = delete;

 private:
  char m_szLabel[128];
  char m_szSuffix[128];
  DWORD m_dwThresholdMs;
  DWORD m_dwID;
  DWORD m_dwStartMs;
};
