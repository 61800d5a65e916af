#pragma once

#include <cstdint>
#include <stdexcept>

namespace pelora {

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A rectangle as the platform keeps it: Right and Bottom lie just outside.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The rectangle initialiser.
inline TRect Rect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}

// The rectangle with every side moved inward by `d` (outward for a negative d).
inline TRect InflatedRect(const TRect& r, int d) {
  return TRect{r.Left + d, r.Top + d, r.Right - d, r.Bottom - d};
}

// ((Left + Right) / 2, (Top + Bottom) / 2), each half truncated toward 0.
TPoint RectCenter(const TRect& r);

// Left <= x <= Right and Top <= y <= Bottom: all four edges count as inside.
bool PtInRectInclusive(const TRect& r, int x, int y);

// Raised by CyclicIX for n = 0, with the text "CyclicIX: 0".
class ECyclicIXError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// i wrapped into 0..n-1: (5, 3) gives 2, (-1, 3) gives 2, (-3, 3) gives 0.
unsigned CyclicIX(int i, unsigned n);

// Mouse-wheel message of the platform, and the units of one notch.
inline constexpr uint32_t WM_MOUSEWHEEL = 0x20A;
inline constexpr int WHEEL_DELTA = 120;

struct TMessage {
  uint32_t Msg = 0;
  uint64_t WParam = 0;
  int64_t LParam = 0;
};

// Adds a wheel delta (120 per notch; Qt's angleDelta().y() uses the same units) to the
// accumulator and returns the whole notches it holds now, signed (positive: away from the
// user); the remainder stays in the accumulator for the next turn.
int WheelNotchesFromDelta(int delta, int& accumulator);
// The same for a platform message: 0 for anything but WM_MOUSEWHEEL, whose delta is the
// signed high 16 bits of the low 32 bits of WParam.
int WheelNotches(const TMessage& message, int& accumulator);

}  // namespace pelora
