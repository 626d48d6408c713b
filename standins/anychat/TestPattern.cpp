// The test pattern the SDK sends when the machine has no camera.
#include <algorithm>
#include <cstring>

#include "AnyChatScript.h"
#include "relay/AnyChatRelay.h"

namespace anychat::script {

namespace {

constexpr int kBars = 8;
constexpr RGBTRIPLE kBarColours[kBars] = {
    {255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},   // white, yellow, cyan, green (BGR)
    {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {16, 16, 16},  // magenta, red, blue, black
};
constexpr RGBTRIPLE kStrip = {64, 64, 64};
constexpr RGBTRIPLE kMarker = {255, 255, 255};

// Rows counted from the top; the bars fill the top three quarters.
bool inBars(LONG y, LONG height) { return y < height * 3 / 4; }

RGBTRIPLE barColour(DWORD userId, LONG x, LONG width) {
  // Integer division gives the bar, and the user ID rotates the colours. At width 160, x = 45 is
  // bar 360 / 160 = 2; for user 3 that picks entry 5, red. Users whose IDs differ by a multiple of
  // 8 get the same picture.
  return kBarColours[(static_cast<DWORD>(x * kBars / width) + userId) % kBars];
}

bool same(const BYTE* pixel, const RGBTRIPLE& colour) {
  return pixel[0] == colour.rgbtBlue && pixel[1] == colour.rgbtGreen && pixel[2] == colour.rgbtRed;
}

}  // namespace

BITMAPINFOHEADER TestPatternHeader(LONG width, LONG height) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  // A positive height marks the rows as bottom-up, matching the order TestPatternFrame writes them
  // in.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = relay::videoStride(static_cast<uint32_t>(width)) * static_cast<DWORD>(height);
  return header;
}

std::vector<BYTE> TestPatternFrame(DWORD userId, DWORD frameNumber, LONG width, LONG height) {
  if (width <= 0 || height <= 0) return {};
  const DWORD stride = relay::videoStride(static_cast<uint32_t>(width));
  // The zero fill also sets the padding bytes at each row's end, which the loop below never
  // writes.
  std::vector<BYTE> bits(static_cast<size_t>(stride) * height, 0);
  const LONG markerWidth = std::max<LONG>(1, width / kBars);
  // The marker moves 4 pixels per frame and wraps: at width 160, frame 41 puts it at 164 % 160 =
  // 4. Near the right edge it is cut off, not continued on the left.
  const LONG markerLeft = static_cast<LONG>((frameNumber * 4) % static_cast<DWORD>(width));
  for (LONG y = 0; y < height; ++y) {
    // y counts from the top while memory starts with the bottom row, so y = 0 lands in the last
    // row of the buffer.
    BYTE* row = &bits[static_cast<size_t>(stride) * (height - 1 - y)];
    for (LONG x = 0; x < width; ++x) {
      RGBTRIPLE colour = kStrip;
      if (inBars(y, height)) {
        colour = barColour(userId, x, width);
      } else if (x >= markerLeft && x < markerLeft + markerWidth) {
        colour = kMarker;
      }
      std::memcpy(row + 3 * x, &colour, 3);
    }
  }
  return bits;
}

// Checks the picture without knowing the frame number: below the bars a pixel may be strip or
// marker colour anywhere, so the marker's position is not verified. Padding bytes are not compared
// either.
bool IsTestPatternOf(DWORD userId, const void* bits, DWORD length, const BITMAPINFOHEADER& header) {
  // The side limits come before the size calculation and keep it small: at most 3072 * 1024 bytes,
  // well within a DWORD. A top-down frame, with its negative height, is refused here too.
  if (!bits || header.biSize != sizeof(BITMAPINFOHEADER) || header.biBitCount != 24 || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight <= 0 || header.biWidth > static_cast<LONG>(relay::kVideoSideMax) ||
      header.biHeight > static_cast<LONG>(relay::kVideoSideMax))
    return false;
  const DWORD stride = relay::videoStride(static_cast<uint32_t>(header.biWidth));
  // Must hold before the loops, which read every row the header promises.
  if (length != stride * static_cast<DWORD>(header.biHeight)) return false;
  const auto* pixels = static_cast<const BYTE*>(bits);
  for (LONG y = 0; y < header.biHeight; ++y) {
    const BYTE* row = pixels + static_cast<size_t>(stride) * (header.biHeight - 1 - y);
    for (LONG x = 0; x < header.biWidth; ++x) {
      const BYTE* pixel = row + 3 * x;
      bool fits = inBars(y, header.biHeight) ? same(pixel, barColour(userId, x, header.biWidth))
                                             : same(pixel, kStrip) || same(pixel, kMarker);
      if (!fits) return false;
    }
  }
  return true;
}

}  // namespace anychat::script
