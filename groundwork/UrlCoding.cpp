/*
 * Turns text between character encodings and into and out of URL form. Escaping works on bytes, so
 * the GB2312 and UTF-8 variants share Escape and UrlGB2312Decode and differ only in a conversion
 * before or after. That conversion walks the text character by character through UTF-16 units, and
 * what fails to convert becomes a question mark. The functions keep no state between calls.
 */
#include "UrlCoding.h"

#include "HexDigit.h"

#include <cctype>
#include <cwchar>
#include <vector>

namespace {

char HexDigit(int value) { return "0123456789ABCDEF"[value & 0x0F]; }

// The character at an index, or the terminator past the end of the text.
char CharAt(const std::string& text, size_t index) { return index < text.size() ? text[index] : '\0'; }

// Only ASCII letters and digits pass unchanged, so '-' becomes "%2D" and byte 0xD6 becomes "%D6".
// ASCII white space of any kind becomes '+', so a tab or line break decodes as a plain space.
std::string Escape(const std::string& bytes) {
  std::string escaped;
  escaped.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    // The unsigned value is needed because isalnum and isspace accept no negative character.
    BYTE byte = static_cast<BYTE>(ch);
    if (byte < 0x80 && std::isalnum(byte)) {
      escaped += ch;
    } else if (byte < 0x80 && std::isspace(byte)) {
      escaped += '+';
    } else {
      escaped += '%';
      escaped += HexDigit(byte >> 4);
      escaped += HexDigit(byte);
    }
  }
  return escaped;
}

}  // namespace

std::string UrlCoding::UrlGB2312(const char* pszText) { return Escape(pszText ? pszText : ""); }

std::string UrlCoding::UrlUTF8(const char* pszText) {
  std::string utf8;
  const char* text = pszText ? pszText : "";
  GB2312ToUTF_8(utf8, text, static_cast<int>(std::strlen(text)));
  return Escape(utf8);
}

std::string UrlCoding::UrlGB2312Decode(const std::string& strText) {
  std::string decoded;
  decoded.reserve(strText.size());
  for (size_t i = 0; i < strText.size(); ++i) {
    if (strText[i] == '%') {
      // CharAt supplies terminators when the text ends inside an escape, so nothing past it is
      // read.
      char digits[2] = {CharAt(strText, i + 1), CharAt(strText, i + 2)};
      decoded += StrToBin(digits);
      // With the loop's own step this passes the percent sign and both digits.
      i += 2;
    } else if (strText[i] == '+') {
      decoded += ' ';
    } else {
      decoded += strText[i];
    }
  }
  return decoded;
}

std::string UrlCoding::UrlUTF8Decode(const std::string& strText) {
  std::string utf8 = UrlGB2312Decode(strText);
  std::string ansi;
  UTF_8ToGB2312(ansi, utf8.data(), static_cast<int>(utf8.size()));
  return ansi;
}

// ASCII bytes are copied; any other byte is taken with its successor as one pair. In code page GBK
// the bytes D6 D0 become the unit 0x4E2D and then E4 B8 AD, two bytes growing to three, hence the
// reserved 3/2.
void UrlCoding::GB2312ToUTF_8(std::string& strOut, const char* pszText, int nLength) {
  strOut.clear();
  if (!pszText || nLength <= 0) return;
  strOut.reserve(static_cast<size_t>(nLength) * 3 / 2 + 1);
  for (int i = 0; i < nLength;) {
    if (static_cast<BYTE>(pszText[i]) < 0x80) {
      strOut += pszText[i++];
      continue;
    }
    if (i + 1 >= nLength) break;  // a lead byte without its trail byte ends the text
    WCHAR unit = 0;
    Gb2312ToUnicode(&unit, pszText + i);
    char utf8[3];
    strOut.append(utf8, UnicodeToUTF_8(utf8, unit));
    i += 2;
  }
}

void UrlCoding::UTF_8ToGB2312(std::string& strOut, const char* pszText, int nLength) {
  strOut.clear();
  if (!pszText || nLength <= 0) return;
  strOut.reserve(static_cast<size_t>(nLength) + nLength / 4 + 2);
  for (int i = 0; i < nLength;) {
    BYTE lead = static_cast<BYTE>(pszText[i]);
    // The lead byte tells the length of the sequence; 0 marks a continuation byte (0x80 to 0xBF)
    // with no lead before it.
    int sequence = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (sequence == 1) {
      strOut += pszText[i++];
      continue;
    }
    // A stray continuation byte, a four-byte sequence or one cut by the end of the text
    // stands for one unknown character.
    if (sequence == 0 || sequence == 4 || i + sequence > nLength) {
      strOut += '?';
      // A stray byte is skipped alone, the others by their nominal length, which may pass nLength
      // and so end the loop.
      i += sequence == 0 ? 1 : sequence;
      continue;
    }
    WCHAR unit = 0;
    UTF_8ToUnicode(&unit, pszText + i, sequence);
    char ansi[2];
    strOut.append(ansi, UnicodeToGB2312(ansi, unit));
    i += sequence;
  }
}

