#include "imaging/row_parts.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace pelora {

namespace {

// Below this many pixels a figure takes a few milliseconds at most, about what starting and
// joining a thread costs on a busy machine.
constexpr int64_t kPixelsPerThread = int64_t{1} << 18;

}  // namespace

int RowPartCount(int requested, int64_t pixels, int rows) {
  int parts = requested;
  if (parts <= 0) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    parts = pixels >= kPixelsPerThread ? cores : 1;
  }
  return std::max(1, std::min(parts, rows));
}

TRowRange RowPart(int part, int parts, int rows) {
  const auto edge = [&](int p) { return static_cast<int>(static_cast<int64_t>(rows) * p / parts); };
  return {edge(part), edge(part + 1)};
}

void RunRowParts(int parts, const std::function<void(int part)>& work) {
  std::vector<std::exception_ptr> failures(static_cast<size_t>(std::max(parts, 1)));
  const auto guarded = [&](int part) {
    try {
      work(part);
    } catch (...) {
      failures[static_cast<size_t>(part)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(std::max(parts - 1, 0)));
  try {
    for (int part = 1; part < parts; ++part) threads.emplace_back(guarded, part);
  } catch (...) {
    // A thread the system refuses leaves its part to the calling thread.
    for (int part = static_cast<int>(threads.size()) + 1; part < parts; ++part) guarded(part);
  }
  guarded(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace pelora
