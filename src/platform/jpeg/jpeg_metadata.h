#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pelora {

// The identifiers that open the data of an APP1 segment holding EXIF or XMP, for the reader of
// kept segments and the writer alike.
inline constexpr std::string_view kExifMark("Exif\0\0", 6);
inline constexpr std::string_view kXmpMark("http://ns.adobe.com/xap/1.0/\0", 29);

// A JPEG file with an EXIF segment (from a TIFF block) and an XMP segment (from an XML packet)
// put in after its SOI marker and its JFIF segment, where readers look for them. An empty block
// is left out, and so is one too long for a segment (64 KB); the file is returned as it is when
// it does not start with SOI.
std::vector<uint8_t> InsertJPEGMetadata(const std::vector<uint8_t>& jpeg,
                                        const std::vector<uint8_t>& exif,
                                        const std::vector<uint8_t>& xmp);

}  // namespace pelora
