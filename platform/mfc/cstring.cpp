/*
 * Implements a byte string for GBK text on top of std::string. Searching, trimming and case
 * changes walk forward character by character through eachChar, because the second byte of a
 * double-byte character can look like an ASCII letter or backslash; positions and lengths are
 * nevertheless counted in bytes. Wide text is converted on the way in. Small pointer values count
 * as string resource numbers and are resolved by the loader given to setStringResourceLoader,
 * which has to be installed before such strings are built.
 */
#include "mfc/cstring.h"

#include "pf/text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

namespace pf {
namespace {

std::atomic<StringResourceLoader> g_stringLoader{nullptr};

// The Win32 convention for resource numbers: a pointer below 0x10000 is no address but an ID, so
// the value 5 means string 5. Null is excluded and stands for no text.
bool isResourceNumber(LPCSTR text) { return text && reinterpret_cast<uintptr_t>(text) < 0x10000; }

// Calls `visit(position, length)` for each character of `text`; stops when it returns true.
template <class Visit>
void eachChar(const std::string& text, size_t from, Visit visit) {
  // The bounds are taken once, so a visitor may overwrite bytes in place but must not change the
  // length of the text.
  const char* begin = text.data();
  const char* end = begin + text.size();
  // A start past the end visits nothing. The start has to be the first byte of a character, or the
  // walk pairs the bytes wrongly.
  for (const char* p = begin + std::min(from, text.size()); p < end;) {
    size_t length = gbkCharLength(p, end);
    if (visit(static_cast<size_t>(p - begin), length)) return;
    p += length;
  }
}

// Whether the character `ch` (1 or 2 bytes) is one of the characters of `set`.
bool setHolds(const char* set, const char* ch, size_t length) {
  if (!set) return false;
  const char* end = set + std::strlen(set);
  // The set is walked by characters too, so half of a double-byte character in it does not match a
  // single byte.
  for (const char* p = set; p < end;) {
    size_t step = gbkCharLength(p, end);
    if (step == length && std::memcmp(p, ch, length) == 0) return true;
    p += step;
  }
  return false;
}

bool isTrimSpace(const char* ch, size_t length, const void*) {
  // strchr also finds the terminator of its list, so a null byte must be excluded separately or it
  // would count as space.
  return length == 1 && std::strchr(" \t\n\v\f\r", *ch) && *ch;
}
bool isChar(const char* ch, size_t length, const void* target) {
  return length == 1 && *ch == *static_cast<const char*>(target);
}
bool isInSet(const char* ch, size_t length, const void* set) {
  return setHolds(static_cast<const char*>(set), ch, length);
}

// Turns a caller's signed number into a usable offset or count: with a limit of 10, -3 gives 0 and
// 15 gives 10.
size_t clampCount(int value, size_t limit) {
  return value < 0 ? 0 : std::min(static_cast<size_t>(value), limit);
}

}  // namespace

void setStringResourceLoader(StringResourceLoader loader) { g_stringLoader = loader; }

}  // namespace pf

CString::CString(LPCSTR text) {
  if (pf::isResourceNumber(text)) {
    // If the resource cannot be loaded, the new string just stays empty.
    LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
  } else if (text) {
    m_text = text;
  }
}

CString::CString(LPCWSTR text) {
  if (text) m_text = pf::wideToAnsi(text, std::wcslen(text));
}

CString::CString(LPCSTR text, int length) {
  // Copies exactly this many bytes, embedded nulls included, so the caller must have them all;
  // SetString, by contrast, stops at the first null.
  if (text && length > 0) m_text.assign(text, length);
}

CString::CString(LPCWSTR text, int length) {
  if (text && length > 0) m_text = pf::wideToAnsi(text, length);
}

CString::CString(char ch, int repeat) {
  if (repeat > 0) m_text.assign(repeat, ch);
}

CString::CString(wchar_t ch, int repeat) {
  if (repeat <= 0) return;
  // One wide character may become two bytes, so the converted piece is repeated and the length can
  // be twice the repeat count.
  std::string one = pf::wideToAnsi(&ch, 1);
  for (int i = 0; i < repeat; ++i) m_text += one;
}

// Null empties the string, but a resource number that cannot be loaded leaves the old text in
// place.
CString& CString::operator=(LPCSTR text) {
  if (pf::isResourceNumber(text)) {
    LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
  } else {
    m_text = text ? text : "";
  }
  return *this;
}

