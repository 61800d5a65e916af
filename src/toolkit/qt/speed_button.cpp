/*
 * Turns a tool button into a flat button, latching or momentary, whose glyph bitmap becomes a
 * masked icon. Grouping runs through the toggled signal: when a checkable button turns on, it
 * unchecks every sibling under the same parent that has the same group index.
 */
#include "toolkit/qt/speed_button.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

#include "platform/gdi/qimage_bridge.h"

namespace pelora {

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(this, &QToolButton::toggled, this, [this](bool on) {
    // Only turning on releases the others, so the siblings turning off do not start further
    // releases.
    if (on) ReleaseOthersInGroup();
  });
}

void TSpeedButton::SetGlyph(const TBitmap& glyph) {
  glyph_ = glyph;
  // An empty bitmap clears the icon, but it is still kept as the glyph.
  if (glyph.Width() <= 0 || glyph.Height() <= 0) {
    setIcon(QIcon());
    return;
  }
  const QImage image = ToQImage(glyph).convertToFormat(QImage::Format_RGB32);
  QPixmap pixmap = QPixmap::fromImage(image);
  // The platform's glyphs are transparent wherever they have the bottom-left pixel's colour.
  const QColor transparent = image.pixelColor(0, image.height() - 1);
  pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
  setIcon(QIcon(pixmap));
  setIconSize(pixmap.size());
}

void TSpeedButton::SetGroupIndex(int index) {
  group_index_ = index;
  // Group index 0 makes the button non-checkable and puts it up, so it springs back.
  setCheckable(index != 0);
  if (index == 0) setChecked(false);
}

void TSpeedButton::SetDown(bool down) {
  // This is ignored for group index 0, where the button cannot stay down.
  if (group_index_ != 0) setChecked(down);
}

void TSpeedButton::ReleaseOthersInGroup() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  // Only direct children of one parent count, so equal indices under different parents form
  // separate groups.
  for (auto* other : parent->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
    if (other != this && other->group_index_ == group_index_) other->setChecked(false);
  }
}

}  // namespace pelora
