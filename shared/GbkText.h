// GBK text cut to a number of bytes without splitting a double-byte character. Header-only, so
// that every library cuts text the same way.
#pragma once

#include <windows.h>

#include <cstddef>

// How many of the first cbMaxLength bytes of a text of cbLength bytes make whole characters. A
// lead byte that is the text's last byte counts as a character of its own.
inline size_t GbkBoundaryLength(const char* pszText, size_t cbLength, size_t cbMaxLength) {
  size_t cbUsed = 0;
  while (cbUsed < cbLength && cbUsed < cbMaxLength) {
    const bool bLeadByte = IsDBCSLeadByte(static_cast<BYTE>(pszText[cbUsed])) && cbUsed + 1 < cbLength;
    const size_t cbChar = bLeadByte ? 2 : 1;
    if (cbUsed + cbChar > cbMaxLength) break;
    cbUsed += cbChar;
  }
  return cbUsed;
}
