// Double-byte stepping and the lstr* family.
#include "pf/text.h"
#include "win/text.h"

#include <cstring>

namespace {

int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

namespace pf {

// Only A to Z change, 'A' (65) becoming 97. The unsigned result keeps bytes above 0x7F positive,
// so they sort after ASCII whether or not char is signed.
unsigned char foldAsciiCase(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

int compareNoCase(const char* a, const char* b) {
  while (true) {
    int diff = foldAsciiCase(*a) - foldAsciiCase(*b);
    if (diff || !*a) return sign(diff);
    // Folding leaves lead bytes alone, so b stands on the same lead byte here. If a ends right
    // after it, the single step below lands on the terminator instead of passing it.
    if (isGbkLeadByte(static_cast<unsigned char>(*a)) && a[1]) {
      // The trail byte of a double-byte character is compared as it stands.
      diff = static_cast<unsigned char>(a[1]) - static_cast<unsigned char>(b[1]);
      if (diff || !b[1]) return sign(diff);
      a += 2;
      b += 2;
    } else {
      ++a;
      ++b;
    }
  }
}

}  // namespace pf

extern "C" {

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
  if (!lpsz || !*lpsz) return const_cast<LPSTR>(lpsz);
  return const_cast<LPSTR>(lpsz + (pf::isGbkLeadByte(static_cast<unsigned char>(*lpsz)) && lpsz[1] ? 2 : 1));
}

LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
  // A byte alone cannot tell whether it is a trail byte: walk from the start.
  LPCSTR previous = lpszStart;
  // With "a" plus one double-byte character and lpszCurrent at start + 3, p stops at 0, 1 and 3,
  // so the result is start + 1.
  for (LPCSTR p = lpszStart; p < lpszCurrent && *p;) {
    previous = p;
    p = CharNextA(p);
  }
  return const_cast<LPSTR>(previous);
}

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  return std::strcpy(lpString1, lpString2);
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  if (!lpString1 || !lpString2) return nullptr;
  // Nothing is written in this case, not even a terminator.
  if (iMaxLength <= 0) return lpString1;
  // iMaxLength counts the terminator: with 4, "abcdef" becomes "abc".
  size_t length = strnlen(lpString2, static_cast<size_t>(iMaxLength) - 1);
  std::memmove(lpString1, lpString2, length);
  lpString1[length] = '\0';
  return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  return std::strcat(lpString1, lpString2);
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  const char* a = lpString1 ? lpString1 : "";
  const char* b = lpString2 ? lpString2 : "";
  int folded = pf::compareNoCase(a, b);
  if (folded) return folded;
  // Strings equal after folding have the same length and differ at most in ASCII case, so "a"
  // against "A" gives -1.
  for (; *a; ++a, ++b) {
    if (*a != *b) return *a >= 'a' && *a <= 'z' ? -1 : 1;  // lower case first
  }
  return 0;
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  return pf::compareNoCase(lpString1 ? lpString1 : "", lpString2 ? lpString2 : "");
}
}
