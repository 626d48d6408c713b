/*
 * Checks the text transforms of CTQEncrypt: MD5 digests against reference values, and the XOR and
 * byte-map scramblings against their own reversals. Small helpers supply the output buffers, so
 * the tests can compare strings. For the XOR pair the tests fix the format, four hexadecimal
 * digits per word and 64 digits per block of eight UTF-16 units, then the limits on output size
 * and text length, then what a refused call leaves in the output. The texts are GBK, so a Chinese
 * character counts as one unit but two bytes.
 */
#include "TQEncrypt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer holds 32 digits and the terminator. EXPECT is used because ASSERT needs a function
// that returns void.
std::string Md5(const std::string& text) {
  char digest[33] = {};
  EXPECT_TRUE(CTQEncrypt::MD5Encrypt(text.c_str(), digest));
  return digest;
}

// The default of 513 holds eight blocks of 64 digits and the terminator. The marker for a failure
// contains characters that no hexadecimal output has, so it cannot pass for a scrambled text.
std::string Scramble(const std::string& text, WORD size = 513) {
  std::string out(size, '\x7F');
  if (!CTQEncrypt::XorEncrypt(text.c_str(), out.data(), size)) return "<failed>";
  return out.c_str();
}

// A text of n GBK characters, each two bytes, all different.
std::string ChineseText(int characters) {
  // Eight characters make exactly one block of units. Longer texts start again from the first.
  static const char* const kCharacters[] = {"桔", "川", "游", "戏", "大", "厅", "系", "统"};
  std::string text;
  for (int i = 0; i < characters; ++i) text += kCharacters[i % 8];
  return text;
}

TEST(MD5Encrypt, GivesTheReferenceDigestsInUpperCase) {
  // With padding and its length field, the 62-byte and 80-byte texts each need a second 64-byte
  // MD5 block.
  const std::pair<const char*, const char*> vectors[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [text, digest] : vectors) EXPECT_EQ(Md5(text), digest) << '"' << text << '"';
}

TEST(MD5Encrypt, HashesTheGbkBytesOfAText) {
  // "中" is D6 D0 in GBK.
  EXPECT_EQ(Md5("中"), Md5("\xD6\xD0"));
  // These are the UTF-8 bytes of the same character, so a conversion before hashing would show
  // here.
  EXPECT_NE(Md5("中"), Md5("\xE4\xB8\xAD"));
}

TEST(XorEncrypt, MakesGroupsOfKeyAndCipherWordsPerBlockOfEightUnits) {
  EXPECT_EQ(Scramble(""), "");
  // One unit gives a group of eight digits, a key word and a cipher word, so eight units fill 64
  // digits and a ninth opens a second full block.
  EXPECT_EQ(Scramble("abcdefgh").size(), 64u);
  EXPECT_EQ(Scramble("abcdefghi").size(), 128u);
  std::string abc = Scramble("abc");
  ASSERT_EQ(abc.size(), 64u);
  EXPECT_EQ(abc.substr(0, 8), "00030062");  // length word 3, then 'a' (0x61) XOR 3
  std::string chinese = Scramble(ChineseText(2));
  EXPECT_EQ(chinese.size(), 64u);  // per UTF-16 unit, not per byte
  EXPECT_EQ(chinese.substr(0, 4), "0002");
  std::string nine = Scramble("abcdefghi");
  EXPECT_EQ(nine.substr(64, 4), "0009");  // every eighth group starts with the length
  for (char ch : nine) EXPECT_TRUE(std::isdigit(ch) || (ch >= 'A' && ch <= 'F')) << nine;
}

TEST(XorEncrypt, ScramblesTheSameTextDifferentlyEachTime) {
  // The length and the first character fix a block's first group, so the difference has to come
  // from later groups. Scrambled texts therefore cannot be compared for equality; restore them
  // first.
  EXPECT_NE(Scramble("password1"), Scramble("password1"));
}

TEST(XorEncrypt, RefusesAnOutputTooSmallAndATextTooLong) {
  char out[65] = "untouched";
  EXPECT_FALSE(CTQEncrypt::XorEncrypt("abcdefghi", out, 65));  // needs 129
  EXPECT_STREQ(out, "untouched");
  // Eight units take 64 digits and the terminator, an exact fit.
  EXPECT_TRUE(CTQEncrypt::XorEncrypt("abcdefgh", out, 65));
  char big[600];
  EXPECT_TRUE(CTQEncrypt::XorEncrypt(ChineseText(63).c_str(), big, sizeof(big)));
  EXPECT_EQ(std::strlen(big), 512u);
  std::strcpy(big, "untouched");
  // 64 units would also fill just eight blocks, and their 513 bytes fit in this buffer. The
  // refusal is thus the limit of 63 units, not a lack of room.
  EXPECT_FALSE(CTQEncrypt::XorEncrypt(ChineseText(64).c_str(), big, sizeof(big)));
  EXPECT_STREQ(big, "untouched");
}

