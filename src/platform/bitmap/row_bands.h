#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace pelora {

// Runs `work(first, count)` over rows 0..rows-1 split into bands, one for each core, at the
// same time; a block of fewer pixels than a thread is worth runs as one band on the calling
// thread. `work` must touch each band's own output only.
void ForEachRowBand(size_t rows, size_t pixels_per_row,
                    const std::function<void(size_t first, size_t count)>& work);

// A second thread for a maker of rows, such as a decoder: it hands over the work on a finished
// band of rows and goes on with the next band while the helper does it. One job at a time:
// handing over waits for the job before, so the maker may reuse what that job read. The thread
// starts with the first job and is one for the whole picture; starting one for every band
// would cost more than the work.
class TBandHelper {
 public:
  TBandHelper() = default;
  // Waits for the job in hand.
  ~TBandHelper();
  TBandHelper(const TBandHelper&) = delete;
  TBandHelper& operator=(const TBandHelper&) = delete;

  // `job` must not throw.
  void Hand(std::function<void()> job);
  // Waits until the job in hand is done.
  void Finish();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pelora