// The API treats a length of 0 as an error, hence the early return. The first call measures and
// the second converts; as the length is explicit, no terminator is counted.
void UrlCoding::StringToWstring(std::wstring& strOut, const std::string& strText) {
  strOut.clear();
  if (strText.empty()) return;
  int units = MultiByteToWideChar(CP_ACP, 0, strText.data(), static_cast<int>(strText.size()), nullptr, 0);
  if (units <= 0) return;
  strOut.resize(units);
  units = MultiByteToWideChar(CP_ACP, 0, strText.data(), static_cast<int>(strText.size()), strOut.data(), units);
  strOut.resize(units > 0 ? units : 0);
}

void UrlCoding::WStringToString(std::string& strOut, const std::wstring& strText) {
  strOut.clear();
  if (strText.empty()) return;
  int bytes = WideCharToMultiByte(CP_OEMCP, 0, strText.data(), static_cast<int>(strText.size()), nullptr, 0,
                                  nullptr, nullptr);
  if (bytes <= 0) return;
  strOut.resize(bytes);
  bytes = WideCharToMultiByte(CP_OEMCP, 0, strText.data(), static_cast<int>(strText.size()), strOut.data(), bytes,
                              nullptr, nullptr);
  strOut.resize(bytes > 0 ? bytes : 0);
}

void UrlCoding::CharToWChar(const char* pszText, wchar_t* pszOut) {
  // Length -1 includes the terminator in the count, so the second call writes it too.
  int units = MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
  if (units <= 0) {
    pszOut[0] = L'\0';
    return;
  }
  MultiByteToWideChar(CP_ACP, 0, pszText, -1, pszOut, units);
}

void UrlCoding::WCharToChar(char* pszOut, const wchar_t* pszText) {
  int length = static_cast<int>(std::wcslen(pszText));
  if (length == 0) return;
  int bytes = WideCharToMultiByte(CP_ACP, 0, pszText, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return;
  WideCharToMultiByte(CP_ACP, 0, pszText, length, pszOut, bytes, nullptr, nullptr);
}

void UrlCoding::Gb2312ToUnicode(WCHAR* pOut, const char* pszGbChar) {
  // With room for one unit, a pair that converts to two units fails as well.
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pszGbChar, 2, pOut, 1) != 1) *pOut = L'?';
}

int UrlCoding::UnicodeToGB2312(char* pOut, WCHAR wUnit) {
  // Larger than the two bytes the caller offers, so a longer result can be seen and refused before
  // it is copied.
  char converted[8];
  int bytes = WideCharToMultiByte(CP_ACP, 0, &wUnit, 1, converted, sizeof(converted), nullptr, nullptr);
  if (bytes <= 0 || bytes > 2) {
    pOut[0] = '?';
    return 1;
  }
  std::memcpy(pOut, converted, bytes);
  return bytes;
}

void UrlCoding::UTF_8ToUnicode(WCHAR* pOut, const char* pszText, int nBytes) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(pszText);
  if (nBytes == 2) {
    *pOut = static_cast<WCHAR>(((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F));
  } else {
    *pOut = static_cast<WCHAR>(((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
  }
}

int UrlCoding::UnicodeToUTF_8(char* pOut, WCHAR wUnit) {
  DWORD unit = static_cast<DWORD>(wUnit) & 0xFFFF;
  // Eleven bits fit into two bytes; above that the unit is split 4-6-6, so 0x4E2D gives 0x4, 0x38
  // and 0x2D, written as E4 B8 AD.
  if (unit < 0x800) {
    pOut[0] = static_cast<char>(0xC0 | (unit >> 6));
    pOut[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return 2;
  }
  pOut[0] = static_cast<char>(0xE0 | (unit >> 12));
  pOut[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  pOut[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return 3;
}

BYTE UrlCoding::CharToInt(char ch) {
  const int nValue = HexDigitValue(ch);
  return nValue < 0 ? 255 : static_cast<BYTE>(nValue);
}

char UrlCoding::StrToBin(const char* pszTwoDigits) {
  BYTE high = CharToInt(pszTwoDigits[0]);
  BYTE low = CharToInt(pszTwoDigits[1]);
  // "D6" gives 13 and 6, so the byte is 13 * 16 + 6 = 0xD6.
  return static_cast<char>((high << 4) | low);
}
