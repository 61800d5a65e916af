/*
 * Builds a heat-map picture of where two pictures of the same size differ. Both are read as blue,
 * green, red rows through TBgrRows. Each pixel's largest channel difference is amplified, capped
 * at 255 and used to index a 256-colour table that is built once.
 */
#include "imaging/difference_map.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "imaging/bgr_rows.h"
#include "imaging/metrics.h"

namespace pelora {
namespace {

// Blue, green, red of the heat colour of each amplified error 0..255.
std::array<std::array<uint8_t, 3>, 256> HeatColours() {
  std::array<std::array<uint8_t, 3>, 256> colours{};
  for (int v = 0; v < 256; ++v) {
    const auto part = [v](int from) {
      // Each channel ramps over its own third of the range: red over 0..85, green over 85..170,
      // blue over 170..255. For example, v = 100 gives red 255, green 45 and blue 0.
      return static_cast<uint8_t>(std::clamp(3 * v - from, 0, 255));
    };
    colours[static_cast<size_t>(v)] = {part(510), part(255), part(0)};
  }
  return colours;
}

}  // namespace

TBitmap DifferenceHeatMap(const TBitmap& reference, const TBitmap& distorted) {
  if (reference.Width() != distorted.Width() || reference.Height() != distorted.Height()) {
    throw EPictureSizeMismatch("difference: the pictures differ in size");
  }
  // A function-local static, so the table is built on the first call only, and C++ makes that
  // first build safe across threads.
  static const std::array<std::array<uint8_t, 3>, 256> heat = HeatColours();
  TBitmap map(reference.Width(), reference.Height(), TPixelFormat::pf24bit);
  TBgrRows a(reference);
  TBgrRows b(distorted);
  for (int y = 0; y < map.Height(); ++y) {
    const uint8_t* pa = a.Row(y);
    const uint8_t* pb = b.Row(y);
    uint8_t* out = map.ScanLine(y);
    for (int x = 0; x < map.Width(); ++x, pa += 3, pb += 3, out += 3) {
      const int error =
          std::max({std::abs(pa[0] - pb[0]), std::abs(pa[1] - pb[1]), std::abs(pa[2] - pb[2])});
      // The error can reach 255, and 255 × 10 would run past the table, hence the cap. For
      // example, an error of 3 becomes 30, which colours the pixel as blue 0, green 0, red 90.
      const auto& c = heat[static_cast<size_t>(std::min(error * kDifferenceGain, 255))];
      out[0] = c[0];
      out[1] = c[1];
      out[2] = c[2];
    }
  }
  return map;
}

}  // namespace pelora
