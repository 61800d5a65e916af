/*
 * Reads and writes a head block and a body block as one run of head_size_ + body_size_ bytes. Span
 * clips each request to the bytes between the position and the end. Read and Write take the head's
 * part first and the rest from the body. Seek moves the position without any bounds check, so a
 * position outside the blocks only makes later transfers empty.
 */
#include "picture/shifted_memory_stream.h"

#include <algorithm>
#include <cstring>

namespace pelora {

size_t TShiftedMemoryStream::Span(size_t count) const {
  const uint64_t size = uint64_t{head_size_} + body_size_;
  // A position before the start (a seek back past 0) reads and writes nothing.
  if (position_ < 0 || static_cast<uint64_t>(position_) >= size) return 0;
  return static_cast<size_t>(std::min<uint64_t>(count, size - static_cast<uint64_t>(position_)));
}

size_t TShiftedMemoryStream::Read(void* buffer, size_t count) {
  const size_t n = Span(count);
  auto* out = static_cast<uint8_t*>(buffer);
  size_t pos = static_cast<size_t>(position_);
  size_t done = 0;
  // Example: a head of 14, a body of 100, position 10 and count 20 take 4 bytes from
  // head_[10..13], then 16 from body_[0..15], and the position becomes 30.
  if (pos < head_size_) {
    done = std::min(n, head_size_ - pos);
    std::memcpy(out, head_ + pos, done);
    pos += done;
  }
  if (done < n) std::memcpy(out + done, body_ + (pos - head_size_), n - done);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t TShiftedMemoryStream::Write(const void* buffer, size_t count) {
  const size_t n = Span(count);
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t pos = static_cast<size_t>(position_);
  size_t done = 0;
  if (pos < head_size_) {
    done = std::min(n, head_size_ - pos);
    std::memcpy(head_ + pos, in, done);
    pos += done;
  }
  if (done < n) std::memcpy(body_ + (pos - head_size_), in + done, n - done);
  position_ += static_cast<int64_t>(n);
  return n;
}

int64_t TShiftedMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      position_ = offset;
      break;
    case TSeekOrigin::soCurrent:
      position_ += offset;
      break;
    case TSeekOrigin::soEnd:
      position_ = static_cast<int64_t>(head_size_ + body_size_) + offset;
      break;
  }
  return position_;
}

}  // namespace pelora
