/*
 * Tests TJob, which runs work on another thread and reports the end through a callback on the
 * user-interface thread. Also tests RunOnOwnerThread, through which the work has a task run on the
 * thread owning a QObject. The end callback receives a TJobEnd and an exception_ptr, and Record
 * copies both into a TSeen for the checks. EndsWithin uses qWaitFor, which runs the event loop
 * while polling, so ends queued there can be delivered.
 */
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../support/qt_app.h"

#include "platform/cancel.h"
#include "toolkit/qt/job.h"

namespace pelora {
namespace {

using testing::EnsureApplication;

// How a job ended, as its end reported it.
struct TSeen {
  int ends = 0;
  std::optional<TJobEnd> how;
  std::string error;
};

// The callback holds seen by reference, so seen must outlive the job's end; only std::exception
// messages are kept.
TJob::TEnd Record(TSeen& seen) {
  return [&seen](TJobEnd how, std::exception_ptr error) {
    ++seen.ends;
    seen.how = how;
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        seen.error = e.what();
      }
    }
  };
}

// Returns false if the job is still running when the limit passes.
bool EndsWithin(const TJob& job, std::chrono::milliseconds limit) {
  return QTest::qWaitFor([&] { return !job.Running(); }, static_cast<int>(limit.count()));
}

TEST(TJob, WorksBesideTheEventLoopAndEndsThereOnce) {
  EnsureApplication();
  TJob job;
  std::atomic<bool> timer_fired{false};
  std::atomic<bool> worked_on_other_thread{false};
  const std::thread::id ui = std::this_thread::get_id();
  // The timer can only fire while the event loop runs inside EndsWithin, so the work cannot end
  // before the test starts waiting.
  QTimer::singleShot(10, [&] { timer_fired = true; });
  TSeen seen;
  job.Start(
      [&](std::stop_token) {
        worked_on_other_thread = std::this_thread::get_id() != ui;
        // The work ends only once the user-interface thread has run the timer.
        while (!timer_fired) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      Record(seen));
  // Start returns at once; the end comes from the event loop.
  EXPECT_TRUE(job.Running());
  EXPECT_EQ(seen.ends, 0);
  ASSERT_TRUE(EndsWithin(job, std::chrono::seconds(10)));
  EXPECT_TRUE(worked_on_other_thread);
  EXPECT_EQ(seen.ends, 1);
  EXPECT_EQ(seen.how, TJobEnd::kDone);
  EXPECT_TRUE(seen.error.empty());
}

TEST(TJob, AFailureEndsWithItsError) {
  EnsureApplication();
  TJob job;
  TSeen seen;
  // The exception thrown by the work reaches the end as kFailed, with its message.
  job.Start([](std::stop_token) { throw std::runtime_error("too large"); }, Record(seen));
  ASSERT_TRUE(EndsWithin(job, std::chrono::seconds(10)));
  EXPECT_EQ(seen.how, TJobEnd::kFailed);
  EXPECT_EQ(seen.error, "too large");
}

TEST(TJob, CancelStopsTheWorkAndEndsItAsCancelled) {
  EnsureApplication();
  // Work that notices the stop raises ECancelled; work that finishes after a stop was asked
  // for is cancelled all the same.
  for (const bool raises : {true, false}) {
    TJob job;
    TSeen seen;
    std::atomic<bool> started{false};
    job.Start(
        [&, raises](std::stop_token stop) {
          started = true;
          while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (raises) ThrowIfStopped(stop);
        },
        Record(seen));
    // Waits until the work runs, so Cancel acts on live work rather than on work that has not
    // started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    job.Cancel();
    ASSERT_TRUE(EndsWithin(job, std::chrono::seconds(10))) << raises;
    EXPECT_EQ(seen.how, TJobEnd::kCancelled) << raises;
    EXPECT_TRUE(seen.error.empty()) << raises;
  }
}

TEST(TJob, OneWorkAtATimeAndAgainAfterItsEnd) {
  EnsureApplication();
  TJob job;
  std::atomic<bool> release{false};
  TSeen first;
  job.Start(
      [&](std::stop_token) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      Record(first));
  // A second Start while work is running throws std::logic_error; once the first work has ended,
  // Start is accepted again.
  EXPECT_THROW(job.Start([](std::stop_token) {}, [](TJobEnd, std::exception_ptr) {}),
               std::logic_error);
  release = true;
  ASSERT_TRUE(EndsWithin(job, std::chrono::seconds(10)));
  TSeen second;
  job.Start([](std::stop_token) {}, Record(second));
  ASSERT_TRUE(EndsWithin(job, std::chrono::seconds(10)));
  EXPECT_EQ(first.ends, 1);
  EXPECT_EQ(second.ends, 1);
}

TEST(TJob, GoingAwayStopsTheWorkWithoutItsEnd) {
  EnsureApplication();
  TSeen seen;
  std::atomic<bool> stopped{false};
  {
    TJob job;
    job.Start(
        [&](std::stop_token stop) {
          while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          stopped = true;
        },
        Record(seen));
  }
  // Stopped is already set when the scope closes, so the job's destructor asks the work to stop
  // and waits for it.
  EXPECT_TRUE(stopped);
  // Running the loop afterwards shows that no end was queued for the destroyed job.
  QApplication::processEvents();
  EXPECT_EQ(seen.ends, 0);
}

TEST(RunOnOwnerThread, RunsTheTaskThereWhileTheWorkerWaits) {
  EnsureApplication();
  TJob job;
  QObject owner;
  std::atomic<bool> ran_on_owner{false};
  std::atomic<bool> reported{false};
  const std::thread::id ui = std::this_thread::get_id();
  job.Start(
      [&](std::stop_token stop) {
        // The owner lives on this thread, which runs the task while EndsWithin spins the loop;
        // RunOnOwnerThread returns true once it has.
        reported = RunOnOwnerThread(
            &owner, [&] { ran_on_owner = std::this_thread::get_id() == ui; }, stop);
      },
      [](TJobEnd, std::exception_ptr) {});
  ASSERT_TRUE(EndsWithin(job, std::chrono::seconds(10)));
  EXPECT_TRUE(ran_on_owner);
  EXPECT_TRUE(reported);
}

TEST(RunOnOwnerThread, AStopEndsTheWaitAndTheTaskNeverRuns) {
  EnsureApplication();
  QObject owner;
  std::atomic<bool> ran{false};
  std::atomic<bool> reported{true};
  std::atomic<bool> waiting{false};
  {
    TJob job;
    job.Start(
        [&](std::stop_token stop) {
          waiting = true;
          reported = RunOnOwnerThread(
              &owner, [&] { ran = true; }, stop);
        },
        [](TJobEnd, std::exception_ptr) {});
    while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The job goes away without this thread ever handling the task: the worker must not wait
    // for it.
  }
  // The stop ends the worker's wait with false, and even after the loop runs the task never
  // executes.
  EXPECT_FALSE(reported);
  QApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace pelora
