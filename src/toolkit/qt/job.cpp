#include "toolkit/qt/job.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/cancel.h"

namespace pelora {

TJob::TJob(QObject* parent) : QObject(parent) {}

TJob::~TJob() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

void TJob::Start(TWork work, TEnd end) {
  if (running_) throw std::logic_error("a job is running already");
  // The last work has reported its end, so its thread is through or about to be.
  if (worker_.joinable()) worker_.join();
  running_ = true;
  end_ = std::move(end);
  worker_ = std::jthread([this, work = std::move(work)](std::stop_token stop) {
    std::exception_ptr error;
    try {
      work(stop);
    } catch (...) {
      error = std::current_exception();
    }
    // Posted to this object, so it is dropped if the job is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, error] { Finish(error); }, Qt::QueuedConnection);
  });
}

void TJob::Cancel() {
  if (running_) worker_.request_stop();
}

void TJob::Finish(std::exception_ptr error) {
  worker_.join();
  running_ = false;
  TJobEnd how = TJobEnd::kDone;
  // A stop asked for until now counts, even when the work had finished before it.
  if (worker_.get_stop_token().stop_requested()) {
    how = TJobEnd::kCancelled;
  } else if (error) {
    how = TJobEnd::kFailed;
    try {
      std::rethrow_exception(error);
    } catch (const ECancelled&) {
      how = TJobEnd::kCancelled;
    } catch (...) {
      // Any other exception is the failure `end` reports.
    }
  }
  TEnd end = std::exchange(end_, nullptr);
  end(how, how == TJobEnd::kFailed ? error : nullptr);
  emit Ended();
}

bool RunOnOwnerThread(QObject* context, const std::function<void()>& task,
                      const std::stop_token& stop) {
  if (QThread::currentThread() == context->thread()) {
    task();
    return true;
  }
  // The task runs only while the worker still waits for it.
  struct THandOver {
    std::mutex mutex;
    std::condition_variable_any ran;
    bool done = false;
    bool abandoned = false;
  };
  auto hand = std::make_shared<THandOver>();
  QMetaObject::invokeMethod(
      context,
      [hand, &task] {
        std::lock_guard lock(hand->mutex);
        if (hand->abandoned) return;
        task();
        hand->done = true;
        hand->ran.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(hand->mutex);
  if (hand->ran.wait(lock, stop, [&] { return hand->done; })) return true;
  hand->abandoned = true;
  return false;
}

}  // namespace pelora
