/*
 * Builds a copy of a JPEG file with EXIF and XMP APP1 segments put in after its SOI marker and any
 * JFIF segment that follows it. InsertJPEGMetadata picks that split point and copies the bytes on
 * each side unchanged. AppendApp1 frames each block with the APP1 marker, a big-endian length and
 * the identifier from the header.
 */
#include "platform/jpeg/jpeg_metadata.h"

#include <string_view>

namespace pelora {
namespace {

// The length field counts its own two bytes, so at most 65533 bytes of identifier and data fit in
// one segment.
constexpr size_t kMaxSegmentData = 0xFFFF - 2;

void AppendApp1(std::vector<uint8_t>& out, std::string_view mark,
                const std::vector<uint8_t>& block) {
  if (block.empty() || mark.size() + block.size() > kMaxSegmentData) return;
  // For the 6-byte EXIF identifier and a 1000-byte block the length is 1008, written high byte
  // first as 0x03, 0xF0.
  const size_t length = 2 + mark.size() + block.size();
  out.insert(out.end(),
             {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)});
  out.insert(out.end(), mark.begin(), mark.end());
  out.insert(out.end(), block.begin(), block.end());
}

}  // namespace

std::vector<uint8_t> InsertJPEGMetadata(const std::vector<uint8_t>& jpeg,
                                        const std::vector<uint8_t>& exif,
                                        const std::vector<uint8_t>& xmp) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return jpeg;
  size_t at = 2;
  // A JFIF segment must stay first after SOI.
  if (jpeg.size() >= at + 4 && jpeg[at] == 0xFF && jpeg[at + 1] == 0xE0) {
    const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    // A JFIF length too short or running past the file is not skipped, so the segments then go
    // straight after SOI.
    if (length >= 2 && length <= jpeg.size() - at - 2) at += 2 + length;
  }
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  // EXIF is put before XMP.
  AppendApp1(out, kExifMark, exif);
  AppendApp1(out, kXmpMark, xmp);
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

}  // namespace pelora
