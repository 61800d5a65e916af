#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/metadata/metadata.h"

namespace pelora {

// The metadata chunks of a PNG file in memory: eXIf (EXIF), iCCP (the profile, inflated),
// the iTXt "XML:com.adobe.xmp" (XMP) and the other text chunks (comments). The walk stops at
// IEND, at the end of the data or at the first chunk that does not fit in it; a profile that
// does not inflate, or inflates past kMaxIccBytes, is left out. Nothing for data that is not a
// PNG file.
TEmbeddedMetadata ReadPNGMetadata(const uint8_t* data, size_t size);

}  // namespace pelora
