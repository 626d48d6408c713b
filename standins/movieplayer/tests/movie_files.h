// Movies for the tests, written with giflib: frames of a few colours with their delays, index 0
// transparent.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tq {

inline std::string testPath(const char* name) { return std::string(std::getenv("TQ_TEST_HOME")) + "/" + name; }

// Palette: 0 transparent, 1 red, 2 green, 3 blue.
enum MovieColour : GifByteType { kClear = 0, kRed = 1, kGreen = 2, kBlue = 3 };

// A movie of `frames` frames of side × side pixels; pixel(frame, x, y) gives each colour.
inline std::string writeMovie(const char* name, int frames, int side, int delayHundredths,
                              const std::function<GifByteType(int, int, int)>& pixel) {
  const std::string path = testPath(name);
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  EXPECT_NE(gif, nullptr);
  EGifSetGifVersion(gif, true);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, side, side, 8, 0, map);
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb{};
    gcb.DelayTime = delayHundredths;
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.TransparentColor = kClear;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
    std::vector<GifByteType> row(static_cast<size_t>(side));
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) row[static_cast<size_t>(x)] = pixel(f, x, y);
      EGifPutLine(gif, row.data(), side);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return path;
}

}  // namespace tq
