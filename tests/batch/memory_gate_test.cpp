/*
 * Exercises the gate that admits jobs by their reckoned memory. Ten threads each hold an admission
 * for their size while a mutex-guarded tally records how much is in use and how many run at once.
 */
#include "batch/memory_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace pelora {
namespace {

// Jobs that together would exceed the budget wait for each other; one larger than the whole
// budget still runs, alone.
TEST(MemoryGate, KeepsTheJobsWithinTheBudget) {
  TMemoryGate gate(100);
  std::mutex mutex;
  uint64_t in_use = 0;
  int running = 0;
  int most_running = 0;
  bool over_budget = false;
  std::vector<std::thread> jobs;
  for (const uint64_t size : {60, 30, 50, 40, 150, 20, 70, 10, 30, 30}) {
    jobs.emplace_back([&, size] {
      const TMemoryAdmission admission(gate, size);
      {
        const std::lock_guard lock(mutex);
        in_use += size;
        ++running;
        most_running = std::max(most_running, running);
        // Going over counts only with company, because the 150 job exceeds 100 even when it runs
        // alone.
        if (in_use > 100 && running > 1) over_budget = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::lock_guard lock(mutex);
      in_use -= size;
      --running;
    });
  }
  for (std::thread& job : jobs) job.join();
  EXPECT_FALSE(over_budget);
  EXPECT_GE(most_running, 2);
  // Smaller jobs together stay at or below 100, so a peak of 150 can only come from the oversized
  // job running alone.
  EXPECT_EQ(gate.Peak(), 150u);
}

TEST(MemoryGate, AvailableMemoryIsKnown) {
  EXPECT_GT(AvailableMemory(), uint64_t{1} << 20);
}

}  // namespace
}  // namespace pelora
