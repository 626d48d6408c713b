/*
 * Pins the byte-level results of UrlCoding: escaping and unescaping for URLs, and the conversions
 * between GBK, UTF-8 and wide text beneath them. Narrow text is GBK throughout, so the UTF-8
 * variants convert before escaping and again after unescaping. Broken input has fixed results as
 * well, which callers may depend on.
 */
#include "UrlCoding.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlGB2312, KeepsLettersAndDigitsTurnsBlanksIntoPlusAndEscapesTheRest) {
  EXPECT_EQ(UrlCoding::UrlGB2312("Ab9 x-y.z"), "Ab9+x%2Dy%2Ez");
  EXPECT_EQ(UrlCoding::UrlGB2312("\t\n\r"), "+++");
  EXPECT_EQ(UrlCoding::UrlGB2312("中"), "%D6%D0");  // the GBK bytes as they are
  EXPECT_EQ(UrlCoding::UrlGB2312("a&b=c/"), "a%26b%3Dc%2F");
}

TEST(UrlUTF8, EscapesTheUtf8FormOfTheText) {
  std::string escaped = UrlCoding::UrlUTF8("中");
  EXPECT_EQ(escaped, "%E4%B8%AD");
  EXPECT_EQ(escaped.size(), 9u);
  EXPECT_EQ(UrlCoding::UrlUTF8("·"), "%C2%B7");  // a code point below 0x800 takes two bytes
  EXPECT_EQ(UrlCoding::UrlUTF8("a b"), "a+b");
}

TEST(UrlUTF8Decode, RestoresWhatUrlUTF8Escaped) {
  for (const char* text : {"桔川游戏大厅", "中·文", "A-b.c d", "￥100，好！", "¤§¨°±×÷", ""}) {
    EXPECT_EQ(UrlCoding::UrlUTF8Decode(UrlCoding::UrlUTF8(text)), text) << text;
  }
}

TEST(UrlGB2312Decode, ReadsBothCasesPlusAndStrayDigits) {
  EXPECT_EQ(UrlCoding::UrlGB2312Decode("%d6%D0+x"), "中 x");
  // The bad-digit results fit a digit value of 0xFF, with the first digit shifted up by four bits
  // and the second merged in by OR: "%4G" gives 0x40 | 0xFF = 0xFF, while "%G4" keeps 0xF0 | 0x04
  // = 0xF4.
  EXPECT_EQ(UrlCoding::UrlGB2312Decode("a%2"), "a\xFF");    // second digit is the terminator
  EXPECT_EQ(UrlCoding::UrlGB2312Decode("%4G"), "\xFF");      // second character not a digit
  EXPECT_EQ(UrlCoding::UrlGB2312Decode("%G4"), "\xF4");      // first character not a digit
  EXPECT_EQ(UrlCoding::UrlGB2312Decode("100%"), "100\xFF");  // nothing after the percent sign
  EXPECT_EQ(UrlCoding::UrlGB2312Decode(UrlCoding::UrlGB2312("x-中 y")), "x-中 y");
}

TEST(UTF_8ToGB2312, ConvertsTwoAndThreeByteSequencesAndMarksBrokenOnes) {
  std::string out;
  const char utf8[] = "a\xC2\xB7\xE4\xB8\xAD";
  UrlCoding::UTF_8ToGB2312(out, utf8, sizeof(utf8) - 1);
  EXPECT_EQ(out, "a·中");
  const char broken[] = "\x80x\xF0\x9F\x98\x80y\xE4\xB8";
  UrlCoding::UTF_8ToGB2312(out, broken, sizeof(broken) - 1);
  // The stray 0x80, the whole four-byte sequence and the cut-off three-byte one each become a
  // single question mark. The earlier content of out is replaced, not extended.
  EXPECT_EQ(out, "?x?y?");
}

TEST(GB2312ToUTF_8, CopiesAsciiAndConvertsDoubleByteCharacters) {
  std::string out;
  std::string text = "x中·";
  UrlCoding::GB2312ToUTF_8(out, text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(out, "x\xE4\xB8\xAD\xC2\xB7");
  // Unlike the opposite direction, an incomplete character is dropped without a mark.
  UrlCoding::GB2312ToUTF_8(out, "ab\xD6", 3);  // a lead byte without its trail byte
  EXPECT_EQ(out, "ab");
}

TEST(StringToWstring, ConvertsThroughTheAnsiCodePageBothWays) {
  std::wstring wide;
  UrlCoding::StringToWstring(wide, "中a");
  EXPECT_EQ(wide, std::wstring(L"\u4E2Da"));
  std::string back;
  UrlCoding::WStringToString(back, wide);
  EXPECT_EQ(back, "中a");
  wchar_t buffer[8];
  // The buffer starts uninitialised, so the comparison below relies on CharToWChar writing the
  // terminator. The narrow buffer further down is zeroed beforehand.
  UrlCoding::CharToWChar("文b", buffer);
  EXPECT_EQ(std::wstring(buffer), L"\u6587b");
  char narrow[8] = {};
  UrlCoding::WCharToChar(narrow, buffer);
  EXPECT_STREQ(narrow, "文b");
}

}  // namespace
