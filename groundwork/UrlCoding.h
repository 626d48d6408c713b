// Conversions between the ANSI code page (GBK), UTF-16 and UTF-8, and URL escaping.
#pragma once

#include <windows.h>

#include <string>

class UrlCoding {
 public:
  // Percent-escapes the ANSI bytes as they are.
  static std::string UrlGB2312(const char* pszText);
  // Converts the ANSI text to UTF-8, then escapes the UTF-8 bytes.
  static std::string UrlUTF8(const char* pszText);
  static std::string UrlGB2312Decode(const std::string& strText);
  // Unescapes, then converts the UTF-8 result to ANSI.
  static std::string UrlUTF8Decode(const std::string& strText);

  static void GB2312ToUTF_8(std::string& strOut, const char* pszText, int nLength);
  static void UTF_8ToGB2312(std::string& strOut, const char* pszText, int nLength);

  static void StringToWstring(std::wstring& strOut, const std::string& strText);
  static void WStringToString(std::string& strOut, const std::wstring& strText);
  // Through the ANSI code page, terminator included; the output must hold the whole text.
  static void CharToWChar(const char* pszText, wchar_t* pszOut);
  // Through the ANSI code page without a terminator; callers pass a zero-filled buffer that
  // holds the whole text.
  static void WCharToChar(char* pszOut, const wchar_t* pszText);

 private:
  static void Gb2312ToUnicode(WCHAR* pOut, const char* pszGbChar);
  // Writes at most two bytes and returns how many.
  static int UnicodeToGB2312(char* pOut, WCHAR wUnit);
  // Decodes a sequence of two or three bytes.
  static void UTF_8ToUnicode(WCHAR* pOut, const char* pszText, int nBytes);
  // Writes two bytes for a unit below 0x800, three otherwise, and returns how many.
  static int UnicodeToUTF_8(char* pOut, WCHAR wUnit);
  static BYTE CharToInt(char ch);
  static char StrToBin(const char* pszTwoDigits);
};
