/*
 * Rotates by quarter turns through RemapBitmap. Each functor maps a destination pixel to the
 * source pixel it copies. The left and right turns swap width and height, and any turn other than
 * 0 .. 2 yields nothing.
 */
#include "imaging/quarter_turn.h"

#include "imaging/remap.h"

namespace pelora {

namespace {

struct TTurnLeft {
  static constexpr bool kAlwaysInside = true;
  int last_x;
  // Example: with width 4, destination (0, 0) reads source (3, 0), so the source's top-right pixel
  // becomes the new top-left.
  TSourcePos operator()(int x, int y) const { return {last_x - y, x}; }
};

struct THalfTurn {
  static constexpr bool kAlwaysInside = true;
  static constexpr bool kRowWise = true;
  int last_x;
  int last_y;
  TSourcePos operator()(int x, int y) const { return {last_x - x, last_y - y}; }
};

struct TTurnRight {
  static constexpr bool kAlwaysInside = true;
  int last_y;
  // Destination (0, 0) reads source (0, last_y), so the source's bottom-left pixel becomes the new
  // top-left.
  TSourcePos operator()(int x, int y) const { return {y, last_y - x}; }
};

}  // namespace

std::optional<TBitmap> RotateBitmapQuarter(const TBitmap& bitmap, int turn,
                                           const std::stop_token& stop) {
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  switch (turn) {
    case 0:
      return RemapBitmap(bitmap, h, w, 0, TTurnLeft{w - 1}, stop);
    case 1:
      return RemapBitmap(bitmap, w, h, 0, THalfTurn{w - 1, h - 1}, stop);
    case 2:
      return RemapBitmap(bitmap, h, w, 0, TTurnRight{h - 1}, stop);
    default:
      return std::nullopt;
  }
}

}  // namespace pelora
