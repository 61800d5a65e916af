#include "batch/memory_gate.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace pelora {
namespace {

// A number of bytes from a file of the kernel, or 0 when it cannot be read or is "max".
uint64_t ReadBytes(const char* path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoull(text);
}

uint64_t MemAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (in >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

}  // namespace

uint64_t AvailableMemory() {
  uint64_t available = MemAvailable();
  // A container's limit is often far below what the host has free.
  const uint64_t limit = ReadBytes("/sys/fs/cgroup/memory.max");
  if (limit > 0) {
    const uint64_t used = ReadBytes("/sys/fs/cgroup/memory.current");
    const uint64_t left = limit > used ? limit - used : 0;
    available = available == 0 ? left : std::min(available, left);
  }
  return available;
}

void TMemoryGate::Acquire(uint64_t bytes) {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  changed_.wait(
      lock, [&] { return ticket == serving_ && (admitted_ == 0 || in_use_ + bytes <= budget_); });
  ++serving_;
  ++admitted_;
  in_use_ += bytes;
  peak_ = std::max(peak_, in_use_);
  changed_.notify_all();
}

void TMemoryGate::Release(uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    --admitted_;
    in_use_ -= bytes;
  }
  changed_.notify_all();
}

uint64_t TMemoryGate::Peak() const {
  const std::lock_guard lock(mutex_);
  return peak_;
}

}  // namespace pelora
