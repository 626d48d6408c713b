// The text services the platform's own libraries share: the one formatting engine with
// Windows' rules, the scanning-format translation, and GBK conversions.
// System code never includes this; it calls the Win32, C runtime and CString functions.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace pf {

// Appends `format` filled from `args` with Windows' rules: "%ld"/"%lu"/"%lx" take a 32-bit
// LONG/ULONG, "%I64d"/"%lld" 64-bit, "%I32d" 32-bit, "%Id"/"%Iu" pointer-sized, "%hs"/"%hc" ANSI,
// "%ls"/"%S"/"%lc"/"%C" wide (converted to GBK), "%Lf" a double, "%p" upper-case hex digits.
void appendFormatV(std::string& out, const char* format, va_list args);
std::string formatV(const char* format, va_list args);

// The glibc form of a Windows scanning format: the same conversions, with "%ld" storing a
// 32-bit LONG, "%I64d" 64-bit, "%Lf" a double, "%hs" ANSI.
std::string scanFormatForHost(const char* format);

inline bool isGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
// The length in bytes (1 or 2) of the character at `s`; a lead byte before the end counts 2.
inline size_t gbkCharLength(const char* s, const char* end) {
  return (isGbkLeadByte(static_cast<unsigned char>(*s)) && s + 1 < end && s[1] != '\0') ? 2 : 1;
}

// ASCII letters folded to lower case; other bytes as they stand.
unsigned char foldAsciiCase(char c);
// Compares without the case of ASCII letters, keeping double-byte characters whole (a trail
// byte that looks like a letter is not folded). Returns -1, 0 or 1.
int compareNoCase(const char* a, const char* b);

// GBK <-> wide text; characters that have no form in the target become '?'.
std::wstring ansiToWide(const char* text, size_t length);
std::string wideToAnsi(const wchar_t* text, size_t length);
// UTF-16LE units as stored in files (unaligned bytes) to wide text; surrogate pairs join and an
// unpaired surrogate becomes U+FFFD.
std::wstring wideFromUtf16Le(const void* bytes, size_t units);

// GBK <-> UTF-8 at the edges where a wrong character must not pass (file names on disk):
// false for a sequence the source does not define or a character the target cannot hold.
bool gbkToUtf8(std::string_view gbk, std::string& utf8);
bool utf8ToGbk(std::string_view utf8, std::string& gbk);

}  // namespace pf
