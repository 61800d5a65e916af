#include <array>
#include <cmath>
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

// Luma of the last eleven rows of both pictures, kept in a ring, and the scratch of one band.
class Window {
 public:
  explicit Window(int width)
      : width_(static_cast<size_t>(width)),
        ring_(width_ * kWindow * 2),
        columns_(width_ * kSums),
        map_(width_) {}

  float* Luma(int picture, int row) {
    return ring_.data() + (static_cast<size_t>(picture) * kWindow + row % kWindow) * width_;
  }
  float* Columns() { return columns_.data(); }
  float* Map() { return map_.data(); }
  size_t Width() const { return width_; }

  // The window's column sums: x, y, x², y², xy.
  static constexpr int kSums = 5;

 private:
  size_t width_;
  std::vector<float> ring_;
  std::vector<float> columns_;
  std::vector<float> map_;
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
// every value comes out the same to the bit. Returns how many pixels it did: all but the last
// width % 16.
__attribute__((target("arch=x86-64-v4"))) size_t LumaRowWide(const uint8_t* bgr, float* luma,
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
  constexpr __mmask64 kPixelBytes = (__mmask64{1} << 48) - 1;
  size_t x = 0;
  for (; x + 16 <= width; x += 16, bgr += 48) {
    const __m512i bytes =
        _mm512_maskz_permutexvar_epi32(kAll, lanes, _mm512_maskz_loadu_epi8(kPixelBytes, bgr));
    const __m512 b = _mm512_maskz_cvtepi32_ps(kAll, _mm512_shuffle_epi8(bytes, blue));
    const __m512 g = _mm512_maskz_cvtepi32_ps(kAll, _mm512_shuffle_epi8(bytes, green));
    const __m512 r = _mm512_maskz_cvtepi32_ps(kAll, _mm512_shuffle_epi8(bytes, red));
    __m512 y = _mm512_mul_ps(green_weight, g);
    y = _mm512_fmadd_ps(blue_weight, b, y);
    y = _mm512_fmadd_ps(red_weight, r, y);
    _mm512_storeu_ps(luma + x, _mm512_sub_ps(y, offset));
  }
  return x;
}
#endif

// Luma of a row, the wide way where the processor has it.
void RowLuma(const uint8_t* bgr, float* luma, size_t width, [[maybe_unused]] bool wide) {
  size_t done = 0;
#ifdef PELORA_WIDE_LUMA
  if (wide) done = LumaRowWide(bgr, luma, width);
#endif
  LumaRow(bgr + 3 * done, luma + done, width - done);
}

// The weighted column sums of x, y, x², y² and xy over eleven rows, all five in registers per
// column so that each luma value is loaded once.
PELORA_VECTOR_CLONES
void FilterColumns(const float* const* xs, const float* const* ys, const float* w,
                   float* __restrict sums, size_t width) {
  float* __restrict sx = sums;
  float* __restrict sy = sums + width;
  float* __restrict sxx = sums + 2 * width;
  float* __restrict syy = sums + 3 * width;
  float* __restrict sxy = sums + 4 * width;
  for (size_t i = 0; i < width; ++i) {
    float ax = 0.0f, ay = 0.0f, axx = 0.0f, ayy = 0.0f, axy = 0.0f;
    for (int k = 0; k < kWindow; ++k) {
      const float x = xs[k][i];
      const float y = ys[k][i];
      const float wx = w[k] * x;
      const float wy = w[k] * y;
      ax += wx;
      ay += wy;
      axx += wx * x;
      ayy += wy * y;
      axy += wx * y;
    }
    sx[i] = ax;
    sy[i] = ay;
    sxx[i] = axx;
    syy[i] = ayy;
    sxy[i] = axy;
  }
}

// One weighted sum along a row of column sums, using the window's symmetry.
inline float AlongRow(const float* __restrict in, const float* w) {
  float s = w[kRadius] * in[kRadius];
  for (int k = 0; k < kRadius; ++k) s += w[k] * (in[k] + in[kWindow - 1 - k]);
  return s;
}

// The similarity map of the window positions of one band; map[x] is the window whose left
// column is x.
PELORA_VECTOR_CLONES
void SimilarityRow(const float* __restrict sums, const float* w, float* __restrict map,
                   size_t width, size_t count) {
  const float* sx = sums;
  const float* sy = sums + width;
  const float* sxx = sums + 2 * width;
  const float* syy = sums + 3 * width;
  const float* sxy = sums + 4 * width;
  for (size_t i = 0; i < count; ++i) {
    const float mx = AlongRow(sx + i, w);
    const float my = AlongRow(sy + i, w);
    const float vx = AlongRow(sxx + i, w) - mx * mx;
    const float vy = AlongRow(syy + i, w) - my * my;
    const float cxy = AlongRow(sxy + i, w) - mx * my;
    const float ux = mx + kLumaOffset;
    const float uy = my + kLumaOffset;
    map[i] = ((2.0f * ux * uy + kC1) * (2.0f * cxy + kC2)) /
             ((ux * ux + uy * uy + kC1) * (vx + vy + kC2));
  }
}

// Sixteen running sums in floats (each of a few hundred terms at most 1) that the compiler can
// keep in one vector, added up in doubles at the end of the row.
PELORA_VECTOR_CLONES
double SumRow(const float* __restrict values, size_t count) {
  constexpr size_t kLanes = 16;
  float lanes[kLanes] = {};
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (size_t j = 0; j < kLanes; ++j) lanes[j] += values[i + j];
  }
  double total = 0.0;
  for (; i < count; ++i) total += values[i];
  for (const float lane : lanes) total += lane;
  return total;
}

