// String calls of the Windows C runtime, its secure copies, and its random generator.
#include "pf/text.h"
#include "win/crt.h"
#include "win/text.h"

#include <algorithm>
#include <cerrno>

namespace {

int foldedDifference(char a, char b) { return pf::foldAsciiCase(a) - pf::foldAsciiCase(b); }

// Digits of `magnitude` in `radix`, most significant first, with a '-' when `negative`.
std::string digitsOf(unsigned long long magnitude, bool negative, int radix) {
  // The longest result is 64 binary digits, so 72 bytes also leave room for the sign.
  char reversed[72];
  size_t n = 0;
  // The body runs before the test so that zero gives "0" rather than no digits.
  do {
    reversed[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix];
    magnitude /= radix;
  } while (magnitude);
  if (negative) reversed[n++] = '-';
  std::reverse(reversed, reversed + n);
  return std::string(reversed, n);
}

// Radix 10 shows the sign; other radices show the bits of the value's own width.
std::string integerText(long long value, unsigned long long widthMask, int radix) {
  // The negation is done unsigned because the smallest long long has no positive counterpart and
  // would overflow.
  if (radix == 10 && value < 0) return digitsOf(0 - static_cast<unsigned long long>(value), true, 10);
  return digitsOf(static_cast<unsigned long long>(value) & widthMask, false, radix);
}

// The buffer size is not known, so the caller must leave room for the longest form: 33 bytes for a
// 32-bit value in radix 2, 65 for a 64-bit one. A bad radix stores an empty string and sets
// EINVAL, but still returns the buffer.
char* storeDigits(const std::string& digits, char* buffer, int radix) {
  if (!buffer) return nullptr;
  if (radix < 2 || radix > 36) {
    errno = EINVAL;
    buffer[0] = '\0';
    return buffer;
  }
  std::memcpy(buffer, digits.c_str(), digits.size() + 1);
  return buffer;
}

errno_t storeDigitsSecure(long long value, unsigned long long widthMask, char* buffer, size_t size, int radix) {
  if (!buffer || size == 0) return errno = EINVAL;
  // Cleared before the remaining checks, so a bad radix or a lack of room leaves an empty string.
  // Size 3 holds "42", while "-42" gives ERANGE because the terminator needs a fourth byte.
  buffer[0] = '\0';
  if (radix < 2 || radix > 36) return errno = EINVAL;
  std::string digits = integerText(value, widthMask, radix);
  if (digits.size() >= size) return errno = ERANGE;
  std::memcpy(buffer, digits.c_str(), digits.size() + 1);
  return 0;
}

// Removes the sign extension an int gets when widened to long long: -1 becomes 64 one bits, and
// the mask keeps the low 32.
const unsigned long long kMask32 = 0xFFFFFFFFull;
const unsigned long long kMask64 = ~0ull;

// Each thread has its own sequence, and one that has not called pf_srand starts from seed 1.
thread_local unsigned int t_randState = 1;

}  // namespace

