#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap/bitmap.h"

// The figures' inner loops are long runs of vector arithmetic; on processors that have them,
// wider vector units (and, for the similarity window, fused multiply-adds) roughly halve their
// time.
#if defined(__x86_64__) && defined(__GNUC__)
#define PELORA_VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define PELORA_VECTOR_CLONES
#endif

namespace pelora {

// Raises EPictureSizeMismatch, naming `figure`, unless both pictures have the same size.
void CheckSameSize(const TBitmap& reference, const TBitmap& distorted, const char* figure);

// Sum of the squared differences of n bytes.
uint64_t SquaredError(const uint8_t* a, const uint8_t* b, size_t n);

// The PSNR in dB of `sum` squared differences over the samples of a picture of width × height
// pixels, three each: +infinity for no difference at all.
double PsnrOfSquaredError(uint64_t sum, int width, int height);

}  // namespace pelora
