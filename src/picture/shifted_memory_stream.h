#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream/stream.h"

namespace pelora {

// A fixed-size stream over two memory blocks that appear as one: a head block followed by a
// body block. It owns neither. Used to present a clipboard DIB block, which lacks the file
// header, as a complete bitmap file.
class TShiftedMemoryStream : public TStream {
 public:
  TShiftedMemoryStream(uint8_t* head, size_t head_size, uint8_t* body, size_t body_size)
      : head_(head), head_size_(head_size), body_(body), body_size_(body_size) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

 private:
  // Bytes available from the position on, at most count; 0 outside the blocks.
  size_t Span(size_t count) const;

  uint8_t* head_;
  size_t head_size_;
  uint8_t* body_;
  size_t body_size_;
  int64_t position_ = 0;
};

}  // namespace pelora
