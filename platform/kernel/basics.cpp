/*
 * Keeps a last-error code per thread, so threads cannot overwrite each other's, and scales
 * integers through a 64-bit product.
 */
#include "win/types.h"

#include <cstdlib>

namespace {
thread_local DWORD t_lastError = 0;
}

extern "C" {

DWORD WINAPI GetLastError() { return t_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  bool negative = (product < 0) != (nDenominator < 0);
  uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
  uint64_t divisor = static_cast<uint64_t>(nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator);
  // Rounds to nearest, halves away from zero: -7 * 1 / 2 gives (7 + 1) / 2 = 4, then -4.
  uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (quotient > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(quotient)) : static_cast<int>(quotient);
}

}
