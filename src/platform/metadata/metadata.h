#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora {

// Bytes of the segments or chunks a picture file spends on data besides its pixels, each whole
// (with its marker or chunk frame).
struct TMetadataBytes {
  uint64_t exif = 0;
  uint64_t icc = 0;
  uint64_t xmp = 0;
  uint64_t comment = 0;
  uint64_t Total() const { return exif + icc + xmp + comment; }
};

// The metadata a picture file carries, as the file holds it: the first EXIF block (a TIFF
// header and its IFDs), the whole ICC profile, the first XMP packet, and the bytes of each kind.
struct TEmbeddedMetadata {
  std::vector<uint8_t> exif;
  std::vector<uint8_t> icc;
  std::vector<uint8_t> xmp;
  TMetadataBytes bytes;
};

// What a picture file says about how it is to be shown: its EXIF orientation (1 when none),
// its embedded profile's description (empty when none) and the bytes of its metadata.
struct TPictureMetadata {
  int orientation = 1;
  bool has_icc = false;
  std::string icc_description;
  TMetadataBytes bytes;
};

}  // namespace pelora
