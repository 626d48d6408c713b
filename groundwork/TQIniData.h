// A reader of one INI file, with scrambled strings and numbers written as text.
#pragma once

#include <windows.h>

class CTQIniData {
 public:
  CTQIniData();
  ~CTQIniData();

  void SetIniFilePath(LPCSTR pszIniFile);
  LPCSTR GetIniFilePath() const { return m_szIniFile; }

  UINT ReadInt(LPCSTR pszItem, LPCSTR pszSubItem, INT nDefault);
  LPCSTR ReadString(LPCSTR pszItem, LPCSTR pszSubItem, LPCSTR pszDefault, LPSTR pszString, WORD wMaxCount);
  // The unscrambled value, or the default when it is missing or not in scrambled form.
  LPCSTR ReadEncryptString(LPCSTR pszItem, LPCSTR pszSubItem, LPCSTR pszDefault, LPSTR pszString, WORD wMaxCount);

  // Numbers separated by any non-digit ASCII characters; false when the value is empty.
  bool ReadRect(RECT& ValueRect, LPCSTR pszItem, LPCSTR pszSubItem);
  bool ReadSize(SIZE& ValueSize, LPCSTR pszItem, LPCSTR pszSubItem);
  bool ReadPoint(POINT& ValuePoint, LPCSTR pszItem, LPCSTR pszSubItem);
  // Three numbers, the first in bits 16-23, the third in bits 0-7.
  bool ReadColor(COLORREF& ValueColor, LPCSTR pszItem, LPCSTR pszSubItem);

 protected:
  // The next number from the cursor; 0, with the cursor left in place, when a byte of 0x80 or
  // above or the end comes first.
  LONG SwitchStringToValue(LPCSTR& pszString);

 private:
  // The value as text, at most 63 characters; false when it is empty.
  bool ReadNumberText(LPCSTR pszItem, LPCSTR pszSubItem, char (&szText)[64]);

  char m_szIniFile[MAX_PATH];
};
