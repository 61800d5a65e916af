#include "platform/bitmap/row_bands.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pelora {
namespace {

// One call's bands, taken one at a time by its caller and the helpers.
struct TCall {
  const std::function<void(size_t first, size_t count)>* work;
  size_t rows;
  size_t per_band;
  size_t bands;
  size_t next = 0;  // the next band to take
  size_t done = 0;  // bands finished

  void Run(size_t band) const {
    const size_t first = band * per_band;
    (*work)(first, std::min(per_band, rows - first));
  }
};

// Helper threads started once and kept: in a decoder that converts its rows a band at a time,
// starting threads for every band would cost more than the work they share. The caller takes
// bands of its own call too, so a call finishes even while the helpers are busy with another.
class TBandPool {
 public:
  explicit TBandPool(size_t helpers) {
    for (size_t i = 0; i < helpers; ++i) std::thread([this] { Serve(); }).detach();
  }

  void Run(TCall& call) {
    std::exception_ptr failure;
    std::unique_lock<std::mutex> lock(mutex_);
    calls_.push_back(&call);
    wake_.notify_all();
    while (call.next < call.bands) {
      const size_t band = Take(call);
      lock.unlock();
      try {
        call.Run(band);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
      lock.lock();
      ++call.done;
    }
    // The helpers may still be at work on bands of this call, which lives on the caller's stack.
    finished_.wait(lock, [&] { return call.done == call.bands; });
    if (failure) std::rethrow_exception(failure);
  }

  static bool OnHelper() { return on_helper_; }

 private:
  // Takes the next band of `call`; the call leaves the queue with its last band. Under the lock.
  size_t Take(TCall& call) {
    const size_t band = call.next++;
    if (call.next == call.bands) std::erase(calls_, &call);
    return band;
  }

  void Serve() {
    on_helper_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !calls_.empty(); });
      TCall& call = *calls_.front();
      const size_t band = Take(call);
      lock.unlock();
      call.Run(band);
      lock.lock();
      if (++call.done == call.bands) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<TCall*> calls_;
  static thread_local bool on_helper_;
};

thread_local bool TBandPool::on_helper_ = false;

size_t Cores() {
  return std::max(1U, std::thread::hardware_concurrency());
}

TBandPool& Pool() {
  // Never destroyed: its helpers wait for work for as long as the process lives.
  static auto* pool = new TBandPool(Cores() - 1);
  return *pool;
}

}  // namespace

void ForEachRowBand(size_t rows, size_t pixels_per_row,
                    const std::function<void(size_t first, size_t count)>& work) {
  if (rows == 0) return;
  // Below about 65 000 pixels a band, handing work to another thread costs more than it saves.
  constexpr size_t kPixelsPerBand = size_t{1} << 16;
  const size_t bands =
      std::clamp(rows * pixels_per_row / kPixelsPerBand, size_t{1}, std::min(Cores(), rows));
  TCall call{&work, rows, (rows + bands - 1) / bands, 0};
  call.bands = (rows + call.per_band - 1) / call.per_band;
  // A band that asks for bands of its own runs them itself: the helpers may all be waiting on it.
  if (call.bands == 1 || TBandPool::OnHelper()) {
    for (size_t band = 0; band < call.bands; ++band) call.Run(band);
    return;
  }
  Pool().Run(call);
}

TBandHelper::~TBandHelper() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TBandHelper::Hand(std::function<void()> job) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !job_; });
    job_ = std::move(job);
  }
  changed_.notify_all();
  if (!thread_.joinable()) thread_ = std::thread([this] { Serve(); });
}

void TBandHelper::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !job_; });
}

void TBandHelper::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return job_ || stop_; });
    if (!job_) return;
    lock.unlock();
    job_();
    lock.lock();
    job_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace pelora
