// Feeds arbitrary bytes to the metadata readers: the EXIF reader (orientation and the copy made
// for a saved picture) and the PNG chunk walk, whose EXIF goes through the reader again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/metadata/exif.h"
#include "platform/metadata/png_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pelora::ExifOrientation(data, size);
  const std::vector<uint8_t> copy = pelora::ExifForCopy(data, size, true);
  // A copy is itself a well-formed block with the orientation upright.
  if (!copy.empty() && pelora::ExifOrientation(copy.data(), copy.size()) != 1) __builtin_trap();
  pelora::ExifForCopy(data, size, false);
  const pelora::TEmbeddedMetadata png = pelora::ReadPNGMetadata(data, size);
  pelora::ExifOrientation(png.exif.data(), png.exif.size());
  return 0;
}
