// Whether an address may be handed to the shell's web opener: only http and https addresses.
#pragma once

#include <windows.h>

#include <cstring>

inline bool IsHttpAddress(const char* pszAddress) {
  return pszAddress && (_strnicmp(pszAddress, "http://", 7) == 0 || _strnicmp(pszAddress, "https://", 8) == 0);
}
