/*
 * Reduces a 24-bit picture by median cut. TMedianCut counts the colours and splits them into a
 * palette. Error diffusion into a copy is optional, and every pixel is then indexed into a palette
 * picture.
 */
#include <algorithm>
#include <cmath>

#include "imaging/diffuse.h"
#include "imaging/median_cut.h"
#include "imaging/reduce_colors.h"

namespace pelora {

std::optional<TBitmap> ReduceColorsMedianCut(const TBitmap& bitmap, uint16_t bits, int flags,
                                             const std::stop_token& stop) {
  if (bitmap.Empty() || bitmap.Bits() == nullptr || bitmap.PixelFormat() != TPixelFormat::pf24bit)
    return std::nullopt;
  const bool diffuse = (flags & kMedianCutDiffuse) != 0;
  const auto cut = std::make_unique<TMedianCut>();
  cut->CountBitmap(bitmap, stop);
  cut->Split(bits, (flags & kMedianCutByVariance) != 0, diffuse);
  std::optional<TBitmap> diffused;
  if (diffuse) diffused = DiffuseErrors(bitmap, TMedianCutQuantizeColor(*cut), stop);
  // With diffusion the already diffused copy is indexed; otherwise the original picture is.
  const TBitmap& colored = diffused ? *diffused : bitmap;
  return reduce_detail::IndexBitmap(
      colored, cut->Palette(), [&cut](const uint8_t* p) { return cut->IndexOf(p[2], p[1], p[0]); },
      stop);
}

uint16_t MedianCutBits(int colors) {
  if (colors < 2) return 2;
  // The tiny addend lets an exact power of two still truncate to its own exponent. Examples: 16
  // gives 4, 3 gives 1 and so 2, and 300 gives 8.
  const double bits =
      std::log(static_cast<double>(colors)) / std::log(2.0) + 0.00000011920928955078125;
  const auto k = static_cast<uint16_t>(static_cast<int64_t>(bits));
  return std::clamp<uint16_t>(k, 2, 8);
}

}  // namespace pelora
