// Random numbers, the self-keyed hexadecimal scrambler and version information of modules.
#include "GRandNum.h"
#include "WinFileInfo.h"
#include "XOREncrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

// The upper bound is not part of the range: (5, 6) can only give 5, and (-3, 7) gives the ten
// values -3 to 6. With 2000 draws, missing one of them by chance is practically impossible.
TEST(GRandNum, DrawsInsideTheRange) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(CGRandNum::GetRandRgn(5, 6), 5);
    int value = CGRandNum::GetRandRgn(-3, 7);
    ASSERT_GE(value, -3);
    ASSERT_LT(value, 7);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 10u);
  // An empty or reversed range gives back the first bound.
  EXPECT_EQ(CGRandNum::GetRandRgn(7, 7), 7);
  EXPECT_EQ(CGRandNum::GetRandRgn(9, 3), 9);

  std::set<bool> booleans;
  for (int i = 0; i < 200; ++i) booleans.insert(CGRandNum::GetRandBoolean());
  EXPECT_EQ(booleans.size(), 2u);
}

bool IsLowerHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

int HexAt(const std::string& text, size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16); }

// Each position takes four digits, two for the key byte and two for the scrambled byte, and
// positions are filled up to a multiple of five. Three bytes therefore take 5 * 4 = 20 digits.
TEST(XOREncrypt, ScramblesThreeBytesIntoTwentyDigits) {
  char out[64];
  ASSERT_EQ(CXOREncrypt::EncryptData("abc", out, sizeof(out)), 20);
  std::string scrambled = out;
  ASSERT_EQ(scrambled.size(), 20u);
  EXPECT_TRUE(IsLowerHex(scrambled));
  EXPECT_EQ(HexAt(scrambled, 0), 3);  // key byte 0 is the length
  // The key byte stands at digit 4 * i and the scrambled byte two digits later; XOR of the two
  // gives the letter.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(HexAt(scrambled, 4 * i) ^ HexAt(scrambled, 4 * i + 2), "abc"[i]);
  for (size_t i = 1; i < 5; ++i) EXPECT_LT(HexAt(scrambled, 4 * i), 255);

  char back[8];
  EXPECT_EQ(CXOREncrypt::CrevasseData(scrambled.c_str(), back, sizeof(back)), 3);
  EXPECT_STREQ(back, "abc");
  // A text cut by one digit is refused as a whole: the result is 0 and the buffer is emptied.
  EXPECT_EQ(CXOREncrypt::CrevasseData(scrambled.substr(0, 19).c_str(), back, sizeof(back)), 0);
  EXPECT_STREQ(back, "");
}

TEST(XOREncrypt, KeyRepeatsEveryFivePositions) {
  // The count of 16 needs this file saved with two bytes per character; in UTF-8 the eight
  // characters would take 24 bytes and the sizes below would not hold.
  const std::string text = "十二个字节的文本";  // 16 bytes: 20 positions
  char out[128];
  ASSERT_EQ(CXOREncrypt::EncryptData(text.c_str(), out, sizeof(out)), 80);
  std::string scrambled = out;
  // Position 7, for instance, must carry the key of position 2. The length byte of position 0 thus
  // comes back at 5, 10 and 15.
  for (size_t i = 5; i < 20; ++i) EXPECT_EQ(HexAt(scrambled, 4 * i), HexAt(scrambled, 4 * (i % 5))) << i;
  char back[32];
  EXPECT_EQ(CXOREncrypt::CrevasseData(out, back, sizeof(back)), 16);
  EXPECT_EQ(std::string(back), text);
}

