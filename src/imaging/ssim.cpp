#include <array>
#include <cmath>
#include <vector>

#include "imaging/bgr_rows.h"
#include "imaging/metrics.h"
#include "imaging/row_parts.h"

// The window filter is ten multiply-adds per sample and quantity; on processors that have them,
// wider vector units with fused multiply-add roughly halve its time.
#if defined(__x86_64__) && defined(__GNUC__)
#define PELORA_VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define PELORA_VECTOR_CLONES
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

}  // namespace

std::optional<double> StructuralSimilarity(const TBitmap& reference, const TBitmap& distorted,
                                           const std::stop_token& stop, int threads) {
  if (reference.Width() != distorted.Width() || reference.Height() != distorted.Height()) {
    throw EPictureSizeMismatch("SSIM: the pictures differ in size");
  }
  const int width = reference.Width();
  const int height = reference.Height();
  if (width < kWindow || height < kWindow) return std::nullopt;
  const std::array<float, kWindow> w = GaussianWeights();
  TBitmap converted_a;
  TBitmap converted_b;
  const TBitmap& ra = reference.BitCount() == 8 ? reference : reference.As24Bit(converted_a);
  const TBitmap& rb = distorted.BitCount() == 8 ? distorted : distorted.As24Bit(converted_b);
  // Band b is the row of window positions whose top row is b. Each part fills its own window
  // from the ten rows above its first band, and keeps its bands' sums apart, so that they are
  // added up in the order one thread would add them.
  const int bands = height - (kWindow - 1);
  std::vector<double> band_sums(static_cast<size_t>(bands));
  const int parts = RowPartCount(threads, static_cast<int64_t>(width) * height, bands);
  RunRowParts(parts, [&](int part) {
    TBgrRows a(ra);
    TBgrRows b(rb);
    Window window(width);
    const TRowRange part_bands = RowPart(part, parts, bands);
    for (int y = part_bands.begin; y < part_bands.end + (kWindow - 1); ++y) {
      ThrowIfStopped(stop);
      LumaRow(a.Row(y), window.Luma(0, y), window.Width());
      LumaRow(b.Row(y), window.Luma(1, y), window.Width());
      if (y >= part_bands.begin + (kWindow - 1)) {
        band_sums[static_cast<size_t>(y - (kWindow - 1))] = BandSimilarity(window, w, y);
      }
    }
  });
  double total = 0.0;
  for (const double band_sum : band_sums) total += band_sum;
  const double positions =
      static_cast<double>(width - (kWindow - 1)) * static_cast<double>(height - (kWindow - 1));
  return total / positions;
}

}  // namespace pelora
