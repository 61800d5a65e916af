#pragma once

#include <QTimer>
#include <QWidget>

namespace pelora {

// A small spinning wheel that shows a search is running; it turns by itself while started.
class TBusyIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit TBusyIndicator(QWidget* parent);
  void Start();
  void Stop();
  bool Running() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace pelora
