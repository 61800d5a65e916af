#include "imaging/affine.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

#include "imaging/pixel_math.h"
#include "imaging/remap.h"

namespace pelora {

namespace {

// The inverse of the rotation matrix [[cos a, sin a], [-sin a, cos a]], derived from its four
// entries as for any 2 × 2 matrix, applied to the destination offset from its centre.
class TAffineMap {
 public:
  TAffineMap(int dx0, int dy0, double sx0, double sy0, double angle)
      : dx0_(dx0), dy0_(dy0), sx0_(sx0), sy0_(sy0) {
    const double a = std::cos(angle);
    const double b = std::sin(angle);
    const double c = -std::sin(angle);
    const double d = std::cos(angle);
    const double det = a * d - b * c;
    i00_ = d / det;
    i01_ = -b / det;
    i10_ = -c / det;
    i11_ = a / det;
  }

  TSourcePos operator()(int x, int y) const {
    const double u = x - dx0_;
    const double v = y - dy0_;
    return {RoundHalfDown(i00_ * u + i01_ * v + sx0_), RoundHalfDown(i10_ * u + i11_ * v + sy0_)};
  }

 private:
  int dx0_;
  int dy0_;
  double sx0_;
  double sy0_;
  double i00_;
  double i01_;
  double i10_;
  double i11_;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<TBitmap> AffineBitmap(const TBitmap& bitmap, int width, int height, int dx0, int dy0,
                                    double sx0, double sy0, double angle, uint32_t background,
                                    const std::stop_token& stop) {
  return RemapBitmap(bitmap, width, height, background, TAffineMap(dx0, dy0, sx0, sy0, angle),
                     stop);
}

std::optional<TBitmap> RotateBitmapByAngle(const TBitmap& bitmap, double degrees,
                                           const std::stop_token& stop) {
  if (bitmap.Empty()) return std::nullopt;
  const double radians = degrees * std::numbers::pi / 180.0;
  const double t = std::fabs(radians);
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  // The rotated rectangle's extent: past a quarter turn the cosine, past a half turn the sine is
  // negative, and only their sizes count.
  const double s = std::fabs(std::sin(t));
  const double c = std::fabs(std::cos(t));
  const double new_w = s * h + c * w + 0.5;
  const double new_h = s * w + c * h + 0.5;
  // A turn of any angle never needs more than the diagonal; beyond int the size is nonsense.
  if (!(new_w < 2147483647.0 && new_h < 2147483647.0)) return std::nullopt;
  const int w2 = static_cast<int>(new_w);
  const int h2 = static_cast<int>(new_h);
  return AffineBitmap(bitmap, w2, h2, w2 / 2, h2 / 2, w / 2, h / 2, -radians, 0, stop);
}

double AngleFromText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  double sign = 1.0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') sign = -1.0;
    ++i;
  }
  const size_t first = i;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return 0.0;
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(text.data() + first, text.data() + i, value);
  if (read.ec == std::errc::result_out_of_range) return sign * HUGE_VAL;
  return sign * value;
}

}  // namespace pelora