TEST(XorCrevasse, RestoresGbkTextsAtTheBlockBoundaries) {
  // The lengths lie on and beside multiples of eight, up to the longest text allowed. The third
  // text mixes two-byte and one-byte characters.
  for (int units : {1, 7, 8, 9, 16, 31, 63}) {
    for (const std::string& text : {ChineseText(units), std::string(units, 'x'), ChineseText(units / 2) + "a1"}) {
      std::string scrambled = Scramble(text);
      char restored[200] = {};
      ASSERT_TRUE(CTQEncrypt::XorCrevasse(scrambled.c_str(), restored, sizeof(restored))) << units;
      EXPECT_EQ(restored, text);
    }
  }
}

TEST(XorCrevasse, RefusesTextsNotInScrambledFormWithAnEmptyOutput) {
  std::string good = Scramble("abcdefghi");
  std::string mismatched = good.substr(0, 64);  // length word 9 asks for 128 digits
  std::string notHex = good;
  // Digit 12 begins the cipher word of the second group, so the length word at the front is still
  // valid.
  notHex[12] = 'G';
  const std::string cases[] = {std::string(63, 'A'), mismatched, notHex,
                               "a plain text of more than sixty-four characters, not scrambled at all"};
  for (const std::string& text : cases) {
    char out[64];
    // Unlike XorEncrypt, which leaves its output alone when it refuses, XorCrevasse empties it.
    std::strcpy(out, "stale");
    EXPECT_FALSE(CTQEncrypt::XorCrevasse(text.c_str(), out, sizeof(out))) << text;
    EXPECT_STREQ(out, "");
  }
}

TEST(XorCrevasse, NeedsRoomForTheLengthAndTheTerminator) {
  std::string scrambled = Scramble("abcde");
  char out[8];
  EXPECT_FALSE(CTQEncrypt::XorCrevasse(scrambled.c_str(), out, 5));
  EXPECT_TRUE(CTQEncrypt::XorCrevasse(scrambled.c_str(), out, 6));
  EXPECT_STREQ(out, "abcde");
}

TEST(XorCrevasse, FailsRatherThanCutAChineseTextInsideACharacter) {
  // Two characters are two units but four bytes: an output of 3 or 4 bytes cannot hold them.
  std::string text = ChineseText(2);
  std::string scrambled = Scramble(text);
  // Counted in units, two plus a terminator would fit in 3. The bytes decide: four plus the
  // terminator make 5.
  for (WORD size : {3, 4}) {
    char out[8];
    std::strcpy(out, "stale");
    EXPECT_FALSE(CTQEncrypt::XorCrevasse(scrambled.c_str(), out, size)) << size;
    EXPECT_STREQ(out, "");
  }
  char out[8];
  EXPECT_TRUE(CTQEncrypt::XorCrevasse(scrambled.c_str(), out, 5));
  EXPECT_EQ(std::string(out), text);
}

TEST(MapEncrypt, SubstitutesEveryByteAndMapCrevasseUndoesIt) {
  std::string all;
  // Zero is left out because it would end the C string. The other 255 values and the terminator
  // fill the 256-byte buffers exactly.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  char scrambled[256];
  char restored[256];
  ASSERT_TRUE(CTQEncrypt::MapEncrypt(all.c_str(), scrambled, sizeof(scrambled)));
  EXPECT_EQ(std::strlen(scrambled), all.size());  // no byte turns into a terminator
  EXPECT_NE(std::string(scrambled), all);
  ASSERT_TRUE(CTQEncrypt::MapCrevasse(scrambled, restored, sizeof(restored)));
  EXPECT_EQ(restored, all);
}

TEST(MapEncrypt, RefusesASourceThatDoesNotFit) {
  char out[4];
  EXPECT_FALSE(CTQEncrypt::MapEncrypt("abcd", out, sizeof(out)));
  // A refusal empties the output here, where XorEncrypt would keep its old content.
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(CTQEncrypt::MapEncrypt("abc", out, sizeof(out)));
}

}  // namespace
