#pragma once

#include <cstdint>
#include <optional>

#include "imaging/filter.h"
#include "imaging/pixel_math.h"
#include "platform/bitmap/bitmap.h"
#include "platform/cancel.h"

namespace pelora {

// Pixel functions of FilterBitmap. The 3 × 3 ones work on each channel separately over the
// rows y − 1 .. y + 1 and columns x − 1 .. x + 1.

// Soften ("ソフトフォーカス"): weights 0.08 / 0.12 / 0.20, sum rounded and clamped.
struct TSoftenPixel {
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// Sharpen ("シャープ"): centre 5, the four direct neighbours −1, clamped.
struct TSharpenPixel {
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// Edge map (both outline commands): grey 255 − d, where d is the mean Laplacian response × 5
// of the three channels, responses below 64 dropped; white where the picture is flat.
struct TEdgeMapPixel {
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// Emboss parameters: light direction (signs of dx, dy) and depth (volume, limited to 1 .. 5).
struct TEmbossParams {
  int16_t dx = -1;
  int16_t dy = 1;
  int16_t volume = 1;
};

// The record the Edit command builds from the dialog's light ring position (0 .. 7; any other
// keeps the default direction −1, +1) and depth.
TEmbossParams EmbossParamsFromRing(int position, int16_t depth);

// Emboss ("エンボス .."): slopes facing the light are blended towards white, the others towards
// black, flat areas keep their colour.
struct TEmbossPixel {
  TEmbossParams params;
  void operator()(uint8_t* out, int x, int y, const TFilterWindow& window) const;
};

// The black outline ("黒縁取り"): the edge map ANDed byte by byte into the picture, which
// keeps its colours where the map is white and gets dark edges. Nothing unless pf24bit.
std::optional<TBitmap> BlackOutlineBitmap(const TBitmap& bitmap, const std::stop_token& stop = {});

// The pixel functions are defined here so that they inline into FilterBitmap's loop.
namespace filter_detail {

// Channel c of the pixel at (dx, dy) from the current one.
inline int P(const TFilterWindow& w, int dx, int dy, int c) {
  return w.At(dx, dy)[c];
}

inline int Sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace filter_detail

inline void TSoftenPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  for (int c = 0; c < 3; ++c) {
    // In hundredths the weights are whole numbers, so the sum is exact; rounding the half down
    // is adding 49 before dividing.
    const int corners = filter_detail::P(w, -1, -1, c) + filter_detail::P(w, 1, -1, c) +
                        filter_detail::P(w, -1, 1, c) + filter_detail::P(w, 1, 1, c);
    const int sides = filter_detail::P(w, 0, -1, c) + filter_detail::P(w, -1, 0, c) +
                      filter_detail::P(w, 1, 0, c) + filter_detail::P(w, 0, 1, c);
    const int hundredths = 8 * corners + 12 * sides + 20 * filter_detail::P(w, 0, 0, c);
    out[c] = ClampByte((hundredths + 49) / 100);
  }
}

inline void TSharpenPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  for (int c = 0; c < 3; ++c) {
    const int sides = filter_detail::P(w, 0, -1, c) + filter_detail::P(w, -1, 0, c) +
                      filter_detail::P(w, 1, 0, c) + filter_detail::P(w, 0, 1, c);
    out[c] = ClampByte(5 * filter_detail::P(w, 0, 0, c) - sides);
  }
}

inline void TEdgeMapPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  int total = 0;
  for (int c = 0; c < 3; ++c) {
    const int sides = filter_detail::P(w, 0, -1, c) + filter_detail::P(w, -1, 0, c) +
                      filter_detail::P(w, 1, 0, c) + filter_detail::P(w, 0, 1, c);
    const int sum = sides - 4 * filter_detail::P(w, 0, 0, c);
    // trunc((sum + 0.49999999999) × 5) is 5 × sum + 2 for sums from 0 up and negative below.
    total += sum < 0 ? 0 : ClampByte(5 * sum + 2);
  }
  const int m = total / 3;
  const auto grey = static_cast<uint8_t>(255 - (m >= 64 ? m : 0));
  out[0] = out[1] = out[2] = grey;
}

inline void TEmbossPixel::operator()(uint8_t* out, int, int, const TFilterWindow& w) const {
  const int dx = filter_detail::Sign(params.dx);
  const int dy = filter_detail::Sign(params.dy);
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

}  // namespace pelora
