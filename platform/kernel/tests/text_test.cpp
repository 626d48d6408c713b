// Code pages, double-byte stepping, the lstr* family and wsprintf.
#include <gtest/gtest.h>

#include "windows.h"

#include <string>

namespace {

// Converts in two passes: the first, with no buffer, returns the length needed and the second
// fills the string. The explicit byte count keeps the terminator out of the result. Failure and
// empty input both give n = 0 and so an empty string.
std::wstring toWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  if (n > 0) MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

// The reverse of toWide, with the same two passes. No default character is passed, so the code
// page's own replacement is used.
std::string toBytes(UINT codePage, const std::wstring& wide) {
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(n, '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

TEST(CodePages, AnsiOemAndThreadPagesAreGbk) {
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_EQ(GetOEMCP(), 936u);
  // The source's literals are GBK at run time.
  EXPECT_EQ(std::string("系统提示"), "\xCF\xB5\xCD\xB3\xCC\xE1\xCA\xBE");
  for (UINT page : {UINT(CP_ACP), UINT(CP_OEMCP), UINT(CP_THREAD_ACP), 936u}) {
    // Mixes widths: four 2-byte characters and three ASCII bytes, 11 bytes in all, become 7 wide
    // characters and go back again.
    EXPECT_EQ(toWide(page, "系统提示 ok"), L"\u7CFB\u7EDF\u63D0\u793A ok") << page;
    EXPECT_EQ(toBytes(page, L"\u7CFB\u7EDF\u63D0\u793A ok"), "系统提示 ok") << page;
  }
}

TEST(CodePages, TrailByte5CIsPartOfTheCharacter) {
  // 運 is DF 5C and 乗 is 81 5C in GBK: the 0x5C is not a backslash.
  std::string text = "a\\運\\乗";
  // Checks the literal's bytes first, so that a wrongly encoded source fails here and not as a
  // conversion error.
  ASSERT_EQ(text, "a\\\xDF\x5C\\\x81\x5C");
  EXPECT_EQ(toWide(CP_ACP, text), L"a\\\u904B\\\u4E57");
  EXPECT_EQ(toBytes(CP_ACP, L"a\\\u904B\\\u4E57"), text);
}

TEST(CodePages, Utf8RoundTripsChineseAndSupplementaryCharacters) {
  std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80";
  EXPECT_EQ(toWide(CP_UTF8, utf8), L"\u4E2D\u6587 \U0001F600");
  EXPECT_EQ(toBytes(CP_UTF8, L"\u4E2D\u6587 \U0001F600"), utf8);
  // GBK -> wide -> UTF-8, the way text leaves for file names and fonts.
  EXPECT_EQ(toBytes(CP_UTF8, toWide(CP_ACP, "中文")), "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(CodePages, MinusOneLengthCountsTheTerminator) {
  wchar_t wide[8];
  // With -1 the terminator is converted and counted too: two characters plus one make 3 wide, and
  // in the other direction 2 + 1 + 1 bytes make 4.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "中a", -1, nullptr, 0), 3);
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "中a", -1, wide, 8), 3);
  EXPECT_EQ(std::wstring(wide), L"\u4E2Da");
  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u4E2Da", -1, nullptr, 0, nullptr, nullptr), 4);
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u4E2Da", -1, bytes, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(bytes, "中a");
}

TEST(CodePages, BufferTooSmallIsFilledWithWhatFitsAndFailsWithInsufficientBuffer) {
  wchar_t wide[3] = {L'x', L'x', L'x'};
  SetLastError(0);
  // Room for two of the three characters: both are written, the call still returns 0, and the
  // third element keeps its x.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "中文字", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(wide, 3), L"\u4E2D\u6587x");
  // A double-byte character that does not fit whole is not written at all.
  char bytes[4] = {'x', 'x', 'x', 'x'};
  // Starts as TRUE so that FALSE afterwards proves the call wrote it.
  BOOL usedDefault = TRUE;
  SetLastError(0);
  // The first character takes 2 of the 3 bytes and the second needs 2 with 1 left, so that last
  // byte stays x.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u4E2D\u6587", 2, bytes, 3, nullptr, &usedDefault), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(bytes, 4), "中xx");
  EXPECT_FALSE(usedDefault);
  char utf8[5] = {'x', 'x', 'x', 'x', 'x'};
  // The letter takes 1 byte and the next character needs 3 with only 2 left, so just the letter is
  // written.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a\u4E2D", 2, utf8, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(utf8, 5), "axxxx");
}

TEST(CodePages, InvalidSequences) {
  // A lead byte with a byte that cannot trail it, 0xFF, a lead byte at the end.
  const std::string bad = "a\x81\x20" "b\xFF" "c\xB0";
  // Only the lead byte is replaced when its follower cannot trail it: 0x81 becomes a question mark
  // and the 0x20 after it survives as a space.
  EXPECT_EQ(toWide(CP_ACP, bad), L"a? b?c?");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bad.data(), static_cast<int>(bad.size()), nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  // The C3 gives one U+FFFD and the bracket after it is kept. The cut-off E4 B8 at the end gives
  // two, one for each byte.
  EXPECT_EQ(toWide(CP_UTF8, "a\xC3(b\xE4\xB8"), L"a\uFFFD(b\uFFFD\uFFFD");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3(", 3, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));

  // A character GBK cannot hold takes the default character and says so.
  BOOL usedDefault = FALSE;
  char bytes[8] = {};
  // The length of 3 counts the supplementary character as one element, which holds where wchar_t
  // has 32 bits.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\U0001F600b", 3, bytes, 8, nullptr, &usedDefault), 3);
  EXPECT_EQ(std::string(bytes, 3), "a?b");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\U0001F600", 2, bytes, 8, "*", &usedDefault), 2);
  EXPECT_EQ(std::string(bytes, 2), "a*");
  // The previous call left the flag TRUE, so this also shows that a clean conversion resets it.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ab", 2, bytes, 8, nullptr, &usedDefault), 2);
  EXPECT_FALSE(usedDefault);
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(toBytes(CP_UTF8, std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(CodePages, BadArgumentsFailAsWin32Does) {
  struct Case {
    UINT page;
    DWORD flags;
    const char* text;
    int length;
    DWORD error;
  } cases[] = {
      {1252, 0, "a", 1, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, nullptr, 1, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, "a", 0, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, "a", -2, ERROR_INVALID_PARAMETER},
      {CP_UTF8, MB_PRECOMPOSED, "a", 1, ERROR_INVALID_FLAGS},
      {CP_ACP, 0x1000, "a", 1, ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so an error left by the row before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.page, c.flags, c.text, c.length, nullptr, 0), 0) << c.page << " " << c.length;
    EXPECT_EQ(GetLastError(), c.error) << c.page << " " << c.length;
  }
  BOOL used;
  SetLastError(0);
  // CP_UTF8 does not accept a used-default pointer, and in the call below WC_ERR_INVALID_CHARS is
  // refused for the ANSI page.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, L"a", 1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

TEST(DoubleByte, LeadBytesAndStepping) {
  EXPECT_FALSE(IsDBCSLeadByte(0x80));
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  EXPECT_TRUE(IsDBCSLeadByte(0xFE));
  EXPECT_FALSE(IsDBCSLeadByte(0xFF));
  EXPECT_FALSE(IsDBCSLeadByte('\\'));
  EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0xDF));
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xDF));

  // The bytes are the letter at 0, the double-byte character at 1 and 2, the backslash at 3 and
  // the terminator at 4.
  const char* text = "a運\\";
  const char* second = CharNextA(text);
  EXPECT_EQ(second, text + 1);
  const char* third = CharNextA(second);
  EXPECT_EQ(third, text + 3);  // the 0x5C trail byte goes with its lead
  EXPECT_EQ(*third, '\\');
  EXPECT_EQ(CharNextA(text + 4), text + 4);  // at the terminator
  // A 0x5C alone does not tell whether it is a trail byte, so stepping back needs the start of the
  // string as well as the position.
  EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
  EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
  EXPECT_EQ(CharPrevA(text, text), text);
  // A lead byte just before the terminator is one character.
  const char lone[] = "\xB0";
  EXPECT_EQ(CharNextA(lone), lone + 1);
}

TEST(Lstr, CopiesConcatenatesAndCuts) {
  char buffer[8];
  // Lengths are in bytes, not characters: two double-byte characters give 4.
  EXPECT_EQ(lstrlen("中文"), 4);
  EXPECT_EQ(lstrlen(nullptr), 0);
  EXPECT_EQ(lstrcpy(buffer, "ab"), buffer);
  EXPECT_EQ(lstrcat(buffer, "cd"), buffer);
  EXPECT_STREQ(buffer, "abcd");
  // lstrcpyn copies n - 1 bytes and always terminates.
  EXPECT_EQ(lstrcpyn(buffer, "0123456789", 8), buffer);
  EXPECT_STREQ(buffer, "0123456");
  // A size of 1 has room only for the terminator, so the old text is replaced by an empty string.
  lstrcpyn(buffer, "xyz", 1);
  EXPECT_STREQ(buffer, "");
  lstrcpyn(buffer, "xyz", 8);
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(lstrcpy(nullptr, "a"), nullptr);
}

TEST(Lstr, ComparesInWordOrder) {
  struct Case {
    const char* a;
    const char* b;
    // Expected lstrcmp result; cmpi below is the one for lstrcmpi. Both are matched as exactly -1,
    // 0 or 1, not merely by sign.
    int cmp;
    int cmpi;
  } cases[] = {
      {"abc", "abc", 0, 0}, {"abc", "ABC", -1, 0}, {"ABC", "abc", 1, 0}, {"a", "B", -1, -1},
      {"B", "a", 1, 1},     {"ab", "abc", -1, -1}, {"", "a", -1, -1},    {"Zeta", "alpha", 1, 1},
      // The trail bytes 'A' and 'a' of 丄 and 乤 are not letters.
      {"丄", "乤", -1, -1},
  };
  // The order is not that of byte values: "a" sorts before "B" although 'B' is 0x42 and 'a' is
  // 0x61. Case decides only between otherwise equal strings, lowercase first.
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp) << c.a << " " << c.b;
    EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi) << c.a << " " << c.b;
  }
}

TEST(Wsprintf, WindowsRulesAndThe1024Cap) {
  char buffer[2048];
  LONG minusOne = -1;
  // The result counts bytes without the terminator: 3 + 11 + 5 + 2 + 6 + 4 = 31, with the two
  // Chinese characters taking 4.
  EXPECT_EQ(wsprintf(buffer, "%ld|%lu|%s|%c|%05d|%-3d|", minusOne, ULONG(4000000000u), "中文", 'x', 42, 7), 31);
  EXPECT_STREQ(buffer, "-1|4000000000|中文|x|00042|7  |");
  std::string big(1500, 'x');
  // Output is capped at 1024 bytes including the terminator, so 1023 of the 1500 characters
  // remain.
  EXPECT_EQ(wsprintf(buffer, "%s", big.c_str()), 1023);
  EXPECT_EQ(std::string(buffer), big.substr(0, 1023));
}

}  // namespace
