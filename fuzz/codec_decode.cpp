// Feeds arbitrary bytes to the WebP, AVIF and JPEG XL decoders' glue, the first byte choosing
// the codec.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/codec/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr pelora::TCodec kDecoders[] = {pelora::TCodec::kWebP, pelora::TCodec::kAvif,
                                                 pelora::TCodec::kJxl};
  try {
    pelora::DecodePicture(kDecoders[data[0] % 3], data + 1, size - 1);
  } catch (const std::exception&) {
    // Refusing a file with an exception is the expected outcome for most inputs.
  }
  return 0;
}
