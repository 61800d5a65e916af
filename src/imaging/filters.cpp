/*
 * Turns a light-ring position into emboss parameters, and builds the black outline by running the
 * edge-map pixel function through FilterBitmap, then ANDing the source bytes into that result row
 * by row.
 */
#include "imaging/filters.h"

namespace pelora {

TEmbossParams EmbossParamsFromRing(int position, int16_t depth) {
  // The entries go round the ring: position 0 is (−1, +1), 2 is (+1, +1), 4 is (+1, −1) and 6 is
  // (−1, −1).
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

std::optional<TBitmap> BlackOutlineBitmap(const TBitmap& bitmap, const std::stop_token& stop) {
  std::optional<TBitmap> edges = FilterBitmap(bitmap, TEdgeMapPixel{}, stop);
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
