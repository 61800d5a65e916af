#include "app/decode_feed.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <exception>

#include "app/controls.h"

namespace pelora {

namespace {

constexpr int kRowBatches = 8;

}  // namespace

TDecodeFeed::TDecodeFeed(TImage* view) : view_(view), receiver_(std::make_unique<QObject>()) {}

TDecodeFeed::~TDecodeFeed() = default;

TJPEGProgressFn TDecodeFeed::Progress() const {
  return [view = view_, receiver = receiver_.get()](int percent) {
    QMetaObject::invokeMethod(
        receiver, [view, percent] { view->Progress(TProgressStage::psRunning, percent); },
        Qt::QueuedConnection);
  };
}

TJPEGPassFn TDecodeFeed::Passes() const {
  return [this](const TBitmap& picture) { Show(picture, picture.Height()); };
}

TJPEGRowsFn TDecodeFeed::Rows() const {
  return [this, shown = 0](const TBitmap& picture, int rows) mutable {
    const int batch = std::max(1, picture.Height() / kRowBatches);
    if (rows >= picture.Height() || rows - shown < batch) return;
    shown = rows;
    Show(picture, rows);
  };
}

void TDecodeFeed::Show(const TBitmap& picture, int rows) const {
  const auto show = [this, &picture, rows] {
    try {
      view_->ShowPartial(picture, rows);
    } catch (const std::exception&) {
      // A picture the view cannot take now is simply not shown before it is done.
    }
  };
  // A decode on the user-interface thread itself shows its pictures directly; waiting for that
  // thread there would never end.
  if (QThread::currentThread() == receiver_->thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(receiver_.get(), show, Qt::BlockingQueuedConnection);
  }
}

}  // namespace pelora
