#pragma once

#include <functional>
#include <map>

#include "platform/bitmap/bitmap.h"
#include "platform/gdi/canvas.h"
#include "toolkit/geometry.h"

class QWidget;

namespace pelora {

class TSpeedButton;

// Kinds of DrawCheckBox.
inline constexpr int kCheckBoxEmpty = 0;
inline constexpr int kCheckBoxTicked = 1;
inline constexpr int kCheckBoxGreyTicked = 2;

// A sunken check box over `r`: filled with RGB(240, 240, 240), framed with two lines when
// both sides are at least 8 pixels (else one), and for kinds 1 and 2 a tick of vertical and
// 45-degree strokes in `tick` (grey RGB(128, 128, 128) for kind 2). A rectangle narrower or
// lower than 2 pixels gets only its centre pixel: `tick` for kind 1, RGB(192, 192, 192) else.
// Kind 0 leaves the canvas's pen in the no-op mode.
void DrawCheckBox(TCanvas& canvas, const TRect& r, int kind, TColor tick);

// Turns flat speed buttons into check boxes: each registered button has a checked state and
// shows the set's ticked or empty glyph (w x h, 4 bits, 11-colour palette, bottom-left pixel
// lime as the transparent colour). Buttons are kept in pointer order. The owner toggles a
// button from its click handler; registering sets the button's group index to 0 so that it
// does not latch by itself. The set does not own the buttons and must not outlive them.
class KWCheckBoxSB {
 public:
  // w and h below 5 become 5.
  KWCheckBoxSB(int w, int h);
  KWCheckBoxSB(const KWCheckBoxSB&) = delete;
  KWCheckBoxSB& operator=(const KWCheckBoxSB&) = delete;

  // Does nothing unless `control` is a TSpeedButton.
  void Add(QWidget* control, bool checked);
  // For a registered button only.
  void SetChecked(QWidget* control, bool checked);
  // False for a control that was never added.
  bool IsChecked(const QWidget* control) const;
  void Toggle(QWidget* control);
  int Count() const { return static_cast<int>(states_.size()); }
  // The n-th button in pointer order, or none for n outside 0 .. Count() - 1.
  TSpeedButton* ButtonAt(int n) const;
  // Glyph 0 (empty) or 1 (ticked).
  const TBitmap& Glyph(bool checked) const { return checked ? ticked_ : empty_; }

 private:
  std::map<TSpeedButton*, bool, std::less<>> states_;
  TBitmap empty_;
  TBitmap ticked_;
};

}  // namespace pelora
