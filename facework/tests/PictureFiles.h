// Pictures of four coloured quadrants for the editor's tests, in memory and as BMP, PNG and
// JPEG files.
#pragma once

#include <atlimage.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The platform's INT32 is the one the JPEG library's headers would declare again.
#define XMD_H
#include <jpeglib.h>

namespace facework_test {

// The index is 1 for the right half plus 2 for the lower half, as QuadrantColor computes it.
inline constexpr COLORREF kQuadrants[4] = {RGB(220, 30, 30), RGB(30, 200, 40), RGB(40, 60, 230), RGB(240, 220, 20)};

// Top-left, top-right, bottom-left, bottom-right.
inline COLORREF QuadrantColor(int x, int y, int nWidth, int nHeight) {
  // In a 64 x 48 picture the point (40, 30) is right of 32 and below 24, so it takes colour 3.
  // With an odd size the middle column and row belong to the right and lower halves.
  return kQuadrants[(x >= nWidth / 2 ? 1 : 0) + (y >= nHeight / 2 ? 2 : 0)];
}

inline void MakeQuadrants(CImage& image, int nWidth, int nHeight) {
  image.Destroy();
  image.Create(nWidth, nHeight, 32);
  for (int y = 0; y < nHeight; ++y)
    for (int x = 0; x < nWidth; ++x) image.SetPixel(x, y, QuadrantColor(x, y, nWidth, nHeight));
}

// False means that the file could not be opened or closed; an error inside the JPEG library goes
// to its standard handler, which ends the process.
inline bool WriteJpeg(const std::string& path, int nWidth, int nHeight) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = nWidth;
  info.image_height = nHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first, and the quality after
  // them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(nWidth) * 3);
  for (int y = 0; y < nHeight; ++y) {
    for (int x = 0; x < nWidth; ++x) {
      const COLORREF c = QuadrantColor(x, y, nWidth, nHeight);
      row[3 * x] = GetRValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetBValue(c);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

// Compares channel by channel, because JPEG compression shifts colours slightly.
inline bool Near(COLORREF a, COLORREF b, int nTolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= nTolerance && std::abs(GetGValue(a) - GetGValue(b)) <= nTolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= nTolerance;
}

}  // namespace facework_test
