/*
 * Maps each pixel of an a × b output back to a source pixel through an arcsine lens, and hands
 * that map to RemapBitmap to fill the result. The lens centre in the output is (cx, cy) scaled
 * from source to output size. Its radius reaches the farthest output side, and the part beyond it
 * maps to (−1, −1). A separate factor for each side stretches that half of the disc so that its
 * edge lands on the matching source edge.
 */
#include "imaging/fisheye.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel_math.h"
#include "imaging/remap.h"

namespace pelora {

namespace {

constexpr double kTwoOverPi = 0.6366197723675813679;

class TFisheyeMap {
 public:
  TFisheyeMap(int src_w, int src_h, int cx, int cy, int a, int b) : cx_(cx), cy_(cy) {
    // Truncated toward zero: cx = 50 in a 100-wide source with a 200-wide output gives dcx_ = 100.
    dcx_ = static_cast<int>(static_cast<double>(cx) * a / src_w);
    dcy_ = static_cast<int>(static_cast<double>(cy) * b / src_h);
    const int left = std::max(0, dcx_);
    const int right = std::max(0, a - dcx_);
    const int top = std::max(0, dcy_);
    const int bottom = std::max(0, b - dcy_);
    // The farthest side sets the radius, so the disc reaches every output edge in that direction,
    // where Lens is 1.
    radius_ = std::max({left, right, top, bottom});
    const double x_ratio = static_cast<double>(src_w) / a;
    const double y_ratio = static_cast<double>(src_h) / b;
    // A side at distance 0 has no pixels, so its factor is never used.
    k_left_ = left > 0 ? x_ratio / Lens(left) : 0.0;
    k_right_ = right > 0 ? x_ratio / Lens(right) : 0.0;
    k_top_ = top > 0 ? y_ratio / Lens(top) : 0.0;
    k_bottom_ = bottom > 0 ? y_ratio / Lens(bottom) : 0.0;
  }

  TSourcePos operator()(int x, int y) const {
    const double dx = x - dcx_;
    const double dy = y - dcy_;
    const double r = std::sqrt(dx * dx + dy * dy);
    // The rows or columns past the radius toward the nearer sides fall outside the source.
    if (r > radius_) return {-1, -1};
    const double c = Lens(r);
    // The side of the centre picks the factor, so an off-centre lens stretches each half to its
    // own edge.
    const double kx = dx < 0 ? k_left_ : k_right_;
    const double ky = dy < 0 ? k_top_ : k_bottom_;
    return {RoundHalfDown(dx * c * kx + cx_), RoundHalfDown(dy * c * ky + cy_)};
  }

 private:
  // Grows more slowly than d / R near the centre, which magnifies it; 1 at the rim.
  double Lens(double d) const { return std::asin(d / radius_) * kTwoOverPi; }

  int cx_;
  int cy_;
  int dcx_ = 0;
  int dcy_ = 0;
  int radius_ = 0;
  double k_left_;
  double k_right_;
  double k_top_;
  double k_bottom_;
};

}  // namespace

std::optional<TBitmap> FisheyeBitmap(const TBitmap& bitmap, int cx, int cy, int width, int height,
                                     const std::stop_token& stop) {
  if (bitmap.Empty()) return std::nullopt;
  const int a = width < 1 ? bitmap.Width() : width;
  const int b = height < 1 ? bitmap.Height() : height;
  return RemapBitmap(bitmap, a, b, 0, TFisheyeMap(bitmap.Width(), bitmap.Height(), cx, cy, a, b),
                     stop);
}

}  // namespace pelora
