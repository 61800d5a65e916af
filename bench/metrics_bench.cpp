// The quality figures against the preview's round trip on the 20-megapixel photograph: the
// figures should take at most half the time of the round trip, the target-size search at most
// ten round trips. Run by bench/jpeg_metrics.sh, which passes the photograph as a bitmap in
// PELORA_BENCH_PHOTO.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "imaging/metrics.h"
#include "picture/bitmap_load.h"
#include "platform/jpeg/jpeg_codec.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/jpeg/jpeg_preview.h"
#include "platform/jpeg/target_quality.h"

namespace pelora {
namespace {

const TBitmap& Photo() {
  static const TBitmap photo = [] {
    const char* path = std::getenv("PELORA_BENCH_PHOTO");
    if (path == nullptr) throw std::runtime_error("PELORA_BENCH_PHOTO names no bitmap");
    TBitmap b;
    LoadBitmapFromFile(b, path);
    return b;
  }();
  return photo;
}

// The rendition at the preview's default quality.
const TBitmap& Rendition() {
  static const TBitmap rendition = [] {
    const std::vector<uint8_t> bytes = CompressJPEG(Photo(), {64});
    return DecodeJPEG(bytes.data(), bytes.size(), {}).picture;
  }();
  return rendition;
}

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * Photo().Width() * Photo().Height());
}

// Compress, write the temporary file, read it back, decode: what every recompression costs.
// One run comes before the timed ones: a large picture is timed a single time per repetition, and
// the process's first run also pays for memory it has never touched, which the many runs of a
// small picture share out among themselves. Every size is then timed in the same steady state,
// the one a window that reruns its preview is in.
void BM_RoundTrip(benchmark::State& state) {
  std::string previous;
  const auto round_trip = [&previous] {
    TJPEGImage j;
    j.SetCompressionQuality(64);
    j.Assign(Photo());
    const TRoundTripResult result = CompressThroughTemporaryFile(j, previous);
    previous = result.file_name;
    benchmark::DoNotOptimize(j.Bitmap().Bits());
  };
  round_trip();
  for (auto _ : state) round_trip();
  ::unlink(previous.c_str());
  SetPixels(state);
}

// Both figures of a preview, as the window and the command line ask for them.
void BM_Figures(benchmark::State& state) {
  Rendition();
  for (auto _ : state) benchmark::DoNotOptimize(PsnrAndSsim(Photo(), Rendition()));
  SetPixels(state);
}

void BM_Psnr(benchmark::State& state) {
  Rendition();
  for (auto _ : state) benchmark::DoNotOptimize(PeakSignalToNoiseRatio(Photo(), Rendition()));
  SetPixels(state);
}

void BM_Ssim(benchmark::State& state) {
  Rendition();
  for (auto _ : state) benchmark::DoNotOptimize(StructuralSimilarity(Photo(), Rendition()));
  SetPixels(state);
}

// The budget is the size at quality 64, so the search ends there after its seven compressions.
void BM_TargetSize(benchmark::State& state) {
  const int64_t budget = static_cast<int64_t>(CompressJPEG(Photo(), {64}).size());
  for (auto _ : state) benchmark::DoNotOptimize(FindTargetQuality(Photo(), {}, budget));
  SetPixels(state);
}

BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Figures)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Psnr)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Ssim)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TargetSize)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace pelora
