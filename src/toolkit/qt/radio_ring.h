#pragma once

#include "toolkit/qt/paint_box_control.h"

namespace pelora {

// Style bits of the ring beyond the edge bits.
inline constexpr unsigned kRingHorizontalLine = 0x10;
inline constexpr unsigned kRingVerticalLine = 0x20;
inline constexpr unsigned kRingEllipse = 0x40;
inline constexpr unsigned kRingClockwise = 0x100;

// The geometry of a ring of radio buttons in a box.
struct TRingLayout {
  TPoint centre;
  int radius = 0;
  int glyph = 0;  // side of each radio glyph
};

// A ring of N radio buttons drawn in a paint box; a click selects the position whose sector
// holds the pointer (nothing within 2 pixels across and 3 down or up of the centre). Position
// i sits at angle start + 2 pi i / N, counter-clockwise unless the style has kRingClockwise.
class KWRadioRing : public TPaintBoxControl {
  Q_OBJECT
 public:
  KWRadioRing(int positions, double start_angle);

  int Positions() const { return positions_; }
  int Position() const { return position_; }
  // Selects a position (wrapped into 0 .. N - 1) without calling the change handler.
  void SetPosition(int position);

  // Layout for a box of the given size.
  TRingLayout Layout(int width, int height) const;
  // Centre of the glyph of position i.
  TPoint PositionCentre(const TRingLayout& layout, int i) const;
  // The position a click at `p` selects, or -1 for the dead centre.
  int HitPosition(const TRingLayout& layout, TPoint p) const;

 protected:
  void Paint(QPainter& painter) override;
  void Mouse(QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
             TPoint pos) override;
  // Down and Right select the next position, Up and Left the one before, round the ring.
  bool ArrowKey(int key) override;

 private:
  double Angle(int i) const;

  int positions_;
  double start_;
  int position_ = 0;
};

}  // namespace pelora
