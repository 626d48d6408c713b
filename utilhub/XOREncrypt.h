// A self-keyed text scrambler: each byte of a text of at most 255 bytes becomes four lowercase
// hexadecimal digits (a key byte, then the text byte XOR the key byte); the key is the text's
// length followed by four random bytes, used in turn, and the text is padded with random bytes
// to a multiple of five positions.
#pragma once

#include <afx.h>

class CXOREncrypt {
 public:
  // The number of digits written (20 × ceil(length / 5)); 0, with out empty, for a text longer
  // than 255 bytes or an output buffer smaller than that number plus the terminator.
  static WORD EncryptData(const char* text, char* out, WORD outSize);
  // The number of bytes written; 0, with out empty, for a text that is not a scrambled text or
  // an output buffer smaller than its length plus the terminator.
  static WORD CrevasseData(const char* scrambled, char* out, WORD outSize);

 private:
  CXOREncrypt() = default;
};
