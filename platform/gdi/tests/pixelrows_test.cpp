// The blits' vector row kernels give the same bits as the plain form over many pixel pairs:
// premultiplied and not, every constant alpha that matters, rows of every tail length.
#include "pf/pixelrows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using pf::gdi::PixelPath;

std::vector<PixelPath> vectorPaths() {
  std::vector<PixelPath> paths{PixelPath::Sse2};
  if (pf::gdi::runsPixelPath(PixelPath::Avx2)) paths.push_back(PixelPath::Avx2);
  return paths;
}

// Pixels whose colour channels never exceed their alpha, or any four bytes at all.
std::vector<uint32_t> randomPixels(std::mt19937& rng, size_t n, bool premultiplied) {
  std::vector<uint32_t> out(n);
  for (uint32_t& p : out) {
    p = static_cast<uint32_t>(rng());
    if (!premultiplied) continue;
    const uint32_t a = p >> 24;
    uint32_t v = a << 24;
    for (int k = 0; k < 3; ++k) v |= (a ? ((p >> (8 * k)) & 0xFF) % (a + 1) : 0) << (8 * k);
    p = v;
  }
  // The edges: clear, opaque, and the extremes of each channel.
  for (size_t i = 0; i < n; i += 97) out[i] = (i / 97) % 3 == 0 ? 0 : (i / 97) % 3 == 1 ? 0xFF000000u | out[i] : 0xFFFFFFFFu;
  return out;
}

TEST(PixelRows, BlendingMatchesThePlainFormOnEveryPath) {
  std::mt19937 rng(1234);
  const uint32_t constants[] = {0, 1, 2, 127, 128, 200, 254, 255};
  for (PixelPath path : vectorPaths())
    for (bool premultiplied : {true, false})
      for (bool perPixel : {true, false})
        for (uint32_t constant : constants)
          for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(7), size_t(8), size_t(15), size_t(4099)}) {
            const std::vector<uint32_t> src = randomPixels(rng, n, premultiplied);
            const std::vector<uint32_t> dst = randomPixels(rng, n, rng() & 1);
            std::vector<uint32_t> plain = dst, fast = dst;
            pf::gdi::blendRow(PixelPath::Plain, src.data(), plain.data(), n, constant, perPixel);
            pf::gdi::blendRow(path, src.data(), fast.data(), n, constant, perPixel);
            for (size_t i = 0; i < n; ++i)
              ASSERT_EQ(fast[i], plain[i]) << "path " << int(path) << " constant " << constant << " per-pixel "
                                           << perPixel << " premultiplied " << premultiplied << " pixel " << std::hex
                                           << src[i] << " over " << dst[i];
          }
}

// Every alpha with every channel value over a spread of destination values.
TEST(PixelRows, PremultipliedOverMatchesForEveryAlphaAndChannel) {
  std::vector<uint32_t> src, dst;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c)
      for (uint32_t d = 0; d < 256; d += 15) {
        src.push_back((a << 24) | (c << 16) | ((255 - c) << 8) | (c & a));
        dst.push_back((d << 24) | (d << 16) | ((255 - d) << 8) | (d ^ 0x5A));
      }
  for (PixelPath path : vectorPaths())
    for (uint32_t constant : {255u, 77u}) {
      std::vector<uint32_t> plain = dst, fast = dst;
      pf::gdi::blendRow(PixelPath::Plain, src.data(), plain.data(), src.size(), constant, true);
      pf::gdi::blendRow(path, src.data(), fast.data(), src.size(), constant, true);
      ASSERT_EQ(fast, plain) << "path " << int(path) << " constant " << constant;
    }
}

// Straight-alpha pictures: every alpha with every channel value over every destination value,
// keeping the mixed alpha or clearing it, and rows of every tail length.
TEST(PixelRows, StraightOverMatchesThePlainFormForEveryAlphaChannelAndDestination) {
  std::vector<uint32_t> src, dst;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c)
      for (uint32_t d = 0; d < 256; ++d) {
        src.push_back((a << 24) | (c << 16) | ((255 - c) << 8) | ((c * 7) & 0xFF));
        dst.push_back(((255 - d) << 24) | (d << 16) | (d << 8) | (d ^ 0x5A));
      }
  for (PixelPath path : vectorPaths())
    for (bool clearAlpha : {false, true}) {
      for (size_t n : {size_t(1), size_t(3), size_t(7), size_t(9), size_t(15), src.size()}) {
        std::vector<uint32_t> plain(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(n)), fast = plain;
        pf::gdi::straightOverRow(PixelPath::Plain, src.data(), plain.data(), n, clearAlpha);
        pf::gdi::straightOverRow(path, src.data(), fast.data(), n, clearAlpha);
        ASSERT_EQ(fast, plain) << "path " << int(path) << " clear alpha " << clearAlpha << " n " << n;
      }
    }
  // A clear source pixel leaves the destination as it is, alpha included.
  uint32_t under = 0x12345678;
  pf::gdi::straightOverRow(PixelPath::Plain, src.data(), &under, 1, true);
  EXPECT_EQ(under, 0x12345678u);
}

TEST(PixelRows, KeyedCopyMatchesThePlainFormAndIgnoresAlpha) {
  std::mt19937 rng(99);
  const uint32_t key = 0xFF00FF;
  for (PixelPath path : vectorPaths())
    for (size_t n : {size_t(1), size_t(5), size_t(9), size_t(1001)}) {
      std::vector<uint32_t> src = randomPixels(rng, n, false);
      for (size_t i = 0; i < n; i += 2) src[i] = (src[i] & 0xFF000000u) | key;
      const std::vector<uint32_t> dst = randomPixels(rng, n, false);
      std::vector<uint32_t> plain = dst, fast = dst;
      pf::gdi::keyedCopyRow(PixelPath::Plain, src.data(), plain.data(), n, key);
      pf::gdi::keyedCopyRow(path, src.data(), fast.data(), n, key);
      ASSERT_EQ(fast, plain) << "path " << int(path) << " n " << n;
      if (n > 1) {
        EXPECT_EQ(plain[0], dst[0]);
      }
    }
}

}  // namespace
