#pragma once

#include <QRegion>

#include "toolkit/geometry.h"

class QWidget;

namespace pelora {

// A region made of rectangles, handed over to a window as its shape: the window shows only
// what lies inside it. Coordinates are the window's client coordinates.
class KWRegion {
 public:
  enum class TCombine { Copy, Or, Xor, And };
  void Combine(const TRect& r, TCombine mode);
  const QRegion& Region() const { return region_; }
  // The window takes the region as its mask; this region starts empty again.
  void HandTo(QWidget* window);

 private:
  QRegion region_;
};

}  // namespace pelora
