/*
 * Bounded little-endian reads for TMetaReader. Every read or move first compares what it needs
 * with Remaining() or the buffer size and calls Fail, which throws EMetafileError. A caller
 * therefore never gets a partial value, and pos_ never passes the end. Range measures from the
 * start of the buffer whatever the position is; Take and Skip advance the position.
 */
#include "platform/metafile/format/meta_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/input_limits.h"

namespace pelora {

void TMetaReader::Fail(const char* what) {
  throw EMetafileError(std::string("Metafile record is truncated: ") + what);
}

void TMetaReader::Seek(size_t pos) {
  // Seeking exactly to the end is allowed, and the next read then fails.
  if (pos > bytes_.size()) Fail("seek past the end");
  pos_ = pos;
}

void TMetaReader::Skip(size_t count) {
  if (count > Remaining()) Fail("skip past the end");
  pos_ += count;
}

uint8_t TMetaReader::U8() {
  if (Remaining() < 1) Fail("byte");
  return bytes_[pos_++];
}

uint16_t TMetaReader::U16() {
  if (Remaining() < 2) Fail("16-bit value");
  // The low byte comes first: bytes 0x34 0x12 give 0x1234.
  uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

uint32_t TMetaReader::U32() {
  if (Remaining() < 4) Fail("32-bit value");
  uint32_t v = static_cast<uint32_t>(bytes_[pos_]) |
               (static_cast<uint32_t>(bytes_[pos_ + 1]) << 8) |
               (static_cast<uint32_t>(bytes_[pos_ + 2]) << 16) |
               (static_cast<uint32_t>(bytes_[pos_ + 3]) << 24);
  pos_ += 4;
  return v;
}

int32_t TMetaReader::Coord32() {
  // Out-of-range values are pinned rather than rejected, so a huge coordinate still reads as the
  // limit.
  return std::clamp(I32(), -kMetaCoordLimit, kMetaCoordLimit);
}

float TMetaReader::F32() {
  float f = std::bit_cast<float>(U32());
  // NaN and infinities would poison every transform they touch.
  if (!(f > -1e9f && f < 1e9f)) return 0.0f;
  return f;
}

size_t TMetaReader::CheckCount(uint64_t count, size_t element_size) const {
  // Dividing rather than multiplying keeps a huge count from overflowing, and a zero element size
  // always passes. Example: with 10 bytes left and 4-byte elements, a count of 3 fails because 3 >
  // 2.
  if (element_size != 0 && count > Remaining() / element_size) Fail("count beyond the record");
  return static_cast<size_t>(count);
}

std::span<const uint8_t> TMetaReader::Range(uint64_t offset, uint64_t size) const {
  // The test is written as size > size − offset so that offset + size never wraps.
  if (offset > bytes_.size() || size > bytes_.size() - offset) Fail("offset beyond the record");
  return bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
}

std::span<const uint8_t> TMetaReader::Take(size_t count) {
  if (count > Remaining()) Fail("data beyond the record");
  auto out = bytes_.subspan(pos_, count);
  pos_ += count;
  return out;
}

}  // namespace pelora