TEST(XOREncrypt, RefusesWhatDoesNotFit) {
  char out[1100];
  // The length is kept in one key byte, so 255 is the most it can say. That is 51 groups of five,
  // and 255 * 4 = 1020 digits.
  const std::string longest(255, 'x');
  ASSERT_EQ(CXOREncrypt::EncryptData(longest.c_str(), out, sizeof(out)), 1020);
  char back[256];
  EXPECT_EQ(CXOREncrypt::CrevasseData(out, back, sizeof(back)), 255);
  EXPECT_EQ(std::string(back), longest);

  struct EncryptCase {
    std::string text;
    WORD outSize;
  };
  // "abc" needs 20 digits and a terminator, so 20 is one too few, while 21 is enough further down.
  // Texts of 256 and 300 bytes are refused for their length, as 1100 would hold the digits of 256.
  for (const EncryptCase& c : {EncryptCase{"abc", 20}, EncryptCase{"abc", 1}, EncryptCase{std::string(256, 'x'), 1100},
                               EncryptCase{std::string(300, 'x'), 1100}}) {
    std::strcpy(out, "old");
    EXPECT_EQ(CXOREncrypt::EncryptData(c.text.c_str(), out, c.outSize), 0) << c.text.size() << " into " << c.outSize;
    EXPECT_STREQ(out, "");
  }

  ASSERT_EQ(CXOREncrypt::EncryptData("abc", out, 21), 20);
  const std::string scrambled = out;
  struct CrevasseCase {
    std::string scrambled;
    WORD outSize;
  };
  std::string notHex = scrambled;
  notHex[6] = 'g';
  std::string wrongLength = scrambled;
  wrongLength[1] = '7';  // says 7 bytes, which need 40 digits
  for (const CrevasseCase& c : {CrevasseCase{scrambled, 3}, CrevasseCase{scrambled, 0}, CrevasseCase{notHex, 8},
                                CrevasseCase{wrongLength, 8}, CrevasseCase{std::string(20, '0'), 8}}) {
    std::strcpy(back, "old");
    EXPECT_EQ(CXOREncrypt::CrevasseData(c.scrambled.c_str(), back, c.outSize), 0) << c.scrambled;
    // With a size of 0 not even a terminator may be written, so the buffer is not looked at in
    // that case.
    if (c.outSize > 0) {
      EXPECT_STREQ(back, "");
    }
  }
  // Three bytes and their terminator fit exactly into 4; the size of 3 above was refused.
  EXPECT_EQ(CXOREncrypt::CrevasseData(scrambled.c_str(), back, 4), 3);
  EXPECT_EQ(CXOREncrypt::EncryptData("", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
}

TEST(WinFileInfo, ReadsTheVersionOfAModule) {
  CWinFileInfo info;
  ASSERT_TRUE(info.OpenWinFile("Utilhub.dll"));
  EXPECT_STREQ(info.GetCompanyName(), "Vostam");
  EXPECT_STREQ(info.GetInternalName(), "Utilhub");
  EXPECT_STREQ(info.GetFileDescription(), "Utilhub");
  EXPECT_STREQ(info.GetOriginalFilename(), "libUtilhub.so");
  EXPECT_STREQ(info.GetProductName(), "Juchuan");
  EXPECT_STREQ(info.GetFileVersion(), "6.1.1.0");
  EXPECT_STREQ(info.GetProductVersion(), "6.1.1.0");
  EXPECT_EQ(info.GetLegalCopyright(), nullptr);
  EXPECT_EQ(info.QueryValue("NoSuchValue"), nullptr);
  ASSERT_NE(info.GetFixedFileInfo(), nullptr);
  EXPECT_EQ(info.GetFixedFileInfo()->dwSignature, VS_FFI_SIGNATURE);
  DWORD high = 0;
  DWORD low = 0;
  EXPECT_TRUE(info.GetFileVersion(high, low));
  EXPECT_EQ(high, 0x00060001u);
  EXPECT_EQ(low, 0x00010000u);
  EXPECT_TRUE(info.GetProductVersion(high, low));
  EXPECT_EQ(high, 0x00060001u);
}

TEST(WinFileInfo, AFileWithoutVersionGivesNothing) {
  CWinFileInfo info;
  // Opens a module with version data first, so the null results below show that a failed open also
  // drops what was loaded before.
  ASSERT_TRUE(info.OpenWinFile("Utilhub.dll"));
  const std::string plain = std::string(std::getenv("TQ_TEST_HOME")) + "/plain.txt";
  std::ofstream(plain) << "no version here";
  for (const char* path : {plain.c_str(), "NoSuchModule.dll"}) {
    EXPECT_FALSE(info.OpenWinFile(path)) << path;
    EXPECT_EQ(info.GetProductName(), nullptr);
    EXPECT_EQ(info.GetFileVersion(), nullptr);
    EXPECT_EQ(info.GetFixedFileInfo(), nullptr);
    // Starts at 1 so that the zeros below prove the failing call writes to both outputs.
    DWORD high = 1;
    DWORD low = 1;
    EXPECT_FALSE(info.GetFileVersion(high, low));
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);
  }
}

}  // namespace
