#pragma once

#include "toolkit/geometry.h"

class QWidget;
class QDialog;

namespace pelora {

// The mouse pointer in `control`'s client coordinates, or in screen coordinates without one.
TPoint CursorPosIn(const QWidget* control);

// A point in `from`'s client coordinates (screen coordinates without one) turned into `to`'s
// client coordinates (screen coordinates without one).
TPoint MapPoint(TPoint point, const QWidget* from, const QWidget* to);

// Shift state of a simulated click, as the VCL's TShiftState.
enum TShiftBits : unsigned {
  ssShift = 0x01,
  ssAlt = 0x02,
  ssCtrl = 0x04,
  ssLeft = 0x08,
  ssRight = 0x10,
  ssMiddle = 0x20,
};
// Says "no shift state given": the keyboard and mouse state of the moment is used.
inline constexpr unsigned kShiftNow = 0x80000000u;

// Sends a left-button press and release at (x, y) to the control, with the modifiers of
// `shift` (Shift, Ctrl, and right / middle buttons held). Nothing is sent, and the result is
// false, for a missing control or while the left button is down.
bool ClickControl(QWidget* control, unsigned shift, int x, int y);

// Placement modes of PlaceControl and ShowFormAt.
inline constexpr int kPlaceFree = 256;       // (x, y) on the screen, not clamped
inline constexpr int kPlaceOnScreen = 512;   // (x, y) on the screen, kept on the screen
inline constexpr int kPlaceInParent = 1024;  // (x, y) in the parent, not clamped
inline constexpr int kPlaceInClient = 2048;  // (x, y) in the parent, kept in its client area

// Moves a control (or form) to (x, y): for modes 256 and 512 (0 means 256) the point is on
// the screen and a child's is first turned into its parent's coordinates; 512 keeps the whole
// control on the screen, 2048 inside the parent's client area (the screen without a parent).
// It is pushed back by its width or height where it would stick out past the right or bottom,
// then kept at or past the left and top bounds. Other modes place without clamping.
void PlaceControl(QWidget* control, int x, int y, int mode);

// Shows a form at (x, y), placed by PlaceControl with `flags` less bit 0 as the mode (flags
// below 2 get 0x200 added, so 0 keeps the form on the screen). A visible form is closed when
// bit 0 of the flags is set and raised otherwise.
void ShowFormAt(QWidget* form, int x, int y, int flags);
// The same, modally; returns the dialog's result, or 0 for a missing or already visible form.
int ShowFormModalAt(QDialog* form, int x, int y, int flags);

}  // namespace pelora
