// The bank's number texts: separators, capital numerals (the place units, the zero rules and the
// group units, past thirteen digits too), amounts read from typed text and the server's texts
// cut at the end of their packet.
#include "InsureScoreText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

std::string Text(const CString& text) { return static_cast<LPCTSTR>(text); }

TEST(InsureText, SeparatorsGoAfterEachCharacterLeavingAMultipleOfThree) {
  struct Case {
    __int64 score;
    const char* text;
  } cases[] = {{0, "0"},           {7, "7"},
               {999, "999"},       {1000, "1,000"},
               {1234567, "1,234,567"}, {100000, "100,000"},
               {-123, "-,123"},  // the sign counts as a character, as the digit images skip it
               {std::numeric_limits<__int64>::max(), "9,223,372,036,854,775,807"}};
  for (const Case& c : cases) EXPECT_EQ(Text(InsureSeparatedText(c.score)), c.text) << c.score;
}

TEST(InsureText, CapitalNumeralsFollowThePlaceAndZeroRules) {
  struct Case {
    __int64 score;
    const char* text;
  } cases[] = {
      {0, ""},
      {-5, ""},
      {5, "伍"},
      {10, "壹拾"},
      {800, "捌佰"},
      {1005, "壹仟零伍"},
      {1010, "壹仟零壹拾"},
      {10000, "壹万"},
      {100005, "壹拾万零伍"},
      {105000, "壹拾万伍仟"},
      {1000000, "壹佰万"},
      {10010000, "壹仟零壹万"},
      {100000000, "壹亿"},
      {100010000, "壹亿零壹万"},
      {123456789, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖"},
      {1000000000000LL, "壹万亿"},
      {1000100000000LL, "壹万零壹亿"},
      {9999999999999LL, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"},
      // Past thirteen digits the units go on: 拾, 佰, 仟 of 万亿, and the group rule at the
      // thirteenth place.
      {10000000000000LL, "壹拾万亿"},
      {10000100000000LL, "壹拾万零壹亿"},
      {100000000000000LL, "壹佰万亿"},
      {1234567890123456LL, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌亿玖仟零壹拾贰万叁仟肆佰伍拾陆"},
      {10000000000000000LL, "壹亿亿"},
      {10001000000000000LL, "壹亿亿零壹万亿"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(InsureCapitalText(c.score)), c.text) << c.score;
}

TEST(InsureText, AnAmountIsTheDigitsOfTheTextAndStopsBeforeItWouldOverflow) {
  struct Case {
    const char* text;
    __int64 score;
  } cases[] = {{"", 0},
               {"abc", 0},
               {"1,234", 1234},
               {"12a3 4", 1234},
               {"00012", 12},
               {"桔川1豆2", 12},
               {"9223372036854775807", std::numeric_limits<__int64>::max()},
               {"92233720368547758079", std::numeric_limits<__int64>::max()}};
  for (const Case& c : cases) EXPECT_EQ(InsureScoreOfText(c.text), c.score) << c.text;
  EXPECT_EQ(InsureScoreOfText(nullptr), 0);
}

TEST(InsureText, AServerTextEndsAtItsNulOrAtTheEndOfThePacket) {
  BYTE packet[12] = {1, 2, 3, 4};
  std::memcpy(packet + 4, "ok\0tail", 7);
  EXPECT_EQ(Text(InsureMessageText(packet, 11, 4)), "ok");
  std::memcpy(packet + 4, "abcdefgh", 8);  // no NUL: the text is cut at the packet's end
  EXPECT_EQ(Text(InsureMessageText(packet, 12, 4)), "abcdefgh");
  EXPECT_EQ(Text(InsureMessageText(packet, 7, 4)), "abc");
  EXPECT_EQ(Text(InsureMessageText(packet, 4, 4)), "");
  EXPECT_EQ(Text(InsureMessageText(packet, 3, 4)), "");
}

}  // namespace
