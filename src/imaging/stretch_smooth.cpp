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

// The weights of a run of destination columns, worked out once for every row of the result.
// Runs are short, so the table stays small whatever the destination width.
struct TColumnRun {
  std::vector<int> first;     // first source column of each destination column
  std::vector<size_t> start;  // where each column's weights begin; one more entry at the end
  std::vector<double> weights;
  int source_begin = 0;  // the source columns the run reads
  int source_end = 0;
};

constexpr int kRunColumns = 4096;

void BuildRun(int j0, int j1, double ratio, int size, TColumnRun& run, TAxisSpan& scratch) {
  run.first.clear();
  run.start.assign(1, 0);
  run.weights.clear();
  for (int j = j0; j < j1; ++j) {
    AxisWeights(j, ratio, size, scratch);
    run.first.push_back(scratch.first);
    run.weights.insert(run.weights.end(), scratch.weights.begin(), scratch.weights.end());
    run.start.push_back(run.weights.size());
  }
  run.source_begin = run.first.front();
  run.source_end =
      run.first.back() + static_cast<int>(run.start.back() - run.start[run.start.size() - 2]);
}

// The vertical half of the integral: the weighted sum of the source rows one destination row
// covers, channel by channel, over the source columns [begin, end).
void SumRows(const TBitmap& src, const TAxisSpan& span, int begin, int end,
             std::vector<double>& sums) {
  const size_t lo = 3 * static_cast<size_t>(begin);
  const size_t n = 3 * static_cast<size_t>(end - begin);
  double* __restrict out = sums.data() + lo;
  std::fill(out, out + n, 0.0);
  for (size_t k = 0; k < span.weights.size(); ++k) {
    const double w = span.weights[k];
    if (w == 0.0) continue;
    const uint8_t* __restrict row = src.ScanLine(span.first + static_cast<int>(k)) + lo;
    for (size_t i = 0; i < n; ++i) out[i] += w * row[i];
  }
}

// The horizontal half: the run's destination pixels of one row from the row sums.
void FillRun(const std::vector<double>& sums, const TColumnRun& run, double area, uint8_t* out) {
  for (size_t j = 0; j < run.first.size(); ++j) {
    const double* in = sums.data() + 3 * static_cast<size_t>(run.first[j]);
    double total[3] = {0, 0, 0};
    for (size_t k = run.start[j]; k < run.start[j + 1]; ++k, in += 3) {
      const double w = run.weights[k];
      total[0] += w * in[0];
      total[1] += w * in[1];
      total[2] += w * in[2];
    }
    for (int c = 0; c < 3; ++c)
      out[3 * j + static_cast<size_t>(c)] = ClampByte(total[c] / area + kRoundBias);
  }
}

}  // namespace

std::optional<TBitmap> StretchBitmapSmooth(const TBitmap& bitmap, int a, int b,
                                           const std::stop_token& stop) {
  if (bitmap.Empty() || bitmap.Bits() == nullptr || a < 1 || b < 1) return std::nullopt;
  TBitmap dest(a, b, TPixelFormat::pf24bit);
  TBitmap converted;
  const TBitmap& src = bitmap.As24Bit(converted);
  const int w = src.Width();
  const int h = src.Height();
  const double x_ratio = static_cast<double>(w) / a;
  const double y_ratio = static_cast<double>(h) / b;
  const double area = (static_cast<double>(w) * h) / (static_cast<double>(a) * b);
  std::vector<double> sums(3 * static_cast<size_t>(w));
  TAxisSpan rows;
  TAxisSpan scratch;
  TColumnRun run;
  for (int j0 = 0; j0 < a; j0 += kRunColumns) {
    BuildRun(j0, std::min(a, j0 + kRunColumns), x_ratio, w, run, scratch);
    for (int i = 0; i < b; ++i) {
      ThrowIfStopped(stop);
      AxisWeights(i, y_ratio, h, rows);
      SumRows(src, rows, run.source_begin, run.source_end, sums);
      FillRun(sums, run, area, dest.ScanLine(i) + 3 * static_cast<size_t>(j0));
    }
  }
  return dest;
}

}  // namespace pelora
