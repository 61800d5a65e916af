/*
 * Rectangles are folded one by one into a held region, which HandTo then gives a window as its
 * mask.
 */
#include "toolkit/qt/window_region.h"

#include <QWidget>

namespace pelora {

void KWRegion::Combine(const TRect& r, TCombine mode) {
  const QRegion rect(r.Left, r.Top, r.Width(), r.Height());
  switch (mode) {
    case TCombine::Copy:
      region_ = rect;
      break;
    case TCombine::Or:
      region_ = region_.united(rect);
      break;
    case TCombine::Xor:
      region_ = region_.xored(rect);
      break;
    case TCombine::And:
      region_ = region_.intersected(rect);
      break;
  }
}

void KWRegion::HandTo(QWidget* window) {
  if (window != nullptr) window->setMask(region_);
  // Cleared even without a window, so the next shape starts empty.
  region_ = QRegion();
}

}  // namespace pelora
