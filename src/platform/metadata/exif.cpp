/*
 * Reads and trims EXIF blocks as a TIFF header and IFDs. TiffReader holds the block and its byte
 * order, reads and writes 16- and 32-bit values in that order, and checks ranges; its value
 * readers check nothing themselves, so callers call Fits or Entries first. ReferencedEnd walks the
 * first IFD and the EXIF, GPS and interoperability IFDs it leads to, finding the last byte any of
 * them uses. ExifOrientation reads one tag from the first IFD. ExifForCopy copies the block up to
 * that end, clears the first IFD's link to the next one and can reset Orientation.
 */
#include "platform/metadata/exif.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/input_limits.h"

namespace pelora {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kExifIfdTag = 0x8769;
constexpr uint16_t kGpsIfdTag = 0x8825;
constexpr uint16_t kInteropIfdTag = 0xA005;
constexpr uint16_t kShortType = 3;
constexpr size_t kEntryBytes = 12;

class TiffReader {
 public:
  TiffReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Checks the TIFF header; returns the offset of the first IFD.
  std::optional<uint32_t> Open() {
    if (size_ < 8) return std::nullopt;
    if (data_[0] == 'I' && data_[1] == 'I') {
      big_endian_ = false;
    } else if (data_[0] == 'M' && data_[1] == 'M') {
      big_endian_ = true;
    } else {
      return std::nullopt;
    }
    if (U16(2) != 42) return std::nullopt;
    // The first IFD's offset is returned unchecked; Entries checks it later.
    return U32(4);
  }

