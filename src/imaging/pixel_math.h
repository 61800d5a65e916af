#pragma once

#include <cstdint>

namespace pelora {

// Adding just under one half before truncating toward zero rounds halves down (2.5 → 2) and
// keeps tiny negative values at 0; every image operation turns reals into integers this way.
inline constexpr double kRoundBias = 0.49999999999;

// Truncation toward zero of v + kRoundBias. Values beyond the int range give INT32_MIN, which
// every caller treats as a position outside the picture.
inline int32_t RoundHalfDown(double v) {
  const double t = v + kRoundBias;
  if (!(t > -2147483648.0 && t < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(t);
}

inline uint8_t ClampByte(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Truncation toward zero, clamped to a channel value.
inline uint8_t ClampByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace pelora
