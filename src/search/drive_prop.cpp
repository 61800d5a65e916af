/*
 * Fills a TDriveProp with a root's drive type and, for usable roots, its cluster and byte counts;
 * GetDiskFreeSpaceEx64 reads the same TDiskSpace record through ReadDiskSpace for any root.
 */
#include "search/drive_prop.h"

#include "platform/fs/drives.h"
#include "platform/fs/path_ops.h"

namespace pelora {

TDriveProp::TDriveProp(std::string_view path)
    : RootPath(StripTrailingBackslashes(path) + "\\"), DriveType(GetDriveType(RootPath)) {
  // Types 0 and 1 mark an unusable root, so the file system is not asked and every size stays 0.
  if (DriveType < 2) return;
  TDiskSpace space;
  // On a failed read all size fields keep 0, while RootPath and DriveType stay set.
  if (!ReadDiskSpace(RootPath, space)) return;
  SectorsPerCluster = space.sectorsPerCluster;
  BytesPerSector = space.bytesPerSector;
  FreeClusters = space.freeClusters;
  TotalClusters = space.totalClusters;
  FreeBytesAvailable = space.freeBytesAvailable;
  TotalBytes = space.totalBytes;
  TotalFreeBytes = space.totalFreeBytes;
}

bool GetDiskFreeSpaceEx64(std::string_view root, uint64_t* available, uint64_t* total,
                          uint64_t* free) {
  TDiskSpace space;
  if (!ReadDiskSpace(root, space)) return false;
  if (available != nullptr) *available = space.freeBytesAvailable;
  if (total != nullptr) *total = space.totalBytes;
  if (free != nullptr) *free = space.totalFreeBytes;
  return true;
}

}  // namespace pelora
