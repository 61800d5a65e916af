/*
 * Rectangle helpers: a centre point and a point test that counts the edges as inside.
 */
#include "platform/geometry/geometry.h"

#include <cstdint>

namespace pelora {

TPoint RectCenter(const TRect& r) {
  // The sum is taken in 64 bits so Left + Right cannot overflow int before halving.
  return TPoint{static_cast<int>((int64_t{r.Left} + r.Right) / 2),
                static_cast<int>((int64_t{r.Top} + r.Bottom) / 2)};
}

bool PtInRectInclusive(const TRect& r, int x, int y) {
  return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

}  // namespace pelora
