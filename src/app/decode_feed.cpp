/*
 * Carries a worker-thread JPEG decode's reports to the view by handing each one to `receiver_`, a
 * private object living on the thread that built the feed. Progress is posted without waiting,
 * while passes and row batches go through Show, which runs ShowPartial on that thread.
 */
#include "app/decode_feed.h"

#include <QMetaObject>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/controls.h"
#include "toolkit/qt/job.h"

namespace pelora {

namespace {

constexpr int kRowBatches = 8;

}  // namespace

TDecodeFeed::TDecodeFeed(TImage* view) : view_(view), receiver_(std::make_unique<QObject>()) {}

TDecodeFeed::~TDecodeFeed() = default;

TJPEGProgressFn TDecodeFeed::Progress() const {
  // Queued with `receiver` as context, so the call runs on the receiver's thread, and reports
  // still queued when the feed destroys it are dropped.
  return [view = view_, receiver = receiver_.get()](int percent) {
    QMetaObject::invokeMethod(
        receiver, [view, percent] { view->Progress(TProgressStage::psRunning, percent); },
        Qt::QueuedConnection);
  };
}

TJPEGPassFn TDecodeFeed::Passes(std::stop_token stop) const {
  return [this, stop](const TBitmap& picture) { Show(picture, 0, picture.Height(), stop); };
}

TJPEGRowsFn TDecodeFeed::Rows(std::stop_token stop) const {
  return [this, stop, shown = 0](const TBitmap& picture, int rows) mutable {
    // For example, with 800 rows the batch is 100: after rows 0–150 are shown, a report of 230
    // rows is skipped, and 260 rows shows 150–260.
    const int batch = std::max(1, picture.Height() / kRowBatches);
    // The report of the whole picture is never shown here, because the finished picture becomes
    // the view's own.
    if (rows >= picture.Height() || rows - shown < batch) return;
    Show(picture, std::exchange(shown, rows), rows, stop);
  };
}

void TDecodeFeed::Show(const TBitmap& picture, int first, int rows,
                       const std::stop_token& stop) const {
  RunOnOwnerThread(
      receiver_.get(),
      [this, &picture, first, rows] {
        try {
          view_->ShowPartial(picture, first, rows);
        } catch (const std::exception&) {
          // A picture the view cannot take now is simply not shown before it is done.
        }
      },
      stop);
}

}  // namespace pelora
