#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/geometry/geometry.h"

namespace pelora {

// Raised by CyclicIX for n = 0, with the text "CyclicIX: 0".
class ECyclicIXError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// i wrapped into 0..n-1: (5, 3) gives 2, (-1, 3) gives 2, (-3, 3) gives 0.
unsigned CyclicIX(int i, unsigned n);

// The wheel units of one notch.
inline constexpr int WHEEL_DELTA = 120;

// Adds a wheel delta (120 per notch; Qt's angleDelta().y() uses the same units) to the
// accumulator and returns the whole notches it holds now, signed (positive: away from the
// user); the remainder stays in the accumulator for the next turn.
int WheelNotchesFromDelta(int delta, int& accumulator);

}  // namespace pelora
