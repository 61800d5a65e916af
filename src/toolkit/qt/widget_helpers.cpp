/*
 * Converts points between widgets and the screen, sends a synthesised left click to a widget, and
 * places and shows forms. Placement can optionally be kept inside the primary screen or the
 * parent's client area. Shift-state flags are translated to Qt modifiers and extra mouse buttons.
 * ShowFormAt and ShowFormModalAt both move the form through PlaceControl first; then they show it,
 * or close or raise it when it is already visible.
 */
#include "toolkit/qt/widget_helpers.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <exception>

namespace pelora {
namespace {

QPoint ToScreen(TPoint p, const QWidget* from) {
  const QPoint q(p.x, p.y);
  // A null widget means the point is already in screen coordinates.
  return from != nullptr ? from->mapToGlobal(q) : q;
}

QRect ScreenBounds() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // This is the primary screen's size anchored at 0,0; with no screen, an empty rectangle is
  // returned.
  return screen != nullptr ? QRect(QPoint(0, 0), screen->geometry().size()) : QRect();
}

Qt::KeyboardModifiers ModifiersOf(unsigned shift) {
  Qt::KeyboardModifiers modifiers;
  if (shift & ssShift) modifiers |= Qt::ShiftModifier;
  if (shift & ssCtrl) modifiers |= Qt::ControlModifier;
  if (shift & ssAlt) modifiers |= Qt::AltModifier;
  return modifiers;
}

Qt::MouseButtons ExtraButtonsOf(unsigned shift) {
  Qt::MouseButtons buttons;
  if (shift & ssRight) buttons |= Qt::RightButton;
  if (shift & ssMiddle) buttons |= Qt::MiddleButton;
  return buttons;
}

// Only Shift, Ctrl and the right and middle buttons are read from the live state.
unsigned ShiftNow() {
  unsigned shift = 0;
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

// One coordinate: pushed back by `size` when it would pass `max`, then at least `min`.
int Clamped(int pos, int size, long long min, long long max) {
  long long placed = pos;
  // Example: pos 900, size 200 and max 1024 give 824. A control larger than the area then ends at
  // min.
  if (placed + size > max) placed = max - size;
  if (placed < min) placed = min;
  // Working in long long keeps max - size from overflowing; the result is then held within int.
  return static_cast<int>(std::clamp<long long>(placed, INT_MIN, INT_MAX));
}

int PlacementMode(int flags) {
  // Flags 0 and 1 become 0x200 and 0x201. Bit 0, the close request, is always dropped, so 0x305
  // gives mode 0x304.
  if (flags < 2) flags += 0x200;
  return flags & ~1;
}

}  // namespace

TPoint CursorPosIn(const QWidget* control) {
  const QPoint global = QCursor::pos();
  const QPoint p = control != nullptr ? control->mapFromGlobal(global) : global;
  return TPoint{p.x(), p.y()};
}

TPoint MapPoint(TPoint point, const QWidget* from, const QWidget* to) {
  const QPoint global = ToScreen(point, from);
  const QPoint p = to != nullptr ? to->mapFromGlobal(global) : global;
  return TPoint{p.x(), p.y()};
}

bool ClickControl(QWidget* control, unsigned shift, int x, int y) {
  // The call is refused, returning false, while the left button is already held.
  if (control == nullptr || (QGuiApplication::mouseButtons() & Qt::LeftButton)) return false;
  try {
    // kShiftNow means the live keyboard and button state is used.
    const unsigned state = shift == kShiftNow ? ShiftNow() : shift;
    const QPointF local(x, y);
    const QPointF global = control->mapToGlobal(local);
    const Qt::KeyboardModifiers modifiers = ModifiersOf(state);
    const Qt::MouseButtons extra = ExtraButtonsOf(state);
    // The press handler may destroy the widget; the guard notices this, and the release is then
    // skipped.
    QPointer<QWidget> guard(control);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                      extra | Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(control, &press);
    // The press was delivered, so this still counts as a click.
    if (guard.isNull()) return true;
    // The release no longer lists the left button among the buttons held.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, extra,
                        modifiers);
    QCoreApplication::sendEvent(control, &release);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void PlaceControl(QWidget* control, int x, int y, int mode) {
  if (control == nullptr) return;
  if (mode == 0) mode = kPlaceFree;
  QWidget* parent = control->isWindow() ? nullptr : control->parentWidget();
  // In these modes x and y are screen coordinates, converted here to parent coordinates for a
  // child widget. Other modes use them as given.
  if ((mode == kPlaceFree || mode == kPlaceOnScreen) && parent != nullptr) {
    const QPoint p = parent->mapFromGlobal(QPoint(x, y));
    x = p.x();
    y = p.y();
  }
  // Bounds as (min_x, min_y, max_x, max_y); the free modes do not clamp at all.
  long long min_x = LLONG_MIN / 4, min_y = LLONG_MIN / 4;
  // A quarter of the range leaves room for the additions and subtractions in Clamped.
  long long max_x = LLONG_MAX / 4, max_y = LLONG_MAX / 4;
  const QRect screen = ScreenBounds();
  const QRect area =
      mode == kPlaceInClient && parent != nullptr ? QRect(QPoint(0, 0), parent->size()) : screen;
  if (mode == kPlaceOnScreen || mode == kPlaceInClient) {
    min_x = area.x();
    min_y = area.y();
    max_x = static_cast<long long>(area.x()) + area.width();
    max_y = static_cast<long long>(area.y()) + area.height();
  }
  // The frame geometry counts window decorations, so a whole window stays within the bounds.
  const QSize size = control->frameGeometry().size();
  control->move(Clamped(x, size.width(), min_x, max_x), Clamped(y, size.height(), min_y, max_y));
}

namespace {

// A form already on screen is closed (flag 1) or brought to the front; true when it was shown.
bool HandleVisibleForm(QWidget* form, int flags) {
  // A hidden form falls through to being shown.
  if (!form->isVisible()) return false;
  if (flags & 1) {
    form->close();
  } else {
    form->raise();
    form->activateWindow();
  }
  return true;
}

}  // namespace

void ShowFormAt(QWidget* form, int x, int y, int flags) {
  if (form == nullptr) return;
  PlaceControl(form, x, y, PlacementMode(flags));
  // An already visible form is still moved before it is closed or raised.
  if (HandleVisibleForm(form, flags)) return;
  form->show();
}

int ShowFormModalAt(QDialog* form, int x, int y, int flags) {
  if (form == nullptr) return 0;
  PlaceControl(form, x, y, PlacementMode(flags));
  if (HandleVisibleForm(form, flags)) return 0;
  // The result is 0 for a null form and for one that was closed or raised; otherwise it is the
  // dialog's result.
  return form->exec();
}

}  // namespace pelora