// The sum of the similarity map over the window positions of the band of rows ending at `last`.
double BandSimilarity(Window& window, const std::array<float, kWindow>& w, int last) {
  std::array<const float*, kWindow> xs{};
  std::array<const float*, kWindow> ys{};
  for (int k = 0; k < kWindow; ++k) {
    xs[static_cast<size_t>(k)] = window.Luma(0, last - (kWindow - 1) + k);
    ys[static_cast<size_t>(k)] = window.Luma(1, last - (kWindow - 1) + k);
  }
  const size_t count = window.Width() - (kWindow - 1);
  FilterColumns(xs.data(), ys.data(), w.data(), window.Columns(), window.Width());
  SimilarityRow(window.Columns(), w.data(), window.Map(), window.Width(), count);
  return SumRow(window.Map(), count);
}

// The similarity of two pictures at least as large as the window, each of eight or 24 bits. With
// `squared_error`, the same pass adds up the squared differences of every row into it while
// the row is at hand, so that the PSNR costs no second read of both pictures.
double Similarity(const TBitmap& ra, const TBitmap& rb, const std::stop_token& stop, int threads,
                  uint64_t* squared_error) {
  const int width = ra.Width();
  const int height = ra.Height();
  const std::array<float, kWindow> w = GaussianWeights();
  // Band b is the row of window positions whose top row is b. Each part fills its own window
  // from the ten rows above its first band, and keeps its bands' sums apart, so that they are
  // added up in the order one thread would add them.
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
  RunRowParts(parts, [&](int part) {
    TBgrRows a(ra);
    TBgrRows b(rb);
    Window window(width);
    const TRowRange part_bands = RowPart(part, parts, bands);
    // The rows a part reads overlap the next part's by the window's height less one; each row's
    // error counts in the first part that reads it.
    const int error_end = part == parts - 1 ? height : part_bands.end;
    uint64_t error = 0;
    for (int y = part_bands.begin; y < part_bands.end + (kWindow - 1); ++y) {
      ThrowIfStopped(stop);
      const uint8_t* row_a = a.Row(y);
      const uint8_t* row_b = b.Row(y);
      RowLuma(row_a, window.Luma(0, y), window.Width(), wide);
      RowLuma(row_b, window.Luma(1, y), window.Width(), wide);
      if (squared_error != nullptr && y < error_end) {
        error += SquaredError(row_a, row_b, 3 * window.Width());
      }
      if (y >= part_bands.begin + (kWindow - 1)) {
        band_sums[static_cast<size_t>(y - (kWindow - 1))] = BandSimilarity(window, w, y);
      }
    }
    part_errors[static_cast<size_t>(part)] = error;
  });
  if (squared_error != nullptr) {
    for (const uint64_t part_error : part_errors) *squared_error += part_error;
  }
  double total = 0.0;
  for (const double band_sum : band_sums) total += band_sum;
  const double positions =
      static_cast<double>(width - (kWindow - 1)) * static_cast<double>(height - (kWindow - 1));
  return total / positions;
}

}  // namespace

std::optional<double> StructuralSimilarity(const TBitmap& reference, const TBitmap& distorted,
                                           const std::stop_token& stop, int threads) {
  CheckSameSize(reference, distorted, "SSIM");
  if (reference.Width() < kWindow || reference.Height() < kWindow) return std::nullopt;
  TBitmap converted_a;
  TBitmap converted_b;
  const TBitmap& ra = reference.BitCount() == 8 ? reference : reference.As24Bit(converted_a);
  const TBitmap& rb = distorted.BitCount() == 8 ? distorted : distorted.As24Bit(converted_b);
  return Similarity(ra, rb, stop, threads, nullptr);
}

TQualityFigures PsnrAndSsim(const TBitmap& reference, const TBitmap& distorted,
                            const std::stop_token& stop, int threads) {
  CheckSameSize(reference, distorted, "PSNR and SSIM");
  if (reference.Width() < kWindow || reference.Height() < kWindow) {
    return {PeakSignalToNoiseRatio(reference, distorted, stop, threads), std::nullopt};
  }
  TBitmap converted_a;
  TBitmap converted_b;
  const TBitmap& ra = reference.BitCount() == 8 ? reference : reference.As24Bit(converted_a);
  const TBitmap& rb = distorted.BitCount() == 8 ? distorted : distorted.As24Bit(converted_b);
  uint64_t squared_error = 0;
  const double ssim = Similarity(ra, rb, stop, threads, &squared_error);
  const double samples = static_cast<double>(ra.Width()) * 3.0 * ra.Height();
  return {PsnrOfSquaredError(squared_error, samples), ssim};
}

}  // namespace pelora
