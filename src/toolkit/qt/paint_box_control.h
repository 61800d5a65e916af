#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/gdi/sys_colors.h"
#include "toolkit/geometry.h"

class QPainter;

namespace pelora {

// Edge bits shared by the ring and the knob: any of the low three bits draws an edge around
// the box (sunken outer with bit 1, else raised inner; flat with bit 0) and narrows the layout
// by 2 pixels each way.
inline constexpr unsigned kEdgeFlat = 0x1;
inline constexpr unsigned kEdgeSunken = 0x2;
inline constexpr unsigned kEdgeMask = 0x7;

// The part of a control drawn in a paint box that both the ring and the knob need: it watches
// the box's paint, mouse and key events (the box's own handling runs after it; detaching gives
// the box back its own), and draws its colour, edge and text. The box takes the focus by Tab
// or a click, shows it with a dotted frame, and the arrow keys step the control's value.
class TPaintBoxControl : public QObject {
  Q_OBJECT
 public:
  TPaintBoxControl() = default;
  ~TPaintBoxControl() override { Detach(); }

  void Attach(QWidget* box);
  void Detach();
  QWidget* Box() const { return box_; }

  // Fill colour (clNone draws none) and text of the box, the control's style flags.
  TColor Color = clBtnFace;
  std::string Text;
  unsigned Style = 0;

  // Called after a user action changed the control's value.
  std::function<void(TPaintBoxControl*)> OnChange;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual void Paint(QPainter& painter) = 0;
  // A mouse press or move with these buttons and modifiers at `pos` (box coordinates).
  virtual void Mouse(QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                     TPoint pos) = 0;
  // An arrow key while the box has the focus: steps the value (calling the change handler
  // when it changed); false for any other key.
  virtual bool ArrowKey(int key) = 0;
  // The box's rectangle less the edge, and the edge drawn, colour filled, for painting.
  TRect LayoutRect() const;
  void PaintBackground(QPainter& painter) const;
  void Changed();

 private:
  QPointer<QWidget> box_;
  Qt::FocusPolicy box_focus_ = Qt::NoFocus;
};

}  // namespace pelora
