// The C runtime as Windows has it.
//
// Formatting and scanning follow Windows' rules everywhere system code calls them: the C names
// (sprintf, snprintf, vsprintf, vsnprintf, printf, vprintf, fprintf, vfprintf, sscanf, vsscanf,
// fscanf, scanf) are redirected below to the layer's functions, which read "%ld" as a 32-bit
// LONG and "%I64d" as 64-bit (see pf/text.h for the whole set). rand/srand are Windows'
// generator per thread; fopen opens text-mode files (no 'b' in the mode) with CRLF line ends and
// maps the path as the file layer does.
//
// The C headers are included before the redirections, so a later #include of them is a no-op,
// and each redirected name is also declared in std, so std::sprintf and the library's own
// headers included afterwards keep compiling. Attributes spelled format(printf, ...) after this
// header must use __printf__.
#pragma once

#include "win/types.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

typedef int errno_t;
#define _TRUNCATE ((size_t)-1)
#define STRUNCATE 80
#define _MAX_PATH 260

#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40

extern "C" {

// Formatting with Windows' rules.
int pf_vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int pf_snprintf(char* buffer, size_t size, const char* format, ...);
int pf_vsprintf(char* buffer, const char* format, va_list args);
int pf_sprintf(char* buffer, const char* format, ...);
int pf_vfprintf(FILE* stream, const char* format, va_list args);
int pf_fprintf(FILE* stream, const char* format, ...);
int pf_vprintf(const char* format, va_list args);
int pf_printf(const char* format, ...);
int pf_vsscanf(const char* input, const char* format, va_list args);
int pf_sscanf(const char* input, const char* format, ...);
int pf_vfscanf(FILE* stream, const char* format, va_list args);
int pf_fscanf(FILE* stream, const char* format, ...);
int pf_vscanf(const char* format, va_list args);
int pf_scanf(const char* format, ...);

// Stores at most `count` bytes: the text and its terminator when it is shorter than `count`;
// exactly `count` bytes without a terminator and the length when it is `count` long; `count`
// bytes without a terminator and -1 when it is longer.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
int _snprintf(char* buffer, size_t count, const char* format, ...);
// The length the text would have, without the terminator.
int _vscprintf(const char* format, va_list args);
int _scprintf(const char* format, ...);

// The secure forms: a buffer that is too small gets an empty string and the call fails (-1 or
// an errno value) instead of stopping the program. With _TRUNCATE as count the text is cut to the
// buffer and -1 (STRUNCATE for strncpy_s) is returned.
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
int sprintf_s(char* buffer, size_t size, const char* format, ...);
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args);
int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...);
errno_t strcpy_s(char* dest, size_t size, const char* src);
errno_t strncpy_s(char* dest, size_t size, const char* src, size_t count);
errno_t strcat_s(char* dest, size_t size, const char* src);
errno_t strncat_s(char* dest, size_t size, const char* src, size_t count);
errno_t memcpy_s(void* dest, size_t size, const void* src, size_t count);
errno_t memmove_s(void* dest, size_t size, const void* src, size_t count);

// String calls of the Windows C runtime.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
char* _strlwr(char* text);
char* _strupr(char* text);
char* _strrev(char* text);
char* _strdup(const char* text);
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);
char* _ultoa(ULONG value, char* buffer, int radix);
char* _i64toa(__int64 value, char* buffer, int radix);
char* _ui64toa(UINT64 value, char* buffer, int radix);
errno_t _itoa_s(int value, char* buffer, size_t size, int radix);
errno_t _i64toa_s(__int64 value, char* buffer, size_t size, int radix);
__int64 _atoi64(const char* text);
__int64 _strtoi64(const char* text, char** end, int base);
UINT64 _strtoui64(const char* text, char** end, int base);

// Double-byte (GBK) stepping: a lead byte takes the byte after it, unless that is the terminator.
int _ismbblead(unsigned int c);
int _ismbbtrail(unsigned int c);
unsigned char* _mbsinc(const unsigned char* current);
// The start of the character before `current`, walking from `start`; null when there is none.
unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current);
// The number of characters.
size_t _mbslen(const unsigned char* text);

// Windows' generator per thread: state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF;
// each thread starts with the seed 1.
int pf_rand(void);
void pf_srand(unsigned int seed);

// Files opened through the file layer's path mapping. Without 'b' in the mode the stream is
// in text mode: "\n" is written as CRLF and CRLF read back as "\n".
FILE* pf_fopen(const char* path, const char* mode);
FILE* _fsopen(const char* path, const char* mode, int shflag);
int _access(const char* path, int mode);
int _unlink(const char* path);
}

