// Recolouring a 1024×768 image with the skin colour, 32-bit pixel by pixel and 8-bit through its
// colour table, in pixels per second beside memcpy of the same bytes; and redrawing the skinned
// test dialog with its children after SetSkinResource, in redraws per second beside one
// RenderImage of a bitmap the dialog's size.
#include "SkinRenderManager.h"
#include "SkinResourceManager.h"
#include "SkinTestDialog.h"
#include "floors.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pf/user.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kPixels = double(kWidth) * kHeight;

CSkinRenderManager g_render;
CSkinResourceManager g_resources;

// Alternates between two skin colours so that every pass recolours (never the default).
void alternateSkin(int iteration) {
  g_render.SetSkinRenderInfo(tagSkinRenderInfo{static_cast<WORD>(iteration % 2 ? 120 : 30), 0.1, -0.1});
}

void fillColours(CImage& image) {
  // The low byte of each coordinate repeats every 256 pixels. At x = 300, y = 5 the colour is red
  // 44, green 5 and blue 41, the low byte of 300 xor 5.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) image.SetPixel(x, y, RGB(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
}

void setPixelRate(benchmark::State& state, double pixelsPerIteration) {
  // kIsRate divides the total by the elapsed time: ten passes over the full image give 7,864,320
  // pixels to divide.
  state.counters["pixels"] =
      benchmark::Counter(pixelsPerIteration * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Memcpy32(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x11223344), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::DoNotOptimize(to.data());
  }
  setPixelRate(state, kPixels);
}
BENCHMARK(BM_Memcpy32)->UseRealTime();

void BM_RenderImage32(benchmark::State& state) {
  CImage image;
  image.Create(kWidth, kHeight, 32, CImage::createAlphaChannel);
  // Filled once outside the timed loop; the same image then goes through every pass.
  fillColours(image);
  int i = 0;
  for (auto _ : state) {
    alternateSkin(i++);
    g_render.RenderImage(image);
  }
  setPixelRate(state, kPixels);
}
BENCHMARK(BM_RenderImage32)->UseRealTime();

void BM_Memcpy8(benchmark::State& state) {
  // One byte per pixel, so this copy moves 786,432 bytes where the 32-bit one moves 3,145,728,
  // while both count the same number of pixels.
  std::vector<uint8_t> from(size_t(kWidth) * kHeight, 0x5A), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
  }
  setPixelRate(state, kPixels);
}
BENCHMARK(BM_Memcpy8)->UseRealTime();

void BM_RenderImage8(benchmark::State& state) {
  CImage image;
  image.Create(kWidth, kHeight, 8);
  RGBQUAD table[256];
  // RGBQUAD is ordered blue, green, red, and BYTE wraps at 256: entry 100 gets blue 100, green 155
  // and red 188, since 700 mod 256 is 188.
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  image.SetColorTable(0, 256, table);
  int i = 0;
  for (auto _ : state) {
    alternateSkin(i++);
    g_render.RenderImage(image);
  }
  setPixelRate(state, kPixels);
}
BENCHMARK(BM_RenderImage8)->UseRealTime();

void BM_RedrawAfterSetSkinResource(benchmark::State& state) {
  CSkinTestDialog dialog;
  if (!dialog.Create(IDD_SKIN_TEST)) {
    state.SkipWithError("the test dialog was not made");
    return;
  }
  dialog.ShowWindow(SW_SHOW);
  // Messages from creating and showing the dialog are handled here, so that the first timed
  // iteration does not pay for them.
  pf::pumpUntilIdle();
  int i = 0;
  for (auto _ : state) {
    g_resources.SetSkinResource(tagSkinRenderInfo{static_cast<WORD>(i++ % 2 ? 120 : 30), 0.0, 0.0});
    // Repainting goes through the message queue; pumping inside the loop puts that work into the
    // iteration that caused it.
    pf::pumpUntilIdle();
  }
  state.counters["redraws"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  dialog.DestroyWindow();
  // Messages left over from the destruction are handled before the next benchmark starts.
  pf::pumpUntilIdle();
}
BENCHMARK(BM_RedrawAfterSetSkinResource)->UseRealTime();

void BM_RenderImageOfTheDialogSize(benchmark::State& state) {
  CImage image;
  image.Create(CSkinTestDialog::kWidth, CSkinTestDialog::kHeight, 32);
  int i = 0;
  for (auto _ : state) {
    alternateSkin(i++);
    g_render.RenderImage(image);
  }
  // The counter has the same name as the dialog benchmark's, because main compares the two under
  // "redraws".
  state.counters["redraws"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderImageOfTheDialogSize)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Gives the resource manager a skin before a benchmark creates the dialog.
  g_resources.SetSkinResource(tagSkinRenderInfo{DEFAULT_SKIN_HUE, 0.0, 0.0});
  return tqbench::RunWithFloors(
      argc, argv,
      {{"RenderImage 32-bit 1024x768", "BM_RenderImage32/real_time", "BM_Memcpy32/real_time", "pixels"},
       {"RenderImage 8-bit 1024x768", "BM_RenderImage8/real_time", "BM_Memcpy8/real_time", "pixels"},
       {"dialog redraw after SetSkinResource", "BM_RedrawAfterSetSkinResource/real_time",
        "BM_RenderImageOfTheDialogSize/real_time", "redraws"}});
}
