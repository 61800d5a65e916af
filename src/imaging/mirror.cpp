/*
 * Mirrors a bitmap left-right or top-bottom through RemapBitmap, at the same size, with a map that
 * reads each output pixel from the opposite side. For width 5, last_x is 4, and output column 0
 * reads source column 4.
 */
#include "imaging/mirror.h"

#include "imaging/remap.h"

namespace pelora {

namespace {

struct THorizontalMirror {
  static constexpr bool kAlwaysInside = true;
  static constexpr bool kRowWise = true;
  int last_x;
  TSourcePos operator()(int x, int y) const { return {last_x - x, y}; }
};

struct TVerticalMirror {
  static constexpr bool kAlwaysInside = true;
  static constexpr bool kRowWise = true;
  int last_y;
  TSourcePos operator()(int x, int y) const { return {x, last_y - y}; }
};

}  // namespace

std::optional<TBitmap> MirrorBitmap(const TBitmap& bitmap, bool vertical,
                                    const std::stop_token& stop) {
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  if (vertical) return RemapBitmap(bitmap, w, h, 0, TVerticalMirror{h - 1}, stop);
  return RemapBitmap(bitmap, w, h, 0, THorizontalMirror{w - 1}, stop);
}

}  // namespace pelora
