#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/bitmap/graphic.h"
#include "platform/input_limits.h"

namespace pelora {

// Raised when a metafile's bytes cannot be used; the message says what was wrong.
class EMetafileError : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// The one bounded reader all metafile parsing goes through: little-endian reads that check
// what is left and raise EMetafileError instead of reading past the end.
class TMetaReader {
 public:
  TMetaReader() = default;
  explicit TMetaReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Size() const { return bytes_.size(); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }
  std::span<const uint8_t> Bytes() const { return bytes_; }

  void Seek(size_t pos);
  void Skip(size_t count);
  uint8_t U8();
  uint16_t U16();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // A signed coordinate clamped to kMetaCoordLimit.
  int32_t Coord32();
  float F32();
  // `count` elements of `element_size` bytes must fit in what is left; returns the count.
  size_t CheckCount(uint64_t count, size_t element_size) const;
  // A sub-range of the whole buffer [offset, offset + size), checked against its size.
  std::span<const uint8_t> Range(uint64_t offset, uint64_t size) const;
  // Advances over `count` bytes and returns them.
  std::span<const uint8_t> Take(size_t count);

  // Raises the error of a record too short for `what`.
  [[noreturn]] static void Fail(const char* what);

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// One record of a metafile: its type (EMF record type or WMF function) and its whole bytes,
// header included, lying inside the file.
struct TMetaRecord {
  uint32_t type = 0;
  std::span<const uint8_t> bytes;
};

}  // namespace pelora
