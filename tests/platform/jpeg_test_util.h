#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap/bitmap.h"

namespace pelora::testing {

// A private folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a shell command and returns its exit status.
int RunCommand(const std::string& command);

// Binary PPM (P6) or PGM (P5) with maxval 255, as written by djpeg -pnm.
TBitmap ReadPNM(const std::string& path);
void WritePPM(const TBitmap& picture, const std::string& path);

// A 24-bit picture of smooth gradients and sharp edges, odd-sized so rows carry padding.
TBitmap TestPicture(int width, int height);

std::vector<uint8_t> FileBytes(const std::string& path);

}  // namespace pelora::testing
