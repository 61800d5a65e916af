#pragma once

#include <QPointer>
#include <set>
#include <vector>

#include "toolkit/geometry.h"

class QWidget;

namespace pelora {

// Adds to `controls` every child control of `parent` (windows excluded) whose top-left
// corner and bottom-right corner (left + width, top + height) both lie inside `r`, edges
// included; returns how many were added. Nothing for a missing parent.
int CollectControlsInRect(std::set<QWidget*>& controls, QWidget* parent, const TRect& r);

// Moves every child control of `parent` that lies wholly inside `r` by (dx, dy).
void MoveControlsInRect(QWidget* parent, const TRect& r, int dx, int dy);

// Shows one panel of a form that holds several: Frame takes the controls lying wholly inside
// a frame control's bounds (the frame among them), moves them to a new parent with the frame
// at a chosen origin, and Unframe puts them back where they were. Framing again unframes
// first. Whatever happens while putting the controls back, the framer ends idle.
class KWFramer {
 public:
  KWFramer() = default;
  KWFramer(const KWFramer&) = delete;
  KWFramer& operator=(const KWFramer&) = delete;
  ~KWFramer() { Unframe(); }

  // Frames nothing (after unframing) when the frame has no parent or there is no new parent.
  void Frame(QWidget* frame, QWidget* new_parent, TPoint origin);
  void Unframe();

  bool Framing() const { return !framed_.empty(); }
  // The framed controls still alive, in pointer order.
  std::vector<QWidget*> Framed() const;
  QWidget* FrameControl() const { return frame_; }
  TPoint Offset() const { return offset_; }

 private:
  // In pointer order; a control destroyed while framed is skipped.
  std::vector<QPointer<QWidget>> framed_;
  QPointer<QWidget> frame_;
  TPoint offset_;
  QPointer<QWidget> old_parent_;
};

}  // namespace pelora
