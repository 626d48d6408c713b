/*
 * Reads values of one INI file through the Windows profile functions, so SetIniFilePath has to
 * come before the reads. The readers of rectangles, sizes, points and colours fetch the value with
 * ReadNumberText and then call SwitchStringToValue repeatedly on one cursor, which moves along the
 * text. ReadEncryptString passes the stored text to CTQEncrypt and falls back to the default.
 */
#include "TQIniData.h"

#include "TQEncrypt.h"

namespace {

constexpr DWORD kScrambledReadSize = 512;
// A value cut to fit the buffer has 511 characters, so that length is refused. As scrambled texts
// come in blocks of 64 digits, the longest one accepted has 448, or 56 units.
constexpr size_t kScrambledLengthLimit = 511;

}  // namespace

CTQIniData::CTQIniData() { m_szIniFile[0] = '\0'; }

CTQIniData::~CTQIniData() {}

// Longer paths are cut to fit. Windows looks for a bare file name in its own directory, so a full
// path is needed for a file elsewhere.
void CTQIniData::SetIniFilePath(LPCSTR pszIniFile) { lstrcpynA(m_szIniFile, pszIniFile, sizeof(m_szIniFile)); }

UINT CTQIniData::ReadInt(LPCSTR pszItem, LPCSTR pszSubItem, INT nDefault) {
  // A negative default comes back as a large unsigned number until the caller casts it to INT.
  return GetPrivateProfileIntA(pszItem, pszSubItem, nDefault, m_szIniFile);
}

LPCSTR CTQIniData::ReadString(LPCSTR pszItem, LPCSTR pszSubItem, LPCSTR pszDefault, LPSTR pszString, WORD wMaxCount) {
  GetPrivateProfileStringA(pszItem, pszSubItem, pszDefault, pszString, wMaxCount, m_szIniFile);
  return pszString;
}

LPCSTR CTQIniData::ReadEncryptString(LPCSTR pszItem, LPCSTR pszSubItem, LPCSTR pszDefault, LPSTR pszString,
                                     WORD wMaxCount) {
  if (wMaxCount == 0) return pszString;
  pszString[0] = '\0';
  char scrambled[kScrambledReadSize] = "";
  GetPrivateProfileStringA(pszItem, pszSubItem, "", scrambled, sizeof(scrambled), m_szIniFile);
  size_t length = std::strlen(scrambled);
  if (length > 0 && length < kScrambledLengthLimit) CTQEncrypt::XorCrevasse(scrambled, pszString, wMaxCount);
  // An empty result takes the default whatever its cause; with a null default the string stays
  // empty.
  if (pszString[0] == '\0' && pszDefault) lstrcpynA(pszString, pszDefault, wMaxCount);
  return pszString;
}

bool CTQIniData::ReadNumberText(LPCSTR pszItem, LPCSTR pszSubItem, char (&szText)[64]) {
  szText[0] = '\0';
  GetPrivateProfileStringA(pszItem, pszSubItem, "", szText, sizeof(szText), m_szIniFile);
  return szText[0] != '\0';
}

bool CTQIniData::ReadRect(RECT& ValueRect, LPCSTR pszItem, LPCSTR pszSubItem) {
  ValueRect = {};
  char text[64];
  if (!ReadNumberText(pszItem, pszSubItem, text)) return false;
  LPCSTR cursor = text;
  // Order matters, as each call leaves the cursor behind its number. Numbers missing at the end
  // read as 0: "10,20" gives left 10, top 20, right 0 and bottom 0.
  ValueRect.left = SwitchStringToValue(cursor);
  ValueRect.top = SwitchStringToValue(cursor);
  ValueRect.right = SwitchStringToValue(cursor);
  ValueRect.bottom = SwitchStringToValue(cursor);
  return true;
}

bool CTQIniData::ReadSize(SIZE& ValueSize, LPCSTR pszItem, LPCSTR pszSubItem) {
  ValueSize = {};
  char text[64];
  if (!ReadNumberText(pszItem, pszSubItem, text)) return false;
  LPCSTR cursor = text;
  ValueSize.cx = SwitchStringToValue(cursor);
  ValueSize.cy = SwitchStringToValue(cursor);
  return true;
}

bool CTQIniData::ReadPoint(POINT& ValuePoint, LPCSTR pszItem, LPCSTR pszSubItem) {
  ValuePoint = {};
  char text[64];
  if (!ReadNumberText(pszItem, pszSubItem, text)) return false;
  LPCSTR cursor = text;
  ValuePoint.x = SwitchStringToValue(cursor);
  ValuePoint.y = SwitchStringToValue(cursor);
  return true;
}

bool CTQIniData::ReadColor(COLORREF& ValueColor, LPCSTR pszItem, LPCSTR pszSubItem) {
  ValueColor = 0;
  char text[64];
  if (!ReadNumberText(pszItem, pszSubItem, text)) return false;
  LPCSTR cursor = text;
  // Separate statements fix the reading order. Each number keeps its low 8 bits, so 256 counts as
  // 0, and "255,128,0" gives 0x00FF8000.
  DWORD first = static_cast<DWORD>(SwitchStringToValue(cursor)) & 0xFF;
  DWORD second = static_cast<DWORD>(SwitchStringToValue(cursor)) & 0xFF;
  DWORD third = static_cast<DWORD>(SwitchStringToValue(cursor)) & 0xFF;
  ValueColor = first << 16 | second << 8 | third;
  return true;
}

LONG CTQIniData::SwitchStringToValue(LPCSTR& pszString) {
  auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  while (*pszString != '\0' && static_cast<BYTE>(*pszString) < 0x80 && !isDigit(*pszString)) ++pszString;
  // A byte of 0x80 or above is not skipped, so further calls on this cursor return 0 too. A minus
  // sign is skipped like other separators: "-5" reads as 5.
  if (!isDigit(*pszString)) return 0;
  DWORD value = 0;  // unsigned, so a long run of digits wraps instead of overflowing
  while (isDigit(*pszString)) value = value * 10 + static_cast<DWORD>(*pszString++ - '0');
  return static_cast<LONG>(value);
}
