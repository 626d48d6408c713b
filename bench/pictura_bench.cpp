// Drawing a 256×256 PNG with per-pixel alpha, and a colour-keyed bitmap of the same size, onto a
// 32-bit surface with Pictura (no drawing engine), in pixels per second, beside AlphaBlend of
// the same pixels and memcpy of the same bytes; the ratios are printed at the end.
#include "BitImage.h"
#include "PngImage.h"

#include <benchmark/benchmark.h>
#include <canvas.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr double kPixels = double(kSize) * kSize;
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr uint32_t kSurface = 0x00604020;  // what every draw goes over

std::map<std::string, double> g_rates;  // pixels per second by benchmark

// The alpha of pixel i: every value, so blending takes its general path.
uint32_t alphaOf(int i) { return static_cast<uint32_t>((i * 7) & 0xFF); }

// Runs the drawing for the benchmark's iterations and keeps its rate.
template <class Draw>
void measure(benchmark::State& state, const char* name, Draw&& draw) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["pixels"] = benchmark::Counter(kPixels * double(state.iterations()), benchmark::Counter::kIsRate);
  if (seconds > 0) g_rates[name] = kPixels * double(state.iterations()) / seconds;
}

std::string writeAlphaPng() {
  CImage image;
  image.Create(kSize, kSize, 32, CImage::createAlphaChannel);
  for (int y = 0; y < kSize; ++y) {
    auto* row = static_cast<uint32_t*>(image.GetPixelAddress(0, y));
    for (int x = 0; x < kSize; ++x) row[x] = (alphaOf(y * kSize + x) << 24) | 0x00C86400;
  }
  const std::string path = (std::filesystem::temp_directory_path() / "pictura_bench_alpha.png").string();
  image.Save(path.c_str());
  return path;
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kSize) * kSize, 0x11223344), to(size_t(kSize) * kSize);
  measure(state, "memcpy", [&] {
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::DoNotOptimize(to.data());
  });
}
BENCHMARK(BM_Memcpy);

void BM_AlphaBlend(benchmark::State& state) {
  tq::Canvas source(kSize, kSize), target(kSize, kSize, kSurface);
  for (int i = 0; i < kSize * kSize; ++i) {
    const uint32_t a = alphaOf(i);
    source.bits[i] = (a << 24) | ((0xC8 * a / 255) << 16) | ((0x64 * a / 255) << 8);
  }
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  measure(state, "AlphaBlend",
          [&] { AlphaBlend(target.dc, 0, 0, kSize, kSize, source.dc, 0, 0, kSize, kSize, blend); });
}
BENCHMARK(BM_AlphaBlend);

void BM_PngDrawImage(benchmark::State& state) {
  tq::Canvas target(kSize, kSize, kSurface);
  CPngImage picture;
  const std::string path = writeAlphaPng();
  if (!picture.LoadImageA(path.c_str())) {
    state.SkipWithError("the picture did not load");
    return;
  }
  std::filesystem::remove(path);
  CDC* dc = CDC::FromHandle(target.dc);
  measure(state, "CPngImage::DrawImage", [&] { picture.DrawImage(dc, 0, 0); });
}
BENCHMARK(BM_PngDrawImage);

void BM_BitmapTransDrawImage(benchmark::State& state) {
  tq::Canvas target(kSize, kSize, kSurface);
  CBitImage bitmap;
  bitmap.Create(kSize, kSize, 24);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) bitmap.SetPixel(x, y, (x + y) % 5 == 0 ? kKey : RGB(x, y, 90));
  }
  CDC* dc = CDC::FromHandle(target.dc);
  measure(state, "CBitImage::TransDrawImage", [&] { bitmap.TransDrawImage(dc, 0, 0, kKey); });
}
BENCHMARK(BM_BitmapTransDrawImage);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* what : {"CPngImage::DrawImage", "CBitImage::TransDrawImage"}) {
    if (!g_rates.count(what) || g_rates["AlphaBlend"] <= 0 || g_rates["memcpy"] <= 0) continue;
    std::printf("%-26s %12.0f pixels/s   to AlphaBlend %.3f   to memcpy %.4f\n", what, g_rates[what],
                g_rates[what] / g_rates["AlphaBlend"], g_rates[what] / g_rates["memcpy"]);
  }
  return 0;
}
