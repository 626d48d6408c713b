// GBK text: code-page conversions, character stepping and the string classes over bytes that
// need not be valid GBK.
#include <afx.h>

#include "fuzz_support.h"

// Conversions take the input by length, so zero bytes inside it are converted too, while the
// stepping, the bounded copy and the CString calls stop at the first zero byte. The results are
// dropped, as the calls themselves are what is being exercised.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* bytes = text.c_str();  // a terminator after the input
  const int length = static_cast<int>(size);

  int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  // The spare element keeps the vector non-empty when the size query gives 0.
  std::vector<WCHAR> wide(static_cast<size_t>(wideLength > 0 ? wideLength : 0) + 1);
  wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wideLength);
  for (UINT codePage : {UINT(CP_ACP), UINT(CP_UTF8)}) {
    int back = WideCharToMultiByte(codePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    fuzz::ExactBuffer narrow(static_cast<size_t>(back > 0 ? back : 0));
    WideCharToMultiByte(codePage, 0, wide.data(), wideLength, narrow.data(), back, nullptr, nullptr);
  }
  // Reading the bytes as UTF-16 too.
  std::vector<WCHAR> units(size / 2);
  // An odd last byte is dropped: 5 input bytes give 2 units.
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  fuzz::ExactBuffer small(7);
  WideCharToMultiByte(CP_ACP, 0, units.data(), static_cast<int>(units.size()), small.data(), small.size(), nullptr, nullptr);
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, units.data(), static_cast<int>(units.size()));

  for (const char* at = bytes; *at; at = CharNextA(at)) CharPrevA(bytes, at);
  fuzz::ExactBuffer copy(9);
  // Room for 8 bytes and a terminator, so the cut can fall inside a two-byte character.
  lstrcpynA(copy.data(), bytes, static_cast<int>(copy.size()));

  CString string(bytes);
  string.MakeUpper();
  string.Find("\xD6\xD0");
  string.Replace("a", "\xB0\xA1");
  string.TrimLeft();
  string.TrimRight();
  string.Left(5);
  string.Mid(3, 4);
  string.Format("%s|%d", bytes, length);
  return 0;
}
