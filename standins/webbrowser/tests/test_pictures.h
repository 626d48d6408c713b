// Pictures the web control's tests serve: a bottom-up 24-bit BMP of one colour.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace webtest {

inline std::string solidBmp(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  // BMP rows are padded to a multiple of 4 bytes: width 2 gives (6 + 3) & ~3 = 8, width 4 gives
  // 12.
  const int stride = (width * 3 + 3) & ~3;
  // The pixels start after a 14 byte file header and a 40 byte info header; fields not set below
  // stay zero.
  std::string bmp(54, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(54 + stride * height));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < height; ++y) {
    std::string row;
    // A 24-bit BMP stores each pixel as blue, green, red.
    for (int x = 0; x < width; ++x) row += std::string{static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
    row.resize(static_cast<size_t>(stride), '\0');
    bmp += row;
  }
  return bmp;
}

}  // namespace webtest
