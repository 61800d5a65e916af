#pragma once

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

}  // namespace pelora
