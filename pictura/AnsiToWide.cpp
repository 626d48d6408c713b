/*
 * Turns text in the ANSI code page into a wide string, and writes that into a fixed buffer as
 * UTF-16 units, splitting characters above 0xFFFF into surrogate pairs.
 */
#include "AnsiToWide.h"

#include <vector>

std::wstring AnsiToWide(LPCSTR pszText) {
  if (IS_INTRESOURCE(pszText) || !*pszText) return {};
  const int units = MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, pszText, -1, wide.data(), units);
  // The length of -1 makes the count include the terminator, which the string must not hold.
  wide.resize(static_cast<size_t>(units - 1));
  return wide;
}

namespace {

// The UTF-16 units of one character.
int utf16Units(wchar_t ch) { return static_cast<unsigned long>(ch) > 0xFFFF ? 2 : 1; }

int putUtf16(wchar_t ch, D2DCHAR* out) {
  const auto code = static_cast<unsigned long>(ch);
  if (code <= 0xFFFF) {
    out[0] = static_cast<D2DCHAR>(code);
    return 1;
  }
  // For example, 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
  const unsigned long rest = code - 0x10000;
  out[0] = static_cast<D2DCHAR>(0xD800 + (rest >> 10));
  out[1] = static_cast<D2DCHAR>(0xDC00 + (rest & 0x3FF));
  return 2;
}

}  // namespace

bool AnsiToWideBuffer(LPCSTR pszText, D2DCHAR* pszBuffer, bool bCutToFit) {
  // Null goes on and counts as empty text; a non-null resource id fails.
  if (pszText && IS_INTRESOURCE(pszText)) return false;
  const std::wstring wide = AnsiToWide(pszText);
  const int room = D2D_BUFFER_CHARS - 1;
  int needed = 0;
  size_t fitting = 0;
  for (wchar_t ch : wide) {
    // Stops before a pair that would fit only by half.
    if (needed + utf16Units(ch) > room) break;
    needed += utf16Units(ch);
    ++fitting;
  }
  if (fitting < wide.size() && !bCutToFit) return false;
  int at = 0;
  for (size_t i = 0; i < fitting; ++i) at += putUtf16(wide[i], pszBuffer + at);
  return true;
}
