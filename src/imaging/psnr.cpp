/*
 * Computes the peak signal-to-noise ratio of two same-size pictures over all three channels. Rows
 * are split into parts run by RunRowParts. Each part reads rows through its own TBgrRows pair and
 * writes its squared-error sum to its own slot in part_sums, so the parts share no counter. The
 * stop token is checked before every row. Identical or empty pictures give infinity.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "imaging/bgr_rows.h"
#include "imaging/metric_parts.h"
#include "imaging/metrics.h"
#include "imaging/row_parts.h"

namespace pelora {

void CheckSameSize(const TBitmap& reference, const TBitmap& distorted, const char* figure) {
  if (reference.Width() != distorted.Width() || reference.Height() != distorted.Height()) {
    throw EPictureSizeMismatch(std::string(figure) + ": the pictures differ in size");
  }
}

// Blocks of 16384 samples keep the running sum inside 32 bits (16384 × 255² < 2³²), which lets
// the compiler use wide integer lanes.
PELORA_VECTOR_CLONES
uint64_t SquaredError(const uint8_t* a, const uint8_t* b, size_t n) {
  constexpr size_t kBlock = 16384;
  uint64_t total = 0;
  // Each block's 32-bit sum is widened into the 64-bit total before the next block starts, so only
  // the total grows with n.
  for (size_t start = 0; start < n; start += kBlock) {
    const size_t end = start + kBlock < n ? start + kBlock : n;
    uint32_t block = 0;
    for (size_t i = start; i < end; ++i) {
      const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
      block += static_cast<uint32_t>(d * d);
    }
    total += block;
  }
  return total;
}

double PsnrOfSquaredError(uint64_t sum, int width, int height) {
  if (sum == 0) return std::numeric_limits<double>::infinity();
  // width × 3 is formed in size_t so that a wide picture does not overflow int.
  const double samples = static_cast<double>(static_cast<size_t>(width) * 3) * height;
  const double mse = static_cast<double>(sum) / samples;
  // Example: a sum of 300 over 100 samples gives mse 3 and 10 × log10(65025 / 3) ≈ 43.36 dB.
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

double PeakSignalToNoiseRatio(const TBitmap& reference, const TBitmap& distorted,
                              const std::stop_token& stop, int threads) {
  CheckSameSize(reference, distorted, "PSNR");
  const size_t samples = static_cast<size_t>(reference.Width()) * 3;
  // Returned before any conversion, and this also avoids a division by zero samples later.
  if (samples == 0 || reference.Height() == 0) {
    return std::numeric_limits<double>::infinity();
  }
  TBitmap converted_a;
  TBitmap converted_b;
  // converted_a and converted_b are the storage handed to ReadableByRows, and they live until
  // every part has finished.
  const TBitmap& ra = ReadableByRows(reference, converted_a);
  const TBitmap& rb = ReadableByRows(distorted, converted_b);
  const int height = reference.Height();
  const int parts = RowPartCount(threads, static_cast<int64_t>(reference.Width()) * height, height);
  std::vector<uint64_t> part_sums(static_cast<size_t>(parts));
  RunRowParts(parts, [&](int part) {
    TBgrRows a(ra);
    TBgrRows b(rb);
    const TRowRange rows = RowPart(part, parts, height);
    uint64_t sum = 0;
    for (int y = rows.begin; y < rows.end; ++y) {
      ThrowIfStopped(stop);
      sum += SquaredError(a.Row(y), b.Row(y), samples);
    }
    part_sums[static_cast<size_t>(part)] = sum;
  });
  uint64_t sum = 0;
  // Added in part order after RunRowParts has returned.
  for (const uint64_t part_sum : part_sums) sum += part_sum;
  return PsnrOfSquaredError(sum, reference.Width(), height);
}

}  // namespace pelora
