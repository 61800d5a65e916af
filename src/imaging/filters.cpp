#include "imaging/filters.h"

#include <cmath>
#include <cstdlib>

#include "imaging/pixel_math.h"

namespace pelora {

namespace {

// Channel c of the pixel at (dx, dy) from the current one.
int P(const TFilterWindow& w, int dx, int dy, int c) {
  return w.At(dx, dy)[c];
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

void TSoftenPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  for (int c = 0; c < 3; ++c) {
    // In hundredths the weights are whole numbers, so the sum is exact; rounding the half down
    // is adding 49 before dividing.
    const int corners = P(w, -1, -1, c) + P(w, 1, -1, c) + P(w, -1, 1, c) + P(w, 1, 1, c);
    const int sides = P(w, 0, -1, c) + P(w, -1, 0, c) + P(w, 1, 0, c) + P(w, 0, 1, c);
    const int hundredths = 8 * corners + 12 * sides + 20 * P(w, 0, 0, c);
    out[c] = ClampByte((hundredths + 49) / 100);
  }
}

void TSharpenPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  for (int c = 0; c < 3; ++c) {
    const int sides = P(w, 0, -1, c) + P(w, -1, 0, c) + P(w, 1, 0, c) + P(w, 0, 1, c);
    out[c] = ClampByte(5 * P(w, 0, 0, c) - sides);
  }
}

void TEdgeMapPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  int total = 0;
  for (int c = 0; c < 3; ++c) {
    const int sides = P(w, 0, -1, c) + P(w, -1, 0, c) + P(w, 1, 0, c) + P(w, 0, 1, c);
    const int sum = sides - 4 * P(w, 0, 0, c);
    // trunc((sum + 0.49999999999) × 5) is 5 × sum + 2 for sums from 0 up and negative below.
    total += sum < 0 ? 0 : ClampByte(5 * sum + 2);
  }
  const int m = total / 3;
  const auto grey = static_cast<uint8_t>(255 - (m >= 64 ? m : 0));
  out[0] = out[1] = out[2] = grey;
}

TEmbossParams EmbossParamsFromRing(int position, int16_t depth) {
  static constexpr int16_t kDirections[8][2] = {{-1, 1}, {0, 1},  {1, 1},   {1, 0},
                                                {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
  TEmbossParams params;
  if (position >= 0 && position < 8) {
    params.dx = kDirections[position][0];
    params.dy = kDirections[position][1];
  }
  params.volume = depth;
  return params;
}

void TEmbossPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  const int dx = Sign(params.dx);
  const int dy = Sign(params.dy);
  const int n = params.volume < 1 ? 1 : (params.volume > 5 ? 5 : params.volume);
  int s = 0;
  for (int i = 1; i <= n; ++i) {
    const uint8_t* lit = w.At(i * dx, i * dy);
    const uint8_t* shaded = w.At(-i * dx, -i * dy);
    s += lit[0] + lit[1] + lit[2] - shaded[0] - shaded[1] - shaded[2];
  }
  const int g = ClampByte(s * (1.0 / 3.0) / n + 128.0);
  const double f = g / 128.0;
  const uint8_t* in = w.At(0, 0);
  for (int c = 0; c < 3; ++c) {
    const double b = in[c];
    out[c] = ClampByte(f <= 1.0 ? b * f : (255.0 - b) * (f - 1.0) + b);
  }
}

std::optional<TBitmap> BlackOutlineBitmap(const TBitmap& bitmap) {
  std::optional<TBitmap> edges = FilterBitmap(bitmap, TEdgeMapPixel{});
  if (!edges) return std::nullopt;
  // AND is symmetric, so the map can take the picture in place of a third bitmap.
  const size_t bytes = 3 * static_cast<size_t>(bitmap.Width());
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = edges->ScanLine(y);
    for (size_t i = 0; i < bytes; ++i) out[i] &= in[i];
  }
  return edges;
}

}  // namespace pelora
