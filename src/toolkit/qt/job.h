#pragma once

// One piece of long work on a worker thread, started from the user-interface thread, which
// goes on handling events (no nested event loop): the windows repaint and animations run. The
// work gets a stop token; Cancel asks it to stop. However the work ends (it returned, it threw,
// it was cancelled), `end` runs once, on the thread that owns the job, from its event loop:
// that is the one place where the starter takes the result or shows the error.
//
// Use:
//   job->Start([picture](std::stop_token stop) { Operate(*picture, stop); },
//              [this](TJobEnd how, std::exception_ptr error) { ... });

#include <QObject>
#include <exception>
#include <functional>
#include <stop_token>
#include <thread>

namespace pelora {

enum class TJobEnd {
  kDone,       // the work returned and no stop was asked for
  kFailed,     // the work threw; the error is handed to `end`
  kCancelled,  // a stop was asked for: whatever the work made is not to be used
};

class TJob : public QObject {
  Q_OBJECT
 public:
  using TWork = std::function<void(std::stop_token stop)>;
  using TEnd = std::function<void(TJobEnd how, std::exception_ptr error)>;

  explicit TJob(QObject* parent = nullptr);
  // Asks a running work to stop and waits for it; its `end` is not called any more.
  ~TJob() override;

  bool Running() const { return running_; }
  // Starts the work on a new worker thread. One work at a time: raises std::logic_error while
  // one runs.
  void Start(TWork work, TEnd end);
  // Asks the running work to stop; without one nothing happens. A work asked to stop before its
  // end is reported ends as cancelled, even if it had finished.
  void Cancel();

 signals:
  // After `end` has run.
  void Ended();

 private:
  void Finish(std::exception_ptr error);

  std::jthread worker_;
  TEnd end_;
  bool running_ = false;
};

// From a job's worker: runs `task` on the thread of `context` and waits until it has run, so the
// task may read what the worker holds. Once `stop` is asked for the worker waits no more and
// the task does not run any more, so a job being stopped never waits on a thread that waits
// for it. Returns whether the task ran. Called on `context`'s own thread, runs the task there.
bool RunOnOwnerThread(QObject* context, const std::function<void()>& task,
                      const std::stop_token& stop);

}  // namespace pelora
