/*
 * Turns a text into hexadecimal digits that carry their own key, and back, keeping no state of its
 * own between calls. EncryptData writes each key byte beside the value it scrambled, and the first
 * key byte is the length, so CrevasseData needs nothing but the digits to find the text and tell
 * it from the padding.
 */
#include "XOREncrypt.h"

#include "HexDigit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kKeyLength = 5;
constexpr size_t kTextLimit = 255;
constexpr size_t kDigitsPerPosition = 4;

// The remainder of 255 gives 0 to 254; 255 never occurs.
BYTE RandomByte() { return static_cast<BYTE>(rand() % 255); }

// Rounds up to a multiple of five: 0 stays 0, 5 stays 5 and 6 becomes 10.
size_t Positions(size_t length) { return (length + kKeyLength - 1) / kKeyLength * kKeyLength; }

// The byte written by two hexadecimal digits, or -1.
int HexByte(const char* digits) {
  int high = HexDigitValue(digits[0]);
  int low = HexDigitValue(digits[1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

WORD CXOREncrypt::EncryptData(const char* text, char* out, WORD outSize) {
  if (out && outSize > 0) out[0] = '\0';
  if (!text || !out) return 0;
  size_t length = std::strlen(text);
  if (length > kTextLimit) return 0;
  BYTE key[kKeyLength] = {static_cast<BYTE>(length)};
  for (size_t i = 1; i < kKeyLength; ++i) key[i] = RandomByte();
  size_t positions = Positions(length);
  if (outSize < positions * kDigitsPerPosition + 1) return 0;
  for (size_t i = 0; i < positions; ++i) {
    BYTE k = key[i % kKeyLength];
    BYTE v = i < length ? static_cast<BYTE>(static_cast<BYTE>(text[i]) ^ k) : static_cast<BYTE>(k ^ RandomByte());
    // Each call also writes a terminator, which the next one overwrites and the last one leaves.
    // For a five-byte text starting with 'A' (0x41) the first group is "0544".
    snprintf(out + i * kDigitsPerPosition, kDigitsPerPosition + 1, "%02x%02x", k, v);
  }
  return static_cast<WORD>(positions * kDigitsPerPosition);
}

WORD CXOREncrypt::CrevasseData(const char* scrambled, char* out, WORD outSize) {
  if (out && outSize > 0) out[0] = '\0';
  if (!scrambled || !out || outSize == 0) return 0;
  size_t digits = std::strlen(scrambled);
  if (digits < kKeyLength * kDigitsPerPosition) return 0;
  int length = HexByte(scrambled);
  // The length must account for every digit: 6 needs 10 positions, so exactly 40 digits. A length
  // of 0 fails too, as at least 20 digits are present.
  if (length < 0 || digits != Positions(static_cast<size_t>(length)) * kDigitsPerPosition) return 0;
  if (length > outSize - 1) return 0;
  for (int i = 0; i < length; ++i) {
    int k = HexByte(scrambled + i * kDigitsPerPosition);
    int v = HexByte(scrambled + i * kDigitsPerPosition + 2);
    // Earlier bytes may already be in out, so it is emptied again. Digits of the padding are not
    // checked.
    if (k < 0 || v < 0) {
      out[0] = '\0';
      return 0;
    }
    out[i] = static_cast<char>(k ^ v);
  }
  out[length] = '\0';
  return static_cast<WORD>(length);
}
