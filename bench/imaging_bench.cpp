// Kernels of the image operations on a synthetic 20-megapixel photograph-like picture.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/affine.h"
#include "imaging/filters.h"
#include "imaging/mirror.h"
#include "imaging/quarter_turn.h"
#include "imaging/reduce_colors.h"
#include "imaging/stretch.h"

namespace pelora {
namespace {

// 6028 × 3391 is 20,440,948 pixels, the count each benchmark reports as items per iteration.
constexpr int kWidth = 6028;
constexpr int kHeight = 3391;

// Smooth colour gradients with a little noise: many colours, as a photograph has.
const TBitmap& Photo() {
  // The first call, from Run before its timed loop, builds the picture and later calls return the
  // same one, so making it is never timed.
  static const TBitmap photo = [] {
    TBitmap b(kWidth, kHeight, TPixelFormat::pf24bit);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kWidth; ++x, p += 3) {
        // Each pixel advances the 32-bit state by multiply-and-add, which wraps modulo 2^32; bits
        // 16 to 19 then give n from -8 to 7.
        noise = noise * 1103515245u + 12345u;
        const int n = static_cast<int>((noise >> 16) & 15) - 8;
        const auto clamp = [](int v) {
          return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        };
        // Gradient plus noise can leave 0..255: at x = 6027, 6027 * 255 / 6028 is 254, and n = 7
        // makes 261, which is clamped to 255.
        p[0] = clamp(x * 255 / kWidth + n);
        p[1] = clamp(y * 255 / kHeight + n);
        p[2] = clamp((x + y) * 255 / (kWidth + kHeight) + n);
      }
    }
    return b;
  }();
  return photo;
}

template <class Op>
void Run(benchmark::State& state, Op op) {
  const TBitmap& photo = Photo();
  // Only the operation is timed; DoNotOptimize keeps its result from being optimised away.
  for (auto _ : state) {
    auto result = op(photo);
    benchmark::DoNotOptimize(result);
  }
  // Items are source pixels, so the reported rate is pixels per second whatever size the result
  // has.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_QuarterTurn(benchmark::State& s) {
  Run(s, [](const TBitmap& b) { return RotateBitmapQuarter(b, 2); });
}
void BM_Mirror(benchmark::State& s) {
  Run(s, [](const TBitmap& b) { return MirrorBitmap(b, false); });
}
void BM_Rotate45(benchmark::State& s) {
  Run(s, [](const TBitmap& b) { return RotateBitmapByAngle(b, 45); });
}
void BM_Soften(benchmark::State& s) {
  Run(s, [](const TBitmap& b) { return FilterBitmap(b, TSoftenPixel{}); });
}
void BM_Sharpen(benchmark::State& s) {
  Run(s, [](const TBitmap& b) { return FilterBitmap(b, TSharpenPixel{}); });
}
void BM_ResizeNearestThird(benchmark::State& s) {
  // kWidth / 3 and kHeight / 3 are 2009 × 1130; integer division drops the remainder of 3391 / 3.
  Run(s, [](const TBitmap& b) { return StretchBitmapNearest(b, kWidth / 3, kHeight / 3); });
}
void BM_ResizeSmoothThird(benchmark::State& s) {
  Run(s, [](const TBitmap& b) { return StretchBitmapSmooth(b, kWidth / 3, kHeight / 3); });
}
void BM_Octree256Diffused(benchmark::State& s) {
  Run(s, [](const TBitmap& b) { return ReduceColorsOctree(b, 256, true); });
}
void BM_MedianCut256Diffused(benchmark::State& s) {
  Run(s, [](const TBitmap& b) {
    return ReduceColorsMedianCut(b, 8, kMedianCutDiffuse | kMedianCutByVariance);
  });
}

// Every benchmark reports its times in milliseconds.
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate45)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soften)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeNearestThird)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeSmoothThird)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Octree256Diffused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianCut256Diffused)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
