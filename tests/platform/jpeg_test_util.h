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

// Runs a reference tool; a failure throws, naming the command, so the test stops there.
void RunTool(const std::string& command);

// What cjpeg writes with `switches` for the picture file `source`, by way of a file in `dir`.
std::vector<uint8_t> CjpegBytes(const TempDir& dir, const std::string& source,
                                const std::string& switches);
// What djpeg -pnm renders with `switches` from the JPEG file `jpeg`, by way of a file in `dir`.
TBitmap DjpegPixels(const TempDir& dir, const std::string& jpeg, const std::string& switches);

// How many pixels of two pictures of the same size differ in colour.
int DifferingPixels(const TBitmap& a, const TBitmap& b);

}  // namespace pelora::testing
