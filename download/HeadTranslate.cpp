/*
 * Splits a response head into lines in one pass and keeps the entity tag, the length and whether
 * the body is chunked. These are stored as values, while GetLineString walks the caller's bytes
 * again, so those must stay valid and unchanged for as long as lines are asked for.
 */
#include "HeadTranslate.h"

#include <cstring>

namespace {

constexpr char kEntityTagPrefix[] = "ETag: \"";
constexpr char kContentLengthPrefix[] = "Content-Length: ";
constexpr char kTransferEncodingName[] = "Transfer-Encoding:";

bool StartsWith(const char* pszLine, WORD wLength, const char* pszPrefix, size_t cchPrefix) {
  // The length is tested first so that memcmp stays inside the line.
  return wLength >= cchPrefix && std::memcmp(pszLine, pszPrefix, cchPrefix) == 0;
}

// Folds ASCII letters only, so the result does not depend on the locale.
char LowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool StartsWithNoCase(const char* pszLine, WORD wLength, const char* pszPrefix, size_t cchPrefix) {
  if (wLength < cchPrefix) return false;
  for (size_t i = 0; i < cchPrefix; ++i) {
    if (LowerAscii(pszLine[i]) != LowerAscii(pszPrefix[i])) return false;
  }
  return true;
}

// Finds the word anywhere in the value: "gzip, chunked" matches at offset 6.
bool ContainsNoCase(const char* pszText, size_t cchText, const char* pszWord) {
  size_t cchWord = std::strlen(pszWord);
  for (size_t i = 0; i + cchWord <= cchText; ++i) {
    if (StartsWithNoCase(pszText + i, static_cast<WORD>(cchText - i), pszWord, cchWord)) return true;
  }
  return false;
}

// The decimal number at the start, saturated at the largest DWORD.
DWORD ReadDecimal(const char* pszDigits, size_t cchDigits) {
  unsigned long long ullValue = 0;
  for (size_t i = 0; i < cchDigits && pszDigits[i] >= '0' && pszDigits[i] <= '9'; ++i) {
    ullValue = ullValue * 10 + static_cast<unsigned>(pszDigits[i] - '0');
    // Testing after every digit keeps the 64-bit value from overflowing: 4294967296 returns
    // 0xFFFFFFFF. Text without a leading digit gives 0.
    if (ullValue > 0xFFFFFFFFull) return 0xFFFFFFFF;
  }
  return static_cast<DWORD>(ullValue);
}

// Where the line starting at nOffset ends (the CR of its CR LF), or the head's end. Offsets
// run past a WORD once the last line's CR LF is stepped over.
size_t LineEnd(const BYTE* pcbHead, size_t nHeadSize, size_t nOffset) {
  for (size_t i = nOffset; i + 1 < nHeadSize; ++i) {
    if (pcbHead[i] == '\r' && pcbHead[i + 1] == '\n') return i;
  }
  return nHeadSize;
}

}  // namespace

CHeadTranslate::CHeadTranslate() { CleanData(); }

CHeadTranslate::~CHeadTranslate() = default;

void CHeadTranslate::CleanData() {
  m_wHeadSize = 0;
  m_pcbHeadData = nullptr;
  m_dwTotalFileSize = 0;
  m_szFileEntityTag[0] = '\0';
  m_bTotalFileSize = false;
  m_bChunkedBody = false;
}

void CHeadTranslate::SetHeadData(BYTE* pcbHeadData, WORD wHeadSize) {
  // Without this, a head lacking a field would keep the value from the head before it.
  CleanData();
  m_pcbHeadData = pcbHeadData;
  m_wHeadSize = wHeadSize;
  size_t nOffset = 0;
  while (nOffset < m_wHeadSize) {
    size_t nEnd = LineEnd(m_pcbHeadData, m_wHeadSize, nOffset);
    TranslateLine(reinterpret_cast<const char*>(m_pcbHeadData + nOffset), static_cast<WORD>(nEnd - nOffset));
    // Steps over CR LF. For "A", CR LF, CR LF the lines start at 0 and 3, the second is empty and
    // matches no field, and offset 5 ends the loop.
    nOffset = nEnd + 2;
  }
}

void CHeadTranslate::TranslateLine(const char* pszLine, WORD wLength) {
  constexpr size_t cchTag = sizeof(kEntityTagPrefix) - 1;
  constexpr size_t cchLength = sizeof(kContentLengthPrefix) - 1;
  constexpr size_t cchEncoding = sizeof(kTransferEncodingName) - 1;
  if (wLength > cchTag && StartsWith(pszLine, wLength, kEntityTagPrefix, cchTag)) {
    // ETag: "abc" has 11 characters: 11 - 7 - 1 leaves 3. The length test above keeps this from
    // going below zero.
    size_t cchValue = wLength - cchTag - 1;  // without the closing quote
    // Longer tags are cut to 31 characters.
    if (cchValue > sizeof(m_szFileEntityTag) - 1) cchValue = sizeof(m_szFileEntityTag) - 1;
    std::memcpy(m_szFileEntityTag, pszLine + cchTag, cchValue);
    m_szFileEntityTag[cchValue] = '\0';
  } else if (wLength > cchLength && StartsWith(pszLine, wLength, kContentLengthPrefix, cchLength)) {
    m_dwTotalFileSize = ReadDecimal(pszLine + cchLength, wLength - cchLength);
    m_bTotalFileSize = true;
  } else if (StartsWithNoCase(pszLine, wLength, kTransferEncodingName, cchEncoding)) {
    // The name is matched without a blank after the colon, so the spacing before the value does
    // not matter.
    m_bChunkedBody = ContainsNoCase(pszLine + cchEncoding, wLength - cchEncoding, "chunked");
  }
}

// Lines are found by scanning from the start each time. The result 0 also stands for an empty
// line, not just a missing one.
WORD CHeadTranslate::GetLineString(WORD wIndex, char* pszDst, WORD wDstSize) const {
  pszDst[0] = '\0';
  size_t nOffset = 0;
  for (size_t nLine = 0; nOffset < m_wHeadSize; ++nLine) {
    size_t nEnd = LineEnd(m_pcbHeadData, m_wHeadSize, nOffset);
    if (nLine == wIndex) {
      WORD wLength = static_cast<WORD>(nEnd - nOffset);
      // The terminator goes at pszDst[wDstSize] when a line is cut.
      if (wLength > wDstSize) wLength = wDstSize;
      std::memcpy(pszDst, m_pcbHeadData + nOffset, wLength);
      pszDst[wLength] = '\0';
      return wLength;
    }
    nOffset = nEnd + 2;
  }
  return 0;
}
