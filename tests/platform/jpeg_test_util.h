#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../support/run_command.h"
#include "../support/temp_dir.h"
#include "platform/bitmap/bitmap.h"

namespace pelora::testing {

// Binary PPM (P6) or PGM (P5) with maxval 255, as written by djpeg -pnm.
TBitmap ReadPNM(const std::string& path);
void WritePPM(const TBitmap& picture, const std::string& path);

// A 24-bit picture of smooth gradients and sharp edges, odd-sized so rows carry padding.
TBitmap TestPicture(int width, int height);

std::vector<uint8_t> FileBytes(const std::string& path);

}  // namespace pelora::testing
