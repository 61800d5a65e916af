/*
 * Finds the direct, non-window children of a widget that lie wholly inside a rectangle, and moves
 * them either in place or onto another parent. KWFramer::Frame collects the controls inside the
 * frame's geometry on its current parent. It reparents them to the new parent, shifted so the
 * frame's top-left lands on the origin, and keeps that shift in offset_. Unframe undoes the shift
 * on the old parent. QPointer members let it skip widgets destroyed in the meantime.
 */
#include "toolkit/qt/framer.h"

#include <QWidget>
#include <exception>

namespace pelora {

int CollectControlsInRect(std::set<QWidget*>& controls, QWidget* parent, const TRect& r) {
  if (parent == nullptr) return 0;
  int added = 0;
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    const QRect g = child->geometry();
    // Right and bottom are one past the last pixel, so a child at (10,10) sized 20x5 is tested at
    // (10,10) and (30,15).
    const int right = g.x() + g.width();
    const int bottom = g.y() + g.height();
    // insert's second is false for a control already in the set, so repeated calls never count one
    // twice.
    if (PtInRectInclusive(r, g.x(), g.y()) && PtInRectInclusive(r, right, bottom) &&
        controls.insert(child).second) {
      ++added;
    }
  }
  return added;
}

void MoveControlsInRect(QWidget* parent, const TRect& r, int dx, int dy) {
  std::set<QWidget*> controls;
  CollectControlsInRect(controls, parent, r);
  for (QWidget* control : controls) control->move(control->x() + dx, control->y() + dy);
}

void KWFramer::Frame(QWidget* frame, QWidget* new_parent, TPoint origin) {
  Unframe();
  frame_ = frame;
  if (frame == nullptr || frame->parentWidget() == nullptr || frame->isWindow() ||
      new_parent == nullptr) {
    return;
  }
  const QRect g = frame->geometry();
  // Example: frame at (40,60), origin (0,0) gives offset (-40,-60); Unframe subtracts it, taking
  // (5,8) back to (45,68).
  offset_ = TPoint{origin.x - g.x(), origin.y - g.y()};
  const TRect r = Rect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
  old_parent_ = frame->parentWidget();
  std::set<QWidget*> controls;
  CollectControlsInRect(controls, old_parent_, r);
  // When the origin equals the frame's corner, positions stay unchanged and offset_ is zero.
  const bool move = r.Left != origin.x || r.Top != origin.y;
  for (QWidget* control : controls) {
    framed_.emplace_back(control);
    const QPoint at = control->pos();
    // Read before setParent, which hides the widget.
    const bool visible = !control->isHidden();
    control->setParent(new_parent);
    if (move) {
      control->move(origin.x + at.x() - r.Left, origin.y + at.y() - r.Top);
    } else {
      control->move(at);
    }
    // Re-parenting hides a widget; the panel's controls keep their own visibility.
    control->setVisible(visible);
  }
  frame->lower();
}

std::vector<QWidget*> KWFramer::Framed() const {
  std::vector<QWidget*> controls;
  for (const QPointer<QWidget>& control : framed_) {
    if (!control.isNull()) controls.push_back(control);
  }
  return controls;
}

void KWFramer::Unframe() {
  try {
    for (const QPointer<QWidget>& control : framed_) {
      // Skipped controls are still dropped from the list below.
      if (control.isNull() || old_parent_.isNull()) continue;
      const bool visible = !control->isHidden();
      control->setParent(old_parent_);
      control->move(control->x() - offset_.x, control->y() - offset_.y);
      control->setVisible(visible);
    }
    if (!frame_.isNull()) frame_->lower();
  } catch (const std::exception&) {
    // The framer ends idle whatever went wrong while putting the controls back.
  }
  framed_.clear();
  old_parent_ = nullptr;
  frame_ = nullptr;
}

}  // namespace pelora
