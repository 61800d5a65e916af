#pragma once

#include <QObject>
#include <memory>
#include <stop_token>

#include "platform/jpeg/jpeg_codec.h"

namespace pelora {

class TImage;

// Reports of a JPEG decode that runs on a worker thread, carried to a view on the
// user-interface thread: the progress, each pass of a progressive display and the rows decoded
// so far. A pass or a batch of rows waits on the worker until the view has painted it, so each
// one is seen and the picture is never read while the decoder writes it; once the job's stop
// is asked for the worker waits no more and the view is not shown that picture, so a job being
// stopped never waits on a user-interface thread that waits for it. Reports still on their way
// when the feed ends are dropped; the decode must be over by then.
class TDecodeFeed {
 public:
  explicit TDecodeFeed(TImage* view);
  ~TDecodeFeed();
  TDecodeFeed(const TDecodeFeed&) = delete;
  TDecodeFeed& operator=(const TDecodeFeed&) = delete;

  TJPEGProgressFn Progress() const;
  TJPEGPassFn Passes(std::stop_token stop) const;
  // Rows in batches of about an eighth of the picture; the finished picture is the view's own.
  TJPEGRowsFn Rows(std::stop_token stop) const;

 private:
  // Shows the top `rows` rows, of which those from `first` on are new.
  void Show(const TBitmap& picture, int first, int rows, const std::stop_token& stop) const;

  TImage* view_;
  std::unique_ptr<QObject> receiver_;
};

}  // namespace pelora
