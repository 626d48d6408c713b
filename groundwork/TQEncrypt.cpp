/*
 * Turns short texts into storable forms and back, and computes MD5 digests. XorEncrypt works on
 * UTF-16 units and writes each one beside its key word, so XorCrevasse needs nothing but the text
 * itself to undo it. The Map pair sends bytes through two tables by way of MapBytes. MD5Encrypt
 * feeds a local Md5 object, whose finish must be its last call because it pads the running state.
 * The methods share no changing state except the random generator, of which each thread has its
 * own.
 */
#include "TQEncrypt.h"

#include "HexDigit.h"
#include "UrlCoding.h"

#include <array>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// A scrambled text holds at most this many UTF-16 units (512 digits).
constexpr int kMaxXorUnits = 63;
constexpr int kUnitsPerBlock = 8;
constexpr int kDigitsPerGroup = 8;

WORD RandomWord() {
  thread_local std::mt19937 generator{std::random_device{}()};
  // The remainder gives 0 to 65534, so 0xFFFF does not occur.
  return static_cast<WORD>(generator() % 0xFFFF);
}

bool ReadHexWord(const char* digits, WORD& value) {
  // Digits are taken from the highest down: "0063" gives 0x63. After a failure the value may hold
  // the digits read so far.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    int nibble = HexDigitValue(digits[i]);
    if (nibble < 0) return false;
    value = static_cast<WORD>((value << 4) | nibble);
  }
  return true;
}

// Rounds up in whole blocks: 0 stays 0, 2 becomes 8 and 9 becomes 16.
int RoundUpToBlock(int units) { return (units + kUnitsPerBlock - 1) / kUnitsPerBlock * kUnitsPerBlock; }

// The substitution table is a fixed permutation of the byte values 1-255 (97 is prime to 255),
// so no byte becomes a terminator; the inverse is derived from it.
constexpr std::array<BYTE, 256> MakeEncryptMap() {
  std::array<BYTE, 256> map{};
  // Entry 0 stays 0. For i = 1 the result is 91 % 255 + 1 = 92, and for i = 3 it is 285 % 255 + 1
  // = 31.
  for (int i = 1; i < 256; ++i) map[i] = static_cast<BYTE>(((i - 1) * 97 + 0x5B) % 255 + 1);
  return map;
}
constexpr std::array<BYTE, 256> MakeCrevasseMap(const std::array<BYTE, 256>& encrypt) {
  std::array<BYTE, 256> map{};
  // Swaps index and value, so 92 leads back to 1. This works because no two entries of the first
  // table are equal.
  for (int i = 0; i < 256; ++i) map[encrypt[i]] = static_cast<BYTE>(i);
  return map;
}
constexpr std::array<BYTE, 256> kEncryptMap = MakeEncryptMap();
constexpr std::array<BYTE, 256> kCrevasseMap = MakeCrevasseMap(kEncryptMap);

// A source that does not fit the output whole is refused with an empty output.
bool MapBytes(const std::array<BYTE, 256>& map, LPCSTR source, LPSTR output, WORD outputSize) {
  if (outputSize == 0) return false;
  size_t length = std::strlen(source);
  // The output is emptied before the source is copied, so the two must be separate buffers.
  output[0] = '\0';
  if (length >= outputSize) return false;
  // The cast to BYTE keeps characters from 0x80 up from becoming negative indexes where char is
  // signed.
  for (size_t i = 0; i < length; ++i) output[i] = static_cast<char>(map[static_cast<BYTE>(source[i])]);
  output[length] = '\0';
  return true;
}

// RFC 1321.
class Md5 {
 public:
  void update(const BYTE* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      block_[blockLength_++] = data[i];
      if (blockLength_ == 64) {
        transform();
        blockLength_ = 0;
      }
    }
    bitCount_ += static_cast<uint64_t>(length) * 8;
  }

  std::array<BYTE, 16> finish() {
    // The count is saved first, since the padding below goes through update and would be added to
    // it.
    uint64_t bits = bitCount_;
    static const BYTE kPadding[64] = {0x80};
    // Fills the block to 56 bytes, leaving 8 for the length. With 3 bytes pending the padding is
    // 53 long; with 60 pending it is also 60 and runs into a second block. It is between 1 and 64
    // bytes long, so kPadding suffices.
    size_t padLength = blockLength_ < 56 ? 56 - blockLength_ : 120 - blockLength_;
    update(kPadding, padLength);
    BYTE lengthBytes[8];
    for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<BYTE>(bits >> (8 * i));
    update(lengthBytes, 8);
    std::array<BYTE, 16> digest{};
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<BYTE>(state_[i / 4] >> (8 * (i % 4)));
    return digest;
  }

 private:
  // The shift counts used lie between 4 and 23, so neither shift reaches the full width of 32.
  static uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void transform() {
    static const uint32_t kSine[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
      // Words are put together byte by byte, lowest first, which gives the same result whatever
      // the byte order or alignment of the machine.
      words[i] = static_cast<uint32_t>(block_[i * 4]) | static_cast<uint32_t>(block_[i * 4 + 1]) << 8 |
                 static_cast<uint32_t>(block_[i * 4 + 2]) << 16 | static_cast<uint32_t>(block_[i * 4 + 3]) << 24;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Four rounds of 16 steps, each with its own mixing function and its own order of reading the
    // words: the second starts at word 1, the third at word 5 and the fourth at word 0.
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      uint32_t next = d;
      d = c;
      c = b;
      b = b + rotateLeft(a + f + kSine[i] + words[g], kShift[i]);
      a = next;
    }
    // The result is added to the earlier state instead of replacing it, which chains each block to
    // those before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  BYTE block_[64] = {};
  size_t blockLength_ = 0;
  uint64_t bitCount_ = 0;
};

}  // namespace

