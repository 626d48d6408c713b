/*
 * Checks how CTQIniData turns INI text into numbers, rectangles, sizes, points, colours and
 * strings, scrambled ones included. The parser test works on strings in memory through a subclass,
 * while the file tests write settings.ini below the TQ_TEST_HOME folder, which must be set, and
 * read it back through the public methods.
 */
#include "TQIniData.h"
#include "TQEncrypt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Reaches the number parser that the readers share.
class IniDataProbe : public CTQIniData {
 public:
  // The cursor is a reference, so the next call goes on where this one stopped.
  LONG Next(LPCSTR& cursor) { return SwitchStringToValue(cursor); }
};

namespace {

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::string(std::getenv("TQ_TEST_HOME")) + "/settings.ini";
    ini_.SetIniFilePath(path_.c_str());
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // reader opens the file. Binary mode keeps the GBK bytes and line ends as given.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  std::string path_;
  CTQIniData ini_;
};

TEST(SwitchStringToValue, SplitsAtAnyAsciiNonDigitAndStopsAtOtherBytes) {
  struct Case {
    const char* text;
    std::vector<LONG> numbers;
  };
  // The end of the text yields 0, not an error, and a minus sign is just a separator, so "-5"
  // gives 5. 4294967297 is 2^32 + 1 and wraps to 1.
  const Case cases[] = {
      {"1,2,3", {1, 2, 3, 0}},
      {"  (10; 20) [30]", {10, 20, 30, 0}},
      {"-5 x7", {5, 7, 0}},
      {"12中34", {12, 0, 0}},  // a GBK byte ends the parse
      {"", {0, 0}},
      {"4294967297", {1}},  // wraps like the 32-bit accumulator it is
  };
  IniDataProbe probe;
  for (const Case& c : cases) {
    LPCSTR cursor = c.text;
    for (size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(probe.Next(cursor), c.numbers[i]) << c.text << " #" << i;
  }
  LPCSTR cursor = "7中";
  probe.Next(cursor);
  EXPECT_STREQ(cursor, "中");
  // The call makes no progress at a GBK byte, so a loop that waits for the terminator would never
  // end.
  probe.Next(cursor);
  EXPECT_STREQ(cursor, "中");  // left in place
}

TEST_F(IniFile, ReadsRectanglesSizesPointsAndColours) {
  Write("[View]\nRect=1, 2, 3\nFull=10,20,30,40\nSize=640x480\nPoint=(5;6)\nColor=255,0,0\nWide=1,2,300\n"
        "Empty=\n");
  RECT rect;
  EXPECT_TRUE(ini_.ReadRect(rect, "View", "Rect"));
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.right, 3);
  // The fourth number is missing and becomes 0, yet the read succeeds.
  EXPECT_EQ(rect.bottom, 0);
  EXPECT_TRUE(ini_.ReadRect(rect, "View", "Full"));
  EXPECT_EQ(rect.bottom, 40);
  EXPECT_FALSE(ini_.ReadRect(rect, "View", "Empty"));
  EXPECT_FALSE(ini_.ReadRect(rect, "View", "Missing"));
  // The field was 10 after "Full", so a failed read clears the rectangle.
  EXPECT_EQ(rect.left, 0);
  SIZE size;
  EXPECT_TRUE(ini_.ReadSize(size, "View", "Size"));
  EXPECT_EQ(size.cx, 640);
  EXPECT_EQ(size.cy, 480);
  POINT point;
  EXPECT_TRUE(ini_.ReadPoint(point, "View", "Point"));
  EXPECT_EQ(point.x, 5);
  EXPECT_EQ(point.y, 6);
  COLORREF colour;
  EXPECT_TRUE(ini_.ReadColor(colour, "View", "Color"));
  // The first number goes to bits 16 to 23 and the last to the lowest byte: 255,0,0 gives
  // 0xFF0000.
  EXPECT_EQ(colour, 255u * 65536u);
  EXPECT_TRUE(ini_.ReadColor(colour, "View", "Wide"));
  // 300 is cut to 44 and does not carry into the 2 beside it.
  EXPECT_EQ(colour, (1u << 16) | (2u << 8) | (300u & 0xFF));
}

TEST_F(IniFile, ReadsScrambledStringsAndFallsBackToTheDefault) {
  char scrambled[513];
  ASSERT_TRUE(CTQEncrypt::XorEncrypt("一区服务器", scrambled, sizeof(scrambled)));
  Write(std::string("[Server]\nName=") + scrambled + "\nPlain=一区\nCount=12\n");
  char text[64];
  EXPECT_STREQ(ini_.ReadEncryptString("Server", "Name", "none", text, sizeof(text)), "一区服务器");
  // A value that is not in scrambled form counts as missing and gives the default.
  EXPECT_STREQ(ini_.ReadEncryptString("Server", "Plain", "none", text, sizeof(text)), "none");
  EXPECT_STREQ(ini_.ReadEncryptString("Server", "Missing", "none", text, sizeof(text)), "none");
  // The name needs ten bytes and a terminator, so restoring it into 4 fails. The default is then
  // cut to three characters to fit.
  EXPECT_STREQ(ini_.ReadEncryptString("Server", "Name", "none", text, 4), "non");
  EXPECT_STREQ(ini_.ReadString("Server", "Plain", "", text, sizeof(text)), "一区");
  EXPECT_EQ(ini_.ReadInt("Server", "Count", 3), 12u);
  EXPECT_EQ(ini_.ReadInt("Server", "Missing", 3), 3u);
  EXPECT_STREQ(ini_.GetIniFilePath(), path_.c_str());
}

}  // namespace
