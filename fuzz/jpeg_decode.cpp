// Feeds arbitrary bytes to the JPEG decoder with every decoding option the program uses.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/jpeg/jpeg_codec.h"

namespace {
// Where the bytes handed out go, so that reading them is not left out.
volatile unsigned g_rows_sum = 0;
}  // namespace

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
  // The decode a band of rows at a time, every byte it hands out read.
  try {
    pelora::DecodeJPEGRows(data + 1, size - 1, settings,
                           [](int, int count, const uint8_t* rows, size_t stride) {
                             for (size_t i = 0; i < static_cast<size_t>(count) * stride; ++i) {
                               g_rows_sum = g_rows_sum + rows[i];
                             }
                           });
  } catch (const std::exception&) {
  }
  return 0;
}
