/*
 * Fills a list of forbidden words and one short code from archive entries, and overwrites a listed
 * word in a chat line. Constructing an object runs both loads, but their results are static and
 * shared by the whole process. CheckSay therefore needs no object, though it finds nothing until
 * the list has been filled.
 */
#include "BkWnd.h"

#include "ZipArchive.h"

#include <cstring>

namespace {

constexpr int kWordLimit = 1023;
constexpr int kDimensionCodeLimit = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first word of the line [begin, end), cut to limit bytes without splitting a character.
CString FirstWord(const char* begin, const char* end, int limit) {
  while (begin < end && IsBlank(*begin)) ++begin;
  const char* wordEnd = begin;
  while (wordEnd < end && !IsBlank(*wordEnd)) {
    // A lead byte takes its second byte along, so a word can end one short of the limit: with 32,
    // a two-byte character at offset 31 is left out.
    int step = IsDBCSLeadByte(static_cast<BYTE>(*wordEnd)) && wordEnd + 1 < end ? 2 : 1;
    if (wordEnd - begin + step > limit) break;
    wordEnd += step;
  }
  return CString(begin, static_cast<int>(wordEnd - begin));
}

// The first occurrence of word in text that starts on a character of the text (a match that
// begins inside a double-byte character is not the word).
char* FindOnCharacter(char* text, const char* word, size_t wordLength) {
  for (char* p = text; *p; p = CharNextA(p)) {
    if (std::strncmp(p, word, wordLength) == 0) return p;
  }
  return nullptr;
}

}  // namespace

CStringList CBkWnd::SayShieldList;
char CBkWnd::m_szDimensionCode[33] = "";

CBkWnd::CBkWnd() {
  ReadSayShield();
  ReadDimensionCode();
}

CBkWnd::~CBkWnd() {}

void CBkWnd::ReadSayShield() {
  tagArchiveData data = ReadArchiveEntry("", "shieldword.dat", "shieldword.ini");
  if (!data.pData) return;
  const char* end = data.pData.get() + data.dwSize;
  for (const char* line = data.pData.get(); line < end;) {
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', end - line));
    lineEnd = lineEnd ? lineEnd + 1 : end;
    CString word = FirstWord(line, lineEnd, kWordLimit);
    // An empty word would match any text at length 0 and end CheckSay's search with nothing
    // masked.
    if (!word.IsEmpty()) SayShieldList.AddTail(word);
    line = lineEnd;
  }
}

void CBkWnd::ReadDimensionCode() {
  tagArchiveData data = ReadArchiveEntry("", "dimensioncode.dat", "dimensioncode.ini");
  if (!data.pData) return;
  CString code = FirstWord(data.pData.get(), data.pData.get() + data.dwSize, kDimensionCodeLimit);
  if (!code.IsEmpty()) lstrcpynA(m_szDimensionCode, code, sizeof(m_szDimensionCode));
}

bool CBkWnd::CheckSay(char* text, char fill) {
  if (!text || !*text) return true;
  for (POSITION pos = SayShieldList.GetHeadPosition(); pos;) {
    const CString& word = SayShieldList.GetNext(pos);
    size_t length = static_cast<size_t>(word.GetLength());
    if (char* found = FindOnCharacter(text, word, length)) {
      // The whole word matched before the terminator, so these bytes lie inside the text and its
      // length stays the same.
      std::memset(found, static_cast<unsigned char>(fill), length);
      return true;
    }
  }
  return true;
}
