/*
 * Plays a frame strip into a window by changing only the current frame index and letting the
 * window repaint. TFramePainter, an event filter on the window, draws that frame at each paint
 * event. Playback runs either on the caller's thread with immediate repaints, or on a background
 * thread that queues update requests and waits Delay ms on a condition variable between frames.
 * Stop wakes that wait and joins the thread, and Play calls Stop first.
 */
#include "toolkit/qt/animate_bitmap.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>
#include <chrono>

#include "platform/gdi/qimage_bridge.h"

namespace pelora {

// Draws the current frame whenever the window paints (before the window's own painting, so the
// window must leave the frame's place unpainted), and notices when the window goes away. Lives on
// the user-interface thread.
class TAnimateBitmap::TFramePainter : public QObject {
 public:
  explicit TFramePainter(TAnimateBitmap& owner) : owner_(owner) {}

  void Watch(QWidget* window, TPoint at, QSize stretch) {
    // Only the latest window is filtered, so frames are never painted into a window played in
    // before.
    if (!window_.isNull()) window_->removeEventFilter(this);
    window_ = window;
    at_ = at;
    stretch_ = stretch;
    owner_.window_gone_ = window == nullptr;
    if (window == nullptr) return;
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this] { owner_.window_gone_ = true; });
  }

  QRect Area() const {
    const QImage frame = owner_.FrameImage(0);
    const QSize size = stretch_.isValid() ? stretch_ : frame.size();
    return QRect(QPoint(at_.x, at_.y), size);
  }

  QWidget* Window() const { return window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) {
      const int frame = owner_.CurrentFrame();
      if (frame >= 0) {
        QPainter painter(window_);
        painter.drawImage(Area(), owner_.FrameImage(frame));
      }
    }
    // Returning false lets the window's own paint handling run after the frame is drawn.
    return false;
  }

 private:
  TAnimateBitmap& owner_;
  QPointer<QWidget> window_;
  TPoint at_;
  QSize stretch_;
};

TAnimateBitmap::TAnimateBitmap() : painter_(std::make_unique<TFramePainter>(*this)) {}

TAnimateBitmap::~TAnimateBitmap() {
  Stop();
}

int TAnimateBitmap::FrameCount() const {
  // FrameSize below 1 counts as 1 to keep the division defined, and leftover pixels are dropped: a
  // 100-pixel strip of 32-pixel frames has 3 frames.
  const int size = std::max(FrameSize, 1);
  const int length = Vertical ? Height() : Width();
  return std::max(length / size, 0);
}

QImage TAnimateBitmap::FrameImage(int frame) const {
  const int size = std::max(FrameSize, 1);
  const QImage whole = strip_.isNull() ? ToQImage(*this) : strip_;
  return Vertical ? whole.copy(0, frame * size, Width(), size)
                  : whole.copy(frame * size, 0, size, Height());
}

bool TAnimateBitmap::ShowFrame(int frame, bool now) {
  if (window_gone_) return false;
  frame_ = frame;
  TFramePainter* painter = painter_.get();
  if (now) {
    if (QWidget* window = painter->Window()) window->repaint(painter->Area());
    return true;
  }
  // Only the user-interface thread may paint: ask it to, through the painter's queue.
  QMetaObject::invokeMethod(
      painter,
      [painter] {
        if (QWidget* window = painter->Window()) window->update(painter->Area());
      },
      Qt::QueuedConnection);
  return true;
}

void TAnimateBitmap::Play(QWidget* window, TPoint at, QSize stretch, int count) {
  Stop();
  // FrameImage uses this copy from here on instead of converting the bitmap for each frame.
  strip_ = ToQImage(*this);
  painter_->Watch(window, at, stretch);
  if (window == nullptr || FrameCount() == 0) return;
  stop_ = false;
  if (count > 0) {
    for (int cycle = 0; cycle < count && !stop_; ++cycle) {
      for (int frame = 0; frame < FrameCount(); ++frame) {
        if (!ShowFrame(frame, true)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
      }
    }
    return;
  }
  running_ = true;
  // -count turns a count of 0 into 0, which PlayCycles takes as endless.
  thread_ = std::thread([this, count] { PlayCycles(-count); });
}

void TAnimateBitmap::PlayCycles(int cycles) {
  const int frames = FrameCount();
  for (int cycle = 0; cycles == 0 || cycle < cycles; ++cycle) {
    if (stop_) break;
    bool ended = false;
    for (int frame = 0; frame < frames && !ended; ++frame) {
      if (!ShowFrame(frame, false)) {
        ended = true;
        break;
      }
      std::unique_lock lock(mutex_);
      // This is true when Stop set the flag, which ends this cycle and the loop, and false on
      // timeout. Because the flag is set under the same mutex, the notify cannot be lost between
      // the check and the wait.
      ended =
          wake_.wait_for(lock, std::chrono::milliseconds(Delay), [this] { return stop_.load(); });
    }
    if (ended) break;
  }
  running_ = false;
}

void TAnimateBitmap::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  Join();
}

void TAnimateBitmap::Join() {
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

}  // namespace pelora