CString& CString::operator=(LPCWSTR text) { return *this = CString(text); }
CString& CString::operator=(char ch) {
  m_text.assign(1, ch);
  return *this;
}
CString& CString::operator=(wchar_t ch) { return *this = CString(ch); }

CString& CString::operator+=(const CString& text) {
  m_text += text.m_text;
  return *this;
}
CString& CString::operator+=(LPCSTR text) {
  // Null adds nothing. Resource numbers are not recognised here, unlike in assignment, so the
  // pointer must be a real one.
  if (text) m_text += text;
  return *this;
}
CString& CString::operator+=(LPCWSTR text) { return *this += CString(text); }
CString& CString::operator+=(char ch) {
  m_text += ch;
  return *this;
}
CString& CString::operator+=(wchar_t ch) { return *this += CString(ch); }

// Works on bytes, so it can return half of a double-byte character; an index outside the text
// gives a null byte.
char CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_text[index] : '\0';
}

void CString::SetAt(int index, char ch) {
  if (index >= 0 && index < GetLength()) m_text[index] = ch;
}

LPSTR CString::GetBuffer() { return m_text.data(); }

LPSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) {
    // The caller may write up to minLength bytes; keep the text readable up to its terminator.
    size_t length = m_text.size();
    // GetLength reports minLength from here until ReleaseBuffer. For "abc", GetBuffer(10) makes
    // the length 10, and ReleaseBuffer with a negative length brings it back to 3 if nothing was
    // written.
    m_text.resize(minLength, '\0');
    m_text[length] = '\0';
  }
  return m_text.data();
}

LPSTR CString::GetBufferSetLength(int length) {
  m_text.resize(length > 0 ? length : 0, '\0');
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative length means up to the first null, searched only within the buffer. A given length
  // can shorten the text but not extend it.
  size_t length = newLength < 0 ? strnlen(m_text.data(), m_text.size()) : std::min<size_t>(newLength, m_text.size());
  m_text.resize(length);
}

void CString::Append(LPCSTR text, int length) {
  // Takes at most `length` bytes and stops earlier at a null, so a length larger than the text is
  // harmless.
  if (text && length > 0) m_text.append(text, strnlen(text, length));
}

void CString::SetString(LPCSTR text, int length) {
  if (!text || length <= 0) {
    m_text.clear();
    return;
  }
  m_text.assign(text, strnlen(text, length));
}

// Null compares like an empty string.
int CString::Compare(LPCSTR text) const { return std::strcmp(m_text.c_str(), text ? text : ""); }
int CString::CompareNoCase(LPCSTR text) const { return pf::compareNoCase(m_text.c_str(), text ? text : ""); }
// The program runs in the "C" locale, where collation is byte order.
int CString::Collate(LPCSTR text) const { return Compare(text); }
int CString::CollateNoCase(LPCSTR text) const { return CompareNoCase(text); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// Both values are clamped: for "abcdef", Mid(4, 10) starts at 4, has 2 bytes left and gives "ef".
// A negative start counts as 0 without shortening the count.
CString CString::Mid(int first, int count) const {
  size_t from = pf::clampCount(first, m_text.size());
  size_t length = pf::clampCount(count, m_text.size() - from);
  return CString(m_text.data() + from, static_cast<int>(length));
}

CString CString::Left(int count) const { return Mid(0, count); }

// Counts bytes from the end, so the cut can fall inside a double-byte character.
CString CString::Right(int count) const {
  size_t length = pf::clampCount(count, m_text.size());
  return CString(m_text.data() + m_text.size() - length, static_cast<int>(length));
}

// Keeps the leading characters that are in the set; the walk stops at the first that is not. A
// null set gives an empty string.
CString CString::SpanIncluding(LPCSTR charSet) const {
  size_t end = 0;
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    if (!pf::setHolds(charSet, m_text.data() + at, length)) return true;
    end = at + length;
    return false;
  });
  return Left(static_cast<int>(end));
}

CString CString::SpanExcluding(LPCSTR charSet) const {
  // Stays at the full length when no character of the set occurs, so the whole text is returned.
  size_t end = m_text.size();
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    if (!pf::setHolds(charSet, m_text.data() + at, length)) return false;
    end = at;
    return true;
  });
  return Left(static_cast<int>(end));
}

