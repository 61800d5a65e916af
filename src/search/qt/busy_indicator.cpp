/*
 * Draws eight dots on a circle and, every 100 ms while the timer runs, moves which one is darkest.
 * Start shows and raises the widget before starting the timer; Stop halts the timer and hides it.
 */
#include "search/qt/busy_indicator.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace pelora {
namespace {

constexpr int kSpokes = 8;
constexpr int kSide = 22;

}  // namespace

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName("BusyIndicator");
  resize(kSide, kSide);
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kSpokes;
    update();
  });
}

void TBusyIndicator::Start() {
  show();
  raise();
  timer_.start();
}

void TBusyIndicator::Stop() {
  timer_.stop();
  hide();
}

void TBusyIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);
  // The 3-pixel inset keeps the 2.5-pixel dots inside the 22-pixel square.
  const double radius = std::min(width(), height()) / 2.0 - 3;
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke the wheel has reached is darkest; the ones behind it fade.
    const int age = (step_ - i + kSpokes) % kSpokes;
    const double angle = 2 * std::numbers::pi * i / kSpokes;
    const QPointF dot = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128, 255 - age * 28));
    painter.drawEllipse(dot, 2.5, 2.5);
  }
}

}  // namespace pelora