CTQEncrypt::CTQEncrypt() {}
CTQEncrypt::~CTQEncrypt() {}

bool CTQEncrypt::XorEncrypt(LPCSTR pszSourceData, LPSTR pszEncrypData, WORD wSize) {
  // The count includes the terminator, hence the subtraction. A failed conversion returns 0,
  // becomes -1 here and is refused.
  int units = MultiByteToWideChar(CP_ACP, 0, pszSourceData, -1, nullptr, 0) - 1;
  if (units < 0 || units > kMaxXorUnits) return false;
  int rounded = RoundUpToBlock(units);
  if (wSize < rounded * kDigitsPerGroup + 1) return false;

  std::vector<wchar_t> text(units + 1, L'\0');
  UrlCoding::CharToWChar(pszSourceData, text.data());
  WORD key[kUnitsPerBlock];
  // The first key word doubles as the length, which XorCrevasse reads from the first four digits.
  // For "ab" it is 2, and the first group becomes "00020063", as 0x61 ^ 2 is 0x63.
  key[0] = static_cast<WORD>(units);
  for (int i = 1; i < kUnitsPerBlock; ++i) key[i] = RandomWord();

  for (int i = 0; i < rounded; ++i) {
    WORD keyWord = key[i % kUnitsPerBlock];
    // Units past the end of the text are random filler that completes the last block.
    WORD plainWord = i < units ? static_cast<WORD>(text[i]) : RandomWord();
    // Each call also writes a terminator, which the next group overwrites.
    std::snprintf(pszEncrypData + i * kDigitsPerGroup, kDigitsPerGroup + 1, "%04X%04X", keyWord,
                  static_cast<WORD>(plainWord ^ keyWord));
  }
  // Needed for an empty text, where the loop does not run at all. XorCrevasse refuses the
  // resulting empty string, as it is shorter than one block.
  pszEncrypData[rounded * kDigitsPerGroup] = '\0';
  return true;
}

bool CTQEncrypt::XorCrevasse(LPCSTR pszEncrypData, LPSTR pszSourceData, WORD wSize) {
  if (wSize > 0) pszSourceData[0] = '\0';
  size_t length = std::strlen(pszEncrypData);
  if (length < kUnitsPerBlock * kDigitsPerGroup) return false;
  WORD units = 0;
  if (!ReadHexWord(pszEncrypData, units)) return false;
  // The length must match the stored unit count exactly, so a cut or extended text is refused
  // before any group is decoded. For 2 units it must be 64 digits.
  if (length != static_cast<size_t>(RoundUpToBlock(units)) * kDigitsPerGroup) return false;
  if (wSize < units + 1) return false;

  std::vector<wchar_t> text(units + 1, L'\0');
  // The filler groups behind the text are neither decoded nor checked for valid digits.
  for (int i = 0; i < units; ++i) {
    WORD keyWord, cipherWord;
    const char* group = pszEncrypData + i * kDigitsPerGroup;
    if (!ReadHexWord(group, keyWord) || !ReadHexWord(group + 4, cipherWord)) return false;
    text[i] = static_cast<wchar_t>(keyWord ^ cipherWord);
  }
  // The text must fit whole: cutting it could split a double-byte character.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  // An equal size is refused too, since the terminator needs one more byte.
  if (bytes < 0 || bytes >= wSize) return false;
  std::vector<char> ansi(bytes + 1, '\0');
  UrlCoding::WCharToChar(ansi.data(), text.data());
  std::memcpy(pszSourceData, ansi.data(), bytes + 1);
  return true;
}

bool CTQEncrypt::MapEncrypt(LPCSTR pszSourceData, LPSTR pszEncrypData, WORD wSize) {
  return MapBytes(kEncryptMap, pszSourceData, pszEncrypData, wSize);
}

bool CTQEncrypt::MapCrevasse(LPCSTR pszEncrypData, LPSTR pszSourceData, WORD wSize) {
  return MapBytes(kCrevasseMap, pszEncrypData, pszSourceData, wSize);
}

bool CTQEncrypt::MD5Encrypt(LPCSTR pszSourceData, char szMD5Result[33]) {
  Md5 md5;
  md5.update(reinterpret_cast<const BYTE*>(pszSourceData), std::strlen(pszSourceData));
  std::array<BYTE, 16> digest = md5.finish();
  // Each step writes two digits and a terminator that the next step overwrites; the last one lands
  // at index 32.
  for (int i = 0; i < 16; ++i) std::snprintf(szMD5Result + i * 2, 3, "%02X", digest[i]);
  return true;
}