extern "C" {

int _stricmp(const char* a, const char* b) {
  if (!a || !b) {
    errno = EINVAL;
    return 0x7FFFFFFF;
  }
  for (;; ++a, ++b) {
    int diff = foldedDifference(*a, *b);
    // With no difference, a terminator in a means that b has ended too, so neither string is read
    // past its end.
    if (diff || !*a) return diff;
  }
}

int _strnicmp(const char* a, const char* b, size_t count) {
  if (!a || !b) {
    errno = EINVAL;
    return 0x7FFFFFFF;
  }
  // A count of 0 compares nothing and reports equality.
  for (; count; --count, ++a, ++b) {
    int diff = foldedDifference(*a, *b);
    if (diff || !*a) return diff;
  }
  return 0;
}

char* _strlwr(char* text) {
  if (!text) return nullptr;
  for (char* p = text; *p; ++p) *p = static_cast<char>(pf::foldAsciiCase(*p));
  return text;
}

char* _strupr(char* text) {
  if (!text) return nullptr;
  for (char* p = text; *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return text;
}

char* _strrev(char* text) {
  if (!text) return nullptr;
  std::reverse(text, text + std::strlen(text));
  return text;
}

char* _strdup(const char* text) { return text ? strdup(text) : nullptr; }

char* _itoa(int value, char* buffer, int radix) {
  // The radix is checked before the digits are made: in digitsOf, radix 0 would divide by zero and
  // radix 1 would not reduce the magnitude, so the loop would not end.
  return storeDigits(radix >= 2 && radix <= 36 ? integerText(value, kMask32, radix) : "", buffer, radix);
}
char* _ltoa(LONG value, char* buffer, int radix) { return _itoa(value, buffer, radix); }
char* _ultoa(ULONG value, char* buffer, int radix) {
  return storeDigits(radix >= 2 && radix <= 36 ? digitsOf(value, false, radix) : "", buffer, radix);
}
char* _i64toa(__int64 value, char* buffer, int radix) {
  return storeDigits(radix >= 2 && radix <= 36 ? integerText(value, kMask64, radix) : "", buffer, radix);
}
char* _ui64toa(UINT64 value, char* buffer, int radix) {
  return storeDigits(radix >= 2 && radix <= 36 ? digitsOf(value, false, radix) : "", buffer, radix);
}
errno_t _itoa_s(int value, char* buffer, size_t size, int radix) {
  return storeDigitsSecure(value, kMask32, buffer, size, radix);
}
errno_t _i64toa_s(__int64 value, char* buffer, size_t size, int radix) {
  return storeDigitsSecure(value, kMask64, buffer, size, radix);
}

__int64 _atoi64(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }
__int64 _strtoi64(const char* text, char** end, int base) { return std::strtoll(text, end, base); }
UINT64 _strtoui64(const char* text, char** end, int base) { return std::strtoull(text, end, base); }

errno_t strcpy_s(char* dest, size_t size, const char* src) {
  if (!dest || size == 0) return errno = EINVAL;
  dest[0] = '\0';
  if (!src) return errno = EINVAL;
  // The search stops after size bytes, so a result equal to size means that the text and its
  // terminator do not fit. Size 4 takes "abc" and refuses "abcd" with ERANGE, leaving dest empty.
  size_t length = strnlen(src, size);
  if (length >= size) return errno = ERANGE;
  std::memcpy(dest, src, length + 1);
  return 0;
}

// A count below the text's length is a normal request for a prefix, while a prefix that does not
// fit is an error. With size 4 and "hello", count 3 stores "hel" and returns 0, count 4 empties
// dest and returns ERANGE, and _TRUNCATE stores "hel" and returns STRUNCATE without setting errno.
errno_t strncpy_s(char* dest, size_t size, const char* src, size_t count) {
  if (!dest && size == 0 && count == 0) return 0;
  if (!dest || size == 0) return errno = EINVAL;
  dest[0] = '\0';
  if (!src) return count == 0 ? 0 : (errno = EINVAL);
  if (count == _TRUNCATE) {
    size_t length = strnlen(src, size);
    if (length < size) {
      std::memcpy(dest, src, length + 1);
      return 0;
    }
    std::memcpy(dest, src, size - 1);
    dest[size - 1] = '\0';
    return STRUNCATE;
  }
  // At most count bytes of src are read, so src needs no terminator when it has that many.
  size_t length = strnlen(src, count);
  if (length >= size) return errno = ERANGE;
  std::memcpy(dest, src, length);
  dest[length] = '\0';
  return 0;
}

errno_t strncat_s(char* dest, size_t size, const char* src, size_t count) {
  if (!dest || size == 0) return errno = EINVAL;
  size_t used = strnlen(dest, size);
  if (used == size) {
    dest[0] = '\0';  // not terminated within its size
    return errno = EINVAL;
  }
  if (!src) {
    dest[0] = '\0';
    return errno = EINVAL;
  }
  // Room leaves out the terminator. With size 8 and "abc" in dest it is 4: "defg" fits, while
  // "defgh" is cut to "defg" under _TRUNCATE and otherwise empties dest with ERANGE.
  size_t room = size - used - 1;
  if (count == _TRUNCATE) {
    // Looking one byte beyond the room is enough to tell text that fits exactly from text that
    // must be cut.
    size_t length = strnlen(src, room + 1);
    bool cut = length > room;
    if (cut) length = room;
    std::memcpy(dest + used, src, length);
    dest[used + length] = '\0';
    return cut ? STRUNCATE : 0;
  }
  size_t length = strnlen(src, count);
  if (length > room) {
    dest[0] = '\0';
    return errno = ERANGE;
  }
  std::memcpy(dest + used, src, length);
  dest[used + length] = '\0';
  return 0;
}

// A null src is passed on with count 0, and strncat_s then empties dest and returns EINVAL.
errno_t strcat_s(char* dest, size_t size, const char* src) { return strncat_s(dest, size, src, src ? std::strlen(src) : 0); }

errno_t memcpy_s(void* dest, size_t size, const void* src, size_t count) {
  if (count == 0) return 0;
  if (!dest) return errno = EINVAL;
  if (!src || size < count) {
    // A refused copy zeroes the whole destination, so size must be its true length even when the
    // call fails. memmove_s leaves the destination as it was.
    std::memset(dest, 0, size);
    return errno = src ? ERANGE : EINVAL;
  }
  std::memcpy(dest, src, count);
  return 0;
}

errno_t memmove_s(void* dest, size_t size, const void* src, size_t count) {
  if (count == 0) return 0;
  if (!dest || !src) return errno = EINVAL;
  if (size < count) return errno = ERANGE;
  std::memmove(dest, src, count);
  return 0;
}

// The cast keeps just the low byte, so the range test is what stops a value such as 0x181 from
// passing as 0x81.
int _ismbblead(unsigned int c) { return pf::isGbkLeadByte(static_cast<unsigned char>(c)) && c <= 0xFF; }
int _ismbbtrail(unsigned int c) { return pf::isGbkTrailByte(static_cast<unsigned char>(c)) && c <= 0xFF; }

unsigned char* _mbsinc(const unsigned char* current) {
  if (!current) return nullptr;
  // CharNextA stays on a terminator, as on Windows, so one is added there to step past it.
  return reinterpret_cast<unsigned char*>(CharNextA(reinterpret_cast<const char*>(current))) + (*current ? 0 : 1);
}

unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current) {
  if (!start || !current || current <= start) return nullptr;
  return reinterpret_cast<unsigned char*>(
      CharPrevA(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(current)));
}

// Counts characters rather than bytes: a double-byte character counts once, because CharNextA
// steps over both its bytes.
size_t _mbslen(const unsigned char* text) {
  if (!text) return 0;
  size_t count = 0;
  for (const char* p = reinterpret_cast<const char*>(text); *p; p = CharNextA(p)) ++count;
  return count;
}

// A linear congruential step, modulo 2^32 through unsigned wraparound, whose result is bits 16 to
// 30, giving 0 to 32767. From seed 1 the state becomes 2745024 and the first result is 41.
int pf_rand(void) {
  t_randState = t_randState * 214013u + 2531011u;
  return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void pf_srand(unsigned int seed) { t_randState = seed; }
}
