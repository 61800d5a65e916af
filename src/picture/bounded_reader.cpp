/*
 * Reads untrusted picture bytes against a count of what is left: the stream form takes the
 * stream's Remaining() when it is made, and the memory form takes the block's size. Every Read,
 * ReadBlocks and Skip passes Require first, so a request past that count throws EStreamError
 * before anything is copied. left_ falls by the count only after the copy or seek returns. U16 and
 * U32 build their numbers little-endian from single reads.
 */
#include "picture/bounded_reader.h"

#include <cstring>

namespace pelora {

TBoundedReader::TBoundedReader(TStream& stream)
    : stream_(&stream), left_(static_cast<uint64_t>(stream.Remaining())) {}

void TBoundedReader::Require(uint64_t count) const {
  if (count > left_) throw EStreamError("Stream read error");
}

void TBoundedReader::Read(void* buffer, uint64_t count) {
  Require(count);
  if (stream_ != nullptr) {
    stream_->ReadBuffer(buffer, static_cast<size_t>(count));
  } else if (count != 0) {
    std::memcpy(buffer, data_, static_cast<size_t>(count));
    data_ += count;
  }
  left_ -= count;
}

void TBoundedReader::ReadBlocks(const TBlock* blocks, size_t count) {
  uint64_t total = 0;
  // The sizes are summed first so the blocks are refused as a whole and are never partly filled.
  for (size_t i = 0; i < count; ++i) total += blocks[i].size;
  Require(total);
  if (stream_ != nullptr) {
    stream_->ReadBlocks(blocks, count);
  } else {
    for (size_t i = 0; i < count; ++i) {
      if (blocks[i].size != 0) std::memcpy(blocks[i].data, data_, blocks[i].size);
      data_ += blocks[i].size;
    }
  }
  left_ -= total;
}

void TBoundedReader::Skip(uint64_t count) {
  Require(count);
  if (stream_ != nullptr) {
    stream_->Seek(static_cast<int64_t>(count), TSeekOrigin::soCurrent);
  } else {
    data_ += count;
  }
  left_ -= count;
}

uint8_t TBoundedReader::U8() {
  uint8_t b = 0;
  Read(&b, 1);
  return b;
}

uint16_t TBoundedReader::U16() {
  uint8_t b[2];
  Read(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TBoundedReader::U32() {
  uint8_t b[4];
  Read(b, 4);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

}  // namespace pelora