CString& CString::MakeUpper() {
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    // Only single-byte letters change: the second byte of a double-byte character can lie between
    // 'a' and 'z', and altering it would make a different character.
    if (length == 1 && m_text[at] >= 'a' && m_text[at] <= 'z') m_text[at] = static_cast<char>(m_text[at] - 'a' + 'A');
    return false;
  });
  return *this;
}

CString& CString::MakeLower() {
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    if (length == 1) m_text[at] = static_cast<char>(pf::foldAsciiCase(m_text[at]));
    return false;
  });
  return *this;
}

CString& CString::MakeReverse() {
  // Characters change places; the two bytes of a double-byte character keep their order.
  std::string reversed;
  reversed.reserve(m_text.size());
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    // Each character is put in front of those already collected, as one piece of one or two bytes.
    reversed.insert(0, m_text, at, length);
    return false;
  });
  m_text.swap(reversed);
  return *this;
}

int CString::Replace(char oldChar, char newChar) {
  int count = 0;
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    if (length == 1 && m_text[at] == oldChar) {
      m_text[at] = newChar;
      ++count;
    }
    return false;
  });
  return count;
}

// Returns the number of replacements. Matches start only at character boundaries and do not
// overlap: replacing "aa" by "b" in "aaa" gives "ba" and 1. An empty search text replaces nothing.
int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  if (!oldText || !*oldText) return 0;
  std::string replacement = newText ? newText : "";
  size_t oldLength = std::strlen(oldText);
  std::string result;
  int count = 0;
  // End of the part of m_text already dealt with; positions before it belong to the last match and
  // are skipped.
  size_t copied = 0;
  pf::eachChar(m_text, 0, [&](size_t at, size_t) {
    if (at < copied) return false;
    if (m_text.compare(at, oldLength, oldText) == 0) {
      result.append(m_text, copied, at - copied);
      result += replacement;
      copied = at + oldLength;
      ++count;
    }
    return false;
  });
  if (count == 0) return 0;
  // The text after the last match still has to be carried over.
  result.append(m_text, copied, std::string::npos);
  m_text.swap(result);
  return count;
}

int CString::Remove(char ch) {
  std::string kept;
  int count = 0;
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    // A double-byte character is kept whole even if its second byte equals ch.
    if (length == 1 && m_text[at] == ch) ++count;
    else kept.append(m_text, at, length);
    return false;
  });
  m_text.swap(kept);
  return count;
}

int CString::Insert(int index, char ch) {
  // An index past the end appends and a negative one inserts at the front.
  m_text.insert(pf::clampCount(index, m_text.size()), 1, ch);
  return GetLength();
}

int CString::Insert(int index, LPCSTR text) {
  if (text) m_text.insert(pf::clampCount(index, m_text.size()), text);
  return GetLength();
}

// Returns the new length. For "abcdef", Delete(4, 9) removes the 2 bytes that are left and returns
// 4; a negative count removes nothing.
int CString::Delete(int index, int count) {
  size_t from = pf::clampCount(index, m_text.size());
  m_text.erase(from, pf::clampCount(count, m_text.size() - from));
  return GetLength();
}

CString& CString::trimLeftWhere(bool (*test)(const char*, size_t, const void*), const void* context) {
  // Stays at the end when every character passes the test, so that such a text becomes empty.
  size_t start = m_text.size();
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    if (test(m_text.data() + at, length, context)) return false;
    start = at;
    return true;
  });
  m_text.erase(0, start);
  return *this;
}

CString& CString::trimRightWhere(bool (*test)(const char*, size_t, const void*), const void* context) {
  // Walk forward: only a forward walk knows where double-byte characters start.
  size_t end = 0;
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    // Moves behind each character that must stay, so the last one decides: "a b " ends at 3, and
    // the inner space survives.
    if (!test(m_text.data() + at, length, context)) end = at + length;
    return false;
  });
  m_text.resize(end);
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(LPCSTR targets) { return TrimRight(targets).TrimLeft(targets); }
CString& CString::TrimLeft() { return trimLeftWhere(pf::isTrimSpace, nullptr); }
// The address of the parameter is enough, as the test uses it only during this call.
CString& CString::TrimLeft(char target) { return trimLeftWhere(pf::isChar, &target); }
CString& CString::TrimLeft(LPCSTR targets) { return trimLeftWhere(pf::isInSet, targets); }
CString& CString::TrimRight() { return trimRightWhere(pf::isTrimSpace, nullptr); }
CString& CString::TrimRight(char target) { return trimRightWhere(pf::isChar, &target); }
CString& CString::TrimRight(LPCSTR targets) { return trimRightWhere(pf::isInSet, targets); }

