#pragma once

#include <QObject>
#include <memory>

#include "platform/jpeg/jpeg_codec.h"

namespace pelora {

class TImage;

// Reports of a JPEG decode that runs on a worker thread, carried to a view on the
// user-interface thread: the progress, each pass of a progressive display and the rows decoded
// so far. A pass or a batch of rows waits on the worker until the view has painted it, so each
// one is seen and the picture is never read while the decoder writes it. Reports still on their
// way when the feed ends are dropped; the decode must be over by then.
class TDecodeFeed {
 public:
  explicit TDecodeFeed(TImage* view);
  ~TDecodeFeed();
  TDecodeFeed(const TDecodeFeed&) = delete;
  TDecodeFeed& operator=(const TDecodeFeed&) = delete;

  TJPEGProgressFn Progress() const;
  TJPEGPassFn Passes() const;
  // Rows in batches of about an eighth of the picture; the finished picture is the view's own.
  TJPEGRowsFn Rows() const;

 private:
  void Show(const TBitmap& picture, int rows) const;

  TImage* view_;
  std::unique_ptr<QObject> receiver_;
};

}  // namespace pelora
