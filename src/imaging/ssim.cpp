#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "imaging/bgr_rows.h"
#include "imaging/metric_parts.h"
#include "imaging/metrics.h"
#include "imaging/row_parts.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELORA_WIDE_LUMA
#endif

namespace pelora {
namespace {

constexpr int kWindow = 11;
constexpr int kRadius = kWindow / 2;
constexpr float kC1 = (0.01f * 255.0f) * (0.01f * 255.0f);
constexpr float kC2 = (0.03f * 255.0f) * (0.03f * 255.0f);
// Luma is kept less this offset: the window's sums of squares then stay small enough for floats
// to hold the variances exactly enough, and variances do not change under an offset.
constexpr float kLumaOffset = 128.0f;

// The normalised one-dimensional Gaussian; the 11 × 11 window is its outer product with itself,
// which is the normalised two-dimensional Gaussian, so the filter runs as two passes.
std::array<float, kWindow> GaussianWeights() {
  std::array<double, kWindow> w{};
  double sum = 0.0;
  for (int i = 0; i < kWindow; ++i) {
    const double d = i - kRadius;
    w[static_cast<size_t>(i)] = std::exp(-d * d / (2.0 * 1.5 * 1.5));
    sum += w[static_cast<size_t>(i)];
  }
  std::array<float, kWindow> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(w[i] / sum);
  return out;
}

// The picture is worked through in tiles of this many window positions across, each from top to
// bottom. A row of a tile becomes four planes: the luma x and y of both pictures, x² + y² (the
// similarity asks only for the sum of the two variances) and xy. Each plane is filtered along
// the row once, as the row comes in, and the last eleven rows so filtered are kept; a band is
// then those eleven filtered down the columns. Working on whole rows, the eleven would not fit
// the first-level cache and filtering down would wait on the second; in tiles they fit, and the
// products are worked out once per row instead of once for each of the eleven bands a row is in.
constexpr size_t kTile = 128;
constexpr size_t kTileInput = kTile + kWindow - 1;
constexpr size_t kPlanes = 4;
// Going down a narrow strip of the pictures is nothing the processor foresees, so each row is
// asked for this many rows ahead.
constexpr int kAhead = 8;

// One thread's scratch: a row of a tile's planes; its last eleven rows filtered along the row,
// kept in a ring, each ring row holding the four planes one after another; and one band of a
// tile: its planes filtered down the columns, and its similarity map.
struct TTileScratch {
  alignas(64) std::array<std::array<float, kTileInput>, kPlanes> row;
  alignas(64) std::array<float, kWindow * kPlanes * kTile> ring;
  alignas(64) std::array<std::array<float, kTile>, kPlanes> down;
  alignas(64) std::array<float, kTile> map;

