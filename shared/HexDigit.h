// The value of a hexadecimal digit of either case. Readers whose format has one case only
// keep their own, stricter check.
#pragma once

// -1 for a character that is no hexadecimal digit.
inline int HexDigitValue(char cbDigit) {
  if (cbDigit >= '0' && cbDigit <= '9') return cbDigit - '0';
  if (cbDigit >= 'a' && cbDigit <= 'f') return cbDigit - 'a' + 10;
  if (cbDigit >= 'A' && cbDigit <= 'F') return cbDigit - 'A' + 10;
  return -1;
}