// `start` is a byte position and should be the first byte of a character; the end of the text
// already counts as out of range.
int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  int found = -1;
  pf::eachChar(m_text, start, [&](size_t at, size_t length) {
    if (length == 1 && m_text[at] == ch) found = static_cast<int>(at);
    return found >= 0;
  });
  return found;
}

// Unlike the search for a single character, `start` may equal the length, and an empty search text
// is found right at `start`.
int CString::Find(LPCSTR text, int start) const {
  if (!text || start < 0 || start > GetLength()) return -1;
  size_t textLength = std::strlen(text);
  int found = -1;
  if (textLength == 0) return start;
  pf::eachChar(m_text, start, [&](size_t at, size_t) {
    if (m_text.compare(at, textLength, text) == 0) found = static_cast<int>(at);
    return found >= 0;
  });
  return found;
}

int CString::ReverseFind(char ch) const {
  int found = -1;
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    // The walk goes on to the end, so the last match overwrites earlier ones; walking backwards
    // could mistake a second byte for ch.
    if (length == 1 && m_text[at] == ch) found = static_cast<int>(at);
    return false;
  });
  return found;
}

int CString::FindOneOf(LPCSTR charSet) const {
  int found = -1;
  pf::eachChar(m_text, 0, [&](size_t at, size_t length) {
    if (pf::setHolds(charSet, m_text.data() + at, length)) found = static_cast<int>(at);
    return found >= 0;
  });
  return found;
}

// Call again with the same `start` until it becomes -1. For "a,,b" with "," the first call gives
// "a" and sets start to 2; the second skips a comma, gives "b" and sets start to 5. The third
// finds start beyond the text and returns empty with -1.
CString CString::Tokenize(LPCSTR tokens, int& start) const {
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  if (!tokens || !*tokens) {
    // No delimiters: the rest is one token, and the next call ends the walk.
    CString rest = Mid(start);
    start = GetLength();
    return rest;
  }
  CString tail = Mid(start);
  int skipped = tail.SpanIncluding(tokens).GetLength();
  // Only delimiters are left, so there is no further token and the walk ends at once.
  if (skipped == tail.GetLength()) {
    start = -1;
    return CString();
  }
  int length = tail.Mid(skipped).SpanExcluding(tokens).GetLength();
  CString token = tail.Mid(skipped, length);
  start += skipped + length + 1;
  return token;
}

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// The result is complete before m_text is replaced, so an argument may point into the old text.
void CString::FormatV(LPCSTR format, va_list args) { m_text = pf::formatV(format, args); }

void CString::AppendFormat(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

// The format or an argument may point into this string's own text.
void CString::AppendFormatV(LPCSTR format, va_list args) { m_text += pf::formatV(format, args); }

BOOL CString::LoadString(UINT id) { return LoadString(nullptr, id); }

BOOL CString::LoadString(HINSTANCE module, UINT id) {
  // Read once, so the loader that is tested is also the one called, even if another thread
  // installs a different one.
  pf::StringResourceLoader loader = pf::g_stringLoader;
  std::string text;
  // The loader fills a local string, so a failure leaves the present text untouched.
  if (!loader || !loader(module, id, text)) return FALSE;
  m_text = std::move(text);
  return TRUE;
}

namespace {
// The left operand goes through a constructor and the right through +=. A resource number is
// therefore looked up only on the left, while null counts as empty on either side.
template <class A, class B>
CString joined(const A& a, const B& b) {
  CString result(a);
  result += b;
  return result;
}
}  // namespace

CString operator+(const CString& a, const CString& b) { return joined(a, b); }
CString operator+(const CString& a, LPCSTR b) { return joined(a, b); }
CString operator+(LPCSTR a, const CString& b) { return joined(a, b); }
CString operator+(const CString& a, char b) { return joined(a, b); }
CString operator+(char a, const CString& b) { return joined(a, b); }
CString operator+(const CString& a, LPCWSTR b) { return joined(a, b); }
CString operator+(LPCWSTR a, const CString& b) { return joined(a, b); }
