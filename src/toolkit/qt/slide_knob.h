#pragma once

#include <QImage>

#include "toolkit/qt/paint_box_control.h"

namespace pelora {

// Style bits of the knob beyond the edge bits.
inline constexpr unsigned kKnobHorizontal = 0x10;
inline constexpr unsigned kKnobVertical = 0x20;

// The geometry of a knob in a box.
struct TKnobLayout {
  bool vertical = false;
  int length = 0;  // along the slider
  int cross = 0;   // across it
  int half = 1;    // half the knob's length, k
  int usable = 0;  // L = length - 2k - 1
};

// A slider drawn in a paint box: a groove, tick marks and a knob; pressing or dragging with
// the left button alone sets the value at the pointer. A vertical knob counts from the bottom.
class KWSlideKnob : public TPaintBoxControl {
  Q_OBJECT
 public:
  // A maximum below the minimum becomes the minimum.
  KWSlideKnob(int minimum, int maximum, int value);

  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Value() const { return value_; }
  // Sets the value without calling the change handler (out-of-range values draw no knob).
  void SetValue(int value);
  int Ticks = 10;
  // Drawn stretched over the box instead of its colour when not null.
  QImage Picture;

  TKnobLayout Layout(int width, int height) const;
  // Distance of a box point along the slider: from the left, or from the bottom.
  int Along(const TKnobLayout& layout, TPoint p) const;
  // The value a pointer at distance `along` selects, limited to minimum .. maximum.
  int ValueAt(const TKnobLayout& layout, int along) const;
  // Distance of the knob's centre along the slider for the current value.
  int KnobPlace(const TKnobLayout& layout) const;
  // Places of the tick marks along the slider.
  std::vector<int> TickPlaces(const TKnobLayout& layout) const;

 protected:
  void Paint(QPainter& painter) override;
  void Mouse(QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
             TPoint pos) override;
  // Up and Right raise the value by one, Down and Left lower it, within the range.
  bool ArrowKey(int key) override;

 private:
  // A rectangle given along / across the slider turned into box coordinates.
  TRect BoxRect(const TKnobLayout& layout, int from, int to, int cross_from, int cross_to) const;

  int minimum_;
  int maximum_;
  int value_;
};

}  // namespace pelora
