/*
 * Hooks a control onto any widget through an event filter, which turns the widget's paint, focus,
 * key and mouse events into calls to the subclass's Paint, ArrowKey and Mouse. Attach saves the
 * widget's focus policy and overrides it; Detach, also run by the destructor, puts the policy back
 * and removes the filter. LayoutRect and PaintBackground give subclasses the edge-adjusted area
 * and a filled, edged background to draw on.
 */
#include "toolkit/qt/paint_box_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace pelora {

void TPaintBoxControl::Attach(QWidget* box) {
  // Detaching first hands the earlier widget its saved focus policy back before box_focus_ is
  // overwritten.
  Detach();
  box_ = box;
  if (box != nullptr) {
    box_focus_ = box->focusPolicy();
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(this);
    box->update();
  }
}

void TPaintBoxControl::Detach() {
  if (box_.isNull()) return;
  box_->setFocusPolicy(box_focus_);
  box_->removeEventFilter(this);
  box_->update();
  box_ = nullptr;
}

bool TPaintBoxControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box_) return false;
  switch (event->type()) {
    case QEvent::Paint: {
      QPainter painter(box_);
      Paint(painter);
      // The dotted focus frame is drawn after Paint, so it lies on top of the control's drawing.
      if (box_->hasFocus()) {
        const TRect r = LayoutRect();
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
      }
      break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // Repaints so the focus frame appears or disappears.
      box_->update();
      break;
    case QEvent::KeyPress:
      // The filter's result decides whether the key is consumed; for any key other than an arrow
      // it returns false, and the key reaches the widget.
      return ArrowKey(static_cast<QKeyEvent*>(event)->key());
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint p = mouse->position().toPoint();
      // On a press the pressed button is ORed in, so the set always contains it.
      const Qt::MouseButtons buttons = event->type() == QEvent::MouseButtonPress
                                           ? mouse->button() | mouse->buttons()
                                           : mouse->buttons();
      Mouse(event->type(), buttons, mouse->modifiers(), TPoint{p.x(), p.y()});
      break;
    }
    default:
      break;
  }
  return false;
}

TRect TPaintBoxControl::LayoutRect() const {
  const TRect all = Rect(0, 0, box_->width(), box_->height());
  return (Style & kEdgeMask) != 0 ? InflatedRect(all, 2) : all;
}

void TPaintBoxControl::PaintBackground(QPainter& painter) const {
  TDeviceContext dc(painter, OBJ_DC);
  TRect all = Rect(0, 0, box_->width(), box_->height());
  if (Color != clNone) {
    const auto brush = CreateSolidBrush(ColorToRGB(Color));
    dc.FillRect(all, brush.get());
  }
  if ((Style & kEdgeMask) == 0) return;
  // Example: Style 0x3 draws a flat sunken outer edge, and Style 0x4 draws a raised inner edge
  // that is not flat.
  const unsigned edge = (Style & kEdgeSunken) ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
  dc.DrawEdge(all, edge, BF_RECT | ((Style & kEdgeFlat) ? BF_FLAT : 0));
}

void TPaintBoxControl::Changed() {
  // QPointer becomes null once the widget is destroyed, so only a live box is repainted.
  if (!box_.isNull()) box_->update();
  if (OnChange) OnChange(this);
}

}  // namespace pelora
