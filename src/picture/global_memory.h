#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelora {

// A block of memory handed through the clipboard, in the manner of a movable global memory
// handle: allocated with a size, locked to reach its bytes, unlocked, freed. A block that holds
// no memory (never allocated, or freed) cannot be locked.
class TGlobalMemory {
 public:
  TGlobalMemory() = default;
  // Raises std::bad_alloc when the memory cannot be had.
  static TGlobalMemory Alloc(size_t size) {
    TGlobalMemory block;
    block.bytes_.reset(new uint8_t[size]);
    block.size_ = size;
    return block;
  }
  bool Valid() const { return bytes_ != nullptr; }
  size_t Size() const { return size_; }
  uint8_t* Lock() {
    if (!bytes_) return nullptr;
    ++locks_;
    return bytes_.get();
  }
  void Unlock() {
    if (locks_ > 0) --locks_;
  }
  int LockCount() const { return locks_; }
  void Free() {
    bytes_.reset();
    size_ = 0;
    locks_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  int locks_ = 0;
};

}  // namespace pelora
