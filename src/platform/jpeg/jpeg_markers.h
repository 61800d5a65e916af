#pragma once

// The metadata segments of a JPEG file as libjpeg saves them while reading the header. Only
// the JPEG codec includes this: it needs libjpeg's own types.

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "platform/metadata/metadata.h"

namespace pelora {

// Asks libjpeg to keep the segments the functions below read; call before jpeg_read_header.
void SaveMetadataMarkers(j_decompress_ptr cinfo);

// The EXIF orientation of the first EXIF segment kept, 1 when none.
int MarkerOrientation(const jpeg_decompress_struct& cinfo);

// EXIF, XMP and the bytes of each kind of segment kept (the profile is left to libjpeg's
// jpeg_read_icc_profile, which puts its chunks together).
TEmbeddedMetadata MarkerMetadata(const jpeg_decompress_struct& cinfo);

}  // namespace pelora
