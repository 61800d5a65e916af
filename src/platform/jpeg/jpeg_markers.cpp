/*
 * Reads the metadata segments that libjpeg has kept while parsing a file. SaveMetadataMarkers must
 * run on the decompressor before its header is read, so that APP1, APP2 and comment segments end
 * up in marker_list. The other two functions walk that list: one finds the first APP1 segment with
 * the EXIF mark and reads its orientation, and the other gathers the EXIF, the first XMP packet
 * and the byte count of each kind of segment.
 */
#include "platform/jpeg/jpeg_markers.h"

#include <cstring>
#include <string_view>

#include "platform/jpeg/jpeg_metadata.h"
#include "platform/metadata/exif.h"

namespace pelora {
namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
constexpr std::string_view kExtendedXmpMark("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr std::string_view kIccMark("ICC_PROFILE\0", 12);
// Marker and length before each segment's data.
constexpr uint64_t kSegmentFrame = 4;

bool StartsWith(const jpeg_marker_struct& m, std::string_view mark) {
  // The length check comes first, so memcmp never reads past a short segment.
  return m.data_length >= mark.size() && std::memcmp(m.data, mark.data(), mark.size()) == 0;
}

const jpeg_marker_struct* FirstExif(const jpeg_decompress_struct& cinfo) {
  for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == kApp1 && StartsWith(*m, kExifMark)) return m;
  }
  return nullptr;
}

}  // namespace

void SaveMetadataMarkers(j_decompress_ptr cinfo) {
  // A segment's data cannot exceed 0xFFFF bytes, so each segment is kept whole.
  jpeg_save_markers(cinfo, kApp1, 0xFFFF);
  jpeg_save_markers(cinfo, kApp2, 0xFFFF);
  jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
}

int MarkerOrientation(const jpeg_decompress_struct& cinfo) {
  const jpeg_marker_struct* exif = FirstExif(cinfo);
  // 1 is the value used when a file has no EXIF.
  if (exif == nullptr) return 1;
  // FirstExif matched the mark, so subtracting its size cannot underflow.
  return ExifOrientation(exif->data + kExifMark.size(), exif->data_length - kExifMark.size());
}

TEmbeddedMetadata MarkerMetadata(const jpeg_decompress_struct& cinfo) {
  TEmbeddedMetadata m;
  if (const jpeg_marker_struct* exif = FirstExif(cinfo)) {
    m.exif.assign(exif->data + kExifMark.size(), exif->data + exif->data_length);
  }
  for (const jpeg_marker_struct* s = cinfo.marker_list; s != nullptr; s = s->next) {
    // original_length counts the segment's data, so a 10-byte comment adds 14.
    const uint64_t whole = uint64_t{s->original_length} + kSegmentFrame;
    if (s->marker == JPEG_COM) {
      m.bytes.comment += whole;
    } else if (s->marker == kApp2 && StartsWith(*s, kIccMark)) {
      m.bytes.icc += whole;
    } else if (s->marker == kApp1 && StartsWith(*s, kExifMark)) {
      m.bytes.exif += whole;
    } else if (s->marker == kApp1 && StartsWith(*s, kXmpMark)) {
      if (m.xmp.empty()) m.xmp.assign(s->data + kXmpMark.size(), s->data + s->data_length);
      m.bytes.xmp += whole;
    } else if (s->marker == kApp1 && StartsWith(*s, kExtendedXmpMark)) {
      // Extended XMP is counted but not added to the packet.
      m.bytes.xmp += whole;
    }
  }
  return m;
}

}  // namespace pelora