// Array forms of the secure calls, as C++ code calls them.
template <size_t N>
inline errno_t strcpy_s(char (&dest)[N], const char* src) {
  return strcpy_s(dest, N, src);
}
template <size_t N>
inline errno_t strncpy_s(char (&dest)[N], const char* src, size_t count) {
  return strncpy_s(dest, N, src, count);
}
template <size_t N>
inline errno_t strcat_s(char (&dest)[N], const char* src) {
  return strcat_s(dest, N, src);
}
template <size_t N>
inline int vsprintf_s(char (&buffer)[N], const char* format, va_list args) {
  return vsprintf_s(buffer, N, format, args);
}
template <size_t N>
inline int sprintf_s(char (&buffer)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsprintf_s(buffer, N, format, args);
  va_end(args);
  return n;
}
template <size_t N>
inline int _snprintf_s(char (&buffer)[N], size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnprintf_s(buffer, N, count, format, args);
  va_end(args);
  return n;
}
template <size_t N>
inline errno_t _itoa_s(int value, char (&buffer)[N], int radix) {
  return _itoa_s(value, buffer, N, radix);
}

inline char* _tcsinc(const char* current) {
  return reinterpret_cast<char*>(_mbsinc(reinterpret_cast<const unsigned char*>(current)));
}
inline char* _tcsdec(const char* start, const char* current) {
  return reinterpret_cast<char*>(
      _mbsdec(reinterpret_cast<const unsigned char*>(start), reinterpret_cast<const unsigned char*>(current)));
}

namespace std {
using ::pf_fopen;
using ::pf_fprintf;
using ::pf_fscanf;
using ::pf_printf;
using ::pf_rand;
using ::pf_scanf;
using ::pf_snprintf;
using ::pf_sprintf;
using ::pf_srand;
using ::pf_sscanf;
using ::pf_vfprintf;
using ::pf_vfscanf;
using ::pf_vprintf;
using ::pf_vscanf;
using ::pf_vsnprintf;
using ::pf_vsprintf;
using ::pf_vsscanf;
}  // namespace std

#define sprintf pf_sprintf
#define snprintf pf_snprintf
#define vsprintf pf_vsprintf
#define vsnprintf pf_vsnprintf
#define printf pf_printf
#define vprintf pf_vprintf
#define fprintf pf_fprintf
#define vfprintf pf_vfprintf
#define sscanf pf_sscanf
#define vsscanf pf_vsscanf
#define fscanf pf_fscanf
#define vfscanf pf_vfscanf
#define scanf pf_scanf
#define vscanf pf_vscanf
#define rand pf_rand
#define srand pf_srand
#define fopen pf_fopen
#undef RAND_MAX
#define RAND_MAX 0x7FFF

#define stricmp _stricmp
#define strnicmp _strnicmp
#define strlwr _strlwr
#define strupr _strupr
#define itoa _itoa
#define ltoa _ltoa

// TCHAR is char: the generic-text names are the ANSI calls.
#define _tcslen strlen
#define _tcscpy strcpy
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcsncat strncat
#define _tcscmp strcmp
#define _tcsncmp strncmp
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcsspn strspn
#define _tcscspn strcspn
#define _tcspbrk strpbrk
#define _tcstok strtok
#define _tcsdup _strdup
#define _tcslwr _strlwr
#define _tcsupr _strupr
#define _tcsrev _strrev
#define _tcstol strtol
#define _tcstoul strtoul
#define _tcstod strtod
#define _tcstoi64 _strtoi64
#define _tcstoui64 _strtoui64
#define _tcscpy_s strcpy_s
#define _tcsncpy_s strncpy_s
#define _tcscat_s strcat_s
#define _ttoi atoi
#define _ttol atol
#define _tstoi atoi
#define _tstol atol
#define _ttoi64 _atoi64
#define _tstoi64 _atoi64
#define _tstof atof
#define _itot _itoa
#define _ltot _ltoa
#define _ultot _ultoa
#define _i64tot _i64toa
#define _ui64tot _ui64toa
#define _itot_s _itoa_s
#define _stprintf sprintf
#define _stprintf_s sprintf_s
#define _sntprintf _snprintf
#define _sntprintf_s _snprintf_s
#define _vstprintf vsprintf
#define _vsntprintf _vsnprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _vftprintf vfprintf
#define _stscanf sscanf
#define _ftscanf fscanf
#define _tfopen fopen
#define _tfsopen _fsopen
#define _taccess _access
#define _tunlink _unlink
#define _tremove remove
#define _trename rename
#define _istdigit isdigit
#define _istalpha isalpha
#define _istalnum isalnum
#define _istspace isspace
#define _istupper isupper
#define _istlower islower
#define _istprint isprint
#define _istxdigit isxdigit
#define _totupper toupper
#define _totlower tolower
#define _tcsftime strftime
#define _tmain main
#define _TINT int
#define _TEOF EOF
