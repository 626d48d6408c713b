// MFC's ANSI CString: a GBK byte string with value semantics (each copy owns its text).
//
// Positions and lengths count bytes, as MFC's do. Where MFC walks characters (Find of a
// character, Replace, Remove, MakeUpper/MakeLower, MakeReverse, Trim with a set, Span*, Tokenize,
// FindOneOf, CompareNoCase) a double-byte GBK character is kept whole: its trail byte is never
// taken for an ASCII character and case mapping leaves it alone. Format, AppendFormat and
// FormatV follow Windows' formatting rules ("%ld" a 32-bit LONG, "%I64d" 64-bit).
#pragma once

#include "windows.h"

// A CString handed to a variable argument list ("%s" in Format, sprintf...) arrives there as the
// address of a copy, not as its text, so the call would print garbage: make it a compile error.
// Pass (LPCTSTR)text or text.GetString() instead.
#pragma GCC diagnostic error "-Wconditionally-supported"

#include <cstdarg>
#include <string>

class CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  // A value below 0x10000 in place of a pointer is a string resource number (MAKEINTRESOURCE).
  CString(LPCSTR text);
  CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}
  CString(LPCWSTR text);
  CString(LPCSTR text, int length);
  CString(LPCWSTR text, int length);
  explicit CString(char ch, int repeat = 1);
  explicit CString(wchar_t ch, int repeat = 1);

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCSTR text);
  CString& operator=(const unsigned char* text) { return *this = reinterpret_cast<LPCSTR>(text); }
  CString& operator=(LPCWSTR text);
  CString& operator=(char ch);
  CString& operator=(wchar_t ch);

  CString& operator+=(const CString& text);
  CString& operator+=(LPCSTR text);
  CString& operator+=(LPCWSTR text);
  CString& operator+=(char ch);
  CString& operator+=(wchar_t ch);

  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  // 0 for a position outside the text.
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }
  // Ignored for a position outside the text.
  void SetAt(int index, char ch);
  operator LPCSTR() const { return m_text.c_str(); }
  LPCSTR GetString() const { return m_text.c_str(); }

  // A writable buffer of at least minLength bytes (plus a terminator); the text is up to date
  // again after ReleaseBuffer (length -1: up to the first terminator).
  LPSTR GetBuffer();
  LPSTR GetBuffer(int minLength);
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  void Append(LPCSTR text, int length);
  void AppendChar(char ch) { m_text += ch; }
  void SetString(LPCSTR text, int length);

  // strcmp order (<0, 0, >0).
  int Compare(LPCSTR text) const;
  int CompareNoCase(LPCSTR text) const;
  int Collate(LPCSTR text) const;
  int CollateNoCase(LPCSTR text) const;

  // Counts and positions out of range are clamped into the text, as MFC does.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCSTR charSet) const;
  CString SpanExcluding(LPCSTR charSet) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  // Each returns the number of replacements or removals.
  int Replace(char oldChar, char newChar);
  int Replace(LPCSTR oldText, LPCSTR newText);
  int Remove(char ch);
  // Both return the new length.
  int Insert(int index, char ch);
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);

  CString& Trim();
  CString& Trim(char target);
  CString& Trim(LPCSTR targets);
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(LPCSTR targets);
  CString& TrimRight();
  CString& TrimRight(char target);
  CString& TrimRight(LPCSTR targets);

  // Positions of the first match at or after `start`, or -1.
  int Find(char ch, int start = 0) const;
  int Find(LPCSTR text, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR charSet) const;

  // The next token from `start` on, skipping leading delimiters; at the end it returns an
  // empty string and sets start to -1.
  CString Tokenize(LPCSTR tokens, int& start) const;

  void Format(LPCSTR format, ...);
  void FormatV(LPCSTR format, va_list args);
  void AppendFormat(LPCSTR format, ...);
  void AppendFormatV(LPCSTR format, va_list args);

  // The string resource `id` of `module` (the resource layer's default when null); FALSE, with
  // the text left alone, when there is none.
  BOOL LoadString(UINT id);
  BOOL LoadString(HINSTANCE module, UINT id);

 private:
  CString& trimLeftWhere(bool (*test)(const char* ch, size_t length, const void* context), const void* context);
  CString& trimRightWhere(bool (*test)(const char* ch, size_t length, const void* context), const void* context);

  std::string m_text;
};

typedef CString CStringA;

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);
CString operator+(const CString& a, LPCWSTR b);
CString operator+(LPCWSTR a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

namespace pf {

// The resource layer installs the lookup behind CString::LoadString. Until then no string
// resource exists.
using StringResourceLoader = bool (*)(HINSTANCE module, UINT id, std::string& text);
void setStringResourceLoader(StringResourceLoader loader);

}  // namespace pf