  bool Fits(uint64_t offset, uint64_t bytes) const {
    // Two comparisons, so offset + bytes is never formed and cannot wrap.
    return offset <= size_ && bytes <= size_ - offset;
  }
  uint16_t U16(size_t at) const {
    return big_endian_ ? static_cast<uint16_t>(data_[at] << 8 | data_[at + 1])
                       : static_cast<uint16_t>(data_[at + 1] << 8 | data_[at]);
  }
  uint32_t U32(size_t at) const {
    const uint32_t a = U16(at);
    const uint32_t b = U16(at + 2);
    // The halves are joined in file order: "MM" bytes 00 00 00 08 give a = 0, b = 8 and so 8, and
    // "II" bytes 08 00 00 00 give a = 8, b = 0 and also 8.
    return big_endian_ ? a << 16 | b : b << 16 | a;
  }
  void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) const {
    // The writers use the block's own byte order; the caller makes sure the bytes lie inside out.
    out[at + (big_endian_ ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
    out[at + (big_endian_ ? 1 : 0)] = static_cast<uint8_t>(v & 0xFF);
  }
  void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) const {
    PutU16(out, at + (big_endian_ ? 0 : 2), static_cast<uint16_t>(v >> 16));
    PutU16(out, at + (big_endian_ ? 2 : 0), static_cast<uint16_t>(v & 0xFFFF));
  }

  // The number of entries of the IFD at `offset` when the whole IFD (entries and the link to
  // the next) lies inside the block.
  std::optional<uint32_t> Entries(uint32_t offset) const {
    if (!Fits(offset, 2)) return std::nullopt;
    const uint32_t n = U16(offset);
    // An IFD is refused when it has more than kMaxExifIfdEntries entries, or when its 2-byte
    // count, 12-byte entries and 4-byte next link do not all fit. The entry reads after this need
    // no further check.
    if (n > kMaxExifIfdEntries || !Fits(offset, 2 + uint64_t{n} * kEntryBytes + 4))
      return std::nullopt;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool big_endian_ = false;
};

size_t TypeBytes(uint16_t type) {
  static constexpr std::array<size_t, 14> kBytes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  // Types past the table count as 0 bytes, so their entries never point at data.
  return type < kBytes.size() ? kBytes[type] : 0;
}

size_t EntryAt(uint32_t ifd, uint32_t i) {
  // Entry i follows the IFD's 2-byte count at 12 bytes each; with i equal to the count it gives
  // the next-IFD link, which ExifForCopy clears.
  return size_t{ifd} + 2 + size_t{i} * kEntryBytes;
}

// The end of everything the first IFD and the IFDs it leads to (EXIF, GPS, interoperability)
// reference, or none when any of it lies outside the block or an IFD is met twice.
std::optional<uint64_t> ReferencedEnd(const TiffReader& tiff, uint32_t first) {
  std::vector<uint32_t> pending = {first};
  std::vector<uint32_t> seen;
  // The 8-byte header is always kept.
  uint64_t end = 8;
  while (!pending.empty()) {
    const uint32_t ifd = pending.back();
    pending.pop_back();
    // An IFD reached a second time, by a cycle or a shared offset, makes the whole block count as
    // malformed.
    if (std::find(seen.begin(), seen.end(), ifd) != seen.end()) return std::nullopt;
    seen.push_back(ifd);
    const std::optional<uint32_t> n = tiff.Entries(ifd);
    if (!n) return std::nullopt;
    end = std::max<uint64_t>(end, uint64_t{ifd} + 2 + uint64_t{*n} * kEntryBytes + 4);
    for (uint32_t i = 0; i < *n; ++i) {
      const size_t at = EntryAt(ifd, i);
      const uint16_t tag = tiff.U16(at);
      // Item size times count: three items of 2 bytes give 6, more than the 4-byte value field
      // holds, so the data lies at the offset stored there.
      const uint64_t bytes = uint64_t{TypeBytes(tiff.U16(at + 2))} * tiff.U32(at + 4);
      if (bytes > 4) {
        const uint32_t offset = tiff.U32(at + 8);
        if (!tiff.Fits(offset, bytes)) return std::nullopt;
        end = std::max(end, offset + bytes);
      }
      if (tag == kExifIfdTag || tag == kGpsIfdTag || tag == kInteropIfdTag) {
        // A loop is caught by `seen`, a crafted chain of sub-IFDs by the count.
        if (seen.size() + pending.size() >= kMaxExifIfds) return std::nullopt;
        // The sub-IFD's offset is checked only when it is popped.
        pending.push_back(tiff.U32(at + 8));
      }
    }
  }
  return end;
}

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
  if (data == nullptr) return 1;
  TiffReader tiff(data, size);
  const std::optional<uint32_t> first = tiff.Open();
  if (!first) return 1;
  const std::optional<uint32_t> n = tiff.Entries(*first);
  if (!n) return 1;
  for (uint32_t i = 0; i < *n; ++i) {
    const size_t at = EntryAt(*first, i);
    if (tiff.U16(at) != kOrientationTag) continue;
    // An Orientation not stored as a single SHORT counts as none.
    if (tiff.U16(at + 2) != kShortType || tiff.U32(at + 4) != 1) return 1;
    const int value = tiff.U16(at + 8);
    // The value sits in the entry's own value field; anything outside 1..8 gives 1.
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

std::vector<uint8_t> ExifForCopy(const uint8_t* data, size_t size, bool turned_upright) {
  if (data == nullptr) return {};
  TiffReader tiff(data, size);
  const std::optional<uint32_t> first = tiff.Open();
  if (!first) return {};
  const std::optional<uint64_t> end = ReferencedEnd(tiff, *first);
  if (!end) return {};
  // Bytes past the last referenced one are cut off.
  std::vector<uint8_t> out(data, data + *end);
  // This cannot be empty, since ReferencedEnd read the same IFD.
  const uint32_t n = *tiff.Entries(*first);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = EntryAt(*first, i);
    if (turned_upright && tiff.U16(at) == kOrientationTag && tiff.U16(at + 2) == kShortType &&
        tiff.U32(at + 4) == 1) {
      // Only an Orientation stored as one SHORT, the form ExifOrientation reads, is rewritten.
      tiff.PutU16(out, at + 8, 1);
    }
  }
  // The first IFD's next link lies inside out because end covers it; writing 0 there detaches the
  // second IFD.
  tiff.PutU32(out, EntryAt(*first, n), 0);
  return out;
}

}  // namespace pelora
