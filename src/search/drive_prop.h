#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelora {

// Type and capacity of the drive whose root is `path` ("C:\", "C:" or "C:\\\\" alike). A path
// that is no drive root gets type 1 (DRIVE_NO_ROOT_DIR) and sizes 0.
struct TDriveProp {
  explicit TDriveProp(std::string_view path);

  std::string RootPath;    // always ending in exactly one "\"
  uint32_t DriveType = 0;  // DRIVE_* code (drives.h); 0 and 1: the root is not usable
  uint64_t TotalBytes = 0;
  uint64_t TotalFreeBytes = 0;
  uint64_t FreeBytesAvailable = 0;
  uint32_t SectorsPerCluster = 0;
  uint32_t BytesPerSector = 0;
  uint32_t FreeClusters = 0;
  uint32_t TotalClusters = 0;

  uint64_t GetFreeBytes() const { return DriveType < 2 ? 0 : TotalFreeBytes; }
  uint64_t GetTotalBytes() const { return DriveType < 2 ? 0 : TotalBytes; }
};

// Free and total space of the file system under `root`; each output may be null. False when
// the space cannot be read (the outputs are then left alone).
bool GetDiskFreeSpaceEx64(std::string_view root, uint64_t* available, uint64_t* total,
                          uint64_t* free);

}  // namespace pelora
