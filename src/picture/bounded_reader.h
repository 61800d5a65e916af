#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream/stream.h"

namespace pelora {

// The one reader of untrusted picture bytes. It knows how many bytes are left, either in a
// stream (from the position it was made at to the stream's end) or in a block of memory, and
// refuses any read that would go past them with the stream's read error, before anything is
// copied or allocated for it. Numbers are little-endian, as in every Windows bitmap structure.
class TBoundedReader {
 public:
  explicit TBoundedReader(TStream& stream);
  TBoundedReader(const uint8_t* data, size_t size) : data_(data), left_(size) {}

  uint64_t Remaining() const { return left_; }
  bool Has(uint64_t count) const { return count <= left_; }

  void Read(void* buffer, uint64_t count);
  // Reads the blocks in order, all or none: their total must be left.
  void ReadBlocks(const TBlock* blocks, size_t count);
  void Skip(uint64_t count);
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }

 private:
  void Require(uint64_t count) const;

  TStream* stream_ = nullptr;
  const uint8_t* data_ = nullptr;
  uint64_t left_ = 0;
};

}  // namespace pelora
