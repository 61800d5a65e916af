// Feeds arbitrary bytes to the JPEG decoder with every decoding option the program uses.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/jpeg/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the options; the rest is the file.
  const uint8_t pick = data[0];
  pelora::TJPEGDecodeSettings settings;
  settings.scale_denom = 1 << (pick & 3);
  settings.smoothing = (pick & 4) != 0;
  settings.grayscale = (pick & 8) != 0;
  settings.eight_bit = (pick & 16) != 0;
  settings.fast = (pick & 32) != 0;
  settings.progressive_display = (pick & 64) != 0;
  settings.follow_orientation = (pick & 128) != 0;
  try {
    pelora::DecodeJPEG(data + 1, size - 1, settings);
  } catch (const std::exception&) {
    // Refusing a file with an exception is the expected outcome for most inputs.
  }
  return 0;
}
