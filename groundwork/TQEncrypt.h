// Scramblers for short texts kept in the registry and INI files, and the MD5 digest.
#pragma once

#include <windows.h>

class CTQEncrypt {
 public:
  CTQEncrypt();
  ~CTQEncrypt();

  // Self-keyed XOR scrambler: a text of L UTF-16 units becomes 8 × (L rounded up to 8)
  // upper-case hexadecimal digits, each unit as a key word and a cipher word.
  static bool XorEncrypt(LPCSTR pszSourceData, LPSTR pszEncrypData, WORD wSize);
  static bool XorCrevasse(LPCSTR pszEncrypData, LPSTR pszSourceData, WORD wSize);

  // Byte substitution through two inverse tables; the output is as long as the source.
  static bool MapEncrypt(LPCSTR pszSourceData, LPSTR pszEncrypData, WORD wSize);
  static bool MapCrevasse(LPCSTR pszEncrypData, LPSTR pszSourceData, WORD wSize);

  // MD5 of the bytes of the text as 32 upper-case hexadecimal digits; the output holds 33 bytes.
  static bool MD5Encrypt(LPCSTR pszSourceData, char szMD5Result[33]);
};
