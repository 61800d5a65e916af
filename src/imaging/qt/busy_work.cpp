/*
 * Runs work on a std::thread while the caller spins a QEventLoop. The worker keeps any exception
 * and queues quit onto the loop. The caller then joins the thread and rethrows.
 */
#include "imaging/qt/busy_work.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

namespace pelora {

void RunOnWorkerThread(const std::function<void()>& work, QEventLoop::ProcessEventsFlags flags) {
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued, so quit is processed by the running loop even when work ends before exec starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(flags);
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

void RunWhileBusy(const std::function<void()>& work) {
  RunOnWorkerThread(work, QEventLoop::ExcludeUserInputEvents);
}

}  // namespace pelora
