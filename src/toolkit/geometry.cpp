#include "toolkit/geometry.h"

namespace pelora {

unsigned CyclicIX(int i, unsigned n) {
  if (n == 0) throw ECyclicIXError("CyclicIX: 0");
  if (i >= 0) return static_cast<unsigned>(i) % n;
  const auto magnitude = static_cast<unsigned>(-(int64_t{i}));
  return (n - magnitude % n) % n;
}

int WheelNotchesFromDelta(int delta, int& accumulator) {
  // Kept in 64 bits so hostile deltas cannot overflow the sum; division truncates toward 0,
  // which moves whole notches toward 0 and keeps the sign of the remainder.
  const int64_t sum = int64_t{accumulator} + delta;
  accumulator = static_cast<int>(sum % WHEEL_DELTA);
  return static_cast<int>(sum / WHEEL_DELTA);
}

}  // namespace pelora