  float* Ring(size_t ring_row, size_t plane) {
    return ring.data() + (ring_row * kPlanes + plane) * kTile;
  }
};

PELORA_VECTOR_CLONES
void LumaRow(const uint8_t* __restrict bgr, float* luma, size_t width) {
  for (size_t x = 0; x < width; ++x, bgr += 3) {
    luma[x] = 0.114f * bgr[0] + 0.587f * bgr[1] + 0.299f * bgr[2] - kLumaOffset;
  }
}

#ifdef PELORA_WIDE_LUMA
// The byte shuffle that, in each 128-bit lane holding four pixels, moves one colour's byte of
// pixel i into the low byte of 32-bit integer i and clears the rest.
constexpr std::array<int8_t, 64> SpreadColour(int colour) {
  std::array<int8_t, 64> shuffle{};
  for (size_t i = 0; i < shuffle.size(); ++i) {
    shuffle[i] = i % 4 == 0 ? static_cast<int8_t>(3 * (i % 16 / 4) + static_cast<size_t>(colour))
                            : int8_t{-128};
  }
  return shuffle;
}

// LumaRow for sixteen pixels at a time on processors with AVX-512 (those the x86-64-v4 clones
// run on). The compiler's own vector code spends most of its time sorting the interleaved bytes
// into colours; here one permutation gives each 128-bit lane the twelve bytes of four pixels
// and one byte shuffle per colour widens that colour's bytes to 32 bits. The arithmetic is
// LumaRow's as the compiler builds it with fused multiply-adds, operation for operation: green
// times its weight, plus blue times its weight, plus red times its weight, less the offset, so
// every value comes out the same to the bit. The last pixels, fewer than sixteen, go through
// masks.
__attribute__((target("arch=x86-64-v4"))) void LumaRowWide(const uint8_t* bgr, float* luma,
                                                           size_t width) {
  const __m512i lanes = _mm512_set_epi32(9, 11, 10, 9, 6, 8, 7, 6, 3, 5, 4, 3, 0, 2, 1, 0);
  static constexpr std::array<int8_t, 64> kBlue = SpreadColour(0);
  static constexpr std::array<int8_t, 64> kGreen = SpreadColour(1);
  static constexpr std::array<int8_t, 64> kRed = SpreadColour(2);
  const __m512i blue = _mm512_loadu_si512(kBlue.data());
  const __m512i green = _mm512_loadu_si512(kGreen.data());
  const __m512i red = _mm512_loadu_si512(kRed.data());
  const __m512 blue_weight = _mm512_set1_ps(0.114f);
  const __m512 green_weight = _mm512_set1_ps(0.587f);
  const __m512 red_weight = _mm512_set1_ps(0.299f);
  const __m512 offset = _mm512_set1_ps(kLumaOffset);
  // All sixteen lanes, written out: GCC 12 warns of the undefined source of the unmasked forms.
  constexpr __mmask16 kAll = 0xffff;
  for (size_t x = 0; x < width; x += 16) {
    const size_t count = std::min<size_t>(16, width - x);
    const __mmask64 bytes_mask = (__mmask64{1} << (3 * count)) - 1;
    const __mmask16 pixels_mask = static_cast<__mmask16>((1u << count) - 1);
    const __m512i bytes = _mm512_maskz_permutexvar_epi32(
        kAll, lanes, _mm512_maskz_loadu_epi8(bytes_mask, bgr + 3 * x));
    const __m512 b = _mm512_maskz_cvtepi32_ps(kAll, _mm512_shuffle_epi8(bytes, blue));
    const __m512 g = _mm512_maskz_cvtepi32_ps(kAll, _mm512_shuffle_epi8(bytes, green));
    const __m512 r = _mm512_maskz_cvtepi32_ps(kAll, _mm512_shuffle_epi8(bytes, red));
    __m512 y = _mm512_mul_ps(green_weight, g);
    y = _mm512_fmadd_ps(blue_weight, b, y);
    y = _mm512_fmadd_ps(red_weight, r, y);
    _mm512_mask_storeu_ps(luma + x, pixels_mask, _mm512_sub_ps(y, offset));
  }
}
#endif

// Luma of a row, the wide way where the processor has it.
void RowLuma(const uint8_t* bgr, float* luma, size_t width, [[maybe_unused]] bool wide) {
#ifdef PELORA_WIDE_LUMA
  if (wide) return LumaRowWide(bgr, luma, width);
#endif
  LumaRow(bgr, luma, width);
}

// Eleven inputs, `taps` in order, weighted by the window for `count` outputs: out[i] is the sum
// of w[k] × taps[k][i]. The window is symmetric, so the inputs the same distance either side of
// the middle are added before they are weighted. Along a row the taps are the row from eleven
// starts one apart; down the columns they are eleven rows.
inline void Filter(const float* const* taps, const float* w, float* __restrict out, size_t count) {
  const float* __restrict t0 = taps[0];
  const float* __restrict t1 = taps[1];
  const float* __restrict t2 = taps[2];
  const float* __restrict t3 = taps[3];
  const float* __restrict t4 = taps[4];
  const float* __restrict t5 = taps[5];
  const float* __restrict t6 = taps[6];
  const float* __restrict t7 = taps[7];
  const float* __restrict t8 = taps[8];
  const float* __restrict t9 = taps[9];
  const float* __restrict t10 = taps[10];
  for (size_t i = 0; i < count; ++i) {
    float sum = w[5] * t5[i];
    sum += w[0] * (t0[i] + t10[i]);
    sum += w[1] * (t1[i] + t9[i]);
    sum += w[2] * (t2[i] + t8[i]);
    sum += w[3] * (t3[i] + t7[i]);
    sum += w[4] * (t4[i] + t6[i]);
    out[i] = sum;
  }
}

// The products of a tile's row, whose luma is in place, then its four planes filtered along the
// row into ring row `ring_row`. `input` is the row's width, for `input` - 10 window positions.
PELORA_VECTOR_CLONES
void FilterTileRow(TTileScratch& s, const float* w, size_t input, size_t ring_row) {
  const float* __restrict x = s.row[0].data();
  const float* __restrict y = s.row[1].data();
  float* __restrict squares = s.row[2].data();
  float* __restrict products = s.row[3].data();
  for (size_t i = 0; i < input; ++i) {
    squares[i] = x[i] * x[i] + y[i] * y[i];
    products[i] = x[i] * y[i];
  }
  const size_t count = input - (kWindow - 1);
  for (size_t plane = 0; plane < kPlanes; ++plane) {
    std::array<const float*, kWindow> taps{};
    for (size_t k = 0; k < kWindow; ++k) taps[k] = s.row[plane].data() + k;
    Filter(taps.data(), w, s.Ring(ring_row, plane), count);
  }
}

// The sum of the similarity map of one band of a tile: sixteen running sums in floats (each of
// at most eight terms of at most 1) that the compiler keeps in one vector, added up pairwise.
inline float SumMap(const float* __restrict values, size_t count) {
  constexpr size_t kLanes = 16;
  float lanes[kLanes] = {};
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (size_t j = 0; j < kLanes; ++j) lanes[j] += values[i + j];
  }
  for (size_t j = 0; i + j < count; ++j) lanes[j] += values[i + j];
  for (size_t half = kLanes / 2; half > 0; half /= 2) {
    for (size_t j = 0; j < half; ++j) lanes[j] += lanes[j + half];
  }
  return lanes[0];
}

// The sum of the similarity map of one band of a tile from the ring rows `rows`, top to bottom.
PELORA_VECTOR_CLONES
float TileSimilarity(TTileScratch& s, const float* w, const float* const* rows, size_t count) {
  for (size_t plane = 0; plane < kPlanes; ++plane) {
    std::array<const float*, kWindow> taps{};
    for (size_t k = 0; k < kWindow; ++k) taps[k] = rows[k] + plane * kTile;
    Filter(taps.data(), w, s.down[plane].data(), count);
  }
  const float* __restrict sx = s.down[0].data();
  const float* __restrict sy = s.down[1].data();
  const float* __restrict squares = s.down[2].data();
  const float* __restrict products = s.down[3].data();
  float* __restrict map = s.map.data();
  for (size_t i = 0; i < count; ++i) {
    const float mx = sx[i];
    const float my = sy[i];
    const float variances = squares[i] - mx * mx - my * my;
    const float covariance = products[i] - mx * my;
    const float ux = mx + kLumaOffset;
    const float uy = my + kLumaOffset;
    map[i] = ((2.0f * ux * uy + kC1) * (2.0f * covariance + kC2)) /
             ((ux * ux + uy * uy + kC1) * (variances + kC2));
  }
  return SumMap(map, count);
}

// The similarity of two pictures of the same size, at least as large as the window. With
// `squared_error`, the same pass adds up the squared differences of every row into it while
// the row is at hand, so that the PSNR costs no second read of both pictures.
double Similarity(const TBitmap& reference, const TBitmap& distorted, const std::stop_token& stop,
                  int threads, uint64_t* squared_error) {
  TBitmap converted_a;
  TBitmap converted_b;
  const TBitmap& ra = ReadableByRows(reference, converted_a);
  const TBitmap& rb = ReadableByRows(distorted, converted_b);
  const int width = ra.Width();
  const int height = ra.Height();
  const std::array<float, kWindow> w = GaussianWeights();
  // Band b is the row of window positions whose top row is b. Each part fills its own window
  // from the ten rows above its first band, and keeps its bands' sums apart, each the sum of
  // its tiles' in order, so that they are added up in the order one thread would add them.
  const int bands = height - (kWindow - 1);
  std::vector<double> band_sums(static_cast<size_t>(bands));
  const int parts = RowPartCount(threads, static_cast<int64_t>(width) * height, bands);
  std::vector<uint64_t> part_errors(static_cast<size_t>(parts));
#ifdef PELORA_WIDE_LUMA
  // The features of x86-64-v4 by name: older compilers do not know the level's own name.
  const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("fma");
#else
  const bool wide = false;
#endif
  const size_t positions = static_cast<size_t>(width) - (kWindow - 1);
  RunRowParts(parts, [&](int part) {
    TBgrRows a(ra);
    TBgrRows b(rb);
    const auto scratch = std::make_unique<TTileScratch>();
    TTileScratch& s = *scratch;
    const TRowRange part_bands = RowPart(part, parts, bands);
    // The rows a part reads overlap the next part's by the window's height less one, and a
    // tile's columns the next tile's by its width less one; each sample's error counts in the
    // first part and tile that read it.
    const int error_end = part == parts - 1 ? height : part_bands.end;
    uint64_t error = 0;
    for (size_t first = 0; first < positions; first += kTile) {
      const size_t count = std::min(kTile, positions - first);
      const size_t input = count + (kWindow - 1);
      const size_t error_columns = first + count == positions ? input : count;
      for (int y = part_bands.begin; y < part_bands.end + (kWindow - 1); ++y) {
        ThrowIfStopped(stop);
        if (y + kAhead < height) {
          a.Prefetch(y + kAhead, static_cast<int>(first), static_cast<int>(input));
          b.Prefetch(y + kAhead, static_cast<int>(first), static_cast<int>(input));
        }
        const uint8_t* row_a = a.Row(y, static_cast<int>(first), static_cast<int>(input));
        const uint8_t* row_b = b.Row(y, static_cast<int>(first), static_cast<int>(input));
        RowLuma(row_a, s.row[0].data(), input, wide);
        RowLuma(row_b, s.row[1].data(), input, wide);
        if (squared_error != nullptr && y < error_end) {
          error += SquaredError(row_a, row_b, 3 * error_columns);
        }
        FilterTileRow(s, w.data(), input, static_cast<size_t>(y % kWindow));
        if (y >= part_bands.begin + (kWindow - 1)) {
          std::array<const float*, kWindow> rows{};
          for (size_t k = 0; k < kWindow; ++k) {
            rows[k] = s.Ring((static_cast<size_t>(y) + 1 + k) % kWindow, 0);
          }
          band_sums[static_cast<size_t>(y - (kWindow - 1))] +=
              TileSimilarity(s, w.data(), rows.data(), count);
        }
      }
    }
    part_errors[static_cast<size_t>(part)] = error;
  });
  if (squared_error != nullptr) {
    for (const uint64_t part_error : part_errors) *squared_error += part_error;
  }
  double total = 0.0;
  for (const double band_sum : band_sums) total += band_sum;
  return total / (static_cast<double>(positions) * static_cast<double>(bands));
}

}  // namespace

std::optional<double> StructuralSimilarity(const TBitmap& reference, const TBitmap& distorted,
                                           const std::stop_token& stop, int threads) {
  CheckSameSize(reference, distorted, "SSIM");
  if (reference.Width() < kWindow || reference.Height() < kWindow) return std::nullopt;
  return Similarity(reference, distorted, stop, threads, nullptr);
}

TQualityFigures PsnrAndSsim(const TBitmap& reference, const TBitmap& distorted,
                            const std::stop_token& stop, int threads) {
  CheckSameSize(reference, distorted, "PSNR and SSIM");
  if (reference.Width() < kWindow || reference.Height() < kWindow) {
    return {PeakSignalToNoiseRatio(reference, distorted, stop, threads), std::nullopt};
  }
  uint64_t squared_error = 0;
  const double ssim = Similarity(reference, distorted, stop, threads, &squared_error);
  return {PsnrOfSquaredError(squared_error, reference.Width(), reference.Height()), ssim};
}

}  // namespace pelora
