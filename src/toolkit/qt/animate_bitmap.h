#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/bitmap/bitmap.h"
#include "toolkit/geometry.h"

namespace pelora {

// A bitmap that is a strip of animation frames, side by side or stacked, played into a window.
// Frames advance on a background thread that sleeps `Delay` ms between frames; the window
// paints the current frame on the user-interface thread (the thread only asks it to), so the
// animation keeps going while the user-interface thread waits for a long computation and
// keeps painting.
class TAnimateBitmap : public TBitmap {
 public:
  TAnimateBitmap();
  TAnimateBitmap(const TAnimateBitmap&) = delete;
  TAnimateBitmap& operator=(const TAnimateBitmap&) = delete;
  // Stops and joins the thread.
  ~TAnimateBitmap() override;

  bool Vertical = false;
  // Frame size in pixels along the strip (1 if not above 0); ms between frames.
  int FrameSize = 1;
  int Delay = 250;

  int FrameCount() const;
  int CurrentFrame() const { return frame_.load(); }
  // The current frame's pixels.
  QImage FrameImage(int frame) const;

  // Plays at `at` in the window's client area, stretched to `stretch` when it is valid. A
  // count above 0 plays that many cycles here and returns (each frame painted at once);
  // 0 or less clears the stop flag and plays -count cycles (endlessly for 0) on a
  // background thread, checking the stop flag before each cycle. Playing ends when the
  // window goes away.
  void Play(QWidget* window, TPoint at, QSize stretch, int count);
  // Sets the stop flag; the thread ends within the frame it is on and is joined.
  void Stop();
  // True while a background play is going on.
  bool Running() const { return running_.load(); }

 private:
  class TFramePainter;
  void PlayCycles(int cycles);
  // Shows frame `frame` (asks the window to paint it); false when the window is gone.
  bool ShowFrame(int frame, bool now);
  void Join();

  std::unique_ptr<TFramePainter> painter_;
  QImage strip_;
  std::atomic<int> frame_{-1};
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> window_gone_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace pelora
