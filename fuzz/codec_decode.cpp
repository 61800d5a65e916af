// Feeds arbitrary bytes to the WebP, AVIF and JPEG XL decoders' glue, the first byte choosing
// the codec: the metadata reader, then the source decoding (profile and orientation), whose
// turned and converted result is the rendition's decoding too.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/codec/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr pelora::TCodec kDecoders[] = {pelora::TCodec::kWebP, pelora::TCodec::kAvif,
                                                 pelora::TCodec::kJxl};
  const pelora::TCodec codec = kDecoders[data[0] % 3];
  pelora::SourceFacts(codec, data + 1, size - 1);
  try {
    pelora::DecodeSourcePicture(codec, data + 1, size - 1, true);
  } catch (const std::exception&) {
    // Refusing a file with an exception is the expected outcome for most inputs.
  }
  return 0;
}
