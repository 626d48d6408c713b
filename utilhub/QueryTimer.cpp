/*
 * Measures the life of an object in milliseconds and logs it from the destructor when it exceeds
 * the threshold. Without a logger at that moment nothing is reported.
 */
#include "QueryTimer.h"

#include "LoggerImpl.h"

#include <cstdio>

CQueryTimer::CQueryTimer(const char* label, DWORD id, DWORD thresholdMs, const char* suffix)
    : m_dwThresholdMs(thresholdMs), m_dwID(id), m_dwStartMs(GetTickCount()) {
  snprintf(m_szLabel, sizeof(m_szLabel), "%s", label ? label : "");
  snprintf(m_szSuffix, sizeof(m_szSuffix), "%s", suffix ? suffix : "");
}

CQueryTimer::~CQueryTimer() {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const DWORD elapsed = GetTickCount() - m_dwStartMs;
  LoggerImpl* logger = LoggerImpl::GetInstancePtr();
  if (elapsed <= m_dwThresholdMs || !logger) return;
  char name[300];
  if (m_szSuffix[0])
    snprintf(name, sizeof(name), "QueryTimer_%s_%d", m_szSuffix, static_cast<int>(GetCurrentProcessId()));
  else
    snprintf(name, sizeof(name), "QueryTimer_%d", static_cast<int>(GetCurrentProcessId()));
  logger->LogToFile(name, LOG_LEVEL_DEBUG, "【%s】 ★ 【ID:%d】 本次耗时%u毫秒", m_szLabel, static_cast<int>(m_dwID),
                    elapsed);
}
