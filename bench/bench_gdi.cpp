// Block transfers of a 1024×768 32-bit image in pixels per second beside their floors: memcpy
// of the same bytes for BitBlt, pixman's OVER composite of the same premultiplied pixels for
// AlphaBlend, pixman's nearest-filter scaling for COLORONCOLOR, pixman's box-filtered shrink for the halftone
// shrink; and GBK glyphs per second.
#include <windows.h>

#include "floors.h"

#include <pixman.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;

  Surface(int w, int h, uint32_t seed) {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    // Premultiplied pixels of varied alpha, so blending takes its general path.
    for (int i = 0; i < w * h; ++i) {
      const uint32_t a = (i * 7 + seed) & 0xFF, c = a / 2;
      bits[i] = (a << 24) | (c << 16) | (c << 8) | c;
    }
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// Pixels per second of the destination, as items.
void countPixels(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

// A surface's pixels as a pixman image (premultiplied ARGB, the same bytes).
pixman_image_t* pixmanOf(const Surface& s, int w, int h) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, s.bits, w * 4);
}

// Composites the whole destination over and over, then lets both images go.
void compositeRepeatedly(benchmark::State& state, pixman_op_t op, pixman_image_t* from, pixman_image_t* to) {
  for (auto _ : state) {
    pixman_image_composite32(op, from, nullptr, to, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(from);
  pixman_image_unref(to);
  countPixels(state);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x11223344), to(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  countPixels(state);
}
BENCHMARK(BM_Memcpy)->UseRealTime();

void BM_BitBlt(benchmark::State& state) {
  Surface src(kWidth, kHeight, 1), dst(kWidth, kHeight, 2);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  countPixels(state);
}
BENCHMARK(BM_BitBlt)->UseRealTime();

void BM_AlphaBlend(benchmark::State& state) {
  Surface src(kWidth, kHeight, 1), dst(kWidth, kHeight, 2);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (auto _ : state) {
    AlphaBlend(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, kWidth, kHeight, blend);
    benchmark::ClobberMemory();
  }
  countPixels(state);
}
BENCHMARK(BM_AlphaBlend)->UseRealTime();

void BM_PixmanOver(benchmark::State& state) {
  Surface src(kWidth, kHeight, 1), dst(kWidth, kHeight, 2);
  compositeRepeatedly(state, PIXMAN_OP_OVER, pixmanOf(src, kWidth, kHeight), pixmanOf(dst, kWidth, kHeight));
}
BENCHMARK(BM_PixmanOver)->UseRealTime();

// From 800×600 up to 1024×768, in the given stretch mode.
void BM_StretchBlt(benchmark::State& state) {
  Surface src(800, 600, 1), dst(kWidth, kHeight, 2);
  SetStretchBltMode(dst.dc, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, 800, 600, SRCCOPY);
    benchmark::ClobberMemory();
  }
  countPixels(state);
}
BENCHMARK(BM_StretchBlt)->Arg(COLORONCOLOR)->Arg(HALFTONE)->UseRealTime();

// The same enlargement by pixman, nearest filter: the floor of COLORONCOLOR.
void BM_PixmanNearestStretch(benchmark::State& state) {
  Surface src(800, 600, 1), dst(kWidth, kHeight, 2);
  pixman_image_t* from = pixmanOf(src, 800, 600);
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(800.0 / kWidth), pixman_double_to_fixed(600.0 / kHeight));
  pixman_image_set_transform(from, &scale);
  pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
  compositeRepeatedly(state, PIXMAN_OP_SRC, from, pixmanOf(dst, kWidth, kHeight));
}
BENCHMARK(BM_PixmanNearestStretch)->UseRealTime();

// Down from 2048×1536 to 1024×768, where halftoning averages four pixels into one.
void BM_StretchBltHalftoneShrink(benchmark::State& state) {
  Surface src(2 * kWidth, 2 * kHeight, 1), dst(kWidth, kHeight, 2);
  SetStretchBltMode(dst.dc, HALFTONE);
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, 2 * kWidth, 2 * kHeight, SRCCOPY);
    benchmark::ClobberMemory();
  }
  countPixels(state);
}
BENCHMARK(BM_StretchBltHalftoneShrink)->UseRealTime();

// The same shrink by pixman: a box of two source pixels each way under every destination pixel.
void BM_PixmanBoxShrink(benchmark::State& state) {
  Surface src(2 * kWidth, 2 * kHeight, 1), dst(kWidth, kHeight, 2);
  pixman_image_t* from = pixmanOf(src, 2 * kWidth, 2 * kHeight);
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(2), pixman_double_to_fixed(2));
  pixman_image_set_transform(from, &scale);
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(2), pixman_double_to_fixed(2), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  free(params);
  compositeRepeatedly(state, PIXMAN_OP_SRC, from, pixmanOf(dst, kWidth, kHeight));
}
BENCHMARK(BM_PixmanBoxShrink)->UseRealTime();

// A line of 40 hanzi in 宋体 at 12 pixels (the bitmap strikes) and at 16 pixels (anti-aliased
// outlines), drawn over and over; glyphs come from the font's cache after the first line.
void BM_TextOutGbk(benchmark::State& state) {
  Surface dst(kWidth, kHeight, 2);
  HFONT font = CreateFont(-static_cast<int>(state.range(0)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
  HGDIOBJ old = SelectObject(dst.dc, font);
  SetBkMode(dst.dc, TRANSPARENT);
  const char* line = "欢迎来到游戏大厅请选择房间与桌子开始对局祝您玩得愉快好运连连欢迎来到游戏大厅请选择房间";
  const int bytes = static_cast<int>(std::strlen(line));
  int y = 0;
  for (auto _ : state) {
    TextOut(dst.dc, 0, y, line, bytes);
    y = (y + 17) % (kHeight - 20);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(bytes / 2) * int64_t(state.iterations()));
  SelectObject(dst.dc, old);
  DeleteObject(font);
}
BENCHMARK(BM_TextOutGbk)->Arg(12)->Arg(16)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return tqbench::RunWithFloors(argc, argv,
                                {{"BitBlt pixels", "BM_BitBlt/real_time", "BM_Memcpy/real_time"},
                                 {"AlphaBlend pixels", "BM_AlphaBlend/real_time", "BM_PixmanOver/real_time"},
                                 {"COLORONCOLOR stretch pixels", "BM_StretchBlt/3/real_time",
                                  "BM_PixmanNearestStretch/real_time"},
                                 {"halftone shrink pixels", "BM_StretchBltHalftoneShrink/real_time",
                                  "BM_PixmanBoxShrink/real_time"}});
}
