#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/pixel_math.h"
#include "imaging/stretch.h"

namespace pelora {

namespace {

// The weights one destination index gives to a run of source indices along one axis.
struct TAxisSpan {
  int first = 0;
  std::vector<double> weights;
};

// Destination index j covers [j × ratio − 0.5, (j + 1) × ratio − 0.500001] in source pixel
// coordinates (pixel centres at integers). Over each unit cell [c, c + 1] the bilinear
// surface's integral along this axis gives the overlap length w times (1 − u) to pixel c and
// times u to pixel c + 1, u being the overlap's midpoint from c; pixels beyond the picture
// repeat its border. The two-dimensional integral is the product of the two axes' weights.
void AxisWeights(int j, double ratio, int size, TAxisSpan& span) {
  const double lo = j * ratio - 0.5;
  const double hi = (j + 1) * ratio - 0.500001;
  const auto first_cell = static_cast<int64_t>(std::floor(lo));
  const auto last_cell = static_cast<int64_t>(std::floor(hi));
  const auto limit = [size](int64_t i) {
    return static_cast<int>(std::clamp<int64_t>(i, 0, size - 1));
  };
  span.first = limit(first_cell);
  const int last = limit(last_cell + 1);
  span.weights.assign(static_cast<size_t>(last - span.first + 1), 0.0);
  for (int64_t c = first_cell; c <= last_cell; ++c) {
    const double from = std::max(lo, static_cast<double>(c));
    const double to = std::min(hi, static_cast<double>(c + 1));
    const double w = to - from;
    const double u = (from + to) / 2 - static_cast<double>(c);
    span.weights[static_cast<size_t>(limit(c) - span.first)] += w * (1 - u);
    span.weights[static_cast<size_t>(limit(c + 1) - span.first)] += w * u;
  }
}

// The vertical half of the integral: the weighted sum of the source rows one destination row
// covers, channel by channel across the whole row.
void SumRows(const TBitmap& src, const TAxisSpan& span, std::vector<double>& sums) {
  std::fill(sums.begin(), sums.end(), 0.0);
  const size_t n = sums.size();
  for (size_t k = 0; k < span.weights.size(); ++k) {
    const double w = span.weights[k];
    if (w == 0.0) continue;
    const uint8_t* row = src.ScanLine(span.first + static_cast<int>(k));
    double* out = sums.data();
    for (size_t i = 0; i < n; ++i) out[i] += w * row[i];
  }
}

// The horizontal half: each destination pixel of the row from the row sums. The column weights
// are worked out as they are needed, so no table grows with the destination width.
void FillRow(const std::vector<double>& sums, int a, double ratio, int w, double area, uint8_t* out,
             TAxisSpan& span) {
  for (int jj = 0; jj < a; ++jj) {
    AxisWeights(jj, ratio, w, span);
    const auto j = static_cast<size_t>(jj);
    const double* in = sums.data() + 3 * static_cast<size_t>(span.first);
    double total[3] = {0, 0, 0};
    for (size_t k = 0; k < span.weights.size(); ++k) {
      const double w = span.weights[k];
      total[0] += w * in[3 * k];
      total[1] += w * in[3 * k + 1];
      total[2] += w * in[3 * k + 2];
    }
    for (int c = 0; c < 3; ++c)
      out[3 * j + static_cast<size_t>(c)] = ClampByte(total[c] / area + kRoundBias);
  }
}

}  // namespace

std::optional<TBitmap> StretchBitmapSmooth(const TBitmap& bitmap, int a, int b) {
  if (bitmap.Empty() || bitmap.Bits() == nullptr || a < 1 || b < 1) return std::nullopt;
  TBitmap dest(a, b, TPixelFormat::pf24bit);
  std::optional<TBitmap> converted;
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    converted.emplace(bitmap);
    converted->SetPixelFormat(TPixelFormat::pf24bit);
  }
  const TBitmap& src = converted ? *converted : bitmap;
  const int w = src.Width();
  const int h = src.Height();
  const double x_ratio = static_cast<double>(w) / a;
  const double y_ratio = static_cast<double>(h) / b;
  const double area = (static_cast<double>(w) * h) / (static_cast<double>(a) * b);
  std::vector<double> sums(3 * static_cast<size_t>(w));
  TAxisSpan rows;
  TAxisSpan columns;
  for (int i = 0; i < b; ++i) {
    AxisWeights(i, y_ratio, h, rows);
    SumRows(src, rows, sums);
    FillRow(sums, a, x_ratio, w, area, dest.ScanLine(i), columns);
  }
  return dest;
}

}  // namespace pelora
