#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pelora {

// The memory this process may still take without pushing the machine into swap: the system's
// available memory, and no more than the control group's limit leaves.
uint64_t AvailableMemory();

// Lets jobs in while the memory they say they need fits in a budget. A job that would exceed it
// waits until others give theirs back; jobs are let in in the order they asked, so a large one is
// not passed over for ever. A job larger than the whole budget is let in alone.
class TMemoryGate {
 public:
  explicit TMemoryGate(uint64_t budget) : budget_(budget) {}

  void Acquire(uint64_t bytes);
  void Release(uint64_t bytes);

  uint64_t Budget() const { return budget_; }
  // The most that was let in at once.
  uint64_t Peak() const;

 private:
  const uint64_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t in_use_ = 0;
  uint64_t peak_ = 0;
  int admitted_ = 0;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
};

// Holds an admission of the gate for a scope.
class TMemoryAdmission {
 public:
  TMemoryAdmission(TMemoryGate& gate, uint64_t bytes) : gate_(gate), bytes_(bytes) {
    gate_.Acquire(bytes_);
  }
  ~TMemoryAdmission() { gate_.Release(bytes_); }
  TMemoryAdmission(const TMemoryAdmission&) = delete;
  TMemoryAdmission& operator=(const TMemoryAdmission&) = delete;

 private:
  TMemoryGate& gate_;
  uint64_t bytes_;
};

}  // namespace pelora
